/*
 * Holds the program's settings in memory and moves them between the fields and the ini file.
 * Construction loads them at once, replacing missing entries by defaults and certain out-of-range
 * numbers by fallbacks. Save writes the current fields back under the same sections and keys, so a
 * corrected number also replaces the bad one in the file. The two scales share one pair of load
 * and save helpers, which reach the fields through Device.
 */
#include "core/Config.h"

#include "bigbag/OpcUaSettings.h"

#include "foundation/ProgramPaths.h"
#include "foundation/ServerAddress.h"
#include "foundation/Trace.h"

#include <array>

namespace {

// Section names, and some longer keys, shared by Load and Save. Other keys are spelled out in both
// methods and have to be changed in both together, or a saved value is not found again.
const QString kBigBag = QStringLiteral("BigBag");
const QString kMain = QStringLiteral("Main");
const QString kDevice = QStringLiteral("Device");
const QString kDevice1 = QStringLiteral("Device1");
const QString kDevice2 = QStringLiteral("Device2");
const QString kMessages = QStringLiteral("Messages");
const QString kDrucken = QStringLiteral("Drucken");
const QString kLagerbuchen = QStringLiteral("Lagerbuchen");
const QString kOpcUaEndpoint = QStringLiteral("OpcUaEndpoint");
const QString kManuellZielLpB = QStringLiteral("ManuellZielLagerplatzB");
const QString kManuellZielLpC = QStringLiteral("ManuellZielLagerplatzC");
const QString kFertigWarnung = QStringLiteral("FertigmeldungWarnungSekunden");

// Serial ports of the two scales on Linux.
const QString kDefaultPort1 = QStringLiteral("/dev/ttyS0");
const QString kDefaultPort2 = QStringLiteral("/dev/ttyS1");

// The position in this table is what the settings store: ordinal 7 stands for 9600 and ordinal 13
// for 115200. Inserting or reordering entries would change the meaning of existing ini files.
constexpr std::array<int, TConfig::kBaudRateCount> kBaudRates{
    0,     110,   300,   600,   1200,  2400,   4800,   9600,
    14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Mode 2 gives "Mode2_ID". The key is built from the enum's number, so renumbering TViewModus
// would attach stored workflow ids to other modes.
QString WorkflowKey(TViewModus mode) {
    return QStringLiteral("Mode%1_ID").arg(static_cast<int>(mode));
}

// Both limits are valid values. A number outside is replaced by the fallback, not moved to the
// nearest limit: 20 in the range 0 to 15 gives the fallback, not 15.
int InRangeOr(int value, int first, int last, int fallback) {
    return value >= first && value <= last ? value : fallback;
}

}  // namespace

// Takes an ordinal, not a rate: passing 9600 is out of range and yields the default rate. The
// range check comes before the table access because at() throws on a bad index.
int TConfig::BaudRateOfOrdinal(int ordinal) {
    return kBaudRates.at(
        static_cast<std::size_t>(InRangeOr(ordinal, 0, kBaudRateCount - 1, kDefaultBaudOrdinal)));
}

TConfig::TConfig() : TConfig(vykProgramPaths::ProgramIniPath()) {}

TConfig::TConfig(const QString& iniFileName) : m_ini(iniFileName) {
    // Each mode needs its entry before Load runs, because Load and Save walk the existing entries
    // of this map. A mode without one would have its workflow id neither read nor written.
    for (int mode = 0; mode < kViewModusCount; ++mode) {
        ViewWorkflowIDLst.insert(static_cast<TViewModus>(mode), QString());
    }
    Load();
}

QString TConfig::ViewModusText() const {
    // The index holds because Load lets only modes from 0 to kViewModusCount - 1 through; at()
    // would throw on another value.
    return ViewModusCaption.at(static_cast<std::size_t>(m_viewModus));
}

QString TConfig::WorkFlowID() const {
    // Gives an empty text when no workflow id is configured for the current mode.
    return ViewWorkflowIDLst.value(m_viewModus);
}

// A number other than 1 selects the second scale, so the caller has to pass a valid one.
TConfig::DeviceSettings TConfig::Device(int number) {
    if (number == 1) {
        // The order must match the members of DeviceSettings. Description and port are both texts,
        // decimals and baud both numbers, so a swap could go unnoticed by the compiler.
        return {DeviceActive1, DeviceDescription1, DeviceDezimalstellen1, DevicePort1, DeviceBaud1};
    }
    return {DeviceActive2, DeviceDescription2, DeviceDezimalstellen2, DevicePort2, DeviceBaud2};
}

void TConfig::Load() {
    BigBagStatus = m_ini.ReadBool(kBigBag, QStringLiteral("StatusForm"), false);
    BigBagTestOhneAnlage = m_ini.ReadBool(kBigBag, QStringLiteral("TestOhneAnlage"), false);
    BigBagLp1 = m_ini.ReadInteger(kBigBag, QStringLiteral("Lagerplatz1"), 0);
    BigBagLp2 = m_ini.ReadInteger(kBigBag, QStringLiteral("Lagerplatz2"), 0);
    BigBagLp3 = m_ini.ReadInteger(kBigBag, QStringLiteral("Lagerplatz3"), 0);
    BigBagLp4 = m_ini.ReadInteger(kBigBag, QStringLiteral("Lagerplatz4"), 0);
    BigBagOpcUaEndpoint =
        m_ini.ReadString(kBigBag, kOpcUaEndpoint, TvykBigBagOpcUaSettings::kDefaultEndpoint);
    BigBagManuellZielLpB = m_ini.ReadInteger(kBigBag, kManuellZielLpB, kDefaultManuellZielLpB);
    BigBagManuellZielLpC = m_ini.ReadInteger(kBigBag, kManuellZielLpC, kDefaultManuellZielLpC);
    BigBagFertigWarnungSekunden =
        m_ini.ReadInteger(kBigBag, kFertigWarnung, kDefaultFertigWarnungSekunden);

    // The address is read through the helper, while Save writes it to the Main section under the
    // helper's own key. Both have to keep meaning the same entry.
    XmlServer = vykServerAddress::Read(m_ini);
    // Checked before the cast, so the enum never gets a number without a mode: an entry of -1 or
    // kViewModusCount starts in mode 0.
    m_viewModus = static_cast<TViewModus>(
        InRangeOr(m_ini.ReadInteger(kMain, QStringLiteral("Mode"), 0), 0, kViewModusCount - 1, 0));
    PersKZ = m_ini.ReadString(kMain, QStringLiteral("PersKZ"), QString());
    AktualisierungsIntervall =
        m_ini.ReadInteger(kMain, QStringLiteral("AktualisierungsIntervall"), 120);
    Device2AutoUnderWeight = m_ini.ReadFloat(kMain, QStringLiteral("Device2AutoUnderWeight"), 8.0);
    MinimumTara = m_ini.ReadFloat(kMain, QStringLiteral("MinimumTara"), 0.02);
    ToleranzBestand = m_ini.ReadFloat(kMain, QStringLiteral("ToleranzBestand"), 0.3);
    // Only 0 and 1 are accepted; an entry of 2 becomes 0.
    WorkFlowStart = static_cast<TWorkFlowStart>(
        InRangeOr(m_ini.ReadInteger(kMain, QStringLiteral("WorkFlowStart"), 0), 0, 1, 0));
    // Only the values are replaced, so the set of modes from the constructor stays complete. A
    // missing key leaves an empty id.
    for (auto it = ViewWorkflowIDLst.begin(); it != ViewWorkflowIDLst.end(); ++it) {
        it.value() = m_ini.ReadString(kMain, WorkflowKey(it.key()), QString());
    }
    Bereich = m_ini.ReadString(kMain, QStringLiteral("Bereich"), QStringLiteral("1"));
    Mandant = m_ini.ReadString(kMain, QStringLiteral("Mandant"), QStringLiteral("M01"));
    WaagenName = m_ini.ReadString(kMain, QStringLiteral("WaagenName"), QStringLiteral("B"));

    DeviceSimulation = m_ini.ReadBool(kDevice, QStringLiteral("Simulation"), false);
    // The scales differ in their defaults: 3 decimals and the first serial port for one, 4
    // decimals and the second port for the other.
    LoadDevice(kDevice1, 1, 3, kDefaultPort1);
    LoadDevice(kDevice2, 2, 4, kDefaultPort2);
    // Counted only after both scales are loaded, and from zero, so that loading again does not add
    // to the old count. Both active gives 2, either one alone gives 1.
    m_deviceCount = 0;
    if (DeviceActive1) {
        m_deviceCount = 1;
        DeviceNrActive = 1;
    }
    if (DeviceActive2) {
        ++m_deviceCount;
    }

    MessageHideTimeout = m_ini.ReadInteger(kMessages, QStringLiteral("HideAfterSeconds"), 5);
    ReportPreView = m_ini.ReadBool(kDrucken, QStringLiteral("Vorschau"), false);
    LoIdNrAbgang = m_ini.ReadInteger(kLagerbuchen, QStringLiteral("LagerortAbgang"), 0);
    LoIdNrA = m_ini.ReadInteger(kLagerbuchen, QStringLiteral("LagerortA"), 0);
    LoIdNrB = m_ini.ReadInteger(kLagerbuchen, QStringLiteral("LagerortB"), 0);
    LoIdNrC = m_ini.ReadInteger(kLagerbuchen, QStringLiteral("LagerortC"), 0);
}

void TConfig::LoadDevice(const QString& section, int number, int defaultDecimals,
                         const QString& defaultPort) {
    // This relies on DeviceSettings referring to the config's own fields; with plain copies, the
    // values read below would be lost when the method returns.
    DeviceSettings device = Device(number);
    device.active = m_ini.ReadBool(section, QStringLiteral("Active"), false);
    device.description = m_ini.ReadString(section, QStringLiteral("Description"), QString());
    device.decimals = m_ini.ReadInteger(section, QStringLiteral("Dezimalstellen"), defaultDecimals);
    device.port = m_ini.ReadString(section, QStringLiteral("Port"), defaultPort);
    // The entry holds the ordinal of the rate table. A rate written there by hand, such as 9600,
    // is out of range and falls back to kDefaultBaudOrdinal.
    device.baud = InRangeOr(m_ini.ReadInteger(section, QStringLiteral("BaudRate"), 0), 0,
                            kBaudRateCount - 1, kDefaultBaudOrdinal);
}

// The single write calls report nothing here; success is judged by UpdateFile alone. A new setting
// needs its line both here and in Load.
TvykFunctionResult TConfig::Save() {
    m_ini.WriteBool(kBigBag, QStringLiteral("StatusForm"), BigBagStatus);
    m_ini.WriteBool(kBigBag, QStringLiteral("TestOhneAnlage"), BigBagTestOhneAnlage);
    m_ini.WriteInteger(kBigBag, QStringLiteral("Lagerplatz1"), BigBagLp1);
    m_ini.WriteInteger(kBigBag, QStringLiteral("Lagerplatz2"), BigBagLp2);
    m_ini.WriteInteger(kBigBag, QStringLiteral("Lagerplatz3"), BigBagLp3);
    m_ini.WriteInteger(kBigBag, QStringLiteral("Lagerplatz4"), BigBagLp4);
    m_ini.WriteString(kBigBag, kOpcUaEndpoint, BigBagOpcUaEndpoint);
    m_ini.WriteInteger(kBigBag, kManuellZielLpB, BigBagManuellZielLpB);
    m_ini.WriteInteger(kBigBag, kManuellZielLpC, BigBagManuellZielLpC);
    m_ini.WriteInteger(kBigBag, kFertigWarnung, BigBagFertigWarnungSekunden);

    m_ini.WriteString(kMain, vykServerAddress::kKey, XmlServer);
    // Stored as the enum's number, as Load expects it. If the file held an invalid mode 99, Load
    // turned it into 0, and this line makes that permanent.
    m_ini.WriteInteger(kMain, QStringLiteral("Mode"), static_cast<int>(m_viewModus));
    m_ini.WriteString(kMain, QStringLiteral("PersKZ"), PersKZ);
    m_ini.WriteInteger(kMain, QStringLiteral("WorkFlowStart"), static_cast<int>(WorkFlowStart));
    m_ini.WriteInteger(kMain, QStringLiteral("AktualisierungsIntervall"), AktualisierungsIntervall);
    m_ini.WriteFloat(kMain, QStringLiteral("Device2AutoUnderWeight"), Device2AutoUnderWeight);
    m_ini.WriteFloat(kMain, QStringLiteral("MinimumTara"), MinimumTara);
    m_ini.WriteFloat(kMain, QStringLiteral("ToleranzBestand"), ToleranzBestand);
    for (auto it = ViewWorkflowIDLst.cbegin(); it != ViewWorkflowIDLst.cend(); ++it) {
        m_ini.WriteString(kMain, WorkflowKey(it.key()), it.value());
    }
    m_ini.WriteString(kMain, QStringLiteral("Bereich"), Bereich);
    m_ini.WriteString(kMain, QStringLiteral("Mandant"), Mandant);
    m_ini.WriteString(kMain, QStringLiteral("WaagenName"), WaagenName);

    m_ini.WriteBool(kDevice, QStringLiteral("Simulation"), DeviceSimulation);
    SaveDevice(kDevice1, 1);
    SaveDevice(kDevice2, 2);

    m_ini.WriteInteger(kMessages, QStringLiteral("HideAfterSeconds"), MessageHideTimeout);
    m_ini.WriteBool(kDrucken, QStringLiteral("Vorschau"), ReportPreView);
    m_ini.WriteInteger(kLagerbuchen, QStringLiteral("LagerortAbgang"), LoIdNrAbgang);
    m_ini.WriteInteger(kLagerbuchen, QStringLiteral("LagerortA"), LoIdNrA);
    m_ini.WriteInteger(kLagerbuchen, QStringLiteral("LagerortB"), LoIdNrB);
    m_ini.WriteInteger(kLagerbuchen, QStringLiteral("LagerortC"), LoIdNrC);

    // On failure the fields keep their values, so the caller can show the reason and call Save
    // again.
    if (!m_ini.UpdateFile()) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die Konfiguration konnte nicht gespeichert werden: %1")
                .arg(m_ini.ErrorString()));
    }
    return TvykFunctionResult::Ok();
}

// Must write the same five keys that LoadDevice reads, with the baud rate again as its ordinal.
void TConfig::SaveDevice(const QString& section, int number) {
    DeviceSettings device = Device(number);
    m_ini.WriteBool(section, QStringLiteral("Active"), device.active);
    m_ini.WriteString(section, QStringLiteral("Port"), device.port);
    m_ini.WriteInteger(section, QStringLiteral("BaudRate"), device.baud);
    m_ini.WriteString(section, QStringLiteral("Description"), device.description);
    m_ini.WriteInteger(section, QStringLiteral("Dezimalstellen"), device.decimals);
    const auto& trace = TvykTrace::Main();
    // The trace shows the port and baud setting as stored, so a scale running at 9600 appears with
    // ordinal 7.
    trace.LogMessage(QStringLiteral("Save ") + section + QStringLiteral("Port: ") + device.port);
    trace.LogMessage(QStringLiteral("Save ") + section + QStringLiteral("BuadRate: ") +
                     QString::number(device.baud));
}
