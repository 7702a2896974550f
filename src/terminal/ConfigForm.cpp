/*
 * Shows the stored settings in a modal window, lets the operator try the two scales with device
 * objects of its own, and writes the settings back on saving. FillControls copies the module's
 * settings into the controls; btnOKClick checks them, writes them into a copy, saves that and
 * hands it to the running program. Number fields carry a rule that turns typed values into
 * storable ones, and the same rule is applied again before saving. Devices, controls and their
 * first contents must exist before the state timer and the focus connection start, as both reach
 * into them.
 */
#include "terminal/ConfigForm.h"

#include "controls/Button.h"
#include "controls/ButtonPanel.h"
#include "controls/CurrencyEdit.h"
#include "controls/ErpButtonEdit.h"
#include "controls/GridCursorLink.h"
#include "controls/SmallControls.h"
#include "controls/TextEdit.h"
#include "core/Config.h"
#include "core/DeviceMettlerV1.h"
#include "core/KalvioModul.h"
#include "foundation/GermanLocale.h"
#include "foundation/Trace.h"
#include "platform/touchkeyboard/TouchKeyboard.h"
#include "terminal/ConfigRules.h"
#include "terminal/OperatorQuestion.h"
#include "terminal/WorkFlowGridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSerialPortInfo>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

// A number field of the window: takes what the operator typed as the setting
// will store it (rounded or truncated) and refuses values out of its range,
// keeping the typed text for correcting.
class TConfigNumberEdit : public TvykcxCurrencyEdit {
public:
    TConfigNumberEdit(QWidget* AParent, QString ACaption, const QString& AFormat,
                      TConfigNumberRule ARule)
        : TvykcxCurrencyEdit(AParent), m_caption(std::move(ACaption)), m_rule(ARule) {
        SetDisplayFormat(AFormat);
    }

    // The window's error line names the refused field by this caption.
    const QString& Caption() const { return m_caption; }
    // The value as the setting stores it; nothing (with AError) when it is out of range.
    std::optional<double> StoredValue(QString& AError) const {
        return m_rule.Apply(vykValue(), AError);
    }
    // An out-of-range value comes back as 0 here, with no message, so the caller must have checked
    // the field first; btnOKClick does this through NumbersAccepted before WriteTo runs. A rule
    // result of 12.0 gives 12.
    int StoredInt() const {
        QString unused;
        return static_cast<int>(StoredValue(unused).value_or(0.0));
    }

protected:
    bool AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) override {
        // Read before the base class runs, because that call replaces the value and a refusal
        // further down has to bring the old one back.
        const std::optional<double> before = Value();
        if (!TvykcxCurrencyEdit::AcceptDisplayValue(ADisplayValue, AErrorText)) {
            return false;
        }
        if (!Value()) {
            return true;  // empty: the setting stores 0
        }
        const std::optional<double> stored = m_rule.Apply(*Value(), AErrorText);
        if (!stored) {
            // The order matters: restoring the value comes first and the typed text second, so the
            // field ends up holding the last good value while still showing what was refused.
            SetValue(before);
            setText(ADisplayValue.toString());
            return false;
        }
        // The value goes back in the form the setting will have, so the operator sees at once what
        // rounding or truncating made of the entry.
        SetValue(stored);
        return true;
    }

private:
    QString m_caption;
    TConfigNumberRule m_rule;
};

// A length limit for typing only: the operator cannot type a text longer than
// the limit, while a longer text that the field is given with SetStoredText (a
// stored name) is shown whole and can only be shortened.
class TTypedLengthValidator : public QValidator {
public:
    // The edit is the parent and so deletes the validator. The typing limit applies from the
    // start; SetStoredText raises it for a longer stored text.
    TTypedLengthValidator(QLineEdit& AEdit, int AMaxTyped)
        : QValidator(&AEdit), m_edit(AEdit), m_maxTyped(AMaxTyped), m_allowed(AMaxTyped) {
        // The edit validates its text after the change; the length before it
        // is kept here.
        connect(&AEdit, &QLineEdit::textChanged, this,
                [this](const QString& AText) { Allow(AText); });
    }

    // The limit is raised before the text is set, so that a validation during setText already
    // accepts the full length.
    void SetStoredText(const QString& AText) {
        Allow(AText);
        m_edit.setText(AText);
    }

    State validate(QString& AInput, int& /*APos*/) const override {
        // Invalid, rather than Intermediate, makes the line edit refuse the keystroke. A text as
        // long as the last one still passes, so characters can be replaced in an over-long name.
        return AInput.size() <= m_allowed ? Acceptable : Invalid;
    }

private:
    // The allowed length follows the text down but stops at the typing limit. With a limit of 3
    // and a stored name of 5 characters, 5 are allowed; after deleting one it is 4, and the fifth
    // cannot be typed again; from 3 characters downwards it stays at 3.
    void Allow(const QString& AText) { m_allowed = std::max<qsizetype>(m_maxTyped, AText.size()); }

    QLineEdit& m_edit;
    int m_maxTyped;
    qsizetype m_allowed;
};

