/*
 * Lets a technician watch the BigBag filling line and act on it by hand from a single service
 * window. Values come in from the component's two images: what the terminal sends to the PLC fills
 * the assignment and flow edits of four places, what the PLC reports fills the status, mirror and
 * weight edits. While shown, the window listens for data notices and refills everything on each
 * one. Clicks go the other way, calling the component's operations and leaving lines in its log
 * file. The weight and dosing status writes work only in test mode, while assigning, clearing,
 * place status and step 3 also reach a real line.
 */
#include "bigbag/windows/BigBagStatusForm.h"

#include "bigbag/WaageBigBag.h"
#include "foundation/GermanLocale.h"
#include "foundation/MathFunctions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The one window; cleared by its destructor.
QPointer<TBigBagStatusForm> g_instance;

const QString kLogPrefix = QStringLiteral("BigBag-Info: ");

// Fifteen significant digits hide the binary tail of a double: 0.1 + 0.2 shows as "0,3". Without
// grouping, 1234.5 becomes "1234,5".
QString FloatText(double AValue) {
    return vykGermanLocaleWithoutGrouping().toString(AValue, 'g', 15);
}

// A number in the regional form; 0 when the text is none.
double FloatOf(const QString& AText) {
    bool ok = false;
    // Blanks around the number are dropped first, so " 12,5 " gives 12.5, while an empty edit or
    // "abc" leaves ok false and gives 0.
    const double value = vykGermanLocaleWithoutGrouping().toDouble(AText.trimmed(), &ok);
    return ok ? value : 0.0;
}

// Whole numbers only: "12,5", an empty text or a number beyond the range of int all give 0.
int IntegerOf(const QString& AText) {
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Refills an edit unless the technician is typing into it.
void Show(QLineEdit& AEdit, const QString& AText) {
    // Setting the text would move the cursor and replace half-typed input, so a focused edit is
    // left alone; once it loses the focus, the next refill brings it back to the image's value.
    // The comparison keeps the cursor and selection of an edit whose value has not changed.
    if (!AEdit.hasFocus() && AEdit.text() != AText) {
        AEdit.setText(AText);
    }
}

// Takes two grid columns: the caption goes into AColumn, the edit into AColumn + 1. An empty
// caption leaves its cell free, so the edit still lines up with those above it. AParent owns both
// widgets.
QLineEdit* AddEdit(QGridLayout& AGrid, int ARow, int AColumn, const QString& ALabel,
                   const QString& AName, QWidget* AParent) {
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    if (!ALabel.isEmpty()) {
        AGrid.addWidget(new QLabel(ALabel, AParent), ARow, AColumn);
    }
    AGrid.addWidget(edit, ARow, AColumn + 1);
    return edit;
}

}  // namespace

// Only the call that creates the window uses the arguments; later calls return the same window,
// still tied to the first component, until it is destroyed.
TBigBagStatusForm* TBigBagStatusForm::GetInstance(TvykWaageBigBag& AWaageBigBag,
                                                  TvykRegistry* ARegistry) {
    if (g_instance.isNull()) {
        g_instance = new TBigBagStatusForm(AWaageBigBag);
        g_instance->SetvykRegistry(ARegistry);
    }
    return g_instance;
}

// Never creates the window: the result is null before the first GetInstance and after
// FreeInstance, so callers have to check it.
TBigBagStatusForm* TBigBagStatusForm::Instance() {
    return g_instance;
}

void TBigBagStatusForm::FreeInstance() {
    if (g_instance.isNull()) {
        return;
    }
    // Closing first lets hideEvent run on the complete object; from a base class destructor the
    // override would no longer be reached.
    if (g_instance->isVisible()) {
        g_instance->close();
    }
    // Deleting the window also clears g_instance, so the next GetInstance builds a new one.
    delete g_instance.data();
}

// Only builds the controls. Values and the registration for notices wait for showEvent, so a
// window that was created but not shown does not listen.
TBigBagStatusForm::TBigBagStatusForm(TvykWaageBigBag& AWaageBigBag) : FWaageBigBag(&AWaageBigBag) {
    setObjectName(QStringLiteral("BigBagStatusForm"));
    setWindowTitle(QStringLiteral("BigBag-Info"));
    // A service window: it never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* places = new QGridLayout();
    for (int index = 0; index < 4; ++index) {
        // Two boxes per row: index 2, for example, lands in row 1, column 0.
        places->addWidget(BuildPlatz(index), index / 2, index % 2);
    }
    layout->addLayout(places);

    auto* testPanel = new QWidget(this);
    auto* testLayout = new QHBoxLayout(testPanel);
    testLayout->setContentsMargins(0, 0, 0, 0);
    cbBigBagTestmodus = new QCheckBox(QStringLiteral("Testmodus"), testPanel);
    cbBigBagTestmodus->setObjectName(QStringLiteral("cbBigBagTestmodus"));
    testLayout->addWidget(cbBigBagTestmodus);
    testLayout->addStretch(1);
    layout->addWidget(testPanel);

    auto* dosing = new QHBoxLayout();
    dosing->addWidget(BuildWriteGroup());
    dosing->addWidget(BuildReadGroup());
    dosing->addWidget(BuildCommandGroup());
    layout->addLayout(dosing);
}

