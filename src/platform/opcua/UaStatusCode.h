#pragma once

#include "platform/opcua/UaTypes.h"

#include <QString>

// Symbolic name of a status code ("BadNodeIdUnknown"); unknown codes give their
// hexadecimal form. Only the code's upper 16 bits name it.
QString vykUaStatusCodeName(TvykUaStatusCode code);

// The standard's description of a status code ("The node id refers to a node that
// does not exist in the server address space.").
QString vykUaStatusCodeDescription(TvykUaStatusCode code);

// Name and description for messages: "BadNodeIdUnknown: The node id refers ...".
QString vykUaStatusText(TvykUaStatusCode code);

// Codes this client reports for its own failures.
namespace UaStatus {
inline constexpr TvykUaStatusCode Good = 0x00000000;
inline constexpr TvykUaStatusCode BadUnexpectedError = 0x80010000;
inline constexpr TvykUaStatusCode BadInternalError = 0x80020000;
inline constexpr TvykUaStatusCode BadCommunicationError = 0x80050000;
inline constexpr TvykUaStatusCode BadEncodingError = 0x80060000;
inline constexpr TvykUaStatusCode BadDecodingError = 0x80070000;
inline constexpr TvykUaStatusCode BadEncodingLimitsExceeded = 0x80080000;
inline constexpr TvykUaStatusCode BadTimeout = 0x800A0000;
inline constexpr TvykUaStatusCode BadServiceUnsupported = 0x800B0000;
inline constexpr TvykUaStatusCode BadShutdown = 0x800C0000;
inline constexpr TvykUaStatusCode BadServerNotConnected = 0x800D0000;
inline constexpr TvykUaStatusCode BadNothingToDo = 0x800F0000;
inline constexpr TvykUaStatusCode BadTcpMessageTypeInvalid = 0x807E0000;
inline constexpr TvykUaStatusCode BadTcpMessageTooLarge = 0x80800000;
inline constexpr TvykUaStatusCode BadTcpEndpointUrlInvalid = 0x80830000;
inline constexpr TvykUaStatusCode BadSecureChannelClosed = 0x80860000;
inline constexpr TvykUaStatusCode BadSecureChannelIdInvalid = 0x80220000;
inline constexpr TvykUaStatusCode BadSecureChannelTokenUnknown = 0x80870000;
inline constexpr TvykUaStatusCode BadTcpSecureChannelUnknown = 0x807F0000;
inline constexpr TvykUaStatusCode BadTcpInternalError = 0x80820000;
inline constexpr TvykUaStatusCode BadSequenceNumberInvalid = 0x80880000;
inline constexpr TvykUaStatusCode BadNotConnected = 0x808A0000;
inline constexpr TvykUaStatusCode BadConnectionClosed = 0x80AE0000;
inline constexpr TvykUaStatusCode BadNodeIdUnknown = 0x80340000;
inline constexpr TvykUaStatusCode BadTypeMismatch = 0x80740000;
inline constexpr TvykUaStatusCode BadNotWritable = 0x803B0000;
inline constexpr TvykUaStatusCode BadUserAccessDenied = 0x801F0000;
inline constexpr TvykUaStatusCode BadIdentityTokenRejected = 0x80210000;
inline constexpr TvykUaStatusCode BadSecurityPolicyRejected = 0x80550000;
}  // namespace UaStatus

// Outcome of a client operation: a status code and, for the client's own
// failures, a message saying what went wrong.
struct TvykUaResult {
    TvykUaStatusCode Status = UaStatus::Good;
    QString Message;

    bool IsGood() const { return vykUaIsGood(Status); }
    // The message, or the status text when there is none.
    QString Text() const { return Message.isEmpty() ? vykUaStatusText(Status) : Message; }

    static TvykUaResult Good() { return {}; }
    static TvykUaResult Bad(TvykUaStatusCode status, QString message = {}) {
        return {status, std::move(message)};
    }
};
