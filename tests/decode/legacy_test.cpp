// Shrink, Reduce and Implode: round trips through the test encoders for
// the cases real archives rarely show, and damaged data.
#include <gtest/gtest.h>

#include <functional>

#include "tests/decode/decode_host.h"
#include "tests/support/expect_throw.h"
#include "tests/support/legacy_encoders.h"
#include "tests/support/sample_data.h"
#include "zip/decode/decode_table.h"
#include "zip/errors.h"

namespace decode_test {
namespace {

using namespace testing_support;

// Contents that show the encoders' corner cases.
struct Content {
  const char* name;
  std::string bytes;
};

std::vector<Content> Contents() {
  std::string repeats;  // long matches: Reduce's length byte beyond the mask, Implode's code 63
  for (int i = 0; i < 40; ++i) repeats += std::string(300 + i, static_cast<char>('a' + i % 26)) + SampleText(50, i);
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"text", SampleText(70000, 3)},
      {"noise with 144s", SampleNoise(5000, 9)},
      {"long repeats", repeats},
      {"one byte repeated", std::string(50000, '\x90')},
      // Zeros first: with zerosBeforeStart the matches reach before the data.
      {"leading zeros", std::string(700, '\0') + SampleText(3000, 5)},
  };
}

void ExpectRoundTrip(const std::string& compressed, uint16_t method, uint16_t flags, const std::string& plain) {
  DecodeRun run({compressed}, method, static_cast<int64_t>(plain.size()));
  run.host.entry.Flags = flags;
  run.Decode();
  EXPECT_EQ(run.Output().size(), plain.size());
  EXPECT_TRUE(run.Output() == plain) << "first difference at "
                                     << std::mismatch(plain.begin(), plain.end(), run.Output().begin()).first -
                                            plain.begin();
  EXPECT_EQ(run.Crc(), Crc32(plain));
  EXPECT_EQ(run.state.OutCount, 0);
}

TEST(Unshrink, RoundTrips) {
  // A table freed early and often exercises 256,2 and the reuse of freed
  // codes; big inputs widen the codes to 13 bits with 256,1.
  for (int clearAt : {8192, 600, 300}) {
    for (const Content& c : Contents()) {
      SCOPED_TRACE(std::string(c.name) + ", clear at " + std::to_string(clearAt));
      ExpectRoundTrip(Shrink(c.bytes, {.clearAt = clearAt}), 1, 0, c.bytes);
    }
  }
  std::string big = SampleText(400000, 11) + SampleNoise(100000, 2);
  ExpectRoundTrip(Shrink(big), 1, 0, big);
}

// Codes of 9 bits, least significant bit first.
std::string Codes(std::initializer_list<uint32_t> codes, int bits = 9) {
  BitWriter out;
  for (uint32_t code : codes) out.Put(code, bits);
  return out.Finish();
}

