/*
 * Converts line breaks and words the error for a character that cannot be saved. Both conversions
 * copy whole stretches between breaks and treat CR LF as one break, withCrLf() by looking ahead
 * and LfStream by remembering the last CR across calls. The error text is made in two steps: one
 * overload counts line and column, the other formats them.
 */
#include "linelist.h"

#include <cstring>

QString LineList::withCrLf(QStringView text)
{
    QString out;
    // An estimate, one extra character per sixteen; the 2 covers a final CR LF.
    out.reserve(text.size() + text.size() / 16 + 2);
    const qsizetype n = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && !isBreak(c))
            continue;
        out += text.mid(lineStart, i - lineStart);
        out += u"\r\n";
        // Skips the LF of a pair, or "a\r\nb" would gain an empty line.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < n) {
        out += text.mid(lineStart);
        out += u"\r\n";
    }
    return out;
}

QString LineList::withLf(QStringView text)
{
    // A fresh stream, so no CR from an earlier text can swallow a leading LF.
    return LfStream().next(text);
}

QString LineList::LfStream::next(QStringView piece)
{
    // Each break writes at most one unit, so the result never outgrows the piece.
    QString out(piece.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const char16_t *const begin = dst;
    const char16_t *src = piece.utf16();
    const qsizetype n = piece.size();
    for (qsizetype i = 0; i < n;) {
        // A stretch that ends no line is copied as it is.
        if (const qsizetype end = nextLineEnd(src, i, n); end > i) {
            std::memcpy(dst, src + i, size_t(end - i) * sizeof(char16_t));
            dst += end - i;
            i = end;
            m_afterCr = false;
            continue;
        }
        const char16_t c = src[i++];
        if (!(m_afterCr && c == u'\n'))
            *dst++ = u'\n';
        m_afterCr = c == u'\r';
    }
    out.truncate(dst - begin);
    return out;
}

QString LineList::unencodableMessage(QStringView text, qsizetype index)
{
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < index; ++i) {
        const QChar c = text[i];
        // A CR LF pair is counted once, at its LF.
        if (isBreak(c) || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    QStringView shown = text.sliced(index, 1);
    // A lone surrogate is shown by itself.
    if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        shown = text.sliced(index, 2);
    return unencodableMessage(shown, line, index - lineStart + 1);
}

QString LineList::unencodableMessage(QStringView character, qsizetype line, qsizetype column)
{
    const uint code = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
        : character.isEmpty()               ? 0u
                                            : character[0].unicode();
    const QString hex = QString::number(code, 16).toUpper().rightJustified(4, u'0');
    return QStringLiteral("Символ «%1» (U+%2) в строке %3, позиции %4 нельзя сохранить в "
                          "кодировке Windows-1251. Файл не записан.")
        .arg(character.toString(), hex)
        .arg(line)
        .arg(column);
}