namespace {

// The wanted size of the window; the constructor reduces it on a smaller screen.
constexpr int kClientWidth = 1001;
constexpr int kClientHeight = 713;
constexpr int kKeyboardHeight = 220;
// Room for the window manager's title bar.
constexpr int kFrameAllowance = 40;
constexpr int kCaptionWidth = 240;
constexpr int kWideCaptionWidth = 280;
constexpr int kShortCaptionWidth = 200;
constexpr int kDeviceCaptionWidth = 110;
constexpr int kFieldHeight = 28;
constexpr int kValueFontPixels = 16;

const QString kWholeFormat = QStringLiteral(",0.;- ,0.");
// The formats govern the display. How a number is stored is decided by the field's rule and by
// WriteTo: the decimal places of a scale are shown with this format, yet are stored as a whole
// number.
const QString kTwoDecimalsFormat = QStringLiteral(",0.00;- ,0.00");
const QString kThreeDecimalsFormat = QStringLiteral(",0.000;- ,0.000");
// Takes index 0 of the baud rate list, so that the list index equals the baud ordinal of the
// settings.
const QString kBaudCustom = QStringLiteral("benutzerdefiniert");
constexpr int kWaagenNameTypedLength = 3;

const QString kKilogram = QStringLiteral(" kg");

// Four decimals with the German decimal comma: 1.5 becomes 1,5000.
QString Weight4(double AValue) {
    return vykGermanLocale().toString(AValue, 'f', 4);
}

// The edit draws this caption to its left, over the grid column that CaptionGrid keeps free. It is
// made 8 pixels narrower than that column to leave a gap: 240 gives 232.
void SetCaption(TvykCustomEdit& AEdit, const QString& ACaption, int AWidth) {
    TvykVorEditLabel& caption = AEdit.vykProperties().VorLabel();
    caption.SetText(ACaption);
    caption.SetWidth(AWidth - 8);
    caption.SetVisible(true);
}

// Input is upper-cased as it is typed.
void MakeUpperCase(QLineEdit* AEdit) {
    // textEdited is emitted for typing but not for setText, so the setText below does not call
    // this handler again. For the same reason a text set by the program is not converted here;
    // FillControls does that itself.
    QObject::connect(AEdit, &QLineEdit::textEdited, AEdit, [AEdit](const QString& AText) {
        const QString upper = AText.toUpper();
        if (upper != AText) {
            // setText moves the cursor to the end. Without putting it back, a letter typed in the
            // middle of the text would send the next one to the end.
            const int cursor = AEdit->cursorPosition();
            AEdit->setText(upper);
            AEdit->setCursorPosition(cursor);
        }
    });
}

// A group whose rows keep their first column free for the edits' captions.
QGridLayout* CaptionGrid(QWidget* AGroup, int ACaptionWidth) {
    auto* grid = new QGridLayout(AGroup);
    grid->setVerticalSpacing(4);
    // Edit rows put no widget into column 0, so without a minimum width it would collapse and
    // leave the captions no room.
    grid->setColumnMinimumWidth(0, ACaptionWidth);
    grid->setColumnStretch(1, 1);
    return grid;
}

TvykcxGroupBox* Group(const QString& ACaption, QWidget* AParent) {
    auto* group = new TvykcxGroupBox(AParent);
    group->setTitle(ACaption);
    return group;
}

// Appends the edit below the rows already in the grid, so the order of the calls is the order on
// the screen. The edit is returned with its own type, which lets the caller create, place and keep
// it in one statement.
template <class TEdit>
TEdit* AddRow(QGridLayout* AGrid, TEdit* AEdit, const QString& ACaption, int ACaptionWidth) {
    SetCaption(*AEdit, ACaption, ACaptionWidth);
    AEdit->setMinimumHeight(kFieldHeight);
    AGrid->addWidget(AEdit, AGrid->rowCount(), 1);
    return AEdit;
}

QLabel* ValueLabel(QWidget* AParent) {
    auto* label = new QLabel(AParent);
    label->setAlignment(Qt::AlignCenter);
    // A label does not paint its background by itself; without this the black window colour of the
    // palette would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(kValueFontPixels);
    label->setFont(font);
    label->setMinimumHeight(kFieldHeight);
    return label;
}

// The scroll area takes ownership of the page, which is why the pages are created without a
// parent. Being resizable, the page fills the area and scrolls when it needs more room.
// PageScrollArea later finds this area by walking up from a field.
QScrollArea* Scrolling(QWidget* APage, QWidget* AParent) {
    auto* area = new QScrollArea(AParent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(APage);
    return area;
}

}  // namespace

// Works on the module's own settings through FConfig, so the module must outlive the window. The
// steps build on each other: FillControls needs the finished controls, and its list connections
// lead to the devices.
TfrmConfig::TfrmConfig(TKalvioModul& AWiegeModul, QWidget* AParent)
    : TvykIndividualForm<QDialog>(AParent),
      FWiegeModul(&AWiegeModul),
      FConfig(&AWiegeModul.Config()) {
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Konfiguration"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The question goes through a replaceable function, so a caller can supply the answer without
    // a message box.
    OnAskOperator = [this](const QString& AQuestion) {
        return vykAskOperator(this, windowTitle(), AQuestion);
    };
    CreateDevices();
    BuildWindow();
    FillControls();
    // Started after building and filling, because a tick reads both devices and writes to their
    // labels.
    TimerDeviceState.setInterval(kStateIntervalMs);
    connect(&TimerDeviceState, &QTimer::timeout, this, &TfrmConfig::TimerDeviceStateTimer);
    TimerDeviceState.start();
    // The signal covers the whole application, so the handler has to sort out other windows. The
    // connection is kept for the destructor to cut.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget*, QWidget* ANow) { ControlFocusChanged(ANow); });
    edtXmlServer->setFocus();
    // A smaller screen gets a smaller window; the pages scroll.
    const QSize available = screen()->availableSize() - QSize(0, kFrameAllowance);
    // With 800 by 600 pixels available this gives 800 by 560, the 40 missing ones being left for
    // the title bar; with 1280 by 1024 the full 1001 by 713 is used.
    resize(std::min(kClientWidth, available.width()), std::min(kClientHeight, available.height()));
}

TfrmConfig::~TfrmConfig() {
    // The children go after this body; no focus change may reach a half-gone window.
    disconnect(m_focusConnection);
    // Stopped before the devices are released, since a tick would dereference their empty
    // pointers.
    TimerDeviceState.stop();
    FDevice2.reset();
    FDevice1.reset();
}

// Runs the window modally. True means that the settings were saved and that the module already
// holds them, because btnOKClick accepts after both steps.
bool TfrmConfig::Execute(TKalvioModul& AWiegeModul) {
    TfrmConfig form(AWiegeModul);
    return form.exec() == QDialog::Accepted;
}

bool TfrmConfig::Execute() {
    return Execute(TKalvioModul::GetInstance());
}

// These devices belong to the window and serve for trying out a port and baud rate; they are not
// started here but by ConnectDevice. They get the stored values directly, because
// FillDeviceControls sets its lists before connecting them.
void TfrmConfig::CreateDevices() {
    FDevice1 = std::make_unique<TvykDeviceMettlerV1>();
    FDevice1->setObjectName(QStringLiteral("FDevice1"));
    FDevice2 = std::make_unique<TvykDeviceMettlerV1>();
    FDevice2->setObjectName(QStringLiteral("FDevice2"));
    FDevice1->SetPort(FConfig->DevicePort1);
    FDevice1->SetBaudRate(TConfig::BaudRateOfOrdinal(FConfig->DeviceBaud1));
    FDevice2->SetPort(FConfig->DevicePort2);
    FDevice2->SetBaudRate(TConfig::BaudRateOfOrdinal(FConfig->DeviceBaud2));
    // Readings of the first device are shown as they arrive; the second has no such connection and
    // is shown by the timer.
    connect(FDevice1.get(), &TvykDeviceMettlerV1::OnValue, this, &TfrmConfig::DoDevice1Value);
}

// Enters the field in m_numberEdits, which NumbersAccepted walks in the order of creation. A
// number field made without this method would miss that check, and WriteTo's cast relies on the
// type created here.
TConfigNumberEdit* TfrmConfig::NumberEdit(QWidget* AParent, const QString& ACaption,
                                          const QString& AFormat, const TConfigNumberRule& ARule) {
    auto* edit = new TConfigNumberEdit(AParent, ACaption, AFormat, ARule);
    m_numberEdits.append(edit);
    return edit;
}

// The scales are numbered from 1, while the control arrays start at 0. A number other than 1 means
// the second scale.
TvykDeviceMettlerV1* TfrmConfig::Device(int ANumber) const {
    return ANumber == 1 ? FDevice1.get() : FDevice2.get();
}

// ---------------------------------------------------------------------------
// Building

void TfrmConfig::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    pcMain = new QTabWidget(this);
    tsAllgemein = BuildAllgemeinPage();
    tsWaage = BuildWaagePage();
    // The scroll area, not the page inside it, becomes the tab's widget, so switching pages by
    // code needs the result of PageScrollArea.
    pcMain->addTab(Scrolling(tsAllgemein, pcMain), QStringLiteral("Allgemein"));
    pcMain->addTab(Scrolling(tsWaage, pcMain), QStringLiteral("Waage"));
    layout->addWidget(pcMain, 1);

