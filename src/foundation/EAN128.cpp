/*
 * Turns scanned barcode text into result records and keeps no state between calls. DecodeGS1_128
 * checks the prefix and length that the expected kind demands, then a loop hands the remaining
 * text to a decoder chosen by its first two characters; the decoder writes into the shared Result
 * and tells the loop how many characters to drop. The narrower operations call DecodeGS1_128 with
 * their own kind and pick fields from the result. Decode128 and Decode128Multi try several
 * readings in a fixed order and take the first that fits, so reordering them changes what a code
 * means.
 */
#include "foundation/EAN128.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

using Result = TvykEAN128::TResultGS1_128;

// What a text must satisfy before any element is decoded. minLength counts the prefix too: 14 for
// an article code means "01" and at least 12 more characters.
struct KindRule {
    QString prefix;
    qsizetype minLength;
};

KindRule RuleFor(TvykEANErkennungszeigen kind) {
    switch (kind) {
        case TvykEANErkennungszeigen::eeUnknowen:
            return {QString(), 0};
        case TvykEANErkennungszeigen::eeEan:
            return {QStringLiteral("01"), 14};
        case TvykEANErkennungszeigen::eeCharge:
            return {QStringLiteral("10"), 10};
        case TvykEANErkennungszeigen::eeLagerplatzId:
            return {QStringLiteral("95"), 1};
        case TvykEANErkennungszeigen::eeLagerortId:
            return {QStringLiteral("96"), 1};
        case TvykEANErkennungszeigen::eeCustom:
            return {QStringLiteral("99"), 1};
    }
    return {QString(), 0};
}

QString NotANumberMessage(const QString& text) {
    return QStringLiteral("'%1' ist kein gültiger Zahlenwert").arg(text);
}

// Reads a text of ASCII digits only; empty for anything else or for a value
// beyond the largest 32-bit integer (it is refused, never wrapped).
std::optional<std::int32_t> ReadDigits(const QString& text) {
    // Without this test an empty text would pass the loop and read as 0.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(value);
}

// A fixed-width group of digits that must be complete.
std::optional<std::int32_t> ReadDigits(const QString& text, qsizetype from, qsizetype count) {
    // mid returns a shorter part when the text ends early, and the size test refuses it: two
    // digits from position 4 of "15241" give only "1".
    const QString part = text.mid(from, count);
    return part.size() == count ? ReadDigits(part) : std::nullopt;
}

// What one element did to the remaining text.
struct ElementStep {
    qsizetype consumed = 0;
    bool goOn = false;
    QString error;  // a value that could not be converted; decoding stops
};

// Ends the loop without an error: nothing is consumed, Success stays true and the text not
// understood remains in RestCode.
ElementStep Stop() {
    return {};
}

// The message must not be empty, because DecodeElementString recognises a failure by its text
// alone.
ElementStep Failure(const QString& message) {
    return {0, false, message};
}

// The content is not checked for digits. One leading zero is dropped, so "0104012345678901" gives
// the 13-digit "4012345678901"; a second zero would stay.
ElementStep DecodeArticle(const QString& rest, Result& result) {
    QString ean = rest.mid(2, 14);
    if (ean.startsWith(u'0')) {
        ean.remove(0, 1);
    }
    result.EAN = ean;
    return {16, true, {}};
}

// Variable length: only understood as the last element, at most 20 characters.
ElementStep DecodeBatch(const QString& rest, Result& result) {
    // Two identifier characters plus 20. Without separators the end of a batch cannot be seen, so
    // a longer text is left alone and a shorter one is taken whole, including elements that might
    // follow.
    if (rest.size() > 22) {
        return Stop();
    }
    result.Charge = rest.mid(2);
    return {rest.size(), true, {}};
}

