// The recorder's identities over a whole recorded session: an address that the module freed
// and that the heap gives again is a new identity, and a host block read short and then longer
// holds every address of the longer read. The session is recorded once, through the recorder's
// own hooks, and read back with the tools' reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/recording_format.h"
#include "tools/zgxhost/recording/recording_parser.h"
#include "trace/call_recording.h"
#include "trace/recording.h"

// Found by the checks below through the value's own namespace.
namespace tolm::recording {

bool operator==(const Value& a, const Value& b) {
    return a.kind == b.kind && a.ordinal == b.ordinal && a.offset == b.offset;
}

void PrintTo(const Value& value, std::ostream* out) {
    *out << "{kind " << value.kind << ", ordinal " << value.ordinal << ", offset " << value.offset << "}";
}

}  // namespace tolm::recording

namespace tolm::trace {
namespace {

using recording::Heap;
using recording::Value;
using recording::ValueKind;
using zgxhost::RecordedCall;

// Stand-ins for the module's and the host's memory: only their addresses are recorded, and
// the bytes of what is read.
alignas(16) std::uint8_t moduleBlock[32];
alignas(16) std::uint8_t hostRecord[64];
int driver;

// The calls below, by their sequence numbers.
enum Call : std::uint32_t { Allocates = 1, Frees, PassesFreedAddress, ReadsShort, ReadsLonger, PassesInterior };

Value Of(ValueKind kind, std::uint32_t ordinal, std::uint32_t offset = 0) {
    return {static_cast<std::uint32_t>(kind), ordinal, offset};
}

void Record(std::uint32_t sequence, void (*body)()) {
    ASSERT_TRUE(BeginCallRecord({Interface::Driver, 0, &driver}));
    body();
    EndCallRecord(sequence);
}

class RecorderIdentities : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A file of this process's own: CTest runs each test as a process, side by side, and a
        // recording that another process empties under the recorder's mapped room ends this one.
        const std::string path =
            testing::TempDir() + "recorder-identities-" + std::to_string(getpid()) + ".tolmrec";
        ASSERT_EQ(setenv("TOLM_RECORD", path.c_str(), 1), 0);
        Record(Allocates, [] { RecordAllocation(Heap::Module, sizeof moduleBlock, moduleBlock, ValueKind::Block); });
        Record(Frees, [] { RecordFreed(Heap::Module, moduleBlock); });
        Record(PassesFreedAddress, [] {
            RecordArgument(static_cast<const void*>(moduleBlock));
            RecordAllocation(Heap::Module, sizeof moduleBlock, moduleBlock, ValueKind::Block);
        });
        Record(ReadsShort, [] { RecordRead(hostRecord, 8, 0, 8); });
        Record(ReadsLonger, [] { RecordRead(hostRecord, sizeof hostRecord, 0, sizeof hostRecord); });
        Record(PassesInterior, [] { RecordArgument(static_cast<const void*>(hostRecord + 40)); });
        EndRecording();
        std::vector<std::uint8_t> bytes;
        {
            std::ifstream file(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), {});
        }
        std::remove(path.c_str());
        calls_ = zgxhost::ParseRecording(bytes).calls;
        ASSERT_EQ(calls_.size(), std::size_t{PassesInterior});
    }

    static const RecordedCall& CallOf(Call sequence) { return calls_.at(sequence - 1); }

    static std::vector<RecordedCall> calls_;
};

std::vector<RecordedCall> RecorderIdentities::calls_;

TEST_F(RecorderIdentities, AnAddressFreedAndGivenAgainIsANewIdentity) {
    const Value first = CallOf(Allocates).allocations.at(0).given;
    EXPECT_EQ(first, Of(ValueKind::Block, 1));
    EXPECT_EQ(CallOf(Frees).freed.at(0).block, first);
    // Between the free and the next allocation the address is the host's to pass, as anything
    // but the freed block.
    EXPECT_EQ(CallOf(PassesFreedAddress).arguments.at(0).kind, static_cast<std::uint32_t>(ValueKind::HostBlock));
    EXPECT_EQ(CallOf(PassesFreedAddress).allocations.at(0).given, Of(ValueKind::Block, 2));
}

TEST_F(RecorderIdentities, AHostBlockReadLongerLaterHoldsTheLongerReadsAddresses) {
    const Value record = CallOf(ReadsShort).reads.at(0).where;
    ASSERT_EQ(record.kind, static_cast<std::uint32_t>(ValueKind::HostBlock));
    EXPECT_EQ(CallOf(ReadsLonger).reads.at(0).where, record);
    // Past the first read's 8 bytes, inside the second's 64.
    EXPECT_EQ(CallOf(PassesInterior).arguments.at(0), Of(ValueKind::HostBlock, record.ordinal, 40));
}

}  // namespace
}  // namespace tolm::trace
