#include "platform/opcua/UaStatusCode.h"

#include <algorithm>
#include <array>

namespace {

struct StatusInfo {
    TvykUaStatusCode code;
    const char* name;
    const char* description;
};

// The codes a PLC or this client are likely to report, sorted by code.
constexpr std::array kStatusTable = std::to_array<StatusInfo>({
    {0x00000000, "Good", "The operation succeeded."},
    {0x80010000, "BadUnexpectedError", "An unexpected error occurred."},
    {0x80020000, "BadInternalError",
     "An internal error occurred as a result of a programming or configuration error."},
    {0x80030000, "BadOutOfMemory", "Not enough memory to complete the operation."},
    {0x80040000, "BadResourceUnavailable", "An operating system resource is not available."},
    {0x80050000, "BadCommunicationError", "A low level communication error occurred."},
    {0x80060000, "BadEncodingError",
     "Encoding halted because of invalid data in the objects being serialized."},
    {0x80070000, "BadDecodingError", "Decoding halted because of invalid data in the stream."},
    {0x80080000, "BadEncodingLimitsExceeded",
     "The message encoding/decoding limits imposed by the stack have been exceeded."},
    {0x80090000, "BadUnknownResponse", "An unrecognized response was received from the server."},
    {0x800A0000, "BadTimeout", "The operation timed out."},
    {0x800B0000, "BadServiceUnsupported", "The server does not support the requested service."},
    {0x800C0000, "BadShutdown",
     "The operation was cancelled because the application is shutting down."},
    {0x800D0000, "BadServerNotConnected",
     "The operation could not complete because the client is not connected to the server."},
    {0x800E0000, "BadServerHalted", "The server has stopped and cannot process any requests."},
    {0x800F0000, "BadNothingToDo", "No processing could be done because there was nothing to do."},
    {0x80100000, "BadTooManyOperations",
     "The request could not be processed because it specified too many operations."},
    {0x80120000, "BadCertificateInvalid", "The certificate provided as a parameter is not valid."},
    {0x80140000, "BadSecurityChecksFailed", "An error occurred verifying security."},
    {0x801F0000, "BadUserAccessDenied",
     "User does not have permission to perform the requested operation."},
    {0x80200000, "BadIdentityTokenInvalid", "The user identity token is not valid."},
    {0x80210000, "BadIdentityTokenRejected",
     "The user identity token is valid but the server has rejected it."},
    {0x80220000, "BadSecureChannelIdInvalid", "The specified secure channel is no longer valid."},
    {0x80230000, "BadInvalidTimestamp",
     "The timestamp is outside the range allowed by the server."},
    {0x80240000, "BadNonceInvalid",
     "The nonce does appear to be not a random value or it is not the correct length."},
    {0x80250000, "BadSessionIdInvalid", "The session id is not valid."},
    {0x80260000, "BadSessionClosed", "The session was closed by the client."},
    {0x80270000, "BadSessionNotActivated",
     "The session cannot be used because ActivateSession has not been called."},
    {0x80280000, "BadSubscriptionIdInvalid", "The subscription id is not valid."},
    {0x802A0000, "BadRequestHeaderInvalid", "The header for the request is missing or invalid."},
    {0x802B0000, "BadTimestampsToReturnInvalid", "The timestamps to return parameter is invalid."},
    {0x80310000, "BadNoCommunication",
     "Communication with the data source is defined, but not established, and there is no last "
     "known value available."},
    {0x80320000, "BadWaitingForInitialData",
     "Waiting for the server to obtain values from the underlying data source."},
    {0x80330000, "BadNodeIdInvalid", "The syntax of the node id is not valid."},
    {0x80340000, "BadNodeIdUnknown",
     "The node id refers to a node that does not exist in the server address space."},
    {0x80350000, "BadAttributeIdInvalid", "The attribute is not supported for the specified Node."},
    {0x80360000, "BadIndexRangeInvalid", "The syntax of the index range parameter is invalid."},
    {0x80370000, "BadIndexRangeNoData", "No data exists within the range of indexes specified."},
    {0x80380000, "BadDataEncodingInvalid", "The data encoding is invalid."},
    {0x80390000, "BadDataEncodingUnsupported",
     "The server does not support the requested data encoding for the node."},
    {0x803A0000, "BadNotReadable",
     "The access level does not allow reading or subscribing to the Node."},
    {0x803B0000, "BadNotWritable", "The access level does not allow writing to the Node."},
    {0x803C0000, "BadOutOfRange", "The value was out of range."},
    {0x803D0000, "BadNotSupported", "The requested operation is not supported."},
    {0x803E0000, "BadNotFound",
     "A requested item was not found or a search operation ended without success."},
    {0x803F0000, "BadObjectDeleted", "The object cannot be used because it has been deleted."},
    {0x80400000, "BadNotImplemented", "Requested operation is not implemented."},
    {0x80540000, "BadSecurityModeRejected",
     "The security mode does not meet the requirements set by the server."},
    {0x80550000, "BadSecurityPolicyRejected",
     "The security policy does not meet the requirements set by the server."},
    {0x80560000, "BadTooManySessions", "The server has reached its maximum number of sessions."},
    {0x80740000, "BadTypeMismatch",
     "The value supplied for the attribute is not of the same type as the attribute's value."},
    {0x807E0000, "BadTcpMessageTypeInvalid",
     "The type of the message specified in the header invalid."},
    {0x807F0000, "BadTcpSecureChannelUnknown",
     "The SecureChannelId and/or TokenId are not currently in use."},
    {0x80800000, "BadTcpMessageTooLarge",
     "The size of the message chunk specified in the header is too large."},
    {0x80810000, "BadTcpNotEnoughResources",
     "There are not enough resources to process the request."},
    {0x80820000, "BadTcpInternalError", "An internal error occurred."},
    {0x80830000, "BadTcpEndpointUrlInvalid",
     "The server does not recognize the QueryString specified."},
    {0x80840000, "BadRequestInterrupted",
     "The request could not be sent because of a network interruption."},
    {0x80850000, "BadRequestTimeout", "Timeout occurred while processing the request."},
    {0x80860000, "BadSecureChannelClosed", "The secure channel has been closed."},
    {0x80870000, "BadSecureChannelTokenUnknown", "The token has expired or is not recognized."},
    {0x80880000, "BadSequenceNumberInvalid", "The sequence number is not valid."},
    {0x808A0000, "BadNotConnected",
     "The variable should receive its value from another variable, but has never been configured "
     "to do so."},
    {0x808B0000, "BadDeviceFailure",
     "There has been a failure in the device/data source that generates the value that has "
     "affected the value."},
    {0x808C0000, "BadSensorFailure",
     "There has been a failure in the sensor from which the value is derived by the device/data "
     "source."},
    {0x808D0000, "BadOutOfService", "The source of the data is not operational."},
    {0x80AB0000, "BadInvalidArgument", "One or more arguments are invalid."},
    {0x80AC0000, "BadConnectionRejected",
     "Could not establish a network connection to remote server."},
    {0x80AD0000, "BadDisconnect", "The server has disconnected from the client."},
    {0x80AE0000, "BadConnectionClosed", "The network connection has been closed."},
    {0x80AF0000, "BadInvalidState",
     "The operation cannot be completed because the object is closed, uninitialized or in some "
     "other invalid state."},
    {0x80B00000, "BadEndOfStream", "Cannot move beyond end of the stream."},
    {0x80B70000, "BadMaxConnectionsReached",
     "The operation could not be finished because all available connections are in use."},
    {0x80B80000, "BadRequestTooLarge",
     "The request message size exceeds limits set by the server."},
    {0x80B90000, "BadResponseTooLarge",
     "The response message size exceeds limits set by the client."},
});

const StatusInfo* Find(TvykUaStatusCode code) {
    const TvykUaStatusCode key = code & 0xFFFF0000u;
    const auto it = std::find_if(kStatusTable.begin(), kStatusTable.end(),
                                 [key](const StatusInfo& info) { return info.code == key; });
    return it == kStatusTable.end() ? nullptr : &*it;
}

QString Hex(TvykUaStatusCode code) {
    return QStringLiteral("0x%1")
        .arg(code, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

}  // namespace

QString vykUaStatusCodeName(TvykUaStatusCode code) {
    const StatusInfo* info = Find(code);
    return info != nullptr ? QString::fromLatin1(info->name) : Hex(code);
}

QString vykUaStatusCodeDescription(TvykUaStatusCode code) {
    const StatusInfo* info = Find(code);
    return info != nullptr ? QString::fromLatin1(info->description)
                           : QStringLiteral("Unknown status code %1.").arg(Hex(code));
}

QString vykUaStatusText(TvykUaStatusCode code) {
    const StatusInfo* info = Find(code);
    if (info == nullptr) {
        return QStringLiteral("Status %1").arg(Hex(code));
    }
    return QString::fromLatin1(info->name) + QStringLiteral(": ") +
           QString::fromLatin1(info->description);
}
