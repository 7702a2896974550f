/*
 * Checks how TConfig reads its ini file, replaces missing or unusable values and writes the
 * settings back. The constructor does the reading, so a test calls WriteIni first, or leaves the
 * file missing to see the defaults. For the way back, one TConfig saves and a second one, built
 * from the same path, shows what reached the disk. The parameterised classes derive from
 * ConfigTest and so use the same helpers and a temporary folder of their own for each case.
 */
#include "core/Config.h"

#include "foundation/SiProtocol.h"
#include "foundation/Trace.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <sstream>

namespace {

// googletest builds a new fixture for each test, so the folder starts empty and IniPath names a
// file that does not exist until WriteIni or Save creates it.
class ConfigTest : public testing::Test {
protected:
    QString IniPath() const { return m_dir.filePath(QStringLiteral("vykPesoraDormak64.ini")); }

    void WriteIni(const QByteArray& content) const {
        // Closed, and so flushed, when the function returns; the TConfig built next reads the
        // whole content.
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir m_dir;
};

TEST_F(ConfigTest, MissingFileGivesEveryDefault) {
    TConfig config(IniPath());
    EXPECT_FALSE(config.BigBagStatus);
    EXPECT_FALSE(config.BigBagTestOhneAnlage);
    EXPECT_EQ(config.BigBagLp1 + config.BigBagLp2 + config.BigBagLp3 + config.BigBagLp4, 0);
    EXPECT_EQ(config.BigBagOpcUaEndpoint, "opc.tcp://127.0.0.1:4840");
    EXPECT_EQ(config.BigBagManuellZielLpB, 1045);
    EXPECT_EQ(config.BigBagManuellZielLpC, 5140);
    EXPECT_EQ(config.XmlServer, "https://localhost:8002");
    EXPECT_EQ(config.ViewModus(), TViewModus::vmBWiegung);
    EXPECT_EQ(config.ViewModusText(), "B-Wiegung");
    EXPECT_EQ(config.PersKZ, "");
    EXPECT_EQ(config.AktualisierungsIntervall, 120);
    EXPECT_DOUBLE_EQ(config.Device2AutoUnderWeight, 8.0);
    EXPECT_DOUBLE_EQ(config.MinimumTara, 0.02);
    EXPECT_DOUBLE_EQ(config.ToleranzBestand, 0.3);
    EXPECT_EQ(config.WorkFlowStart, TWorkFlowStart::wfsOpen);
    EXPECT_EQ(config.WorkFlowID(), "");
    EXPECT_EQ(config.Bereich, "1");
    EXPECT_EQ(config.Mandant, "M01");
    EXPECT_EQ(config.WaagenName, "B");
    EXPECT_FALSE(config.DeviceSimulation);
    EXPECT_FALSE(config.DeviceActive1);
    EXPECT_FALSE(config.DeviceActive2);
    EXPECT_EQ(config.DeviceDezimalstellen1, 3);
    EXPECT_EQ(config.DeviceDezimalstellen2, 4);
    EXPECT_EQ(config.DevicePort1, "/dev/ttyS0");
    EXPECT_EQ(config.DevicePort2, "/dev/ttyS1");
    // A missing key gives ordinal 0, unlike a number out of range, which the clamp cases expect to
    // become 6.
    EXPECT_EQ(config.DeviceBaud1, 0);
    EXPECT_EQ(config.DeviceBaud2, 0);
    EXPECT_EQ(config.DeviceCount(), 0);
    EXPECT_EQ(config.DeviceNrActive, 0);
    EXPECT_EQ(config.MessageHideTimeout, 5);
    EXPECT_FALSE(config.ReportPreView);
    EXPECT_EQ(config.LoIdNrAbgang + config.LoIdNrA + config.LoIdNrB + config.LoIdNrC, 0);
}

struct ClampCase {
    // Becomes the end of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* ini;
    TViewModus mode;
    TWorkFlowStart workFlowStart;
    // The ordinal as stored in the file, not the speed in baud.
    int baud1;
};

class ConfigClampTest : public ConfigTest, public testing::WithParamInterface<ClampCase> {};

TEST_P(ConfigClampTest, OutOfRangeEnumerationsAreReplaced) {
    WriteIni(GetParam().ini);
    TConfig config(IniPath());
    EXPECT_EQ(config.ViewModus(), GetParam().mode);
    EXPECT_EQ(config.WorkFlowStart, GetParam().workFlowStart);
    EXPECT_EQ(config.DeviceBaud1, GetParam().baud1);
}

// HighestValid fixes the upper edges: 3, 1 and 15 are taken as they are, while 7, 5 and 16 are
// replaced, as are negative numbers. In NotANumber the text x and the empty value fall back in the
// same way, and the valid 7 beside them is still read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigClampTest,
    testing::Values(
        ClampCase{"AboveRange", "[Main]\nMode=7\nWorkFlowStart=5\n[Device1]\nBaudRate=16\n",
                  TViewModus::vmBWiegung, TWorkFlowStart::wfsOpen, 6},
        ClampCase{"BelowRange", "[Main]\nMode=-1\nWorkFlowStart=-1\n[Device1]\nBaudRate=-3\n",
                  TViewModus::vmBWiegung, TWorkFlowStart::wfsOpen, 6},
        ClampCase{"HighestValid", "[Main]\nMode=3\nWorkFlowStart=1\n[Device1]\nBaudRate=15\n",
                  TViewModus::vmBigBagWiegung, TWorkFlowStart::wfsFirstWork, 15},
        ClampCase{"NotANumber", "[Main]\nMode=x\nWorkFlowStart=\n[Device1]\nBaudRate=7\n",
                  TViewModus::vmBWiegung, TWorkFlowStart::wfsOpen, 7}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeviceCase {
    const char* name;
    const char* ini;
    int count;
    // Follows the first scale: 1 when it is active, otherwise 0.
    int nrActive;
};

class ConfigDeviceTest : public ConfigTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(ConfigDeviceTest, CountsTheActiveScales) {
    WriteIni(GetParam().ini);
    TConfig config(IniPath());
    EXPECT_EQ(config.DeviceCount(), GetParam().count);
    EXPECT_EQ(config.DeviceNrActive, GetParam().nrActive);
}

// A second scale on its own is counted but leaves DeviceNrActive at 0, so the two numbers can't
// stand in for each other. Active=5 counts as switched on, just like 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigDeviceTest,
    testing::Values(DeviceCase{"None", "", 0, 0},
                    DeviceCase{"OnlyFirst", "[Device1]\nActive=1\n", 1, 1},
                    DeviceCase{"OnlySecond", "[Device2]\nActive=1\n", 1, 0},
                    DeviceCase{"Both", "[Device1]\nActive=1\n[Device2]\nActive=5\n", 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The ID is looked up by the current mode at each call: Mode2_ID belongs to vmKontolle, and a mode
// without an entry gives an empty text.
TEST_F(ConfigTest, WorkflowIdFollowsTheViewMode) {
    WriteIni("[Main]\nMode2_ID=ABC\n");
    TConfig config(IniPath());
    config.SetViewModus(TViewModus::vmKontolle);
    EXPECT_EQ(config.WorkFlowID(), "ABC");
    config.SetViewModus(TViewModus::vmBigBagWiegung);
    EXPECT_EQ(config.WorkFlowID(), "");
}

// Sections and keys match in any case, and a decimal comma is read like a point. The default of
// ToleranzBestand is 0.3, so the 0.5 must come from the key in small letters.
TEST_F(ConfigTest, ReadsCommaDecimalsAndCaseInsensitiveKeys) {
    WriteIni("[main]\nMINIMUMTARA=0,02\ntoleranzbestand=0.5\n[DEVICE1]\nactive=1\n");
    TConfig config(IniPath());
    EXPECT_DOUBLE_EQ(config.MinimumTara, 0.02);
    EXPECT_DOUBLE_EQ(config.ToleranzBestand, 0.5);
    EXPECT_TRUE(config.DeviceActive1);
}

class ConfigLocaleTest : public ConfigTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // A null locale only queries the current one. The result is copied into a string because a
        // later setlocale call may overwrite the buffer behind the pointer.
        m_savedLocale = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, GetParam()) == nullptr) {
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        }
        // QLocale gets the part before the dot: de_DE.UTF-8 becomes de_DE, and C has no dot and
        // stays whole.
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()).section('.', 0, 0)));
    }
    // Both settings hold for the whole process, so they are put back before other tests run.
    // googletest calls this after a skip in SetUp as well.
    void TearDown() override {
        std::setlocale(LC_ALL, m_savedLocale.c_str());
        QLocale::setDefault(QLocale::c());
    }
    std::string m_savedLocale;
};

