#pragma once

#include <QSet>
#include <QString>

// The user's own words, accepted by the spelling check whatever the
// dictionaries say: one word a line in a UTF-8 file, by default
// $XDG_DATA_HOME/tagwright/words.txt.
class PersonalWords
{
public:
    static QString defaultPath();

    // Reads path; a missing file is an empty list, and any bytes give words
    // (blank lines and surrounding blanks are dropped).
    explicit PersonalWords(QString path = defaultPath());

    const QString &path() const { return m_path; }
    // The word as written, or its lower-case form for a word written in
    // capitals ("Тег", "ТЕГ" for "тег").
    bool contains(QStringView word) const;
    // Adds the word and writes the list anew (into a temporary file that
    // then takes the old one's place); an error message when it could not
    // be written, and then the word is in the list for this run only.
    QString add(const QString &word);

    // The words in a file's bytes.
    static QSet<QString> parse(const QByteArray &bytes);

private:
    QString m_path;
    QSet<QString> m_words;
};
