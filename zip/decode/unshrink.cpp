#include "zip/decode/unshrink.h"

#include <cstring>

#include "zip/errors.h"

namespace zip {

namespace {

constexpr int kInitialCodeSize = 9;
constexpr int kMaxCodeSize = 13;          // the format never goes beyond 13 bits
constexpr int32_t kTableCodes = 8193;     // codes 0 to 8,192
constexpr int32_t kCodeLimit = 8192;      // next free code when the table is full
constexpr int32_t kStackSize = 8192;
constexpr int32_t kControlCode = 256;     // followed by a control value
constexpr int32_t kFirstFreeCode = 257;
constexpr int32_t kWidenCodes = 1;        // control value: codes one bit longer
constexpr int32_t kPartialClear = 2;      // control value: free the leaf codes
constexpr int16_t kFree = -1;             // prefix of a free code
constexpr int16_t kMarked = INT16_MIN;    // top bit of a prefix, used by PartialClear

/*
 * The layout of WorkArea: the prefix table (8,193 signed 16-bit entries),
 * the suffix table (8,193 bytes) and the decode stack (8,192 bytes), filled
 * from its end towards its start.  The prefixes are read and written through
 * memcpy, as WorkArea is a plain byte buffer.
 */
static_assert(2 * kTableCodes + kTableCodes + kStackSize <= kWorkAreaSize, "Unshrink's tables must fit in WorkArea");

class TShrinkTables {
 public:
  explicit TShrinkTables(uint8_t* workArea)
      : prefix_(workArea), suffix_(workArea + 2 * kTableCodes), stack_(suffix_ + kTableCodes) {}

  int16_t Prefix(int32_t code) const {
    int16_t value;
    std::memcpy(&value, prefix_ + 2 * code, sizeof value);
    return value;
  }
  void SetPrefix(int32_t code, int16_t value) { std::memcpy(prefix_ + 2 * code, &value, sizeof value); }
  uint8_t& Suffix(int32_t code) { return suffix_[code]; }
  bool IsFree(int32_t code) const { return Prefix(code) == kFree; }
  uint8_t* Stack() { return stack_; }

 private:
  uint8_t* prefix_;
  uint8_t* suffix_;
  uint8_t* stack_;
};

struct TUnshrinker {
  TDecompressState& state;
  TShrinkTables tables;
  int codeSize = kInitialCodeSize;
  int32_t nextFree = kFirstFreeCode;
  int32_t previous = 0;
  uint8_t firstByte = 0;  // first byte of the string decoded last

  // Codes 0 to 255 are the bytes themselves; every other code is free.
  void Initialise() {
    for (int32_t code = 0; code < kTableCodes; ++code) {
      tables.SetPrefix(code, code < kControlCode ? 0 : kFree);
      tables.Suffix(code) = static_cast<uint8_t>(code < kControlCode ? code : 0);
    }
  }

  // The next code, or nothing when the data have ended.
  bool ReadCode(int32_t& code) {
    code = state.ReadBits(codeSize);
    return state.EndOfData == 0;
  }

