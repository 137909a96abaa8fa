// The seventeen colour buttons and the one colour dialog they share.

#include "modal.h"
#include "runonlysettings.h"
#include "wizardfixture.h"

#include <QColorDialog>
#include <QPushButton>
#include <QtTest>

using namespace WizardFixture;

namespace {

// Presses the wizard's colour buttons and answers the dialog each one opens, then checks the
// fields and the colour the dialog started from. pickColor does the work: it arms a watcher,
// clicks the button, and the watcher's callback fills an Answer while the click is still running.
// The dialog and its last colour live as long as the window, so a test that needs a fresh start
// creates a new window. Custom colours belong to the whole application, which is why their test
// compares against the value it found.
struct Answer {
    QColor openedOn; // the colour the dialog showed when it opened
    QColorDialog *dialog = nullptr;
    bool shown = false;
};

// Presses a colour button; the dialog that opens is closed with `pick`, or
// cancelled when `pick` is invalid.
Answer pickColor(TFormSheetsmith &window, const QString &button, const QColor &pick)
{
    // Shared with the callback, which holds its own reference, so the record stays valid however
    // long the watcher lives.
    auto answer = std::make_shared<Answer>();
    // Has to be set up before the click: the dialog is answered while click() is still running,
    // and nothing after it could do so.
    QPointer<QTimer> watcher = Modal::whenShown([answer, pick](QWidget *w) {
        answer->shown = true;
        answer->dialog = qobject_cast<QColorDialog *>(w);
        // A window of another kind is closed so that the click can return. The caller then sees
        // shown as true and dialog as null.
        if (!answer->dialog) {
            w->close();
            return;
        }
        // Read before a new colour is set, or it would report the pick instead of the opening
        // colour.
        answer->openedOn = answer->dialog->currentColor();
        if (pick.isValid()) {
            answer->dialog->setCurrentColor(pick);
            answer->dialog->accept();
        } else {
            answer->dialog->reject();
        }
    });
    control<QPushButton>(window, button)->click();
    // Ends the wait even if the button opened nothing; otherwise the watcher could answer a dialog
    // of a later step.
    Modal::stopWaiting(watcher);
    return *answer;
}

} // namespace

class TestColors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonFillsItsField_data();
    void buttonFillsItsField();
    void opensOnTheColourLastChosen();
    void cancelEmptiesTheField();
    void fieldFoundWithoutRegardToCase();
    void customColoursKeptOnlyWithOk();

private:
    // One directory serves all tests, while each test creates its own window on it.
    ProgramDir m_dir;
};

void TestColors::initTestCase()
{
    // Applied once, before the first window is created.
    RunOnlySettings::apply();
    QVERIFY(m_dir.isValid());
}

// Covers all seventeen buttons. The numbers do not follow the fields: Button13 and Button14 serve
// the visited link, Button9 to Button12 the active and hover ones.
void TestColors::buttonFillsItsField_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");

    QTest::newRow("ButtonBackgroundColor") << "ButtonBackgroundColor"
                                           << "BackgroundColor";
    QTest::newRow("ButtonFontColor") << "ButtonFontColor"
                                     << "FontColor";
    QTest::newRow("ButtonChangeColorScrollBar1") << "ButtonChangeColorScrollBar1"
                                                 << "ScrollBarFaceColor";
    QTest::newRow("Button1") << "Button1"
                             << "SCROLLBARHIGHLIGHTCOLOR";
    QTest::newRow("Button2") << "Button2"
                             << "ScrollBarShadowColor";
    QTest::newRow("Button3") << "Button3"
                             << "ScrollBar3dLightColor";
    QTest::newRow("Button4") << "Button4"
                             << "ScrollBarArrowColor";
    QTest::newRow("Button5") << "Button5"
                             << "ScrollBarDarkShadowColor";
    QTest::newRow("Button6") << "Button6"
                             << "ScrollBarTrackColor";
    QTest::newRow("Button7") << "Button7"
                             << "LEFontColorDefault";
    QTest::newRow("Button8") << "Button8"
                             << "LEBackgroundcolorDefault";
    QTest::newRow("Button13") << "Button13"
                              << "LEFontColorVisited";
    QTest::newRow("Button14") << "Button14"
                              << "LEBackgroundcolorVisited";
    QTest::newRow("Button9") << "Button9"
                             << "LEFontColorActive";
    QTest::newRow("Button10") << "Button10"
                              << "LEBackgroundcolorActive";
    QTest::newRow("Button11") << "Button11"
                              << "LEFontColorHover";
    QTest::newRow("Button12") << "Button12"
                              << "LEBackgroundcolorHover";
}

void TestColors::buttonFillsItsField()
{
    QFETCH(QString, button);
    QFETCH(QString, field);

    // A new window for each row, since the dialog remembers its last colour and would not open on
    // black a second time.
    TFormSheetsmith window(m_dir.path());
    // Red, green and blue in their places, hexadecimal digits in upper case.
    const Answer answer = pickColor(window, button, QColor(0x12, 0xAB, 0xEF));
    // Checked apart from the next line to tell "nothing opened" from "something other than a
    // colour dialog opened".
    QVERIFY(answer.shown);
    QVERIFY(answer.dialog);
    QCOMPARE(answer.dialog->objectName(), QStringLiteral("ColorDialog1"));
    QCOMPARE(answer.openedOn, QColor(Qt::black)); // the first use opens on black

    // Only the button's own field changed.
    QStringList expected = {field + QLatin1String("=#12ABEF")};
    // Collects every filled line edit of the window instead of reading just the one expected, so a
    // button that also writes elsewhere fails.
    QStringList changed;
    for (const QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        // findChildren also goes into child dialogs and spin boxes. The window comparison leaves
        // out the colour dialog's own edits, and the parent check leaves out the edits inside spin
        // boxes.
        if (edit->window() == &window && !edit->text().isEmpty() && !edit->parent()->inherits("QAbstractSpinBox"))
            changed << edit->objectName() + QLatin1Char('=') + edit->text();
    }
    QCOMPARE(changed, expected);
}

