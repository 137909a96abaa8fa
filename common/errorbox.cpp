/*
 * Prepares message text and shows it in a modal error box.
 */
#include "errorbox.h"

#include "apptitle.h"

#include <QMessageBox>

namespace {

// A message longer than this (many long names, say) is cut before a box
// lays it out.
constexpr qsizetype kShownMessageLength = 10000;

} // namespace

QString shortenedForMessage(QStringView value, qsizetype limit)
{
    if (value.size() <= limit)
        return value.toString();
    qsizetype keep = limit;
    // A high surrogate in the last kept place would lose its partner, so it goes too: with limit
    // 100 and one at index 99, 99 characters stay.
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

void showErrorBox(QWidget *parent, const QString &message)
{
    // Shortening comes first; a cut message then ends in ")", which sorts below ".", so no stop is
    // added.
    QMessageBox box(QMessageBox::Critical, AppTitle::get(),
                    withFinalStop(shortenedForMessage(message, kShownMessageLength)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
