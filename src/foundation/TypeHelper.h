#pragma once

#include <QString>
#include <QStringList>

// Key=value lists for choice fields, one entry per line (CR LF).
class TvykTypeHelper {
public:
    TvykTypeHelper() = delete;

    // "key=caption" for each index of AKz; an index without a caption gets an
    // empty caption.
    static QString GetF2ListFromEnumStrings(const QStringList& AKz,
                                            const QStringList& ABezeichnung);
    // The captions joined by CR LF as AddToStringAuchLeer joins them.
    static QString GetF2BezListFromEnumStrings(const QStringList& ABezeichnungen);
};
