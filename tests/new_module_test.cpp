// channel-host new-module: the folder it makes, the type GUID it draws, and what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

// Runs channel-host's new-module verb and judges it by its exit status, its output and what it
// leaves on disk. One test makes folders, takes the GUID back out of CMakeLists.txt through GuidOf
// and looks for the same value in the source and the output. The other gives arguments that must
// be refused and then checks that nothing was made or changed. Each test has its own fixture, so
// its folders start out unused.
class NewModule : public ::testing::Test {
 protected:
  Outcome Run(const std::string& arguments) { return RunChannelHost(arguments, base); }

  // Declared before base, which is initialised from it.
  const ScratchFolder scratch{"new-module"};
  const std::string base = scratch.Path("host");
};

// True for a file and a folder alike; any failure of stat counts as absence.
bool Exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// The type GUID a made folder's CMakeLists.txt gives add_channel_module.
std::string GuidOf(const std::string& folder) {
  std::smatch found;
  // The match holds iterators into this text, so it needs a named string that lives until found[1]
  // is copied.
  const std::string text = ReadAll(folder + "/CMakeLists.txt");
  return std::regex_search(text, found, std::regex("add_channel_module\\(\\w+ ([0-9A-F-]+) "))
             ? found[1].str()
             : "";
}

TEST_F(NewModule, MakesAFolderReadyToBuild) {
  // Neither a nor a/b is made here, so the verb has to create the parents too.
  const std::string folder = scratch.Path("a/b/Glow");
  const Outcome outcome = Run("new-module Glow --dir " + folder);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  for (const char* file :
       {"CMakeLists.txt", "Glow.cpp", "ci/check.sh", ".github/workflows/check.yml"}) {
    SCOPED_TRACE(file);
    EXPECT_NE(outcome.out.find("  " + folder + "/" + file + "\n"), std::string::npos)
        << outcome.out;
    EXPECT_TRUE(Exists(folder + "/" + file));
  }
  struct stat status;
  ASSERT_EQ(stat((folder + "/ci/check.sh").c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);

  // A random GUID (version 4, the standard variant), the same in the build and in the source,
  // and no word of the templates left unfilled.
  const std::string guid = GuidOf(folder);
  // An assertion that ends the test, because the substr offsets below count on 36 characters: on
  // an empty text substr(9, 4) would throw.
  ASSERT_TRUE(std::regex_match(
      guid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << guid;
  EXPECT_NE(outcome.out.find("type GUID " + guid), std::string::npos);
  const std::string source = ReadAll(folder + "/Glow.cpp");
  // The GUID as a C++ initializer, up to the first byte of its last group. For
  // 3C9F5E21-7A4B-4C8D-9E1F-0123456789AB it is {0x3C9F5E21, 0x7A4B, 0x4C8D, {0x9E, 0x1F, 0x01: the
  // fourth group is split into two bytes.
  const std::string initializer = "{0x" + guid.substr(0, 8) + ", 0x" + guid.substr(9, 4) + ", 0x" +
                                  guid.substr(14, 4) + ", {0x" + guid.substr(19, 2) + ", 0x" +
                                  guid.substr(21, 2) + ", 0x" + guid.substr(24, 2);
  EXPECT_NE(source.find(initializer), std::string::npos) << source;
  EXPECT_NE(source.find("class HOST_EXPORT Glow : public Ozm_Channel"), std::string::npos);
  EXPECT_NE(source.find("CHANNEL_COPY_OPERATION Glow(const Glow& source)"), std::string::npos);
  EXPECT_NE(source.find("SaveWideSetting(saver, \"PER\", period)"), std::string::npos);
  for (const char* file :
       {"CMakeLists.txt", "Glow.cpp", "ci/check.sh", ".github/workflows/check.yml"}) {
    // Only capitals and underscores between two @ signs count, so a lone @ in a file is no match.
    EXPECT_FALSE(std::regex_search(ReadAll(folder + "/" + file), std::regex("@[A-Z_]+@"))) << file;
  }

  // Each folder draws a GUID of its own; an empty folder given is filled.
  const std::string empty = scratch.Path("empty");
  ASSERT_EQ(mkdir(empty.c_str(), 0777), 0);
  ASSERT_EQ(Run("new-module Glow --dir " + empty).status, 0);
  // The module name is the same in both runs, so the difference cannot come from the name.
  EXPECT_NE(GuidOf(empty), guid);
}

TEST_F(NewModule, RefusesWhatCannotBeAModuleOrItsFolder) {
  const std::string taken = scratch.Path("taken");
  ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
  // Makes the folder non-empty, and its content shows at the end that the refusal left it alone.
  std::ofstream(taken + "/notes.txt") << "mine";
  std::ofstream(scratch.Path("file")) << "a file";
  struct Case {
    std::string arguments;
    std::string error;
  };
  // Shared by the cases with a bad name or a second name, so one check after the loop covers them
  // all.
  const std::string fresh = " --dir " + scratch.Path("fresh");
  // Each error is a part of the expected line, some cut short where another case has the full
  // wording. The 65 letters are one more than the limit of 64.
  const Case cases[] = {
      {"new-module", "channel-host: new-module needs the module's NAME"},
      {"new-module 9lives" + fresh,
       "channel-host: \"9lives\" cannot name a module: it must begin with a letter"},
      {"new-module my-module" + fresh,
       "channel-host: \"my-module\" cannot name a module: it may hold only letters, digits and _"},
      {"new-module _Glow" + fresh, "channel-host: \"_Glow\" cannot name a module: it must begin"},
      {"new-module class" + fresh,
       "channel-host: \"class\" cannot name a module: C++, CMake or the module's source already "
       "uses that name"},
      {"new-module test" + fresh, "channel-host: \"test\" cannot name a module: C++, CMake"},
      {"new-module Value" + fresh,
       "channel-host: \"Value\" cannot name a module: C++, CMake or the module's"},
      {"new-module " + std::string(65, 'a') + fresh,
       "cannot name a module: it is longer than 64 characters"},
      {"new-module Glow Dim" + fresh,
       "channel-host: one module at a time: \"Dim\" is one too many"},
      {"new-module Glow --dir", "channel-host: --dir needs a folder"},
      {"new-module Glow --dir " + taken,
       "channel-host: " + taken + ": the folder is there and not empty: name a new one with --dir"},
      {"new-module Glow --dir " + scratch.Path("file"),
       "channel-host: " + scratch.Path("file") + ": is there and is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    // The first newline is also the last character, so the error is exactly one line.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
  EXPECT_FALSE(Exists(scratch.Path("fresh")));
  EXPECT_EQ(ReadAll(taken + "/notes.txt"), "mine");
  EXPECT_FALSE(Exists(taken + "/CMakeLists.txt"));
}

}  // namespace
