#include "core/PaKopfListe.h"

#include "platform/memtable/MemTable.h"

TvykPaKopfListe::TvykPaKopfListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                                 const QString& AWaagenName, const QString& ABereich,
                                 std::int32_t AUserId)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FdsPak(new TvykMemTable(this)),
      FsBereich(ABereich) {}

TvykPaKopfListe::~TvykPaKopfListe() = default;

bool TvykPaKopfListe::Load(TViewModus) {
    return false;
}

void TvykPaKopfListe::ClearFields() {}

void TvykPaKopfListe::SpeichernStatus(std::int32_t) {}

bool TvykPaKopfListe::DoLagerbuchen(std::int32_t, const QString&, bool, bool, std::int32_t&) {
    return false;
}

void TvykPaKopfListe::MakeDummyDaten() {}

std::int32_t TvykPaKopfListe::GetStatus() const {
    return 0;
}

void TvykPaKopfListe::FdsPakAfterScroll(TvykMemTable&) {}

void TvykPaKopfListe::ResetCurrentOrder() {}
