// Leaks one process-heap block on purpose. The build's leak checker must report it: a
// checker that is off, or a run-time built without leak detection, would stay silent.
#include "platform/platform.h"

int main() { return HeapAlloc(GetProcessHeap(), 0, 24) == nullptr ? 1 : 0; }
