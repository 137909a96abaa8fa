#include "wizardwindow.h"

#include "apptitle.h"
#include "qtarguments.h"
#include "qttranslation.h"
#include "runonlysettings.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    (void)argc; // the wizard takes no arguments
    // A reader that goes away makes a write fail with EPIPE, reported like
    // any failed write, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    QtArguments qtArguments(argv[0]);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    installRussianQtTranslation(app);
    RunOnlySettings::apply();
    AppTitle::set(QStringLiteral("Sheetsmith"));

    TFormSheetsmith form(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    form.show();
    return app.exec();
}
