// channel-host's processes: an interrupted validate or fuzz ends every process it started and
// still reports what it has; a check's process holds no descriptor of another and writes no core
// file; a report whose standard output is lost is said to be, and its files are written whole.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

using ::testing::HasSubstr;

std::string Sample(const char* variant) {
  return std::string(SAMPLE_MODULES_DIR) + "/" + variant +
         "/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so";
}

// The processes whose command line names `word`.
std::vector<int> ProcessesNaming(const std::string& word) {
  std::vector<int> found;
  DIR* processes = opendir("/proc");
  while (const dirent* entry = processes ? readdir(processes) : nullptr) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string line = ReadAll(std::string("/proc/") + entry->d_name + "/cmdline");
    for (char& c : line) c = c ? c : ' ';
    if (line.find(word) != std::string::npos) found.push_back(atoi(entry->d_name));
  }
  if (processes) closedir(processes);
  return found;
}

// How long processes may take to start, time out and be replaced on a loaded machine: a wait
// ends as soon as what it waits for is so.
const double Settles = 60;

// Waits up to `seconds` for `done`.
template <typename Condition>
bool Within(double seconds, Condition done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class ProcessLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of its own, so that its processes are told from those of tests beside this one.
    module = folder + "/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so";
    std::ifstream from(Sample("hangs_in_pass"), std::ios::binary);
    std::ofstream(module, std::ios::binary) << from.rdbuf();
  }
  // channel-host started with `arguments`, its standard output and error in files of the folder.
  pid_t Start(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
      const int out = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      std::vector<char*> words = {const_cast<char*>(CHANNEL_HOST_PATH)};
      for (const std::string& argument : arguments)
        words.push_back(const_cast<char*>(argument.c_str()));
      words.push_back(nullptr);
      execv(CHANNEL_HOST_PATH, words.data());
      _exit(127);
    }
    return child;
  }

  const ScratchFolder scratch{"lifetime"};
  const std::string folder = scratch.Folder();
  std::string module;
};

// However channel-host ends, no check or run process of its own outlives it; one it could
// report on says it was interrupted, with the results it has, and exits 128 and the signal.
TEST_F(ProcessLifetime, NoChildOutlivesAnInterruptedRun) {
  struct Case {
    const char* verb;
    int signal;
    const char* summary;  // the start of its last line
  };
  const Case cases[] = {
      {"validate", SIGINT, "interrupted by SIGINT: "},
      {"validate", SIGTERM, "interrupted by SIGTERM: "},
      {"validate", SIGHUP, "interrupted by SIGHUP: "},
      {"validate", SIGKILL, nullptr},
      {"fuzz", SIGINT, "fuzz: 0 runs, 0 steps in "},
      {"fuzz", SIGTERM, "fuzz: 0 runs, 0 steps in "},
      {"fuzz", SIGKILL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + strsignal(c.signal));
    const std::string junit = folder + "/report.xml";
    const pid_t host =
        Start({c.verb, module, "--timeout", "60", "--jobs", "4",
               c.verb[0] == 'v' ? "--junit" : "--seed", c.verb[0] == 'v' ? junit : "1"});
    // channel-host and its four processes, each in a pass that never returns; for validate, once
    // the first checks, which make no pass, have ended
    ASSERT_TRUE(Within(Settles, [&] {
      return ProcessesNaming(module).size() >= 5 &&
             (c.verb[0] == 'f' ||
              ReadAll(folder + "/out").find("entry-points") != std::string::npos);
    }));
    kill(host, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, 0), host);
    EXPECT_TRUE(Within(5, [&] { return ProcessesNaming(module).empty(); }))
        << ProcessesNaming(module).size() << " left running";
    if (!c.summary) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    const std::string out = ReadAll(folder + "/out");
    const size_t last = out.rfind('\n', out.size() - 2);
    EXPECT_THAT(out.substr(last + 1), ::testing::StartsWith(c.summary)) << out;
    EXPECT_THAT(out, HasSubstr(std::string("interrupted by SIG") + sigabbrev_np(c.signal)));
    if (c.verb[0] == 'v') {
      EXPECT_THAT(out, HasSubstr("entry-points                pass\n"));
      // The checks that never ended are errors of the report, not passes.
      const std::string report = ReadAll(junit);
      EXPECT_THAT(report, ::testing::ContainsRegex("errors=\"[1-9]"));
      EXPECT_THAT(report, HasSubstr(std::string("<error message=\"not ended: interrupted by SIG") +
                                    sigabbrev_np(c.signal) + "\"/>"));
    }
  }
}

TEST_F(ProcessLifetime, AnInterruptedJsonReportIsStillJson) {
  const pid_t host = Start({"validate", module, "--json", "--timeout", "60", "--jobs", "2"});
  ASSERT_TRUE(Within(Settles, [&] { return ProcessesNaming(module).size() >= 3; }));
  kill(host, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(host, &status, 0), host);
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(std::system(("python3 -c 'import json, sys; r = json.load(sys.stdin); "
                         "assert r[\"interrupted\"] == \"SIGINT\" and r[\"not_ended\"] > 0, r' <" +
                         folder + "/out")
                            .c_str()),
            0)
      << ReadAll(folder + "/out");
}

