// The seven exports of the host library Velmora.dll, as C functions. Texts
// are zero-terminated GBK strings. A returned text stays valid until the next
// call of the same export; the caller copies it and never frees it.
#pragma once

#include <cstdint>

#include "platform/desktop/library.h"

// On Windows the module definition file velmora.def names the exports, and
// nothing else is exported; elsewhere only these are visible.
#ifdef _WIN32
#define VELMORA_EXPORT extern "C"
#else
#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The update's course (0 to 3; 0 shows the request text as a message and
// ends), the request text as the result and the upload text (file names, one
// per line) through uploadText.
VELMORA_EXPORT char* LIBRARY_CALL beforeUpdate(uint8_t* mode, char** uploadText);
// The archive names, one per line, from the update-information server's reply.
VELMORA_EXPORT char* LIBRARY_CALL afterSocketRead(const char* reply);
// The uploaded file names, one per line.
VELMORA_EXPORT void LIBRARY_CALL uploadsuc(const char* uploadedNames);
// An archive's name up to its first ".", after its download.
VELMORA_EXPORT void LIBRARY_CALL downloadsuc(const char* archiveStem);
// A system parameter's value ("reboot": "yes" when the main program must not
// run while installing).
VELMORA_EXPORT char* LIBRARY_CALL getSysparameter(const char* name);
// 0: export a backup of the product's data. 1 means success.
VELMORA_EXPORT int32_t LIBRARY_CALL imp_or_exp(int32_t direction);
// Finishes the update; non-zero means success.
VELMORA_EXPORT uint8_t LIBRARY_CALL afterUpdate();
