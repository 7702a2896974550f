#include "core/AppServerDataList.h"

#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

TAppServerDataList::TAppServerDataList(QObject* AOwner, const QString& AHost,
                                       const QString& AMandant, const QString& AWaagenName,
                                       std::int32_t AUserId)
    : QObject(AOwner),
      FHost(AHost),
      FMandant(AMandant),
      FUserId(AUserId),
      FWaagenName(AWaagenName) {}

TAppServerDataList::~TAppServerDataList() = default;

bool TAppServerDataList::DoAppServerCmd(const QString&, TvykASCmdType, const TvykCmdParamList&,
                                        TvykAppServerCmdResult&) {
    return false;
}

bool TAppServerDataList::DoAppServerCmdToDataSet(const QString&, TvykASCmdType,
                                                 const TvykCmdParamList&, TvykMemTable*) {
    return false;
}

const TvykTraceChannel& TAppServerDataList::Trace() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

void TAppServerDataList::DiscardFailedLoad(TvykMemTable&, const QString&) {}

TvykAppServerCmdParams TAppServerDataList::MakeCmdParams(const QString&, TvykASCmdType,
                                                         const TvykCmdParamList&) const {
    return {};
}
