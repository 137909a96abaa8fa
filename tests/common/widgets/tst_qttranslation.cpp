// Qt's own texts in Russian: the file and colour dialogs, the standard
// buttons and a line edit's context menu, as the programs load them. The
// editor's own context menu is tst_textview's.

#include "qttranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Each data row names a widget in its "where" column; qtTextsInRussian reads that widget's text
// and compares it, ampersand included, with the row's Russian one.
class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void qtTextsInRussian_data();
    void qtTextsInRussian();
};

void TestQtTranslation::initTestCase()
{
    // Qt Test calls this once before the rows. A failure here keeps them from running, so a
    // missing translation is reported once, with its cause.
    QVERIFY2(installRussianQtTranslation(*qApp),
             "qtbase_ru.qm is missing from Qt's translations: install qt6-translations-l10n");
}

void TestQtTranslation::qtTextsInRussian_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::newRow("open-dialog-button") << "open-button"
                                        << "&Открыть";
    QTest::newRow("save-dialog-button") << "save-button"
                                        << "&Сохранить";
    QTest::newRow("file-name-label") << "name-label"
                                     << "&Имя файла:";
    QTest::newRow("dialog-cancel") << "cancel-button"
                                   << "Отмена";
    QTest::newRow("line-edit-context-menu") << "context-menu"
                                            << "&Отменить действие";
}

void TestQtTranslation::qtTextsInRussian()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFileDialog dialog;
    // Only Qt's own widget dialog has child widgets that findChild can reach; a native one would
    // leave no texts to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The button box holds Save in the saving mode and Open in the opening one, so button() would
    // give null in the wrong mode.
    dialog.setAcceptMode(where == "save-button" ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QString shown;
    if (where == "open-button")
        shown = buttons->button(QDialogButtonBox::Open)->text();
    else if (where == "save-button")
        shown = buttons->button(QDialogButtonBox::Save)->text();
    else if (where == "cancel-button")
        shown = buttons->button(QDialogButtonBox::Cancel)->text();
    else if (where == "name-label")
        shown = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text();
    else {
        QLineEdit edit;
        // The caller owns the menu. Declared after the line edit, it is destroyed before it.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        shown = menu->actions().constFirst()->text().section(QLatin1Char('\t'), 0, 0); // no shortcut
    }
    QCOMPARE(shown, text);
}

// Makes a full QApplication, which the widgets need and initTestCase passes on.
QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
