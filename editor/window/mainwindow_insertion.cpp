// Colour and path insertion: a picked colour typed as "#RRGGBB", a picked
// file's path typed as it stands.

#include "mainwindow.h"

#include "colornotation.h"
#include "colorpick.h"
#include "filetypes.h"
#include "systemcolors.h"

#include <QColorDialog>
#include <QFileDialog>

void TForm1::createInsertionDialogs()
{
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    ODInsAddrFile = new QFileDialog(this);
    ODInsAddrFile->setObjectName(QStringLiteral("ODInsAddrFile"));
    ODInsAddrFile->setOption(QFileDialog::DontUseNativeDialog);
    ODInsAddrFile->setWindowTitle(QStringLiteral("Выберите имя файла для вставки"));
    ODInsAddrFile->setAcceptMode(QFileDialog::AcceptOpen);
    // Any name is taken, whether the file exists or not.
    ODInsAddrFile->setFileMode(QFileDialog::AnyFile);
    setFileTypes(ODInsAddrFile, {QStringLiteral("Все файлы (*.*)")});
}

void TForm1::N28Click()
{
    if (!pickColor(ColorDialog1, &m_lastColor))
        return;
    TypeText(ColorToHtml(SystemColors::toValue(m_lastColor)));
}

void TForm1::N29Click()
{
    if (!m_pathChoice.exec(ODInsAddrFile, documentDirectory()))
        return;
    // Typed as it stands: TypeText reads no snippet notation.
    TypeText(m_pathChoice.name);
}
