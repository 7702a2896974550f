#pragma once

#include <QString>

#include <optional>

// How the configuration window takes a number the operator typed: the rounding
// that the setting's file value gets, and the range it must lie in.
struct TConfigNumberRule {
    enum class TRounding {
        AsEntered,  // kept as typed
        Truncate,   // towards zero: 12.9 -> 12
        HalfEven,   // to the nearest whole number, halves to the even one
    };

    TRounding Rounding = TRounding::AsEntered;
    std::optional<double> Min;
    std::optional<double> Max;

    // Whole numbers of at least 0 that fit an int (store and place ids).
    static TConfigNumberRule Id();
    // Seconds whose milliseconds still fit a timer's int, rounded as given.
    static TConfigNumberRule Seconds(TRounding ARounding);
    static TConfigNumberRule Decimals();

    // The value as the setting stores it, or nothing with AError set.
    std::optional<double> Apply(double AValue, QString& AError) const;
};

// True for an address that sends the log-in's password unencrypted over the
// network: plain HTTP to a host that is not this computer.
bool vykIsPlainHttpToRemoteHost(const QString& AAddress);

// True for an address the PLC link can use ("opc.tcp://host:port").
bool vykIsOpcUaEndpoint(const QString& AAddress);