    tkMain = new TvykTouchKeyboard(this);
    tkMain->SetLayoutName(QString::fromLatin1(TvykTouchKeyboard::kStandard));
    tkMain->setFixedHeight(kKeyboardHeight);
    QLinearGradient gradient(0, 0, 0, 1);
    // In this mode the coordinates run from 0 to 1 across the widget, so the line from (0, 0) to
    // (0, 1) spans its whole height at whatever size. In pixels the gradient would be one pixel
    // high.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, Qt::gray);
    gradient.setColorAt(1, QColor(0xC0, 0xC0, 0xC0));
    QPalette palette = tkMain->palette();
    palette.setBrush(QPalette::Window, gradient);
    tkMain->setPalette(palette);
    tkMain->setAutoFillBackground(true);
    layout->addWidget(tkMain);
    // Built last, because BuildFooter also takes the Enter key away from the buttons that already
    // exist in the window; buttons added afterwards would be missed.
    layout->addWidget(BuildFooter());
}

// Builds the page in two columns. A group's place follows from the order in which it joins left or
// right, which differs from the order in which the groups are built.
QWidget* TfrmConfig::BuildAllgemeinPage() {
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    TvykcxGroupBox* general = Group(QStringLiteral("Allkgemeine Einstellungen"), page);
    QGridLayout* grid = CaptionGrid(general, kCaptionWidth);
    edtXmlServer =
        AddRow(grid, new TvykcxErpButtonEdit(general), QStringLiteral("Server"), kCaptionWidth);
    // The caption is passed twice on purpose: NumberEdit keeps it for the error line, AddRow draws
    // it beside the field.
    edtMessageHideTimeout = AddRow(
        grid,
        NumberEdit(general, QStringLiteral("Meldungsfenster schließen nach [sec]"), kWholeFormat,
                   TConfigNumberRule::Seconds(TConfigNumberRule::TRounding::HalfEven)),
        QStringLiteral("Meldungsfenster schließen nach [sec]"), kCaptionWidth);
    rgStartWorkFlow = new TvykcxRadioGroup(general);
    rgStartWorkFlow->setTitle(QStringLiteral("Arbeitszeitaufzeichnung starten ..."));
    // The order carries meaning: WriteTo reads index 1 as wfsFirstWork and other values as
    // wfsOpen.
    rgStartWorkFlow->SetItems(
        {QStringLiteral("beim Aufruf des Auftrags"), QStringLiteral("bei der ersten Wiegung")});
    rgStartWorkFlow->SetColumns(2);
    // The radio group brings its own title, so it spans the caption column as well.
    grid->addWidget(rgStartWorkFlow, grid->rowCount(), 0, 1, 2);
    edtPersKz = AddRow(grid, new TvykcxErpButtonEdit(general),
                       QStringLiteral("Personen-KZ zur Zeiterfassung"), kCaptionWidth);
    edtMandant =
        AddRow(grid, new TvykcxTextEdit(general), QStringLiteral("Mandant"), kCaptionWidth);
    MakeUpperCase(edtMandant);
    edtLoIdNrAbgang = AddRow(grid,
                             NumberEdit(general, QStringLiteral("Lagerort Abgang"), kWholeFormat,
                                        TConfigNumberRule::Id()),
                             QStringLiteral("Lagerort Abgang"), kCaptionWidth);
    edtBereich =
        AddRow(grid, new TvykcxTextEdit(general), QStringLiteral("Pps-Bereich"), kCaptionWidth);
    MakeUpperCase(edtBereich);
    edtWaagenName =
        AddRow(grid, new TvykcxTextEdit(general), QStringLiteral("Waagenname"), kCaptionWidth);
    // The limit is for typing: a longer stored name must survive opening and
    // saving the window unchanged.
    m_waagenNameLimit = new TTypedLengthValidator(*edtWaagenName, kWaagenNameTypedLength);
    edtWaagenName->setValidator(m_waagenNameLimit);
    left->addWidget(general);

    rgKonfigModus = new TvykcxRadioGroup(page);
    rgKonfigModus->setTitle(QStringLiteral("Modus"));
    // The item index is cast to and from TViewModus, so the order of these captions must match the
    // order of that enum.
    rgKonfigModus->SetItems({QStringLiteral("B-Platz"), QStringLiteral("C-Platz"),
                             QStringLiteral("Kontrollplatz"), QStringLiteral("Bigbag")});
    rgKonfigModus->SetColumns(4);
    left->addWidget(rgKonfigModus);

    TvykcxGroupBox* reports = Group(QStringLiteral("Berichte/Etiketten"), page);
    auto* reportRow = new QHBoxLayout(reports);
    // Created without a parent; adding them to the layout below makes the group their parent.
    btnDesignReportKontrollEtikett = new TvykButton(QStringLiteral("Kontrolletikett bearbeiten"));
    btnDesignReportWiegeEtikett = new TvykButton(QStringLiteral("Wiegeetikett bearbeiten"));
    cbPrintPreview = new TvykcxCheckBox(QStringLiteral("Druckvorschau"));
    for (QWidget* widget : std::initializer_list<QWidget*>{
             btnDesignReportKontrollEtikett, btnDesignReportWiegeEtikett, cbPrintPreview}) {
        widget->setMinimumHeight(kFieldHeight + 8);
        reportRow->addWidget(widget);
    }
    connect(btnDesignReportKontrollEtikett, &QPushButton::clicked, this,
            &TfrmConfig::btnDesignReportKontrollEtikettClick);
    connect(btnDesignReportWiegeEtikett, &QPushButton::clicked, this,
            &TfrmConfig::btnDesignReportWiegeEtikettClick);

    TvykcxGroupBox* workplace = Group(QStringLiteral("Arbeitsplatz"), page);
    auto* workplaceLayout = new QVBoxLayout(workplace);
    workplaceLayout->addWidget(
        new TvykcxLabel(QStringLiteral("Zuordnung Arbeitsplatz-Arbeitsschritt"), workplace));
    grdWorkFlow = new QTableView(workplace);
    grdWorkFlow->setObjectName(QStringLiteral("grdWorkFlow"));
    m_workFlowModel = new TWorkFlowGridModel(grdWorkFlow);
    new TvykGridCursorLink(*grdWorkFlow, *m_workFlowModel);  // child of the grid
    // The grid is given the address of the module's own data set, not a copy. WriteTo takes
    // nothing from the grid.
    m_workFlowModel->SetDataSet(&FWiegeModul->memWorkFlowID());
    // A single tap opens a cell for editing. The cell editor then has the focus instead of the
    // grid, which WantsKeyboard allows for.
    grdWorkFlow->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grdWorkFlow->setSelectionMode(QAbstractItemView::SingleSelection);
    grdWorkFlow->setSortingEnabled(false);
    grdWorkFlow->verticalHeader()->hide();
    grdWorkFlow->verticalHeader()->setDefaultSectionSize(kFieldHeight);
    grdWorkFlow->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Sized for kViewModusCount rows of 28 pixels plus the header and the upper and lower frame,
    // so that many rows show without scrolling.
    grdWorkFlow->setFixedHeight(grdWorkFlow->horizontalHeader()->sizeHint().height() +
                                kViewModusCount * kFieldHeight + 2 * grdWorkFlow->frameWidth());
    workplaceLayout->addWidget(grdWorkFlow);
    right->addWidget(workplace);
    right->addWidget(reports);

    TvykcxGroupBox* refresh = Group(QStringLiteral("Allgemein"), page);
    grid = CaptionGrid(refresh, kWideCaptionWidth);
    edtAktualisierungsIntervall =
        AddRow(grid,
               NumberEdit(refresh, QStringLiteral("Akutalisierungsintervall"), kTwoDecimalsFormat,
                          TConfigNumberRule::Seconds(TConfigNumberRule::TRounding::Truncate)),
               QStringLiteral("Akutalisierungsintervall"), kWideCaptionWidth);
    // For the three weights below, which use the default rule and which WriteTo stores with their
    // decimals instead of as whole numbers.
    const auto asEntered = [this](QWidget* AParent, const QString& ACaption) {
        return NumberEdit(AParent, ACaption, kThreeDecimalsFormat, {});
    };
    edtAutoWaage2UnterWeight =
        AddRow(grid, asEntered(refresh, QStringLiteral("Automatisch Waage2 unter Gesamtgewicht")),
               QStringLiteral("Automatisch Waage2 unter Gesamtgewicht"), kWideCaptionWidth);
    edtMinimumTara = AddRow(grid, asEntered(refresh, QStringLiteral("Minimum Tarara (KG)")),
                            QStringLiteral("Minimum Tarara (KG)"), kWideCaptionWidth);
    edtToleranzBestand =
        AddRow(grid, asEntered(refresh, QStringLiteral("Toleranz Bestand buchen (KG)")),
               QStringLiteral("Toleranz Bestand buchen (KG)"), kWideCaptionWidth);
    left->addWidget(refresh);
    left->addStretch(1);

    TvykcxGroupBox* bigBag = Group(QStringLiteral("BigBag-Waage-Einstellungen"), page);
    grid = CaptionGrid(bigBag, kShortCaptionWidth);
    auto* checks = new QHBoxLayout;
    cbBigBagStatusFenster = new TvykcxCheckBox(QStringLiteral("Statusfenster"), bigBag);
    cbBigBagOhneAnlage = new TvykcxCheckBox(QStringLiteral("Ohne Anlage"), bigBag);
    checks->addWidget(cbBigBagStatusFenster);
    checks->addWidget(cbBigBagOhneAnlage);
    checks->addStretch(1);
    grid->addLayout(checks, 0, 0, 1, 2);
    // The grid is captured by reference, so this must be called while the variable still points to
    // the BigBag group.
    const auto place = [&](const QString& ACaption) {
        return AddRow(grid, NumberEdit(bigBag, ACaption, kWholeFormat, TConfigNumberRule::Id()),
                      ACaption, kShortCaptionWidth);
    };
    for (int index = 0; index < 4; ++index) {
        // Index 0 belongs to Lagerplatz 1 and BigBagLp1; FillControls and WriteTo use the same
        // shift by one.
        edtBigBagLpIdNr[index] = place(QStringLiteral("Lagerplatz %1 - IdNr").arg(index + 1));
    }
    edtBigBagManuellZielLpB = place(QStringLiteral("Ziel manuell B-Platz - IdNr"));
    edtBigBagManuellZielLpC = place(QStringLiteral("Ziel manuell C-Platz - IdNr"));
    edtBigBagOpcUaEndpoint = AddRow(grid, new TvykcxTextEdit(bigBag),
                                    QStringLiteral("OPC UA Endpunkt"), kShortCaptionWidth);
    right->addWidget(bigBag);
    right->addStretch(1);
    return page;
}

