/*
 * Builds line lists for choice fields, either pairing keys with captions by index or chaining
 * captions through AddToStringAuchLeer.
 */
#include "foundation/TypeHelper.h"

#include "foundation/StringFunctions.h"

namespace {
const QString kLineBreak = QStringLiteral("\r\n");
}

QString TvykTypeHelper::GetF2ListFromEnumStrings(const QStringList& AKz,
                                                 const QStringList& ABezeichnung) {
    QStringList lines;
    for (qsizetype i = 0; i < AKz.size(); ++i) {
        // Both texts go into one arg() call, so a "%2" inside a key is not taken for a
        // placeholder. value(i) yields an empty text past the end.
        lines.append(QStringLiteral("%1=%2").arg(AKz[i], ABezeichnung.value(i)));
    }
    return lines.join(kLineBreak);
}

QString TvykTypeHelper::GetF2BezListFromEnumStrings(const QStringList& ABezeichnungen) {
    QString result;
    for (const QString& caption : ABezeichnungen) {
        result = TvykStringFunctions::AddToStringAuchLeer(result, caption, kLineBreak);
    }
    return result;
}