TEST_P(ConfigLocaleTest, SaveAndReloadGiveTheSameValues) {
    WriteIni("; kept\n[Main]\nCustomKey=custom\n");
    {
        // This object is gone before the file is read back, so the checks below rest on the disk
        // alone.
        TConfig config(IniPath());
        config.BigBagStatus = true;
        config.BigBagLp3 = 4711;
        config.BigBagOpcUaEndpoint = "opc.tcp://plc.example:4840";
        config.BigBagManuellZielLpC = 6001;
        config.XmlServer = "https://server.example:9000";
        config.SetViewModus(TViewModus::vmKontolle);
        config.MinimumTara = 0.125;
        // Large enough for a thousands separator: German formatting would give 1.234,5, but the
        // file must hold 1234.5 under either locale.
        config.ToleranzBestand = 1234.5;
        config.Device2AutoUnderWeight = 7.25;
        config.WorkFlowStart = TWorkFlowStart::wfsFirstWork;
        config.ViewWorkflowIDLst[TViewModus::vmCWiegung] = "WF-C";
        config.Mandant = "M02";
        config.DeviceActive2 = true;
        config.DevicePort2 = "/dev/ttyUSB0";
        config.DeviceBaud2 = 13;
        // The umlaut checks that text outside ASCII comes through writing and reading unchanged.
        config.DeviceDescription2 = QString::fromUtf8("Feinwaage Süd");
        config.ReportPreView = true;
        config.LoIdNrC = 12;
        ASSERT_TRUE(config.Save().Success);
    }
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("MinimumTara=0.125\n"));
    EXPECT_TRUE(text.contains("ToleranzBestand=1234.5\n"));
    // A key that TConfig does not know and the comment at the top must both survive the save.
    EXPECT_TRUE(text.contains("CustomKey=custom\n"));
    EXPECT_TRUE(text.startsWith("; kept\n"));

    TConfig reloaded(IniPath());
    EXPECT_TRUE(reloaded.BigBagStatus);
    EXPECT_EQ(reloaded.BigBagLp3, 4711);
    EXPECT_EQ(reloaded.BigBagOpcUaEndpoint, "opc.tcp://plc.example:4840");
    // Not set above, so the default 1045 has to come back after the save too.
    EXPECT_EQ(reloaded.BigBagManuellZielLpB, 1045);
    EXPECT_EQ(reloaded.BigBagManuellZielLpC, 6001);
    EXPECT_EQ(reloaded.XmlServer, "https://server.example:9000");
    EXPECT_EQ(reloaded.ViewModus(), TViewModus::vmKontolle);
    EXPECT_DOUBLE_EQ(reloaded.MinimumTara, 0.125);
    EXPECT_DOUBLE_EQ(reloaded.ToleranzBestand, 1234.5);
    EXPECT_DOUBLE_EQ(reloaded.Device2AutoUnderWeight, 7.25);
    EXPECT_EQ(reloaded.WorkFlowStart, TWorkFlowStart::wfsFirstWork);
    EXPECT_EQ(reloaded.ViewWorkflowIDLst.value(TViewModus::vmCWiegung), "WF-C");
    EXPECT_EQ(reloaded.Mandant, "M02");
    EXPECT_TRUE(reloaded.DeviceActive2);
    EXPECT_EQ(reloaded.DevicePort2, "/dev/ttyUSB0");
    EXPECT_EQ(reloaded.DeviceBaud2, 13);
    EXPECT_EQ(reloaded.DeviceDescription2, QString::fromUtf8("Feinwaage Süd"));
    EXPECT_TRUE(reloaded.ReportPreView);
    EXPECT_EQ(reloaded.LoIdNrC, 12);
    // Worked out from the reloaded flags: only the second scale was switched on.
    EXPECT_EQ(reloaded.DeviceCount(), 1);
}

