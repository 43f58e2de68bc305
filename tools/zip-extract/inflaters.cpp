/*
 * Builds, on first use, the table of inflaters this build offers, ISA-L's first when ZIP_HAVE_ISAL
 * is defined and zlib's last, and finds one by its option name with a linear scan.
 */
#include "tools/zip-extract/inflaters.h"

#include <zlib.h>

#ifdef ZIP_HAVE_ISAL
#include "zip/decode/isal_inflater.h"
#endif

namespace zip_extract {

const std::vector<Inflater>& Inflaters() {
  static const std::vector<Inflater> kInflaters = {
#ifdef ZIP_HAVE_ISAL
      {"isa-l", zip::IsalInflater, zip::IsalInflaterName()},
#endif
      {"zlib", nullptr, std::string("zlib ") + ::zlibVersion()},
  };
  return kInflaters;
}

const Inflater* InflaterNamed(const std::string& option) {
  for (const Inflater& inflater : Inflaters())
    if (inflater.option == option) return &inflater;
  // Names are matched exactly, so "ZLIB" finds nothing.
  return nullptr;
}

}  // namespace zip_extract
