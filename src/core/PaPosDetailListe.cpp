#include "core/PaPosDetailListe.h"

#include "platform/memtable/MemTable.h"

TvykPaPosDetailListe::TvykPaPosDetailListe(QObject* AOwner, const QString& AHost,
                                           const QString& AMandant, const QString& AWaagenName,
                                           std::int32_t AUserId)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FdsPapdBC(new TvykMemTable(this)),
      FdsPapdA(new TvykMemTable(this)) {}

TvykPaPosDetailListe::~TvykPaPosDetailListe() = default;

bool TvykPaPosDetailListe::Load(std::int32_t) {
    return false;
}

bool TvykPaPosDetailListe::SpeichernToPapdBC(std::int32_t) {
    return false;
}

void TvykPaPosDetailListe::SpeichernToPapdA(const QString&, std::int32_t, std::int32_t,
                                            std::int32_t) {}

std::int32_t TvykPaPosDetailListe::GetGanzeEinheitenKontrolliert(std::int32_t) const {
    return 0;
}

QString TvykPaPosDetailListe::GetMengeOffenKontrolliert(std::int32_t) const {
    return {};
}

void TvykPaPosDetailListe::MakeDummyDaten() {}

TvykRowFilter TvykPaPosDetailListe::WiegungenFilter() {
    return {};
}

TvykRowFilter TvykPaPosDetailListe::WiegungFilter(std::int32_t) {
    return {};
}

void TvykPaPosDetailListe::SetWiegungenFilter() {}
