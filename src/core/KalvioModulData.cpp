#include "core/KalvioModul.h"

#include "foundation/Trace.h"

// The production-data lists of the module.
class TKalvioModulLists {};

void TKalvioModulListsDeleter::operator()(TKalvioModulLists* lists) const {
    delete lists;
}

TvykPaKopfListe* TKalvioModul::PaKopfListe() const {
    return nullptr;
}

TvykPaPosListe* TKalvioModul::PaPosListe() const {
    return nullptr;
}

TvykPaPosDetailListe* TKalvioModul::PaPosDetailListe() const {
    return nullptr;
}

TvykLbsListe* TKalvioModul::LbsListe() const {
    return nullptr;
}

TvykLagerbestaende* TKalvioModul::Lagerbestaende() const {
    return nullptr;
}

void TKalvioModul::CreateData() {
    TInitializingScope initializing(*this);
    LoadEtiketten(true);
    FillWorkFlowTable();
}

namespace {

const QString kNotAvailable = QStringLiteral("Die Produktionsdaten sind nicht geladen.");

}  // namespace

TSpeichernWiegungResult TKalvioModul::SpeichernWiegung(double, double, double) {
    TSpeichernWiegungResult result;
    result.Info = kNotAvailable;
    return result;
}

bool TKalvioModul::SpeichernKontrolleA(const QString&, int, int, int, double, int& APakStatus) {
    APakStatus = 0;
    return false;
}

bool TKalvioModul::SpeichernKontrolleBC(int, int, int& APakStatus) {
    APakStatus = 0;
    return false;
}

bool TKalvioModul::DoLagerbuchen(int) {
    return false;
}

bool TKalvioModul::AutomaticKontrolle(int, TSpeichernWiegungResult&) {
    return false;
}
