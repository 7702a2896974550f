#pragma once

#include <QString>
#include <QVariant>

// Conversions of the typed values read from the PLC into the block images'
// fields. Values keep their types; text (from a test or a string variable) is
// read locale-independently with "." as the decimal point.

// Boolean: a Boolean as it is, a number non-zero, the texts "True"/"False" in any
// letter case or a number text; anything else is false.
bool vykPlcToBool(const QVariant& value);
// Integer: an integer as it is, a whole floating-point number, an integer text;
// anything else is 0.
int vykPlcToInt(const QVariant& value);
// Floating point: a number as it is (a Float as the decimal number it shows), a
// number text with "."; anything else is 0.
double vykPlcToDouble(const QVariant& value);
// Text: a string as it is; other values in their text form.
QString vykPlcToText(const QVariant& value);

// Shortest text that reads back as the same number, "." as decimal point.
QString vykFormatPlcNumber(double value);
QString vykFormatPlcNumber(float value);
