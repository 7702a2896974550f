/*
 * Runs one read step: it queues the ids of the block's list, fetches them with a single ReadValues
 * call and hands the good values one by one to the image, whose setters raise their events inside
 * this loop. A standard exception, also one thrown by such a handler, ends the step as Failed.
 */
#include "bigbag/PlcBlockReader.h"

#include "bigbag/UaReader.h"
#include "foundation/Trace.h"

#include <stdexcept>

namespace {

const QString kTraceTitle = QStringLiteral("TvykWaageBigBag.DoOnChange");

}  // namespace

TvykPlcBlockRead TvykPlcBlockReader::ReadBlock(TvykSSDB_PLS_SND& image) {
    try {
        TMyReader reader(m_client);
        for (const QString& id : TvykSSDB_PLS_SND::ReadNodeIds()) {
            reader.NodesToRead.Add(id, kUaAttributeValue);
        }
        const TvykUaResult result = reader.ReadValues();
        if (!result.IsGood()) {
            TvykTrace::Main().LogError(kTraceTitle + QStringLiteral(": ") + result.Text());
            return TvykPlcBlockRead::Failed;
        }
        // One bad node does not stop the loop: the good ones are still stored, and the result
        // becomes SomeBad.
        bool allGood = true;
        for (auto& node : reader.NodesToRead) {
            if (node->IsGood()) {
                image.SetDaten(node->NodeIdText(), node->ToVariant());
                continue;
            }
            allGood = false;
            if (m_log) {
                m_log(TvykLogType::ltFehler,
                      node->NodeIdText() + QStringLiteral("->! ") + node->LastError());
            }
        }
        return allGood ? TvykPlcBlockRead::AllGood : TvykPlcBlockRead::SomeBad;
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(kTraceTitle, error);
        return TvykPlcBlockRead::Failed;
    }
}
