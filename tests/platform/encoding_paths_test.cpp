#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/text.h"

using namespace platform;

namespace {

// "表" is B1 ED in GBK; "僜" is 83 5C: its second byte is "\".
const std::string kBiao = "\xB1\xED";
const std::string kSo = "\x83\x5C";
const std::string kSoUtf8 = "\xE5\x83\x9C";

TEST(Encoding, GbkAndUtf8RoundTrip) {
  struct Case {
    std::string gbk, utf8;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {kBiao, "\xE8\xA1\xA8"},
      {kSo, kSoUtf8},
      {"\xD1\xE2\xCF\xAA", "\xE7\xA0\x9A\xE6\xBA\xAA"},  // 砚溪
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    bool ok = false;
    EXPECT_EQ(Utf8ToGbk(c.utf8, &ok), c.gbk);
    EXPECT_TRUE(ok);
  }
}

// A character GBK cannot hold takes a four-byte code (lead, digit, lead,
// digit) and comes back from it unchanged: GB18030's own code beyond the
// Basic Multilingual Plane, a code from 85 30 81 30 on inside it. None of
// the four bytes is a separator, so paths split as before around it.
TEST(Encoding, CharactersGbkCannotHoldTakeFourByteCodes) {
  struct Case {
    const char* what;
    std::string utf8, code;
  } cases[] = {
      {"U+1F600, GB18030's code", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
      {"U+00EF i with diaeresis", "\xC3\xAF", "\x85\x30\x98\x39"},
      {"U+D55C a Korean syllable", "\xED\x95\x9C", "\x89\x33\xAD\x30"},
      {"U+01F9, two bytes in GB18030 that GBK lacks", "\xC7\xB9", "\x85\x30\xB3\x35"},
      {"U+E000, private use", "\xEE\x80\x80", "\x89\x35\xC1\x34"},
      {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\xE3\x32\x9A\x35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    EXPECT_EQ(Utf8ToGbk("a" + c.utf8 + "\xE8\xA1\xA8\\b", &ok), "a" + c.code + kBiao + "\\b");
    EXPECT_TRUE(ok);
    EXPECT_EQ(GbkToUtf8("a" + c.code + kBiao + "\\b"), "a" + c.utf8 + "\xE8\xA1\xA8\\b");
    EXPECT_EQ(ToOsPath("d\\" + c.code + "\\f"), "d/" + c.utf8 + "/f");
    EXPECT_EQ(FromOsPath("d/" + c.utf8 + "/f"), "d\\" + c.code + "\\f");
    EXPECT_EQ(ExtractFileName("d\\" + c.code), c.code);
    EXPECT_EQ(LastDelimiter("\\:.", c.code), std::string::npos);
  }
  // A byte that begins no UTF-8 character keeps its value; so does one that
  // is no GBK, and four bytes of the shape that number no character.
  bool ok = true;
  EXPECT_EQ(Utf8ToGbk("a\xFF" "b", &ok), "a\xFF" "b");
  EXPECT_FALSE(ok);
  EXPECT_EQ(GbkToUtf8("\xFF"), "\xFF");
  EXPECT_EQ(GbkToUtf8("\x8F\x30\x81\x30"), "\x8F" "0\x81" "0");  // a range no code is taken from
  EXPECT_EQ(GbkToUtf8("\x89\x33\xF0\x36"), "\x89" "3\xF0" "6");  // U+D800, a surrogate, is no character
}

TEST(Encoding, LastDelimiterSkipsSecondBytes) {
  EXPECT_EQ(LastDelimiter("\\", "dir\\" + kSo), 3u);
  EXPECT_EQ(LastDelimiter("\\", kSo), std::string::npos);
  EXPECT_EQ(LastDelimiter("\\:", "a:b"), 1u);
}

// A lead byte takes the next byte only when that can be a second byte
// (0x40-0x7E, 0x80-0xFE): "/", ":" and control bytes after it stay what
// they are in every scan of names, while real GBK text is unchanged.
TEST(Encoding, ALeadByteHidesNoSeparator) {
  EXPECT_EQ(LastDelimiter("/", "\x81/escape.zip"), 1u);
  EXPECT_EQ(LastDelimiter(":", "\x81:x"), 1u);
  EXPECT_EQ(LastDelimiter("\\", "\x81\\x"), std::string::npos);  // 0x5C is a second byte
  EXPECT_EQ(ExtractFilePath("a\\\x81\\\x81\x0a\\b"), "a\\\x81\\\x81\x0a\\");
  EXPECT_EQ(ExtractFileName("d\\\xFE\x7F\\f"), "f");  // 0x7F is no second byte
  EXPECT_EQ(platform::AnsiUpperCase("\x81" "a" "\x81" "b"), "\x81" "a" "\x81" "b");  // a and b are second bytes
  EXPECT_EQ(platform::AnsiUpperCase("\x81\x01" "b"), "\x81\x01" "B");
  EXPECT_TRUE(IsDbcsPairAt(kSo, 0));
  EXPECT_FALSE(IsDbcsPairAt("\x81/", 0));
  EXPECT_FALSE(IsDbcsPairAt("\x81", 0));
}

TEST(Paths, InternalAndOsFormsRoundTrip) {
  struct Case {
    std::string internal, os;
  } cases[] = {
      {"\\opt\\app\\a.txt", "/opt/app/a.txt"},
      {"\\", "/"},
      {"dir\\" + kSo + "\\x", "dir/" + kSoUtf8 + "/x"},
      {"\\data\\" + kBiao + ".ini", "/data/\xE8\xA1\xA8.ini"},
      // A1 5C (user-defined area) has no Unicode form here: its bytes stay,
      // and its second byte is no separator.
      {"dir\\\xA1\x5C" "x\\y", "dir/\xA1\\x/y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToOsPath(c.internal), c.os) << c.os;
    EXPECT_EQ(FromOsPath(c.os), c.internal) << c.os;
  }
}

TEST(Paths, SplittingHonoursDoubleByteCharacters) {
  EXPECT_EQ(ExtractFileName("a\\" + kSo), kSo);
  EXPECT_EQ(ExtractFilePath("a\\" + kSo), "a\\");
  EXPECT_EQ(ExtractFilePath("C:\\dl\\update.zip"), "C:\\dl\\");
  // A colon splits only as a drive's, at the start.
  EXPECT_EQ(ExtractFilePath("C:update.zip"), "C:");
  EXPECT_EQ(ExtractFileName("C:update.zip"), "update.zip");
  EXPECT_EQ(ExtractFilePath("\\d\\c:a.txt"), "\\d\\");
  EXPECT_EQ(ExtractFileName("\\d\\run-10:15:30.txt"), "run-10:15:30.txt");
  EXPECT_EQ(ExtractFileExt("\\d\\a.b:c"), ".b:c");
  EXPECT_TRUE(HasDriveRoot("c:\\x"));
  EXPECT_FALSE(HasDriveRoot("c:x"));
  EXPECT_FALSE(HasDriveRoot("1:\\x"));
  EXPECT_EQ(ExtractFileExt("C:\\dl.x\\update.zip"), ".zip");
  EXPECT_EQ(ExtractFileExt("C:\\dl.x\\update"), "");
  EXPECT_EQ(ChangeFileExt("\\a\\b.zip", ".zfc"), "\\a\\b.zfc");
  EXPECT_EQ(IncludeTrailingBackslash("\\a"), "\\a\\");
  EXPECT_EQ(IncludeTrailingBackslash(kSo), kSo + "\\");
  EXPECT_EQ(ExcludeTrailingBackslash("\\a\\"), "\\a");
  EXPECT_EQ(ExcludeTrailingBackslash(kSo), kSo);
}

TEST(Paths, ExpandFileNameResolvesDotsWithinTheRoot) {
  EXPECT_EQ(ExpandFileName("\\a\\b\\..\\c\\.\\d"), "\\a\\c\\d");
  EXPECT_EQ(ExpandFileName("\\a\\..\\..\\..\\x"), "\\x");
  EXPECT_EQ(ExpandFileName("\\a\\\\b\\"), "\\a\\b\\");
  EXPECT_EQ(ExpandFileName("C:\\a\\..\\..\\b"), "C:\\b");
  EXPECT_EQ(ExpandFileName("\\" + kSo + "\\..\\x"), "\\x");
  EXPECT_EQ(ExpandFileName("rel"), IncludeTrailingBackslash(GetCurrentDir()) + "rel");
}

}  // namespace
