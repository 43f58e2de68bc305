// zlib and ISA-L on the same deflated entry; inflater_pair.h says what an
// input is and what the two must agree on. A disagreement aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/inflater_pair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto disagreement = fuzz_support::InflatersDisagree(data, size)) {
    std::fprintf(stderr, "inflaters disagree: %s\n", disagreement->c_str());
    std::abort();
  }
  return 0;
}
