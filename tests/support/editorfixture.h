#pragma once

// The editor window as every editor test starts it: in a temporary program
// directory of its own, with the application title the program sets, and
// with a stand-in for the opener of F9 that records what it was asked to
// open (no test ever starts a real browser).

#include "apptitle.h"
#include "textdocument.h"
#include "mainwindow.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace EditorFixture {

class Session
{
public:
    Session() { AppTitle::set(QStringLiteral("Tagwright")); }
    ~Session() { close(); }

    bool isValid() const { return m_dir.isValid(); }
    // The program directory, ending with "/", or a name in it.
    QString dir(const QString &name = QString()) const { return m_dir.path() + QLatin1Char('/') + name; }
    void put(const QString &name, const QByteArray &bytes) const { TestFiles::put(dir(name), bytes); }
    QByteArray contents(const QString &name) const { return TestFiles::contents(dir(name)); }

    // The window, created as the program creates it but not shown: no
    // document is opened before its first activation.
    TForm1 *create(const QString &argument = QString())
    {
        close();
        m_form = std::make_unique<TForm1>(dir(), argument);
        m_form->setOpener([this](const QString &file, const QString &wd) {
            m_opened << file << wd;
            return m_openerFails;
        });
        return m_form.get();
    }

    // The window shown and activated: the start document is open.
    TForm1 *start(const QString &argument = QString())
    {
        create(argument);
        m_form->show();
        m_form->activateWindow();
        // An error box of the start document keeps the window from being
        // active: its activation having run is enough.
        TForm1 *form = m_form.get();
        if (!QTest::qWaitFor([form] { return form->isActiveWindow() || form->hasActivated(); }))
            m_form->FormActivate(); // runs once, whichever comes first
        return m_form.get();
    }

    TForm1 *form() const { return m_form.get(); }

    // Every call of the opener: file, working directory, file, ...
    QStringList opened() const { return m_opened; }
    // What the stand-in opener answers from now on: why it could not start
    // anything, or empty (it did).
    void setOpenerFails(const QString &why) { m_openerFails = why; }

    // Leaves the window without its save question, files untouched; its
    // recovery journal goes as an answer would take it (a window that goes
    // without one leaves it for the next start).
    void close()
    {
        if (!m_form)
            return;
        m_form->setJournalOn(false);
        m_form->hide();
        m_form.reset();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
    QStringList m_opened;
    QString m_openerFails;
};

// Counts the editor's changes of the text from its making on, whichever kind
// of edit control the window has.
class ChangeCount
{
public:
    explicit ChangeCount(TForm1 *form)
    {
        QObject::connect(form->document(), &TextDocument::textChanged, &m_context, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
    QObject m_context; // goes first, and the connection with it
};

} // namespace EditorFixture
