// The one option reader every verb uses: what each kind of row takes and refuses, in the words
// the verbs print.
#include "channel-host/cli/option_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls ReadOptions directly, without starting channel-host. ReadWith builds a new table for each
// call, with rows that write into local variables, and copies the outcome into a Read for the
// tests to compare. The tests cover number ranges and spelling, the wording for a missing value,
// and the order in which words are read.
struct Read {
  bool ok;
  std::string error;
  std::string module, file, other;  // "(none)" when not given
  bool flag = false;
  bool cleared = true;
  // Outside the 0 to 1024 that --memory takes, so a number never stored differs from a 0 that was
  // read.
  int number = -1;
  unsigned long seed = 0;
  bool seedGiven = false;
};

// A reader for ReadOption: context is the address given in the row, and a false return comes with
// its message in error. It stores the pointer without copying the text, so the words must outlive
// its use.
bool TakeOther(const char* value, void* context, char* error, size_t errorSize) {
  if (!*value) {
    snprintf(error, errorSize, "--other holds nothing");
    return false;
  }
  *static_cast<const char**>(context) = value;
  return true;
}

// Building a std::string from a null pointer is undefined, so null is replaced first.
const char* Given(const char* text) {
  return text ? text : "(none)";
}

// Reads `words` with a row of each kind; `valueNeeded` as a verb's table gives it.
Read ReadWith(std::vector<std::string> words, const char* valueNeeded = nullptr) {
  // The rows hold the addresses of its fields, so it has to exist before they are built.
  Read read;
  const char* module = nullptr;
  const char* file = nullptr;
  const char* other = nullptr;
  Option seed = DigitsOption("--seed", 0xFFFFFFFFUL, &read.seed);
  // Set before the row is copied into rows below; a later change to seed would not reach the
  // table.
  seed.given = &read.seedGiven;
  Option fileRow = TextOption("--file", &file, "a file");
  // Makes --file "" give the same error as --file with nothing after it.
  fileRow.emptyIsMissing = true;
  Option rows[] = {
      FlagOption("--flag", &read.flag),
      FlagOption("--no-clear", &read.cleared, false),
      WholeNumberOption("--memory", 0, 1024, &read.number, " of MiB"),
      seed,
      fileRow,
      ReadOption("--other", TakeOther, &other),
  };
  const OptionTable table{rows, sizeof rows / sizeof *rows, valueNeeded};
  // Pointers into words, this function's own copy, with no program name in front. &word[0] is
  // valid for an empty string too, which the "" cases need.
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(&word[0]);
  char error[256] = "";
  read.ok = ReadOptions(static_cast<int>(arguments.size()), arguments.data(), table, &module, error,
                        sizeof error);
  read.error = error;
  read.module = Given(module);
  read.file = Given(file);
  read.other = Given(other);
  return read;
}

// The accepted and refused values meet at each upper limit: 1024 and 1025, 4294967295 and
// 4294967296. The twenty nines exceed even a 64-bit integer and must be refused, not clamped. A
// leading space or sign passes for --memory but not for --seed, and 007 is read as decimal 7.
TEST(OptionReader, WholeNumbersAreReadAsTheCLibraryReadsThemAndSeedsAsDigitsOnly) {
  struct Case {
    const char* option;
    const char* text;
    bool taken;
    unsigned long value;
  } cases[] = {
      {"--memory", "0", true, 0},
      {"--memory", "1024", true, 1024},
      {"--memory", " 7", true, 7},
      {"--memory", "+7", true, 7},
      {"--memory", "-0", true, 0},
      {"--memory", "1025", false, 0},
      {"--memory", "-1", false, 0},
      {"--memory", "7x", false, 0},
      {"--memory", "", false, 0},
      {"--memory", "99999999999999999999", false, 0},
      {"--seed", "4294967295", true, 4294967295UL},
      {"--seed", "007", true, 7},
      {"--seed", "4294967296", false, 0},
      {"--seed", "+7", false, 0},
      {"--seed", " 7", false, 0},
      {"--seed", "-0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " \"" + c.text + "\"");
    const Read read = ReadWith({c.option, c.text});
    ASSERT_EQ(read.ok, c.taken) << read.error;
    const bool memory = std::string(c.option) == "--memory";
    if (c.taken) {
      // A number left at -1 would become a huge unsigned value here and fail the comparison.
      EXPECT_EQ(memory ? static_cast<unsigned long>(read.number) : read.seed, c.value);
    } else {
      EXPECT_EQ(read.error, std::string(c.option) + " needs a whole number" +
                                (memory ? " of MiB from 0 to 1024" : " from 0 to 4294967295") +
                                ", not \"" + c.text + "\"");
    }
  }
}

TEST(OptionReader, AMissingValueIsSaidByTheRowTheTableOrTheValuesReader) {
  // With no wording in the table, the missing value reaches the row as an empty text and is
  // refused in the row's own words.
  EXPECT_EQ(ReadWith({"--memory"}).error,
            "--memory needs a whole number of MiB from 0 to 1024, "
            "not \"\"");
  EXPECT_EQ(ReadWith({"--memory"}, "a value").error, "--memory needs a value");
  // The row's own "a file" wins over the table's "a value".
  EXPECT_EQ(ReadWith({"--file"}, "a value").error, "--file needs a file");
  EXPECT_EQ(ReadWith({"--file", ""}).error, "--file needs a file");
  EXPECT_EQ(ReadWith({"--other"}).error, "--other holds nothing");
  const Read seedAlone = ReadWith({"--seed"});
  EXPECT_FALSE(seedAlone.ok);
  // Set even though the value was refused, so seedGiven alone does not mean that seed holds a
  // value.
  EXPECT_TRUE(seedAlone.seedGiven);
}

TEST(OptionReader, FlagsTextsAndTheModuleInOrderUpToTheFirstWrongWord) {
  const Read read =
      ReadWith({"--flag", "m.so", "--no-clear", "--file", "--flag", "--other", "x", "--seed", "5"});
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.module, "m.so");
  EXPECT_TRUE(read.flag);
  EXPECT_FALSE(read.cleared);
  EXPECT_EQ(read.file, "--flag");  // a value is taken whatever it looks like
  EXPECT_EQ(read.other, "x");
  EXPECT_EQ(read.seed, 5UL);
  EXPECT_TRUE(read.seedGiven);

  // Reading stops at --bogus, so the bad number after it is not what gets reported.
  EXPECT_EQ(ReadWith({"--bogus", "--memory", "x"}).error, "unknown option \"--bogus\"");
  // A lone dash counts as an option, not as a module name.
  EXPECT_EQ(ReadWith({"-"}).error, "unknown option \"-\"");
  EXPECT_EQ(ReadWith({"a.so", "b.so"}).error, "one module at a time: \"b.so\" is one too many");
  // No words at all is a success with a null module; the reader itself does not require one.
  const Read none = ReadWith({});
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.module, "(none)");
}

}  // namespace
