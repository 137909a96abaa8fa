// Choosing the output file, saving and preview.

#include "wizardwindow.h"

#include "cssname.h"
#include "errorbox.h"
#include "ioerror.h"
#include "safefile.h"
#include "textfile.h"
#include "ui_wizardwindow.h"

#include <QFileDialog>

void TFormSheetsmith::RefOpenFileClick()
{
    // Before the first choice the dialog shows the program directory, where
    // the wizard keeps its own files.
    if (!m_saveChoice.exec(SaveDialog, ProgramDir))
        return;
    m_saveChoice.name = withCssExtension(m_saveChoice.name);
    ui->LEFileName->setText(m_saveChoice.name);
}

void TFormSheetsmith::ButtonSaveClick()
{
    // Every line followed by CR LF, to the name exactly as typed.
    reportFileError(this,
                    TextFile::write(ui->LEFileName->text(), GetAllText(), TextFile::Lines::CrLfAfterEach,
                                    TextEncoding::Windows1251));
}

bool TFormSheetsmith::SaveFile(const QString &path)
{
    // The text byte for byte: CR alone between lines, nothing after the end.
    SafeFile::Error written = TextFile::write(path, GetAllText(), TextFile::Lines::AsGiven, TextEncoding::Windows1251);
    // The preview's file reports input/output errors in their short form.
    if (written.failed() && written.kind != SafeFile::Error::Encode)
        written.message = IoError::message(written.code);
    return reportFileError(this, written);
}

void TFormSheetsmith::ButtonPreviewClick()
{
    if (!SaveFile(ProgramDir + QLatin1String("style.css")))
        return;
    // The page and everything it uses come again from disk, not from a cache,
    // so the new style.css is read.
    ui->WebBrowser->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
}
