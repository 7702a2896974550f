#include "core/KalvioModul.h"

// Label printing is not built in yet: every label operation reports that no
// template is loaded, so a weighing is saved but counts as printed without label.

class TKalvioModulLabels {};

void TKalvioModulLabelsDeleter::operator()(TKalvioModulLabels* labels) const {
    delete labels;
}

namespace {

TvykFunctionResult NoTemplate() {
    return TvykFunctionResult::Failed(QStringLiteral("Keine Etikettenvorlage geladen."));
}

}  // namespace

TvykFunctionResult TKalvioModul::LoadEtiketten(bool) {
    return NoTemplate();
}

TvykFunctionResult TKalvioModul::PrepareReport(const QString&) {
    return NoTemplate();
}

void TKalvioModul::PreparePrintDataSource(bool) {}

TvykFunctionResult TKalvioModul::DruckWiegeEtikett(int, int) {
    return NoTemplate();
}

TvykFunctionResult TKalvioModul::DruckKontrollEtikett() {
    return NoTemplate();
}

TvykFunctionResult TKalvioModul::DesignReportWiegeEtikett() {
    return NoTemplate();
}

TvykFunctionResult TKalvioModul::DesignReportKontrollEtikett() {
    return NoTemplate();
}

TvykFunctionResult TKalvioModul::SaveReport() {
    return NoTemplate();
}

void TKalvioModul::MakeDummyDaten() {}
