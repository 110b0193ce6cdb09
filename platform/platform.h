#pragma once
// The one header that knows which platform the module is built for. Everything else of the
// module calls the Win32 names below; on Linux they come from the stand-in library.

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "platform/linux/win32_standin.h"
#endif

// The host calls every slot with the 32-bit Windows thiscall convention: the object in ECX,
// the arguments on the stack, popped by the callee. mingw uses it for member functions
// already; the Linux build must be told, so both builds say it explicitly.
#define TOLM_THISCALL __attribute__((thiscall))