QWidget* TfrmConfig::BuildWaagePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    cbDeviceSimulation = new TvykcxCheckBox(QStringLiteral("Simulation"), page);
    layout->addWidget(cbDeviceSimulation);
    auto* scales = new QHBoxLayout;
    scales->addWidget(BuildDeviceGroup(1, page), 1);
    scales->addWidget(BuildDeviceGroup(2, page), 1);
    layout->addLayout(scales);

    TvykcxGroupBox* stock = Group(QStringLiteral("Lagerbestand"), page);
    QGridLayout* grid = CaptionGrid(stock, kCaptionWidth);
    const auto store = [&](const QString& ACaption) {
        return AddRow(grid, NumberEdit(stock, ACaption, kWholeFormat, TConfigNumberRule::Id()),
                      ACaption, kCaptionWidth);
    };
    edtLoIdNrB = store(QStringLiteral("Lagerort B-Raum"));
    edtLoIdNrC = store(QStringLiteral("Lagerort C-Raum"));
    edtLoIdNrA = store(QStringLiteral("Lagerort Kontrollstation"));
    // The empty third column takes the same share of the free width as the fields, which keeps
    // them from running across the whole page.
    grid->setColumnStretch(2, 1);
    layout->addWidget(stock);
    layout->addStretch(1);
    return page;
}

