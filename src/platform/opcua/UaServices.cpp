#include "platform/opcua/UaServices.h"

#include <QRandomGenerator>

namespace UaServices {

namespace {

constexpr std::int32_t kApplicationTypeClient = 1;
constexpr std::int32_t kMessageSecurityModeNone = 1;
constexpr std::int32_t kUserTokenTypeAnonymous = 0;
constexpr std::uint32_t kMaxResponseMessageSize = 4 * 1024 * 1024;

void WriteTypeId(TvykUaBinaryWriter& writer, std::uint32_t typeId) {
    writer.WriteNodeId(TvykUaNodeId::Numeric(0, typeId));
}

void WriteLocalizedText(TvykUaBinaryWriter& writer, const QString& text) {
    writer.WriteUInt8(0x02);
    writer.WriteString(text);
}

void WriteNullSignatureData(TvykUaBinaryWriter& writer) {
    writer.WriteString(QString());  // algorithm
    writer.WriteNullByteString();   // signature
}

TvykUaResult DecodeResult(const TvykUaBinaryReader& reader) {
    return reader.Ok() ? TvykUaResult::Good()
                       : TvykUaResult::Bad(UaStatus::BadDecodingError,
                                           QStringLiteral("Invalid response: ") + reader.Error());
}

void SkipApplicationDescription(TvykUaBinaryReader& reader) {
    reader.ReadString();         // applicationUri
    reader.ReadString();         // productUri
    reader.ReadLocalizedText();  // applicationName
    reader.ReadInt32();          // applicationType
    reader.ReadString();         // gatewayServerUri
    reader.ReadString();         // discoveryProfileUri
    const std::int32_t urls = reader.ReadArrayLength(4);
    for (std::int32_t i = 0; i < urls && reader.Ok(); ++i) {
        reader.ReadString();
    }
}

// Reads one EndpointDescription and notes its anonymous token when the endpoint
// has no security.
void ReadEndpoint(TvykUaBinaryReader& reader, CreateSessionResponse* response) {
    reader.ReadString();  // endpointUrl
    SkipApplicationDescription(reader);
    reader.ReadByteString();  // serverCertificate
    const std::int32_t securityMode = reader.ReadInt32();
    const QString policyUri = reader.ReadString();
    const bool unsecured =
        securityMode == kMessageSecurityModeNone && policyUri == QLatin1String(kSecurityPolicyNone);
    const std::int32_t tokens = reader.ReadArrayLength(4 + 4 + 4 + 4 + 4);
    for (std::int32_t i = 0; i < tokens && reader.Ok(); ++i) {
        const QString policyId = reader.ReadString();
        const std::int32_t tokenType = reader.ReadInt32();
        reader.ReadString();  // issuedTokenType
        reader.ReadString();  // issuerEndpointUrl
        reader.ReadString();  // securityPolicyUri
        if (unsecured && tokenType == kUserTokenTypeAnonymous && !response->OffersAnonymous) {
            response->OffersAnonymous = true;
            response->AnonymousPolicyId = policyId;
        }
    }
    reader.ReadString();  // transportProfileUri
    reader.ReadUInt8();   // securityLevel
}

}  // namespace

void WriteRequestHeader(TvykUaBinaryWriter& writer, const RequestHeader& header) {
    writer.WriteNodeId(header.AuthenticationToken);
    writer.WriteDateTime(QDateTime::currentDateTimeUtc());
    writer.WriteUInt32(header.RequestHandle);
    writer.WriteUInt32(0);          // returnDiagnostics
    writer.WriteString(QString());  // auditEntryId
    writer.WriteUInt32(header.TimeoutHintMs);
    writer.WriteNullExtensionObject();
}

TvykUaStatusCode ReadResponseHeader(TvykUaBinaryReader& reader) {
    reader.ReadDateTime();
    reader.ReadUInt32();  // requestHandle
    const TvykUaStatusCode serviceResult = reader.ReadUInt32();
    reader.SkipDiagnosticInfo();
    const std::int32_t strings = reader.ReadArrayLength(4);
    for (std::int32_t i = 0; i < strings && reader.Ok(); ++i) {
        reader.ReadString();
    }
    reader.ReadExtensionObject();
    return serviceResult;
}

TvykUaResult ReadResponseStart(TvykUaBinaryReader& reader, std::uint32_t expectedType) {
    const TvykUaNodeId type = reader.ReadNodeId();
    const TvykUaStatusCode serviceResult = ReadResponseHeader(reader);
    if (!reader.Ok()) {
        return DecodeResult(reader);
    }
    if (type == TvykUaNodeId::Numeric(0, kServiceFault)) {
        return TvykUaResult::Bad(
            vykUaIsGood(serviceResult) ? UaStatus::BadUnexpectedError : serviceResult,
            QStringLiteral("Service fault: ") + vykUaStatusText(serviceResult));
    }
    if (type != TvykUaNodeId::Numeric(0, expectedType)) {
        return TvykUaResult::Bad(
            UaStatus::BadDecodingError,
            QStringLiteral("Unexpected response type %1").arg(type.ToString()));
    }
    if (!vykUaIsGood(serviceResult)) {
        return TvykUaResult::Bad(serviceResult);
    }
    return TvykUaResult::Good();
}

QByteArray Encode(const OpenSecureChannelRequest& request) {
    TvykUaBinaryWriter writer;
    WriteTypeId(writer, kOpenSecureChannelRequest);
    WriteRequestHeader(writer, request.Header);
    writer.WriteUInt32(0);  // clientProtocolVersion
    writer.WriteInt32(request.Renew ? 1 : 0);
    writer.WriteInt32(kMessageSecurityModeNone);
    writer.WriteByteString(QByteArray(""));  // clientNonce: none without security
    writer.WriteUInt32(request.RequestedLifetimeMs);
    return writer.TakeData();
}

TvykUaResult DecodeOpenSecureChannelResponse(TvykUaBinaryReader& reader,
                                             ChannelSecurityToken* token) {
    TvykUaResult result = ReadResponseStart(reader, kOpenSecureChannelResponse);
    if (!result.IsGood()) {
        return result;
    }
    reader.ReadUInt32();  // serverProtocolVersion
    token->ChannelId = reader.ReadUInt32();
    token->TokenId = reader.ReadUInt32();
    reader.ReadDateTime();  // createdAt
    token->RevisedLifetimeMs = reader.ReadUInt32();
    reader.ReadByteString();  // serverNonce
    return DecodeResult(reader);
}

QByteArray EncodeCloseSecureChannelRequest(const RequestHeader& header) {
    TvykUaBinaryWriter writer;
    WriteTypeId(writer, kCloseSecureChannelRequest);
    WriteRequestHeader(writer, header);
    return writer.TakeData();
}

QByteArray Encode(const CreateSessionRequest& request) {
    TvykUaBinaryWriter writer;
    WriteTypeId(writer, kCreateSessionRequest);
    WriteRequestHeader(writer, request.Header);
    // clientDescription
    writer.WriteString(request.ApplicationUri);
    writer.WriteString(request.ApplicationUri);  // productUri
    WriteLocalizedText(writer, request.ApplicationName);
    writer.WriteInt32(kApplicationTypeClient);
    writer.WriteString(QString());  // gatewayServerUri
    writer.WriteString(QString());  // discoveryProfileUri
    writer.WriteInt32(0);           // discoveryUrls
    writer.WriteString(QString());  // serverUri
    writer.WriteString(request.EndpointUrl);
    writer.WriteString(request.SessionName);
    QByteArray nonce(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()),
                                          nonce.size() / 4);
    writer.WriteByteString(nonce);
    writer.WriteNullByteString();  // clientCertificate
    writer.WriteDouble(request.RequestedSessionTimeoutMs);
    writer.WriteUInt32(kMaxResponseMessageSize);
    return writer.TakeData();
}

