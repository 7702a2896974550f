#pragma once

#include "core/ConstTypes.h"
#include "foundation/FunctionResult.h"
#include "platform/inifile/MemIniFile.h"

#include <QMap>
#include <QString>

// The terminal's configuration: the ini file named after the program, read whole
// on creation and written back only by Save. Missing or unreadable values take
// their defaults; out-of-range enumerations are replaced.
class TConfig {
public:
    // Serial-port speeds by their ordinal in the configuration (0 = custom).
    static constexpr int kBaudRateCount = 16;
    static constexpr int kDefaultBaudOrdinal = 6;  // 4800 baud
    static int BaudRateOfOrdinal(int ordinal);
    static constexpr int kDefaultManuellZielLpB = 1045;
    static constexpr int kDefaultManuellZielLpC = 5140;
    static constexpr int kDefaultFertigWarnungSekunden = 300;

    // Reads the ini file beside the program.
    TConfig();
    // Reads the given ini file (tests, tools).
    explicit TConfig(const QString& iniFileName);

    void Load();
    // Writes every setting back and the whole file to disk.
    TvykFunctionResult Save();

    const QString& FileName() const { return m_ini.FileName(); }
    const MemIniFile& Ini() const { return m_ini; }

    TViewModus ViewModus() const { return m_viewModus; }
    void SetViewModus(TViewModus mode) { m_viewModus = mode; }
    QString ViewModusText() const;
    QString WorkFlowID() const;

    int DeviceCount() const { return m_deviceCount; }

    // Section "BigBag"
    bool BigBagStatus = false;
    bool BigBagTestOhneAnlage = false;
    int BigBagLp1 = 0;
    int BigBagLp2 = 0;
    int BigBagLp3 = 0;
    int BigBagLp4 = 0;
    // The PLC's OPC UA address (key "OpcUaEndpoint", read by the PLC link as well).
    QString BigBagOpcUaEndpoint;
    // Storage places that a manual filling rebooks to: the B place, and the C
    // place of an article that has no place in the C storage location.
    int BigBagManuellZielLpB = kDefaultManuellZielLpB;
    int BigBagManuellZielLpC = kDefaultManuellZielLpC;
    // Seconds a started dose may go without the line's finished notice before
    // the BigBag view points the operator to "Wiegung abbrechen"; 0: never.
    int BigBagFertigWarnungSekunden = kDefaultFertigWarnungSekunden;

    // Section "Main"
    QString XmlServer;
    QString PersKZ;
    int AktualisierungsIntervall = 120;
    double Device2AutoUnderWeight = 8.0;
    double MinimumTara = 0.02;
    double ToleranzBestand = 0.3;
    TWorkFlowStart WorkFlowStart = TWorkFlowStart::wfsOpen;
    QMap<TViewModus, QString> ViewWorkflowIDLst;
    QString Bereich;
    QString Mandant;
    QString WaagenName;

    // Sections "Device", "Device1", "Device2"
    bool DeviceSimulation = false;
    bool DeviceActive1 = false;
    bool DeviceActive2 = false;
    QString DeviceDescription1;
    QString DeviceDescription2;
    int DeviceDezimalstellen1 = 3;
    int DeviceDezimalstellen2 = 4;
    QString DevicePort1;
    QString DevicePort2;
    int DeviceBaud1 = 0;
    int DeviceBaud2 = 0;
    // The scale in use (1 or 2); changed by the views, never stored.
    int DeviceNrActive = 0;

    // Sections "Messages", "Drucken", "Lagerbuchen"
    int MessageHideTimeout = 5;
    bool ReportPreView = false;
    int LoIdNrAbgang = 0;
    int LoIdNrA = 0;
    int LoIdNrB = 0;
    int LoIdNrC = 0;

private:
    struct DeviceSettings {
        bool& active;
        QString& description;
        int& decimals;
        QString& port;
        int& baud;
    };
    DeviceSettings Device(int number);
    void LoadDevice(const QString& section, int number, int defaultDecimals,
                    const QString& defaultPort);
    void SaveDevice(const QString& section, int number);

    MemIniFile m_ini;
    TViewModus m_viewModus = TViewModus::vmBWiegung;
    int m_deviceCount = 0;
};
