// libFuzzer target for config.ini: any bytes read as an INI file, every
// value of the section "Words" either is a colour or gives the one failure
// message, and the words found colour the file's own text exactly as the
// plain pass over every position and every word would.
#include "messagetext.h"
#include "fuzzcheck.h"
#include "inireader.h"
#include "stringtocolor.h"
#include "naivecoloring.h"
#include "wordmatcher.h"

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

QList<int> matcherColoring(QStringView text, const WordMatcher &matcher)
{
    std::vector<WordMatcher::Run> runs;
    matcher.match(text, &runs);
    QList<int> shown(text.size(), -1);
    qsizetype end = 0;
    for (const WordMatcher::Run &r : runs) {
        check(r.start >= end && r.length > 0 && r.start + r.length <= text.size());
        check(r.word >= 0 && r.word < matcher.wordCount());
        for (qsizetype i = r.start; i < r.start + r.length; ++i)
            shown[i] = r.word;
        end = r.start + r.length;
    }
    return shown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniReader ini = IniReader::fromBytes(bytes);
    const QString section = QStringLiteral("Words");

    QStringList words = ini.keys(section);
    if (words.size() > 100)
        words.resize(100);
    for (const QString &word : words) {
        const QString text = ini.value(section, word, QStringLiteral("clBlack"));
        qint32 color = 0;
        QString error;
        if (!StringToColor(text, &color, &error))
            check(error
                  == QLatin1Char('\'') + shortenedForMessage(text) + QStringLiteral("' is not a valid integer value"));
        else
            check(error.isEmpty());
    }

    // The words colour the file's own text, line by line, through both of
    // the matcher's ways.
    const QString text = QString::fromLatin1(bytes.data(), bytes.size());
    const WordMatcher table(words);
    const WordMatcher trie(words, 0);
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const QList<int> expected = naiveColoring(line, words);
        check(matcherColoring(line, table) == expected);
        check(matcherColoring(line, trie) == expected);
    }
    return 0;
}
