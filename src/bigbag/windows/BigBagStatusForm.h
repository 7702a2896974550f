#pragma once

#include "controls/IndividualForm.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TvykRegistry;
class TvykWaageBigBag;

// "BigBag-Info": the service window of the BigBag line. It shows the four
// storage places of both block images and the PLC's weights and status live,
// lets a technician assign and clear places, set the PLC's place statuses and
// end a dosing run and, in test mode, play the PLC by setting weights and
// status by hand. Every write it makes goes to the BigBag log with its value.
//
// One window per process. Its data handler is registered with the component
// while it is shown and removed when it is closed (it is only hidden then).
class TBigBagStatusForm : public TvykIndividualForm<QWidget> {
    Q_OBJECT

public:
    // The one window, made on the first call for the component (not owned; it
    // may go before the window) with its position kept in ARegistry (may be null).
    static TBigBagStatusForm* GetInstance(TvykWaageBigBag& AWaageBigBag,
                                          TvykRegistry* ARegistry = nullptr);
    // The window if it was made, else null.
    static TBigBagStatusForm* Instance();
    // Closes the window when it is shown and frees it (program end).
    static void FreeInstance();

    ~TBigBagStatusForm() override;

    // The data-changed handler: refills every display from the images. An edit
    // the technician is typing into (it has the focus) keeps its text.
    void DoChangeData(QObject* ASender);

    // The controls of one place (0 to 3).
    struct TPlatzControls {
        QLineEdit* edtArtikelNr = nullptr;
        QLineEdit* edtChargenNr = nullptr;
        QPushButton* btnSetLagerort = nullptr;
        QPushButton* btnClearLagerort = nullptr;
        QLineEdit* edtLagerortStatus = nullptr;
        std::array<QPushButton*, 4> btnStatus{};
        QLineEdit* edtMirrorArtikelNr = nullptr;
        QLineEdit* edtMirrorChargenNr = nullptr;
        QLineEdit* edtArtikelBez = nullptr;
        QLineEdit* edtGrobstrom = nullptr;
        QLineEdit* edtFeinstrom = nullptr;
        QLineEdit* edtGfUmschalt = nullptr;
        QLineEdit* edtNachlauf = nullptr;
        QCheckBox* cbHandbetrieb = nullptr;
    };
    const TPlatzControls& Platz(int AIndex) const { return m_plaetze.at(AIndex); }

    QCheckBox* cbBigBagTestmodus = nullptr;
    QLineEdit* edtIstwertWrite = nullptr;
    QLineEdit* edtBruttoWertWrite = nullptr;
    QLineEdit* edtStatusWrite = nullptr;
    QPushButton* btnWriteGewicht = nullptr;
    QPushButton* btnWriteGewichtBrutto = nullptr;
    QPushButton* btnWriteStatus = nullptr;
    QLineEdit* edtIstWertRead = nullptr;
    QLineEdit* edtBruttoWertRead = nullptr;
    QLineEdit* edtStatusRead = nullptr;
    QPushButton* btnDosierungStep3 = nullptr;
    QPushButton* btnTestSendInfoStatus = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    explicit TBigBagStatusForm(TvykWaageBigBag& AWaageBigBag);
    QWidget* BuildPlatz(int AIndex);
    QWidget* BuildWriteGroup();
    QWidget* BuildReadGroup();
    QWidget* BuildCommandGroup();
    void FillAssignmentEdits();
    void Register(bool AOn);

    void SetLagerortClick(int AIndex);
    void ClearLagerortClick(int AIndex);
    void StatusClick(int AIndex, int AStatus);
    // Only the test mode plays the PLC.
    bool PlaysPlc() const;
    // A weight typed by the technician: the edit's regional number goes to the
    // image through AWrite and to the log under ACaption.
    void WriteTestWeight(const QLineEdit& AEdit, void (TvykWaageBigBag::*AWrite)(double),
                         const QString& ACaption);
    void WriteStatusClick();
    void DosierungStep3Click();
    void Log(const QString& AText);

    QPointer<TvykWaageBigBag> FWaageBigBag;
    std::array<TPlatzControls, 4> m_plaetze;
    bool m_registered = false;
};
