#pragma once
// Shared by the stand-in's heap and module allocator: one allocation numbering, so that a
// test can fail the n-th allocation of a session whichever allocator makes it.
namespace tolm::standin {

// Counts the allocation and tells whether it must fail.
bool NextAllocationFails();
// Tells the allocation observer what an allocation gave (null when it failed); returns it.
void* NoteAllocation(void* given);

}  // namespace tolm::standin
