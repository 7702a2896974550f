#pragma once

#include "platform/memtable/MemTable.h"

#include <QVariant>

#include <utility>

// Converts a value to the form a field of that definition keeps: Text as QString,
// Integer as qlonglong, Float as double, Boolean as bool, Date as QDate, Time as
// QTime, DateTime as QDateTime (an instant, in the zone it came with), Bytes as QByteArray. Null
// stays null. Throws TvykDataSetError when the value does not fit the field.
QVariant vykConvertFieldValue(const TvykFieldDef& def, const QVariant& value);
// The same in place: a value already in the field's form is left untouched.
void vykConvertFieldValueInPlace(const TvykFieldDef& def, QVariant& value);
// The same with the field's value kind given (vykFieldValueKind(def.DataType)), for
// callers that convert many values of one field.
void vykConvertFieldValueInPlace(const TvykFieldDef& def, TvykValueKind kind, QVariant& value);

// The smallest and largest number a field of an integer type holds.
std::pair<qint64, qint64> vykIntegerFieldRange(TFieldType type);

// A stored value as text in the form vykConvertFieldValue reads back: "." numbers
// with 15 significant digits, ISO dates, times and date-times, "True"/"False";
// empty for null.
QString vykFieldValueText(const QVariant& value);

// Orders two values of one field: null first, then by value.
int vykCompareFieldValues(const QVariant& a, const QVariant& b);
