/*
 * Decides whether a scanned weighing or container may be checked off, and supplies the row filters
 * and operator texts for it. ReadKontrollCode splits a barcode into kind and number; the caller
 * gathers the facts into a TWiegungLage or TGebindeLage, and CheckWiegung or CheckGebinde turns
 * them into a refusal text or a go-ahead. Each filter pairs a text with a predicate, and both must
 * select the same rows. The functions keep no state and change no table.
 */
#include "core/KontrollRules.h"

#include "core/DatasetColumns.h"
#include "core/InputCodes.h"
#include "core/OffenerAusgang.h"
#include "core/PaPosDetailListe.h"
#include "core/ScanRules.h"
#include "platform/memtable/MemTable.h"

#include <limits>

namespace KontrollRules {

namespace {

// An integer field's value; none when it is null or no integer (as SQL's null,
// such a row never meets a comparison).
std::optional<std::int64_t> Integer(const TvykRecordRef& ARow, const QString& AField) {
    const QVariant value = ARow.Value(AField);
    bool ok = false;
    const qlonglong number = value.isValid() ? value.toLongLong(&ok) : 0;
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

// None stands for a null field. Both filters below read it with value_or(false), so null counts as
// not checked.
std::optional<bool> Boolean(const TvykRecordRef& ARow, const QString& AField) {
    const QVariant value = ARow.Value(AField);
    return value.isValid() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

const QString kKontrolliert = PapdColumns::papd_kontrolliert;
const QString kAnzGe = PapColumns::anz_ge;
const QString kKontrolliertAnzahl = PapColumns::kontrolliert_anzahl;

// The exact opposite of Kontrolliert: every row meets one of the two, and a row whose field was
// never written counts as open.
TvykRowFilter NichtKontrolliert() {
    return {
        QStringLiteral("(papd_kontrolliert = FALSE OR papd_kontrolliert IS NULL)"),
        [](const TvykRecordRef& ARow) { return !Boolean(ARow, kKontrolliert).value_or(false); }};
}

TvykRowFilter Kontrolliert() {
    return {QStringLiteral("(papd_kontrolliert = TRUE)"),
            [](const TvykRecordRef& ARow) { return Boolean(ARow, kKontrolliert).value_or(false); }};
}

TvykRowFilter MitGebinden() {
    return {QStringLiteral("anz_ge > 0"), [](const TvykRecordRef& ARow) {
                const auto anz = Integer(ARow, kAnzGe);
                return anz.has_value() && *anz > 0;
            }};
}

// anz_ge compared with kontrolliert_anzahl; a null on either side never matches.
template <typename Compare>
TvykRowFilter GebindeVergleich(const QString& AText, Compare ACompare) {
    // Both counts are tested for null before ACompare is called, so ACompare handles plain numbers
    // only. AText has to state the same comparison; change one and the other must follow.
    return {AText, [ACompare](const TvykRecordRef& ARow) {
                const auto anz = Integer(ARow, kAnzGe);
                const auto erledigt = Integer(ARow, kKontrolliertAnzahl);
                return anz.has_value() && erledigt.has_value() && ACompare(*anz, *erledigt);
            }};
}

// An empty reason leaves the text as it is, without a trailing line break.
QString MitGrund(const QString& AText, const QString& AGrund) {
    return AGrund.isEmpty() ? AText : AText + QStringLiteral("\r\n") + AGrund;
}

}  // namespace

// Steps from all to open to checked and back to all. kamErledit leaves the switch by its break and
// takes the final return.
TvykKontrollAnzeigeModus NextAnzeigeModus(TvykKontrollAnzeigeModus AModus) {
    switch (AModus) {
        case TvykKontrollAnzeigeModus::kamAlle:
            return TvykKontrollAnzeigeModus::kamOffen;
        case TvykKontrollAnzeigeModus::kamOffen:
            return TvykKontrollAnzeigeModus::kamErledit;
        case TvykKontrollAnzeigeModus::kamErledit:
            break;
    }
    return TvykKontrollAnzeigeModus::kamAlle;
}

QString FilterCaption(TvykKontrollAnzeigeModus AModus) {
    switch (AModus) {
        case TvykKontrollAnzeigeModus::kamAlle:
            return QStringLiteral("alle\r\nPosition");
        case TvykKontrollAnzeigeModus::kamOffen:
            return QStringLiteral("Positionen\r\nnicht kontrolliert");
        case TvykKontrollAnzeigeModus::kamErledit:
            break;
    }
    return QStringLiteral("Positionen\r\nkontrolliert");
}

// The base filter for weighings is part of every mode, so the display mode can narrow that set of
// rows but not widen it.
TvykRowFilter WiegungenFilter(TvykKontrollAnzeigeModus AModus) {
    const TvykRowFilter wiegungen = TvykPaPosDetailListe::WiegungenFilter();
    switch (AModus) {
        case TvykKontrollAnzeigeModus::kamAlle:
            return wiegungen;
        case TvykKontrollAnzeigeModus::kamOffen:
            return NichtKontrolliert().And(wiegungen);
        case TvykKontrollAnzeigeModus::kamErledit:
            break;
    }
    return Kontrolliert().And(wiegungen);
}

// Rows without containers are left out in every mode. With anz_ge 5 and kontrolliert_anzahl 3 a
// row is open; at 5 of 5 it moves to the checked ones.
TvykRowFilter GebindeFilter(TvykKontrollAnzeigeModus AModus) {
    switch (AModus) {
        case TvykKontrollAnzeigeModus::kamAlle:
            return MitGebinden();
        case TvykKontrollAnzeigeModus::kamOffen:
            return MitGebinden().And(GebindeVergleich(
                QStringLiteral("(anz_ge > kontrolliert_anzahl)"),
                [](std::int64_t AAnz, std::int64_t AErledigt) { return AAnz > AErledigt; }));
        case TvykKontrollAnzeigeModus::kamErledit:
            break;
    }
    return MitGebinden().And(GebindeVergleich(
        QStringLiteral("(anz_ge = kontrolliert_anzahl)"),
        [](std::int64_t AAnz, std::int64_t AErledigt) { return AAnz == AErledigt; }));
}

// Returns 0 for a number that does not fit 32 bits, instead of cutting it down to some other valid
// id: 3000000000 is above 2147483647 and gives 0. Callers treat 0 as no id.
std::int32_t TKontrollCode::Id() const {
    const bool imBereich = Nummer >= std::numeric_limits<std::int32_t>::min() &&
                           Nummer <= std::numeric_limits<std::int32_t>::max();
    return imBereich ? static_cast<std::int32_t>(Nummer) : 0;
}

// The first two characters choose the kind and the next ten hold the number; anything after that
// is ignored. Behind a known prefix, 0000012345 gives 12345. With an unknown prefix the code comes
// back as it was constructed, and with an unreadable number the kind is kept and Nummer is 0.
TKontrollCode ReadKontrollCode(const QString& ABarcode) {
    TKontrollCode code;
    const QString prefix = ABarcode.left(2);
    if (prefix == InputCodes::kPrefixWiegeNr) {
        code.Art = TKontrollCodeArt::kcaWiegung;
    } else if (prefix == InputCodes::kPrefixCharge) {
        code.Art = TKontrollCodeArt::kcaGebinde;
    } else {
        return code;
    }
    // Ten characters hold at most ten digits, which always fit 64 bits.
    bool ok = false;
    const qlonglong number = ABarcode.mid(2, 10).toLongLong(&ok);
    code.Nummer = ok ? number : 0;
    return code;
}

// Reports the first objection in a fixed order: no usable number, not in the recipe, already
// checked. The flag beside the text is true only for the weighing that is already registered, so
// the caller can tell it from an unknown one. An empty result means no objection.
TWiegungPruefung CheckWiegung(const TWiegungLage& ALage) {
    const TKontrollCode code{TKontrollCodeArt::kcaWiegung, ALage.Nummer};
    // A number beyond the id range can be no weighing; it is named as scanned.
    if (code.Id() == 0) {
        return {QStringLiteral("Wiegereferenz (%1) nicht gefunden!").arg(ALage.Nummer), false};
    }
    if (!ALage.Gefunden) {
        return {QStringLiteral("Wiegereferenz (%1) nicht in Rezeptur vorhanden!").arg(ALage.Nummer),
                false};
    }
    if (ALage.Kontrolliert) {
        return {QStringLiteral("Die Wiegung wurde bereits registriert!"), true};
    }
    return {};
}

// Returns the first reason to refuse, or nothing when the container may be recorded. The order
// matters: the later tests use facts that mean something only once stock, reference and position
// have been found.
std::optional<QString> CheckGebinde(const TGebindeLage& ALage, const QDate& AHeute) {
    if (!ALage.Geladen) {
        // A server error or a time-out: the reference may well exist.
        return MitGrund(
            QStringLiteral("Der Lagerbestand der LZR-ID %1 konnte nicht geladen werden!")
                .arg(ALage.LzrIdNr),
            ALage.LadeFehler);
    }
    if (!ALage.ReferenzGefunden) {
        return QStringLiteral("Lagerzugangsreferenz nicht gefunden / lagernd!");
    }
    if (ALage.LpIdNr == 0) {
        return QStringLiteral("Kein Bestand für diese Lagerzugangsreferenz!");
    }
    if (!ALage.PositionGefunden) {
        return QStringLiteral("Artikel %1 ist in Rezeptur nicht vorhanden!").arg(ALage.ArtikelNr);
    }
    if (const std::optional<QString> abgelaufen = CheckAbgelaufen(ALage.LewDatum, AHeute)) {
        return abgelaufen;
    }
    // Without a batch of free stock there is no older one to use first.
    if (ALage.ChargenDatumMin.isValid() && ALage.LewDatum > ALage.ChargenDatumMin) {
        // Reached only when the batch is strictly later than the oldest one: the 10th against the
        // 3rd is refused, equal dates pass. The text names the older reference, so the operator
        // knows which to fetch.
        return QStringLiteral("Es gibt Referenzen (LZR-ID: %1) mit einem geringeren Datum!")
            .arg(ALage.CharegeDatumMinLzr);
    }
    if (ALage.SchonErfasst) {
        return QStringLiteral("Referenz und Stk-Id wurden schon erfasst!");
    }
    // With AnzGe 4 the fourth container still passes, as 3 are recorded by then; a fifth is
    // refused.
    if (ALage.KontrolliertAnzahl >= ALage.AnzGe) {
        return QStringLiteral("Es wurden schon genug Gebinde erfasst!");
    }
    return std::nullopt;
}

// The comparison is exact, including case. Once set, the flag stays set, whatever rows follow.
bool BarcodeErfasst(const TvykMemTable& ADetails, const QString& ABarcode) {
    bool erfasst = false;
    ADetails.ForEachRecord([&](const TvykRecordRef& ARow) {
        erfasst = erfasst || ARow.Value(PapdColumns::papd_barcode).toString() == ABarcode;
    });
    return erfasst;
}

// Compares in 64 bits, so a larger stored value is not cut down to a matching id.
bool ReferenzVorhanden(const TvykMemTable& ABestand, std::int32_t ALzrIdNr) {
    bool vorhanden = false;
    ABestand.ForEachRecord([&](const TvykRecordRef& ARow) {
        vorhanden = vorhanden || ARow.Value(LbsColumns::lbs_lzr_idnr).toLongLong() == ALzrIdNr;
    });
    return vorhanden;
}

QString MsgWiegungenFehlen() {
    return QStringLiteral("Es fehlen Wiegungen! Produktion befindet sich wieder bei den Waagen!");
}

// AFolge goes in the middle of the sentence and the full stop is added here, so pass it without
// one.
QString MsgKeineVerbindung(const QString& AFolge, const QString& AGrund) {
    return MitGrund(QStringLiteral("Keine Verbindung zum Server: %1.").arg(AFolge), AGrund);
}

QString MsgKontrolleNichtGespeichert(const QString& AGrund) {
    return MitGrund(QStringLiteral("Die Kontrolle konnte nicht gespeichert werden!"), AGrund);
}

// A clause, not a sentence: it starts in lower case and has no full stop, because AusgangTexte
// builds the sentence around it.
QString KontrolleGespeichert(const QString& AWas) {
    return QStringLiteral("die Kontrolle (%1) gespeichert wurde").arg(AWas);
}

QString LagerbestandGebucht(int APakIdNr) {
    return QStringLiteral("der Lagerbestand für Auftrag %1 gebucht wurde").arg(APakIdNr);
}

// The note about the next check is added before the reason, so the server's text stays last on its
// own line.
QString MsgKontrolleUngewiss(const QString& AWas, const QString& AGrund) {
    return MitGrund(
        AusgangTexte::Unbekannt(KontrolleGespeichert(AWas), AusgangTexte::NichtBefragt()) +
            QStringLiteral(" Vor der nächsten Kontrolle wird das erneut geprüft."),
        AGrund);
}

// For an answer that is still outstanding; AAb is the time from which checking is possible again.
// Both values go in with one arg call, so a percent sign in AWas is not taken for the second
// place.
QString MsgKontrolleAusstehend(const QString& AWas, const QTime& AAb) {
    return QStringLiteral(
               "Der Server hat noch nicht geantwortet: die Kontrolle (%1) ist dort "
               "noch nicht eingetragen, kann aber noch ankommen. Kontrolliert werden "
               "kann wieder ab %2 Uhr; bis dahin wird nichts gesendet.")
        .arg(AWas, AAb.toString(QStringLiteral("HH:mm:ss")));
}

QString MsgBuchungFehlgeschlagen(const QString& AGrund) {
    return MitGrund(QStringLiteral("Der Lagerbestand konnte nicht gebucht werden!"), AGrund);
}

QString MsgBuchungUngewiss(int APakIdNr, const QString& AGrund) {
    return MitGrund(AusgangTexte::Unbekannt(
                        LagerbestandGebucht(APakIdNr),
                        QStringLiteral("die Antwort des Servers fehlt, und der Auftragsstatus "
                                       "zeigt es nicht.")),
                    AGrund);
}

// Uses the same clause as MsgBuchungUngewiss, so the question and the message name the booking in
// the same words.
QString FrageBuchungWiederholen(int APakIdNr) {
    return AusgangTexte::FrageErneutSenden(LagerbestandGebucht(APakIdNr));
}

// The question comes after the reason, set off by a blank line, so it is the last thing the
// operator reads. The text says first that the stock is booked, as only the print is to be
// repeated.
QString MsgKontrollEtikettFehler(const QString& AGrund) {
    return MitGrund(QStringLiteral("Der Lagerbestand ist gebucht, aber das Kontrolletikett "
                                   "konnte nicht gedruckt werden!"),
                    AGrund) +
           QStringLiteral("\r\n\r\nDas Kontrolletikett erneut drucken?");
}

}  // namespace KontrollRules
