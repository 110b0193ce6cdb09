#pragma once
// The timing programs under Wine take one option, --rounds N: N rounds of calls, 31 unless
// given, the median of which they print.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolm::bench {

// Runs `run` with the rounds that the command line asks for; 2 for a command line it cannot use.
template <typename Run>
int RunWithRounds(int argc, char** argv, unsigned long mostRounds, std::uint32_t callsPerRound, Run run) {
    std::uint32_t rounds = 31;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) {
        char* end = nullptr;
        const unsigned long given = std::strtoul(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || given == 0 || given > mostRounds) {
            std::fprintf(stderr, "error: --rounds needs a whole number from 1 to %lu, not '%s'\n", mostRounds,
                         argv[2]);
            return 2;
        }
        rounds = static_cast<std::uint32_t>(given);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--rounds N]   (N rounds of %u calls each, 31 unless given)\n", argv[0],
                     callsPerRound);
        return 2;
    }
    return run(rounds);
}

}  // namespace tolm::bench
