#include "trace/capture_state.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "platform/record_file_writer.h"
#include "platform/recording_io.h"
#include "trace/trace_line.h"

namespace tolm::trace::capture {
namespace {

using namespace recording;

enum class State { Unopened, Recording, Stopped, Off };

constexpr char kVariable[] = "TOLM_RECORD";

std::atomic<std::uint32_t> lockOwner{0};
std::uint32_t lockDepth = 0;
State state = State::Unopened;
// The room reserved at a time past the last record: a few seconds of a busy host's calls.
constexpr std::size_t kRecordingRoomBytes = std::size_t{16} << 20;
static_assert(platform::RecordFileWriter::kKindBytes == recording::kCompactKindBytes);
platform::RecordFileWriter file(kRecordingRoomBytes);
std::uint32_t callsWritten = 0;
RecordEncoder records;
// The pieces of the gathered write of a call record.
PageBuffer pieces;

void Say(std::string_view text) {
    TraceLine line;
    line.Text(text);
    line.Write();
}

// `name` with %p replaced by the process id.
bool ExpandPath(const char* name, char* path, std::size_t size) {
    std::size_t length = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        char digits[12];
        std::string_view piece(c, 1);
        if (c[0] == '%' && c[1] == 'p') {
            std::uint32_t id = platform::CurrentProcessId();
            std::size_t n = 0;
            do {
                digits[sizeof digits - 1 - n++] = static_cast<char>('0' + id % 10);
                id /= 10;
            } while (id != 0);
            piece = {digits + sizeof digits - n, n};
            ++c;
        }
        if (length + piece.size() >= size) return false;
        std::memcpy(path + length, piece.data(), piece.size());
        length += piece.size();
    }
    path[length] = '\0';
    return true;
}

// The record from `from` to the end of the bytes, into the file; stops when it cannot be.
bool WriteRecord(const RecordEncoder::Mark& from) {
    pieces.Truncate(0);
    const bool gathered = records.ForEachPiece(from, [](const void* bytes, std::size_t count) {
        return count == 0 || pieces.Put(platform::RecordingPiece{bytes, count});
    });
    if (!gathered) {
        Stop(StopCause::OutOfMemory);
        return false;
    }
    if (!file.Append(reinterpret_cast<const platform::RecordingPiece*>(pieces.Data()),
                     pieces.Size() / sizeof(platform::RecordingPiece))) {
        Stop(StopCause::FileUnwritable);
        return false;
    }
    return true;
}

void Open() {
    char name[1024];
    char path[1100];
    const platform::EnvironmentLookup lookup = platform::EnvironmentValue(kVariable, name, sizeof name);
    if (lookup == platform::EnvironmentLookup::Unset) {
        state = State::Off;
        return;
    }
    if (lookup == platform::EnvironmentLookup::TooLong || !ExpandPath(name, path, sizeof path)) {
        state = State::Off;
        Say("recording not started: the TOLM_RECORD name is too long; give a shorter one");
        return;
    }
    const char* why = "";
    if (!file.Create(path, why)) {
        state = State::Off;
        TraceLine line;
        line.Text("recording not started: cannot create the TOLM_RECORD file ");
        line.Text(path);
        line.Text(why);
        line.Write();
        return;
    }
    state = State::Recording;
    const std::string_view version = TOLM_VERSION_TEXT;
    const RecordEncoder::Mark start = records.Here();
    const HeaderRecord header{kMajorVersion, kMinorVersion, SlotListHash(), platform::CurrentProcessId(),
                              static_cast<std::uint32_t>(version.size())};
    if (!records.PutFileStart(header, version)) {
        Stop(StopCause::OutOfMemory);
        return;
    }
    WriteRecord(start);
    records.Rewind(start);
}

}  // namespace

void Lock() {
    const std::uint32_t self = platform::CurrentThreadId();
    if (lockOwner.load(std::memory_order_acquire) == self) {
        ++lockDepth;
        return;
    }
    std::uint32_t expected = 0;
    while (!lockOwner.compare_exchange_weak(expected, self, std::memory_order_acquire)) expected = 0;
    lockDepth = 1;
}

void Unlock() {
    if (--lockDepth == 0) lockOwner.store(0, std::memory_order_release);
}

bool HeldHere() { return lockOwner.load(std::memory_order_acquire) == platform::CurrentThreadId(); }

bool Off() { return state == State::Off; }

bool Opened() {
    if (state == State::Unopened) Open();
    return state == State::Recording;
}

bool Recording() { return state == State::Recording; }

void Stop(StopCause cause) {
    if (state != State::Recording) return;
    state = State::Stopped;
    file.Abandon();
    Say(cause == StopCause::FileUnwritable
            ? "recording stopped: the TOLM_RECORD file could not be written; it holds the calls before this line and "
              "is incomplete"
            : "recording stopped: the recorder ran out of memory for a call's record; the TOLM_RECORD file holds the "
              "calls before this line and is incomplete");
}

RecordEncoder& Records() { return records; }

void WriteCallRecord(const RecordEncoder::Mark& from) {
    if (WriteRecord(from)) ++callsWritten;
}

void Finish() {
    if (state != State::Recording) return;
    Lock();
    const WholeEndRecord end = EndRecordOf(callsWritten);
    // Stop, when the end record could not be written, has the file closed already.
    if (file.Finish(end.bytes, end.size)) {
        state = State::Off;
    } else {
        Stop(StopCause::FileUnwritable);
    }
    Unlock();
}

}  // namespace tolm::trace::capture
