#include "wizardwindow.h"

#include "browsingdata.h"
#include "fieldlength.h"
#include "fontlist.h"
#include "outersize.h"
#include "previewguard.h"
#include "ui_wizardwindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>
#include <QTabBar>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// The preview pane keeps this height at the bottom of the window.
constexpr int PreviewHeight = 144;

// Tabs with less room beside their captions than the platform style gives
// them, so that the seven captions of the notebook fit its width.
class NarrowTabsStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return qMin(QProxyStyle::pixelMetric(metric, option, widget), 12);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

TFormSheetsmith::TFormSheetsmith(const QString &programDir, QWidget *parent)
    : QWidget(parent), ProgramDir(programDir), ui(std::make_unique<Ui::TFormSheetsmith>())
{
    ui->setupUi(this);
    // With no frame around it the window's outer size is its client size.
    resize(450, 467);
    keepOuterSize(this, QSize(450, 467));
    move(246, 109);
    // "MS Sans Serif" is seldom installed here; of the fonts that usually are,
    // Liberation Sans (Arial's metrics) keeps every caption within its place.
    QFont windowFont = font();
    windowFont.setFamilies({windowFont.family(), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    setFont(windowFont);
    ui->ButtonComplete->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // A font box keeps what is typed: no completion from the list.
    for (QComboBox *box : {ui->CBFontsDefault, ui->CBFontsVisited, ui->CBFontsActive, ui->CBFontsHover})
        box->setCompleter(nullptr);
    // A field takes far longer texts than Qt's 32767 characters, up to what
    // it can still edit at the speed of typing. The number fields' own
    // validation stays theirs.
    const auto edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        if (qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            edit->setMaxLength(FieldLength::kMaxFieldLength + 1);
        else
            FieldLength::limit(edit);
    }
    fitTabsToTheNotebook();
    placeLabels();
    createDialogs();
    createPreviewPage();
    connectHandlers();
    FormCreate();
}

TFormSheetsmith::~TFormSheetsmith()
{
    // A page goes before its profile, the profile before its storage.
    delete ui->WebBrowser->page();
    delete m_profile;
}

void TFormSheetsmith::createPreviewPage()
{
    // Named, so that it records history.
    m_profile = BrowsingData::newProfile(QStringLiteral("sheetsmith-preview"));
    // Qt WebEngine resets the termination signals when it starts up, by the
    // time the first load starts.
    connect(ui->WebBrowser, &QWebEngineView::loadStarted, this, &BrowsingData::quitOnTerminationSignals,
            Qt::SingleShotConnection);
    // The page shows the style sheet and loads nothing from outside the
    // program directory.
    PreviewGuard::protect(m_profile, ProgramDir);
    ui->WebBrowser->setPage(new QWebEnginePage(m_profile, ui->WebBrowser));

    // When the page's renderer dies (a page too large for memory, a crash),
    // the view would stay blank: the pane says so instead, until the next
    // load.
    auto *message = new QLabel(ui->PanelPreview);
    message->setObjectName(QStringLiteral("PreviewMessage"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setMargin(8);
    message->hide();
    ui->PanelPreviewLayout->addWidget(message);
    connect(ui->WebBrowser->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this, message](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                message->setText(QStringLiteral("Страницу не удалось показать: процесс просмотра завершился "
                                                "аварийно (возможно, страница слишком велика). Нажмите "
                                                "«Просмотр», чтобы показать её снова."));
                ui->WebBrowser->hide();
                message->show();
            });
    connect(ui->WebBrowser, &QWebEngineView::loadStarted, message, [this, message] {
        message->hide();
        ui->WebBrowser->show();
    });
}

void TFormSheetsmith::fitTabsToTheNotebook()
{
    // Every caption shows in full, with no scroll arrows, which would hide
    // the last tabs and take a Tab stop of their own.
    QTabBar *tabs = ui->TabbedNotebook1->tabBar();
    auto *style = new NarrowTabsStyle(QApplication::style()->name());
    style->setParent(tabs);
    tabs->setStyle(style);
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setExpanding(false);
}

void TFormSheetsmith::placeLabels()
{
    // Labels take the size of their text; a field's caption sits 3 pixels
    // above the box.
    const auto labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        label->adjustSize();
        if (QWidget *box = label->buddy())
            label->move(box->x(), box->y() - label->height() - 3);
    }
}

void TFormSheetsmith::createDialogs()
{
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setNameFilter(QStringLiteral("Css File (*.css)"));
}

void TFormSheetsmith::connectHandlers()
{
    connect(ui->RefOpenFile, &TReference::clicked, this, &TFormSheetsmith::RefOpenFileClick);
    connect(ui->ButtonSave, &QPushButton::clicked, this, &TFormSheetsmith::ButtonSaveClick);
    connect(ui->ButtonPreview, &QPushButton::clicked, this, &TFormSheetsmith::ButtonPreviewClick);
    // "Готово", "< Назад" and "Далее >" have no handler: pressing them does nothing.

    const QList<QPushButton *> colourButtons = {
        ui->ButtonBackgroundColor,
        ui->ButtonFontColor,
        ui->ButtonChangeColorScrollBar1,
        ui->Button1,
        ui->Button2,
        ui->Button3,
        ui->Button4,
        ui->Button5,
        ui->Button6,
        ui->Button7,
        ui->Button8,
        ui->Button13,
        ui->Button14,
        ui->Button9,
        ui->Button10,
        ui->Button11,
        ui->Button12,
    };
    for (QPushButton *button : colourButtons)
        connect(button, &QPushButton::clicked, this, [this, button] { OnChangeColorClick(button); });
}

void TFormSheetsmith::FormCreate()
{
    // The view loads the page by itself; nothing waits for it. Qt WebEngine
    // reports nothing when asked to load: a missing page shows as the view
    // shows it.
    ui->WebBrowser->load(QUrl::fromLocalFile(ProgramDir + QLatin1String("page.html")));

    const QStringList fonts = FontList::screenFonts();
    for (QComboBox *box : {ui->CBFontsDefault, ui->CBFontsActive, ui->CBFontsVisited, ui->CBFontsHover}) {
        box->addItems(fonts);
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

void TFormSheetsmith::resizeEvent(QResizeEvent *event)
{
    // Only the preview pane follows the window: bottom edge, full width.
    ui->PanelPreview->setGeometry(0, height() - PreviewHeight, width(), PreviewHeight);
    QWidget::resizeEvent(event);
}

void TFormSheetsmith::keyPressEvent(QKeyEvent *event)
{
    // "Готово" is the default button: Enter in a field presses it, as in a
    // dialog; a button with the focus takes Enter for itself.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (enter && !command) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused ? focused : ui->ButtonComplete)->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QLineEdit *TFormSheetsmith::findTextField(const QString &name) const
{
    // The window's own controls only: the dialogs' widgets are not fields.
    const auto controls = findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (control->window() == this && control->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return qobject_cast<QLineEdit *>(control);
    }
    return nullptr;
}

QString TFormSheetsmith::hintOf(const QWidget *control)
{
    return control->property("hint").toString();
}

QString TFormSheetsmith::GetAllText() const
{
    return Composition::compose(ruleBlocks());
}

QList<Composition::RuleBlock> TFormSheetsmith::ruleBlocks() const
{
    using namespace Composition;
    const auto numberOf = [](const NumberField *field) { return number(hintOf(field), field->text()); };
    const auto textOf = [](const QLineEdit *field) { return text(hintOf(field), field->text()); };

    RuleBlock body{QStringLiteral("BODY"), {}};
    // Top before bottom, although the page shows bottom above top.
    for (const NumberField *field :
         {ui->PaddingLeft, ui->PaddingRight, ui->PaddingTop, ui->PaddingBottom, ui->Margin, ui->FontSize})
        body.fields << numberOf(field);
    body.fields << textOf(ui->FontColor) << textOf(ui->BackgroundColor) << fixedFonts(ui->IncludeFonts->isChecked());
    for (const QLineEdit *field :
         {ui->ScrollBarFaceColor, ui->SCROLLBARHIGHLIGHTCOLOR, ui->ScrollBarShadowColor, ui->ScrollBar3dLightColor,
          ui->ScrollBarArrowColor, ui->ScrollBarDarkShadowColor, ui->ScrollBarTrackColor})
        body.fields << textOf(field);

    // The fields of one link state, on its own page of the link notebook.
    struct LinkState {
        QLatin1String selector;
        const QComboBox *fonts;
        const NumberField *size;
        const QLineEdit *color;
        const QLineEdit *background;
        const QCheckBox *bold;
        const QCheckBox *decorations[4]; // none, underline, line-through, overline
    };
    const LinkState states[] = {
        {QLatin1String("A"),
         ui->CBFontsDefault,
         ui->SEFontSizeDefault,
         ui->LEFontColorDefault,
         ui->LEBackgroundcolorDefault,
         ui->CBBoldDefault,
         {ui->CBNoneDefault, ui->CBUnderLineDefault, ui->CBlinethroughDefault, ui->CBoverlineDefault}},
        {QLatin1String("A:visited"),
         ui->CBFontsVisited,
         ui->SEFontSizeVisited,
         ui->LEFontColorVisited,
         ui->LEBackgroundcolorVisited,
         ui->CBBoldVisited,
         {ui->CBNoneVisited, ui->CBUnderLineVisited, ui->CBlinethroughVisited, ui->CBoverlineVisited}},
        {QLatin1String("A:active"),
         ui->CBFontsActive,
         ui->SEFontSizeActive,
         ui->LEFontColorActive,
         ui->LEBackgroundcolorActive,
         ui->CBBoldActive,
         {ui->CBNoneActive, ui->CBUnderLineActive, ui->CBlinethroughActive, ui->CBoverlineActive}},
        {QLatin1String("A:hover"),
         ui->CBFontsHover,
         ui->SEFontSizeHover,
         ui->LEFontColorHover,
         ui->LEBackgroundcolorHover,
         ui->CBBoldHover,
         {ui->CBNoneHover, ui->CBUnderLineHover, ui->CBlinethroughHover, ui->CBoverlineHover}},
    };

    QList<RuleBlock> blocks{body};
    for (const LinkState &state : states) {
        RuleBlock block{state.selector,
                        {text(hintOf(state.fonts), state.fonts->currentText()), numberOf(state.size),
                         textOf(state.color), textOf(state.background),
                         // The hint carries its own semicolon.
                         check(hintOf(state.bold), state.bold->isChecked())}};
        for (const QCheckBox *box : state.decorations)
            block.fields << decoration(hintOf(box), box->isChecked());
        blocks << block;
    }
    return blocks;
}
