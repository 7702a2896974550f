#include "platform/PlcSimProcess.h"
#include "platform/opcua/UaClient.h"

#include <gtest/gtest.h>

namespace {

TvykUaClientSettings SettingsFor(const QString& url) {
    TvykUaClientSettings settings;
    settings.EndpointUrl = url;
    settings.Security = TvykUaSecurityMode::NoneAnonymous;
    settings.ConnectTimeoutMs = 3000;
    settings.ServiceTimeoutMs = 2000;
    return settings;
}

TEST(UaClientSmoke, ReadsLifebit) {
    PlcSimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
    TvykUaClient client(SettingsFor(sim.Url()));
    const TvykUaResult connected = client.Connect();
    ASSERT_TRUE(connected.IsGood()) << connected.Text().toStdString();
    const auto read = client.Read(
        {{*TvykUaNodeId::Parse(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Lifebit\""))}},
        TvykUaTimestampsToReturn::Both);
    ASSERT_TRUE(read.Service.IsGood()) << read.Service.Text().toStdString();
    ASSERT_EQ(read.Values.size(), 1u);
    EXPECT_EQ(read.Values[0].Value->Type, TvykUaBuiltinType::Boolean);
}

}  // namespace
