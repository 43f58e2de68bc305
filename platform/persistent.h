// The copyable-object base: objects that can take the state of another
// object of a compatible class through Assign, and that can declare raw-byte
// properties for the component storage.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class TStream;

// Receives the raw-byte properties an object declares. A writer calls
// writeData for every property whose hasData is true; a reader calls
// readData for every property of that name it finds in its stream.
class TFiler {
 public:
  virtual ~TFiler() = default;
  virtual void DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                                    const std::function<void(TStream&)>& writeData, bool hasData) = 0;
};

class TPersistent {
 public:
  virtual ~TPersistent() = default;

  // Takes the state of source. The default asks source to assign itself to
  // this object and raises EConvertError "Cannot assign a X to a Y" when
  // neither side knows the other.
  virtual void Assign(const TPersistent& source);

  // The class name without namespace, as the storage and messages show it.
  virtual std::string ClassName() const;

  // Declares this object's stored properties to a filer.
  virtual void DefineProperties(TFiler& filer);

 protected:
  TPersistent() = default;
  TPersistent(const TPersistent&) = default;
  TPersistent& operator=(const TPersistent&) = default;

  virtual void AssignTo(TPersistent& dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

// The class name of an object of any type (without namespace).
std::string ClassNameOf(const std::type_info& type);

}  // namespace platform
