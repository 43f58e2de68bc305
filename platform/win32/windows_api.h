// The Win32 API for the Windows side of the platform layer, and nothing
// else: only platform/win32/*.cpp include this. windows.h defines macros
// named like functions of ours (DeleteFile, OemToAnsi), which would rename
// them wherever both are seen; they are undefined here, since this layer
// calls the wide-character functions by their full names anyway. The
// message-box constants (MB_*, ID*) clash with platform/ui_hooks.h, so no
// file includes both.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef DeleteFile
#undef OemToAnsi
