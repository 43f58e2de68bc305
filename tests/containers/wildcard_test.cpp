#include "zip/containers/wildcard.h"

#include <gtest/gtest.h>

using zip::WildcardMatch;

namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool matches;
};

void ExpectTable(std::initializer_list<Case> cases) {
  for (const Case& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << '"';
}

TEST(Wildcard, StarsQuestionMarksAndCase) {
  ExpectTable({
      {"*.txt", "A.TXT", true}, {"README.*", "readme.md", true},
      {"a?c", "abc", true},     {"a?c", "ac", false},
      {"???", "ab", false},     {"*", "", true},
      {"*", "any\\path", true}, {"", "", true},
      {"", "a", false},         {"abc", "abcd", false},
      {"abcd", "abc", false},   {"a*", "a", true},
      {"*a*b", "xxaxxb", true}, {"*a*b", "xxbxxa", false},
      {"*.*", "noext", false},  {"*\\*.dll", "bin\\x.dll", true},
      {"*x", "x", true},        {"*ab", "aab", true},
      {"*??", "a", false},      {"*?x", "ax", true},
  });
}

TEST(Wildcard, Sets) {
  ExpectTable({
      {"<a-c>x", "bx", true},
      {"<a-c>x", "dx", false},
      {"<!a-c>x", "dx", true},
      {"<!a-c>x", "bx", false},
      {"<^a-c>x", "dx", true},
      {"<A-C>*", "b.txt", true},
      {"<xa-c>", "x", true},
      {"<c-a>", "b", false},
      {"<!c-a>", "b", true},
      {"<-a>", "-", true},
      // Bytes compare unsigned: 0xA1 lies in 0x80-0xFF and outside a-z.
      {"<\x80-\xff>", "\xa1", true},
      {"<a-z>", "\xa1", false},
  });
}

TEST(Wildcard, StarWithASet) {
  ExpectTable({
      {"*<0-9>", "123", true},
      {"*<0-9>", "12a", false},
      {"*<0-9>", "", false},
      {"*<0-9>.log", "12.log", true},
      {"*<0-9>.log", ".log", true},
      {"*<0-9>.log", "1a.log", false},
      {"*<!.>", "abc", true},
      {"*<!.>", "a.c", false},
      {"x*<a-c>y", "xaby", true},
      {"x*<a-c>y", "xady", false},
      {"*<0-9><a-z>", "12z", true},
  });
}

TEST(Wildcard, MalformedPatternsMatchNothing) {
  ExpectTable({
      {"a<b", "ab", false},
      {"a<b", "a<b", false},
      {"<>x", ">x", false},
      {"<!>x", "ax", false},
      {"<a->x", "ax", false},
      {"<a-", "a", false},
      {"*<>", "a", false},
      {"*<abc", "a", false},
      {"*<c-a>", "b", false},
      {"*<!>", "a", false},
      {"*a<b", "xab", false},
  });
}

// A star matches any run, the empty run included, also where the name runs
// out before the pattern's trailing stars or a question mark takes its last
// byte; a star with a set never lets other bytes through.
TEST(Wildcard, StarsMatchEmptyRunsAtTheEnd) {
  ExpectTable({
      {"a**", "a", true},
      {"*?", "a", true},
      {"*?*", "a", true},
      {"a*<0-9>", "a", false},
      {"*<0-9>?", "12b", true},
      {"*<0-9>?", "a1b", false},
      {"*<0-9>*", "12ab", true},
      {"*<0-9>*", "a12", true},
  });
}

TEST(Wildcard, SecondBytesOfChineseCharactersKeepTheirCase) {
  // 0x81 0x41 and 0x81 0x61 are two different GBK characters.
  ExpectTable({{"\x81\x41", "\x81\x61", false}, {"\x81\x41*", "\x81\x41.TXT", true}});
}

}  // namespace