// YYMMDD, year 2000 + YY; a day of zero is no date.
ElementStep DecodeBestBefore(const QString& rest, Result& result) {
    const QString text = rest.mid(2, 6);
    const auto year = ReadDigits(rest, 2, 2);
    const auto month = ReadDigits(rest, 4, 2);
    const auto day = ReadDigits(rest, 6, 2);
    if (!year || !month || !day) {
        return Failure(NotANumberMessage(text));
    }
    // "15241231" gives 31 December 2024; "15240230" passes the digit test but is refused below
    // because February has no day 30.
    const QDate date(2000 + *year, *month, *day);
    if (!date.isValid()) {
        return Failure(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
    }
    result.MHD = date;
    return {8, true, {}};
}

// 310n (net) and 330n (gross weight) in kilograms: six digits, the last n of them
// decimals. Every other 3xyn measure is skipped, the pound weights 320n and 340n
// among them: they are no kilograms.
ElementStep DecodeMeasure(const QString& rest, Result& result) {
    const bool kilograms =
        rest.startsWith(QLatin1String("310")) || rest.startsWith(QLatin1String("330"));
    if (!kilograms) {
        // Four identifier characters and six digits are passed over unread, so that the elements
        // behind them are still reached.
        return {10, true, {}};
    }
    static constexpr std::array<double, 7> kPowersOfTen{1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const auto decimals = ReadDigits(rest, 3, 1);
    const auto digits = ReadDigits(rest, 4, 6);
    // The table ends at 10^6, so a decimals digit of 7 to 9 is refused before it can index past
    // the end.
    if (!decimals || !digits || *decimals >= static_cast<std::int32_t>(kPowersOfTen.size())) {
        return Failure(NotANumberMessage(rest.mid(3, 7)));
    }
    // "3103001250" has n = 3 and the digits 001250, so 1250 / 1000 gives 1.25 kg. A later weight
    // element overwrites an earlier one.
    result.GewichtinKG = *digits / kPowersOfTen[static_cast<std::size_t>(*decimals)];
    return {10, true, {}};
}

// A storage place or location is a number: an empty or other id is refused.
ElementStep DecodePlace(const QString& rest, Result& result) {
    const QString id = rest.mid(2, 8);
    // all_of is true for an empty range, so the empty id needs its own test.
    if (id.isEmpty() || !std::all_of(id.begin(), id.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        return Failure(QStringLiteral("Lagerplatz-ID '%1' ist keine Nummer").arg(id));
    }
    result.vykLagerplatzID = id;
    return {10, true, {}};
}

ElementStep DecodeElement(const QString& rest, Result& result) {
    static const QStringList kOtherDates{QStringLiteral("11"), QStringLiteral("12"),
                                         QStringLiteral("13"), QStringLiteral("17")};
    static const QStringList kMeasures{QStringLiteral("31"), QStringLiteral("32"),
                                       QStringLiteral("33"), QStringLiteral("34"),
                                       QStringLiteral("35"), QStringLiteral("36")};
    const QString identifier = rest.left(2);
    if (identifier == QStringLiteral("01")) {
        return DecodeArticle(rest, result);
    }
    if (identifier == QStringLiteral("10")) {
        return DecodeBatch(rest, result);
    }
    if (kOtherDates.contains(identifier)) {
        return {8, true, {}};
    }
    if (identifier == QStringLiteral("15")) {
        return DecodeBestBefore(rest, result);
    }
    if (kMeasures.contains(identifier)) {
        return DecodeMeasure(rest, result);
    }
    if (identifier == QStringLiteral("95") || identifier == QStringLiteral("96")) {
        return DecodePlace(rest, result);
    }
    // The length of an unknown element cannot be told, so nothing behind it can be found either.
    return Stop();
}

// Runs the elements on the remaining text until one stops; a conversion error
// keeps what was decoded before it.
void DecodeElementString(QString rest, Result& result) {
    // Set before the first step, so that RestCode starts at the failing element when an error
    // returns early.
    result.RestCode = rest;
    while (!rest.isEmpty()) {
        const ElementStep step = DecodeElement(rest, result);
        if (!step.error.isEmpty()) {
            result.Success = false;
            result.Info = step.error;
            return;
        }
        // A step with goOn set consumes at least two characters, which is what makes the loop end.
        // "0104012345678901", "3103001250" and "10AB12" in one text are taken in steps of 16, 10
        // and 6.
        rest = rest.mid(step.consumed);
        result.RestCode = rest;
        if (!step.goOn) {
            return;
        }
    }
}

// Places and locations share the field vykLagerplatzID, so the kind passed in, through its
// required prefix, tells which of them was asked for.
TvykEAN128::TDecodeResult PlaceResult(const QString& dataString, TvykEANErkennungszeigen kind) {
    const Result decoded = TvykEAN128::DecodeGS1_128(dataString, kind);
    TvykEAN128::TDecodeResult result;
    result.Success = decoded.Success;
    if (decoded.Success) {
        result.Value = decoded.vykLagerplatzID;
    }
    return result;
}

}  // namespace

TvykEAN128::TResultGS1_128 TvykEAN128::DecodeGS1_128(const QString& dataString,
                                                     TvykEANErkennungszeigen erkennungszeichen) {
    Result result;
    result.orgCode = dataString;
    // Only a failed check or a value that cannot be converted clears this. An unknown identifier
    // leaves Success true, and RestCode then shows what was not read.
    result.Success = true;
    const KindRule rule = RuleFor(erkennungszeichen);
    if (!dataString.startsWith(rule.prefix)) {
        result.Success = false;
        result.Info = QStringLiteral("Erkennungszeichen %1 unbekannt").arg(rule.prefix);
        return result;
    }
    if (dataString.size() < rule.minLength) {
        result.Success = false;
        result.Info = QStringLiteral("Mindestdatenlänge für %1 (%2) ungültig!")
                          .arg(rule.prefix)
                          .arg(rule.minLength);
        return result;
    }
    // Identifier 99 is the system's own free content: nothing to decode.
    if (erkennungszeichen == TvykEANErkennungszeigen::eeCustom) {
        result.RestCode = dataString;
        return result;
    }
    DecodeElementString(dataString, result);
    return result;
}

TvykEAN128::TDecodeResult TvykEAN128::DecodeLagerPlatzIDFromBarcode(const QString& dataString) {
    return PlaceResult(dataString, TvykEANErkennungszeigen::eeLagerplatzId);
}

TvykEAN128::TDecodeResult TvykEAN128::DecodeLagerOrtIDFromBarcode(const QString& dataString) {
    return PlaceResult(dataString, TvykEANErkennungszeigen::eeLagerortId);
}

TvykEAN128::TDecodeResult TvykEAN128::DecodeLagerzugangsreferenzFromBarcode(
    const QString& dataString) {
    const Result decoded = DecodeGS1_128(dataString, TvykEANErkennungszeigen::eeCharge);
    TDecodeResult result;
    result.Success = decoded.Success;
    if (decoded.Success) {
        result.Value = decoded.Charge.left(10);
    }
    return result;
}

TvykEAN128::TDecodeResultInteger TvykEAN128::DecodeLagerzugangsreferenzFromBarcodeAsInteger(
    const QString& dataString) {
    const TDecodeResult reference = DecodeLagerzugangsreferenzFromBarcode(dataString);
    // ReadDigits also refuses the empty reference left by a batch of more than 20 characters.
    const auto number = reference.Success ? ReadDigits(reference.Value) : std::nullopt;
    TDecodeResultInteger result;
    if (number) {
        result.Success = true;
        result.Value = *number;
    }
    return result;
}

TvykEAN128::TDecodeResult128 TvykEAN128::Decode128(const QString& dataString) {
    TDecodeResult128 result;
    const TDecodeResultInteger reference =
        DecodeLagerzugangsreferenzFromBarcodeAsInteger(dataString);
    // The reference needs the prefix "10" and the second attempt needs "01", so a "10" text whose
    // reference is no number ends with the Info of the article attempt.
    if (reference.Success) {
        result.Success = true;
        result.LzrIdNr = reference.Value;
        return result;
    }
    const Result decoded = DecodeGS1_128(dataString, TvykEANErkennungszeigen::eeEan);
    if (!decoded.Success) {
        result.Info = decoded.Info;
        return result;
    }
    result.Success = true;
    result.EAN = decoded.EAN;
    result.Gewicht = decoded.GewichtinKG;
    result.Charge = decoded.Charge;
    result.MHD = decoded.MHD;
    // The whole batch of an article code counts as the reference when it is a number: "00123"
    // gives 123, while "AB12" or no batch gives -1.
    result.LzrIdNr = ReadDigits(decoded.Charge).value_or(-1);
    return result;
}

TvykEAN128::TDecodeResult128 TvykEAN128::Decode128LzrOrEan(const QString& inputString) {
    return Decode128(inputString);
}

TvykEAN128::TDecodeResult TvykEAN128::Decode128Ean(const QString& dataString) {
    const TDecodeResult128 decoded = Decode128(dataString);
    TDecodeResult result;
    result.Value = decoded.EAN;
    // A plain goods-receipt reference decodes well but carries no article number, so it counts as
    // a failure here.
    result.Success = !decoded.EAN.isEmpty();
    return result;
}

TvykEAN128::TDecodeMultiResult TvykEAN128::Decode128Multi(const QString& dataString) {
    static const QString kUndecodable = QStringLiteral("Barcode konnte nicht decodiert werden");
    TDecodeMultiResult result;
    auto found = [&result](TDecodeValueType type, const QString& value) {
        result.Success = true;
        result.ValueType = type;
        result.Value = value;
        return result;
    };
    if (const TDecodeResult place = DecodeLagerPlatzIDFromBarcode(dataString); place.Success) {
        return found(TDecodeValueType::bdvLagerplatz, place.Value);
    }
    if (const TDecodeResult location = DecodeLagerOrtIDFromBarcode(dataString); location.Success) {
        return found(TDecodeValueType::bdvLagerort, location.Value);
    }
    const TDecodeResult128 decoded = Decode128(dataString);
    // Comes before the article number, so an article code with batch "4711" is reported as
    // reference 4711 and not by its EAN. The values -1 and 0 fall through.
    if (decoded.Success && decoded.LzrIdNr > 0) {
        return found(TDecodeValueType::bdvLzrIdNr, QString::number(decoded.LzrIdNr));
    }
    if (decoded.Success && !decoded.EAN.isEmpty()) {
        return found(TDecodeValueType::bdvEan, decoded.EAN);
    }
    if (decoded.Success && !decoded.Charge.isEmpty()) {
        return found(TDecodeValueType::bdvCharge, decoded.Charge);
    }
    result.Info = kUndecodable;
    return result;
}

TvykEAN128::TResultGS1_VMN13 TvykEAN128::DecodeGS1_VMN13(const QString& dataString) {
    TResultGS1_VMN13 result;
    if (dataString.size() != 13) {
        result.Info = QStringLiteral("Barcode hat nicht 13 Stellen");
    } else if (!dataString.startsWith(u'2')) {
        result.Info = QStringLiteral("Barcode ist kein VMN13! Muss mit \"2\" beginnen");
    } else {
        // "2001234012507" splits into prefix "200", article "1234" and quantity "01250", which is
        // 1.25; the last character is not read.
        result.Prefix = dataString.left(3);
        result.ArtNr = dataString.mid(3, 4);
        // Two integer and three decimal digits.
        if (const auto quantity = ReadDigits(dataString, 7, 5)) {
            result.Value = *quantity / 1000.0;
        } else {
            result.Info = NotANumberMessage(dataString.mid(7, 5));
        }
    }
    // Info doubles as the failure mark, so a branch that refuses the text must set it. After an
    // unreadable quantity Prefix and ArtNr stay filled.
    result.Success = result.Info.isEmpty();
    return result;
}

bool TvykEAN128::DecodeMengeFromBarcode(const QString& dataString, double& menge) {
    if (dataString.size() == 13) {
        const TResultGS1_VMN13 decoded = DecodeGS1_VMN13(dataString);
        if (decoded.Success) {
            menge = decoded.Value;
        }
        return decoded.Success;
    }
    const Result decoded = DecodeGS1_128(dataString, TvykEANErkennungszeigen::eeEan);
    // 0 is also the value without a weight element, so a weight of zero counts as none.
    if (decoded.Success && decoded.GewichtinKG > 0) {
        menge = decoded.GewichtinKG;
        return true;
    }
    return false;
}
