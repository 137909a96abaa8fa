#include "mainwindow.h"

#include "apptitle.h"
#ifdef KIT_PAGE_PREVIEW
#include "previewscheme.h"
#endif
#include "qtarguments.h"
#include "qttranslation.h"
#include "runonlysettings.h"

#include <QApplication>
#include <QFile>

#include <csignal>

int main(int argc, char *argv[])
{
    // A reader that goes away makes a write fail with EPIPE, reported like
    // any failed write, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef KIT_PAGE_PREVIEW
    PreviewScheme::registerScheme();
#endif
    QtArguments qtArguments(argv[0]);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    installRussianQtTranslation(app);
    AppTitle::set(QStringLiteral("Tagwright"));
    RunOnlySettings::apply();

    // A name that is not UTF-8 decodes with U+FFFD in it, which every file
    // operation refuses with a message naming the file.
    TForm1 form(QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                argc > 1 ? QFile::decodeName(argv[1]) : QString());
    form.show();
    return app.exec();
}