TBigBagStatusForm::~TBigBagStatusForm() {
    // Does nothing if hiding the window has already ended the registration.
    Register(false);
}

// Builds the box of one place and stores its controls in m_plaetze[AIndex]; the box owns them.
// AIndex is the component's place number, 0 to 3, while the caption counts from 1, so "BigBag 1"
// acts on place 0.
QWidget* TBigBagStatusForm::BuildPlatz(int AIndex) {
    // The fourth box is captioned without a blank, as the line's documents name it.
    const QString caption =
        AIndex == 3 ? QStringLiteral("BigBag4") : QStringLiteral("BigBag %1").arg(AIndex + 1);
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(QStringLiteral("gbBigBag%1").arg(AIndex));
    auto* grid = new QGridLayout(box);
    TPlatzControls& c = m_plaetze[AIndex];
    // Appended to the object names to keep them distinct across the four boxes, as in edtNachlauf2
    // for the third place.
    const QString n = QString::number(AIndex);
    c.edtArtikelNr =
        AddEdit(*grid, 0, 0, QStringLiteral("Artikel-Nr"), QStringLiteral("edtArtikelNr") + n, box);
    c.edtChargenNr =
        AddEdit(*grid, 1, 0, QStringLiteral("Chargen-Nr"), QStringLiteral("edtChargenNr") + n, box);
    c.btnSetLagerort = new QPushButton(QStringLiteral("Set Lagerort"), box);
    c.btnClearLagerort = new QPushButton(QStringLiteral("Clear Lagerort"), box);
    grid->addWidget(c.btnSetLagerort, 0, 2);
    grid->addWidget(c.btnClearLagerort, 1, 2);
    // AIndex is captured by value because the click comes long after this method has returned.
    connect(c.btnSetLagerort, &QPushButton::clicked, this,
            [this, AIndex] { SetLagerortClick(AIndex); });
    connect(c.btnClearLagerort, &QPushButton::clicked, this,
            [this, AIndex] { ClearLagerortClick(AIndex); });

    c.edtLagerortStatus = AddEdit(*grid, 2, 0, QStringLiteral("Status"),
                                  QStringLiteral("edtLagerortStatus") + n, box);
    auto* statusButtons = new QGridLayout();
    const QStringList texts{QStringLiteral("Status 0 (warte)"), QStringLiteral("Status 1 (NOK)"),
                            QStringLiteral("Status 2 (OK)"), QStringLiteral("Status 3 (löschen)")};
    // The button's position in the array is also the status number it sends, so the order of texts
    // must match the status values. Status 3 sits in row 1, column 1.
    for (int status = 0; status < 4; ++status) {
        c.btnStatus[status] = new QPushButton(texts[status], box);
        connect(c.btnStatus[status], &QPushButton::clicked, this,
                [this, AIndex, status] { StatusClick(AIndex, status); });
        statusButtons->addWidget(c.btnStatus[status], status / 2, status % 2);
    }
    grid->addLayout(statusButtons, 3, 0, 1, 4);

    c.edtMirrorArtikelNr = AddEdit(*grid, 4, 0, QStringLiteral("Artikel-Nr"),
                                   QStringLiteral("edtMirrorArtikelNr") + n, box);
    c.edtMirrorChargenNr = AddEdit(*grid, 5, 0, QStringLiteral("Chargen-Nr"),
                                   QStringLiteral("edtMirrorChargenNr") + n, box);
    c.edtArtikelBez = AddEdit(*grid, 6, 0, QStringLiteral("Artikel-Bez"),
                              QStringLiteral("edtArtikelBez") + n, box);
    c.edtGrobstrom =
        AddEdit(*grid, 0, 3, QStringLiteral("Grobstrom"), QStringLiteral("edtGrobstrom") + n, box);
    c.edtFeinstrom =
        AddEdit(*grid, 1, 3, QStringLiteral("Feinstrom"), QStringLiteral("edtFeinstrom") + n, box);
    c.edtGfUmschalt = AddEdit(*grid, 4, 3, QStringLiteral("GF-Umschalt"),
                              QStringLiteral("edtGfUmschalt") + n, box);
    c.edtNachlauf =
        AddEdit(*grid, 5, 3, QStringLiteral("Nachlauf"), QStringLiteral("edtNachlauf") + n, box);
    // Room for an article number, a batch and a set-point at any window size.
    for (QLineEdit* edit : {c.edtArtikelNr, c.edtChargenNr, c.edtLagerortStatus,
                            c.edtMirrorArtikelNr, c.edtMirrorChargenNr, c.edtArtikelBez}) {
        edit->setMinimumWidth(110);
    }
    for (QLineEdit* edit : {c.edtGrobstrom, c.edtFeinstrom, c.edtGfUmschalt, c.edtNachlauf}) {
        edit->setMinimumWidth(70);
        edit->setMaximumWidth(110);
    }
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(4, 2);
    c.cbHandbetrieb = new QCheckBox(QStringLiteral("Handbetrieb"), box);
    c.cbHandbetrieb->setObjectName(QStringLiteral("cbHandbetrieb") + n);
    grid->addWidget(c.cbHandbetrieb, 6, 3, 1, 2);
    return box;
}

