/*
 * Replaces the OPC UA connection to the PLC with a store in memory. FakePlc holds the values, the
 * recorded writes, the counters and the failure switches, while FakeUaClient keeps only a
 * reference to it. A test changes the PLC's side through Plc() and PlcPlace(), lets the code under
 * test read and write through the client, and then looks at Writes() or the counters. The switches
 * are looked at on each call, so a failure can begin or end in the middle of a test.
 */
#pragma once

#include "bigbag/PlcNodeIds.h"
#include "bigbag/SSDB_PLS_RCV.h"
#include "platform/opcua/UaClient.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// The PLC behind FakeUaClient: every variable of both blocks with the type the
// PLC declares, and the failures a test switches on. Writes are recorded and
// stored, reads answer from the store.
class FakePlc {
public:
    using T = TvykUaBuiltinType;

    // Creates the nodes before any test runs. A node left out here would be read as
    // BadNodeIdUnknown, and Plc() or PlcPlace() would throw on it, so a new PLC variable has to be
    // added here with its type.
    FakePlc() {
        for (const char* f : {"Command", "Silonummer", "Grobstrom", "Feinstrom"}) {
            Set(Rcv(QLatin1String(f)), T::Int16, 0);
        }
        for (const char* f : {"Sollwert", "GF_Umschaltung", "Nachlauf"}) {
            Set(Rcv(QLatin1String(f)), T::Float, 0.0f);
        }
        Set(Rcv(QStringLiteral("Lifebit")), T::Boolean, false);
        Set(Rcv(QStringLiteral("Artikelbezeichnung")), T::String, QString());
        // Each place has fields in both blocks: what the terminal sends and what the PLC reports
        // back.
        for (int p = 0; p < kPlcPlaceCount; ++p) {
            Set(TvykSSDB_PLS_RCV::GetNodeLagerortStatus(p), T::Int16, 0);
            Set(TvykSSDB_PLS_RCV::GetNodeLagerortArtikelNr(p), T::String, QString());
            Set(TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(p), T::String, QString());
            Set(SndPlace(p, QStringLiteral("Status")), T::Int16, 0);
            Set(SndPlace(p, QStringLiteral("Mirror_Artikelbezeichnung")), T::String, QString());
            Set(SndPlace(p, QStringLiteral("Mirror_Chargencode")), T::String, QString());
            Set(SndPlace(p, QStringLiteral("SN_Handmodus")), T::Boolean, false);
        }
        for (const char* f :
             {"Lifebit", "Bereit_Automatik", "Stoerung", "Waage_Stillstand", "Waage_Leer",
              "Container_in_Pos", "Materialflussfehler", "Dosierdaten_OK"}) {
            Set(Snd(QLatin1String(f)), T::Boolean, false);
        }
        Set(Snd(QStringLiteral("Status")), T::Int16, 0);
        for (const char* f : {"Bruttogewicht", "Istgewicht_Dosierung", "Nachlauf"}) {
            Set(Snd(QLatin1String(f)), T::Float, 0.0f);
        }
    }

    static QString Rcv(const QString& field) { return vykPlcNodeId(kBlockRcv, field); }
    static QString Snd(const QString& field) { return vykPlcNodeId(kBlockSnd, field); }
    static QString SndPlace(int place, const QString& field) {
        return vykPlcPlaceNodeId(kBlockSnd, place, field);
    }

    // Creates the node or replaces it together with its type, unlike SetTyped(), which needs an
    // existing node and keeps the type.
    void Set(const QString& node, T type, const QVariant& value) {
        values[node] = TvykUaVariant::Scalar(type, value);
    }
    // Sets a PLC-to-terminal value keeping its declared type.
    void Plc(const QString& field, const QVariant& value) { SetTyped(Snd(field), value); }
    void PlcPlace(int place, const QString& field, const QVariant& value) {
        SetTyped(SndPlace(place, field), value);
    }

