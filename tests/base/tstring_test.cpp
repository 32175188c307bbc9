#include "base/tstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

std::string Str(const TString& s) { return std::string(s.View()); }

TEST(TString, AssignKeepsOldTextForNullAndEmpty) {
  TString s("abc");
  EXPECT_EQ(s.Assign(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(s.Assign(""), 0);
  EXPECT_EQ(Str(s), "abc");
  TString empty;
  EXPECT_EQ(s.AssignString(empty), 0);
  EXPECT_EQ(Str(s), "abc");
  EXPECT_EQ(s.Assign("de"), 2);
  EXPECT_EQ(Str(s), "de");
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Text(), nullptr);
}

TEST(TString, AssignFromOwnBuffer) {
  TString s("abcdef");
  EXPECT_EQ(s.Assign(s.Text() + 2), 4);
  EXPECT_EQ(Str(s), "cdef");
}

TEST(TString, EmptyRules) {
  TString fromEmpty("");
  EXPECT_TRUE(fromEmpty.IsEmpty());
  EXPECT_EQ(fromEmpty.Length(), 0);
  EXPECT_FALSE(fromEmpty.EqualsText(""));
  EXPECT_TRUE(fromEmpty.EqualsText(nullptr));
  TString a, b, c("x");
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(c));
  EXPECT_FALSE(c.Equals(a));
  EXPECT_FALSE(c.EqualsText(nullptr));
  EXPECT_TRUE(c.EqualsText("x"));
  EXPECT_TRUE(TString::CreateCopy(a).IsEmpty());
  EXPECT_TRUE(a.ToUpper().IsEmpty());
  EXPECT_TRUE(a.Concat(b).IsEmpty());
  EXPECT_EQ(Str(a.ConcatText("q")), "q");
  EXPECT_EQ(Str(c.ConcatText(nullptr)), "x");
}

TEST(TString, CxxAssignmentCopiesEmptiness) {
  TString s("abc");
  TString empty;
  s = empty;
  EXPECT_TRUE(s.IsEmpty());
  TString moved(TString("zz"));
  EXPECT_EQ(Str(moved), "zz");
}

// Shift-JIS fixtures: a hiragana (0x82 0xA0), the katakana "so" whose trail byte is a backslash
// (0x83 0x5C), and a pair whose trail byte is itself a lead-like byte (0x83 0x81).
const char kHiraganaA[] = "\x82\xA0" "a";
const char kSoBackslash[] = "\x83\x5C" "x";
const char kLeadLikeTrailThenBackslash[] = "\x83\x81\\";

struct CountCase {
  const char* text;
  int32_t length;
  int32_t chars;
};

TEST(TString, LengthAndCharCount) {
  const CountCase cases[] = {
      {kHiraganaA, 3, 2},
      {"abc\x82", 4, 4},  // a lone lead byte at the end is one character
      {kSoBackslash, 3, 2},
      {"\x82\xA0\x82\xA2", 4, 2},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    TString s(c.text);
    EXPECT_EQ(s.Length(), c.length) << c.text;
    EXPECT_EQ(s.CharCount(), c.chars) << c.text;
  }
}

struct MidCase {
  int32_t pos, n;
  const char* expected;
};

TEST(TString, MidClipsToText) {
  TString s("abcdef");
  const MidCase cases[] = {
      {2, 3, "bcd"}, {5, 10, "ef"}, {1, 0, ""}, {1, 6, "abcdef"},
      // Out-of-range requests from script data are clipped rather than read past the text.
      {7, 1, ""}, {0, 3, ""}, {-4, 2, ""}, {3, -1, ""}, {100, 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str(s.Mid(c.pos, c.n)), c.expected) << c.pos << "," << c.n;
  }
  EXPECT_TRUE(TString().Mid(1, 3).IsEmpty());
}

struct FindCase {
  const char* text;
  const char* needle;
  int32_t find, reverseFind;
};

TEST(TString, FindAndReverseFind) {
  const FindCase cases[] = {
      {"abcb", "b", 2, 4},
      {"abcb", "z", 0, 0},
      {"ab", "abc", 0, 0},
      {"a\\b\\c", "\\", 2, 4},
      // The only 0x5C is the second byte of a pair: a byte-wise Find sees it, ReverseFind not.
      {kSoBackslash, "\\", 2, 0},
      // A real backslash after a pair whose trail byte looks like a lead byte.
      {kLeadLikeTrailThenBackslash, "\\", 3, 3},
      {"dir\\\x83\x5C\\file", "\\", 4, 7},
  };
  for (const auto& c : cases) {
    TString s(c.text);
    EXPECT_EQ(s.Find(c.needle), c.find) << c.text;
    EXPECT_EQ(s.ReverseFind(c.needle), c.reverseFind) << c.text;
  }
  EXPECT_EQ(TString().Find("a"), 0);
  EXPECT_EQ(TString().ReverseFind("a"), 0);
}

TEST(TString, CaseMappingIsAsciiOnlyAndSkipsPairs) {
  EXPECT_EQ(Str(TString("abc\xB1").ToUpper()), "ABC\xB1");
  EXPECT_EQ(Str(TString("\x82\x61z").ToUpper()), "\x82\x61Z");
  EXPECT_EQ(Str(TString("AbC\x82\x41").ToLower()), "abc\x82\x41");
  EXPECT_EQ(Str(TString("\xa0x").ToUpper()), "\xa0X");  // 0xA0 is no lead byte
}

struct IntCase {
  const char* text;
  int32_t value;
};

TEST(TString, ToInt) {
  const IntCase cases[] = {
      {"123", 123},
      {"\x82\x50\x82\x51\x82\x52", 123},  // full-width 1 2 3
      {"\x82\x50\x82\x51" "3", 123},
      {"-5", 0},
      {" 7", 0},
      {"12a", 0},
      {"", 0},
      {"\x82\xA0", 0},
      {"2147483647", INT32_MAX},
      {"4294967297", 1},  // wraps modulo 2^32
      {"99999999999999999999", static_cast<int32_t>(1661992959u)},
  };
  for (const auto& c : cases) EXPECT_EQ(TString(c.text).ToInt(), c.value) << c.text;
}

TEST(TString, CreateFromInt) {
  EXPECT_EQ(Str(TString::CreateFromInt(-42)), "-42");
  EXPECT_EQ(Str(TString::CreateFromInt(0)), "0");
  EXPECT_EQ(Str(TString::CreateFromInt(INT32_MIN)), "-2147483648");
  EXPECT_EQ(Str(TString::CreateFromInt(INT32_MAX)), "2147483647");
}

TEST(TString, ConcatInsertDelete) {
  TString a("ab"), b("cd");
  EXPECT_EQ(Str(a.Concat(b)), "abcd");
  EXPECT_EQ(Str(a), "ab");
  TString s("abcdef");
  EXPECT_EQ(Str(s.Insert(3, "XY")), "abXYcdef");
  EXPECT_EQ(Str(s.Delete(2, 2)), "adef");
  // Deleting everything assigns the empty text, which keeps the old one.
  EXPECT_EQ(Str(s.Delete(1, 6)), "abcdef");
}

}  // namespace
