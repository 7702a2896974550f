// A server answer with datasets in XML, read into a table with no fields yet
// (the answer's field list defines them) and into one with a field already set.
#include "appserver/AppServerHelper.h"
#include "platform/memtable/MemTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TvykMemTable fresh;
    TvykMemTable named;
    TvykDatasetNodeItem first;
    first.Dataset = &fresh;
    TvykDatasetNodeItem byName;
    byName.NodeName = QStringLiteral("Lager");
    byName.Dataset = &named;
    TvykAppServerHelper::XMLStringToDataSet(text, {first, byName});
    return 0;
}
