#pragma once

#include "platform/opcua/UaClient.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// Text of one OPC UA value: empty for null; a one-dimensional array as each
// element's text followed by ";", an element that is itself an array as "<" + its
// text + ">"; arrays of more dimensions give the empty text. Numbers are written
// with "." as decimal point, Booleans as "True" or "False".
QString VariantToText(const TvykUaVariant& value);

// One node of a read list with the data value read for it.
class TMyNode {
public:
    TMyNode(QString nodeIdText, std::uint32_t attributeId);

    const QString& NodeIdText() const { return m_nodeIdText; }
    // Empty when the text is no valid node identifier.
    const std::optional<TvykUaNodeId>& NodeId() const { return m_nodeId; }
    std::uint32_t AttributeId() const { return m_attributeId; }

    const std::optional<TvykUaDataValue>& Result() const { return m_result; }
    void SetResult(std::optional<TvykUaDataValue> result) { m_result = std::move(result); }
    const QString& LastError() const { return m_lastError; }
    void ClearLastError() { m_lastError.clear(); }
    void SetLastError(const QString& text) { m_lastError = text; }

    // True for a result with a good status; a bad one sets LastError to its text.
    bool IsGood();
    // The value's text for a good result, otherwise empty (LastError set).
    QString ToString();
    // The value with its type kept (null without a good result).
    QVariant ToVariant() const;
    bool IsExtensionObj() const;

private:
    QString m_nodeIdText;
    std::optional<TvykUaNodeId> m_nodeId;
    std::uint32_t m_attributeId;
    std::optional<TvykUaDataValue> m_result;
    QString m_lastError;
};

class TMyNodelist {
public:
    TMyNode& Add(const QString& nodeIdText, std::uint32_t attributeId);
    std::size_t Count() const { return m_nodes.size(); }
    TMyNode& operator[](std::size_t index) { return *m_nodes[index]; }
    auto begin() { return m_nodes.begin(); }
    auto end() { return m_nodes.end(); }

private:
    std::vector<std::unique_ptr<TMyNode>> m_nodes;
};

// Reads the nodes of its list with one Read service call.
class TMyReader {
public:
    explicit TMyReader(IvykUaClient& client) : m_client(client) {}

    TMyNodelist NodesToRead;

    // Maximum age 0, timestamps Both, the nodes in list order. Each node's
    // LastError is cleared and the answer's data value of the same position
    // becomes its result; a node without an answer (or with an invalid
    // identifier) keeps none. Returns the service result.
    TvykUaResult ReadValues();

private:
    IvykUaClient& m_client;
};
