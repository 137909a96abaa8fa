#pragma once

#include "composition.h"
#include "filedialogmemory.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

class QColorDialog;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QWebEngineProfile;

namespace Ui {
class TFormSheetsmith;
}

// The wizard's window: a notebook of fields for the page body, the scroll
// bars and the four states of a link, a row of buttons, and the preview pane
// that shows programDir + "page.html". The controls, their places, captions,
// hints and tab order are described by wizardwindow.ui; a field's hint is the
// CSS word that GetAllText writes for it, and a colour button's hint names
// the field it fills. Hints are data only: nothing ever shows them.
class TFormSheetsmith : public QWidget
{
    Q_OBJECT

public:
    // programDir ends with "/": "page.html" is shown from there and
    // "style.css" is written there.
    explicit TFormSheetsmith(const QString &programDir, QWidget *parent = nullptr);
    ~TFormSheetsmith() override;

    // The style sheet composed from the fields as they are now: five blocks,
    // lines separated by CR alone, nothing after the last "}".
    // Reads the fields only.
    QString GetAllText() const;

    // Saving and preview (wizardwindow_files.cpp). Each reports its own
    // failure in the standard error box.
    void RefOpenFileClick();
    void ButtonSaveClick();
    bool SaveFile(const QString &path);
    void ButtonPreviewClick();

    // Colour picking (wizardwindow_colors.cpp).
    QString ReadColor();
    void OnChangeColorClick(QPushButton *sender);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void placeLabels();
    void fitTabsToTheNotebook();
    void createDialogs();
    void createPreviewPage();
    void connectHandlers();
    QLineEdit *findTextField(const QString &name) const;
    // The fields' hints and values, block by block, as Composition::compose
    // takes them.
    QList<Composition::RuleBlock> ruleBlocks() const;
    // A control's "hint" property: the CSS word of a field, the name of the
    // field that a colour button fills.
    static QString hintOf(const QWidget *control);

    QString ProgramDir;
    std::unique_ptr<Ui::TFormSheetsmith> ui;
    // The preview's profile, guarded (previewguard.h). The view's default
    // profile keeps no history, so no link would ever show as visited; this
    // one does, for this run only, in a temporary directory.
    QWebEngineProfile *m_profile = nullptr;
    QColorDialog *ColorDialog1 = nullptr;
    QFileDialog *SaveDialog = nullptr;

    // The colour ColorDialog1 opens on: the last one chosen in it.
    QColor m_lastColor = Qt::black;
    // SaveDialog opens on the name last chosen in it.
    FileDialogMemory m_saveChoice;
};