TvykUaResult DecodeCreateSessionResponse(TvykUaBinaryReader& reader,
                                         CreateSessionResponse* response) {
    TvykUaResult result = ReadResponseStart(reader, kCreateSessionResponse);
    if (!result.IsGood()) {
        return result;
    }
    response->SessionId = reader.ReadNodeId();
    response->AuthenticationToken = reader.ReadNodeId();
    response->RevisedSessionTimeoutMs = reader.ReadDouble();
    reader.ReadByteString();  // serverNonce
    reader.ReadByteString();  // serverCertificate
    const std::int32_t endpoints = reader.ReadArrayLength(16);
    for (std::int32_t i = 0; i < endpoints && reader.Ok(); ++i) {
        ReadEndpoint(reader, response);
    }
    const std::int32_t certificates = reader.ReadArrayLength(8);
    for (std::int32_t i = 0; i < certificates && reader.Ok(); ++i) {
        reader.ReadByteString();
        reader.ReadByteString();
    }
    reader.ReadString();      // serverSignature.algorithm
    reader.ReadByteString();  // serverSignature.signature
    reader.ReadUInt32();      // maxRequestMessageSize
    return DecodeResult(reader);
}

QByteArray EncodeActivateSessionRequest(const RequestHeader& header,
                                        const QString& anonymousPolicyId) {
    TvykUaBinaryWriter writer;
    WriteTypeId(writer, kActivateSessionRequest);
    WriteRequestHeader(writer, header);
    WriteNullSignatureData(writer);  // clientSignature
    writer.WriteInt32(0);            // clientSoftwareCertificates
    writer.WriteInt32(0);            // localeIds
    TvykUaBinaryWriter token;
    token.WriteString(anonymousPolicyId);
    writer.WriteExtensionObject(
        {TvykUaNodeId::Numeric(0, kAnonymousIdentityToken), 1, token.TakeData()});
    WriteNullSignatureData(writer);  // userTokenSignature
    return writer.TakeData();
}

