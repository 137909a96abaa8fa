// Choosing the output file, saving and preview.

#include "unit1.h"

#include "cssname.h"
#include "errorbox.h"
#include "ioerror.h"
#include "linelist.h"
#include "safefile.h"
#include "textcodec.h"
#include "ui_unit1.h"

#include <QFileDialog>

void TFormSheetsmith::RefOpenFileClick()
{
    if (!m_saveDialogName.isEmpty())
        SaveDialog->selectFile(m_saveDialogName);
    if (SaveDialog->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = SaveDialog->selectedFiles();
    if (chosen.isEmpty())
        return;
    m_saveDialogName = withCssExtension(chosen.first());
    ui->LEFileName->setText(m_saveDialogName);
}

void TFormSheetsmith::ButtonSaveClick()
{
    // Every line followed by CR LF, to the name exactly as typed.
    QByteArray bytes;
    QString error;
    if (!LineList::encode(GetAllText(), &bytes, &error)) {
        showErrorBox(this, error);
        return;
    }
    const SafeFile::Error written = SafeFile::write(ui->LEFileName->text(), bytes);
    if (written.failed())
        showErrorBox(this, written.message);
}

bool TFormSheetsmith::SaveFile(const QString &path)
{
    // The text byte for byte: CR alone between lines, nothing after the end.
    const QString text = GetAllText();
    QByteArray bytes;
    qsizetype bad = -1;
    if (!Cp1251::encode(text, &bytes, &bad)) {
        showErrorBox(this, LineList::unencodableMessage(text, bad));
        return false;
    }
    const SafeFile::Error written = SafeFile::write(path, bytes);
    if (written.failed()) {
        showErrorBox(this, IoError::message(written.code));
        return false;
    }
    return true;
}

void TFormSheetsmith::ButtonPreviewClick()
{
    if (!SaveFile(ProgramDir + QLatin1String("style.css")))
        return;
    // The page and everything it uses come again from disk, not from a cache,
    // so the new style.css is read.
    ui->WebBrowser->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
}
