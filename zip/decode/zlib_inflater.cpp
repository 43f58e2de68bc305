#include "zip/decode/zlib_inflater.h"

#include "zip/errors.h"

namespace zip {

namespace {

int FailOnZlibError(int result) {
  if (result < 0) throw EZCompressionError(texts::kZlibError);
  return result;
}

}  // namespace

TZlibInflater::~TZlibInflater() {
  // The result is not tested here: an exception is already on its way and
  // zlib's memory is returned whatever inflateEnd reports.
  if (live_) ::inflateEnd(&stream_);
}

void TZlibInflater::Start() {
  FailOnZlibError(inflateInit2(&stream_, -15));
  live_ = true;
}

// While input is left every call offers at least one input byte and at
// least one byte of output space, so Z_BUF_ERROR cannot arise there.
// Without input it means "no progress possible": the stream wants bytes
// that are not there. Z_NEED_DICT does not exist for raw streams.
bool TZlibInflater::Decode() {
  bool withInput = stream_.avail_in > 0;
  int result = ::inflate(&stream_, Z_NO_FLUSH);
  if (result == Z_BUF_ERROR && !withInput) throw EStreamTruncated(texts::kStreamTruncated);
  return FailOnZlibError(result) == Z_STREAM_END;
}

void TZlibInflater::Finish() {
  live_ = false;
  FailOnZlibError(::inflateEnd(&stream_));
}

}  // namespace zip