    // The writes to the terminal-to-PLC block so far without the life bit, as
    // "field=value" with the block's prefix removed, e.g. "Command=0" or
    // "Lagerorte[1].Status=0".
    QStringList Writes() const {
        const QString prefix = QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".");
        QStringList list;
        for (const auto& [node, value] : writes) {
            // The life bit has its own list in LifebitWrites(), so it does not get in between the
            // writes that a test compares.
            if (node == Rcv(QStringLiteral("Lifebit")) || !node.startsWith(prefix)) {
                continue;
            }
            QString field = node.mid(prefix.size());
            field.remove(QLatin1Char('"'));
            // Going through double gives at most six significant digits: 0.1f is about
            // 0.10000000149 as a double and is still listed as 0.1.
            const QString text = value.typeId() == QMetaType::Float
                                     ? QString::number(value.toDouble())
                                     : value.toString();
            list << field + QLatin1Char('=') + text;
        }
        return list;
    }
    // One entry per write, oldest first, as "true" or "false" for Boolean values, so a test can
    // follow the bit as it alternates.
    QStringList LifebitWrites() const {
        QStringList list;
        for (const auto& [node, value] : writes) {
            if (node == Rcv(QStringLiteral("Lifebit"))) {
                list << value.toString();
            }
        }
        return list;
    }

    // Keyed by the node id as text, the form that ToString() gives in Read() and Write().
    std::map<QString, TvykUaVariant> values;
    // In the order of arrival, including writes that were refused, but not those tried while the
    // link was down.
    std::vector<std::pair<QString, QVariant>> writes;
    // Counts the attempts, so block reads that fail are included; reads of a single node are not.
    int blockReads = 0;
    int connects = 0;

    // Failure modes.
    bool connectFails = false;          // Connect answers BadTimeout
    // Connect() does not look at this switch: it can still answer Good while reads and writes
    // fail.
    bool offline = false;               // every service call fails: the link is down
    TvykUaResult readService;           // a bad one fails every Read with it
    QSet<QString> badNodes;             // reads of these answer BadSensorFailure
    QSet<QString> refusedWrites;        // writes of these answer BadUserAccessDenied
    // It runs before the answer is built, so values or failures it sets already apply to that same
    // read.
    std::function<void()> onBlockRead;  // runs inside each read of more than one node

private:
    // Lets a test pass a plain int or double: 3 for an Int16 node is stored as a qint16, 12.5 for
    // a Float node as a float. Other types are stored as given. An Int16 value must lie between
    // -32768 and 32767. at() throws for an unknown node, so a misspelt field name does not
    // silently add one.
    void SetTyped(const QString& node, const QVariant& value) {
        TvykUaVariant& stored = values.at(node);
        QVariant typed = value;
        if (stored.Type == T::Float) {
            typed = QVariant::fromValue(value.toFloat());
        } else if (stored.Type == T::Int16) {
            typed = QVariant::fromValue<qint16>(static_cast<qint16>(value.toInt()));
        }
        stored.Value = typed;
    }
};

// An OPC UA client that talks to a FakePlc.
class FakeUaClient final : public IvykUaClient {
public:
    // The client does not own the PLC, which must outlive it. Several clients can share one PLC
    // and then see the same values and counters.
    explicit FakeUaClient(FakePlc& plc) : m_plc(plc) {}

    TvykUaResult Connect() override {
        // Counted before the result is decided, so failed attempts show up as well.
        ++m_plc.connects;
        return m_plc.connectFails ? TvykUaResult::Bad(UaStatus::BadTimeout) : TvykUaResult::Good();
    }
    void Disconnect() override {}
    // Follows from the switches alone: it is true even before Connect() and stays true after
    // Disconnect().
    bool IsConnected() const override { return !m_plc.offline && !m_plc.connectFails; }

    // Failures are tried from the outside in: first the link, then the service as a whole, then
    // the single node. In the first two cases no values are returned.
    TvykUaReadResult Read(const std::vector<TvykUaReadValueId>& nodes,
                          TvykUaTimestampsToReturn) override {
        TvykUaReadResult result;
        if (nodes.size() > 1) {
            ++m_plc.blockReads;
            if (m_plc.onBlockRead) {
                m_plc.onBlockRead();
            }
        }
        if (!IsConnected()) {
            result.Service = TvykUaResult::Bad(UaStatus::BadServerNotConnected);
            return result;
        }
        if (!m_plc.readService.IsGood()) {
            result.Service = m_plc.readService;
            return result;
        }
        // Each requested node gets an entry, even a bad one, so the values keep the order of the
        // request.
        for (const auto& node : nodes) {
            const QString id = node.NodeId.ToString();
            const auto it = m_plc.values.find(id);
            TvykUaDataValue value;
            if (it == m_plc.values.end()) {
                value.Status = UaStatus::BadNodeIdUnknown;
            } else if (m_plc.badNodes.contains(id)) {
                value.Status = 0x808C0000;  // BadSensorFailure
            } else {
                value.Value = it->second;
            }
            result.Values.push_back(value);
        }
        return result;
    }

    TvykUaWriteResult Write(const TvykUaNodeId& node, std::uint32_t,
                            const TvykUaVariant& value) override {
        if (!IsConnected()) {
            return {TvykUaResult::Bad(UaStatus::BadServerNotConnected), UaStatus::BadNothingToDo};
        }
        const QString id = node.ToString();
        // Recorded before the refusal is looked at, so a test can see that a refused write was
        // tried. The stored value then stays as it was.
        m_plc.writes.emplace_back(id, value.Value);
        if (m_plc.refusedWrites.contains(id)) {
            // The service itself succeeded; only the status of the node is bad, so a caller has to
            // check both parts.
            return {TvykUaResult::Good(), UaStatus::BadUserAccessDenied};
        }
        // Takes over the type along with the value, so a later read returns what was written and
        // not the type declared in the constructor.
        m_plc.values[id] = value;
        return {TvykUaResult::Good(), UaStatus::Good};
    }

private:
    FakePlc& m_plc;
};