// Inputs for playing the PLC in test mode. DoChangeData does not refill these three edits, so a
// typed value stays for repeated writes.
QWidget* TBigBagStatusForm::BuildWriteGroup() {
    auto* box = new QGroupBox(QStringLiteral("Dosierung manuell Werte setzen"), this);
    auto* grid = new QGridLayout(box);
    edtIstwertWrite =
        AddEdit(*grid, 0, 0, QStringLiteral("Istgewicht"), QStringLiteral("edtIstwertWrite"), box);
    edtBruttoWertWrite = AddEdit(*grid, 1, 0, QStringLiteral("Bruttogewicht"),
                                 QStringLiteral("edtBruttoWertWrite"), box);
    edtStatusWrite = AddEdit(*grid, 2, 0, QString(), QStringLiteral("edtStatusWrite"), box);
    for (QLineEdit* edit : {edtIstwertWrite, edtBruttoWertWrite, edtStatusWrite}) {
        // A click without any input thus writes 0.
        edit->setText(QStringLiteral("0"));
    }
    btnWriteGewicht = new QPushButton(QStringLiteral("Write Gewicht"), box);
    btnWriteGewichtBrutto = new QPushButton(QStringLiteral("Write GewichtBrutto"), box);
    btnWriteStatus = new QPushButton(QStringLiteral("Write Status"), box);
    grid->addWidget(btnWriteGewicht, 0, 2);
    grid->addWidget(btnWriteGewichtBrutto, 1, 2);
    grid->addWidget(btnWriteStatus, 2, 2);
    connect(btnWriteGewicht, &QPushButton::clicked, this, [this] {
        // Both weight buttons share one handler; the method pointer selects which weight of the
        // image is set.
        WriteTestWeight(*edtIstwertWrite, &TvykWaageBigBag::WriteTestGewichtIst,
                        QStringLiteral("Istgewicht"));
    });
    connect(btnWriteGewichtBrutto, &QPushButton::clicked, this, [this] {
        WriteTestWeight(*edtBruttoWertWrite, &TvykWaageBigBag::WriteTestGewichtBrutto,
                        QStringLiteral("Bruttogewicht"));
    });
    connect(btnWriteStatus, &QPushButton::clicked, this, [this] { WriteStatusClick(); });
    return box;
}

QWidget* TBigBagStatusForm::BuildReadGroup() {
    auto* box = new QGroupBox(QStringLiteral("Dosierung Read"), this);
    auto* grid = new QGridLayout(box);
    edtIstWertRead =
        AddEdit(*grid, 0, 0, QStringLiteral("Istgewicht"), QStringLiteral("edtIstWertRead"), box);
    edtBruttoWertRead = AddEdit(*grid, 1, 0, QStringLiteral("Bruttogewicht"),
                                QStringLiteral("edtBruttoWertRead"), box);
    edtStatusRead = AddEdit(*grid, 2, 0, QString(), QStringLiteral("edtStatusRead"), box);
    return box;
}

