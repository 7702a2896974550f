#include "core/DummyRecord.h"

#include "platform/memtable/MemTable.h"

void vykSetFieldIfPresent(TvykMemTable& ATable, const QString& AFieldName, const QVariant& AValue) {
    const int field = ATable.FindField(AFieldName);
    if (field < 0) {
        return;
    }
    try {
        ATable.SetValue(field, AValue);
    } catch (const TvykDataSetError&) {
        // A sample value that does not fit the server's field type is left out.
    }
}

void vykAppendRowIfPresent(TvykMemTable& ATable, const TvykFieldValues& AValues) {
    ATable.Append();
    for (const auto& [name, value] : AValues) {
        vykSetFieldIfPresent(ATable, name, value);
    }
    ATable.Post();
}
