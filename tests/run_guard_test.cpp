// channel-host run against a module that crashes, hangs, uses up memory, ends the process, moves
// the working folder or fails when it is unloaded: one line and status 3, and the files the user
// named where the user named them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

std::string Sample(const char* variant) {
  return std::string(SAMPLE_MODULES_DIR) + "/" + variant +
         "/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so";
}

class RunGuard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir((folder + "/inner").c_str(), 0700), 0); }
  // channel-host run from the folder "inner".
  Outcome Run(const std::string& arguments) {
    return RunChannelHost("run " + arguments, folder + "/scratch", "cd " + folder + "/inner &&");
  }
  bool Exists(const std::string& name) {
    struct stat status;
    return stat((folder + name).c_str(), &status) == 0;
  }
  const ScratchFolder scratch{"run_guard"};
  const std::string folder = scratch.Folder();
};

TEST_F(RunGuard, AModuleFaultIsOneLineAndStatus3) {
  const struct {
    const char* sample;
    const char* options;
    const char* line;
    bool saved;  // the summary came, and the file with it, before the fault
  } cases[] = {
    {"crashes_after_load", "--load old.chn",
     "channel-host: the module crashed in the pass of frame 1: Segmentation fault (signal 11) "
     "at 0x",
     false},
    {"retries_missing_block", "--load unmarked.chn --timeout 1",
     "channel-host: the module hung in LoadChannel: it did not return within 1 s (--timeout)",
     false},
    {"recurses_in_pass", "--frames 3",
     "channel-host: the module crashed in the pass of frame 1: Segmentation fault (signal 11) "
     "at 0x",
     false},
    {"exits_in_pass", "",
     "channel-host: the module ended the process in the pass of frame 1 "
     "(exit status 0)",
     false},
    {"crashes_at_unload", "",
     "channel-host: the module crashed while it was unloaded: Segmentation fault (signal 11) at "
     "0x",
     true},
    {"hangs_at_unload", "--timeout 1",
     "channel-host: the module hung while it was unloaded: it did not return within 1 s "
     "(--timeout)",
     true},
    {"thread_at_unload", "",
     "channel-host: the module failed when it was unloaded: 1 thread started while the module "
     "was unloaded, still running",
     true},
#if !defined(UNDER_ADDRESS_SANITIZER)  // its shadow memory leaves no room for a memory limit
    {"exhausts_memory", "--memory 256",
     "channel-host: the module ran out of memory (256 MiB, --memory) in the pass of frame 1, "
     "then crashed: Segmentation fault (signal 11) at 0x",
     false},
#endif
  };
  // A file for the crashing load to load, saved by a module that does not crash, and the same
  // without the sample's block, which one sample looks for until it is there.
  ASSERT_EQ(Run(Sample("correct") + " --save old.chn").status, 0);
  std::string saved = ReadAll(folder + "/inner/old.chn");
  const size_t tag = saved.find("SMPL");
  ASSERT_NE(tag, std::string::npos);
  std::ofstream(folder + "/inner/unmarked.chn", std::ios::binary) << saved.replace(tag, 4, "XXXX");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    ASSERT_EQ(Run(Sample("correct") + " --save old.chn").status, 0);
    const Outcome outcome = Run(Sample(c.sample) + " " + c.options + " --save old.chn");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.out.empty(), !c.saved) << outcome.out;
    // The sanitizer reports a crash itself, on lines of its own, and ends the process.
#if defined(UNDER_ADDRESS_SANITIZER)
    EXPECT_THAT(outcome.err, HasSubstr("channel-host: the module ")) << outcome.err;
#else
    EXPECT_THAT(outcome.err, StartsWith(c.line));
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
#endif
    std::remove((folder + "/inner/old.chn").c_str());
  }
}

// The module makes the folder above the working one; what the user named lands where it was
// named, and the summary names it so.
TEST_F(RunGuard, FilesStayWhereTheUserNamedThemWhateverFolderTheModuleMovesTo) {
  const Outcome outcome =
      Run(Sample("changes_folder_in_pass") + " --frames 2 --save old.chn --png old.png");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.out, HasSubstr("; wrote old.png; saved old.chn\n"));
  EXPECT_TRUE(Exists("/inner/old.chn"));
  EXPECT_TRUE(Exists("/inner/old.png"));
  EXPECT_FALSE(Exists("/old.chn"));
  EXPECT_FALSE(Exists("/old.png"));
  const Outcome loaded = Run(Sample("changes_folder_in_pass") + " --load old.chn");
  EXPECT_EQ(loaded.status, 0) << loaded.err;
}

// Each call into the module has the time limit, not the run: many frames take longer in all.
TEST_F(RunGuard, TheTimeLimitIsEachCallsNotTheRuns) {
  const Outcome outcome =
      Run(std::string(CLEARSCREEN_MODULE_PATH) + " --frames 250000 --timeout 1");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.out, HasSubstr("ran 250000 frames"));
}

TEST_F(RunGuard, LimitsAreCheckedAsArguments) {
  const struct {
    const char* options;
    const char* error;
  } cases[] = {
      {"--timeout 0", "channel-host: --timeout needs a whole number from 1 to 86400, not \"0\""},
      {"--memory -1",
       "channel-host: --memory needs a whole number of MiB from 0 to 1048576, not "
       "\"-1\""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(std::string(CLEARSCREEN_MODULE_PATH) + " " + c.options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_THAT(outcome.err, StartsWith(c.error));
  }
}

}  // namespace
