// The room that the outcome's writer (and the recorder) reserves ahead of its records: the
// file at the length asked, the bytes already written kept, the room past them zeros (a reader
// takes a zero kind for the end), each time it grows, and through a view mapped over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/recording_io.h"
#include "tools/zgxhost/child/temporary_file.h"

namespace tolm::zgxhost {
namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ReservedRoom, HoldsWhatWasWrittenThenZerosAtEachLength) {
    const std::string path = TemporaryFilePath("for a room test");
    const char* why = "";
    const platform::RecordingFile file = platform::CreateRecordingFile(path.c_str(), why);
    ASSERT_NE(file, platform::kNoRecordingFile) << why;
    const std::vector<std::uint8_t> written{7, 1, 2, 3, 4};
    ASSERT_TRUE(platform::WriteRecordingFile(file, written.data(), written.size()));
    std::vector<std::uint8_t> expected = written;
    // Past a first room, then past the first view's grain, as the writer grows it.
    for (const std::uint64_t length : {std::uint64_t{4} << 20, (std::uint64_t{4} << 20) + 3 * 65536 + 11}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(platform::ReserveRecordingFile(file, length));
        expected.resize(length, 0);
        EXPECT_EQ(FileBytes(path), expected);
    }
    // A store through a view is the file's.
    const std::uint64_t viewAt = platform::kRecordingViewGrain;
    auto* view = static_cast<std::uint8_t*>(platform::MapRecordingView(file, viewAt, 4096));
    ASSERT_NE(view, nullptr);
    view[17] = 9;
    platform::UnmapRecordingView(view, 4096);
    expected[viewAt + 17] = 9;
    EXPECT_EQ(FileBytes(path), expected);
    platform::CloseRecordingFile(file);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace tolm::zgxhost