TEST(Unshrink, HandMadeCodes) {
  struct Case {
    const char* name;
    std::string data;
    std::string expected;
  };
  const Case cases[] = {
      // 257 is the next free code when it arrives: "a" + its own first byte.
      {"code equal to the next free code", Codes({'a', 257, 'b'}), "aaab"},
      // An unknown control value is ignored.
      {"control 256,7 ignored", Codes({'a', 256, 7, 'b'}), "ab"},
      // 256,2 frees 257 ("ab"), which is a leaf; the next new code takes it.
      {"partial clear reuses the freed code", Codes({'a', 'b', 256, 2, 'c', 257, 'd'}), "abcbcd"},
      // The first code is taken as a byte, whatever its value.
      {"first code above 255", Codes({'a' + 256}), "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeRun run({c.data}, 1, static_cast<int64_t>(c.expected.size()));
    run.Decode();
    EXPECT_EQ(run.Output(), c.expected);
  }
}

TEST(Unshrink, DamagedCodesFailTheEntryInsideTheTables) {
  BitWriter wide;  // 256,1 five times takes the codes to 14 bits
  wide.Put('a', 9);
  for (int bits = 9; bits < 14; ++bits) {
    wide.Put(256, bits);
    wide.Put(1, bits);
  }
  wide.Put(0x3FFF, 14);
  const std::pair<const char*, std::string> cases[] = {
      {"codes wider than 13 bits", wide.Finish()},
      // 300 is free and so is the previous code (300 again): the chain
      // loops back to itself.
      {"chain of free codes that loops", Codes({300, 300, 'a'})},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    DecodeRun run({data}, 1, 100000);
    EXPECT_THROW_TEXT(run.Decode(), zip::EDamagedData, "Damaged compressed data");
  }
}

TEST(Unreduce, RoundTripsForEveryFactor) {
  for (int factor = 1; factor <= 4; ++factor) {
    for (int followers : {0, 1, 3, 63}) {
      for (const Content& c : Contents()) {
        for (bool zeros : {false, true}) {
          SCOPED_TRACE(std::string(c.name) + ", factor " + std::to_string(factor) + ", followers " +
                       std::to_string(followers) + (zeros ? ", zeros before start" : ""));
          std::string data = Reduce(c.bytes, {.factor = factor, .followerSetSize = followers, .zerosBeforeStart = zeros});
          ExpectRoundTrip(data, static_cast<uint16_t>(factor + 1), 0, c.bytes);
        }
      }
    }
  }
}

TEST(Unreduce, HandMadeRuns) {
  // No follower sets (256 six-bit zeros), then plain 8-bit bytes.
  auto reduced = [](std::initializer_list<uint8_t> bytes) {
    BitWriter out;
    for (int i = 0; i < 256; ++i) out.Put(0, 6);
    for (uint8_t b : bytes) out.Byte(b);
    return out.Finish();
  };
  struct Case {
    const char* name;
    uint16_t method;
    std::string data;
    std::string expected;
  };
  const Case cases[] = {
      {"144, 0 is the byte 144", 5, reduced({'a', 144, 0, 'b'}), "a\x90" "b"},
      // Factor 1: V = 0x01 is length 1 + 3 from distance 1.
      {"overlapping match repeats", 2, reduced({'x', 144, 0x01, 0}), "xxxxx"},
      // Factor 4: the length bits all ones (15) add the next byte: 15 + 2 + 3.
      {"length field equal to the mask", 5, reduced({'y', 144, 0x0F, 2, 0}), std::string(21, 'y')},
      // Distance 3 from the second byte reaches two bytes before the data,
      // then the copy reads its own first bytes.
      {"reference before the start", 5, reduced({'z', 144, 0x01, 2}), std::string("z\0\0z\0", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeRun run({c.data}, c.method, static_cast<int64_t>(c.expected.size()));
    run.Decode();
    EXPECT_EQ(run.Output(), c.expected);
  }
}

TEST(Explode, RoundTripsWithAndWithoutLiteralTreeInBothWindows) {
  std::vector<Content> contents = Contents();
  contents.push_back({"past the window", SampleText(200000, 8) + SampleNoise(30000, 4)});
  for (bool literalTree : {true, false}) {
    for (bool bigWindow : {true, false}) {
      for (const Content& c : contents) {
        for (bool zeros : {false, true}) {
          ImplodeOptions options{.literalTree = literalTree, .bigWindow = bigWindow, .zerosBeforeStart = zeros};
          SCOPED_TRACE(std::string(c.name) + (literalTree ? ", literal tree" : "") + (bigWindow ? ", 8K" : ", 4K") +
                       (zeros ? ", zeros before start" : ""));
          ExpectRoundTrip(Implode(c.bytes, options), 6, ImplodeFlags(options), c.bytes);
        }
      }
    }
  }
}

// A tree of n codes, all of one length (runs of 16 codes per byte).
std::string UniformTree(int n, int length) {
  std::string tree(1, static_cast<char>(n / 16 - 1));
  for (int i = 0; i < n / 16; ++i) tree.push_back(static_cast<char>(0xF0 | (length - 1)));
  return tree;
}

TEST(Explode, BadTreesEndTheEntryWithoutOutput) {
  const std::string lengths = UniformTree(64, 6);  // complete: 64 codes of 6 bits
  const std::string data(64, '\x55');
  const std::pair<const char*, std::string> cases[] = {
      {"incomplete", UniformTree(64, 7) + lengths + data},
      {"over-subscribed", UniformTree(64, 5) + lengths + data},
      {"runs beyond the last code", std::string("\x04\xF5\xF5\xF5\xF5\x05", 6) + lengths + data},
      {"too few codes", std::string("\x02\xF5\xF5\xF5", 4) + lengths + data},
      {"data end inside the tree", std::string("\x03\xF5", 2)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    DecodeRun run({bytes}, 6, 1000);
    run.host.entry.Flags = 0x0002;  // two trees, 8 KB
    run.Decode();
    EXPECT_EQ(run.Output(), "");
    EXPECT_TRUE(run.host.messages.empty());
    // The routine returns as usual; the entry's damage says why it ended.
    EXPECT_STREQ(run.state.Damage, zip::texts::kBadImplodeTree);
  }
}

TEST(Explode, RawLiteralsWithoutLiteralTree) {
  // Without a literal tree a literal is a 1 bit and 8 raw bits.
  BitWriter out;
  for (char c : UniformTree(64, 6) + UniformTree(64, 6)) out.Byte(static_cast<uint8_t>(c));
  for (char c : std::string("abc")) {
    out.Put(1, 1);
    out.Byte(static_cast<uint8_t>(c));
  }
  DecodeRun run({out.Finish()}, 6, 3);
  run.Decode();
  EXPECT_EQ(run.Output(), "abc");
  EXPECT_EQ(run.state.Damage, nullptr);
}

TEST(BuildDecodeTable, ResultsAndLookupWidths) {
  struct Case {
    std::vector<uint8_t> lengths;
    int wIn;
    zip::TBuildResult result;
    int wOut;
  };
  const Case cases[] = {
      {{1, 2, 3, 3}, 9, zip::brComplete, 3},          // lowered to the longest code
      {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 9}, 3, zip::brIncomplete, 5},                      // raised to the shortest code
      {{1}, 7, zip::brComplete, 1},                   // a single code of length 1 counts as complete
      {{2}, 7, zip::brIncomplete, 2},
      {{1, 1, 1}, 7, zip::brOverSubscribed, 7},
      {{1, 17}, 7, zip::brOverSubscribed, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lengths));
    zip::TDecodeTable table;
    EXPECT_EQ(zip::BuildDecodeTable(c.lengths, {.literals = 256}, c.wIn, table), c.result);
    EXPECT_EQ(table.rootBits, c.wOut);
    EXPECT_EQ(table.Empty(), c.result == zip::brOverSubscribed);
  }
}

TEST(LegacyBudget, AMatchPastTheSizeIsCopiedWholeAndTheFlushStopsIt) {
  std::string plain = std::string(1000, 'q');
  struct Case {
    const char* name;
    uint16_t method;
    uint16_t flags;
    std::string data;
  };
  const Case cases[] = {
      {"reduce", 5, 0, Reduce(plain)},
      {"implode", 6, 0x0006, Implode(plain)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeRun run({c.data}, c.method, 999);
    run.host.entry.Flags = c.flags;
    EXPECT_THROW_TEXT(run.Decode(), zip::EBiggerThanUncompressed, "File is larger than uncompressed size!");
  }
}

}  // namespace
}  // namespace decode_test
