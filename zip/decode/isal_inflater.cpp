#include "zip/decode/isal_inflater.h"

#include <isa-l.h>

#include "zip/errors.h"

namespace zip {

namespace {

/*
 * ISA-L decodes into the output space it is given, buffering internally
 * what does not fit, and reports the end of the stream in its block state
 * (ISAL_BLOCK_FINISH once the last byte is out) rather than in its result.
 * Its results are zero or a negative error; any other value (a dictionary
 * wanted, which a raw stream cannot ask for) is damage too.
 *
 * It takes every byte it is offered into its own bit buffer, so a call
 * always makes progress while input is left.  Called without input, a call
 * that neither writes a byte nor ends the stream means the stream wants
 * more than the entry holds.  ISA-L allocates nothing; its state (about
 * 85 KB) lives as long as the run and is started afresh for every entry.
 */
class TIsalInflater final : public TRawInflater {
 public:
  TIsalInflater() : state_(std::make_unique<inflate_state>()) {}

  void OutputTo(uint8_t* space, uint32_t length) override {
    state_->next_out = space;
    state_->avail_out = length;
  }
  uint32_t OutputLeft() const override { return state_->avail_out; }
  void Offer(const uint8_t* input, uint32_t length) override {
    state_->next_in = const_cast<uint8_t*>(input);  // ISA-L does not write through it
    state_->avail_in = length;
  }
  uint32_t InputLeft() const override { return state_->avail_in; }

  // isal_inflate_init resets the whole state, the buffers given included.
  void Start() override {
    inflate_state& s = *state_;
    uint8_t* out = s.next_out;
    uint32_t space = s.avail_out;
    uint8_t* in = s.next_in;
    uint32_t offered = s.avail_in;
    isal_inflate_init(&s);
    s.crc_flag = ISAL_DEFLATE;  // raw Deflate, no checksum of its own
    s.hist_bits = ISAL_DEF_MAX_HIST_BITS;  // a 32 KB window
    OutputTo(out, space);
    Offer(in, offered);
  }

  bool Decode() override {
    inflate_state& s = *state_;
    const uint32_t offered = s.avail_in;
    const uint32_t space = s.avail_out;
    if (isal_inflate(&s) != ISAL_DECOMP_OK) throw EZCompressionError(texts::kZlibError);
    if (s.block_state == ISAL_BLOCK_FINISH) return true;
    if (s.avail_out == space && s.avail_in == offered) {
      if (offered == 0) throw EStreamTruncated(texts::kStreamTruncated);
      throw EZCompressionError(texts::kZlibError);  // stuck on input it was given
    }
    return false;
  }

  void Finish() override {}

 private:
  std::unique_ptr<inflate_state> state_;
};

}  // namespace

std::unique_ptr<TRawInflater> IsalInflater() { return std::make_unique<TIsalInflater>(); }

std::string IsalInflaterName() {
  return "ISA-L " + std::to_string(ISAL_MAJOR_VERSION) + "." + std::to_string(ISAL_MINOR_VERSION) + "." +
         std::to_string(ISAL_PATCH_VERSION);
}

}  // namespace zip
