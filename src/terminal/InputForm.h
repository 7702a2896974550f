#pragma once

#include "controls/IndividualForm.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class TKalvioModul;
class TvykCustomEdit;
class TvykcxCurrencyEdit;
class TvykcxTextEdit;
class TvykTouchKeyboard;

enum class TvykEingabeTyp { etUser, etLzrNr, etGewicht, etLzrNrWiegeNr };

// The terminal's one small modal dialog for everything the operator types: the
// log-in, a goods-receipt reference with running number, a weighing number, a
// storage place or a weight, with an on-screen keyboard below the fields. The
// class functions build the texts a scanner would deliver. Enter confirms, the
// close button (or Esc) cancels.
class TInputForm : public TvykIndividualForm<QDialog> {
    Q_OBJECT

public:
    // Decides a log-in; by default the weighing module's IsUserOk.
    using TLoginCheck = std::function<bool(const QString& AUser, const QString& APassword)>;

    // The module is not owned; without one, log-ins need a LoginCheck.
    explicit TInputForm(TKalvioModul* AWiegeModul);
    ~TInputForm() override;

    // --- class functions; all run the one instance modally ---
    // The log-in: true only after a successful log-in.
    static bool ExecuteBenutzerEingabe();
    static bool ExecuteGewicht(double& AGewicht);
    // "10" + reference (10 digits) + "91" + running number (4 digits).
    static bool ExecuteLagerreferenz(QString& ABarcode);
    // A reference code, else "99" + weighing number (10 digits); false when both are 0.
    static bool ExecuteLzrNrWiegeNr(QString& ABarcode);
    // "10" + reference (10 digits), else "95" + place id (8 digits); false when both are 0.
    static bool ExecuteLzrIdLpIdNr(QString& ABarcode);

    // The one instance, made on first use with the running weighing module.
    static TInputForm& GetInputForm();
    static bool InstanceExists();
    // Frees the instance at program end.
    static void FreeInstance();
    // The window the operator's dialogs are centred on, whichever window is
    // active; none (before the log-in) centres them on the screen.
    static void SetMainWindow(QWidget* AMainWindow);
    // Centres ADialog on that window (or the screen).
    static void CentreOnMainWindow(QWidget& ADialog);

    TLoginCheck LoginCheck;

    // Prepares the dialog for a mode (fields reset, page, keyboard layout, width).
    void SetEingabeTyp(TvykEingabeTyp AEingabeTyp);
    TvykEingabeTyp EingabeTyp() const { return FEingabeTyp; }

    // Fields, for the class functions and tests.
    TvykcxTextEdit* edtUser = nullptr;
    TvykcxTextEdit* edtPassword = nullptr;
    TvykcxCurrencyEdit* edtLagerzugangsreferenz = nullptr;
    TvykcxCurrencyEdit* edtLfdNr = nullptr;
    TvykcxCurrencyEdit* edtWiegeNr = nullptr;
    TvykcxCurrencyEdit* edtLpIdNr = nullptr;
    TvykcxCurrencyEdit* edtGewicht = nullptr;
    TvykTouchKeyboard* TouchKeyboard1 = nullptr;
    QStackedWidget* pcEingaben = nullptr;
    // Why a confirmation was refused; empty otherwise.
    QLabel* lblFehler = nullptr;
    // Cancels as Esc and the close button do.
    QPushButton* btnAbbrechen = nullptr;

    // Confirms as Enter does (the dialog result OK, subject to the checks).
    void Confirm();

    // The integer part of a number field (0 when empty).
    static qint64 WholeNumber(const TvykcxCurrencyEdit& AEdit);

public slots:
    void done(int AResult) override;

protected:
    void AfterShow() override;

private:
    void BuildUserPage();
    void BuildReferencePage();
    void BuildWeightPage();
    void PrepareInput();
    void WMSetInputFocus();
    void ConfirmOnEnter(TvykCustomEdit& AEdit);
    void LinkFields();
    bool LoginAccepted();
    // Checks that each enabled number field of the page fits its code.
    bool NumbersFit();
    void ShowFehler(const QString& AText);
    int RunModal();

    TKalvioModul* FWiegeModul = nullptr;
    TvykEingabeTyp FEingabeTyp = TvykEingabeTyp::etUser;
    QWidget* tsUser = nullptr;
    QWidget* tsLagerzugangsreferenz = nullptr;
    QWidget* tsGewicht = nullptr;
    bool m_linking = false;

    static std::unique_ptr<TInputForm> s_instance;
    static QPointer<QWidget> s_mainWindow;
};
