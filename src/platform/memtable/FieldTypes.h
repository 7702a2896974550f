#pragma once

#include <QString>

#include <optional>

// Field types of a dataset. The order and the names are those that datasets carry
// in server messages ("String" for ftString, ...), so never reorder them.
enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle,
};

// How a field keeps its value; decides conversions and comparisons.
enum class TvykValueKind { Text, Integer, Float, Boolean, Date, Time, DateTime, Bytes, None };

// The type's name without the leading "ft" ("String", "WideString", ...).
QString vykFieldTypeName(TFieldType type);
// The type whose name is "ft" + name (exact case, as the enumeration spells it).
std::optional<TFieldType> vykFieldTypeFromName(const QString& name);
// The value kind; None for types an in-memory table cannot hold (cursors, ADTs, ...).
TvykValueKind vykFieldValueKind(TFieldType type);
