/*
 * Keeps one process-wide map from class name to its routines. The std::less<> comparator lets
 * FindStoredClass look up a string_view without building a string. Registering a known name
 * overwrites its routines in place.
 */
#include "zip/containers/class_registry.h"

#include <map>
#include <stdexcept>

namespace zip {

namespace {

std::map<std::string, TStoredClass, std::less<>>& Registry() {
  static std::map<std::string, TStoredClass, std::less<>> registry;
  return registry;
}

}  // namespace

void RegisterStoredClass(const std::string& name, TStoredClass routines) {
  if (name.empty() || name.size() > kMaxStoredClassName)
    throw std::invalid_argument("a stored class name has 1 to 63 characters: " + name);
  Registry()[name] = std::move(routines);
}

void UnregisterStoredClass(const std::string& name) { Registry().erase(name); }

const TStoredClass* FindStoredClass(std::string_view name) {
  auto found = Registry().find(name);
  // The pointer refers into the map node and stays valid until that name is unregistered.
  return found == Registry().end() ? nullptr : &found->second;
}

}  // namespace zip
