/*
 * Writes and reads properties as name, length and data records. The writer fills in each length
 * after its data is written. The reader scans every stored record from its start position to find
 * a name.
 */
#include "platform/property_filer.h"

#include <string>

#include "platform/errors.h"

namespace platform {

void TPropertyWriter::DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>&,
                                           const std::function<void(TStream&)>& writeData, bool hasData) {
  // A property without data leaves no record at all, so a reader later finds nothing for it.
  if (!hasData) return;
  if (name.empty() || name.size() > 255) throw EWriteError("Property name must have 1 to 255 characters");
  auto nameLength = static_cast<uint8_t>(name.size());
  stream_.WriteBuffer(&nameLength, 1);
  stream_.WriteBuffer(name.data(), nameLength);
  // The length is known only after the data is written: leave room for it
  // and fill it in afterwards.
  int64_t lengthAt = stream_.Position();
  stream_.WriteUInt32LE(0);
  writeData(stream_);
  int64_t end = stream_.Position();
  // Data bytes only, without the 4-byte length field itself: lengthAt 10 and end 24 give 10.
  int64_t length = end - lengthAt - 4;
  if (length > UINT32_MAX) throw EWriteError("Property " + std::string(name) + " is larger than 4 GB");
  stream_.SetPosition(lengthAt);
  stream_.WriteUInt32LE(static_cast<uint32_t>(length));
  stream_.SetPosition(end);
}

void TPropertyReader::DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                                           const std::function<void(TStream&)>&, bool) {
  int64_t size = stream_.Size();
  int64_t at = start_;
  while (at < size) {
    stream_.SetPosition(at);
    uint8_t nameLength = 0;
    stream_.ReadBuffer(&nameLength, 1);
    std::string stored(nameLength, '\0');
    stream_.ReadBuffer(stored.data(), nameLength);
    uint32_t length = stream_.ReadUInt32LE();
    int64_t dataAt = stream_.Position();
    int64_t next = dataAt + length;
    if (next > size) throw EReadError("Property " + stored + " is cut short");
    // Exact, case-sensitive comparison; records of other names are skipped by their length without
    // being read.
    if (stored == name) {
      readData(stream_);
      if (stream_.Position() != next) throw EReadError("Property " + stored + " was not read to its end");
    }
    at = next;
  }
  // Leaves the stream at its end, whether or not any record matched.
  stream_.SetPosition(size);
}

}  // namespace platform
