// The two inflaters that tests of the Deflate paths run with, as a
// GoogleTest parameter: zlib (the updater's) and ISA-L (zip-extract's).
// Where the build has no ISA-L its runs are skipped, saying so.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "zip/decode/inflater.h"
#ifdef ZIP_HAVE_ISAL
#include "zip/decode/isal_inflater.h"
#endif

namespace testing_support {

struct InflaterParam {
  std::string name;           // "zlib", "isal": the test's suffix
  std::string toolOption;     // what zip-extract's --inflater takes
  zip::TInflaterMaker maker;  // the engine's setting; nullptr is zlib
  bool builtIn;
};

// GoogleTest shows the parameter by its name.
inline void PrintTo(const InflaterParam& param, std::ostream* out) { *out << param.name; }

inline std::vector<InflaterParam> BothInflaters() {
#ifdef ZIP_HAVE_ISAL
  return {{"zlib", "zlib", nullptr, true}, {"isal", "isa-l", zip::IsalInflater, true}};
#else
  return {{"zlib", "zlib", nullptr, true}, {"isal", "isa-l", nullptr, false}};
#endif
}

inline std::string InflaterTestName(const ::testing::TestParamInfo<InflaterParam>& info) { return info.param.name; }

// A test fixture run once per inflater.
class WithEachInflater : public ::testing::TestWithParam<InflaterParam> {
 protected:
  void SetUp() override {
    if (!GetParam().builtIn) GTEST_SKIP() << "this build has no ISA-L (libisal-dev)";
  }
  zip::TInflaterMaker Inflater() const { return GetParam().maker; }
};

}  // namespace testing_support

// Runs the tests of Fixture once with each inflater.
#define INSTANTIATE_FOR_EACH_INFLATER(Fixture)                                                  \
  INSTANTIATE_TEST_SUITE_P(Inflaters, Fixture, ::testing::ValuesIn(testing_support::BothInflaters()), \
                           testing_support::InflaterTestName)