// Builds the controls of one scale and stores them at index ANumber - 1. The check box and
// description have fixed rows 0 and 1; what follows is appended through rowCount, so the decimals
// land in row 2, the port in 3, the baud rate in 4, the button in 5, and state, value and tare in
// 6 to 8.
QWidget* TfrmConfig::BuildDeviceGroup(int ANumber, QWidget* AParent) {
    const int i = ANumber - 1;
    TvykcxGroupBox* group = Group(QStringLiteral("Waage %1").arg(ANumber), AParent);
    QGridLayout* grid = CaptionGrid(group, kDeviceCaptionWidth);
    cbDeviceActive[i] = new TvykcxCheckBox(QStringLiteral("Aktiv"), group);
    grid->addWidget(cbDeviceActive[i], 0, 0, 1, 2);
    edtDeviceDescription[i] = new TvykcxTextEdit(group);
    edtDeviceDescription[i]->setMinimumHeight(kFieldHeight);
    grid->addWidget(edtDeviceDescription[i], 1, 0, 1, 2);
    edtDeviceDezimalstellen[i] =
        AddRow(grid,
               NumberEdit(group, QStringLiteral("Dezimalstellen"), kTwoDecimalsFormat,
                          TConfigNumberRule::Decimals()),
               QStringLiteral("Dezimalstellen"), kDeviceCaptionWidth);

    cbDevicePort[i] = new QComboBox(group);
    cbDevicePort[i]->setEditable(true);  // pseudo-terminals are typed, not listed
    cbDevicePort[i]->setInsertPolicy(QComboBox::NoInsert);
    cbDeviceBaud[i] = new QComboBox(group);
    // List index and baud ordinal are the same number: the custom entry is 0 and the loop adds the
    // ordinals from 1. The index is stored directly, so an entry inserted or sorted differently
    // would change the meaning of saved settings.
    QStringList bauds{kBaudCustom};
    for (int ordinal = 1; ordinal < TConfig::kBaudRateCount; ++ordinal) {
        bauds << QString::number(TConfig::BaudRateOfOrdinal(ordinal));
    }
    cbDeviceBaud[i]->addItems(bauds);
    for (auto [caption, combo] : {std::pair{QStringLiteral("Com-Port"), cbDevicePort[i]},
                                  std::pair{QStringLiteral("Baud-Rate"), cbDeviceBaud[i]}}) {
        // Read once for both widgets, because adding the label raises the row count and would push
        // the list into the next row.
        const int row = grid->rowCount();
        auto* label = new TvykcxLabel(caption, group);
        label->setBuddy(combo);
        // In line with the captions that the edits draw left of themselves.
        label->setContentsMargins(grid->horizontalSpacing() + 6, 0, 0, 0);
        combo->setMinimumHeight(kFieldHeight);
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
    }

    btnDeviceConnect[i] = new TvykButton(QStringLiteral("Verbindung herstellen"), group);
    btnDeviceConnect[i]->setMinimumHeight(kFieldHeight + 8);
    grid->addWidget(btnDeviceConnect[i], grid->rowCount(), 0, 1, 2);
    lblDeviceState[i] = new TvykcxLabel(group);
    lblDeviceState[i]->setWordWrap(true);
    grid->addWidget(lblDeviceState[i], grid->rowCount(), 0, 1, 2);
    lblDeviceValue[i] = ValueLabel(group);
    grid->addWidget(lblDeviceValue[i], grid->rowCount(), 0, 1, 2);
    lblDeviceTara[i] = ValueLabel(group);
    grid->addWidget(lblDeviceTara[i], grid->rowCount(), 0, 1, 2);
    connect(btnDeviceConnect[i], &QPushButton::clicked, this,
            [this, ANumber] { ConnectDevice(ANumber); });
    return group;
}