QWidget* TBigBagStatusForm::BuildCommandGroup() {
    auto* box = new QGroupBox(QStringLiteral("Dosierung manuell Werte setzen"), this);
    auto* layout = new QVBoxLayout(box);
    btnDosierungStep3 = new QPushButton(QStringLiteral("Dosierung Step 3"), box);
    btnTestSendInfoStatus = new QPushButton(QStringLiteral("Test send InfoStatus"), box);
    layout->addWidget(btnDosierungStep3);
    layout->addWidget(btnTestSendInfoStatus);
    layout->addStretch(1);
    connect(btnDosierungStep3, &QPushButton::clicked, this, [this] { DosierungStep3Click(); });
    connect(btnTestSendInfoStatus, &QPushButton::clicked, this, [this] {
        if (FWaageBigBag) {
            // Reaches every registered listener with a null sender, this window included, since it
            // is registered while its button can be clicked.
            FWaageBigBag->DoTestDataChange();
        }
    });
    return box;
}

// Fills the window before registering: notices arrive only when something changes, so without the
// first fill the edits would stay empty or old until then.
void TBigBagStatusForm::showEvent(QShowEvent* AEvent) {
    TvykIndividualForm<QWidget>::showEvent(AEvent);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window; the registration has lasted through that, so there is nothing to do.
    if (AEvent->spontaneous() || !FWaageBigBag) {
        return;
    }
    cbBigBagTestmodus->setChecked(FWaageBigBag->TestModus());
    // Discards assignment input left from an earlier showing, even in an edit that has the focus,
    // which DoChangeData would skip.
    FillAssignmentEdits();
    DoChangeData(nullptr);
    Register(true);
}

void TBigBagStatusForm::hideEvent(QHideEvent* AEvent) {
    TvykIndividualForm<QWidget>::hideEvent(AEvent);
    // A minimised window stays registered, so its values are current when it is restored. Closing
    // or hiding it ends the listening.
    if (!AEvent->spontaneous()) {
        Register(false);
    }
}

// Connects or disconnects DoChangeData. m_registered follows the connection, so repeated calls
// with the same value, such as the destructor's after a hide, have no effect.
void TBigBagStatusForm::Register(bool AOn) {
    if (!FWaageBigBag || AOn == m_registered) {
        return;
    }
    if (AOn) {
        FWaageBigBag->RegisterOnChangeData(this, &TBigBagStatusForm::DoChangeData);
    } else {
        // Must name the same method as the registration, as Qt finds the connection by it.
        FWaageBigBag->UnRegisterOnChangeData(this, &TBigBagStatusForm::DoChangeData);
    }
    m_registered = AOn;
}

// Sets the texts without the focus check of Show. The caller must have made sure that the
// component is there, because it is used here unchecked.
void TBigBagStatusForm::FillAssignmentEdits() {
    for (int index = 0; index < 4; ++index) {
        const TvykLagerort_RCV& place = FWaageBigBag->SSDB_PLS_RCV().Lagerort(index);
        TPlatzControls& c = m_plaetze[index];
        c.edtArtikelNr->setText(place.ArtikelNr);
        c.edtArtikelBez->setText(place.Artikelbezeichnung());
        // The edit captioned Chargen-Nr carries the number LzrIdNr, which SetLagerortClick reads
        // back as an integer.
        c.edtChargenNr->setText(QString::number(place.LzrIdNr));
    }
}

// Refills all places and weights whichever object raised the notice, so the sender is not needed;
// Show leaves unchanged edits untouched.
void TBigBagStatusForm::DoChangeData(QObject* /*ASender*/) {
    if (!FWaageBigBag) {
        return;
    }
    // The images are named from the PLC's side: RCV is what it receives from the terminal, SND
    // what it sends back.
    const TvykSSDB_PLS_RCV& rcv = FWaageBigBag->SSDB_PLS_RCV();
    const TvykSSDB_PLS_SND& snd = FWaageBigBag->SSDB_PLS_SND();
    for (int index = 0; index < 4; ++index) {
        const TvykLagerort_RCV& place = rcv.Lagerort(index);
        const TvykLagerort_SND& mirror = snd.Lagerort(index);
        TPlatzControls& c = m_plaetze[index];
        Show(*c.edtArtikelNr, place.ArtikelNr);
        Show(*c.edtArtikelBez, place.Artikelbezeichnung());
        Show(*c.edtChargenNr, QString::number(place.LzrIdNr));
        Show(*c.edtGrobstrom, QString::number(place.Grobstrom));
        Show(*c.edtFeinstrom, QString::number(place.Feinstrom));
        Show(*c.edtGfUmschalt, FloatText(place.GF_Umschaltung));
        Show(*c.edtNachlauf, FloatText(place.Nachlauf));
        Show(*c.edtLagerortStatus, QString::number(mirror.Status()));
        // The assignment as the PLC repeats it; comparing it with the upper edits shows whether
        // the PLC has taken it over.
        Show(*c.edtMirrorArtikelNr, mirror.Mirror_ArtikelNr());
        Show(*c.edtMirrorChargenNr, mirror.Mirror_Chargencode());
        c.cbHandbetrieb->setChecked(mirror.Handmodus());
    }
    // Rounded to four decimals, so 512.34567 shows as "512,3457" and changes too small to alter
    // the rounded value leave the edit alone.
    Show(*edtIstWertRead, FloatText(TvykMathFunctions::Round(snd.Istgewicht_Dosierung(), 4)));
    Show(*edtBruttoWertRead, FloatText(TvykMathFunctions::Round(snd.Bruttogewicht(), 4)));
    Show(*edtStatusRead, QString::number(snd.Status()));
}

