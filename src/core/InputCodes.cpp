/*
 * Turns typed numbers into the code texts a scanner would deliver: each number is padded to its
 * fixed width and put behind its prefix. The functions with an optional result take the first
 * number that is not 0, so a reference wins over the alternative number.
 */
#include "core/InputCodes.h"

#include "foundation/StringFunctions.h"

namespace InputCodes {

QString Digits(qint64 AValue, int AWidth) {
    return TvykStringFunctions::PadL(QString::number(AValue), AWidth, QStringLiteral("0"));
}

QString Lagerreferenz(qint64 ALzrNr, qint64 ALfdNr) {
    // Reference 123 with running number 7 gives "10" + "0000000123" + "91" + "0007".
    return kPrefixCharge + Digits(ALzrNr, kLzrNrDigits) + kPrefixLfdNr +
           Digits(ALfdNr, kLfdNrDigits);
}

std::optional<QString> LzrNrWiegeNr(qint64 ALzrNr, qint64 ALfdNr, qint64 AWiegeNr) {
    if (ALzrNr != 0) {
        return Lagerreferenz(ALzrNr, ALfdNr);
    }
    if (AWiegeNr != 0) {
        return kPrefixWiegeNr + Digits(AWiegeNr, kWiegeNrDigits);
    }
    return std::nullopt;
}

std::optional<QString> LzrIdLpIdNr(qint64 ALzrNr, qint64 ALpIdNr) {
    if (ALzrNr != 0) {
        return kPrefixCharge + Digits(ALzrNr, kLzrNrDigits);
    }
    if (ALpIdNr != 0) {
        return kPrefixLagerplatzId + Digits(ALpIdNr, kLpIdNrDigits);
    }
    return std::nullopt;
}

}  // namespace InputCodes
