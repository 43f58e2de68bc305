#include "zip/records/method_names.h"

#include "zip/records/record_layouts.h"

namespace zip {

namespace {

struct NamedMethod {
  uint16_t number;
  const char* name;
};

// Method 99 is no compression method: it marks an entry encrypted with
// WinZip's AES, whose real method sits in the entry's 0x9901 extra field.
constexpr NamedMethod kNames[] = {
    {layout::cmStored, "Stored"},     {layout::cmShrunk, "Shrink"},     {layout::cmReducedFactor1, "Reduce"},
    {layout::cmReducedFactor2, "Reduce"}, {layout::cmReducedFactor3, "Reduce"}, {layout::cmReducedFactor4, "Reduce"},
    {layout::cmImploded, "Implode"},  {layout::cmTokenized, "Tokenize"}, {layout::cmDeflated, "Deflate"},
    {9, "Deflate64"},                 {10, "PKWARE DCL Implode"},       {12, "BZip2"},
    {14, "LZMA"},                     {16, "IBM z/OS CMPSC"},           {18, "IBM TERSE"},
    {19, "IBM LZ77"},                 {20, "Zstandard"},                {93, "Zstandard"},
    {94, "MP3"},                      {95, "XZ"},                       {96, "JPEG"},
    {97, "WavPack"},                  {98, "PPMd"},                     {layout::cmAesEncrypted, "AES"},
};

}  // namespace

const char* MethodName(uint16_t method) {
  for (const NamedMethod& named : kNames)
    if (named.number == method) return named.name;
  return nullptr;
}

}  // namespace zip
