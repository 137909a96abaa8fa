/*
 * Checks which colours the editor paints on configured words while text is typed, pasted, undone,
 * loaded and scrolled. A test calls open(), which starts a fresh session with a given
 * configuration and document, then changes the text by keystrokes, the clipboard or the document
 * itself. picture() repaints the view and turns the colours of one line into letters that can be
 * compared. Lines out of view hold no colours, so a distant line is scrolled to first, and
 * paintedColors() is read directly where a repaint would hide the answer. cleanup() drops the
 * session and restores the palette between tests.
 */
#include "apptitle.h"
#include "modal.h"
#include "runonlysettings.h"
#include "editorfixture.h"
#include "textdocument.h"
#include "mainwindow.h"
#include "textview.h"
#include "wordconfig.h"

#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using WordConfig::kConfig;

// One letter per character of a line as it was painted: r red, b blue, h
// the palette's highlight colour, ? any other colour, . plain text.
QString picture(TextView *view, int line)
{
    view->viewport()->repaint(); // lines are coloured by the time they are painted
    const std::vector<TextView::ColorRun> *runs = view->paintedColors(line);
    // Null means the line holds no painted colours at all. That differs from a line painted plain,
    // so the text returned here can't pass for a row of dots.
    if (!runs)
        return QStringLiteral("(not painted)");
    // Starts out all plain, so whatever no run covers stays a dot: in "a body b" a blue run with
    // start 2 and length 4 gives "..bbbb..".
    QString shown(view->document()->buffer().line(line).size(), QLatin1Char('.'));
    for (const TextView::ColorRun &run : *runs) {
        const QChar letter = WordConfig::letterOf(run.color);
        // The second bound cuts off a run that reaches past the end of the line, and a later run
        // overwrites an earlier one where they overlap.
        for (qsizetype i = run.start; i < run.start + run.length && i < shown.size(); ++i)
            shown[i] = letter;
    }
    return shown;
}

void moveTo(TextView *view, qint64 position)
{
    view->document()->setPosition(position);
    // Setting the position alone may leave the line out of view, where picture() finds nothing
    // painted.
    view->ensureCaretVisible();
}

// Types text as keystrokes, a line break as Return.
void type(QWidget *widget, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes only between two pieces, so a text without a break sends none and one ending
        // in a break sends it last.
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines.at(i));
    }
}

} // namespace

class TestHighlighting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void typing_data();
    void typing();
    void deletingInsideAWord();
    void pasting();
    void undoAndRedo();
    void coloringIsNoChangeOfTheText();
    void changeWithoutTheFocus();
    void emptyDocument();
    void schemeColourFollowsThePalette_data();
    void schemeColourFollowsThePalette();
    void loadFailures_data();
    void loadFailures();
    void hugeDocumentColouredAsShown();
    void hugePasteIntoAColouredLine();

private:
    TForm1 *open(const QByteArray &config, const QByteArray &document = QByteArray(),
                 Modal::BoxCatcher *boxes = nullptr);
    TextView *editor() const { return m_form->editor(); }

    std::unique_ptr<EditorFixture::Session> m_session;
    // Obtained from m_session->start() and set to null before that session is replaced or dropped,
    // so it doesn't outlast it.
    TForm1 *m_form = nullptr;
    QPalette m_palette;
};

void TestHighlighting::initTestCase()
{
    RunOnlySettings::apply();
    AppTitle::set(QStringLiteral("Tagwright"));
    // The application's palette is global. Without this copy the changed colour of one test would
    // carry over into the next.
    m_palette = QGuiApplication::palette();
}

void TestHighlighting::cleanup()
{
    m_form = nullptr;
    m_session.reset();
    QGuiApplication::setPalette(m_palette);
}

