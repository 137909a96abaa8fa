#include "unit1.h"

#include <QPlainTextEdit>

struct TForm1::Words {
};

void TForm1::loadReserveWords()
{
}

void TForm1::setUpHighlighting()
{
    connect(Editor, &QPlainTextEdit::textChanged, this, [this] { EditorChange(Editor); });
}

void TForm1::tearDownHighlighting()
{
    delete m_words;
    m_words = nullptr;
}

void TForm1::EditorChange(QObject *sender)
{
    Q_UNUSED(sender);
    Editor->setFocus();
}
