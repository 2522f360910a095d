// Whatever a module does (writes to standard output, leaves a thread running, uses up memory,
// crashes the loader) and whatever file is given as one, info and validate keep their report
// and their process: the module runs only in processes of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

using ::testing::HasSubstr;

std::string Sample(const char* variant) {
  return std::string(SAMPLE_MODULES_DIR) + "/" + variant +
         "/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so";
}

class ModuleIsolation : public ::testing::Test {
 protected:
  const ScratchFolder folder{"isolation"};
  const std::string scratch = folder.Path("run");
  Outcome Run(const std::string& arguments) { return RunChannelHost(arguments, scratch); }
  // Its standard output, with the addresses that differ from run to run left out.
  std::string Report(const std::string& arguments) {
    return std::regex_replace(Run(arguments).out, std::regex("at 0x[0-9a-f]+ "), "at ");
  }
  // A line for every check, two for each reason of skips, then the summary of them all.
  bool IsWhole(const std::string& out) {
    const int checks = static_cast<int>(std::count(list.begin(), list.end(), '\n'));
    const std::regex reason("\n[0-9]+ checks? skipped: .*\n  because: ");
    const auto reasons =
        std::distance(std::sregex_iterator(out.begin(), out.end(), reason), std::sregex_iterator());
    return std::count(out.begin(), out.end(), '\n') == checks + 1 + 2 * reasons &&
           std::regex_search(out, std::regex("\n" + std::to_string(checks) + " checks: .*\n$"));
  }
  const std::string list = Run("validate --list").out;

  // Runs a python3 program on `file`; its exit status.
  static int Python(const std::string& program, const std::string& file) {
    return std::system(("python3 -c '" + program + "' <" + file).c_str());
  }
};

TEST_F(ModuleIsolation, WhatAModuleWritesIsShownWithItsCheckNotInTheReport) {
  const Outcome text = Run("validate " + Sample("prints_in_pass"));
  EXPECT_EQ(text.status, 1) << text.out;  // the pass-real-time check, and no other
  EXPECT_THAT(text.out, HasSubstr("30 checks: 29 passed, 1 failed"));
  EXPECT_THAT(text.out, HasSubstr("pass-empty-slots            pass  module wrote "));
  EXPECT_THAT(text.out, ::testing::Not(HasSubstr("not the validator's")));
  const std::string json = scratch + ".file";
  std::ofstream(json) << Run("validate --json " + Sample("prints_in_pass")).out;
  EXPECT_EQ(Python("import json,sys; json.load(sys.stdin)", json), 0) << ReadAll(json);
}

TEST_F(ModuleIsolation, AThreadRunningAtTheEndLosesNoLine) {
  for (int run = 0; run < 5; ++run) {
    const Outcome outcome = Run("validate " + Sample("thread_at_load"));
    EXPECT_TRUE(IsWhole(outcome.out)) << outcome.out;
  }
}

TEST_F(ModuleIsolation, SideBySideTheReportIsAsOneAtATime) {
  for (const std::string& module :
       {std::string(CLEARSCREEN_MODULE_PATH), Sample("crashes_after_load"), Sample("block_overrun"),
        Sample("prints_in_pass")}) {
    SCOPED_TRACE(module);
    EXPECT_EQ(Report("validate --jobs 7 " + module), Report("validate --jobs 1 " + module));
    EXPECT_EQ(Report("validate --json " + module), Report("validate --json --jobs 1 " + module));
  }
}

TEST_F(ModuleIsolation, JunitReportHasACaseForEveryCheck) {
  const std::string report = scratch + ".file";
  const Outcome outcome = Run("validate " + Sample("decorated_entry_point") +
                              " --only entry-points,binary-interface,file-name --junit " + report);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(Python("import sys, xml.etree.ElementTree as x; s = x.parse(sys.stdin).getroot()[0]; "
                   "c = s.findall(\"testcase\"); "
                   "f = [(t.get(\"name\"), t.find(\"failure\").get(\"message\")) for t in c "
                   "if t.find(\"failure\") is not None]; "
                   "k = [(t.get(\"name\"), t.find(\"skipped\").get(\"message\")) for t in c "
                   "if t.find(\"skipped\") is not None]; "
                   "assert (s.get(\"tests\"), s.get(\"failures\"), s.get(\"skipped\")) == "
                   "(\"3\", \"2\", \"1\"), s.attrib; "
                   "assert [n for n, m in f] == [\"entry-points\", \"binary-interface\"], f; "
                   "assert f[1][1].startswith(\"observed: GetType is exported only as \"), f; "
                   "assert k == [(\"file-name\", \"needs the entry points\")], k",
                   report),
            0)
      << ReadAll(report);
  EXPECT_THAT(outcome.out, HasSubstr("\n3 checks: 0 passed, 2 failed, 1 skipped\n"));
  const Outcome one = Run("validate " + Sample("decorated_entry_point") + " --only file-name");
  EXPECT_THAT(one.out, HasSubstr("\n1 check: 0 passed, 0 failed, 1 skipped\n"));
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

TEST_F(ModuleIsolation, ACheckThatUsesUpItsMemorySaysSo) {
#if defined(UNDER_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for a memory limit";
#endif
  const Outcome outcome = Run("validate " + Sample("exhausts_memory") + " --only pass-empty-slots");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.out,
              HasSubstr("pass-empty-slots            FAIL  observed: ran out of memory ("));
}

// Files the loader must not be given in channel-host's own process, one whose loading crashes,
// and files that are not modules: status 2 and one line, the file's own checks still reported
// by validate.
TEST_F(ModuleIsolation, AFileThatCannotBeLoadedEndsWithOneLine) {
  const std::string truncated = scratch + ".file";
  {
    std::ifstream module(CLEARSCREEN_MODULE_PATH, std::ios::binary);
    std::string start(5000, '\0');
    module.read(&start[0], static_cast<std::streamsize>(start.size()));
    std::ofstream(truncated, std::ios::binary) << start;
  }
  const std::string fifo = scratch + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string module;
    std::string error;
    bool fileChecked;  // validate still reports the checks of the file
  };
  const Case cases[] = {
    {truncated,
     truncated + " is not a loadable channel module: its section header table ends at byte ", true},
    {fifo, fifo + ": is a FIFO, not a regular file", false},
#if defined(UNDER_ADDRESS_SANITIZER)
    // The sanitizer reports the crash itself and ends the process.
    {Sample("crashes_at_load"),
     Sample("crashes_at_load") + ": the loader failed on this file: ended without a result", true},
#else
    {Sample("crashes_at_load"),
     Sample("crashes_at_load") +
         ": the loader crashed on this file: Segmentation fault (signal 11) at 0x",
     true},
#endif
  };
  for (const Case& c : cases) {
    for (const char* verb : {"info ", "validate "}) {
      SCOPED_TRACE(verb + c.module);
      const Outcome outcome = Run(verb + c.module);
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.err.substr(0, c.error.size() + 14), "channel-host: " + c.error);
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
      if (verb[0] == 'i' || !c.fileChecked) {
        EXPECT_EQ(outcome.out, "");
      } else {
        EXPECT_THAT(outcome.out, HasSubstr("entry-points                FAIL  observed: "));
        EXPECT_TRUE(IsWhole(outcome.out)) << outcome.out;
      }
    }
  }
}

}  // namespace
