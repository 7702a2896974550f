#pragma once

#include "core/RowFilter.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

class TvykMemTable;

// The rules of the production control: which weighings and container positions
// each display filter shows, how a scanned control code is read, and when a
// scanned weighing reference or whole container is refused. Plain functions
// over small value records, free of windows; every refusal is the German
// operator message the control view shows.

// The control view's display filter.
enum class TvykKontrollAnzeigeModus { kamAlle, kamOffen, kamErledit };

namespace KontrollRules {

// The filter button's cycle: Alle -> Offen -> Erledigt -> Alle.
TvykKontrollAnzeigeModus NextAnzeigeModus(TvykKontrollAnzeigeModus AModus);
// The filter button's caption: the filter in force.
QString FilterCaption(TvykKontrollAnzeigeModus AModus);

// The weighings a filter shows: never the whole-container records (type 99);
// open ones are those not marked as controlled (also unmarked ones).
TvykRowFilter WiegungenFilter(TvykKontrollAnzeigeModus AModus);
// The container positions a filter shows: only positions with containers to
// control; open ones have fewer controlled containers than required.
TvykRowFilter GebindeFilter(TvykKontrollAnzeigeModus AModus);

// What a scanned control code stands for.
enum class TKontrollCodeArt {
    kcaSonstiges,  // neither prefix: nothing to control
    kcaWiegung,    // "99" + weighing number
    kcaGebinde     // "10" + goods-receipt reference (+ "91" + piece number)
};

struct TKontrollCode {
    TKontrollCodeArt Art = TKontrollCodeArt::kcaSonstiges;
    // Characters 3 to 12 as a number, as scanned; 0 when they are no number.
    std::int64_t Nummer = 0;

    // The number as a record id; 0 when it lies outside the id range.
    std::int32_t Id() const;
};

TKontrollCode ReadKontrollCode(const QString& ABarcode);

// A scanned weighing reference as the view found it.
struct TWiegungLage {
    std::int64_t Nummer = 0;    // as scanned
    bool Gefunden = false;      // among the weighings the filter shows
    bool Kontrolliert = false;  // that weighing is marked as controlled
};

struct TWiegungPruefung {
    // The refusal; none when the weighing may be saved as controlled.
    std::optional<QString> Ablehnung;
    // The grids are shown afresh after the refusal (a weighing controlled
    // meanwhile, which a fresh filter hides).
    bool NeuLaden = false;
};

TWiegungPruefung CheckWiegung(const TWiegungLage& ALage);

// A scanned whole container as the view found it.
struct TGebindeLage {
    std::int32_t LzrIdNr = 0;       // the scanned reference
    bool Geladen = false;           // the reference's stock could be loaded
    QString LadeFehler;             // why it could not ("code - text")
    bool ReferenzGefunden = false;  // the stock holds lines of the reference itself
    std::int32_t LpIdNr = 0;        // storage place of its first usable batch; 0 none
    bool PositionGefunden = false;  // a shown position holds its article
    QString ArtikelNr;              // article of the reference
    QDate LewDatum;                 // date of the usable batch
    QDate ChargenDatumMin;          // oldest batch of the article; null none
    std::int32_t CharegeDatumMinLzr = 0;
    bool SchonErfasst = false;  // this exact code is recorded already
    std::int32_t KontrolliertAnzahl = 0;
    std::int32_t AnzGe = 0;  // containers the position needs
};

// The checks of a container in the order the controller gets them: stock
// loaded, reference known, stock present, article in the recipe, expiry (a
// batch without a date counts as expired), older batch, same code, enough
// containers. The first refusal, or none.
std::optional<QString> CheckGebinde(const TGebindeLage& ALage, const QDate& AHeute);

// Whether ABarcode is recorded as a record's "papd_barcode" in the table (as it
// shows its rows; the cursor stays).
bool BarcodeErfasst(const TvykMemTable& ADetails, const QString& ABarcode);
// Whether a stock table holds a line of reference ALzrIdNr (as it shows its
// rows; the cursor stays).
bool ReferenzVorhanden(const TvykMemTable& ABestand, std::int32_t ALzrIdNr);

// After a control the server reports the order back at the scales.
QString MsgWiegungenFehlen();

// A command that never reached the server: nothing of it is open, and it may be
// sent again at once. AFolge says what did not happen and what to do ("die
// Wiegung wurde nicht gespeichert; bitte erneut bestätigen").
QString MsgKeineVerbindung(const QString& AFolge, const QString& AGrund);
// "die Kontrolle (Wiegung 17) gespeichert wurde": what is open, for the
// texts of an open outcome.
QString KontrolleGespeichert(const QString& AWas);
// "der Lagerbestand für Auftrag 5002 gebucht wurde".
QString LagerbestandGebucht(int APakIdNr);

// The control of a weighing or container that the server did not take.
QString MsgKontrolleNichtGespeichert(const QString& AGrund);
// A control whose answer was lost and that the server's records cannot show
// yet: AWas names it ("Wiegung 17", "Referenz 10...").
QString MsgKontrolleUngewiss(const QString& AWas, const QString& AGrund);
// A container's control whose answer was lost and that the server does not hold
// yet: it may still arrive, so nothing is sent before AAb.
QString MsgKontrolleAusstehend(const QString& AWas, const QTime& AAb);
// The stock posting of the confirmed control that the server did not take.
QString MsgBuchungFehlgeschlagen(const QString& AGrund);
// A stock posting whose answer was lost and whose order state does not show it.
QString MsgBuchungUngewiss(int APakIdNr, const QString& AGrund);
// The operator's choice to send such a posting once more.
QString FrageBuchungWiederholen(int APakIdNr);
// The control label that did not come out after the stock was posted, with
// the offer to print it again.
QString MsgKontrollEtikettFehler(const QString& AGrund);

}  // namespace KontrollRules
