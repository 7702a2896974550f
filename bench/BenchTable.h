/*
 * Fills a table with predictable test data, so that benchmark runs work on the same content. The
 * field definitions are added first, the table is opened, and then each row is appended, given a
 * value in every field and posted. Each value is computed from the row and field index alone.
 */
#pragma once

#include "platform/memtable/MemTable.h"

#include <QDateTime>

// The table the dataset benchmarks read and write: 20 fields (five each of text,
// integer and float, four date-times, one Boolean) and the given number of rows.
inline void MakeBenchTable(TvykMemTable& table, int rows) {
    const TFieldType types[] = {TFieldType::ftString, TFieldType::ftInteger, TFieldType::ftFloat,
                                TFieldType::ftDateTime};
    for (int f = 0; f < 20; ++f) {
        // The first 19 fields cycle through the four types, so date-time gets only 3, 7, 11 and
        // 15; field 19 is the Boolean.
        const TFieldType type = f == 19 ? TFieldType::ftBoolean : types[f % 4];
        table.AddFieldDef(QStringLiteral("Feld%1").arg(f + 1), type,
                          type == TFieldType::ftString ? 40 : 0);
    }
    table.Open();
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int r = 0; r < rows; ++r) {
        table.Append();
        for (int f = 0; f < 20; ++f) {
            switch (table.FieldDefs()[f].DataType) {
                case TFieldType::ftString:
                    table.SetValue(f, QStringLiteral("Artikel %1 Charge L-%2").arg(r).arg(f));
                    break;
                case TFieldType::ftInteger:
                    table.SetValue(f, r * 20 + f);
                    break;
                case TFieldType::ftFloat:
                    table.SetValue(f, r * 0.125 + f);
                    break;
                case TFieldType::ftDateTime:
                    // Row 2 field 3 becomes 08:02:03, one minute per row plus the field index in
                    // seconds.
                    table.SetValue(f, start.addSecs(r * 60 + f));
                    break;
                default:
                    table.SetValue(f, r % 2 == 0);
                    break;
            }
        }
        table.Post();
    }
}
