/*
 * Answers spelling questions from several Hunspell dictionaries and a list of the user's own
 * words. The constructor opens each dictionary and notes its encoding and the letters it is
 * written in. A word is normalized, offered first to the dictionaries in its own letters, and
 * converted to each one's encoding on the way; suggestions are converted back. Verdicts of
 * isCorrect() are kept in m_answers, which is changed without a lock, so calls on one speller must
 * not overlap.
 */
#include "speller.h"

#include <hunspell.hxx>

#include <QFile>
#include <QPromise>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThreadPool>

namespace {

// Kept answers are dropped past this many words (a long session of browsing
// big documents); they come again from the dictionaries.
constexpr qsizetype kMaxAnswers = 200000;

// Hunspell's names of 8-bit encodings in the spelling QStringConverter knows.
QByteArray converterName(const std::string &encoding)
{
    // "ISO8859-1" becomes "ISO-8859-1" and "microsoft-cp1251" becomes "windows-1251"; other names
    // pass through with only their outer blanks removed.
    QByteArray name = QByteArray::fromStdString(encoding).trimmed();
    if (name.startsWith("ISO8859"))
        name.insert(3, '-');
    else if (name.startsWith("microsoft-cp"))
        name = "windows-" + name.mid(12);
    return name;
}

// The letters of the aff file's TRY line: those the dictionary's words are
// written in.
QString tryLetters(const QString &affPath, QStringDecoder &decoder)
{
    // Reading stops at the first TRY line. An unreadable file, or one without that line, gives an
    // empty string; fits() is then false for every word, so the dictionary is still asked, but
    // after those that fit.
    QFile file(affPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("TRY "))
            return QString(decoder.decode(line.mid(4))).toLower();
    }
    return QString();
}

} // namespace

// One loaded dictionary. Hunspell takes and returns bytes in the dictionary's own encoding, so
// words go in through encode() and suggestions come out through decode().
struct Speller::Dictionary {
    QString name;
    std::unique_ptr<Hunspell> hunspell;
    QByteArray encoding;
    QString letters; // lower case
    bool utf8 = false;

    // The word in the dictionary's encoding, or nothing when it cannot be
    // written in it.
    std::optional<std::string> encode(const QString &word) const
    {
        if (utf8)
            return word.toStdString();
        // A new encoder for each word, so that an error met in one word cannot count against the
        // next.
        QStringEncoder encoder(encoding.constData());
        if (!encoder.isValid()) {
            // An encoding we cannot convert to: ASCII words only.
            for (const QChar c : word) {
                if (c.unicode() >= 0x80)
                    return std::nullopt;
            }
            return word.toStdString();
        }
        const QByteArray bytes = encoder.encode(word);
        // A Cyrillic word has no form in ISO-8859-1, for example. Passing on the replacement
        // characters would have Hunspell judge a different word.
        if (encoder.hasError())
            return std::nullopt;
        return bytes.toStdString();
    }
    QString decode(const std::string &bytes) const
    {
        if (utf8)
            return QString::fromStdString(bytes);
        QStringDecoder decoder(encoding.constData());
        // Latin-1 gives a character for every byte, so a suggestion in an unknown encoding still
        // yields text, with its ASCII part right.
        if (!decoder.isValid())
            return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        return decoder.decode(QByteArray::fromStdString(bytes));
    }
    // The first letter alone decides, in either case; digits and signs before it are passed over.
    // A word with no letter fits no dictionary.
    bool fits(const QString &word) const
    {
        for (const QChar c : word) {
            if (c.isLetter())
                return letters.contains(c.toLower());
        }
        return false;
    }
};

QString Speller::systemDirectory()
{
    return QStringLiteral("/usr/share/hunspell");
}

QStringList Speller::defaultNames()
{
    return {QStringLiteral("ru_RU"), QStringLiteral("en_US")};
}