QWidget* TfrmConfig::BuildFooter() {
    auto* panel = new TvykButtonPanel(this);
    panel->setMinimumHeight(48);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    lblFehler = new QLabel(panel);
    lblFehler->setWordWrap(true);
    QPalette red = lblFehler->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblFehler->setPalette(red);
    row->addWidget(lblFehler, 1);
    btnCancel = new TvykButton(QStringLiteral("Abbrechen"), panel);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    btnOK = new TvykButton(QStringLiteral("Speichern && Schließen"), panel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    for (TvykButton* button : {btnCancel, btnOK}) {
        button->setMinimumSize(170, 38);
        row->addWidget(button);
    }
    // Rejecting needs no undoing of the fields, since their changes reach the settings through
    // btnOKClick alone.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOK, &QPushButton::clicked, this, &TfrmConfig::btnOKClick);
    // Enter in a list or the grid must not press a button of the window.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    return panel;
}

// ---------------------------------------------------------------------------
// Filling and writing back

void TfrmConfig::FillControls() {
    // Meant to run once per window: FillDeviceControls also makes connections, and a second run
    // would add them again.
    const TConfig& config = *FConfig;
    edtXmlServer->setText(config.XmlServer);
    edtMessageHideTimeout->SetValue(config.MessageHideTimeout);
    rgStartWorkFlow->SetItemIndex(static_cast<int>(config.WorkFlowStart));
    edtPersKz->setText(config.PersKZ);
    // Converted here because MakeUpperCase reacts to typing and not to a text set by the program.
    edtMandant->setText(config.Mandant.toUpper());
    edtLoIdNrAbgang->SetValue(config.LoIdNrAbgang);
    edtBereich->setText(config.Bereich.toUpper());
    // Goes through the validator, which raises its length limit for a longer stored name.
    m_waagenNameLimit->SetStoredText(config.WaagenName);
    cbPrintPreview->setChecked(config.ReportPreView);
    rgKonfigModus->SetItemIndex(static_cast<int>(config.ViewModus()));
    edtAktualisierungsIntervall->SetValue(config.AktualisierungsIntervall);
    edtAutoWaage2UnterWeight->SetValue(config.Device2AutoUnderWeight);
    edtMinimumTara->SetValue(config.MinimumTara);
    edtToleranzBestand->SetValue(config.ToleranzBestand);
    cbBigBagStatusFenster->setChecked(config.BigBagStatus);
    cbBigBagOhneAnlage->setChecked(config.BigBagTestOhneAnlage);
    const int places[] = {config.BigBagLp1, config.BigBagLp2, config.BigBagLp3, config.BigBagLp4};
    for (int index = 0; index < 4; ++index) {
        edtBigBagLpIdNr[index]->SetValue(places[index]);
    }
    edtBigBagManuellZielLpB->SetValue(config.BigBagManuellZielLpB);
    edtBigBagManuellZielLpC->SetValue(config.BigBagManuellZielLpC);
    edtBigBagOpcUaEndpoint->setText(config.BigBagOpcUaEndpoint);
    cbDeviceSimulation->setChecked(config.DeviceSimulation);
    FillDeviceControls(1);
    FillDeviceControls(2);
    edtLoIdNrB->SetValue(config.LoIdNrB);
    edtLoIdNrC->SetValue(config.LoIdNrC);
    edtLoIdNrA->SetValue(config.LoIdNrA);
}

// Fills the controls of one scale and connects the lists last. Filling therefore does not call
// ApplyPort or ApplyBaud, and the device keeps the values that CreateDevices gave it.
void TfrmConfig::FillDeviceControls(int ANumber) {
    const TConfig& config = *FConfig;
    const int i = ANumber - 1;
    const bool first = ANumber == 1;
    cbDeviceActive[i]->setChecked(first ? config.DeviceActive1 : config.DeviceActive2);
    edtDeviceDescription[i]->setText(first ? config.DeviceDescription1 : config.DeviceDescription2);
    edtDeviceDezimalstellen[i]->SetValue(first ? config.DeviceDezimalstellen1
                                               : config.DeviceDezimalstellen2);
    FillPortList(ANumber, first ? config.DevicePort1 : config.DevicePort2);
    cbDeviceBaud[i]->setCurrentIndex(first ? config.DeviceBaud1 : config.DeviceBaud2);
    // The lists are bound to the test scale: a choice applies to it at once.
    connect(cbDevicePort[i], &QComboBox::currentTextChanged, this,
            [this, ANumber] { ApplyPort(ANumber); });
    connect(cbDeviceBaud[i], &QComboBox::currentIndexChanged, this,
            [this, ANumber] { ApplyBaud(ANumber); });
}

// The system's serial ports, and the stored one when the system does not list it.
void TfrmConfig::FillPortList(int ANumber, const QString& AStoredPort) {
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports << info.systemLocation();
    }
    std::sort(ports.begin(), ports.end());
    // A stored port may be absent, for example an unplugged adapter or a typed pseudo-terminal. It
    // is put in front after the sorting, so it stays selectable and comes first.
    if (!AStoredPort.isEmpty() && !ports.contains(AStoredPort)) {
        ports.prepend(AStoredPort);
    }
    QComboBox* combo = cbDevicePort[ANumber - 1];
    combo->addItems(ports);
    // addItems selects the first port of a list that was empty. This replaces that choice with the
    // stored port, or with an empty text when none is stored, so a port is not saved without
    // having been chosen.
    combo->setCurrentText(AStoredPort);
}

// The list is editable, so this also runs while a name is being typed and passes on the partial
// text; ConnectDevice applies the final name once more. Trimmed in the same way as in WriteTo, so
// the tested port is the stored one.
void TfrmConfig::ApplyPort(int ANumber) {
    Device(ANumber)->SetPort(cbDevicePort[ANumber - 1]->currentText().trimmed());
}

void TfrmConfig::ApplyBaud(int ANumber) {
    Device(ANumber)->SetBaudRate(
        TConfig::BaudRateOfOrdinal(cbDeviceBaud[ANumber - 1]->currentIndex()));
}

// Stops at the first field that cannot be stored, brings its page to the front, focuses it and
// explains the reason in the footer. True is the precondition for WriteTo, whose whole numbers
// would otherwise fall back to 0.
bool TfrmConfig::NumbersAccepted() {
    for (TConfigNumberEdit* edit : m_numberEdits) {
        QString error;
        // The focused field may still hold typed text; the others took theirs
        // when they were left, or still show what they refused.
        if (edit->hasFocus() || !edit->vykProperties().InputError().isEmpty()) {
            if (!edit->vykValidate()) {
                error = edit->vykProperties().InputError();
            }
        }
        // Also checks fields that were not touched: a value loaded from the settings did not pass
        // through typing and may be out of range.
        if (error.isEmpty() && !edit->StoredValue(error)) {
            edit->vykProperties().SetInputError(error);
        }
        if (!error.isEmpty()) {
            // The page is switched first, because a field on a hidden page cannot take the focus.
            pcMain->setCurrentWidget(PageScrollArea(edit));
            edit->setFocus();
            ShowFehler(edit->Caption() + QStringLiteral(": ") + error);
            return false;
        }
    }
    return true;
}

