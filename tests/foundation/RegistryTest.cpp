/*
 * Checks that settings are stored under a root derived from the installation folder and come back
 * unchanged. The path table tests the derivation alone, without any storage. The fixture tests
 * first point QSettings at a temporary folder, then write through one registry object and read
 * through the same or a second one, so the settings files are the state these objects share.
 */
#include "foundation/Registry.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

TEST(RegistryRootPath, FollowsTheInstallationFolder) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The drive colon and leading separators go, slashes become backslashes, and the path is cut
    // at the "vyk" folder in either case before the application name is added. So
    // "/opt/vyk/Kalvio/" keeps just "opt", while "/opt/waage/" has nothing to cut and stays whole.
    const Case cases[] = {
        {"C:\\Programme\\vyk\\Kalvio\\", "\\Software\\vyk Software\\C\\Programme\\vykKalvio\\"},
        {"\\\\server\\share\\vyk\\Kalvio\\",
         "\\Software\\vyk Software\\server\\share\\vykKalvio\\"},
        {"D:\\Waage\\Kalvio\\", "\\Software\\vyk Software\\D\\Waage\\Kalvio\\vykKalvio\\"},
        // A last folder beginning with "vyk" near the end is cut off as well.
        {"C:\\apps\\vykx\\", "\\Software\\vyk Software\\C\\apps\\vykKalvio\\"},
        {"/opt/vyk/Kalvio/", "\\Software\\vyk Software\\opt\\vykKalvio\\"},
        {"/opt/waage/", "\\Software\\vyk Software\\opt\\waage\\vykKalvio\\"},
        {"C:\\Programme\\VYK\\Kalvio\\", "\\Software\\vyk Software\\C\\Programme\\vykKalvio\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            TvykRegistry::BuildRootPath(QString::fromUtf8(c.path), QStringLiteral("vykKalvio")),
            QString::fromUtf8(c.expected))
            << c.path;
    }
}

class RegistryStore : public testing::Test {
protected:
    // setPath affects only QSettings objects created after it, so it has to run before a test
    // creates its registry.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    // Lives as long as the fixture, so the stored values are deleted after each test and the next
    // one starts empty.
    QTemporaryDir m_dir;
};

TEST_F(RegistryStore, ValuesRoundTripAndSurviveANewObject) {
    {
        // The inner block destroys the writing object before the second one reads.
        auto registry =
            TvykRegistry::CreateWithPathAppName(QStringLiteral("/opt/vyk/a/"), "vykKalvio");
        registry->vykWriteInteger("FormPositions\\Main", "Top", -17);
        registry->vykWriteBool("X", "B", true);
        registry->vykWriteDate("X", "D", QDate(2024, 2, 29));
        registry->vykWriteDateTime("X", "DT", QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7, 12)));
        registry->vykWriteFloat("X", "F", 1234.5);
        registry->vykWriteString("X", "S", QStringLiteral("Grüße"));
    }
    auto registry = TvykRegistry::CreateWithPathAppName(QStringLiteral("/opt/vyk/a/"), "vykKalvio");
    EXPECT_EQ(registry->vykReadInteger("FormPositions\\Main", "Top", 0), -17);
    EXPECT_TRUE(registry->vykReadBool("X", "B", false));
    EXPECT_EQ(registry->vykReadDate("X", "D", {}), QDate(2024, 2, 29));
    EXPECT_EQ(registry->vykReadDateTime("X", "DT", {}),
              QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7, 12)));
    EXPECT_DOUBLE_EQ(registry->vykReadFloat("X", "F", 0.0), 1234.5);
    EXPECT_EQ(registry->vykReadString("X", "S", {}), QStringLiteral("Grüße"));
    EXPECT_TRUE(registry->vykOpenKey("X", false));
    EXPECT_FALSE(registry->vykOpenKey("Nothing", false));
}

// The defaults differ from zero and from empty, so a failed conversion that returned 0 would be
// noticed.
TEST_F(RegistryStore, MissingOrUnreadableValuesGiveTheDefault) {
    auto registry = TvykRegistry::CreateWithPathAppName(QStringLiteral("/opt/vyk/a/"), "vykKalvio");
    registry->vykWriteString("X", "Text", QStringLiteral("abc"));
    EXPECT_EQ(registry->vykReadInteger("X", "Text", 42), 42);
    EXPECT_DOUBLE_EQ(registry->vykReadFloat("X", "Text", 1.5), 1.5);
    EXPECT_EQ(registry->vykReadDate("X", "Text", QDate(2000, 1, 1)), QDate(2000, 1, 1));
    EXPECT_EQ(registry->vykReadInteger("Missing", "Top", 7), 7);
    EXPECT_EQ(registry->vykReadString("X", "Missing", QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(RegistryStore, TwoInstallationsKeepSeparateValues) {
    auto first = TvykRegistry::CreateWithPathAppName(QStringLiteral("/opt/a/vyk/K/"), "vykKalvio");
    auto second = TvykRegistry::CreateWithPathAppName(QStringLiteral("/opt/b/vyk/K/"), "vykKalvio");
    // Both writes come before both reads: with a shared root the first read would give 2.
    first->vykWriteInteger("P", "V", 1);
    second->vykWriteInteger("P", "V", 2);
    EXPECT_EQ(first->vykReadInteger("P", "V", 0), 1);
    EXPECT_EQ(second->vykReadInteger("P", "V", 0), 2);
}

}  // namespace
