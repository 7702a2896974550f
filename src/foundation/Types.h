#pragma once

#include <array>
#include <string_view>

// Kind of an event-protocol entry.
enum class TvykProtocolType { ptInfo, ptWarnung, ptFehler };

// State of an event-protocol entry.
enum class TvykProtocolState { psNone, psSuccess, psFailed, psProgress };

// Kind of a log message of the BigBag line.
enum class TvykLogType { ltInformation, ltFehler, ltDelete, ltChange };

// Kind words used in protocol texts; English although the identifiers are German.
inline constexpr std::array<std::string_view, 3> vykProtocolTypeNames{"Info", "Warning", "Error"};

inline constexpr std::array<std::string_view, 4> vykLogTypeCodes{"I", "E", "D", "C"};

// Identifier of a log type as written into log lines ("ltInformation", ...).
inline constexpr std::array<std::string_view, 4> vykLogTypeIdentifiers{"ltInformation", "ltFehler",
                                                                       "ltDelete", "ltChange"};

template <typename Enum, std::size_t N>
constexpr std::string_view vykEnumText(const std::array<std::string_view, N>& table, Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? table[index] : std::string_view{};
}
