#pragma once

#include "platform/opcua/UaBinary.h"
#include "platform/opcua/UaStatusCode.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// Encoding and decoding of the service messages this client exchanges. Each
// request body starts with the binary encoding id of its type; each decoder
// expects the reader placed behind the response's type id.
namespace UaServices {

// Binary encoding ids (namespace 0) of the service types.
enum TypeId : std::uint32_t {
    kServiceFault = 397,
    kAnonymousIdentityToken = 321,
    kOpenSecureChannelRequest = 446,
    kOpenSecureChannelResponse = 449,
    kCloseSecureChannelRequest = 452,
    kCreateSessionRequest = 461,
    kCreateSessionResponse = 464,
    kActivateSessionRequest = 467,
    kActivateSessionResponse = 470,
    kCloseSessionRequest = 473,
    kCloseSessionResponse = 476,
    kReadRequest = 631,
    kReadResponse = 634,
    kWriteRequest = 673,
    kWriteResponse = 676,
};

inline constexpr const char* kSecurityPolicyNone =
    "http://opcfoundation.org/UA/SecurityPolicy#None";

struct RequestHeader {
    TvykUaNodeId AuthenticationToken;
    std::uint32_t RequestHandle = 0;
    std::uint32_t TimeoutHintMs = 0;
};

void WriteRequestHeader(TvykUaBinaryWriter& writer, const RequestHeader& header);
// Reads the response header; returns its service result.
TvykUaStatusCode ReadResponseHeader(TvykUaBinaryReader& reader);

// Reads a response body's type id and header. A ServiceFault, a different type
// or a bad service result gives a bad result; otherwise the reader stands at the
// response's first field.
TvykUaResult ReadResponseStart(TvykUaBinaryReader& reader, std::uint32_t expectedType);

// OpenSecureChannel -------------------------------------------------------------

struct OpenSecureChannelRequest {
    RequestHeader Header;
    bool Renew = false;
    std::uint32_t RequestedLifetimeMs = 0;
};
QByteArray Encode(const OpenSecureChannelRequest& request);

struct ChannelSecurityToken {
    std::uint32_t ChannelId = 0;
    std::uint32_t TokenId = 0;
    std::uint32_t RevisedLifetimeMs = 0;
};
TvykUaResult DecodeOpenSecureChannelResponse(TvykUaBinaryReader& reader,
                                             ChannelSecurityToken* token);

QByteArray EncodeCloseSecureChannelRequest(const RequestHeader& header);

// Sessions ---------------------------------------------------------------------

struct CreateSessionRequest {
    RequestHeader Header;
    QString ApplicationName;
    QString ApplicationUri;
    QString EndpointUrl;
    QString SessionName;
    double RequestedSessionTimeoutMs = 60000;
};
QByteArray Encode(const CreateSessionRequest& request);

struct CreateSessionResponse {
    TvykUaNodeId SessionId;
    TvykUaNodeId AuthenticationToken;
    double RevisedSessionTimeoutMs = 0;
    // Policy id of the anonymous user token of an endpoint without security;
    // empty when the server offers none.
    QString AnonymousPolicyId;
    bool OffersAnonymous = false;
};
TvykUaResult DecodeCreateSessionResponse(TvykUaBinaryReader& reader,
                                         CreateSessionResponse* response);

QByteArray EncodeActivateSessionRequest(const RequestHeader& header,
                                        const QString& anonymousPolicyId);
TvykUaResult DecodeActivateSessionResponse(TvykUaBinaryReader& reader);

QByteArray EncodeCloseSessionRequest(const RequestHeader& header);

// Attribute services -------------------------------------------------------------

QByteArray EncodeReadRequest(const RequestHeader& header, double maxAgeMs,
                             TvykUaTimestampsToReturn timestamps,
                             const std::vector<TvykUaReadValueId>& nodes);
TvykUaResult DecodeReadResponse(TvykUaBinaryReader& reader, std::vector<TvykUaDataValue>* values);

// One WriteValue; false with a reason when the value cannot be encoded.
bool EncodeWriteRequest(const RequestHeader& header, const TvykUaNodeId& node,
                        std::uint32_t attributeId, const TvykUaVariant& value, QByteArray* out,
                        QString* error);
TvykUaResult DecodeWriteResponse(TvykUaBinaryReader& reader,
                                 std::vector<TvykUaStatusCode>* results);

}  // namespace UaServices
