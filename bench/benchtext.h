#pragma once

// What the benchmarks share: the thread's CPU time, medians, the
// peak memory, and generated text.

#include "procstatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <ctime>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace BenchText {

// The thread's CPU time in ns: the machine is shared, and wall time counts
// the other programs too.
inline qint64 cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// CPU time of the whole process, every thread, in ms.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A new peak from the present size, after handing the heap an earlier part
// freed back to the system (else it is reused unseen).
inline void resetPeak()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    ProcStatus::resetPeak();
}

// The next piece of about pieceChars characters of HTML lines of 60 to 72
// characters, each ending in "\r\n" (a break may fall across two pieces).
class HtmlPieces
{
public:
    explicit HtmlPieces(qsizetype pieceChars) : m_pieceChars(pieceChars) { m_piece.reserve(pieceChars + 128); }

    QStringView next(qint64 left)
    {
        m_piece.resize(0);
        static const char *const lines[] = {
            "<p class=\"text\">Some words of a paragraph, <b>bold</b> ones.</p>",
            "<a href=\"page.html#part\">a link to somewhere else</a><br>",
            "  <td align=\"right\" valign=\"top\">12 345,67</td><td>x</td>",
            "<?php echo htmlspecialchars($row['name'] ?? ''); ?></span>",
            "document.getElementById('menu').style.display = 'none';",
        };
        while (m_piece.size() < m_pieceChars && m_piece.size() < left) {
            m_piece += QLatin1String(lines[m_line % 5]);
            m_piece += QString::number(m_line % 100000);
            m_piece += QLatin1String("\r\n");
            ++m_line;
        }
        if (m_piece.size() > left)
            m_piece.truncate(qsizetype(left));
        return m_piece;
    }

private:
    qsizetype m_pieceChars;
    qint64 m_line = 0;
    QString m_piece;
};

// Minified markup: tags and attributes, a blank only between attributes.
inline QString minifiedMarkup(qsizetype length)
{
    QString text;
    text.reserve(length + 200);
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("<div class=\"item\"><a href=\"/p/%1\">Title&nbsp;%1</a><span id=\"s%1\">Текст</span>"
                               "</div><script>var x%1=f(%1);</script>")
                    .arg(i);
    text.truncate(length);
    return text;
}

// A data URI of `length` characters: base64 with no blank anywhere.
inline QString dataUri(qsizetype length)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString text = QStringLiteral("data:image/png;base64,");
    text.reserve(length);
    quint32 state = 12345;
    while (text.size() < length) {
        state = state * 1103515245 + 12345;
        text += QLatin1Char(digits[(state >> 16) % 64]);
    }
    return text;
}

// Arabic prose with Latin words and numbers in it, one right-to-left
// paragraph, cut at a cluster boundary.
inline QString arabicLatin(qsizetype length)
{
    QString text;
    text.reserve(length + 200);
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("مرحبا بالعالم، هذا نص عربي مع كلمة HTML و CSS رقم %1 في الصفحة. ").arg(i);
    text.truncate(length);
    return text;
}

// Emoji sequences (families, skin tones, flags) between Latin words.
inline QString emojiText(qsizetype length)
{
    QString text;
    text.reserve(length + 200);
    while (text.size() < length)
        text += QStringLiteral("see 👨‍👩‍👧‍👦 and 👍🏽 or 🇷🇺 🇩🇪 with 😀 text ");
    // Never end inside a sequence: cut after the last blank.
    text.truncate(text.lastIndexOf(u' ', length - 1) + 1);
    return text;
}

// Ordinary HTML lines of 60 to 72 characters, in UTF-8, until the file
// holds `bytes` bytes.
inline bool writeLines(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    HtmlPieces pieces(1 << 20);
    for (qint64 written = 0; written < bytes;) {
        const QByteArray piece = pieces.next(bytes - written).toUtf8();
        if (piece.isEmpty() || file.write(piece) != piece.size())
            return false;
        written += piece.size();
    }
    return true;
}

} // namespace BenchText
