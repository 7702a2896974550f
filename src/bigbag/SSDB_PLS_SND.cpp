/*
 * Keeps the terminal's copy of what the PLC reports. A value reaches SetDaten with its node id, a
 * hash finds the entry for that id, and the entry converts the value and calls the setter. Setters
 * that raise events do so only when the value differs from the stored one, so reading unchanged
 * values again stays silent. The places report through callbacks bound by the block, so a listener
 * needs to bind to the block alone. Handlers run synchronously, inside the setter.
 */
#include "bigbag/SSDB_PLS_SND.h"

#include "bigbag/PlcNodeIds.h"
#include "bigbag/PlcValues.h"
#include "foundation/Trace.h"

#include <QElapsedTimer>
#include <QHash>

namespace {

using Store = std::function<void(TvykSSDB_PLS_SND&, const QVariant&)>;

QString SndNode(const char* field) {
    return vykPlcNodeId(kBlockSnd, QString::fromLatin1(field));
}

QString SndPlaceNode(int place, const char* field) {
    return vykPlcPlaceNodeId(kBlockSnd, place, QString::fromLatin1(field));
}

// How each read node is stored. The six status Booleans that the terminal does
// not react to are stored too, without events.
const QHash<QString, Store>& StoreTable() {
    // Built on the first call and shared between images, which is why an entry gets the image as a
    // parameter and captures none.
    static const QHash<QString, Store> table = [] {
        QHash<QString, Store> t;
        t.insert(SndNode("Lifebit"),
                 [](auto& i, const QVariant& v) { i.SetLifebit(vykPlcToBool(v)); });
        t.insert(SndNode("Status"),
                 [](auto& i, const QVariant& v) { i.SetStatus(vykPlcToInt(v)); });
        t.insert(SndNode("Bereit_Automatik"),
                 [](auto& i, const QVariant& v) { i.SetBereit_Automatik(vykPlcToBool(v)); });
        t.insert(SndNode("Stoerung"),
                 [](auto& i, const QVariant& v) { i.SetStoerung(vykPlcToBool(v)); });
        t.insert(SndNode("Waage_Stillstand"),
                 [](auto& i, const QVariant& v) { i.SetWaage_Stillstand(vykPlcToBool(v)); });
        t.insert(SndNode("Waage_Leer"),
                 [](auto& i, const QVariant& v) { i.SetWaage_Leer(vykPlcToBool(v)); });
        t.insert(SndNode("Container_in_Pos"),
                 [](auto& i, const QVariant& v) { i.SetContainer_in_Pos(vykPlcToBool(v)); });
        t.insert(SndNode("Materialflussfehler"),
                 [](auto& i, const QVariant& v) { i.SetMaterialflussfehler(vykPlcToBool(v)); });
        t.insert(SndNode("Bruttogewicht"),
                 [](auto& i, const QVariant& v) { i.SetBruttogewicht(vykPlcToDouble(v)); });
        t.insert(SndNode("Istgewicht_Dosierung"),
                 [](auto& i, const QVariant& v) { i.SetIstgewicht_Dosierung(vykPlcToDouble(v)); });
        t.insert(SndNode("Nachlauf"),
                 [](auto& i, const QVariant& v) { i.SetNachlauf(vykPlcToDouble(v)); });
        t.insert(SndNode("Dosierdaten_OK"),
                 [](auto& i, const QVariant& v) { i.SetDosierdaten_OK(vykPlcToBool(v)); });
        for (int p = 0; p < kPlcPlaceCount; ++p) {
            // p is captured by value because the entry runs long after the loop has ended.
            t.insert(SndPlaceNode(p, "Status"),
                     [p](auto& i, const QVariant& v) { i.Lagerort(p).SetStatus(vykPlcToInt(v)); });
            t.insert(SndPlaceNode(p, "Mirror_Artikelbezeichnung"), [p](auto& i, const QVariant& v) {
                i.Lagerort(p).SetMirror_ArtikelNr(vykPlcToText(v));
            });
            // Kept as text because the confirmation in TvykStoragePlaces compares it with the
            // batch number written as text; an integer 4711 from the PLC becomes "4711".
            t.insert(SndPlaceNode(p, "Mirror_Chargencode"), [p](auto& i, const QVariant& v) {
                i.Lagerort(p).SetMirror_Chargencode(vykPlcToText(v));
            });
            t.insert(SndPlaceNode(p, "SN_Handmodus"), [p](auto& i, const QVariant& v) {
                i.Lagerort(p).SetHandmodus(vykPlcToBool(v));
            });
        }
        return t;
    }();
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------
// TvykLagerort_SND

TvykLagerort_SND::~TvykLagerort_SND() {
    TvykTrace::Main().LogMessage(QStringLiteral("TvykLagerort_SND.Destroy"));
}

void TvykLagerort_SND::ChangedData() {
    if (OnChangeData) {
        OnChangeData(this);
    }
}

void TvykLagerort_SND::SetMirror_ArtikelNr(const QString& value) {
    if (value != m_mirrorArtikelNr) {
        m_mirrorArtikelNr = value;
        ChangedData();
    }
}

void TvykLagerort_SND::SetMirror_Chargencode(const QString& value) {
    if (value != m_mirrorChargencode) {
        m_mirrorChargencode = value;
        ChangedData();
    }
}

void TvykLagerort_SND::SetHandmodus(bool value) {
    if (value != m_handmodus) {
        m_handmodus = value;
        ChangedData();
    }
}

// The value is stored before the event, so a handler that asks for Status() gets the new one. A
// place whose id lies outside 0 to 3 stores its status without an event.
void TvykLagerort_SND::SetStatus(int value) {
    if (value == m_status) {
        return;
    }
    m_status = value;
    if (FiId >= 0 && FiId < kPlcPlaceCount && OnChangeState) {
        // The id is an offset from cseLagerStatus0, so FiId 2 raises cseLagerStatus2. The four
        // enumerators must therefore stay consecutive and in this order.
        OnChangeState(static_cast<TvykPlsSndChangeType>(
            static_cast<int>(TvykPlsSndChangeType::cseLagerStatus0) + FiId));
    }
}

// ---------------------------------------------------------------------------
// TvykSSDB_PLS_SND

TvykSSDB_PLS_SND::TvykSSDB_PLS_SND() {
    // A place's id equals its index in the array, which the status events rely on. The callbacks
    // hold a pointer to this block; as the block owns the places, they do not outlive it.
    for (int p = 0; p < kPlcPlaceCount; ++p) {
        auto place = std::make_unique<TvykLagerort_SND>(p);
        place->OnChangeData = [this](QObject* sender) { RaiseChangeData(sender); };
        place->OnChangeState = [this](TvykPlsSndChangeType change) { RaiseChangeState(change); };
        m_lagerorte[p] = std::move(place);
    }
}

TvykSSDB_PLS_SND::~TvykSSDB_PLS_SND() {
    TvykTrace::Main().LogMessage(QStringLiteral("TvykSSDB_PLS_SND.Destroy"));
    for (auto it = m_lagerorte.rbegin(); it != m_lagerorte.rend(); ++it) {
        it->reset();
    }
}

// Counts from the first call. The cast keeps the low 32 bits, so the count starts again at 0 after
// about 49.7 days. Intervals stay right across that point when subtracted as unsigned 32-bit
// numbers: 5 - 4294967290 gives 11.
std::uint32_t TvykSSDB_PLS_SND::TickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

// The order here is the order in which a read cycle stores the values and raises their events. An
// id also needs an entry in StoreTable, or SetDaten drops its value. The 12 block fields and 4
// fields for each of 4 places make the 28 of kReadNodeCount.
QStringList TvykSSDB_PLS_SND::ReadNodeIds() {
    static const QStringList ids = [] {
        QStringList list;
        for (const char* field :
             {"Lifebit", "Status", "Bereit_Automatik", "Stoerung", "Waage_Stillstand", "Waage_Leer",
              "Container_in_Pos", "Materialflussfehler", "Bruttogewicht", "Istgewicht_Dosierung",
              "Nachlauf", "Dosierdaten_OK"}) {
            list << SndNode(field);
        }
        for (int p = 0; p < kPlcPlaceCount; ++p) {
            // Status comes first, so its event runs while the mirrors of the place still hold the
            // values of the previous read.
            for (const char* field :
                 {"Status", "Mirror_Artikelbezeichnung", "Mirror_Chargencode", "SN_Handmodus"}) {
                list << SndPlaceNode(p, field);
            }
        }
        return list;
    }();
    return ids;
}

QString TvykSSDB_PLS_SND::DoReadDaten() {
    QString text;
    for (const QString& id : ReadNodeIds()) {
        text += id + QLatin1Char('|');
    }
    return text;
}

void TvykSSDB_PLS_SND::SetDaten(const QString& node, const QVariant& value) {
    const auto& table = StoreTable();
    const auto it = table.constFind(node);
    if (it != table.constEnd()) {
        (*it)(*this, value);
    }
}

void TvykSSDB_PLS_SND::SetLifebitLastChange() {
    m_lifebitLastChange = m_tickSource();
}

void TvykSSDB_PLS_SND::SetTickSource(std::function<std::uint32_t()> source) {
    // An empty function brings back the default, so m_tickSource can be called without a test.
    m_tickSource = source ? std::move(source) : &TvykSSDB_PLS_SND::TickCount;
}

// Stores first and raises afterwards, so a handler reading the image sees the new value. Doubles
// are compared exactly: the smallest change of a weight raises the event, and a NaN counts as
// changed each time.
template <typename T>
void TvykSSDB_PLS_SND::AssignData(T& field, T value) {
    if (value != field) {
        field = value;
        RaiseChangeData(this);
    }
}

// A change raises no event and only moves the time stamp, so the time since LifebitLastChange
// grows for as long as the bit stands still.
void TvykSSDB_PLS_SND::SetLifebit(bool value) {
    if (value != m_lifebit) {
        m_lifebit = value;
        SetLifebitLastChange();
    }
}

// The field starts at 0, but Init sets it to -1. A first status of 0 therefore raises sctStatus
// after Init, while without Init it would pass unnoticed.
void TvykSSDB_PLS_SND::SetStatus(int value) {
    if (value != m_status) {
        m_status = value;
        RaiseChangeState(TvykPlsSndChangeType::sctStatus);
    }
}

void TvykSSDB_PLS_SND::SetIstgewicht_Dosierung(double value) {
    AssignData(m_istgewicht, value);
}

// A fault of the line is something the operator must see at once.
void TvykSSDB_PLS_SND::SetStoerung(bool value) {
    AssignData(m_stoerung, value);
}

void TvykSSDB_PLS_SND::SetMaterialflussfehler(bool value) {
    AssignData(m_materialflussfehler, value);
}

void TvykSSDB_PLS_SND::SetBruttogewicht(double value) {
    AssignData(m_bruttogewicht, value);
}

// The sender is the block for its own values and the place for the data of a place, which lets a
// listener tell them apart.
void TvykSSDB_PLS_SND::RaiseChangeData(QObject* sender) {
    if (OnChangeData) {
        OnChangeData(sender);
    }
}

void TvykSSDB_PLS_SND::RaiseChangeState(TvykPlsSndChangeType change) {
    if (OnChangeState) {
        OnChangeState(change);
    }
}

// Status goes to -1, not 0, so that the next status of 0 or more counts as a change. Tara is not
// among the nodes read and keeps its value, and the life bit's time stamp moves only if the bit
// was set.
void TvykSSDB_PLS_SND::Init() {
    SetLifebit(false);
    SetStatus(-1);
    SetBereit_Automatik(false);
    SetStoerung(false);
    SetWaage_Stillstand(false);
    SetWaage_Leer(false);
    SetContainer_in_Pos(false);
    SetMaterialflussfehler(false);
    SetBruttogewicht(0.0);
    SetIstgewicht_Dosierung(0.0);
    SetNachlauf(0.0);
    SetDosierdaten_OK(false);
    for (auto& place : m_lagerorte) {
        place->SetHandmodus(false);
        place->SetMirror_ArtikelNr(QString());
        place->SetMirror_Chargencode(QString());
        // Last, so that a handler of the status event finds the mirrors of this place already
        // empty.
        place->SetStatus(-1);
    }
}