// Goes through the component's log writer; without a component the line is dropped.
void TBigBagStatusForm::Log(const QString& AText) {
    if (FWaageBigBag) {
        FWaageBigBag->DoLogFileInfo(kLogPrefix + AText);
    }
}

// Assigns what the edits hold at the click, typed or refilled. A batch text that is no whole
// number is passed on as 0. A refusal appears only in the log, with its reason, and the log counts
// places from 0.
void TBigBagStatusForm::SetLagerortClick(int AIndex) {
    if (!FWaageBigBag) {
        return;
    }
    const TPlatzControls& c = m_plaetze[AIndex];
    const QString artikelNr = c.edtArtikelNr->text();
    const int lzrIdNr = IntegerOf(c.edtChargenNr->text());
    const TvykFunctionResult result = FWaageBigBag->DoLagerortSet1(artikelNr, lzrIdNr, AIndex);
    Log(QStringLiteral("Set Lagerort %1 Artikel-Nr: %2 Chargen-Nr: %3 -> %4")
            .arg(AIndex)
            .arg(artikelNr)
            .arg(lzrIdNr)
            .arg(result.Success ? QStringLiteral("OK") : result.Info));
}

void TBigBagStatusForm::ClearLagerortClick(int AIndex) {
    if (!FWaageBigBag) {
        return;
    }
    // The component writes its own log line for the clearing.
    const TvykFunctionResult result = FWaageBigBag->DoLagerortClear(AIndex);
    // A refusal is expected in normal use, for instance while a dose is still set up on this
    // place, so the operator is told the reason.
    if (!result.Success) {
        Log(QStringLiteral("Clear Lagerort %1 -> %2").arg(AIndex).arg(result.Info));
        // Not modal: the line's cycle and the views go on while it is shown.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("BigBag-Info"),
                                    result.Info, QMessageBox::Ok, this);
        // The box frees itself when closed, as no pointer to it is kept; if the window goes first,
        // it takes the box along as its child.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }
}

// Not limited to test mode: outside it, the component writes to the PLC's own place status
// variable, so a click acts on the real line. The log line records the click, as the write returns
// no result.
void TBigBagStatusForm::StatusClick(int AIndex, int AStatus) {
    if (!FWaageBigBag) {
        return;
    }
    FWaageBigBag->WriteTestLagerortstatus(AIndex, AStatus);
    Log(QStringLiteral("Lagerort %1 Status: %2").arg(AIndex).arg(AStatus));
}

// Asked before weights and the dosing status are written, since a real PLC reports those itself.
bool TBigBagStatusForm::PlaysPlc() const {
    return FWaageBigBag && FWaageBigBag->TestModus();  // only the test mode plays the PLC
}

void TBigBagStatusForm::WriteTestWeight(const QLineEdit& AEdit,
                                        void (TvykWaageBigBag::*AWrite)(double),
                                        const QString& ACaption) {
    if (!PlaysPlc()) {
        return;
    }
    const double gewicht = FloatOf(AEdit.text());
    (FWaageBigBag->*AWrite)(gewicht);
    // Logs the number that was written, not the typed text: "abc" is logged as 0.
    Log(ACaption + QStringLiteral(": ") + FloatText(gewicht));
}

void TBigBagStatusForm::WriteStatusClick() {
    if (!PlaysPlc()) {
        return;
    }
    // An empty or unreadable edit gives status 0, which the component takes as the PLC being idle.
    const int status = IntegerOf(edtStatusWrite->text());
    FWaageBigBag->WriteTestStatus(status);
    Log(QStringLiteral("Status: %1").arg(status));
}

// Works with a real PLC as well as in test mode. The run ends on the terminal's side whether or
// not the PLC takes the command, and listeners get it as aborted, not finished. The log line
// records only the click.
void TBigBagStatusForm::DosierungStep3Click() {
    if (!FWaageBigBag) {
        return;
    }
    FWaageBigBag->DoDosierung_Step3();
    Log(QStringLiteral("Dosierung Step 3"));
}
