#include "core/PaPosListe.h"

#include "platform/memtable/MemTable.h"

TvykPaPosListe::TvykPaPosListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                               const QString& AWaagenName, const QString& ABereich,
                               std::int32_t AUserId, std::int32_t ALoIdNrAbgang)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FiLoIdNrAbgang(ALoIdNrAbgang),
      FsBereich(ABereich),
      FdsPap(new TvykMemTable(this)),
      FdsPapDruck(new TvykMemTable(this)) {}

TvykPaPosListe::~TvykPaPosListe() = default;

bool TvykPaPosListe::Load(std::int32_t, TViewModus) {
    return false;
}

void TvykPaPosListe::ClearPosDaten() {}

void TvykPaPosListe::ClearPos() {}

bool TvykPaPosListe::SucheArtikel(const QString&, const QString&, std::int32_t) {
    return false;
}

void TvykPaPosListe::CalcToleranz() {}

bool TvykPaPosListe::CheckToleranz(double, double&, QColor&) const {
    return false;
}

QString TvykPaPosListe::MakeWertEinh(double) const {
    return {};
}

QString TvykPaPosListe::MakeWertEinhDezimalstellen(double, std::int32_t) const {
    return {};
}

bool TvykPaPosListe::LockUnlockPosition(std::int32_t, std::int32_t, std::int32_t, bool, QString&) {
    return false;
}

bool TvykPaPosListe::SpeichernWiegung(double, double, double, std::int32_t, std::int32_t,
                                      std::int32_t, const QString&, std::int32_t&) {
    return false;
}

bool TvykPaPosListe::SpeichernKontrolleA(const QString&, const QString&, std::int32_t, std::int32_t,
                                         std::int32_t, std::int32_t, std::int32_t, double,
                                         std::int32_t&) {
    return false;
}

bool TvykPaPosListe::SpeichernKontrolleBC(std::int32_t, std::int32_t, std::int32_t&) {
    return false;
}

bool TvykPaPosListe::SpeichernKopfStatus(std::int32_t, std::int32_t&) {
    return false;
}

QString TvykPaPosListe::GetGebindeOffenKontrolliert(std::int32_t) const {
    return {};
}

void TvykPaPosListe::MakeDummyDaten() {}

QString TvykPaPosListe::Toleranzbereich() const {
    return {};
}

bool TvykPaPosListe::IsInBand(double) const {
    return false;
}
