#include "unit1.h"

#include <QPlainTextEdit>

struct TForm1::Snippets {
};

void TForm1::setUpSnippets()
{
}

void TForm1::tearDownSnippets()
{
    delete m_snippets;
    m_snippets = nullptr;
}

void TForm1::TypeText(const QString &text)
{
    Editor->insertPlainText(text);
}

void TForm1::TypeSnippet(const QString &snippet)
{
    TypeText(snippet);
}

void TForm1::InsertCaption(QAction *sender)
{
    Q_UNUSED(sender);
}

void TForm1::N28Click()
{
}

void TForm1::N29Click()
{
}
