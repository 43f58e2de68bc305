// One entry decoded as the extraction driver decodes it, over the decoders'
// host in memory (tests/support/memory_host.h), into an in-memory file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui_hooks.h"
#include "tests/support/memory_host.h"
#include "tests/support/memory_stream.h"
#include "tests/support/zip_builder.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/method_table.h"

namespace decode_test {

using testing_support::Crc32;
using testing_support::MemoryStream;
using testing_support::XorWith;

// One entry decoded the way the extraction driver does it: the entry's
// sizes in WorkEntry, the state reset, the output stream at 0.
struct DecodeRun {
  DecodeRun(const std::vector<std::string>& parts, uint16_t method, int64_t uncompressedSize,
            int64_t compressedSize = -1)
      : host(parts), state(host) {
    host.processMessages = true;
    if (compressedSize < 0) {
      compressedSize = 0;
      for (const std::string& part : parts) compressedSize += static_cast<int64_t>(part.size());
    }
    host.entry.CompressionMethod = method;
    host.entry.StoredUncompressedSize = static_cast<uint32_t>(uncompressedSize);
    host.entry.SetCompressedSize(compressedSize);
    state.BeginEntry(out);
  }

  void Decode() {
    zip::TMethodRoutine routine = zip::MethodRoutine(host.entry.CompressionMethod);
    ASSERT_NE(routine, nullptr);
    routine(state);
  }
  const std::string& Output() const { return out.Data(); }
  // The CRC-32 as the driver compares it.
  uint32_t Crc() const { return ~state.Crc; }

  testing_support::MemoryHost host;
  MemoryStream out;
  zip::TDecompressState state;
  int pumps = 0;
  platform::ScopedHook<platform::MessagePumpHook> counting{platform::SetMessagePumpHook, [this] { ++pumps; }};
};

}  // namespace decode_test
