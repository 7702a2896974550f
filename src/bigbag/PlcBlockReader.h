#pragma once

#include "bigbag/BigBagLog.h"
#include "bigbag/SSDB_PLS_SND.h"
#include "platform/opcua/UaClient.h"

// How a read step ended: no values (no connection, a service fault, an error
// in an event handler), some nodes read bad, or every value read good.
enum class TvykPlcBlockRead { Failed, SomeBad, AllGood };

// The read step of a PLC cycle: one Read of the 28 PLC-to-terminal variables;
// good values are stored into the image in list order (so that the events one
// value raises run before the next is stored), bad ones are reported.
class TvykPlcBlockReader {
public:
    TvykPlcBlockReader(IvykUaClient& client, TvykBigBagLog log)
        : m_client(client), m_log(std::move(log)) {}

    // Failed when the step ended early; that is written to the trace and the
    // values not yet stored are dropped.
    TvykPlcBlockRead ReadBlock(TvykSSDB_PLS_SND& image);

private:
    IvykUaClient& m_client;
    TvykBigBagLog m_log;
};
