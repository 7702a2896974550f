/*
 * Asks the application server for stock per storage place and for an article's fixed place, and
 * sends it three kinds of stock posting. The two queries write into separate in-memory tables, so
 * looking up a fixed place leaves the loaded stock rows alone. The postings carry their data in a
 * parameter list and hand back just a success flag. They do not touch either table, so a view
 * shows a posting's effect after another Load.
 */
#include "core/Lagerbestaende.h"

#include "core/DatasetColumns.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

#include <optional>

// Both tables get this object as QObject parent and are deleted with it, which is why the
// destructor has nothing to free.
TvykLagerbestaende::TvykLagerbestaende(QObject* AOwner, const QString& AHost,
                                       const QString& AMandant, const QString& AWaagenName,
                                       std::int32_t AUserId)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FdsFixerLagerplatz(new TvykMemTable(this)),
      FdsLagerbestaende(new TvykMemTable(this)) {
    FdsFixerLagerplatz->setObjectName(QStringLiteral("dsFixerLagerplatz"));
    FdsLagerbestaende->setObjectName(QStringLiteral("dsLagerbestaende"));
}

TvykLagerbestaende::~TvykLagerbestaende() = default;

bool TvykLagerbestaende::Load(std::int32_t ALoIdNr) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykLagerbestaende.Load"));
    // The guard sits in an optional because it is taken only for a table that is already open, yet
    // has to last until the method returns. That way the cursor move or the discarding of a failed
    // load also happens before the views wake up.
    std::optional<TvykDisableControlsGuard> quiet;  // the views see only the finished load
    if (FdsLagerbestaende->Active()) {
        quiet.emplace(*FdsLagerbestaende);
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("LoIdNr"), ALoIdNr);
    params.Add(QStringLiteral("RefreshData"), true);
    const bool success = DoAppServerCmdToDataSet(QStringLiteral("GetLagerOrtBestandList"),
                                                 TvykASCmdType::ctXml, params, FdsLagerbestaende);
    if (success) {
        FdsLagerbestaende->First();
    } else {
        DiscardFailedLoad(*FdsLagerbestaende, QStringLiteral("TvykLagerbestaende.Load"));
    }
    return success;
}

// Returns 0 in three cases: the query failed, it listed no place, or the first row's place id is
// null, since a null value converts to 0. Callers cannot tell these cases apart.
std::int32_t TvykLagerbestaende::GetLagerplatz4ArtikelNrInLagerort(const QString& AArtikelNr,
                                                                   std::int32_t ALoIdNr) {
    TvykTraceScope scope(Trace(),
                         QStringLiteral("TvykLagerbestaende.GetLagerplatz4ArtikelNrInLagerort"));
    std::optional<TvykDisableControlsGuard> quiet;
    if (FdsFixerLagerplatz->Active()) {
        quiet.emplace(*FdsFixerLagerplatz);
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("LoIdNr"), ALoIdNr);
    params.Add(QStringLiteral("ArtikelNr"), AArtikelNr);
    std::int32_t place = 0;
    if (DoAppServerCmdToDataSet(QStringLiteral("GetLagerPlaetzeFixList"), TvykASCmdType::ctXml,
                                params, FdsFixerLagerplatz)) {
        if (!FdsFixerLagerplatz->IsEmpty()) {
            // The first row decides when several fixed places are listed, so the result depends on
            // the order in which the server sends them.
            FdsFixerLagerplatz->First();
            place = static_cast<std::int32_t>(
                FdsFixerLagerplatz->CurrentRecord().Value(LagerplatzColumns::lp_idnr).toLongLong());
        }
    } else {
        // A place of an earlier query must not pass for this article's.
        DiscardFailedLoad(*FdsFixerLagerplatz,
                          QStringLiteral("TvykLagerbestaende.GetLagerplatz4ArtikelNrInLagerort"));
    }
    return place;
}

// Sends the batch, its place and the quantity as one command. The numbers go out unchecked, so a
// zero or negative quantity reaches the server as given.
bool TvykLagerbestaende::DoArtikelManuellAbbuchen(std::int32_t ALzrIdNr, std::int32_t ALbsIdNr,
                                                  std::int32_t ALoIdNr, std::int32_t ALpIdNr,
                                                  double AMengeUmbuchen) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykLagerbestaende.DoArtikelManuellAbbuchen"));
    TvykCmdParamList params;
    params.Add(QStringLiteral("LzrIdnr"), ALzrIdNr);
    params.Add(QStringLiteral("LbsIdnr"), ALbsIdNr);
    params.Add(QStringLiteral("Menge"), AMengeUmbuchen);
    params.Add(QStringLiteral("LoIdNr"), ALoIdNr);
    params.Add(QStringLiteral("LpIdNr"), ALpIdNr);
    params.Add(QStringLiteral("Mode"), VYK_AS_CMD_MODES[2]);
    // The call needs a place for the answer, but its content is dropped here; the caller learns
    // only whether the command succeeded.
    TvykAppServerCmdResult result;
    return DoAppServerCmd(QStringLiteral("ArtikelManuellerAbgang"), TvykASCmdType::ctXml, params,
                          result);
}

// LoIdNr and LpIdNr name the source, the two names ending in Umbuchen the target. All four are
// plain integers, so swapped arguments compile and would reverse the transfer.
bool TvykLagerbestaende::DoArtikelUmbuchen(std::int32_t ALzrIdNr, std::int32_t ALbsIdNr,
                                           std::int32_t ALoIdNr, std::int32_t ALpIdNr,
                                           std::int32_t ALoIdNrUmbuchen,
                                           std::int32_t ALpIdNrUmbuchen, double AMengeUmbuchen) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykLagerbestaende.DoArtikelUmbuchen"));
    TvykCmdParamList params;
    params.Add(QStringLiteral("LzrIdnr"), ALzrIdNr);
    params.Add(QStringLiteral("LbsIdnr"), ALbsIdNr);
    params.Add(QStringLiteral("Menge"), AMengeUmbuchen);
    params.Add(QStringLiteral("LoIdNrUmbuchen"), ALoIdNrUmbuchen);
    params.Add(QStringLiteral("LpIdNrUmbuchen"), ALpIdNrUmbuchen);
    params.Add(QStringLiteral("LoIdNr"), ALoIdNr);
    params.Add(QStringLiteral("LpIdNr"), ALpIdNr);
    params.Add(QStringLiteral("Bestandsgenau"), true);
    params.Add(QStringLiteral("Mode"), VYK_AS_CMD_MODES[2]);
    TvykAppServerCmdResult result;
    return DoAppServerCmd(QStringLiteral("ArtikelUmbuchung"), TvykASCmdType::ctXml, params, result);
}

// AMenge is a difference and not the new total: with 100 in stock, passing 5 asks for 105. Unlike
// the two postings above, this command carries neither a storage place nor a mode.
bool TvykLagerbestaende::DoBestandKorrigieren(std::int32_t ALzrIdNr, std::int32_t ALbsIdNr,
                                              double AMenge) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykLagerbestaende.DoBestandKorrigieren"));
    TvykCmdParamList params;
    params.Add(QStringLiteral("LzrIdnr"), ALzrIdNr);
    params.Add(QStringLiteral("LbsIdnr"), ALbsIdNr);
    params.Add(QStringLiteral("Menge"), AMenge);
    TvykAppServerCmdResult result;
    return DoAppServerCmd(QStringLiteral("LagerbestandKorrigieren"), TvykASCmdType::ctXml, params,
                          result);
}
