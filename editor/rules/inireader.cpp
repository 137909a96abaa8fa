/*
 * Parses INI text into a list of sections and answers lookups from it. fromFile() reads the bytes
 * and hands them to fromBytes(), which decodes the whole text once and walks it line by line,
 * holding a pointer to the section that receives the keys. keys(), keyCount() and value() all go
 * through find(), so they agree on which of several sections with one name is read.
 */
#include "inireader.h"

#include "safefile.h"
#include "textcodec.h"

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QStringView unquote(QStringView value)
{
    // A lone quote is both the first and the last character, so the size check keeps it as a
    // value. The caller trims before this call, so blanks inside the quotes survive.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

QString decodeText(QByteArrayView bytes)
{
    static constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(QByteArrayView(kUtf8Bom, 3)))
        return QString::fromUtf8(bytes.sliced(3));
    return Cp1251::decode(bytes);
}

} // namespace

IniReader IniReader::fromFile(const QString &path, qsizetype keepPerSection)
{
    QByteArray bytes;
    if (SafeFile::read(path, &bytes).failed())
        return IniReader();
    return fromBytes(bytes, keepPerSection);
}

IniReader IniReader::fromBytes(QByteArrayView bytes, qsizetype keepPerSection)
{
    IniReader reader;
    const QString text = decodeText(bytes);
    Section *current = nullptr;
    qsizetype lineStart = 0;
    // The end position itself is still a valid start: it yields an empty last line, which is
    // skipped, and then lineStart passes the size and the loop ends.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = trimBlanks(line);
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;

        if (line.front() == QLatin1Char('[')) {
            // For both "[Words]" and "[Words" close becomes 6, so mid(1, 5) gives "Words".
            qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                close = line.size();
            reader.m_sections.append(Section{trimBlanks(line.mid(1, close - 1)).toString(), {}});
            // Appending may move the sections in memory, so the pointer is taken again after each
            // append.
            current = &reader.m_sections.last();
            continue;
        }
        if (!current)
            continue;

        // The first "=" splits the line: "a=b=c" has the key "a" and the value "b=c".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QStringView key = equals < 0 ? line : trimBlanks(line.left(equals));
        if (key.isEmpty())
            continue;
        // Counted before the limit is checked: with a limit of 2, three keys give two entries and
        // a count of 3.
        ++current->count;
        if (keepPerSection >= 0 && current->entries.size() >= keepPerSection)
            continue;
        Entry entry;
        entry.key = key.toString();
        if (equals >= 0) {
            entry.value = unquote(trimBlanks(line.mid(equals + 1))).toString();
            entry.hasValue = true;
        }
        current->entries.append(entry);
    }
    return reader;
}

const IniReader::Section *IniReader::find(const QString &section) const
{
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

QStringList IniReader::keys(const QString &section) const
{
    QStringList result;
    if (const Section *s = find(section)) {
        result.reserve(s->entries.size());
        for (const Entry &e : s->entries)
            result.append(e.key);
    }
    return result;
}

qsizetype IniReader::keyCount(const QString &section) const
{
    const Section *s = find(section);
    return s ? s->count : 0;
}

QString IniReader::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = find(section)) {
        for (const Entry &e : s->entries) {
            // The first match decides, even when it has no value; a later duplicate is not
            // consulted.
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.hasValue ? e.value : defaultValue;
        }
    }
    return defaultValue;
}