  bool ReadCodeAfterControls(int32_t& code);
  void PartialClear();
  int32_t StringOnStack(int32_t code);
  void WriteStack(int32_t start);
  void AddCode();
};

/*
 * Code 256 is not a string: it announces a control value in the next code.
 * 1 widens every later code by one bit; 2 frees every leaf of the code tree
 * (PartialClear); anything else is ignored.  Several controls may follow one
 * another.  Codes wider than 13 bits would index past the tables, and no
 * encoder makes them: such data are damaged.
 */
bool TUnshrinker::ReadCodeAfterControls(int32_t& code) {
  if (!ReadCode(code)) return false;
  while (code == kControlCode) {
    int32_t control = state.ReadBits(codeSize);
    if (control == kWidenCodes) {
      if (++codeSize > kMaxCodeSize) throw EDamagedData(texts::kDamagedData);
    } else if (control == kPartialClear) {
      PartialClear();
    }
    if (!ReadCode(code)) return false;
  }
  return true;
}

/*
 * A partial clear frees the codes that are nobody's prefix.  Every code
 * below the next free one is in use, so the top bit of their prefixes can
 * mark them: mark all, unmark those some code names as its prefix, free
 * the ones still marked.  New codes then take the lowest freed numbers
 * first.  Damaged data can give a code a free prefix; the free mark of
 * that prefix is kept, or it would turn into a code number past the tables.
 */
void TUnshrinker::PartialClear() {
  for (int32_t code = kFirstFreeCode; code < nextFree; ++code)
    tables.SetPrefix(code, static_cast<int16_t>(tables.Prefix(code) | kMarked));
  for (int32_t code = kFirstFreeCode; code < nextFree; ++code) {
    int32_t parent = tables.Prefix(code) & ~kMarked & 0xFFFF;
    if (parent < kFirstFreeCode || parent >= kTableCodes || tables.IsFree(parent)) continue;
    tables.SetPrefix(parent, static_cast<int16_t>(tables.Prefix(parent) & ~kMarked));
  }
  for (int32_t code = kFirstFreeCode; code < nextFree; ++code)
    if ((tables.Prefix(code) & kMarked) != 0) tables.SetPrefix(code, kFree);
  nextFree = kFirstFreeCode;
  while (nextFree < kCodeLimit && !tables.IsFree(nextFree)) ++nextFree;
}

/*
 * Pushes the string of code onto the stack, last byte first, and returns
 * where it starts.  A free code is the string that is being defined right
 * now: the previous string plus its own first byte, which is the first byte
 * of the previous string (the classic KwKwK case).  Damaged data can make a
 * chain of free codes lead back to itself; it then fills the stack, which
 * no real string does.
 */
int32_t TUnshrinker::StringOnStack(int32_t code) {
  uint8_t* stack = tables.Stack();
  int32_t top = kStackSize;
  auto push = [&](uint8_t b) {
    if (top == 0) throw EDamagedData(texts::kDamagedData);
    stack[--top] = b;
  };
  if (tables.IsFree(code)) {
    push(firstByte);
    code = previous;
  }
  while (code >= kFirstFreeCode) {
    if (tables.IsFree(code)) {
      push(firstByte);
      code = previous;
    } else {
      push(tables.Suffix(code));
      code = tables.Prefix(code);
    }
  }
  firstByte = tables.Suffix(code);
  push(firstByte);
  return top;
}

void TUnshrinker::WriteStack(int32_t start) {
  const uint8_t* from = tables.Stack() + start;
  int32_t left = kStackSize - start;
  while (left > 0) {
    int32_t piece = std::min<int32_t>(left, kBlockSize - state.OutCount);
    std::memcpy(state.OutPtr, from, static_cast<size_t>(piece));
    state.OutPtr += piece;
    state.OutCount += piece;
    if (state.OutCount == kBlockSize) state.FlushOutput();
    from += piece;
    left -= piece;
  }
}

// The next free code becomes the previous string plus the first byte of
// the current one; the next free code then moves to the next free number.
void TUnshrinker::AddCode() {
  if (nextFree >= kCodeLimit) return;
  tables.SetPrefix(nextFree, static_cast<int16_t>(previous));
  tables.Suffix(nextFree) = firstByte;
  do {
    ++nextFree;
  } while (nextFree < kCodeLimit && !tables.IsFree(nextFree));
}

}  // namespace

/*
 * Shrink is LZW with codes of 9 to 13 bits, read least significant bit
 * first.  The encoder never resets the table on its own; it sends the
 * control code 256 to widen the codes or to free unused ones.  There is no
 * end code and no output budget: the data end when the compressed bytes do
 * (EndOfData after a read), and the flush's size guard stops data that
 * decode to more than the entry's size.
 */
void Unshrink(TDecompressState& state) {
  TUnshrinker lzw{state, TShrinkTables(state.WorkArea)};
  lzw.Initialise();
  int32_t code = 0;
  if (!lzw.ReadCode(code)) return state.FlushOutput();
  // The first code is taken as a byte whatever its value.
  state.PutByte(static_cast<uint8_t>(code));
  lzw.previous = code;
  lzw.firstByte = static_cast<uint8_t>(code);
  while (lzw.ReadCodeAfterControls(code)) {
    lzw.WriteStack(lzw.StringOnStack(code));
    lzw.AddCode();
    lzw.previous = code;
  }
  state.FlushOutput();
}

}  // namespace zip
