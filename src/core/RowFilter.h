#pragma once

#include "platform/memtable/MemTable.h"

#include <QString>

#include <cstdint>

// A condition on the rows of a list's table: the predicate that decides and the
// text that the trace shows. Built only from field names and numbers, never
// parsed from text, so no value passes through a locale.
struct TvykRowFilter {
    QString Text;
    TvykRecordFilter Predicate;

    bool IsEmpty() const { return !Predicate; }
    bool Accepts(const TvykRecordRef& ARecord) const { return !Predicate || Predicate(ARecord); }

    // "<field> = <value>" for an integer field; a null value never matches.
    static TvykRowFilter IntegerEquals(const QString& AFieldName, std::int64_t AValue);
    // "<field> < <value>" for an integer field; a null value never matches.
    static TvykRowFilter IntegerBelow(const QString& AFieldName, std::int64_t AValue);
    // This condition and AOther: "<this> AND <other>".
    TvykRowFilter And(const TvykRowFilter& AOther) const;

    // Installs the condition as ATable's filter and switches filtering on (an empty
    // condition switches it off).
    void ApplyTo(TvykMemTable& ATable) const;
};
