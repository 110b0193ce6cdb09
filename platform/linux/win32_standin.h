#pragma once
// The Win32 calls that the module makes, as the Linux stand-in library provides them.
#include <cstddef>

using BOOL = int;
using DWORD = unsigned long;
using SIZE_T = std::size_t;
using HANDLE = void*;
using HINSTANCE = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPCSTR = const char*;

#define WINAPI
#define TRUE 1
#define FALSE 0
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

extern "C" {
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The bytes asked for the live block, or (SIZE_T)-1 for an address that is not one, as on Windows.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
void OutputDebugStringA(LPCSTR text);
DWORD GetLastError();
void SetLastError(DWORD error);
}
