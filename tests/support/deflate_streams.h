// Deflate streams made by hand for what no encoder writes.
#pragma once

#include <string>

namespace testing_support {

// One dynamic block whose literal/length code is incomplete: 'a' has the
// 1-bit code 0 and end-of-block the 2-bit code 10, so 11 means nothing
// (the code lengths are sent with a complete code-length code; one
// distance code of length 1). The data, four 'a's and the end, never use
// the missing code. zlib refuses such a code set outright; ISA-L decodes
// the stream to "aaaa".
inline const std::string kIncompleteCodeSet("\x05\xc0\x01\x09\x00\x00\x00\x80\xa0\xad\xfe\x3f\x91\x10", 14);

}  // namespace testing_support
