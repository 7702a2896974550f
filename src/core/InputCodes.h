#pragma once

#include <QString>

#include <optional>

// The codes that the input dialog builds from typed numbers: the same texts a
// scanner delivers, so a view handles a typed entry exactly like a scan.
namespace InputCodes {

// Digits each number can hold in its code.
inline constexpr int kLzrNrDigits = 10;
inline constexpr int kLfdNrDigits = 4;
inline constexpr int kWiegeNrDigits = 10;
inline constexpr int kLpIdNrDigits = 8;

inline const QString kPrefixCharge = QStringLiteral("10");
inline const QString kPrefixLfdNr = QStringLiteral("91");
inline const QString kPrefixWiegeNr = QStringLiteral("99");
inline const QString kPrefixLagerplatzId = QStringLiteral("95");

// The number left-padded with "0" to the width.
QString Digits(qint64 AValue, int AWidth);

// "10" + reference + "91" + running number, whatever the values.
QString Lagerreferenz(qint64 ALzrNr, qint64 ALfdNr);
// A reference (with running number) when it is not 0, else a weighing number
// when that is not 0, else none.
std::optional<QString> LzrNrWiegeNr(qint64 ALzrNr, qint64 ALfdNr, qint64 AWiegeNr);
// A reference without running number when it is not 0, else a storage place
// when that is not 0, else none.
std::optional<QString> LzrIdLpIdNr(qint64 ALzrNr, qint64 ALpIdNr);

}  // namespace InputCodes
