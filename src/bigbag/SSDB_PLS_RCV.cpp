/*
 * Owns the four storage places of the block written to the PLC and builds the node ids for its
 * fields. The values are plain members, so assigning one sends nothing; a caller has to write it
 * to its node. The constructor creates the places, so Lagerort finds an object for each index from
 * 0 to 3.
 */
#include "bigbag/SSDB_PLS_RCV.h"

#include "bigbag/PlcNodeIds.h"
#include "foundation/Trace.h"

TvykLagerort_RCV::~TvykLagerort_RCV() {
    TvykTrace::Main().LogMessage(QStringLiteral("TvykLagerort_RCV.Destroy"));
}

void TvykLagerort_RCV::SetArtikelbezeichnung(const QString& text) {
    m_artikelbezeichnung = text.left(kArtikelbezeichnungMaxLength);
}

TvykSSDB_PLS_RCV::TvykSSDB_PLS_RCV() {
    for (auto& place : m_lagerorte) {
        place = std::make_unique<TvykLagerort_RCV>();
    }
}

TvykSSDB_PLS_RCV::~TvykSSDB_PLS_RCV() {
    TvykTrace::Main().LogMessage(QStringLiteral("TvykSSDB_PLS_RCV.Destroy"));
    // The places go from 3 down to 0, after the block's own trace line.
    for (auto it = m_lagerorte.rbegin(); it != m_lagerorte.rend(); ++it) {
        it->reset();
    }
}

QString TvykSSDB_PLS_RCV::NodeId(const QString& field) {
    return vykPlcNodeId(kBlockRcv, field);
}

QString TvykSSDB_PLS_RCV::GetNodeLagerortArtikelNr(int place) {
    return vykPlcPlaceNodeId(kBlockRcv, place, QStringLiteral("Artikelbezeichnung"));
}

QString TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(int place) {
    return vykPlcPlaceNodeId(kBlockRcv, place, QStringLiteral("Chargencode"));
}

QString TvykSSDB_PLS_RCV::GetNodeLagerortStatus(int place) {
    return vykPlcPlaceNodeId(kBlockRcv, place, QStringLiteral("Status"));
}
