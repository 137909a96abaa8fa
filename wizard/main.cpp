#include "wizardwindow.h"

#include "apptitle.h"
#include "qttranslation.h"
#include "runonlysettings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installRussianQtTranslation(app);
    RunOnlySettings::apply();
    AppTitle::set(QStringLiteral("Sheetsmith"));

    TFormSheetsmith form(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    form.show();
    return app.exec();
}
