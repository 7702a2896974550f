/*
 * Registers the trace channel "Pesora" with the trace library's light yellow.
 */
#include "core/ConstTypes.h"

#include "foundation/Trace.h"

void AddPesoraTraceChannel() {
    TvykTrace::AddChannel(QStringLiteral("Pesora"), TvykTrace::kLightYellow);
}
