#pragma once

#include "personalwords.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Hunspell;

// Spelling over several Hunspell dictionaries and the personal list: a word
// is right when any dictionary, or the list, accepts it. The dictionaries'
// answers are kept, so a word costs a lookup in them once.
class Speller
{
public:
    // Where Debian puts Hunspell's dictionaries, and the ones we use.
    static QString systemDirectory();
    static QStringList defaultNames();

    // Loads the dictionaries <dir>/<name>.aff and .dic (a missing one is left
    // out) and the personal list at personalPath.
    Speller(const QString &dir, const QStringList &names, const QString &personalPath = PersonalWords::defaultPath());
    ~Speller();
    Speller(const Speller &) = delete;
    Speller &operator=(const Speller &) = delete;

    // Loading takes a few tenths of a second: done in the thread pool, the
    // future gives the speller over the defaults.
    static QFuture<std::shared_ptr<Speller>> loadDefault();

    // The names of the dictionaries loaded.
    QStringList loaded() const;
    bool isCorrect(QStringView word);
    // The answer when it is at hand (the list, or an answer kept), without
    // asking the dictionaries.
    std::optional<bool> knownAnswer(QStringView word) const;
    // Up to max corrections, those of the dictionaries whose letters the
    // word is written in first.
    QStringList suggestions(QStringView word, int max = 8);
    // Adds the word to the personal list; an error message when the list
    // could not be written.
    QString addWord(const QString &word);
    const PersonalWords &personalWords() const { return m_personal; }

private:
    struct Dictionary;
    // The word as the dictionaries spell it: stress marks dropped, the
    // typographic apostrophe made plain.
    static QString normalized(QStringView word);
    // The dictionaries in the order to ask them about word.
    std::vector<Dictionary *> orderFor(const QString &word) const;

    std::vector<std::unique_ptr<Dictionary>> m_dictionaries;
    PersonalWords m_personal;
    QHash<QString, bool> m_answers;
};
