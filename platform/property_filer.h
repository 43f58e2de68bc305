// A writer and a reader of the raw-byte properties that objects declare
// through DefineProperties. The format is our own and simple: per property
// its name (a length byte and the bytes), a 32-bit little-endian length, and
// that many bytes of data. Both need a stream that can seek.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/persistent.h"
#include "platform/stream.h"

namespace platform {

// Writes every declared property that has data, at the stream's position.
class TPropertyWriter : public TFiler {
 public:
  explicit TPropertyWriter(TStream& stream) : stream_(stream) {}
  void DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                            const std::function<void(TStream&)>& writeData, bool hasData) override;

 private:
  TStream& stream_;
};

// Finds the declared properties among those stored from the stream's
// position at creation to its end, and hands each one's data to its reader.
// Raises EReadError when the stored form is cut short or a reader does not
// take exactly the bytes of its property.
class TPropertyReader : public TFiler {
 public:
  explicit TPropertyReader(TStream& stream) : stream_(stream), start_(stream.Position()) {}
  void DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                            const std::function<void(TStream&)>& writeData, bool hasData) override;

 private:
  TStream& stream_;
  int64_t start_;
};

}  // namespace platform
