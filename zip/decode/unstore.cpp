#include "zip/decode/unstore.h"

#include <algorithm>

namespace zip {

/*
 * Stored data (method 0) are the entry's bytes as they are, so they go
 * straight from the archive into OutBuf, one block of at most
 * kLargeBlockSize bytes at a time, and on through the flush; InBuf, ReadByte
 * and CompressedLeft are not involved.  The entry's compressed size is the
 * whole story: an entry of 0 bytes writes nothing, and an archive that ends
 * before the declared size is a premature end (or, for a multi-part archive,
 * the data run on in the next part).  Encrypted stored data are decrypted by
 * the flush, after the read and before the write.
 */
void UnStore(TDecompressState& state) {
  TDecompressHost& host = state.Host();
  while (host.WorkEntry().CompressedSize() > 0) {
    if (host.DoProcessMessages()) state.PumpMessages();
    auto n = static_cast<int32_t>(std::min<int64_t>(host.WorkEntry().CompressedSize(), kLargeBlockSize));
    state.ReadEntryBlock(state.OutBuf, n);
    state.OutCount = n;
    state.OutPtr = state.OutBuf + n;
    state.FlushOutput();
  }
}

}  // namespace zip
