/*
 * Shortens and punctuates message texts; both functions return a new string.
 */
#include "messagetext.h"

QString shortenedForMessage(QStringView value, qsizetype limit)
{
    if (value.size() <= limit)
        return value.toString();
    // The suffix comes on top of the limit, so the result can exceed it.
    qsizetype keep = limit;
    if (keep > 0 && value.at(keep - 1).isHighSurrogate())
        --keep;
    return value.left(keep).toString() + QStringLiteral("…(сокращено)");
}

QString withFinalStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
