/*
 * Reads scanned codes into a kind and a number and decides whether a scanned reference may be
 * used. The checks return a refusal or warning as finished operator text and nullopt when there is
 * nothing to object to. CheckScan chains its tests so that the first refusal ends the run, and it
 * shares CheckAbgelaufen with other scans. The messages take their quantities and dates from the
 * format functions at the end.
 */
#include "core/ScanRules.h"

#include "core/InputCodes.h"
#include "foundation/GermanLocale.h"
#include "foundation/NumberFormat.h"

#include <QLocale>

namespace {

QString Quoted(const QString& AText) {
    return QLatin1Char('"') + AText + QLatin1Char('"');
}

bool HatFixenPlatz(const TScanLage& ALage) {
    // A position that was not found keeps no place of its own: the list leaves
    // the place of an earlier position in its fields.
    return ALage.PositionGefunden && ALage.LpIdNrFix > 0;
}

}  // namespace

TBarcodeInfo ReadBarcode(const QString& ABarcode) {
    TBarcodeInfo info;
    const QString prefix = ABarcode.left(2);
    if (prefix == InputCodes::kPrefixCharge) {
        info.Art = TBarcodeArt::baLagerzugang;
    } else if (prefix == InputCodes::kPrefixWiegeNr) {
        info.Art = TBarcodeArt::baWiegung;
    } else {
        return info;
    }
    // "100000012345" has the prefix "10" and leaves "0000012345", so Nummer becomes 12345. Art is
    // already set here, so a known prefix keeps its kind even when the number reads as 0.
    bool ok = false;
    const int number = ABarcode.mid(2, 10).toInt(&ok);
    info.Nummer = ok ? number : 0;
    return info;
}

QString MsgKeineReferenz(const QString& ABarcode) {
    return QStringLiteral("Kein Artikel- oder Referenznummer ") + Quoted(ABarcode) +
           QStringLiteral(" gefunden!");
}

std::optional<QString> CheckReferenzGefunden(const TLbsLadung& ALadung, const QString& ABarcode,
                                             int ALzrIdNr) {
    // Both conditions count: a load that succeeded but brought no usable line is still refused.
    if (ALadung.Geladen && ALadung.NutzbareZeilen > 0) {
        return std::nullopt;
    }
    QString text =
        QStringLiteral("Referenznummer ") + Quoted(ABarcode) + QStringLiteral(" nicht gefunden!");
    const bool b = ALadung.MengeFV_B > 0;
    const bool c = ALadung.MengeFV_C > 0;
    if (b || c) {
        text += QStringLiteral("\r\n\r\nLZR-ID %1 vorhanden\r\n").arg(ALzrIdNr);
        if (b) {
            text += QStringLiteral("Lagerbestand B: ") + FormatMenge(ALadung.MengeFV_B);
        }
        // The separating line break is added only when both stores are listed.
        if (b && c) {
            text += QStringLiteral("\r\n");
        }
        if (c) {
            text += QStringLiteral("Lagerbestand C: ") + FormatMenge(ALadung.MengeFV_C);
        }
    }
    return text;
}

std::optional<QString> CheckAbgelaufen(const QDate& ALewDatum, const QDate& AHeute) {
    // Tested first because a null QDate also compares as earlier than a valid day; it would
    // otherwise be reported with an empty date.
    if (!ALewDatum.isValid()) {
        return QStringLiteral("LZR-ID ist abgelaufen!\r\n(kein Datum)");
    }
    // Strictly earlier: a line dated today still passes.
    if (ALewDatum < AHeute) {
        return QStringLiteral("LZR-ID ist abgelaufen!\r\n") + FormatDatum(ALewDatum);
    }
    return std::nullopt;
}

std::optional<QString> CheckScan(const TScanLage& ALage, const QDate& AHeute) {
    // Without a fixed place the number of lines is not looked at here.
    if (HatFixenPlatz(ALage) && ALage.ZeilenNachFilter <= 0) {
        return QStringLiteral("LZR-ID %1 nicht auf Lagerplatz %2 vorhanden!")
            .arg(ALage.LzrIdNr)
            .arg(ALage.PosLpKz);
    }
    if (const std::optional<QString> abgelaufen = CheckAbgelaufen(ALage.LewDatum, AHeute)) {
        return abgelaufen;
    }
    // Without any batch that has free stock there is no older one to prefer;
    // the stock check below then tells the operator what is wrong.
    if (ALage.ChargenDatumMin.isValid() && ALage.LewDatum > ALage.ChargenDatumMin) {
        // Equal dates pass. With an oldest free batch of 01.03. and a scanned line of 05.03. the
        // scan is refused, and the message names the reference of the older batch, not the scanned
        // one.
        return QStringLiteral("Es gibt Referenzen (LZR-ID: %1) mit einem geringeren Datum!")
            .arg(ALage.CharegeDatumMinLzr);
    }
    if (ALage.MengeFV <= 0) {
        QString text = QStringLiteral("Es ist kein Bestand auf diesem Lagerplatz!");
        if (HatFixenPlatz(ALage)) {
            text += QStringLiteral("\r\nLagerplatz: ") + ALage.PosLpKz;
        }
        return text;
    }
    // Comes last, so an expired article that is also missing from the recipe is reported as
    // expired.
    if (!ALage.PositionGefunden) {
        return QStringLiteral("Der Artikel ") + Quoted(ALage.LbsArtikelNr) +
               QStringLiteral(" ist nicht in der Rezeptur!");
    }
    return std::nullopt;
}

std::optional<QString> AllergenWarnung(const QString& AAllergen) {
    if (AAllergen == QLatin1String("A")) {
        return QStringLiteral("ACHTUNG! Allergene!");
    }
    return std::nullopt;
}

std::optional<QString> MengenWarnung(const TBestandLage& ALage) {
    // An open quantity equal to the free stock gives no warning: 5 open and 5 free is enough.
    if (!(ALage.MengeOffen > ALage.MengeFV)) {
        return std::nullopt;
    }
    // The arg call binds to its own literal only, so a percent sign in the place code is never
    // taken for a placeholder.
    return QStringLiteral("Menge des Lagerbestandes reicht nicht aus!\r\nBestand Lagerplatz (") +
           ALage.LbsLpKz + QStringLiteral(") : ") + FormatZahlKurz(ALage.MengeFV) +
           QStringLiteral("\r\nGesamtbestand LZR-ID (%1): ").arg(ALage.LzrIdNr) +
           FormatZahlKurz(ALage.MengeFV_LzrGesamt);
}

QString MsgBereitsGewogen(const QString& AArtBez) {
    return QStringLiteral("Der Artikel ") + Quoted(AArtBez) +
           QStringLiteral(" wurde bereits fertig gewogen!");
}

QString FormatMenge(double AValue) {
    return TvykNumberFormat::Format(AValue, QStringLiteral(",0.000"), vykGermanLocale());
}

QString FormatZahlKurz(double AValue) {
    // 12.50 becomes "12,5" and 1200 becomes "1200".
    return vykGermanLocaleWithoutGrouping().toString(AValue, 'f', QLocale::FloatingPointShortest);
}

QString FormatDatum(const QDate& ADate) {
    return vykGermanLocaleWithoutGrouping().toString(ADate, QStringLiteral("dd.MM.yyyy"));
}
