#include "unit1.h"

#include "colornotation.h"
#include "colorpick.h"
#include "filetypes.h"
#include "snippetcatalogue.h"
#include "snippetnotation.h"
#include "systemcolors.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QTextCursor>
#include <QToolBar>

namespace {

// Menus read "&" as the mark of an access key; catalogue captions are shown
// as they stand.
QString literalCaption(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

// The toolbar's row of buttons never enters the keyboard mode of a menu bar
// (on Alt, or on Escape in a drop-down), which would take the focus from the
// editor.
class NoKeyboardModeStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One character as the keyboard would deliver it: Enter for a line break,
// Tab for a TAB, the character's own key otherwise. A character that no key
// types (a control character) arrives the way an input method commits text.
void sendKeystroke(QWidget *target, const QString &character)
{
    const QChar first = character.at(0);
    int key = 0;
    if (first == QLatin1Char('\r') || first == QLatin1Char('\n'))
        key = Qt::Key_Return;
    else if (first == QLatin1Char('\t'))
        key = Qt::Key_Tab;
    else if (character.size() == 2)
        key = int(QChar::toUpper(QChar::surrogateToUcs4(first, character.at(1))));
    else if (first.isPrint() || first.category() == QChar::Other_Format
             || first.category() == QChar::Other_PrivateUse)
        key = int(QChar::toUpper(first.unicode()));

    if (key == 0) {
        QInputMethodEvent commit;
        commit.setCommitString(character);
        QCoreApplication::sendEvent(target, &commit);
        return;
    }
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : character;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// Qt's plain-text layout walks every block of the document to find the
// widest line again whenever the block it holds for the widest gets narrower,
// which a wrapping line does each time a word moves on to its next line; in a
// long document those walks are most of the cost of typing. Loading a text
// leaves the widest width at that of the widest line laid out so far; a
// change of the editor's width sets it to the full text width, which no
// wrapped line exceeds, so typing into a line no longer starts walks (until
// Qt lays out the block it last held for the widest again). The width only
// sizes a horizontal scroll range, which a wrapping editor does not have. Qt
// offers no call for this other than the resize.
void pinWidestLine(QPlainTextEdit *editor)
{
    if (editor->lineWrapMode() != QPlainTextEdit::WidgetWidth)
        return;
    QWidget *viewport = editor->viewport();
    const QAbstractTextDocumentLayout *layout = editor->document()->documentLayout();
    if (layout->documentSize().width() >= viewport->width())
        return;
    QResizeEvent resize(viewport->size(), QSize(-1, -1));
    QCoreApplication::sendEvent(viewport, &resize);
}

} // namespace

struct TForm1::Snippets {
    // ColorDialog1 opens on the colour picked last.
    QColor lastColor = Qt::black;
    // ODInsAddrFile opens on the file chosen last.
    QString lastPath;
};

void TForm1::setUpSnippets()
{
    m_snippets = new Snippets;

    // MenuInsert holds the catalogue's tree; menus[d] is the menu that takes
    // the next entry of depth d.
    MenuInsert = new QMenu(this);
    MenuInsert->setObjectName(QStringLiteral("MenuInsert"));
    QList<QMenu *> menus{MenuInsert};
    for (const CatalogueEntry &entry : snippetCatalogue()) {
        QMenu *parent = menus.at(entry.depth);
        if (entry.isGroup) {
            auto *group = new QMenu(literalCaption(entry.caption), parent);
            parent->addMenu(group);
            menus.resize(entry.depth + 1);
            menus.append(group);
        } else {
            QAction *leaf = parent->addAction(literalCaption(entry.caption));
            leaf->setData(entry.snippet);
            connect(leaf, &QAction::triggered, this, [this, leaf] { InsertCaption(leaf); });
        }
    }

    // A menu bar as the toolbar's one widget: it drops a group down below its
    // button and, while one is down, switches groups as the pointer moves.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setAllowedAreas(Qt::TopToolBarArea);
    ToolBar1->setFixedHeight(29);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->toggleViewAction()->setVisible(false);

    auto *buttons = new QMenuBar(ToolBar1);
    buttons->setObjectName(QStringLiteral("ToolBar1Buttons"));
    buttons->setNativeMenuBar(false);
    buttons->setFocusPolicy(Qt::NoFocus);
    buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *style = new NoKeyboardModeStyle(QApplication::style()->name());
    style->setParent(buttons);
    buttons->setStyle(style);
    buttons->addActions(MenuInsert->actions());
    ToolBar1->addWidget(buttons);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    ODInsAddrFile = new QFileDialog(this);
    ODInsAddrFile->setObjectName(QStringLiteral("ODInsAddrFile"));
    ODInsAddrFile->setOption(QFileDialog::DontUseNativeDialog);
    ODInsAddrFile->setWindowTitle(QStringLiteral("Выберите имя файла для вставки"));
    ODInsAddrFile->setAcceptMode(QFileDialog::AcceptOpen);
    // Any name is taken, whether the file exists or not.
    ODInsAddrFile->setFileMode(QFileDialog::AnyFile);
    setFileTypes(ODInsAddrFile, {QStringLiteral("Все файлы (*.*)")});
}

void TForm1::tearDownSnippets()
{
    delete m_snippets;
    m_snippets = nullptr;
}

void TForm1::TypeText(const QString &text)
{
    // Each keystroke is its own edit block, so the text changes, and the
    // highlighting runs, once per character; the blocks after the first
    // join it, so one Undo takes the whole text back.
    pinWidestLine(Editor);
    QTextCursor group(Editor->document());
    bool first = true;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        if (first)
            group.beginEditBlock();
        else
            group.joinPreviousEditBlock();
        first = false;
        sendKeystroke(Editor, text.mid(i, length));
        group.endEditBlock();
        i += length;
    }
    Editor->ensureCursorVisible();
}

void TForm1::TypeSnippet(const QString &snippet)
{
    const ExpandedSnippet expanded = ExpandSnippet(snippet);
    const int start = Editor->textCursor().selectionStart();
    TypeText(expanded.text);
    if (expanded.caret < 0)
        return;
    QTextCursor cursor = Editor->textCursor();
    cursor.setPosition(qMin(start + expanded.caret, Editor->document()->characterCount() - 1));
    Editor->setTextCursor(cursor);
}

void TForm1::InsertCaption(QAction *sender)
{
    // A group's button or entry has nothing to type.
    if (!sender || sender->menu())
        return;
    TypeSnippet(sender->data().toString());
}

void TForm1::N28Click()
{
    if (!pickColor(ColorDialog1, &m_snippets->lastColor))
        return;
    TypeText(ColorToHtml(SystemColors::toValue(m_snippets->lastColor)));
}

void TForm1::N29Click()
{
    if (!m_snippets->lastPath.isEmpty())
        ODInsAddrFile->selectFile(m_snippets->lastPath);
    if (ODInsAddrFile->exec() != QDialog::Accepted || ODInsAddrFile->selectedFiles().isEmpty())
        return;
    m_snippets->lastPath = ODInsAddrFile->selectedFiles().constFirst();
    // Typed as it stands: TypeText reads no snippet notation.
    TypeText(m_snippets->lastPath);
}
