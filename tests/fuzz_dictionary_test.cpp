// The fuzz dictionary: the compare immediates the x86 scan finds (and the bytes it passes over),
// the constants taken from a module file, the AFL/libFuzzer dictionary file, and a short fuzz
// that the dictionary takes to a fault behind two magic settings.
#include "channel-host/fuzz/fuzz_dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "channel-host/fuzz/compare_immediates.h"
#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Collect(void* context, const unsigned char* bytes, unsigned size) {
  static_cast<std::vector<Bytes>*>(context)->push_back(Bytes(bytes, bytes + size));
}

std::vector<Bytes> Immediates(const Bytes& code, bool wide) {
  std::vector<Bytes> found;
  FindCompareImmediates(code.data(), code.size(), wide, Collect, &found);
  return found;
}

TEST(CompareImmediates, FindsEachFormBeforeABranch) {
  struct Case {
    const char* what;
    Bytes code;
    bool wide;
    std::vector<Bytes> expected;
  };
  const Case cases[] = {
      {"cmpb $0x5a,0x21(%rbx); jne", {0x80, 0x7b, 0x21, 0x5a, 0x75, 0x10}, true, {{0x5a}}},
      {"cmpb $0xc3,0x10(%ecx); je rel32",
       {0x80, 0x79, 0x10, 0xc3, 0x0f, 0x84, 0, 0, 0, 0},
       false,
       {{0xc3}}},
      {"cmp $0x90,%eax; sete",
       {0x3d, 0x90, 0, 0, 0, 0x0f, 0x94, 0xc0},
       false,
       {{0x90, 0, 0, 0}, {0x90, 0}, {0x90}}},
      {"cmpl $'TAG1',(%rsp,%rax); jb (SIB)",
       {0x48, 0x81, 0x3c, 0x04, 'T', 'A', 'G', '1', 0x72, 0x00},
       true,
       {{'T', 'A', 'G', '1'}}},
      {"cmpw $0x1234,%ax; jne", {0x66, 0x3d, 0x34, 0x12, 0x75, 0x00}, false, {{0x34, 0x12}}},
      {"test $0x40,%al; jz", {0xa8, 0x40, 0x74, 0x02}, false, {{0x40}}},
      {"movl $'SMPL',8(%esp) (a tag)",
       {0xc7, 0x44, 0x24, 0x08, 'S', 'M', 'P', 'L'},
       false,
       {{'S', 'M', 'P', 'L'}}},
      // No branch after it: a value the code computes with, not one it tests.
      {"cmpb $0x5a,0x21(%rbx); mov", {0x80, 0x7b, 0x21, 0x5a, 0x89, 0xc0}, true, {}},
      // 80 /0 is add, not cmp.
      {"addb $0x5a,(%rax); jne", {0x80, 0x00, 0x5a, 0x75, 0x00}, true, {}},
      // Cut short: the immediate lies past the end.
      {"cmpb $?, 0x21(%rbx) at the end", {0x80, 0x7b, 0x21}, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Immediates(c.code, c.wide), c.expected) << c.what;
  }
}

bool Holds(const FuzzDictionary& dictionary, const std::string& value) {
  return dictionary.Holds(reinterpret_cast<const unsigned char*>(value.data()),
                          static_cast<unsigned>(value.size()));
}

std::string MagicSample(int count) {
  return std::string(SAMPLE_MODULES_DIR) + "/magic_settings_" + std::to_string(count) +
         "/7B2E4D10-3C5A-4F8E-9A61-2D4C8B0E5F93.so";
}

TEST(ModuleConstants, HoldTheMagicValuesAndTagsOfTheModulesCode) {
  auto dictionary = std::make_unique<FuzzDictionary>();
  char error[512] = "";
  ASSERT_TRUE(TakeModuleConstants(MagicSample(4).c_str(), *dictionary, error, sizeof error))
      << error;
  for (const char* magic : {"\x5a", "\xc3", "\x17", "\x8e"}) {
    EXPECT_TRUE(Holds(*dictionary, magic)) << "0x" << std::hex << (unsigned char)magic[0] + 0;
  }
  // Its tags, as its code writes them whole (optimised) or as the strings of their prefixes,
  // and the other strings of its read-only data.
  for (const std::string prefix : {"MGA", "MGD"}) {
    EXPECT_TRUE(Holds(*dictionary, prefix + "0") || Holds(*dictionary, prefix)) << prefix;
  }
  EXPECT_TRUE(Holds(*dictionary, "MagicSettings: no DirectGraphics service"));
  // Few enough one-byte values that four of them together are a matter of seconds.
  EXPECT_LT(dictionary->ByteCount(), 16);
}

TEST(ModuleConstants, RefuseAFileOfNeitherFormat) {
  const ScratchFolder scratch("constants");
  const std::string path = scratch.Path("text.so");
  std::ofstream(path) << "not a module\n";
  auto dictionary = std::make_unique<FuzzDictionary>();
  char error[512] = "";
  EXPECT_FALSE(TakeModuleConstants(path.c_str(), *dictionary, error, sizeof error));
  EXPECT_THAT(error, ::testing::HasSubstr("neither a Windows DLL nor an ELF shared object"));
}

