#pragma once

#include <QString>

#include <cstdint>

// Result of a helper operation, a dataset read or a server command. Callers test
// Success and show or log Info; the value slots carry an optional numeric or text
// result. Travels by value.
struct TvykFunctionResult {
    bool Success = false;
    QString Info;
    double ResultValue1Double = 0.0;
    double ResultValue2Double = 0.0;
    double ResultValue3Double = 0.0;
    QString ResultValue1String;
    std::int32_t ResultValue1Integer = 0;

    // No result and no failure reason: the state every operation starts from.
    void Init() { *this = TvykFunctionResult{}; }

    static TvykFunctionResult Ok() {
        TvykFunctionResult result;
        result.Success = true;
        return result;
    }
    static TvykFunctionResult Failed(const QString& info) {
        TvykFunctionResult result;
        result.Info = info;
        return result;
    }
};
