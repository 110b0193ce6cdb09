#pragma once
// A scene object as the host sees it: the object interface, and after its table pointer the
// sixteen words whose layout the host shares. The driver makes the objects (slot 78) from a
// class of its own; the host reaches their slots and words through this view alone.
#include <cstddef>

#include "host/object_interface.h"
#include "host/object_words.h"

namespace tolm {

class ZGX_obj : public ObjectInterface, public ObjectWords {
protected:
    // Never destroyed through the host's view: the release command frees the object itself.
    ~ZGX_obj() = default;
};

// The words sit right after the table pointer, which the tests check on a real object.
static_assert(sizeof(ZGX_obj) == kObjectWordsAt + sizeof(ObjectWords), "table pointer and sixteen words");

}  // namespace tolm
