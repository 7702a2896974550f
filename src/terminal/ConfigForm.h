#pragma once

#include "controls/IndividualForm.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QTableView;
class TConfig;
class TKalvioModul;
class TvykButton;
class TvykcxCheckBox;
class TvykcxCurrencyEdit;
class TvykcxErpButtonEdit;
class TvykcxRadioGroup;
class TvykcxTextEdit;
class TvykDeviceMettlerV1;
class TvykTouchKeyboard;
class TWorkFlowGridModel;
class TConfigNumberEdit;
class TTypedLengthValidator;
struct TConfigNumberRule;

// "Konfiguration": every setting of the terminal on the pages "Allgemein" and
// "Waage", two test scales of its own, the work-flow id per view mode and the
// label designer for the two labels. "Speichern && Schließen" saves the file;
// the settings take effect at the next start (the program ends after the
// window). The touch keyboard shows while the server, message time, personnel
// code or work-flow grid has the focus.
class TfrmConfig : public TvykIndividualForm<QDialog> {
    Q_OBJECT

public:
    static constexpr int kStateIntervalMs = 125;

    // The module is not owned; it must outlive the window.
    explicit TfrmConfig(TKalvioModul& AWiegeModul, QWidget* AParent = nullptr);
    ~TfrmConfig() override;

    // Shows a new window modally; true when it was closed with "Speichern && Schließen".
    static bool Execute(TKalvioModul& AWiegeModul);
    static bool Execute();

    // Asks the operator a yes/no question (default: a message box).
    std::function<bool(const QString& AQuestion)> OnAskOperator;

    void btnOKClick();
    void btnDeviceConnect1Click() { ConnectDevice(1); }
    void btnDeviceConnect2Click() { ConnectDevice(2); }
    void btnDesignReportKontrollEtikettClick();
    void btnDesignReportWiegeEtikettClick();
    void TimerDeviceStateTimer();

    TvykDeviceMettlerV1* Device1() const { return FDevice1.get(); }
    TvykDeviceMettlerV1* Device2() const { return FDevice2.get(); }

    // --- controls (tests drive them) ---
    QTabWidget* pcMain = nullptr;
    QWidget* tsAllgemein = nullptr;
    QWidget* tsWaage = nullptr;
    TvykcxErpButtonEdit* edtXmlServer = nullptr;
    TvykcxCurrencyEdit* edtMessageHideTimeout = nullptr;
    TvykcxRadioGroup* rgStartWorkFlow = nullptr;
    TvykcxErpButtonEdit* edtPersKz = nullptr;
    TvykcxTextEdit* edtMandant = nullptr;
    TvykcxCurrencyEdit* edtLoIdNrAbgang = nullptr;
    TvykcxTextEdit* edtBereich = nullptr;
    TvykcxTextEdit* edtWaagenName = nullptr;
    QTableView* grdWorkFlow = nullptr;
    TvykButton* btnDesignReportKontrollEtikett = nullptr;
    TvykButton* btnDesignReportWiegeEtikett = nullptr;
    TvykcxCheckBox* cbPrintPreview = nullptr;
    TvykcxRadioGroup* rgKonfigModus = nullptr;
    TvykcxCurrencyEdit* edtAktualisierungsIntervall = nullptr;
    TvykcxCurrencyEdit* edtAutoWaage2UnterWeight = nullptr;
    TvykcxCurrencyEdit* edtMinimumTara = nullptr;
    TvykcxCurrencyEdit* edtToleranzBestand = nullptr;
    TvykcxCheckBox* cbBigBagStatusFenster = nullptr;
    TvykcxCheckBox* cbBigBagOhneAnlage = nullptr;
    TvykcxCurrencyEdit* edtBigBagLpIdNr[4] = {};
    TvykcxTextEdit* edtBigBagOpcUaEndpoint = nullptr;
    TvykcxCurrencyEdit* edtBigBagManuellZielLpB = nullptr;
    TvykcxCurrencyEdit* edtBigBagManuellZielLpC = nullptr;
    TvykcxCheckBox* cbDeviceSimulation = nullptr;
    TvykcxCheckBox* cbDeviceActive[2] = {};
    TvykcxTextEdit* edtDeviceDescription[2] = {};
    TvykcxCurrencyEdit* edtDeviceDezimalstellen[2] = {};
    QComboBox* cbDevicePort[2] = {};
    QComboBox* cbDeviceBaud[2] = {};
    TvykButton* btnDeviceConnect[2] = {};
    QLabel* lblDeviceState[2] = {};
    QLabel* lblDeviceValue[2] = {};
    QLabel* lblDeviceTara[2] = {};
    TvykcxCurrencyEdit* edtLoIdNrB = nullptr;
    TvykcxCurrencyEdit* edtLoIdNrC = nullptr;
    TvykcxCurrencyEdit* edtLoIdNrA = nullptr;
    TvykTouchKeyboard* tkMain = nullptr;
    TvykButton* btnCancel = nullptr;
    TvykButton* btnOK = nullptr;
    // Why the last action failed (a save, a label); empty otherwise.
    QLabel* lblFehler = nullptr;

private:
    void BuildWindow();
    QWidget* BuildAllgemeinPage();
    QWidget* BuildWaagePage();
    QWidget* BuildDeviceGroup(int ANumber, QWidget* AParent);
    QWidget* BuildFooter();
    void CreateDevices();
    void FillControls();
    void FillDeviceControls(int ANumber);
    void FillPortList(int ANumber, const QString& AStoredPort);
    void ApplyPort(int ANumber);
    void ApplyBaud(int ANumber);
    void ConnectDevice(int ANumber);
    void ShowDeviceState(int ANumber);
    void DoDevice1Value(TvykDeviceMettlerV1* ADevice, double AValue);
    // Takes what is still typed in the focused number field; false (with the
    // reason shown) when a number field holds an input it refused.
    bool NumbersAccepted();
    bool SettingsAcceptable();
    void WriteTo(TConfig& AConfig) const;
    void DesignLabel(bool AKontrollEtikett);
    bool AskOperator(const QString& AQuestion);
    void ShowFehler(const QString& AText);
    // Keyboard shown while one of the typing fields (or the grid) has the focus.
    void ControlFocusChanged(QWidget* ANow);
    bool WantsKeyboard(const QWidget* AWidget) const;
    QScrollArea* PageScrollArea(const QWidget* AWidget) const;
    TvykDeviceMettlerV1* Device(int ANumber) const;
    TConfigNumberEdit* NumberEdit(QWidget* AParent, const QString& ACaption, const QString& AFormat,
                                  const TConfigNumberRule& ARule);

    TKalvioModul* FWiegeModul = nullptr;
    TConfig* FConfig = nullptr;
    TTypedLengthValidator* m_waagenNameLimit = nullptr;  // owned by edtWaagenName
    std::unique_ptr<TvykDeviceMettlerV1> FDevice1;
    std::unique_ptr<TvykDeviceMettlerV1> FDevice2;
    QTimer TimerDeviceState;
    TWorkFlowGridModel* m_workFlowModel = nullptr;  // child of the grid
    QList<TConfigNumberEdit*> m_numberEdits;
    // "Verbindung herstellen" was tapped: the state shows the port's errors.
    bool m_connectTried[2] = {false, false};
    QMetaObject::Connection m_focusConnection;
};
