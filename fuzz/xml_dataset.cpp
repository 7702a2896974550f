// A server answer with datasets in XML, read into fresh tables both ways the
// program reads one: from its text, and as the command layer does, from its bytes
// parsed in place (with the search for a compact dataset over those bytes).
#include "DatasetTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        FuzzDatasetTargets targets;
        TvykAppServerHelper::XMLStringToDataSet(FuzzInputText(data, size), targets.Slots());
    }
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype start = TvykAppServerHelper::AnswerStart(bytes);
    TvykAppServerCmdResult answer;
    answer.SetXmlAnswer(TvykAppServerHelper::ParseXmlAnswer(std::move(bytes), start));
    if (answer.FXml) {
        FuzzDatasetTargets targets;
        TvykAppServerHelper::ReadDatasets(answer, targets.Slots());
    }
    return 0;
}
