// The link label: its look at construction, under the pointer and after it.

#include "reference.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

void pointerEnters(QWidget *w)
{
    // The event goes straight to the widget, so its handler has run by the time the function
    // returns and the position of the real pointer plays no part.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &enter);
}

void pointerLeaves(QWidget *w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

bool plain(const QFont &f)
{
    return !f.underline() && !f.bold() && !f.italic() && !f.strikeOut() && !f.overline();
}

} // namespace

// Each test builds its own label, so no state passes between them. Pointer events are sent by
// hand, and the label is then judged by its font, palette, cursor and clicked signal.
class TestReference : public QObject
{
    Q_OBJECT

private slots:
    void blueWithHandFromConstruction();
    void underlinedOnlyWhilePointerIsOver();
    void entryReplacesTheWholeStyle();
    void clickIsTheOwners();
    void pressOutsideIsNoClick();
};

void TestReference::blueWithHandFromConstruction()
{
    TReference label;
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(plain(label.font()));
}

void TestReference::underlinedOnlyWhilePointerIsOver()
{
    TReference label;
    label.setText(QStringLiteral("..."));
    QFont start = label.font();
    start.setUnderline(true); // as the wizard's window gives it
    label.setFont(start);
    // The first round starts with an underline set from outside, and leaving has to clear that as
    // well. The later rounds start from the plain font that leaving left behind.
    for (int round = 0; round < 3; ++round) {
        pointerEnters(&label);
        QVERIFY(label.font().underline());
        pointerLeaves(&label);
        QVERIFY(plain(label.font()));
    }
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TestReference::entryReplacesTheWholeStyle()
{
    TReference label;
    QFont f = label.font();
    f.setBold(true);
    f.setItalic(true);
    f.setStrikeOut(true);
    label.setFont(f);
    pointerEnters(&label);
    QVERIFY(label.font().underline());
    QVERIFY(!label.font().bold() && !label.font().italic() && !label.font().strikeOut());
    pointerLeaves(&label);
    QVERIFY(plain(label.font()));
}

void TestReference::clickIsTheOwners()
{
    TReference label;
    label.setText(QStringLiteral("link"));
    label.resize(40, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicks(&label, &TReference::clicked);
    pointerEnters(&label);
    // A copy of the hover font, taken before the click, so that any change the click made to the
    // style would show.
    const QFont over = label.font();
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(label.font(), over);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
    // The spy keeps counting through the whole test, so a count still at 1 means the right button
    // added nothing.
    QCOMPARE(clicks.count(), 1);
}

void TestReference::pressOutsideIsNoClick()
{
    TReference label;
    label.resize(40, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicks(&label, &TReference::clicked);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // The label is 40 wide, so x = 100 lies outside it. The release is still delivered to the
    // label, which has to judge by the position.
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(100, 5));
    QCOMPARE(clicks.count(), 0);
}

QTEST_MAIN(TestReference)
#include "tst_reference.moc"
