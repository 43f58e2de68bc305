// The history window that Reduce and Implode copy their matches from. It
// lives at the start of WorkArea, so a window stretch leaves through
// CopyWindowOut; whenever the window fills up it is written out and
// decoding starts over at its beginning.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zip/decode/decompress_state.h"

namespace zip {

class TSlidingWindow {
 public:
  TSlidingWindow(TDecompressState& state, int32_t size) : state_(state), bytes_(state.WorkArea), size_(size) {}

  void Put(uint8_t b) {
    bytes_[pos_] = b;
    if (++pos_ == size_) WriteOut();
  }

  /*
   * Copies length bytes from distance back (1 <= distance < size) to the
   * current position, in pieces that cross the end of the window neither
   * at the source nor at the destination.
   *
   * - Until the window has been written out once, a source at or after the
   *   current position lies before the start of the data: such a piece
   *   writes zeros, as the old encoders assumed a zeroed window.
   * - Every other piece must give what a forward byte-by-byte copy gives:
   *   a source that overlaps its destination repeats the pattern.  A block
   *   move serves where the two do not overlap.
   */
  void CopyMatch(int32_t distance, int32_t length) {
    int32_t from = (pos_ - distance) & (size_ - 1);
    while (length > 0) {
      int32_t piece = std::min({length, size_ - from, size_ - pos_});
      if (firstPass_ && from >= pos_) {
        std::memset(bytes_ + pos_, 0, static_cast<size_t>(piece));
      } else if (pos_ - from >= piece || from - pos_ >= piece) {
        std::memcpy(bytes_ + pos_, bytes_ + from, static_cast<size_t>(piece));
      } else {
        for (int32_t i = 0; i < piece; ++i) bytes_[pos_ + i] = bytes_[from + i];
      }
      from = (from + piece) & (size_ - 1);
      pos_ += piece;
      length -= piece;
      if (pos_ == size_) WriteOut();
    }
  }

  // Writes out what the window holds since it last filled up.
  void Finish() { state_.CopyWindowOut(pos_); }

 private:
  void WriteOut() {
    state_.CopyWindowOut(size_);
    pos_ = 0;
    firstPass_ = false;
  }

  TDecompressState& state_;
  uint8_t* const bytes_;
  const int32_t size_;  // a power of two
  int32_t pos_ = 0;
  bool firstPass_ = true;
};

}  // namespace zip