// Interrupted while shrinking, fuzz writes the replay file of the smallest failing sequence it
// has, which fails as the run did.
TEST_F(ProcessLifetime, AnInterruptedShrinkStillWritesItsReplayFile) {
  const std::string replay = folder + "/hang.replay";
  const pid_t host = Start(
      {"fuzz", module, "--seed", "1", "--timeout", "1", "--jobs", "2", "--save-replay", replay});
  // The first two runs, each timed out, give way to the trials that find the step and shrink.
  std::vector<int> runs;
  ASSERT_TRUE(Within(Settles, [&] { return (runs = ProcessesNaming(module)).size() >= 3; }));
  ASSERT_TRUE(Within(Settles, [&] {
    const std::vector<int> now = ProcessesNaming(module);
    for (int run : runs) {
      if (run != host && std::find(now.begin(), now.end(), run) != now.end()) return false;
    }
    return now.size() >= 2;
  }));
  kill(host, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(host, &status, 0), host);
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::string out = ReadAll(folder + "/out");
  EXPECT_THAT(out, HasSubstr("(then interrupted), still timeout: timed out after 1 s\n"));
  EXPECT_THAT(ReadAll(replay), HasSubstr("\nrule timeout\nInitDLL #0\n"));
}

// Natively a check's process is a fork of channel-host, which holds the pipes of every process
// beside it and whatever it was started with.
TEST_F(ProcessLifetime, AChecksProcessHoldsOnlyItsOwnDescriptors) {
  const Outcome outcome =
      RunChannelHost("validate " + Sample("lists_descriptors") +
                         " --jobs 8 --only "
                         "pass-empty-slots,pass-no-device,pass-frame-rendered,many-frames",
                     folder + "/run", "exec 5</dev/null 9>/dev/null;");
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  for (const char* check :
       {"pass-empty-slots", "pass-no-device", "pass-frame-rendered", "many-frames"}) {
    EXPECT_THAT(outcome.out,
                ::testing::ContainsRegex(std::string(check) + " +pass  module wrote [0-9]+ bytes: "
                                                              "\"descriptors: 0 1 2 3 4\""));
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

TEST_F(ProcessLifetime, CrashingModulesLeaveNoCoreFile) {
  std::vector<std::string> runs = {
      "validate " + Sample("crashes_after_load"),
      "fuzz " + Sample("crashes_after_disconnect") + " --seed 1 --runs 5 --save-replay r"};
#if !defined(UNDER_ADDRESS_SANITIZER)
  // Under the sanitizer no memory limit holds it.
  runs.push_back("validate " + Sample("exhausts_memory"));
#endif
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    const Outcome outcome =
        RunChannelHost(run, folder + "/run", "ulimit -c unlimited 2>/dev/null; cd " + folder + ";");
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(std::system(("ls " + folder + " | grep -q '^core'").c_str()) == 0, false);
  }
}

// Standard output gone (closed, full, or a pipe nobody reads): the files are written whole, and
// a line says the report was lost.
TEST_F(ProcessLifetime, ALostStandardOutputLosesNoFileAndIsSaid) {
  struct Case {
    const char* output;
    const char* reason;
  };
  const Case cases[] = {
      {">&-", "it is closed"},
      {">/dev/full", "No space left on device"},
      {"| true", "Broken pipe"},
  };
  const std::string junit = folder + "/report.xml", replay = folder + "/run.replay";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    for (const std::string& run :
         {"validate " + Sample("correct") + " --junit " + junit,
          "fuzz " + Sample("nan_in_second_slot") + " --seed 1 --save-replay " + replay}) {
      std::remove(junit.c_str());
      std::remove(replay.c_str());
      const std::string host = std::string(CHANNEL_HOST_PATH) + " " + run + " 2>" + folder +
                               "/err; echo $? >" + folder + "/status";
      // The pipe's reader is gone before channel-host starts.
      const std::string command = c.output[0] == '|' ? "{ sleep 0.3; " + host + "; } | true"
                                                     : "{ " + host + "; } " + c.output;
      ASSERT_EQ(std::system(command.c_str()), 0);
      EXPECT_EQ(ReadAll(folder + "/err"),
                std::string("channel-host: cannot write the report to standard output: ") +
                    c.reason + "\n");
      EXPECT_EQ(ReadAll(folder + "/status"), "2\n");
      if (run[0] == 'v') {
        EXPECT_THAT(ReadAll(junit), HasSubstr("</testsuites>\n"));
      } else {
        EXPECT_THAT(ReadAll(replay), HasSubstr("\nCallChannel #0 new-frame\n"));
      }
    }
  }
}

// A save killed before its rename leaves its temporary file, named for its process; the next
// save of the same file removes it, and leaves the temporary files of live saves and others alone.
TEST_F(ProcessLifetime, ASaveRemovesWhatAKilledSaveOfTheSameFileLeft) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string left = folder + "/.a.chn.saving-" + std::to_string(ended) + "-Xy12Zq";
  const std::string live = folder + "/.a.chn.saving-" + std::to_string(getpid()) + "-Xy12Zq";
  const std::string other = folder + "/.b.chn.saving-" + std::to_string(ended) + "-Xy12Zq";
  for (const std::string& file : {left, live, other}) std::ofstream(file) << "partial";
  const Outcome outcome =
      RunChannelHost(std::string("run ") + CLEARSCREEN_MODULE_PATH + " --save " + folder + "/a.chn",
                     folder + "/run");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  struct stat status;
  EXPECT_NE(stat(left.c_str(), &status), 0);
  EXPECT_EQ(stat(live.c_str(), &status), 0);
  EXPECT_EQ(stat(other.c_str(), &status), 0);
  EXPECT_EQ(std::system(("ls -a " + folder + " | grep -c saving | grep -qx 2").c_str()), 0);
}

}  // namespace
