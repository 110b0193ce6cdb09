#pragma once
// A case timed in turn with the baselines that bound it, all inside every iteration, so that a
// busy machine slows them alike: the ratios stay steady where the absolute figures do not.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace tolm::bench {

// One timed part of an iteration. prepare, when given, runs first, outside the timing.
struct Part {
    std::string name;
    std::function<void()> run;
    std::function<void()> prepare = {};
};

// Each part moves `bytes` per run. Reports bytes_per_second, <baseline>_bytes_per_second and
// speed_vs_<baseline>: the case's speed over the baseline's, 1 when as fast. Limits are
// baselines that bound the case's time from below; with them comes share_of_limit, the case's
// speed over the slowest limit's: 1 when the case runs at its limit.
void MeasureThroughput(benchmark::State& state, std::uint64_t bytes, const Part& subject,
                       const std::vector<Part>& baselines, const std::vector<Part>& limits = {});

// Each part makes `calls` calls per run, enough that the clock's own cost disappears in them.
// Reports ns_per_call, <baseline>_ns_per_call and cost_vs_<baseline>: the case's time over
// the baseline's, 1 when as cheap. With limits comes share_of_limit, as above.
void MeasureCost(benchmark::State& state, std::uint32_t calls, const Part& subject, const std::vector<Part>& baselines,
                 const std::vector<Part>& limits = {});

}  // namespace tolm::bench
