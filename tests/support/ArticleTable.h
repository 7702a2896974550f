/*
 * Helpers that give tests a small article table and fill it one posted record at a time;
 * MakeArticles() must come first.
 */
#pragma once

#include "platform/memtable/MemTable.h"

#include <QString>
#include <QVariant>

// A small open table of articles: "Nr" (Integer), "Name" (String 20), "Menge" (Float).
inline void MakeArticles(TvykMemTable& table) {
    table.AddFieldDef("Nr", TFieldType::ftInteger);
    table.AddFieldDef("Name", TFieldType::ftString, 20);
    table.AddFieldDef("Menge", TFieldType::ftFloat);
    table.Open();
}

// The new record becomes the current one. Without a quantity, "Menge" is set to an invalid
// QVariant.
inline void AddArticle(TvykMemTable& table, int nr, const QString& name, QVariant menge = {}) {
    table.Append();
    table.FieldByName("Nr").SetValue(nr);
    table.FieldByName("Name").SetValue(name);
    table.FieldByName("Menge").SetValue(menge);
    table.Post();
}
