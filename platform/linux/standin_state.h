#pragma once
// Shared by the stand-in's heap and module allocator: one allocation numbering, so that a
// test can fail the n-th allocation of a session whichever allocator makes it.
namespace tolm::standin {

// Counts the allocation and tells whether it must fail.
bool NextAllocationFails();
enum class AllocationHeap : unsigned { Process = 0, Module = 1 };

// Tells the allocation observer what an allocation of `bytes` from `heap` gave (null when it
// failed); returns it.
void* NoteAllocation(void* given, AllocationHeap heap, unsigned long bytes);

}  // namespace tolm::standin
