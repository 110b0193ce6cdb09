/*
 * Times a subject and the parts it is compared with in turn, inside the same benchmark iteration,
 * and turns the summed seconds into counters. Limits are appended to the baselines in one list, so
 * an index from baselines.size() on marks a limit. Iteration times are set by hand, so a case must
 * be registered with UseManualTime.
 */
#include "bench/side_by_side.h"

#include <chrono>

namespace tolm::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The optional prepare runs before the clock starts, so its work is not counted.
double SecondsOf(const Part& part) {
    if (part.prepare) part.prepare();
    const Clock::time_point start = Clock::now();
    part.run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Entry i of baselineSeconds belongs to part i of the list passed in.
struct Totals {
    double subjectSeconds = 0;
    std::vector<double> baselineSeconds;
};

// Only the case's time drives the framework's iteration count; the baselines come along.
Totals RunSideBySide(benchmark::State& state, const Part& subject, const std::vector<Part>& baselines) {
    Totals totals;
    totals.baselineSeconds.resize(baselines.size());
    for (auto _ : state) {
        const double seconds = SecondsOf(subject);
        state.SetIterationTime(seconds);
        totals.subjectSeconds += seconds;
        // Run in every iteration rather than afterwards, so that a slow drift in the machine's
        // speed falls on all parts alike.
        for (std::size_t i = 0; i < baselines.size(); ++i) totals.baselineSeconds[i] += SecondsOf(baselines[i]);
    }
    return totals;
}

}  // namespace

// Every rate divides the same byte count, so each part must stand for the same bytes per run.
// Counters are keyed by part name; two parts of one name would overwrite each other.
void MeasureThroughput(benchmark::State& state, std::uint64_t bytes, const Part& subject,
                       const std::vector<Part>& baselines, const std::vector<Part>& limits) {
    std::vector<Part> parts = baselines;
    parts.insert(parts.end(), limits.begin(), limits.end());
    const Totals totals = RunSideBySide(state, subject, parts);
    const double allBytes = static_cast<double>(bytes) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(allBytes));
    double slowestLimitSeconds = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double seconds = totals.baselineSeconds[i];
        state.counters[parts[i].name + "_bytes_per_second"] =
            benchmark::Counter(allBytes / seconds, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
        // Above 1 the subject is faster: 3 s for the part against 2 s gives 1.5.
        state.counters["speed_vs_" + parts[i].name] = seconds / totals.subjectSeconds;
        if (i >= baselines.size() && seconds > slowestLimitSeconds) slowestLimitSeconds = seconds;
    }
    // The slowest limit is the tightest bound: limits of 1 s and 1.5 s against a subject of 2 s
    // give 0.75.
    if (!limits.empty()) state.counters["share_of_limit"] = slowestLimitSeconds / totals.subjectSeconds;
}

// Here calls counts the calls in one run: 1000 calls over 10 iterations in 1 ms make 100 ns each.
void MeasureCost(benchmark::State& state, std::uint32_t calls, const Part& subject, const std::vector<Part>& baselines,
                 const std::vector<Part>& limits) {
    std::vector<Part> parts = baselines;
    parts.insert(parts.end(), limits.begin(), limits.end());
    const Totals totals = RunSideBySide(state, subject, parts);
    const double allCalls = static_cast<double>(calls) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(allCalls));
    state.counters["ns_per_call"] = totals.subjectSeconds * 1e9 / allCalls;
    double slowestLimitSeconds = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double seconds = totals.baselineSeconds[i];
        state.counters[parts[i].name + "_ns_per_call"] = seconds * 1e9 / allCalls;
        // The inverse of the throughput ratio: above 1 the subject costs more than the part.
        state.counters["cost_vs_" + parts[i].name] = totals.subjectSeconds / seconds;
        if (i >= baselines.size() && seconds > slowestLimitSeconds) slowestLimitSeconds = seconds;
    }
    if (!limits.empty()) state.counters["share_of_limit"] = slowestLimitSeconds / totals.subjectSeconds;
}

}  // namespace tolm::bench
