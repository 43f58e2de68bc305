// zip-extract: the extraction engine on the command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tools/zip-extract/listing.h"
#include "tools/zip-extract/options.h"

int main(int argc, char** argv) {
  using namespace zip_extract;
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "zip-extract: %s\n%s", error.what(), kUsage);
    return kExitUsage;
  }
  try {
    ListArchive(options.archive, stdout);
  } catch (const std::exception& error) {
    // Engine texts are GBK inside the program (file names in platform errors).
    std::fprintf(stderr, "zip-extract: %s\n", platform::GbkToUtf8(error.what()).c_str());
    return kExitBadArchive;
  }
  return kExitOk;
}
