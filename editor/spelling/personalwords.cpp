/*
 * Keeps a word list in memory, backed by a UTF-8 file with one word per line. The file is read
 * once, on construction, and one that can't be opened leaves the list empty; contains() then asks
 * memory alone, and add() rewrites the whole file from memory, replacing whatever was written
 * there meanwhile.
 */
#include "personalwords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

QString PersonalWords::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1String("/tagwright/words.txt");
}

PersonalWords::PersonalWords(QString path) : m_path(std::move(path))
{
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        m_words = parse(file.readAll());
}

QSet<QString> PersonalWords::parse(const QByteArray &bytes)
{
    QSet<QString> words;
    const QString text = QString::fromUtf8(bytes);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView word = line.trimmed();
        if (!word.isEmpty())
            words.insert(word.toString());
    }
    return words;
}

bool PersonalWords::contains(QStringView word) const
{
    if (m_words.contains(word.toString()))
        return true;
    // A stored "word" also accepts "Word" and "WORD", but a stored "Paris" does not accept
    // "paris".
    const QString lower = word.toString().toLower();
    return lower != word && m_words.contains(lower);
}

QString PersonalWords::add(const QString &word)
{
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty() || m_words.contains(trimmed))
        return QString();
    m_words.insert(trimmed);
    QStringList sorted(m_words.cbegin(), m_words.cend());
    std::sort(sorted.begin(), sorted.end());
    QDir().mkpath(QFileInfo(m_path).path());
    // QSaveFile replaces the old file only on commit(), so a failed write leaves the previous list
    // intact.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(sorted.join(QLatin1Char('\n')).toUtf8() + '\n');
        if (file.commit())
            return QString();
    }
    return QStringLiteral("Не удалось записать словарь \"%1\". %2").arg(m_path, file.errorString());
}