// Builds the session in a fixed order: the configuration and the document are put in place first,
// and start() comes after, since the word list and its error messages come from the start.
TForm1 *TestHighlighting::open(const QByteArray &config, const QByteArray &document, Modal::BoxCatcher *boxes)
{
    m_form = nullptr;
    m_session = std::make_unique<EditorFixture::Session>();
    // A null array means no config.ini at all, while an empty but non-null one would still be put
    // there as an empty file.
    if (!config.isNull())
        m_session->put(QStringLiteral("config.ini"), config);
    m_session->put(QStringLiteral("NoName.html"), document);

    std::unique_ptr<Modal::BoxCatcher> ownCatcher;
    // A caller that expects a message passes its own catcher and reads it afterwards. For the
    // others a local one collects any box during the start, and its texts end up as a warning in
    // the log rather than as a failure.
    if (!boxes) {
        ownCatcher = std::make_unique<Modal::BoxCatcher>();
        boxes = ownCatcher.get();
    }
    m_form = m_session->start();
    if (ownCatcher && !ownCatcher->m_texts.isEmpty())
        qWarning() << "unexpected message" << ownCatcher->m_texts;
    m_form->FormActivate(); // runs once, whichever comes first
    return m_form;
}

void TestHighlighting::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("word") << "<body>"
                          << ".bbbb.";
    QTest::newRow("inside-longer-word") << "gift"
                                        << ".rr.";
    // Only the last word matches: "BODY" and "If" with the two spaces make the eight plain
    // characters before "body".
    QTest::newRow("letter-case-exact") << "BODY If body"
                                       << "........bbbb";
    // The words "ab" (red) and "bc" (blue) share the letter b; blue wins it, which leaves red on
    // the a alone.
    QTest::newRow("overlap-ab-bc") << "abc"
                                   << "rbb";
    QTest::newRow("window-text-is-plain") << "wt"
                                          << "..";
    QTest::newRow("clNone-is-plain") << "nn"
                                     << "..";
    QTest::newRow("scheme-colour") << "hl"
                                   << "hh";
    QTest::newRow("two-lines") << "body\nx if"
                               << "..rr";
}

void TestHighlighting::typing()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QVERIFY(open(kConfig));
    type(editor(), typed);
    QCOMPARE(m_form->documentText(), typed);
    // A typed break moves the caret to a new line, so the expected picture is that of the last
    // line: for "body\nx if" it is "x if" with index 1.
    const int lastLine = int(editor()->document()->buffer().lineCount()) - 1;
    QCOMPARE(picture(editor(), lastLine), shown);
}

