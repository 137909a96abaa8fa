#pragma once

// Shared pieces of the wizard's tests: a program directory holding the sample
// page, field access by objectName, and the worked example of the style sheet.

#include "numberfield.h"
#include "testfiles.h"
#include "stylesheettext.h"
#include "wizardwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace WizardFixture {

using namespace StyleSheetText;

// A temporary program directory with a copy of the sample page.html.
class ProgramDir
{
public:
    ProgramDir() { QFile::copy(QStringLiteral(KIT_WIZARD_SAMPLES "page.html"), path() + QLatin1String("page.html")); }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString file(const QString &name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
};

template<class T = QWidget> T *control(const QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Sets a field as the user leaves it: a number field's or text field's text,
// a font box's text, a check box checked when value is "1".
inline void setField(const QWidget &window, const QString &name, const QString &value)
{
    QWidget *w = control(window, name);
    if (auto *number = qobject_cast<NumberField *>(w))
        number->setText(value);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(value);
    else if (auto *box = qobject_cast<QComboBox *>(w))
        box->setEditText(value);
    else if (auto *check = qobject_cast<QCheckBox *>(w))
        check->setChecked(value == QLatin1String("1"));
    else
        qFatal("%s is not a field", qPrintable(name));
}

// "name=value" pairs, as the tables of the tests write them.
inline void setFields(const QWidget &window, const QStringList &assignments)
{
    for (const QString &a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        setField(window, a.left(eq), a.mid(eq + 1));
    }
}

// The fields of the worked example (workedExampleText()).
inline QStringList workedExampleFields()
{
    return {
        QStringLiteral("PaddingLeft=10"),           QStringLiteral("FontSize=12"),
        QStringLiteral("FontColor=#000000"),        QStringLiteral("BackgroundColor=#FFFFFF"),
        QStringLiteral("IncludeFonts=1"),           QStringLiteral("ScrollBarFaceColor=#C0C0C0"),
        QStringLiteral("CBFontsDefault=Arial"),     QStringLiteral("LEFontColorDefault=#0000FF"),
        QStringLiteral("CBUnderLineDefault=1"),     QStringLiteral("LEFontColorVisited=#800080"),
        QStringLiteral("LEFontColorHover=#FF0000"), QStringLiteral("CBBoldHover=1"),
        QStringLiteral("CBUnderLineHover=1"),       QStringLiteral("CBoverlineHover=1"),
    };
}

using TestFiles::contents;

} // namespace WizardFixture
