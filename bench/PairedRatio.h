#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Runs a bare library step and the application's step in turns within each
// iteration, so that both see the same state of a shared machine (separate
// benchmarks drifted apart by half on a busy one). Each step returns the time of
// its timed part; the counter "ratio" is the application's total over the bare one.
namespace vykbench {

using Clock = std::chrono::steady_clock;

template <typename Step>
Clock::duration Timed(Step step) {
    const Clock::time_point start = Clock::now();
    step();
    return Clock::now() - start;
}

template <typename Bare, typename Application>
void PairedRatio(benchmark::State& state, Bare bare, Application application) {
    Clock::duration bareTotal{};
    Clock::duration applicationTotal{};
    for (auto _ : state) {
        const Clock::duration bareTime = bare();
        const Clock::duration applicationTime = application();
        bareTotal += bareTime;
        applicationTotal += applicationTime;
        state.SetIterationTime(std::chrono::duration<double>(bareTime + applicationTime).count());
    }
    state.counters["ratio"] = double(applicationTotal.count()) / double(bareTotal.count());
}

}  // namespace vykbench
