#include "errorbox.h"

#include "apptitle.h"

#include <QMessageBox>

namespace {

// A message longer than this (many long names, say) is cut before a box
// lays it out.
constexpr qsizetype kShownMessageLength = 10000;

} // namespace

void showErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, AppTitle::get(),
                    withFinalStop(shortenedForMessage(message, kShownMessageLength)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool reportFileError(QWidget *parent, const SafeFile::Error &error)
{
    if (!error.failed())
        return true;
    showErrorBox(parent, error.message);
    return false;
}
