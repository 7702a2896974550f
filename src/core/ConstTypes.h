#pragma once

#include <QString>

#include <array>

enum class TViewModus { vmBWiegung, vmCWiegung, vmKontolle, vmBigBagWiegung };
enum class TWorkFlowStart { wfsOpen, wfsFirstWork };
enum class TvykBigBagModus { bbmWiegung, bbmSiloBelegung, bbmManuelAbfuellen, bbmLeerfahren };

inline constexpr int kViewModusCount = 4;

inline const std::array<QString, kViewModusCount> ViewModusCaption{
    QStringLiteral("B-Wiegung"), QStringLiteral("C-Wiegung"),
    QStringLiteral("Produktionskontrolle"), QStringLiteral("BigBag-Wiegung")};

// Captions of the order state 0..4.
inline const std::array<QString, 5> PaKopfStatusCaption{
    QStringLiteral("Unbekannt"), QStringLiteral("Offen"), QStringLiteral("InArbeit"),
    QStringLiteral("Abgewogen"), QStringLiteral("Kontrolliert")};

// Adds the weighing core's trace channel "Pesora"; called once at start-up.
void AddPesoraTraceChannel();
