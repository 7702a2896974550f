/*
 * Reads a list of OPC UA nodes in one service call and renders their values as text. ReadValues
 * clears each node, requests those with a valid identifier and stores the answers in them; the
 * node's accessors then interpret the stored result. VariantToText and ElementText call each other
 * to walk nested values.
 */
#include "bigbag/UaReader.h"

#include "bigbag/PlcValues.h"
#include "platform/opcua/UaStatusCode.h"

namespace {

// Inner arrays 1,2 and 3 give "<1;2;><3;>". A null inner variant still leaves its ";", so
// positions stay countable.
QString ElementText(const QVariant& element) {
    if (element.userType() == qMetaTypeId<TvykUaVariant>()) {
        const auto inner = element.value<TvykUaVariant>();
        return inner.IsArray ? QStringLiteral("<") + VariantToText(inner) + QStringLiteral(">")
                             : VariantToText(inner) + QLatin1Char(';');
    }
    return vykPlcToText(element) + QLatin1Char(';');
}

}  // namespace

QString VariantToText(const TvykUaVariant& value) {
    if (value.IsNull() || !value.Value.isValid()) {
        return QString();
    }
    if (!value.IsArray) {
        if (value.Value.userType() == qMetaTypeId<TvykUaVariant>()) {
            return VariantToText(value.Value.value<TvykUaVariant>());
        }
        return vykPlcToText(value.Value);
    }
    if (value.ValueRank() > 1) {
        return QString();
    }
    QString text;
    for (const QVariant& element : value.Value.toList()) {
        text += ElementText(element);
    }
    return text;
}

// Parses the member because the parameter is already moved from; m_nodeIdText must stay declared
// before m_nodeId.
TMyNode::TMyNode(QString nodeIdText, std::uint32_t attributeId)
    : m_nodeIdText(std::move(nodeIdText)),
      m_nodeId(TvykUaNodeId::Parse(m_nodeIdText)),
      m_attributeId(attributeId) {}

// Without a result LastError stays untouched, which preserves the "Invalid node identifier" set by
// ReadValues.
bool TMyNode::IsGood() {
    if (!m_result) {
        return false;
    }
    if (vykUaIsGood(m_result->Status)) {
        return true;
    }
    m_lastError = vykUaStatusText(m_result->Status);
    return false;
}

QString TMyNode::ToString() {
    if (!m_result) {
        return QString();
    }
    if (!IsGood()) {
        return QString();
    }
    return m_result->Value ? VariantToText(*m_result->Value) : QString();
}

// Tests the status itself, since IsGood may change LastError and is not const.
QVariant TMyNode::ToVariant() const {
    if (!m_result || !vykUaIsGood(m_result->Status) || !m_result->Value) {
        return QVariant();
    }
    return m_result->Value->Value;
}

bool TMyNode::IsExtensionObj() const {
    return m_result && m_result->Value &&
           m_result->Value->Type == TvykUaBuiltinType::ExtensionObject;
}

TMyNode& TMyNodelist::Add(const QString& nodeIdText, std::uint32_t attributeId) {
    // The unique_ptr keeps the returned reference valid when the vector grows.
    m_nodes.push_back(std::make_unique<TMyNode>(nodeIdText, attributeId));
    return *m_nodes.back();
}

TvykUaResult TMyReader::ReadValues() {
    std::vector<TvykUaReadValueId> request;
    std::vector<TMyNode*> requested;
    for (auto& node : NodesToRead) {
        node->ClearLastError();
        // Cleared before the call, so a failed read leaves no old values behind.
        node->SetResult(std::nullopt);
        if (!node->NodeId()) {
            node->SetLastError(QStringLiteral("Invalid node identifier"));
            continue;  // stays without result
        }
        request.push_back({*node->NodeId(), node->AttributeId()});
        // Skipped nodes shift positions: with the second of three invalid, the second answer
        // belongs to the third node.
        requested.push_back(node.get());
    }
    if (request.empty()) {
        return TvykUaResult::Good();
    }
    TvykUaReadResult read = m_client.Read(request, TvykUaTimestampsToReturn::Both);
    if (!read.Service.IsGood()) {
        return read.Service;
    }
    // A short answer leaves the remaining nodes without result; surplus values are ignored.
    const std::size_t answered = std::min(read.Values.size(), requested.size());
    for (std::size_t i = 0; i < answered; ++i) {
        requested[i]->SetResult(std::move(read.Values[i]));
    }
    return read.Service;
}
