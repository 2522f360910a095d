// Text from outside as the one-line messages show it: escaped, valid UTF-8, and a module's text
// cut in its middle, a path whole.
#include "veltrane/base/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "veltrane/base/format_text.h"

namespace {

// Stricter than its name: a byte where PrintableCharacterLength gives 0 fails the text. That
// function is given no size, so the nul that `c_str()` guarantees is what ends a character cut
// short at the end. An empty text passes.
bool IsUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length =
        PrintableCharacterLength(reinterpret_cast<const unsigned char*>(text.c_str() + at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

TEST(ShownText, EscapesWhatIsNoPrintableCharacter) {
  // A hex escape takes in every hex digit after it, so the literals below are split before the
  // letter c.
  const struct {
    const char* raw;
    const char* shown;
  } cases[] = {
      {"plain/path.so", "plain/path.so"},
      {"tab\there", "tab\\x09here"},
      {"not\xff\xfeutf8", "not\\xff\\xfeutf8"},
      {"\xc3(", "\\xc3("},                  // a lead byte without its continuation
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong form
      {"\xc2\x85", "\\xc2\\x85"},           // a C1 control
      {"\xc3\xbcn\xc3\xaf"
       "c\xe6\xa8\xa1",
       "\xc3\xbcn\xc3\xaf"
       "c\xe6\xa8\xa1"},  // kept whole
      {nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(ShownText(c.raw).text, c.shown) << c.shown;
}

TEST(ShownText, ALongTextKeepsItsStartAndEndAndStaysUtf8) {
  std::string path = "/start";
  // Every third piece is an invalid byte that grows to four characters when escaped. The 134 such
  // pieces and 266 valid ones come to 1734 bytes shown, before the start and end are added.
  for (int i = 0; i < 400; ++i) path += i % 3 ? "/\xe6\xa8\xa1" : "/\xff";
  path += "/the-end.so";
  const std::string shown = ShownText(path.c_str()).text;
  EXPECT_LE(shown.size(), ShownTextLimit);
  EXPECT_EQ(shown.rfind("/start", 0), 0u);
  EXPECT_NE(shown.find("..."), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 11), "/the-end.so");
  EXPECT_TRUE(IsUtf8(shown)) << shown;
}

TEST(ShownPath, IsWholeAndEscaped) {
  std::string path = "/start";
  for (int i = 0; i < 400; ++i) path += i % 3 ? "/\xe6\xa8\xa1" : "/\xff";
  std::string expected = "/start";
  // The same pieces with the escape spelled out, 1740 bytes with the start, must come back uncut.
  for (int i = 0; i < 400; ++i) expected += i % 3 ? "/\xe6\xa8\xa1" : "/\\xff";
  EXPECT_EQ(ShownPath(path.c_str()).text, expected);
  EXPECT_STREQ(ShownPath("tab\there").text, "tab\\x09here");
}

TEST(FormatText, CutsOnlyBetweenCharacters) {
  const std::string text = "a\xc3\xa9\xe6\xa8\xa1\xf0\x9f\x99\x82z";  // 1, 2, 3, 4 and 1 bytes
  // The text is 11 bytes, so room runs to 12 to include the nul. With room 3, two bytes fit beside
  // the nul, but the second character needs both bytes after the "a", so only "a" may remain.
  for (size_t room = 1; room <= text.size() + 1; ++room) {
    char buffer[32];
    FormatText(buffer, room, "%s", text.c_str());
    EXPECT_TRUE(IsUtf8(buffer)) << room;
    EXPECT_EQ(text.rfind(buffer, 0), 0u) << room;
  }
}

}  // namespace
