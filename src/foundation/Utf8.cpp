/*
 * Checks a byte sequence for well-formed UTF-8 in one forward pass, one character per round, and
 * stops at the first violation; empty input counts as valid.
 */
#include "foundation/Utf8.h"

bool vykIsValidUtf8(QByteArrayView ABytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(ABytes.data());
    const qsizetype n = ABytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // The allowed range of the second byte rules out overlong forms,
        // surrogates and code points above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // For example, ED A0 80 would encode a surrogate and fails because A0 lies above 9F.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test must come first: it keeps p[i + 1] and the loop below inside the data
        // when a character is cut off.
        if (n - i < length || p[i + 1] < low || p[i + 1] > high) {
            return false;
        }
        for (int k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}
