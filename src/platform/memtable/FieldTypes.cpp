/*
 * Maps dataset field types to their names and back, and sorts the types into the value kinds that
 * decide how a value is kept. Both name functions work on one table indexed by the numeric value
 * of TFieldType, so the table and the enumeration have to stay in step. The value kind comes from
 * a switch and does not depend on that table.
 */
#include "platform/memtable/FieldTypes.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 52> kTypeNames{
    "Unknown",    "String",          "Smallint",      "Integer",     "Word",         "Boolean",
    "Float",      "Currency",        "BCD",           "Date",        "Time",         "DateTime",
    "Bytes",      "VarBytes",        "AutoInc",       "Blob",        "Memo",         "Graphic",
    "FmtMemo",    "ParadoxOle",      "DBaseOle",      "TypedBinary", "Cursor",       "FixedChar",
    "WideString", "Largeint",        "ADT",           "Array",       "Reference",    "DataSet",
    "OraBlob",    "OraClob",         "Variant",       "Interface",   "IDispatch",    "Guid",
    "TimeStamp",  "FMTBcd",          "FixedWideChar", "WideMemo",    "OraTimeStamp", "OraInterval",
    "LongWord",   "Shortint",        "Byte",          "Extended",    "Connection",   "Params",
    "Stream",     "TimeStampOffset", "Object",        "Single"};

// Ties the table's length to the last enumerator: a type added before ftSingle without a name
// stops the build. Two swapped names would still compile, so the order has to be kept by hand.
static_assert(kTypeNames.size() == static_cast<std::size_t>(TFieldType::ftSingle) + 1);

}  // namespace

QString vykFieldTypeName(TFieldType type) {
    // The cast turns a negative value into a very large index, so one comparison catches values
    // below and above the table and gives an empty string for them.
    const auto index = static_cast<std::size_t>(type);
    return index < kTypeNames.size()
               ? QString::fromLatin1(kTypeNames[index].data(), qsizetype(kTypeNames[index].size()))
               : QString();
}

// A linear search with an exact, case-sensitive match: "Integer" gives ftInteger, while "integer"
// and "ftInteger" give nullopt.
std::optional<TFieldType> vykFieldTypeFromName(const QString& name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (name == QLatin1String(kTypeNames[i].data(), qsizetype(kTypeNames[i].size()))) {
            return static_cast<TFieldType>(i);
        }
    }
    return std::nullopt;
}

TvykValueKind vykFieldValueKind(TFieldType type) {
    switch (type) {
        case TFieldType::ftString:
        case TFieldType::ftFixedChar:
        case TFieldType::ftWideString:
        case TFieldType::ftFixedWideChar:
        case TFieldType::ftMemo:
        case TFieldType::ftFmtMemo:
        case TFieldType::ftWideMemo:
        case TFieldType::ftOraClob:
        case TFieldType::ftGuid:
        case TFieldType::ftVariant:
            return TvykValueKind::Text;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
        case TFieldType::ftLongWord:
        case TFieldType::ftShortint:
        case TFieldType::ftByte:
            return TvykValueKind::Integer;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
        case TFieldType::ftFMTBcd:
        case TFieldType::ftExtended:
        case TFieldType::ftSingle:
            return TvykValueKind::Float;
        case TFieldType::ftBoolean:
            return TvykValueKind::Boolean;
        case TFieldType::ftDate:
            return TvykValueKind::Date;
        case TFieldType::ftTime:
            return TvykValueKind::Time;
        case TFieldType::ftDateTime:
        case TFieldType::ftTimeStamp:
        case TFieldType::ftOraTimeStamp:
            return TvykValueKind::DateTime;
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes:
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
        case TFieldType::ftParadoxOle:
        case TFieldType::ftDBaseOle:
        case TFieldType::ftTypedBinary:
        case TFieldType::ftOraBlob:
            return TvykValueKind::Bytes;
        // Types such as ftCursor, ftDataSet, ftOraInterval and ftTimeStampOffset end here.
        // TvykMemTable::AddFieldDef refuses a type of kind None, so a new type needs a case above
        // before a table can hold it.
        default:
            return TvykValueKind::None;
    }
}
