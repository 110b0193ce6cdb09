#include "trace/module_words.h"

#include <algorithm>
#include <cstring>

#include "platform/recording_io.h"
#include "trace/call_recording.h"

namespace tolm::trace {
namespace {

constexpr std::uint32_t kNoWord = 0;
// A place whose word was forgotten: searches go on past it.
constexpr std::uint32_t kForgotten = 1;

struct KeptWord {
    std::uint32_t address;  // kNoWord: never used; kForgotten: free again
    std::uint32_t value;
};

// Word addresses to the values the module wrote there, open addressing on pages of the
// recorder's kind (never the process heap that the host watches). Only touched while this
// thread holds the open recording, so no lock of its own.
class KeptWords {
public:
    KeptWord* Find(std::uint32_t address) {
        if (capacity_ == 0) return nullptr;
        for (std::uint32_t i = Start(address);; i = (i + 1) & (capacity_ - 1)) {
            if (places_[i].address == address) return &places_[i];
            if (places_[i].address == kNoWord) return nullptr;
        }
    }
    // False without memory: the word is then recorded as the host's, which costs bytes only.
    bool Set(std::uint32_t address, std::uint32_t value) {
        if (KeptWord* kept = Find(address)) {
            kept->value = value;
            return true;
        }
        if ((used_ + 1) * 2 > capacity_ && !Grow()) return false;
        std::uint32_t i = Start(address);
        while (places_[i].address != kNoWord && places_[i].address != kForgotten) i = (i + 1) & (capacity_ - 1);
        if (places_[i].address == kNoWord) ++used_;
        places_[i] = {address, value};
        ++live_;
        return true;
    }
    void Forget(std::uint32_t address) {
        if (KeptWord* found = Find(address)) {
            found->address = kForgotten;
            --live_;
        }
    }

private:
    std::uint32_t Start(std::uint32_t address) const { return (address * 2654435761u) >> 4 & (capacity_ - 1); }
    bool Grow() {
        // Sized by the words still kept, so that objects made and released for ever do not
        // grow the table for ever.
        std::uint32_t capacity = 1024;
        while (capacity < 4 * (live_ + 1)) capacity *= 2;
        auto* places = static_cast<KeptWord*>(platform::MapPages(capacity * sizeof(KeptWord)));
        if (places == nullptr) return false;
        KeptWord* const old = places_;
        const std::uint32_t oldCapacity = capacity_;
        places_ = places;
        capacity_ = capacity;
        used_ = 0;
        live_ = 0;
        for (std::uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].address != kNoWord && old[i].address != kForgotten) Set(old[i].address, old[i].value);
        }
        if (old != nullptr) platform::UnmapPages(old, oldCapacity * sizeof(KeptWord));
        return true;
    }

    KeptWord* places_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t used_ = 0;  // places ever taken, forgotten ones included
    std::uint32_t live_ = 0;
};

KeptWords kept;

std::uint32_t AddressWord(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

std::uint32_t WordAt(const void* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

const void* Advance(const void* at, std::uint32_t bytes) { return static_cast<const std::uint8_t*>(at) + bytes; }

}  // namespace

void NoteModuleWords(const void* at, std::uint32_t words) {
    if (!RecordingThisCall()) return;
    for (std::uint32_t i = 0; i < words; ++i) {
        const void* word = Advance(at, 4 * i);
        if (!kept.Set(AddressWord(word), WordAt(word))) return;
    }
}

void ForgetModuleWords(const void* at, std::uint32_t words) {
    if (!RecordingThisCall()) return;
    for (std::uint32_t i = 0; i < words; ++i) kept.Forget(AddressWord(Advance(at, 4 * i)));
}

bool ModuleWordKept(const void* word) {
    if (!RecordingThisCall()) return false;
    const KeptWord* found = kept.Find(AddressWord(word));
    return found != nullptr && found->value == WordAt(word);
}

bool ModuleWordNoted(const void* word) { return RecordingThisCall() && kept.Find(AddressWord(word)) != nullptr; }

void RecordHostWordsRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t words,
                         PointerOffsets pointers) {
    if (!RecordingThisCall()) return;
    for (std::uint32_t i = 0; i < words; ++i) {
        const void* word = Advance(base, offset + 4 * i);
        if (ModuleWordKept(word)) continue;
        // Rebuilt from the recording, the word holds the host's value in a replay until the
        // module writes it again, whatever the host sets later: every read up to then is recorded.
        kept.Forget(AddressWord(word));
        const bool pointer = std::find(pointers.begin(), pointers.end(), 4 * i) != pointers.end();
        if (pointer) {
            RecordRead(base, blockBytes, offset + 4 * i, 4, {0});
        } else {
            RecordRead(base, blockBytes, offset + 4 * i, 4);
        }
    }
}

}  // namespace tolm::trace
