// Misspelt words underlined (Сервис → "Проверка орфографии").

#include "mainwindow.h"

#include "spellcheck.h"
#include "speller.h"
#include "toolsettings.h"

#include <QAction>
#include <QFutureWatcher>
#include <QMenu>
#include <QTimer>

namespace {

// Switches the editor's spell checking on and off from a checkable menu entry. The entry's toggled
// signal runs checkSpelling() and then stores the state, also when a stored "on" is restored at
// start. A SpellCheck exists only while checking is on; the Speller comes from the first
// successful load and is kept for later ones.
const QString kSpellingTool = QStringLiteral("spelling");

} // namespace

void TForm1::createSpellingAction(QMenu *tools)
{
    m_spellingAction = tools->addAction(QStringLiteral("Проверка орфографии"));
    m_spellingAction->setObjectName(QStringLiteral("NSpelling"));
    m_spellingAction->setCheckable(true);
    connect(m_spellingAction, &QAction::toggled, this, [this](bool on) {
        checkSpelling(on);
        ToolSettings::setOn(kSpellingTool, on);
    });
    if (ToolSettings::isOn(kSpellingTool))
        QTimer::singleShot(0, m_spellingAction, [this] { m_spellingAction->setChecked(true); });
}

void TForm1::checkSpelling(bool on)
{
    if (!on) {
        delete std::exchange(m_spellCheck, nullptr);
        return;
    }
    if (m_spellCheck)
        return;
    m_spellCheck = new SpellCheck(Editor, this);
    connect(m_spellCheck, &SpellCheck::failed, this, [this](const QString &message) { fail(message); });
    if (m_speller) {
        m_spellCheck->setSpeller(m_speller);
        return;
    }
    // The dictionaries load once, off the window's thread.
    if (m_spellerLoading)
        return;
    auto *watcher = new QFutureWatcher<std::shared_ptr<Speller>>(this);
    // Switching off does not cancel the load. Switched on again meanwhile, a new SpellCheck
    // returns at the test above, and the handler gives the speller to whichever one exists by
    // then.
    m_spellerLoading = true;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        m_spellerLoading = false;
        watcher->deleteLater();
        const std::shared_ptr<Speller> speller = watcher->result();
        // Without a dictionary every word would be underlined.
        if (speller->loaded().isEmpty()) {
            // Emits toggled if still checked, which deletes the SpellCheck and stores "off".
            // m_speller stays null, so the next switch-on loads again.
            m_spellingAction->setChecked(false);
            fail(QStringLiteral("Словари Hunspell не найдены в %1 (пакеты hunspell-ru и hunspell-en-us).")
                     .arg(Speller::systemDirectory()));
            return;
        }
        m_speller = speller;
        if (m_spellCheck)
            m_spellCheck->setSpeller(m_speller);
    });
    // Set after connecting, so that finished cannot be missed.
    watcher->setFuture(Speller::loadDefault());
}