void TestHighlighting::deletingInsideAWord()
{
    QVERIFY(open(kConfig, "a body b"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("..bbbb.."));
    // Position 4 lies between the o and the d of "body", so Backspace takes the o and breaks the
    // word; typing it again must bring the colour back.
    editor()->document()->setPosition(4);
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QCOMPARE(m_form->documentText(), QStringLiteral("a bdy b"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("......."));
    QTest::keyClicks(editor(), QStringLiteral("o"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("..bbbb.."));
}

void TestHighlighting::pasting()
{
    QVERIFY(open(kConfig, "<>\nend"));
    QGuiApplication::clipboard()->setText(QStringLiteral("body\nif ab\nx"));
    editor()->document()->setPosition(1);
    QTest::keySequence(editor(), QKeySequence::Paste);
    QCOMPARE(m_form->documentText(), QStringLiteral("<body\nif ab\nx>\nend"));
    QCOMPARE(picture(editor(), 0), QStringLiteral(".bbbb"));
    QCOMPARE(picture(editor(), 1), QStringLiteral("rr.rr"));
    QCOMPARE(picture(editor(), 2), QStringLiteral(".."));
    // The caret ends behind the pasted text: 1 before it plus 12 pasted characters, both line
    // breaks counted.
    QCOMPARE(editor()->document()->position(), 13);
}

void TestHighlighting::undoAndRedo()
{
    QVERIFY(open(kConfig, "body"));
    editor()->document()->setPosition(2);
    QTest::keyClicks(editor(), QStringLiteral("x"));
    // The x splits the word into "boxdy", so the colour of the whole word must go, not just that
    // of the new letter.
    QCOMPARE(picture(editor(), 0), QStringLiteral("....."));
    editor()->document()->undo();
    QCOMPARE(m_form->documentText(), QStringLiteral("body"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("bbbb"));
    // Colouring added nothing to undo: one step back was all there was.
    QVERIFY(!editor()->document()->isUndoAvailable());
    editor()->document()->redo();
    QCOMPARE(m_form->documentText(), QStringLiteral("boxdy"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("....."));
}

void TestHighlighting::coloringIsNoChangeOfTheText()
{
    QVERIFY(open(kConfig, "x"));
    int changes = 0;
    // Connected after open(), so loading the document isn't counted, only the four keystrokes that
    // follow.
    connect(editor()->document(), &TextDocument::textChanged, this, [&changes] { ++changes; });
    editor()->document()->setPosition(1);
    QTest::keyClicks(editor(), QStringLiteral("b"));
    QTest::keyClicks(editor(), QStringLiteral("ody"));
    QCOMPARE(picture(editor(), 0), QStringLiteral(".bbbb"));
    QCOMPARE(changes, 4);
    // Showing lines colours them without touching the text or its undo.
    editor()->recolor();
    editor()->viewport()->repaint();
    QCOMPARE(changes, 4);
    // One undo must take back all four letters, though they came from two keyClicks() calls. Had
    // the colouring made an undo step of its own, the text wouldn't be back at "x" with nothing
    // left to undo.
    editor()->document()->undo();
    QCOMPARE(m_form->documentText(), QStringLiteral("x"));
    QVERIFY(!editor()->document()->isUndoAvailable());
}

void TestHighlighting::changeWithoutTheFocus()
{
    QVERIFY(open(kConfig, "0123456789"));
    // The anchor 8 lies behind the position 2, a selection made backwards over "234567". The
    // insertion replaces it and leaves the caret at 2 + 4 = 6.
    editor()->document()->setSelection(8, 2);
    editor()->clearFocus();
    QVERIFY(!editor()->hasFocus());

    // A change made while the focus is elsewhere (an insertion from a dialog).
    m_form->document()->insertText(QStringLiteral("body"));

    QCOMPARE(m_form->documentText(), QStringLiteral("01body89"));
    QVERIFY(!editor()->document()->hasSelection());
    QCOMPARE(editor()->document()->position(), 6);
    // The focus may come back only once events have been handled, so this waits for it instead of
    // checking at once.
    QTRY_VERIFY(editor()->hasFocus());
    QCOMPARE(picture(editor(), 0), QStringLiteral("..bbbb.."));
}

void TestHighlighting::emptyDocument()
{
    QVERIFY(open(kConfig, ""));
    QCOMPARE(editor()->document()->position(), 0);
    // Even a document without characters must have its line painted; otherwise picture() would
    // return "(not painted)" instead of an empty string.
    QCOMPARE(picture(editor(), 0), QString());
    QVERIFY(editor()->hasFocus());
}

void TestHighlighting::schemeColourFollowsThePalette_data()
{
    // The palette changes, then a space is typed at the end of the first of
    // two lines "hl" (a word of the palette's highlight colour): the words
    // show the colour the palette has now, and the lines in view are
    // coloured anew only when a colour in use changed.
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("recoloured");
    QTest::newRow("highlight-changed") << int(QPalette::Highlight) << true;
    QTest::newRow("unused-role-changed") << int(QPalette::Base) << false;
}

void TestHighlighting::schemeColourFollowsThePalette()
{
    QFETCH(int, role);
    QFETCH(bool, recoloured);
    QVERIFY(open(kConfig, "hl\nhl"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("hh"));
    QCOMPARE(picture(editor(), 1), QStringLiteral("hh"));
    const QColor before = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QColor after(0x12, 0x34, 0x56);
    QPalette palette = QGuiApplication::palette();
    // If the role already had this colour, setting it would change nothing and the row would prove
    // nothing.
    QVERIFY(palette.color(QPalette::Active, QPalette::ColorRole(role)) != after);
    palette.setColor(QPalette::ColorRole(role), after);
    QGuiApplication::setPalette(palette);

    editor()->document()->setPosition(2);
    QTest::keyClicks(editor(), QStringLiteral(" "));
    // The other line keeps the colours it was painted in, unless they changed.
    QCOMPARE(editor()->paintedColors(1) == nullptr, recoloured);
    QCOMPARE(picture(editor(), 0), QStringLiteral("hh."));
    QCOMPARE(editor()->paintedColors(0)->front().color, recoloured ? after : before);
    QCOMPARE(picture(editor(), 1), QStringLiteral("hh"));
}

void TestHighlighting::loadFailures_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // The bad second value ends the reading: "if", read before it, keeps its red, while "body"
    // stays plain.
    QTest::newRow("second-of-three-invalid")
        << QByteArray("[Words]\nif=clRed\nbody=clReddish\nab=clBlue\n") << "'clReddish' is not a valid integer value."
        << "rr.......";
    QTest::newRow("empty-value") << QByteArray("[Words]\nif=\"\"\n") << "'' is not a valid integer value."
                                 << ".........";
    QByteArray many("[Words]\nif=clRed\n");
    // With "if" before these 101 words and "body" after them there are 103. The first 100 count,
    // "if" and w0 to w98, so w99, w100 and "body" are the 3 skipped, and "body" stays plain.
    for (int k = 0; k < 101; ++k)
        many += "w" + QByteArray::number(k) + "=clBlue\n";
    many += "body=clBlue\n";
    QTest::newRow("more-than-100") << many << "пропущено слов: 3."
                                   << "rr.......";
    // The null configuration makes open() leave config.ini out, and the null message makes the
    // test expect no box.
    QTest::newRow("no-file") << QByteArray() << QString() << ".........";
    QTest::newRow("no-section") << QByteArray("[Other]\nif=clRed\n") << QString() << ".........";
    QTest::newRow("empty-section") << QByteArray("[Words]\n[Other]\nif=clRed\n") << QString() << ".........";
}

void TestHighlighting::loadFailures()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, message);
    QFETCH(QString, shown);

    // Must exist before open(), as the message appears during the start.
    Modal::BoxCatcher boxes;
    QVERIFY(open(config, "if body a", &boxes));
    if (message.isNull()) {
        QCOMPARE(boxes.m_texts, QStringList());
    } else {
        QCOMPARE(boxes.m_texts.size(), 1);
        // Only the end of the text is compared, so a row needn't repeat what the box says before
        // it.
        QVERIFY2(boxes.m_texts.constFirst().endsWith(message), qPrintable(boxes.m_texts.constFirst()));
        QCOMPARE(boxes.m_captions.constFirst(), QStringLiteral("Tagwright"));
    }
    QVERIFY(m_form->isVisible());
    QCOMPARE(picture(editor(), 0), shown);
}

void TestHighlighting::hugeDocumentColouredAsShown()
{
    QByteArray document;
    for (int line = 0; line < 20000; ++line)
        document += "<p>body " + QByteArray::number(line) + "</p>\n";
    QVERIFY(open(kConfig, document));
    QCOMPARE(picture(editor(), 0), QStringLiteral("...bbbb......")); // the top is shown
    QVERIFY(!editor()->paintedColors(19999));

    editor()->verticalScrollBar()->setValue(editor()->verticalScrollBar()->maximum());
    QCOMPARE(picture(editor(), 19999), QStringLiteral("...bbbb.........."));
    QVERIFY(!editor()->paintedColors(0)); // only the lines in view keep colours

    // A change at the top colours nothing of the unseen middle.
    moveTo(editor(), 0);
    QTest::keyClicks(editor(), QStringLiteral("if"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("rr...bbbb......"));
    QVERIFY(!editor()->paintedColors(10000));
    moveTo(editor(), editor()->document()->buffer().position({10000, 0}));
    QCOMPARE(picture(editor(), 10000), QStringLiteral("...bbbb.........."));
}

void TestHighlighting::hugePasteIntoAColouredLine()
{
    QVERIFY(open(kConfig, "x body y"));
    QCOMPARE(picture(editor(), 0), QStringLiteral("..bbbb.."));
    // Its lines are coloured as they are shown.
    QGuiApplication::clipboard()->setText(QStringLiteral("if\n").repeated(30000));
    editor()->document()->setPosition(2);
    QTest::keySequence(editor(), QKeySequence::Paste);
    // The 30000 breaks split one line into 30001: "x if" first, then 29999 lines "if", and "body
    // y", the rest of the old line, last.
    QCOMPARE(editor()->document()->buffer().lineCount(), 30001);
    QCOMPARE(picture(editor(), 30000), QStringLiteral("bbbb..")); // where the caret is
    QVERIFY(!editor()->paintedColors(15000));
    moveTo(editor(), 0);
    QCOMPARE(picture(editor(), 0), QStringLiteral("..rr")); // "x if", its old colours gone
    QCOMPARE(picture(editor(), 1), QStringLiteral("rr"));
}

QTEST_MAIN(TestHighlighting)
#include "tst_highlighting.moc"
