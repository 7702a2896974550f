// Scanned barcodes through every decoder of the scan rules.
#include "foundation/EAN128.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes that are not valid UTF-8 become replacement characters, so arbitrary input still gives
    // a well-formed QString.
    const QString code =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The same text is decoded once for each expected kind, since the kind is an argument of the
    // decoder and not read from the input here.
    for (TvykEANErkennungszeigen kind :
         {TvykEANErkennungszeigen::eeUnknowen, TvykEANErkennungszeigen::eeEan,
          TvykEANErkennungszeigen::eeCharge, TvykEANErkennungszeigen::eeLagerplatzId,
          TvykEANErkennungszeigen::eeLagerortId, TvykEANErkennungszeigen::eeCustom}) {
        TvykEAN128::DecodeGS1_128(code, kind);
    }
    TvykEAN128::DecodeLagerPlatzIDFromBarcode(code);
    TvykEAN128::DecodeLagerOrtIDFromBarcode(code);
    TvykEAN128::DecodeLagerzugangsreferenzFromBarcode(code);
    TvykEAN128::DecodeLagerzugangsreferenzFromBarcodeAsInteger(code);
    TvykEAN128::Decode128(code);
    TvykEAN128::Decode128LzrOrEan(code);
    TvykEAN128::Decode128Ean(code);
    TvykEAN128::Decode128Multi(code);
    TvykEAN128::DecodeGS1_VMN13(code);
    // Receives the quantity by reference. Like the other results it is dropped, as the run only
    // exercises the decoding.
    double menge = 0.0;
    TvykEAN128::DecodeMengeFromBarcode(code, menge);
    return 0;
}