// Runs after the numbers were accepted, so the operator is not asked about the server while a
// field still needs correcting. A wrong endpoint blocks saving; an unencrypted server address on
// another computer is left to the operator's decision.
bool TfrmConfig::SettingsAcceptable() {
    if (!vykIsOpcUaEndpoint(edtBigBagOpcUaEndpoint->text())) {
        pcMain->setCurrentWidget(PageScrollArea(edtBigBagOpcUaEndpoint));
        edtBigBagOpcUaEndpoint->setFocus();
        ShowFehler(
            QStringLiteral("OPC UA Endpunkt: erwartet wird eine Adresse wie "
                           "opc.tcp://Rechner:4840."));
        return false;
    }
    // Trimmed as WriteTo will store it, so the question concerns the address that is saved.
    const QString server = edtXmlServer->text().trimmed();
    return !vykIsPlainHttpToRemoteHost(server) ||
           AskOperator(QStringLiteral("Die Serveradresse %1 ist unverschlüsselt (HTTP) und führt "
                                      "zu einem anderen Rechner. Bei jeder Anmeldung wird das "
                                      "Passwort dann lesbar über das Netz gesendet.\n\n"
                                      "Trotzdem speichern?")
                           .arg(server));
}

// Copies the controls into AConfig without checking them; NumbersAccepted and SettingsAcceptable
// must have succeeded before.
void TfrmConfig::WriteTo(TConfig& AConfig) const {
    const auto whole = [](TvykcxCurrencyEdit* AEdit) {
        // The members have the base type, but the fields passed here were created by NumberEdit,
        // so the cast holds. Passing a plain currency edit would be undefined behaviour.
        return static_cast<TConfigNumberEdit*>(AEdit)->StoredInt();
    };
    AConfig.XmlServer = edtXmlServer->text().trimmed();
    AConfig.PersKZ = edtPersKz->text();
    AConfig.MessageHideTimeout = whole(edtMessageHideTimeout);
    AConfig.WorkFlowStart =
        rgStartWorkFlow->ItemIndex() == 1 ? TWorkFlowStart::wfsFirstWork : TWorkFlowStart::wfsOpen;
    // The clamp keeps the cast within the known modes: an index of -1, for no selection, becomes
    // 0, and one past the end becomes the last mode.
    AConfig.SetViewModus(
        static_cast<TViewModus>(std::clamp(rgKonfigModus->ItemIndex(), 0, kViewModusCount - 1)));
    AConfig.DeviceSimulation = cbDeviceSimulation->isChecked();
    AConfig.DeviceActive1 = cbDeviceActive[0]->isChecked();
    AConfig.DeviceDescription1 = edtDeviceDescription[0]->text();
    AConfig.DeviceDezimalstellen1 = whole(edtDeviceDezimalstellen[0]);
    AConfig.DevicePort1 = cbDevicePort[0]->currentText().trimmed();
    // The list index is the stored ordinal, not the baud rate itself.
    AConfig.DeviceBaud1 = cbDeviceBaud[0]->currentIndex();
    AConfig.DeviceActive2 = cbDeviceActive[1]->isChecked();
    AConfig.DeviceDescription2 = edtDeviceDescription[1]->text();
    AConfig.DeviceDezimalstellen2 = whole(edtDeviceDezimalstellen[1]);
    AConfig.DevicePort2 = cbDevicePort[1]->currentText().trimmed();
    AConfig.DeviceBaud2 = cbDeviceBaud[1]->currentIndex();
    AConfig.ReportPreView = cbPrintPreview->isChecked();
    AConfig.LoIdNrAbgang = whole(edtLoIdNrAbgang);
    AConfig.LoIdNrA = whole(edtLoIdNrA);
    AConfig.LoIdNrB = whole(edtLoIdNrB);
    AConfig.LoIdNrC = whole(edtLoIdNrC);
    // Already in upper case: FillControls converted the stored text and MakeUpperCase the typed
    // one.
    AConfig.Mandant = edtMandant->text();
    AConfig.Bereich = edtBereich->text();
    AConfig.WaagenName = edtWaagenName->text();
    // The three weights keep their decimals; reading them through whole would cut 0.25 down to 0.
    AConfig.Device2AutoUnderWeight = edtAutoWaage2UnterWeight->vykValue();
    AConfig.MinimumTara = edtMinimumTara->vykValue();
    AConfig.ToleranzBestand = edtToleranzBestand->vykValue();
    AConfig.AktualisierungsIntervall = whole(edtAktualisierungsIntervall);
    AConfig.BigBagStatus = cbBigBagStatusFenster->isChecked();
    AConfig.BigBagTestOhneAnlage = cbBigBagOhneAnlage->isChecked();
    AConfig.BigBagLp1 = whole(edtBigBagLpIdNr[0]);
    AConfig.BigBagLp2 = whole(edtBigBagLpIdNr[1]);
    AConfig.BigBagLp3 = whole(edtBigBagLpIdNr[2]);
    AConfig.BigBagLp4 = whole(edtBigBagLpIdNr[3]);
    AConfig.BigBagManuellZielLpB = whole(edtBigBagManuellZielLpB);
    AConfig.BigBagManuellZielLpC = whole(edtBigBagManuellZielLpC);
    AConfig.BigBagOpcUaEndpoint = edtBigBagOpcUaEndpoint->text().trimmed();
}

// ---------------------------------------------------------------------------
// Actions

void TfrmConfig::btnOKClick() {
    // Removes the message of an earlier attempt, so that a text shown afterwards belongs to this
    // one.
    ShowFehler(QString());
    if (!NumbersAccepted() || !SettingsAcceptable()) {
        return;
    }
    // The settings are written into a copy; the running program takes them
    // only when the file was written.
    TConfig edited(*FConfig);
    WriteTo(edited);
    const TvykFunctionResult saved = edited.Save();
    // On failure the window stays open with its entries, and the running settings are unchanged,
    // so the operator can try again or cancel. The line shows the file's own error text when there
    // is one, otherwise the general result; the trace gets the general result.
    if (!saved.Success) {
        const QString reason = edited.Ini().ErrorString();
        ShowFehler(QStringLiteral("Konfiguration konnte nicht gespeichert werden: ") +
                   (reason.isEmpty() ? saved.Info : reason));
        TvykTrace::Main().LogError(QStringLiteral("TfrmConfig.btnOKClick: ") + saved.Info);
        return;
    }
    *FConfig = edited;
    // Reached after the program has taken the new settings, so an accepted window means saved and
    // active.
    accept();
}

