#pragma once

#include "appserver/AppServerHelper.h"
#include "platform/memtable/MemTable.h"

#include <cstddef>
#include <cstdint>

// The tables a fuzzed answer's datasets are read into: the first dataset into a
// table with no fields yet (the answer's field list defines them), the one named
// "Lager" into a second table.
class FuzzDatasetTargets {
public:
    FuzzDatasetTargets() {
        m_first.Dataset = &m_fresh;
        m_byName.NodeName = QStringLiteral("Lager");
        m_byName.Dataset = &m_named;
    }
    FuzzDatasetTargets(const FuzzDatasetTargets&) = delete;
    FuzzDatasetTargets& operator=(const FuzzDatasetTargets&) = delete;

    QList<TvykDatasetNodeItem> Slots() const { return {m_first, m_byName}; }

private:
    TvykMemTable m_fresh;
    TvykMemTable m_named;
    TvykDatasetNodeItem m_first;
    TvykDatasetNodeItem m_byName;
};

inline QString FuzzInputText(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
