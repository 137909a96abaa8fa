#include "mainwindow.h"

#include "apptitle.h"
#include "qttranslation.h"
#include "runonlysettings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installRussianQtTranslation(app);
    AppTitle::set(QStringLiteral("Tagwright"));
    RunOnlySettings::apply();

    const QStringList args = QCoreApplication::arguments();
    TForm1 form(QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                args.size() > 1 ? args.at(1) : QString());
    form.show();
    return app.exec();
}