void TfrmConfig::btnDesignReportKontrollEtikettClick() {
    DesignLabel(true);
}

void TfrmConfig::btnDesignReportWiegeEtikettClick() {
    DesignLabel(false);
}

void TfrmConfig::DesignLabel(bool AKontrollEtikett) {
    ShowFehler(QString());
    // Handed to the module as a callback, so the question appears during the call below and not
    // beforehand.
    const TvykConfirmReplaceLayout confirm = [this](const QString& AReason) {
        return AskOperator(
            QStringLiteral("Die gespeicherte Etikettenvorlage kann nicht gelesen werden:\n%1\n\n"
                           "Mit einer neuen, leeren Vorlage beginnen? Sie ersetzt die "
                           "gespeicherte erst, wenn sie im Designer gespeichert wird.")
                .arg(AReason));
    };
    const TvykFunctionResult designed = AKontrollEtikett
                                            ? FWiegeModul->DesignReportKontrollEtikett(confirm)
                                            : FWiegeModul->DesignReportWiegeEtikett(confirm);
    if (!designed.Success) {
        ShowFehler(designed.Info);
    }
}

// Applies the port and baud rate shown in the lists, then stops the device and starts it again, so
// that a repeated click is a new attempt with the current choice.
void TfrmConfig::ConnectDevice(int ANumber) {
    TvykDeviceMettlerV1* device = Device(ANumber);
    ApplyPort(ANumber);
    ApplyBaud(ANumber);
    device->Stop();
    // Set before Start, because from now on ShowDeviceState may show a port error of this scale.
    m_connectTried[ANumber - 1] = true;
    device->Start(false);
    // Shows the result at once instead of at the next tick of the timer.
    ShowDeviceState(ANumber);
}

// Polling also covers what arrives without a reading of the first scale: changes of state, port
// errors, a scale falling silent, and the whole display of the second scale.
void TfrmConfig::TimerDeviceStateTimer() {
    ShowDeviceState(1);
    ShowDeviceState(2);
}

void TfrmConfig::ShowDeviceState(int ANumber) {
    const int i = ANumber - 1;
    const TvykDeviceMettlerV1& device = *Device(ANumber);
    const TvykDeviceMettler1Value& value = device.DeviceValue();
    // Before the first attempt to connect, an error of the port is held back and the command and
    // result captions are shown instead.
    const QString portError = m_connectTried[i] ? device.PortError() : QString();
    // The error names the port it happened on, which the list may no longer show.
    lblDeviceState[i]->setText(portError.isEmpty()
                                   ? value.CommandData().Caption + QStringLiteral(": ") +
                                         value.ResultData().Caption
                                   : portError);
    // No reading (not connected, or the scale fell silent): no number to read off.
    lblDeviceValue[i]->setText(device.HasValue() ? value.ValueText() + value.UnitText()
                                                 : QString());
    // The tare is shown even without a reading; 0.5 appears as 0,5000 kg.
    lblDeviceTara[i]->setText(Weight4(device.vykTaraWert()) + kKilogram);
}

// The reading and the software tare arrive in kilograms, whatever the scale's unit.
void TfrmConfig::DoDevice1Value(TvykDeviceMettlerV1* ADevice, double AValue) {
    // Shows the net weight: a reading of 12.5 with a tare of 0.75 gives 11,7500 kg.
    lblDeviceValue[0]->setText(Weight4(AValue - ADevice->vykTaraWert()) + kKilogram);
    lblDeviceTara[0]->setText(Weight4(ADevice->vykTaraWert()) + kKilogram);
}

// Without a question function the answer is no, so nothing that needs the operator's consent goes
// ahead unasked.
bool TfrmConfig::AskOperator(const QString& AQuestion) {
    return OnAskOperator && OnAskOperator(AQuestion);
}

// An empty text clears the line; saving and the label designer begin with that.
void TfrmConfig::ShowFehler(const QString& AText) {
    lblFehler->setText(AText);
}

// ---------------------------------------------------------------------------
// Touch keyboard

bool TfrmConfig::WantsKeyboard(const QWidget* AWidget) const {
    // A cell being edited has its editor inside the grid, so descendants of the grid count as
    // well. Fields not named here hide the keyboard and give the page its room.
    return AWidget == edtXmlServer || AWidget == edtMessageHideTimeout || AWidget == edtPersKz ||
           AWidget == grdWorkFlow || grdWorkFlow->isAncestorOf(AWidget);
}

void TfrmConfig::ControlFocusChanged(QWidget* ANow) {
    // The signal passes null when the application loses the focus. Tapping the keyboard does not
    // lead here, because its keys do not take the focus.
    if (ANow == nullptr || ANow->window() != this) {
        return;  // another window or none: the keyboard stays as it is
    }
    const bool wanted = WantsKeyboard(ANow);
    tkMain->setVisible(wanted);
    if (wanted) {
        // The page got smaller: keep the field in sight once it is laid out.
        QPointer<QWidget> field(grdWorkFlow->isAncestorOf(ANow) ? grdWorkFlow : ANow);
        // The zero delay lets pending layout events run first; scrolling at once would use the
        // page's old height. With the window as context, the call is dropped if the window is
        // gone.
        QTimer::singleShot(0, this, [this, field] {
            if (field != nullptr) {
                if (QScrollArea* area = PageScrollArea(field)) {
                    area->ensureWidgetVisible(field);
                }
            }
        });
    }
}

// Walks up from the parent to the nearest scroll area, which for a field on a page is the widget
// of its tab. The grid's table view is not a QScrollArea and is passed over. Null comes back for a
// null widget or one outside the pages, such as a footer button.
QScrollArea* TfrmConfig::PageScrollArea(const QWidget* AWidget) const {
    for (QWidget* parent = AWidget != nullptr ? AWidget->parentWidget() : nullptr;
         parent != nullptr; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            return area;
        }
    }
    return nullptr;
}