Speller::Speller(const QString &dir, const QStringList &names, const QString &personalPath) : m_personal(personalPath)
{
    for (const QString &name : names) {
        const QString aff = dir + QLatin1Char('/') + name + QLatin1String(".aff");
        const QString dic = dir + QLatin1Char('/') + name + QLatin1String(".dic");
        // Hunspell needs both files of the pair. The order of names is kept in m_dictionaries and
        // settles which of several fitting dictionaries is asked first.
        if (!QFile::exists(aff) || !QFile::exists(dic))
            continue;
        auto dictionary = std::make_unique<Dictionary>();
        dictionary->name = name;
        dictionary->hunspell =
            std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        dictionary->encoding = converterName(dictionary->hunspell->get_dict_encoding());
        dictionary->utf8 = dictionary->encoding.compare("UTF-8", Qt::CaseInsensitive) == 0;
        // The TRY line is written in the dictionary's own encoding. Latin-1 stands in for a name
        // Qt does not know, which keeps the ASCII letters right.
        QStringDecoder decoder(dictionary->utf8 ? "UTF-8" : dictionary->encoding.constData());
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Latin1);
        dictionary->letters = tryLetters(aff, decoder);
        m_dictionaries.push_back(std::move(dictionary));
    }
}

// Defined here because destroying the unique_ptrs needs the full Dictionary type, which the header
// only declares.
Speller::~Speller() = default;

QFuture<std::shared_ptr<Speller>> Speller::loadDefault()
{
    // QPromise can only be moved; the shared pointer lets the task be copied and keeps the promise
    // alive until the pool has run it.
    auto promise = std::make_shared<QPromise<std::shared_ptr<Speller>>>();
    QFuture<std::shared_ptr<Speller>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(std::make_shared<Speller>(systemDirectory(), defaultNames()));
        promise->finish();
    });
    return future;
}

QStringList Speller::loaded() const
{
    QStringList names;
    for (const auto &dictionary : m_dictionaries)
        names << dictionary->name;
    return names;
}

QString Speller::normalized(QStringView word)
{
    QString text = word.toString();
    // A letter followed by a separate accent loses the accent, but a precomposed one such as
    // U+00E9 stays whole, being a single character.
    text.remove(QChar(0x0301)); // the stress mark
    text.remove(QChar(0x0300));
    text.replace(QChar(0x2019), QLatin1Char('\''));
    return text;
}

std::vector<Speller::Dictionary *> Speller::orderFor(const QString &word) const
{
    // Two passes keep the loading order within each group. The pointers are borrowed from
    // m_dictionaries, which is filled only in the constructor.
    std::vector<Dictionary *> order;
    for (const auto &dictionary : m_dictionaries) {
        if (dictionary->fits(word))
            order.push_back(dictionary.get());
    }
    for (const auto &dictionary : m_dictionaries) {
        if (!dictionary->fits(word))
            order.push_back(dictionary.get());
    }
    return order;
}

std::optional<bool> Speller::knownAnswer(QStringView word) const
{
    // The list comes before the kept answers, so a word added after it was judged wrong is
    // accepted at once.
    if (m_personal.contains(word))
        return true;
    // The key is the word as written, not its normalized form; isCorrect() must store under the
    // same key.
    const auto found = m_answers.constFind(word.toString());
    if (found != m_answers.constEnd())
        return *found;
    return std::nullopt;
}

bool Speller::isCorrect(QStringView word)
{
    if (const std::optional<bool> known = knownAnswer(word))
        return *known;
    const QString text = normalized(word);
    bool correct = false;
    for (Dictionary *dictionary : orderFor(text)) {
        const std::optional<std::string> encoded = dictionary->encode(text);
        if (encoded && dictionary->hunspell->spell(*encoded)) {
            correct = true;
            break;
        }
    }
    // Emptied before the insertion, so the store never holds more than kMaxAnswers entries.
    if (m_answers.size() >= kMaxAnswers)
        m_answers.clear();
    m_answers.insert(word.toString(), correct);
    return correct;
}

QStringList Speller::suggestions(QStringView word, int max)
{
    const QString text = normalized(word);
    QStringList found;
    // Dictionaries that do not fit the word are reached only when the fitting ones gave no
    // suggestion.
    for (const Dictionary *dictionary : orderFor(text)) {
        // A dictionary in other letters offers nothing of use.
        if (!dictionary->fits(text) && !found.isEmpty())
            break;
        const std::optional<std::string> encoded = dictionary->encode(text);
        if (!encoded)
            continue;
        for (const std::string &suggestion : dictionary->hunspell->suggest(*encoded)) {
            const QString decoded = dictionary->decode(suggestion);
            if (!found.contains(decoded))
                found << decoded;
            if (found.size() >= max)
                return found;
        }
    }
    return found;
}

QString Speller::addWord(const QString &word)
{
    // A kept "wrong" answer for the word can stay in m_answers, as knownAnswer() looks in the list
    // first.
    return m_personal.add(word);
}
