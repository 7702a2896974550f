// A label template file as the label engine reads it.
#include "platform/report/LabelTemplate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TvykLabelTemplate result;
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (TvykLabelTemplate::FromJson(json, result).Success) {
        TvykLabelTemplate again;
        TvykLabelTemplate::FromJson(result.ToJson(), again);
    }
    return 0;
}