// The locale text can't serve as a test name because of its dot and hyphen, so the index picks
// one. Every index after 0 gives German; a third locale would need a name of its own.
INSTANTIATE_TEST_SUITE_P(Locales, ConfigLocaleTest, testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("C") : std::string("German");
                         });

TEST_F(ConfigTest, SaveTracesEachScalePortAndBaudRate) {
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    TvykTrace::Buffer().Dispatch(sink.get());  // start from an empty buffer
    // Messages left by earlier tests have now gone into this text. Dropping them makes sure the
    // searches below find only what this test traced.
    out.str("");

    TConfig config(IniPath());
    config.DeviceBaud1 = 9;
    ASSERT_TRUE(config.Save().Success);
    TvykTrace::Buffer().Dispatch(sink.get());
    EXPECT_NE(out.str().find("Save Device1Port: /dev/ttyS0"), std::string::npos);
    // The trace shows the ordinal 9 as it was set, not the speed it stands for.
    EXPECT_NE(out.str().find("Save Device1BuadRate: 9"), std::string::npos);
    EXPECT_NE(out.str().find("Save Device2BuadRate: 0"), std::string::npos);
}

// Building the TConfig copes with the missing path. Save does not create the folders and reports
// the failure in its result, with a text for the user.
TEST_F(ConfigTest, SaveToAnUnwritableFolderFailsWithAReason) {
    TConfig config(m_dir.filePath(QStringLiteral("missing/folder/x.ini")));
    const TvykFunctionResult result = config.Save();
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Info.startsWith("Die Konfiguration konnte nicht gespeichert werden"));
}

// 16 is the first ordinal past the highest valid one, 15, and -1 lies just below the range; both
// give 4800.
TEST(BaudRate, OrdinalsMapToSpeedsAndOutOfRangeIs4800) {
    EXPECT_EQ(TConfig::BaudRateOfOrdinal(7), 9600);
    EXPECT_EQ(TConfig::BaudRateOfOrdinal(13), 115200);
    EXPECT_EQ(TConfig::BaudRateOfOrdinal(16), 4800);
    EXPECT_EQ(TConfig::BaudRateOfOrdinal(-1), 4800);
}

}  // namespace
