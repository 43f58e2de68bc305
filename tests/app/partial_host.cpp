// A host library that lacks exports, for the binding's failure results.
// Built twice: with beforeUpdate (mode 2, no settings file needed) and
// afterUpdate only, and with afterUpdate alone (WITHOUT_BEFORE_UPDATE).
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef WITHOUT_BEFORE_UPDATE
EXPORT char* beforeUpdate(uint8_t* mode, char** uploadText) {
  static char request[] = "partial request";
  static char upload[] = "partial.txt\r\n";
  *mode = 2;
  *uploadText = upload;
  return request;
}
#endif

EXPORT uint8_t afterUpdate() { return 1; }