TvykUaResult DecodeActivateSessionResponse(TvykUaBinaryReader& reader) {
    TvykUaResult result = ReadResponseStart(reader, kActivateSessionResponse);
    if (!result.IsGood()) {
        return result;
    }
    reader.ReadByteString();  // serverNonce
    const std::int32_t results = reader.ReadArrayLength(4);
    for (std::int32_t i = 0; i < results && reader.Ok(); ++i) {
        reader.ReadUInt32();
    }
    const std::int32_t diagnostics = reader.ReadArrayLength(1);
    for (std::int32_t i = 0; i < diagnostics && reader.Ok(); ++i) {
        reader.SkipDiagnosticInfo();
    }
    return DecodeResult(reader);
}

QByteArray EncodeCloseSessionRequest(const RequestHeader& header) {
    TvykUaBinaryWriter writer;
    WriteTypeId(writer, kCloseSessionRequest);
    WriteRequestHeader(writer, header);
    writer.WriteBoolean(true);  // deleteSubscriptions
    return writer.TakeData();
}

QByteArray EncodeReadRequest(const RequestHeader& header, double maxAgeMs,
                             TvykUaTimestampsToReturn timestamps,
                             const std::vector<TvykUaReadValueId>& nodes) {
    TvykUaBinaryWriter writer;
    WriteTypeId(writer, kReadRequest);
    WriteRequestHeader(writer, header);
    writer.WriteDouble(maxAgeMs);
    writer.WriteInt32(static_cast<std::int32_t>(timestamps));
    writer.WriteInt32(static_cast<std::int32_t>(nodes.size()));
    for (const TvykUaReadValueId& node : nodes) {
        writer.WriteNodeId(node.NodeId);
        writer.WriteUInt32(node.AttributeId);
        writer.WriteString(QString());  // indexRange
        writer.WriteQualifiedName(0, QString());
    }
    return writer.TakeData();
}

TvykUaResult DecodeReadResponse(TvykUaBinaryReader& reader, std::vector<TvykUaDataValue>* values) {
    TvykUaResult result = ReadResponseStart(reader, kReadResponse);
    if (!result.IsGood()) {
        return result;
    }
    const std::int32_t count = reader.ReadArrayLength(1);
    values->clear();
    values->reserve(count);
    for (std::int32_t i = 0; i < count && reader.Ok(); ++i) {
        values->push_back(reader.ReadDataValue());
    }
    const std::int32_t diagnostics = reader.ReadArrayLength(1);
    for (std::int32_t i = 0; i < diagnostics && reader.Ok(); ++i) {
        reader.SkipDiagnosticInfo();
    }
    result = DecodeResult(reader);
    if (!result.IsGood()) {
        values->clear();
    }
    return result;
}

bool EncodeWriteRequest(const RequestHeader& header, const TvykUaNodeId& node,
                        std::uint32_t attributeId, const TvykUaVariant& value, QByteArray* out,
                        QString* error) {
    TvykUaBinaryWriter writer;
    WriteTypeId(writer, kWriteRequest);
    WriteRequestHeader(writer, header);
    writer.WriteInt32(1);
    writer.WriteNodeId(node);
    writer.WriteUInt32(attributeId);
    writer.WriteString(QString());  // indexRange
    if (!writer.WriteDataValue(value, error)) {
        return false;
    }
    *out = writer.TakeData();
    return true;
}

TvykUaResult DecodeWriteResponse(TvykUaBinaryReader& reader,
                                 std::vector<TvykUaStatusCode>* results) {
    TvykUaResult result = ReadResponseStart(reader, kWriteResponse);
    if (!result.IsGood()) {
        return result;
    }
    const std::int32_t count = reader.ReadArrayLength(4);
    results->clear();
    for (std::int32_t i = 0; i < count && reader.Ok(); ++i) {
        results->push_back(reader.ReadUInt32());
    }
    const std::int32_t diagnostics = reader.ReadArrayLength(1);
    for (std::int32_t i = 0; i < diagnostics && reader.Ok(); ++i) {
        reader.SkipDiagnosticInfo();
    }
    return DecodeResult(reader);
}

}  // namespace UaServices
