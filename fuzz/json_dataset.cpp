// A server answer with datasets in JSON, read into fresh tables.
#include "DatasetTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzDatasetTargets targets;
    TvykAppServerHelper::JsonStringToDataSet(FuzzInputText(data, size), targets.Slots());
    return 0;
}
