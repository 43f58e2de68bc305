// The classes whose objects an object list can store and load: each is
// known by its class name with a routine that makes an empty object, one
// that fills it from a stream and one that writes it to a stream. The engine
// itself registers none; a program registers its classes before it stores
// or loads a list, so the registry needs no lock.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/persistent.h"
#include "platform/stream.h"

namespace zip {

// The longest class name the stored form can carry (one length byte, and
// the name field of the stored form holds 63 characters).
constexpr size_t kMaxStoredClassName = 63;

struct TStoredClass {
  std::function<platform::TPersistent*()> create;
  std::function<void(platform::TPersistent& object, platform::TStream& stream)> load;
  std::function<void(const platform::TPersistent& object, platform::TStream& stream)> store;
};

// Registers (or replaces) the routines for a class name as ClassName()
// reports it; names compare exactly. A name longer than kMaxStoredClassName
// could never be read back, so it is refused with std::invalid_argument.
void RegisterStoredClass(const std::string& name, TStoredClass routines);
void UnregisterStoredClass(const std::string& name);
// The routines of a class, or nullptr when it is not registered.
const TStoredClass* FindStoredClass(std::string_view name);

}  // namespace zip
