#pragma once

#include "core/AppServerDataList.h"

#include <QString>

#include <cstdint>

class TvykMemTable;

// Stock per storage place of one storage location, the fixed storage place of an
// article, and the three stock corrections of the BigBag station.
class TvykLagerbestaende : public TAppServerDataList {
    Q_OBJECT

public:
    TvykLagerbestaende(QObject* AOwner, const QString& AHost, const QString& AMandant,
                       const QString& AWaagenName, std::int32_t AUserId);
    ~TvykLagerbestaende() override;

    // Loads the stock rows of storage location ALoIdNr.
    bool Load(std::int32_t ALoIdNr);
    // The fixed storage place of AArtikelNr in ALoIdNr (the first one listed); 0 when
    // none or when the query failed.
    std::int32_t GetLagerplatz4ArtikelNrInLagerort(const QString& AArtikelNr, std::int32_t ALoIdNr);
    // Manual issue of AMengeUmbuchen from a batch.
    bool DoArtikelManuellAbbuchen(std::int32_t ALzrIdNr, std::int32_t ALbsIdNr,
                                  std::int32_t ALoIdNr, std::int32_t ALpIdNr,
                                  double AMengeUmbuchen);
    // Transfer of AMengeUmbuchen of a batch from (ALoIdNr, ALpIdNr) to
    // (ALoIdNrUmbuchen, ALpIdNrUmbuchen).
    bool DoArtikelUmbuchen(std::int32_t ALzrIdNr, std::int32_t ALbsIdNr, std::int32_t ALoIdNr,
                           std::int32_t ALpIdNr, std::int32_t ALoIdNrUmbuchen,
                           std::int32_t ALpIdNrUmbuchen, double AMengeUmbuchen);
    // Corrects a batch's quantity by AMenge, which the server adds to its free
    // stock (an overdose is booked onto the stock before the weighing).
    bool DoBestandKorrigieren(std::int32_t ALzrIdNr, std::int32_t ALbsIdNr, double AMenge);

    TvykMemTable* GetdsLagerbestaende() const { return FdsLagerbestaende; }
    TvykMemTable* dsLagerbestaende() const { return FdsLagerbestaende; }
    TvykMemTable* dsFixerLagerplatz() const { return FdsFixerLagerplatz; }

private:
    TvykMemTable* FdsFixerLagerplatz = nullptr;  // owned through the QObject tree
    TvykMemTable* FdsLagerbestaende = nullptr;   // owned through the QObject tree
};
