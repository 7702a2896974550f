#include "terminal/PapGridModel.h"

#include "core/ScanRules.h"

namespace {

bool IsMenge(const QString& AFieldName) {
    return AFieldName == QLatin1String("menge_wiegung") ||
           AFieldName == QLatin1String("papd_menge") ||
           AFieldName == QLatin1String("menge_wiegung_offen");
}

}  // namespace

TPapGridModel::TPapGridModel(QObject* AParent) : TvykMemTableModel(AParent) {
    SetColumns({
        {QStringLiteral("pap_pos"), QStringLiteral("Pos"), {}},
        {QStringLiteral("pap_artnr"), QStringLiteral("Artikel-Nr"), {}},
        {QStringLiteral("artbez"), QStringLiteral("Artikelbezeichnung"), {}},
        {QStringLiteral("lp_kz"), QStringLiteral("LP-Kz"), {}},
        {QStringLiteral("menge_wiegung"), QStringLiteral("Menge"), {}},
        {QStringLiteral("papd_menge"), QStringLiteral("Abgewogen"), {}},
        {QStringLiteral("menge_wiegung_offen"), QStringLiteral("Verbleibend"), {}},
        {QStringLiteral("artmerkmal"), QStringLiteral("Merkm."), {}},
    });
}

QString TPapGridModel::DisplayText(int ARow, int AColumn, const QVariant& AValue) const {
    if (!IsMenge(FieldName(AColumn)) || DataSet() == nullptr) {
        return TvykMemTableModel::DisplayText(ARow, AColumn, AValue);
    }
    const int einh = DataSet()->FindField(QStringLiteral("art_einh"));
    const QString unit = einh >= 0 ? CellValue(ARow, einh).toString() : QString();
    return FormatMenge(AValue.toDouble()) + QLatin1Char(' ') + unit;
}
