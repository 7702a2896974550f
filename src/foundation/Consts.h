#pragma once

#include <QString>

#include <array>
#include <string_view>

// Marks an article number that is not set. Not the empty text: a field holding it
// is non-empty but means "no article".
inline const QString VYK_EMPTY_STR = QStringLiteral("???????????????");

// Caption pair for Boolean values, indexed by the value.
inline constexpr std::array<std::string_view, 2> vykBooleanCaptions{"Nein", "Ja"};

// Name lists for database access; kept with the library, not read by the terminal.
inline constexpr std::array<std::string_view, 12> vykDbCompareOperators{
    "=",  "<",      "<=",   ">",      ">=", "<>", "BETWEEN", "BETWEEN_USE_GREATER_LESS",
    "IN", "NOT IN", "LIKE", "IS NULL"};
inline constexpr std::array<std::string_view, 14> vykDbKinds{
    "",      "ADS",   "ASA",   "DB2", "FIREBIRD",   "INFORMIX", "INTRBASE",
    "MSACC", "MSSQL", "MYSQL", "ORA", "POSTGRESQL", "SQLITE",   "TDATA"};
