#pragma once

#include <QString>

// Node identifiers of the PLC's variables: string ids in namespace 3, e.g.
// ns=3;s="SSDB_PLS_RCV"."Command" and ns=3;s="SSDB_PLS_RCV"."Lagerorte"[2]."Status".
inline QString vykPlcNodeId(const QString& block, const QString& field) {
    return QStringLiteral("ns=3;s=\"%1\".\"%2\"").arg(block, field);
}

inline QString vykPlcPlaceNodeId(const QString& block, int place, const QString& field) {
    return QStringLiteral("ns=3;s=\"%1\".\"Lagerorte\"[%2].\"%3\"")
        .arg(block)
        .arg(place)
        .arg(field);
}

inline const QString kBlockRcv = QStringLiteral("SSDB_PLS_RCV");
inline const QString kBlockSnd = QStringLiteral("SSDB_PLS_SND");
inline constexpr int kPlcPlaceCount = 4;
