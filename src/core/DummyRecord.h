#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TvykMemTable;

// Sets a field of the record being edited when the table has a field of that name
// and the value fits it; otherwise the field stays empty. For the sample rows of
// the label designer, whose tables take the structure the server gave them.
void vykSetFieldIfPresent(TvykMemTable& ATable, const QString& AFieldName, const QVariant& AValue);

// Field names with their values, in order: one row to append, or a sample row.
using TvykFieldValues = QList<QPair<QString, QVariant>>;

// Appends one row to the open ATable with those of AValues it has fields for, and posts it.
void vykAppendRowIfPresent(TvykMemTable& ATable, const TvykFieldValues& AValues);