TEST(DictionaryFile, ReadsTheEnginesFormat) {
  const ScratchFolder scratch("dictionary");
  const std::string path = scratch.Path("module.dict");
  std::ofstream(path) << "# tags\n"
                         "tag_level=\"LEVL\"\n"
                         "  \"\\x5a\"  \n"
                         "kw@2=\"a\\\"b\\\\c\"\r\n"
                         "\n"
                         "\"\\xC3\\x00\"\n";
  auto dictionary = std::make_unique<FuzzDictionary>();
  char error[512] = "";
  ASSERT_TRUE(ReadDictionaryFile(path.c_str(), *dictionary, error, sizeof error)) << error;
  EXPECT_EQ(dictionary->Count(), 4);
  EXPECT_TRUE(Holds(*dictionary, "LEVL"));
  EXPECT_TRUE(Holds(*dictionary, "a\"b\\c"));
  EXPECT_TRUE(Holds(*dictionary, std::string("\xc3\x00", 2)));
  ASSERT_EQ(dictionary->ByteCount(), 1);
  EXPECT_EQ(dictionary->Byte(0), 0x5a);
}

TEST(DictionaryFile, NamesTheLineAndWhatIsWrong) {
  const struct {
    std::string line;
    const char* error;
  } cases[] = {
      {"value", "line 2: expected \"value\" or name=\"value\""},
      {"name=value", "line 2: the value after '=' does not start with '\"'"},
      {"\"open", "line 2: the value does not end with '\"' at the end of the line"},
      {"\"\\x5\"", "line 2: \\x is not followed by two hexadecimal digits"},
      {"\"\\n\"", "line 2: unknown escape \\n"},
      {"\"a\"b\"", "line 2: a '\"' inside the value is not escaped"},
      {"\"\"", "line 2: the value is empty"},
      {"\"" + std::string(65, 'x') + "\"", "line 2: the value is longer than 64 bytes"},
  };
  const ScratchFolder scratch("dictionary");
  for (const auto& c : cases) {
    const std::string path = scratch.Path("bad.dict");
    std::ofstream(path) << "\"ok\"\n" << c.line << "\n";
    auto dictionary = std::make_unique<FuzzDictionary>();
    char error[512] = "";
    EXPECT_FALSE(ReadDictionaryFile(path.c_str(), *dictionary, error, sizeof error)) << c.line;
    EXPECT_THAT(error, ::testing::HasSubstr(path + " " + c.error));
  }
}

// Without the dictionary the two settings are one chance in a few hundred thousand runs; with
// it, a few hundred. A --dictionary adds to the module's own values.
TEST(DictionaryFuzz, FindsAFaultBehindTwoMagicSettings) {
  const ScratchFolder scratch("magic");
  const std::string replay = scratch.Path("found.replay");
  const std::string dictionary = scratch.Path("more.dict");
  std::ofstream(dictionary) << "\"\\x5a\"\nlevel=\"LEVL\"\n";
  const Outcome found =
      RunChannelHost("fuzz " + MagicSample(2) + " --seed 1 --runs 20000 --dictionary " +
                         dictionary + " --save-replay " + replay,
                     scratch.Path("found"));
  EXPECT_EQ(found.status, 1) << found.out << found.err;
  EXPECT_THAT(found.out, ::testing::HasSubstr(", 1 more from " + dictionary + "; "));
  EXPECT_THAT(found.out, ::testing::HasSubstr("FAIL crash at step "));
  EXPECT_THAT(ReadAll(replay), ::testing::HasSubstr("MGA0=5a"));
  const Outcome none = RunChannelHost(
      "fuzz " + MagicSample(2) + " --seed 1 --runs 20000 --no-dictionary", scratch.Path("none"));
  EXPECT_EQ(none.status, 0) << none.out << none.err;
}

// A 4-byte value kept a byte a block (host/wide_setting.h) and compared with a 4-byte magic: one
// chance in 2^32 for random bytes; the module's 4-byte immediate, set across the blocks whole,
// finds it, in a module built without coverage and in one built with it fuzzed --no-coverage.
TEST(DictionaryFuzz, FindsAFaultBehindAWideMagicSetting) {
  const struct {
    std::string module;
    const char* sets;  // the magic's bytes in order, on whichever instance
  } cases[] = {
      {SAMPLE_MODULES_DIR "/magic_settings_wide/7B2E4D10-3C5A-4F8E-9A61-2D4C8B0E5F93.so",
       "MGW0=a1\nSet #. MGW1=5e\nSet #. MGW2=de\nSet #. MGW3=c0\n"},
      {SAMPLE_MODULES_DIR "/deep_magic_wide/6D1E4A30-2B7C-4E85-9A13-5F08C27741D6.so --no-coverage",
       "LIM0=de\nSet #. LIM1=c0\nSet #. LIM2=a1\nSet #. LIM3=5e\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    const ScratchFolder scratch("wide");
    const std::string replay = scratch.Path("found.replay");
    const Outcome found =
        RunChannelHost("fuzz " + c.module + " --seed 1 --runs 20000 --save-replay " + replay,
                       scratch.Path("found"));
    EXPECT_EQ(found.status, 1) << found.out << found.err;
    EXPECT_THAT(found.out, ::testing::HasSubstr("FAIL crash at step "));
    EXPECT_THAT(ReadAll(replay), ::testing::ContainsRegex(c.sets));
    const Outcome none = RunChannelHost(
        "fuzz " + c.module + " --seed 1 --runs 20000 --no-dictionary", scratch.Path("none"));
    EXPECT_EQ(none.status, 0) << none.out << none.err;
  }
}

}  // namespace
