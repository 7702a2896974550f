#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

// The barcode kind a caller expects; selects a required prefix and a minimum
// length of the whole text.
enum class TvykEANErkennungszeigen {
    eeUnknowen,
    eeEan,
    eeCharge,
    eeLagerplatzId,
    eeLagerortId,
    eeCustom
};

// Decodes scanned barcode texts: GS1-128 element strings without separator
// characters (so an element of variable length is understood only as the last
// one), the system's own prefixes for goods-receipt references ("10"), storage
// places ("95") and storage locations ("96"), and 13-digit in-store codes that
// carry a quantity. Numbers are read digit by digit, independent of the locale.
// No operation throws; failures come back in the result records.
class TvykEAN128 {
public:
    TvykEAN128() = delete;

    struct TResultGS1_128 {
        bool Success = false;
        QString EAN;              // article number (GTIN) from identifier 01
        QDate MHD;                // best-before date from identifier 15; invalid when none
        QString Charge;           // batch from identifier 10
        double GewichtinKG = 0;   // weight from identifiers 3x0n
        QString orgCode;          // the whole input text
        QString RestCode;         // the part not consumed when decoding stopped
        QString Info;             // error text
        QString vykLagerplatzID;  // storage place or location from identifiers 95 and 96

        void Init() { *this = TResultGS1_128{}; }
    };

    struct TResultGS1_VMN13 {
        bool Success = false;
        QString orgCode;   // left empty
        QString Prefix;    // digits 1-3
        QString ArtNr;     // digits 4-7
        double Value = 0;  // digits 8-12 as a quantity with three decimals
        QString Info;

        void Init() { *this = TResultGS1_VMN13{}; }
    };

    struct TDecodeResult {
        bool Success = false;
        QString Value;
    };

    struct TDecodeResultInteger {
        bool Success = false;
        std::int32_t Value = -1;  // -1 when Success is false
    };

    struct TDecodeResult128 {
        bool Success = false;
        QString Charge;
        QString EAN;
        double Gewicht = 0;
        std::int32_t LzrIdNr = -1;  // goods-receipt reference; -1 when none
        QDate MHD;
        QString Info;

        void Init() { *this = TDecodeResult128{}; }
    };

    enum class TDecodeValueType {
        bdvNone,
        bdvArtikel,
        bdvEan,
        bdvLzrIdNr,
        bdvCharge,
        bdvLagerort,
        bdvLagerplatz
    };

    struct TDecodeMultiResult {
        bool Success = false;
        QString Value;
        TDecodeValueType ValueType = TDecodeValueType::bdvNone;
        QString Info;

        void Init() { *this = TDecodeMultiResult{}; }
    };

    static TResultGS1_128 DecodeGS1_128(const QString& dataString,
                                        TvykEANErkennungszeigen erkennungszeichen);
    // Storage place from "95" and up to eight characters (leading zeros kept).
    static TDecodeResult DecodeLagerPlatzIDFromBarcode(const QString& dataString);
    // Storage location from "96" and up to eight characters.
    static TDecodeResult DecodeLagerOrtIDFromBarcode(const QString& dataString);
    // The first ten characters of the batch behind "10".
    static TDecodeResult DecodeLagerzugangsreferenzFromBarcode(const QString& dataString);
    // The same as a number; a reference that is not a whole number of digits or
    // does not fit into 32 bits is refused.
    static TDecodeResultInteger DecodeLagerzugangsreferenzFromBarcodeAsInteger(
        const QString& dataString);
    // A goods-receipt reference, else an article code with its batch, weight and date.
    static TDecodeResult128 Decode128(const QString& dataString);
    static TDecodeResult128 Decode128LzrOrEan(const QString& inputString);
    // The article number of Decode128; Success only when there is one.
    static TDecodeResult Decode128Ean(const QString& dataString);
    // The first kind that fits: storage place, storage location, goods-receipt
    // reference, article number, batch.
    static TDecodeMultiResult Decode128Multi(const QString& dataString);
    static TResultGS1_VMN13 DecodeGS1_VMN13(const QString& dataString);
    // The quantity of an in-store code (13 characters) or the weight of an article
    // code; false and menge unchanged when there is none.
    static bool DecodeMengeFromBarcode(const QString& dataString, double& menge);
};
