/*
 * Reads field text as a signed 32-bit number and decides which characters such text may hold.
 * Failure and a real zero both come back as 0.
 */
#include "numbertext.h"

#include <limits>

qint32 NumberText::valueOf(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text or a lone sign.
    if (i == text.size())
        return 0;
    // Accumulate as a negative number, whose range is one larger.
    const qint64 limit =
        negative ? qint64(std::numeric_limits<qint32>::min()) : -qint64(std::numeric_limits<qint32>::max());
    qint64 acc = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return 0;
        // "-12" takes acc from 0 to -1 to -12.
        acc = acc * 10 - (c.unicode() - u'0');
        // Testing after each digit keeps acc far from qint64 overflow, however long the text.
        if (acc < limit)
            return 0;
    }
    return qint32(negative ? acc : -acc);
}

bool NumberText::isAllowedChar(QChar c, QStringView decimalPoint)
{
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
        return true;
    return decimalPoint == QStringView(&c, 1);
}
