/*
 * Defines the columns of the positions grid and how their cells read. Quantity columns are
 * formatted as a number with the unit of the same row behind it; the other columns keep the base
 * model's text.
 */
#include "terminal/PapGridModel.h"

#include "core/DatasetColumns.h"
#include "core/ScanRules.h"

namespace {

bool IsMenge(const QString& AFieldName) {
    return AFieldName == PapColumns::menge_wiegung || AFieldName == PapColumns::papd_menge ||
           AFieldName == PapColumns::menge_wiegung_offen;
}

}  // namespace

TPapGridModel::TPapGridModel(QObject* AParent) : TvykMemTableModel(AParent) {
    SetColumns({
        {PapColumns::pap_pos, QStringLiteral("Pos"), {}},
        {PapColumns::pap_artnr, QStringLiteral("Artikel-Nr"), {}},
        {PapColumns::artbez, QStringLiteral("Artikelbezeichnung"), {}},
        {PapColumns::lp_kz, QStringLiteral("LP-Kz"), {}},
        {PapColumns::menge_wiegung, QStringLiteral("Menge"), {}},
        {PapColumns::papd_menge, QStringLiteral("Abgewogen"), {}},
        {PapColumns::menge_wiegung_offen, QStringLiteral("Verbleibend"), {}},
        {PapColumns::artmerkmal, QStringLiteral("Merkm."), {}},
    });
}

QString TPapGridModel::DisplayText(int ARow, int AColumn, const QVariant& AValue) const {
    // Without a data set there is no unit to look up, so the base text is used then too.
    if (!IsMenge(FieldName(AColumn)) || DataSet() == nullptr) {
        return TvykMemTableModel::DisplayText(ARow, AColumn, AValue);
    }
    // The unit is not a shown column, so it is looked up in the data set by name. If the field is
    // missing, the quantity ends with the blank.
    const int einh = DataSet()->FindField(PapColumns::art_einh);
    const QString unit = einh >= 0 ? CellValue(ARow, einh).toString() : QString();
    // A null value converts to 0 and is therefore formatted as a zero quantity.
    return FormatMenge(AValue.toDouble()) + QLatin1Char(' ') + unit;
}
