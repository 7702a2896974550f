// Service responses of an OPC UA server: the first byte picks the decoder, the
// rest is the response body.
#include "platform/opcua/UaServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no decoder to pick, and size - 1 below would wrap around.
    if (size == 0) {
        return 0;
    }
    // The body starts after the selector byte. The view copies nothing and points into data, which
    // stays valid for this call.
    TvykUaBinaryReader reader(
        QByteArrayView(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
    // The remainder maps any byte to a decoder: 10 % 6 is 4, the write response, while 5 and 11
    // reach the default branch.
    switch (data[0] % 6) {
        case 0: {
            UaServices::ChannelSecurityToken token;
            UaServices::DecodeOpenSecureChannelResponse(reader, &token);
            break;
        }
        case 1: {
            UaServices::CreateSessionResponse response;
            UaServices::DecodeCreateSessionResponse(reader, &response);
            break;
        }
        case 2:
            UaServices::DecodeActivateSessionResponse(reader);
            break;
        case 3: {
            std::vector<TvykUaDataValue> values;
            UaServices::DecodeReadResponse(reader, &values);
            for (const TvykUaDataValue& value : values) {
                // A data value may come without a value, so it is tested before use.
                if (value.Value) {
                    value.Value->ValueRank();
                }
            }
            break;
        }
        case 4: {
            std::vector<TvykUaStatusCode> results;
            UaServices::DecodeWriteResponse(reader, &results);
            break;
        }
        default:
            reader.ReadDataValue();
            reader.ReadExtensionObject();
            reader.SkipDiagnosticInfo();
            break;
    }
    return 0;
}
