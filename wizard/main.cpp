#include "wizardwindow.h"

#include "apptitle.h"
#include "qtarguments.h"
#include "qttranslation.h"
#include "runonlysettings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    (void)argc; // the wizard takes no arguments
    QtArguments qtArguments(argv[0]);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    installRussianQtTranslation(app);
    RunOnlySettings::apply();
    AppTitle::set(QStringLiteral("Sheetsmith"));

    TFormSheetsmith form(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    form.show();
    return app.exec();
}
