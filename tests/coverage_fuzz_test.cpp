// channel-host fuzz on modules built with coverage: faults behind magic settings found from a
// fixed seed in seconds, the corpus kept as replay files that reach again what it reached, and
// --no-coverage as fuzz was without it.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

std::string Deep(const std::string& variant) {
  return std::string(SAMPLE_MODULES_DIR) + "/deep_" + variant +
         "/6D1E4A30-2B7C-4E85-9A13-5F08C27741D6.so";
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listed = opendir(folder.c_str());
  if (!listed) return names;
  while (const dirent* entry = readdir(listed)) {
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  }
  closedir(listed);
  return names;
}

const char* const CoverageSummary = "; edges [0-9]+ of [0-9]+, corpus [0-9]+";

TEST(CoverageFuzz, EachDeepSampleValidatesClean) {
  for (const char* variant : {"magic_bytes", "magic_wide", "call_order"}) {
    const Outcome run = RunChannelHost("validate " + Deep(variant), "deep-validate");
    EXPECT_EQ(run.status, 0) << variant << "\n" << run.out;
    EXPECT_THAT(run.out, ::testing::HasSubstr(" checks: 30 passed, 0 failed, 0 skipped\n"));
  }
}

// Four one-byte settings compared with magic values, in a copy: random sequences do not reach
// it; the comparisons' operands lead there, in seconds as a rule (the bound only keeps a loaded
// machine from failing it: how fast is the benchmark's to say). Under the address sanitizer every
// compare of the build is traced too, and the search takes minutes.
TEST(CoverageFuzz, FindsTheFaultBehindMagicOneByteSettings) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's own compares slow the search to minutes";
#endif
#endif
  const ScratchFolder scratch("deep-bytes");
  const std::string replay = scratch.Path("found.replay");
  const Outcome found = RunChannelHost(
      "fuzz " + Deep("magic_bytes") + " --seed 1 --seconds 600 --save-replay " + replay, "deep");
  EXPECT_EQ(found.status, 1) << found.out;
  EXPECT_THAT(found.out, ::testing::ContainsRegex(std::string("; 1 failed") + CoverageSummary));
  EXPECT_THAT(found.out, ::testing::HasSubstr("FAIL crash at step "));
  const std::string file = ReadAll(replay);
  for (const char* set : {"KYA0=4b\n", "KYB0=d2\n", "KYC0=17\n", "KYD0=9e\n", "CopyConstruct #"}) {
    EXPECT_THAT(file, ::testing::HasSubstr(set)) << file;
  }
  const Outcome replayed =
      RunChannelHost("fuzz " + Deep("magic_bytes") + " --replay " + replay, "deep-replay");
  EXPECT_EQ(replayed.status, 1) << replayed.out;
  EXPECT_THAT(replayed.out, ::testing::HasSubstr(": FAIL crash at step "));
}

// Every sequence that reached something new is a replay file that holds; run again, they reach
// every edge the first fuzzing reached.
TEST(CoverageFuzz, KeepsItsCorpusAsReplayFilesThatReachItAgain) {
  const ScratchFolder scratch("deep-corpus");
  const std::string corpus = scratch.Path("corpus");
  const Outcome first = RunChannelHost(
      "fuzz " + Deep("call_order") + " --seed 1 --runs 400 --corpus " + corpus, "deep-first");
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  const std::vector<std::string> files = FilesIn(corpus);
  ASSERT_GT(files.size(), 5u);
  const Outcome kept = RunChannelHost(
      "fuzz " + Deep("call_order") + " --replay " + corpus + "/" + files[0], "deep-kept");
  EXPECT_EQ(kept.status, 0) << kept.out;
  EXPECT_THAT(kept.out, ::testing::HasSubstr(" steps held (the file's rule: held)\n"));

  const auto edges = [](const std::string& out) {
    const size_t at = out.rfind("; edges ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(',', at) - at);
  };
  const Outcome again = RunChannelHost("fuzz " + Deep("call_order") + " --seed 2 --runs " +
                                           std::to_string(files.size()) + " --corpus " + corpus,
                                       "deep-again");
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_FALSE(edges(first.out).empty()) << first.out;
  EXPECT_EQ(edges(again.out), edges(first.out)) << again.out;
}

TEST(CoverageFuzz, WithoutCoverageFuzzRunsAsItDoesOnAModuleWithout) {
  const Outcome plain =
      RunChannelHost("fuzz " + Deep("magic_bytes") + " --seed 1 --runs 50 --no-coverage", "plain");
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_THAT(plain.out,
              ::testing::MatchesRegex("fuzz: 50 runs, 5000 steps in [0-9.]+ s, [0-9]+ steps/s; "
                                      "every run held\n"));
  const Outcome both = RunChannelHost(
      "fuzz " + Deep("magic_bytes") + " --no-coverage --corpus somewhere", "plain-corpus");
  EXPECT_EQ(both.status, 2);
  EXPECT_THAT(both.err, ::testing::HasSubstr("--corpus keeps what coverage finds"));
}

}  // namespace