void TestColors::opensOnTheColourLastChosen()
{
    TFormSheetsmith window(m_dir.path());
    // The first pick sets the colour that the next dialog must open on.
    const Answer first = pickColor(window, QStringLiteral("ButtonFontColor"), QColor(0x80, 0x00, 0x80));
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("FontColor"))->text(), QStringLiteral("#800080"));

    // Another field's button opens on that colour, not on its field's text.
    setField(window, QStringLiteral("LEBackgroundcolorHover"), QStringLiteral("#FFFFFF"));
    // The small value also shows the padding: 0, 0 and 15 are written as "#00000F", two digits for
    // each part.
    const Answer second = pickColor(window, QStringLiteral("Button12"), QColor(0x00, 0x00, 0x0F));
    QCOMPARE(second.openedOn, QColor(0x80, 0x00, 0x80));
    // Both pointers can be compared because the window is still alive.
    QCOMPARE(second.dialog, first.dialog); // one dialog for every button
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("LEBackgroundcolorHover"))->text(), QStringLiteral("#00000F"));

    // A cancel leaves the colour to open on as it was.
    pickColor(window, QStringLiteral("Button3"), QColor());
    const Answer fourth = pickColor(window, QStringLiteral("Button4"), QColor(Qt::white));
    // The cancelled dialog in between had opened on this same colour and must not have replaced it
    // with black.
    QCOMPARE(fourth.openedOn, QColor(0x00, 0x00, 0x0F));
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("ScrollBarArrowColor"))->text(), QStringLiteral("#FFFFFF"));
}

// A cancel does not restore the old text: the button's field ends up empty, and the other fields
// keep theirs.
void TestColors::cancelEmptiesTheField()
{
    TFormSheetsmith window(m_dir.path());
    setField(window, QStringLiteral("LEFontColorVisited"), QStringLiteral("#800080"));
    setField(window, QStringLiteral("FontColor"), QStringLiteral("#000000"));
    const Answer answer = pickColor(window, QStringLiteral("Button13"), QColor());
    QVERIFY(answer.shown);
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("LEFontColorVisited"))->text(), QString());
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("FontColor"))->text(), QStringLiteral("#000000"));
}

void TestColors::fieldFoundWithoutRegardToCase()
{
    TFormSheetsmith window(m_dir.path());
    // The button's hint property names the field it fills. It is changed after the window was
    // built, so the button must look it up when pressed, and the odd spelling must still find
    // ScrollBarTrackColor.
    control(window, QStringLiteral("Button7"))->setProperty("hint", QStringLiteral("scrollbartrackCOLOR"));
    pickColor(window, QStringLiteral("Button7"), QColor(1, 2, 3));
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("ScrollBarTrackColor"))->text(), QStringLiteral("#010203"));
    // The field that Button7 normally fills stays empty, so the hint alone decides.
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("LEFontColorDefault"))->text(), QString());
}

void TestColors::customColoursKeptOnlyWithOk()
{
    TFormSheetsmith window(m_dir.path());
    // Custom colours are static in QColorDialog, shared by all dialogs of the application, so the
    // slot is read first instead of being assumed empty.
    const QColor before = QColorDialog::customColor(0);
    const QColor defined(0x33, 0x66, 0x99);
    // If the slot already held this colour, the test could not tell a kept colour from a discarded
    // one.
    QVERIFY(before != defined);

    // Defined, then cancelled: gone again.
    QPointer<QTimer> watcher = Modal::whenShown([defined](QWidget *w) {
        // Stands in for the user defining a colour while the dialog is open; the change takes
        // effect at once, and the cancel has to undo it.
        QColorDialog::setCustomColor(0, defined);
        static_cast<QDialog *>(w)->reject();
    });
    control<QPushButton>(window, QStringLiteral("Button5"))->click();
    Modal::stopWaiting(watcher);
    QCOMPARE(QColorDialog::customColor(0), before);

    // Defined, then OK: still there when the dialog opens again.
    watcher = Modal::whenShown([defined](QWidget *w) {
        QColorDialog::setCustomColor(0, defined);
        static_cast<QDialog *>(w)->accept();
    });
    control<QPushButton>(window, QStringLiteral("Button5"))->click();
    Modal::stopWaiting(watcher);
    QColor offered;
    // Capturing by reference works because the callback runs during the click below, while offered
    // is still in scope.
    watcher = Modal::whenShown([&offered](QWidget *w) {
        // Read while the dialog is open, before the reject, so the cancel that follows cannot
        // influence the result.
        offered = QColorDialog::customColor(0);
        static_cast<QDialog *>(w)->reject();
    });
    // A different button from the one that stored the colour, since the custom colours are not
    // tied to a button.
    control<QPushButton>(window, QStringLiteral("Button6"))->click();
    Modal::stopWaiting(watcher);
    QCOMPARE(offered, defined);
}

// Creates a full QApplication, which the windows and dialogs need.
QTEST_MAIN(TestColors)
#include "tst_colors.moc"
