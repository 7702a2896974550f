// The server's answer envelope, XML or JSON, as the command layer reads it.
#include "appserver/AppServerHelper.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TvykAppServerHelper::ParseCommandResult(text);
    return 0;
}
