// channel-host fuzz: faults that only an order of host calls shows, found from a fixed seed and
// shrunk to the few calls that matter; the replay file that reproduces them; ClearScreen holding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

struct Fuzzing {
  int status;
  std::string output;
};

// `shellPrefix` goes before the command, as "ulimit -n 9; exec ".
Fuzzing Fuzz(const std::string& arguments, const std::string& shellPrefix = "") {
  const ScratchFolder scratch("fuzz");
  const std::string out = scratch.Path("out");
  const std::string command =
      shellPrefix + std::string(CHANNEL_HOST_PATH) + " fuzz " + arguments + " >" + out + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = ReadAll(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Sample(const std::string& variant) {
  return std::string(SAMPLE_MODULES_DIR) + "/" + variant +
         "/3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so";
}

std::string Repeated(const std::string& line, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += line;
  return lines;
}

// The steps a replay file runs: those before the sequence it keeps from before shrinking.
std::string RunSteps(const std::string& file) {
  return file.substr(0, file.find("# before shrinking, "));
}

std::string Indented(const std::string& lines) {
  std::string indented;
  std::istringstream each(lines);
  for (std::string line; std::getline(each, line);) indented += "  " + line + "\n";
  return indented;
}

struct ShrunkFault {
  std::string variant;
  std::string rule;
  std::string shrunk;  // the replay file's steps
};

// Found from seed 1, shrunk to exactly `shrunk`, and replayed from its file.
void ExpectFoundAndShrunk(const ShrunkFault& c) {
  SCOPED_TRACE(c.variant);
  const ScratchFolder scratch("shrunk");
  const std::string replay = scratch.Path(c.variant + ".replay");
  const Fuzzing found = Fuzz(Sample(c.variant) + " --seed 1 --runs 20 --save-replay " + replay);
  EXPECT_EQ(found.status, 1) << found.output;
  EXPECT_THAT(found.output, ::testing::HasSubstr("FAIL " + c.rule + " at step "));
  EXPECT_THAT(found.output, ::testing::HasSubstr("still " + c.rule + ": "));
  // The shrunk sequence alone is printed, then the file's path; the file keeps the failing run's
  // steps, up to the one that failed, after the shrunk ones, in lines read as nothing.
  EXPECT_THAT(found.output, ::testing::Not(::testing::HasSubstr("sequence of seed")));
  EXPECT_THAT(found.output,
              ::testing::EndsWith("\n" + Indented(c.shrunk) + "replay file: " + replay + "\n"));
  const std::string file = ReadAll(replay);
  EXPECT_THAT(file, ::testing::StartsWith("channel-host fuzz replay 1\nseed "));
  EXPECT_THAT(RunSteps(file), ::testing::EndsWith("rule " + c.rule + "\n" + c.shrunk));
  std::smatch failedAt;
  ASSERT_TRUE(std::regex_search(found.output, failedAt, std::regex(" at step ([0-9]+) of seed ")));
  EXPECT_THAT(file, ::testing::HasSubstr("\n# before shrinking, " + failedAt[1].str() +
                                         " steps:\n# InitDLL #"));
  int commentLines = 0;
  for (size_t at = file.find("\n# "); at != std::string::npos; at = file.find("\n# ", at + 1)) {
    ++commentLines;
  }
  EXPECT_EQ(commentLines, std::stoi(failedAt[1].str()) + 1) << file;

  const Fuzzing replayed = Fuzz(Sample(c.variant) + " --replay " + replay);
  EXPECT_EQ(replayed.status, 1) << replayed.output;
  EXPECT_THAT(replayed.output, ::testing::HasSubstr(": FAIL " + c.rule + " at step "));
}

// Each fault passes validate and needs an order of calls; the shrunk sequence is the whole of it.
TEST(FuzzVerb, FindsEachOrderedFaultAndShrinksItToTheCallsThatMatter) {
  const ShrunkFault cases[] = {
      {"crashes_after_disconnect", "crash",
       "InitDLL #0\nConnectChild #0 slot 0 Value 0\nCallChannel #0 new-frame\n"
       "ConnectChild #0 slot 0 null\nCallChannel #0 new-frame\n"},
      {"self_assignment_loses_room", "crash",
       "InitDLL #0\nSaveChannel #0\nAssign #0 from #0\nLoadChannel #0 intact\n"},
      {"tenth_frame", "clear-arguments",
       "InitDLL #0\n" + Repeated("CallChannel #0 new-frame\n", 10)},
      {"nan_in_second_slot", "pass-allocates-nothing",
       "InitDLL #0\nConnectChild #0 slot 1 Value nan\nCallChannel #0 new-frame\n"},
  };
  for (const ShrunkFault& c : cases) ExpectFoundAndShrunk(c);
}

// Faults of the module's heap are crashes of the run, named as validate names them; what the
// module kept once every instance was deleted is told by size and by the call it was taken in.
TEST(FuzzVerb, NamesTheHeapFaultsItFinds) {
  const struct {
    ShrunkFault fault;
    const char* named;
  } cases[] = {
      {{"copies_share_buffer", "crash", "InitDLL #0\nCopyConstruct #1 from #0\n"},
       "crashed: freed a block twice: a block of 64 bytes taken during InitDLL, freed first during "
       "the deleting destructor, again during the deleting destructor"},
      {{"reads_freed_block", "crash", "InitDLL #0\nSet #0 SMPL=7f\nCallChannel #0 new-frame\n"},
       "crashed: read a block of 16 bytes freed during LoadChannel (taken during InitDLL)"},
      // Found by its rule in NamesTheRuleABrokenStepBelongsTo, whose replay file is its own.
      {{"save_leaks", "frees-on-delete", ""},
       "still frees-on-delete: 1 heap block not given back once every instance was deleted: 16 "
       "bytes taken during SaveChannel"},
      // Blocks of a size lie at their page's end and at its start in turn, across the runs of a
      // process (the run again under another fill among them): the read of the fourth byte past
      // the block faults once the block ends on its guard page.
      {{"reads_past_small_block", "crash", "InitDLL #0\nCallChannel #0 new-frame\nInitDLL #1\n"},
       "crashed: read past the end of a block of 24 bytes taken during InitDLL, reaching the byte "
       "after it, during the pass of frame "},
      // Placed by the module's own code that called memcpy.
      {{"load_copies_past_block", "crash", "InitDLL #0\nSet #0 SMPL=7f\n"},
       "crashed: wrote past the end of a block of 24 bytes taken during LoadChannel, reaching the "
       "byte after it, during LoadChannel (3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      // Run again with fresh blocks filled otherwise: a member never set tints the colour.
      {{"uninitialised_tint", "reads-written-memory", "InitDLL #0\nCallChannel #0 new-frame\n"},
       "FAIL reads-written-memory at step 3 of seed 1: Clear(0, null, TARGET, 0x00818181, 1, 0) "
       "-> D3D_OK with fresh heap memory 0xcd, Clear(0, null, TARGET, 0x00808080, 1, 0) -> "
       "D3D_OK with 0x32\n"},
      // Too large for the guarded pool, and counted all the same.
      {{"leaks_large_block", "frees-on-delete", "InitDLL #0\n"},
       "still frees-on-delete: 1 heap block not given back once every instance was deleted: 100000 "
       "bytes taken during InitDLL"},
  };
  for (const auto& c : cases) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The sanitizer's heap ends the run at a fault with its own report, and fills no block.
    if (c.fault.rule == "crash" || c.fault.rule == "reads-written-memory") continue;
#endif
#endif
    if (!c.fault.shrunk.empty()) ExpectFoundAndShrunk(c.fault);
    const ScratchFolder scratch("named");
    const Fuzzing found = Fuzz(Sample(c.fault.variant) + " --seed 1 --runs 20 --save-replay " +
                               scratch.Path("named.replay"));
    EXPECT_THAT(found.output, ::testing::HasSubstr(c.named));
  }
}

// What validate asks of copies, fuzz asks after every copy and assignment: the name, the child
// slots and every saved byte kept, and an instance assigned to itself unchanged.
TEST(FuzzVerb, FindsCopiesThatLoseWhatTheirSourceHas) {
  const ShrunkFault cases[] = {
      {"assignment_rebuilds_in_place", "copies", "InitDLL #0\nAssign #0 from #0\n"},
      {"copy_forgets_level", "copies", "InitDLL #0\nSet #0 SMPL=7f\nCopyConstruct #1 from #0\n"},
  };
  for (const ShrunkFault& c : cases) ExpectFoundAndShrunk(c);
}

// A change of the host state is found in a process of many runs, which takes all of it once a
// run, and named at the step that made it by a process of one run, which takes it after each.
TEST(FuzzVerb, NamesTheStepThatChangedTheHostState) {
  const struct {
    const char* variant;
    const char* changed;
  } cases[] = {
      {"rounds_upward_after_pass", "the x87 control word went from 0x037f to 0x0b7f"},
      {"changes_folder_in_pass", "the working folder went from "},
      {"lowers_priority_in_pass", "the calling thread's priority went from "},
  };
  for (const auto& c : cases) {
    ExpectFoundAndShrunk(
        {c.variant, "leaves-host-state", "InitDLL #0\nCallChannel #0 new-frame\n"});
    const ScratchFolder scratch("state");
    const Fuzzing found = Fuzz(Sample(c.variant) + " --seed 1 --runs 20 --save-replay " +
                               scratch.Path("state.replay"));
    EXPECT_THAT(found.output, ::testing::HasSubstr("FAIL leaves-host-state at step 3 of seed 1: " +
                                                   std::string(c.changed)));
    EXPECT_THAT(found.output, ::testing::Not(::testing::HasSubstr("at the run's end")));
  }
}

// What InitDLL changes, and a fault of its heap while fuzz learns what the module declares, are
// the module's failures, named as validate names them.
TEST(FuzzVerb, NamesWhatEveryInitDllDoesWrong) {
  const struct {
    const char* variant;
    const char* named;
  } cases[] = {
      {"blocks_interrupt",
       "FAIL leaves-host-state at step 1 of seed 1: the calling thread's signal mask now blocks "
       "SIGINT\n"},
      {"buffers_output_in_instance",
       "FAIL leaves-host-state at step 1 of seed 1: stdout's buffer went from the C library's to "
       "4096 bytes at 0x"},
      // The first block of 24 bytes ends on its guard page: the write lands in the pattern
      // before it, seen when the block is freed; one of a page starts on its guard page.
      {"writes_before_small_block",
       "FAIL crash while learning what the module declares: crashed: wrote 4 bytes before a "
       "block of 24 bytes taken during InitDLL, seen when it was freed during the deleting "
       "destructor (3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"writes_before_page_block",
       "FAIL crash while learning what the module declares: crashed: wrote before the start of a "
       "block of 4096 bytes taken during InitDLL, 4 bytes before it, during InitDLL "
       "(3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"frees_array_with_delete",
       "FAIL crash while learning what the module declares: crashed: freed with delete a block of "
       "24 bytes taken by new[] during InitDLL, during InitDLL ("},
      {"frees_object_array_with_delete",
       "FAIL crash while learning what the module declares: crashed: freed with delete a block of "
       "40 bytes taken by new[] during InitDLL, 8 bytes into it, past the count new[] keeps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The sanitizer's heap names a mismatched free itself.
    if (std::string(c.named).find("crash") != std::string::npos) continue;
#endif
#endif
    const ScratchFolder scratch("init");
    const Fuzzing found = Fuzz(Sample(c.variant) + " --seed 1 --runs 20 --save-replay " +
                               scratch.Path("init.replay"));
    EXPECT_EQ(found.status, 1) << found.output;
    EXPECT_THAT(found.output, ::testing::HasSubstr(c.named));
  }
}

// Where a process of the module's ends the module is unloaded, as a host's is, and now and then
// an InitDLL is given no memory, as validate's init-dll gives it: what either breaks is named as
// validate names it.
TEST(FuzzVerb, FindsWhatTheUnloadOrAStarvedInitDllBreaks) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's heap cannot be made to fail, and names its faults itself";
#endif
#endif
  const std::string place = "(3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x";
  const Fuzzing learning = Fuzz(Sample("writes_freed_at_unload") + " --seed 1");
  EXPECT_EQ(learning.status, 1) << learning.output;
  EXPECT_THAT(learning.output,
              ::testing::HasSubstr(
                  "FAIL unload while learning what the module declares: crashed while the module "
                  "was unloaded: wrote to a block of 16 bytes freed during the module's unload "
                  "(taken during the module's load), 0 bytes into it, during the module's unload " +
                  place));

  ExpectFoundAndShrunk(
      {"overwrites_header_after_no_memory", "init-dll", "InitDLL #0 no-memory\nInitDLL #0\n"});
  const Fuzzing starved = Fuzz(Sample("overwrites_header_after_no_memory") + " --seed 1");
  EXPECT_THAT(starved.output,
              ::testing::HasSubstr("still init-dll: crashed: wrote before the start of a block of "
                                   "4096 bytes taken during InitDLL, 8 bytes before it, during "
                                   "InitDLL " +
                                   place));

  // Only the runs before the unload show it: found as the one worker retires after its twenty,
  // run again as its last sequence then the unload, shrunk, and replayed up to the unload.
  const ScratchFolder scratch("unload");
  const std::string replay = scratch.Path("unload.replay");
  const std::string shrunk = "InitDLL #0\nCallChannel #0 new-frame\n";
  const Fuzzing retired = Fuzz(Sample("crashes_at_unload_after_pass") +
                               " --seed 1 --runs 20 --jobs 1 --save-replay " + replay);
  EXPECT_EQ(retired.status, 1) << retired.output;
  EXPECT_THAT(retired.output, ::testing::HasSubstr("fuzz: 20 runs, "));
  EXPECT_THAT(retired.output, ::testing::HasSubstr("FAIL unload at the unload after step "));
  EXPECT_THAT(retired.output,
              ::testing::HasSubstr("still unload: crashed while the module was unloaded: "));
  EXPECT_THAT(retired.output,
              ::testing::EndsWith("\n" + Indented(shrunk) + "replay file: " + replay + "\n"));
  EXPECT_THAT(RunSteps(ReadAll(replay)), ::testing::EndsWith("rule unload\n" + shrunk));
  const Fuzzing replayed = Fuzz(Sample("crashes_at_unload_after_pass") + " --replay " + replay);
  EXPECT_EQ(replayed.status, 1) << replayed.output;
  EXPECT_THAT(replayed.output,
              ::testing::HasSubstr(": FAIL unload at the unload after step 2: crashed while the "
                                   "module was unloaded: "));
}

// Faults validate finds are found too, each named by the check it belongs to; a hang by the time
// a run may take.
TEST(FuzzVerb, NamesTheRuleABrokenStepBelongsTo) {
  struct Case {
    std::string variant;
    std::string rule;
    std::string options;
  };
  const Case cases[] = {
      {"allocates_in_pass", "pass-allocates-nothing", ""},
      {"clears_without_render_check", "pass-frame-rendered", ""},
      {"stencil_unasked", "clear-arguments", ""},
      {"reports_twice", "no-service", ""},
      {"block_overrun", "save-load-fixed-point", ""},
      {"save_leaks", "frees-on-delete", ""},
      {"undeclared_lookup", "dependencies-cover-lookups", ""},
      {"reads_undeclared_slot", "child-slots-cover-reads", ""},
      {"retries_missing_block", "timeout", " --timeout 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    const ScratchFolder scratch("rule");
    const Fuzzing found = Fuzz(Sample(c.variant) + " --seed 1 --runs 50 --save-replay " +
                               scratch.Path("rule.replay") + c.options);
    EXPECT_EQ(found.status, 1) << found.output;
    EXPECT_THAT(found.output, ::testing::HasSubstr("FAIL " + c.rule + " at step "));
  }
}

// Without --verbose no run has a line of its own, only the summary (and a progress line should
// the runs take seconds); --verbose adds every run's line.
TEST(FuzzVerb, ClearScreenHoldsForAFixedBudget) {
  const Fuzzing run = Fuzz(std::string(CLEARSCREEN_MODULE_PATH) + " --seed 1 --runs 300");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, ::testing::HasSubstr("fuzz: 300 runs, 30000 steps in "));
  EXPECT_THAT(run.output, ::testing::EndsWith(" steps/s; every run held\n"));
  EXPECT_THAT(run.output, ::testing::Not(::testing::HasSubstr("run 1 seed 1")));

  const Fuzzing verbose =
      Fuzz(std::string(CLEARSCREEN_MODULE_PATH) + " --seed 1 --runs 300 --verbose");
  EXPECT_THAT(verbose.output, ::testing::StartsWith("run 1 seed 1: held, 100 steps\n"));
  EXPECT_THAT(verbose.output, ::testing::HasSubstr("run 300 seed 300: held, 100 steps\nfuzz: "));
}

// Off a terminal, a line every few seconds; on one, a line rewritten in place and taken off
// again before the summary.
TEST(FuzzVerb, TellsItsProgressInAFewLines) {
  const Fuzzing lines = Fuzz(Sample("correct") + " --seed 1 --seconds 6 --jobs 2");
  EXPECT_EQ(lines.status, 0) << lines.output;
  EXPECT_THAT(lines.output, ::testing::StartsWith("fuzzing: "));
  EXPECT_THAT(lines.output, ::testing::HasSubstr(" steps/s\nfuzz: "));
  EXPECT_LE(std::count(lines.output.begin(), lines.output.end(), '\n'), 3) << lines.output;

  // script(1) gives the run a terminal.
  const ScratchFolder scratch("fuzz_terminal");
  const std::string out = scratch.Path("out");
  const std::string command = "script -qec '" + std::string(CHANNEL_HOST_PATH) + " fuzz " +
                              Sample("correct") + " --seed 1 --seconds 1 --jobs 2' /dev/null >" +
                              out + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = ReadAll(out);
  EXPECT_THAT(shown, ::testing::StartsWith("\rfuzzing: ")) << shown;
  EXPECT_THAT(shown, ::testing::HasSubstr(" \rfuzz: ")) << shown;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
}

// The sample exports a second class with copy operations; copies are made by the channel's own.
TEST(FuzzVerb, CopiesWithTheChannelsClassAmongOthers) {
  const Fuzzing run = Fuzz(Sample("correct") + " --seed 1 --runs 50");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, ::testing::EndsWith(" steps/s; every run held\n"));
}

// Nothing a watch sets up for a module that imports every function it patches is the module's.
TEST(FuzzVerb, AModuleImportingEveryWatchedCallHolds) {
  const Fuzzing run = Fuzz(Sample("imports_watched_calls") + " --seed 1 --runs 300");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, ::testing::EndsWith(" steps/s; every run held\n"));
}

// A module that asks its heap for odd alignments and block sizes, also with no memory, holds; so
// does one that makes an instance in a room of its own when the heap gives nothing.
TEST(FuzzVerb, AModuleAskingItsHeapOddlyHolds) {
  for (const char* variant : {"asks_aligned_blocks", "asks_block_sizes", "keeps_spare_instance"}) {
    const Fuzzing run = Fuzz(Sample(variant) + " --seed 1 --runs 100");
    EXPECT_EQ(run.status, 0) << variant << ": " << run.output;
    EXPECT_THAT(run.output, ::testing::EndsWith(" steps/s; every run held\n"));
  }
}

// The sequence of a seed is fixed: the Windows tier expects the same steps from the DLL.
TEST(FuzzVerb, ASeedGivesItsSequenceAndTraceShowsEveryHostCall) {
  const Fuzzing run = Fuzz(std::string(CLEARSCREEN_MODULE_PATH) +
                           " --seed 7 --runs 1 --steps 12 --trace --no-dictionary");
  EXPECT_EQ(run.status, 0) << run.output;
  std::string steps;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ", 0) != 0 && line.rfind("run ", 0) != 0 && line.rfind("fuzz:", 0) != 0) {
      steps += line + "\n";
    }
  }
  EXPECT_EQ(steps,
            "InitDLL #0\nDoDependencyInit #0\ndevice given-back\n"
            "Set #0 CSSB=df\nCallChannel #0 new-frame\n"
            "ConnectChild #0 slot 0 Value 0.5\nConnectChild #0 slot 3 Value -1\nInitDLL #2\n"
            "device taken-away\ndevice taken-away\nConnectChild #2 slot 2 Value inf\n"
            "CallChannel #0 same-frame\n");
  EXPECT_THAT(run.output, ::testing::HasSubstr(
                              "\n  Clear(0, null, TARGET|ZBUFFER, 0x00000000, 1, 0) -> D3D_OK\n"));
}

TEST(FuzzVerb, ReportsTheRunsTheFailureAndTheShrunkSequenceInJson) {
  const ScratchFolder scratch("json");
  const std::string replay = scratch.Path("json.replay");
  const Fuzzing run =
      Fuzz(Sample("nan_in_second_slot") + " --seed 1 --runs 5 --json --save-replay " + replay);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_THAT(run.output, ::testing::HasSubstr("\"runs\": [\n    {\"seed\": 1, \"steps\": "));
  EXPECT_THAT(run.output, ::testing::HasSubstr("\"failure\": {\"seed\": 1, \"rule\": "
                                               "\"pass-allocates-nothing\", \"step\": "));
  EXPECT_THAT(run.output,
              ::testing::HasSubstr("\"shrunk\": [\"InitDLL #0\", \"ConnectChild #0 slot 1 Value "
                                   "nan\", \"CallChannel #0 new-frame\"]"));
  EXPECT_THAT(run.output, ::testing::HasSubstr("\"replay\": \"" + replay + "\"}"));
}

// A run's process gets its sequence whole, however long, and a replay file of the most steps.
TEST(FuzzVerb, ASequenceOfAnyLengthReachesItsRun) {
  const std::string module = CLEARSCREEN_MODULE_PATH;
  const Fuzzing run = Fuzz(module + " --seed 1 --runs 3 --steps 1000");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, ::testing::HasSubstr("fuzz: 3 runs, 3000 steps in "));

  const ScratchFolder scratch("long");
  const std::string replay = scratch.Path("long.replay");
  std::ofstream(replay) << "channel-host fuzz replay 1\nseed 1\nstencil-buffer yes\nrule crash\n"
                           "InitDLL #0\n"
                        << Repeated("CallChannel #0 new-frame\n", 999);
  const Fuzzing replayed = Fuzz(module + " --replay " + replay);
  EXPECT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_THAT(replayed.output, ::testing::HasSubstr(": 1000 steps held"));
}

// Runs share a process: a fault that needs the runs before it in its process is told as such,
// kept in a replay file, and said to hold in a process of its own.
TEST(FuzzVerb, AFaultOnlyEarlierRunsInItsProcessShowIsToldAsSuch) {
  const std::string module = Sample("counts_instances_of_process");
  const ScratchFolder scratch("process_state");
  const std::string replay = scratch.Path("process_state.replay");
  const Fuzzing found = Fuzz(module + " --seed 1 --runs 40 --jobs 1 --save-replay " + replay);
  EXPECT_EQ(found.status, 1) << found.output;
  EXPECT_THAT(found.output, ::testing::HasSubstr("FAIL many-frames at step "));
  EXPECT_THAT(found.output,
              ::testing::ContainsRegex("\nonly after [0-9]+ earlier runs in the same process: in "
                                       "a process of its own this sequence holds"));
  EXPECT_THAT(found.output, ::testing::HasSubstr("replay file: " + replay +
                                                 " (not shrunk; replayed in a process of its "
                                                 "own, it holds)\n"));
  EXPECT_THAT(found.output, ::testing::Not(::testing::HasSubstr("shrunk to")));

  const Fuzzing replayed = Fuzz(module + " --replay " + replay);
  EXPECT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_THAT(replayed.output, ::testing::HasSubstr("steps held (the file's rule: many-frames)"));
}

// Short of descriptors, channel-host cannot make every run's process: that is its own failure,
// said as such with status 2, never a crash of the module.
TEST(FuzzVerb, ARunChannelHostCannotMakeIsItsOwnFailure) {
  const std::string module = CLEARSCREEN_MODULE_PATH;
  bool runNotMade = false;
  for (int descriptors = 13; descriptors <= 24; ++descriptors) {  // fewer: the shell fails
    SCOPED_TRACE(descriptors);
    const Fuzzing run = Fuzz(module + " --seed 1 --runs 20 --jobs 4",
                             "ulimit -n " + std::to_string(descriptors) + "; exec ");
    EXPECT_NE(run.status, 1) << run.output;
    EXPECT_THAT(run.output, ::testing::Not(::testing::HasSubstr("FAIL")));
    if (run.status == 0) continue;
    EXPECT_EQ(run.status, 2) << run.output;
    runNotMade |= run.output.find(
                      "channel-host: could not run a sequence (a failure of "
                      "channel-host, not of the module): ") != std::string::npos;
  }
  EXPECT_TRUE(runNotMade);
}

TEST(FuzzVerb, WrongArgumentsAndDamagedReplayFilesGetOneLine) {
  const std::string module = CLEARSCREEN_MODULE_PATH;
  const ScratchFolder scratch("damaged");
  const std::string damaged = scratch.Path("damaged.replay");
  std::ofstream(damaged) << "channel-host fuzz replay 1\nseed 3\nstencil-buffer yes\nrule crash\n"
                            "InitDLL #0\nCallChannel #9 new-frame\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "fuzz needs the module file to run"},
      {module + " --runs 3 --seconds 2", "--seconds and --runs: one or the other"},
      {module + " --steps 0", "--steps needs a whole number from 1 to 1000, not \"0\""},
      {module + " --seed -1", "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
      {module + " --seed 4294967296", "from 0 to 4294967295, not \"4294967296\""},
      {module + " --replay " + damaged + " --seed 2", "--replay runs its file's sequence"},
      {std::string(FIXTURES_DIR), "channel-host: "},
      {module + " --replay " + damaged, damaged + ", line 6: instance #9 is not 0 to 3"},
      {module + " --replay " + FIXTURES_DIR, "channel-host: "},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(arguments);
    const Fuzzing run = Fuzz(arguments);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_THAT(run.output, ::testing::HasSubstr(message));
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

// The replay file fuzz names itself is made new: a link or a file already under its name is left
// as it is, and the next free name taken.
TEST(FuzzVerb, MakesItsDefaultReplayFileNew) {
  const ScratchFolder scratch("replay_new");
  const std::string& folder = scratch.Folder();
  const std::string target = folder + "/target";
  std::ofstream(target) << "someone's\n";
  ASSERT_EQ(symlink(target.c_str(), (folder + "/fuzz-2.replay").c_str()), 0);
  std::ofstream(folder + "/fuzz-2-2.replay") << "another's\n";
  const std::string out = folder + "/out";
  const std::string command = "cd " + folder + " && " + CHANNEL_HOST_PATH + " fuzz " +
                              Sample("assignment_rebuilds_in_place") + " --seed 2 >" + out +
                              " 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  // Told by its full path: the folder is the one fuzz was started in.
  char* real = realpath(folder.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_THAT(ReadAll(out),
              ::testing::HasSubstr("\nreplay file: " + std::string(real) + "/fuzz-2-3.replay\n"));
  free(real);
  EXPECT_EQ(ReadAll(target), "someone's\n");
  EXPECT_EQ(ReadAll(folder + "/fuzz-2-2.replay"), "another's\n");
  EXPECT_THAT(RunSteps(ReadAll(folder + "/fuzz-2-3.replay")),
              ::testing::EndsWith("rule copies\nInitDLL #0\nAssign #0 from #0\n"));
}

// --verbose prints the failing run's sequence too, before the shrunk one, and help says how the
// replay file fuzz names itself is named.
TEST(FuzzVerb, VerboseAddsTheSequenceBeforeShrinking) {
  const ScratchFolder scratch("verbose");
  const Fuzzing found =
      Fuzz(Sample("tenth_frame") + " --seed 1 --runs 20 --verbose --no-dictionary --save-replay " +
           scratch.Path("verbose.replay"));  // seed-only sequences, whatever constants a build has
  EXPECT_EQ(found.status, 1) << found.output;
  EXPECT_THAT(found.output, ::testing::ContainsRegex("\nsequence of seed 1, [0-9]+ steps:\n  "
                                                     "InitDLL #0\n(  .*\n)+shrunk to 11 steps "));

  const std::string help =
      "cd " + scratch.Folder() + " && " + CHANNEL_HOST_PATH + " help fuzz >help 2>&1";
  ASSERT_EQ(std::system(help.c_str()), 0);
  EXPECT_THAT(ReadAll(scratch.Path("help")),
              ::testing::HasSubstr("fuzz-SEED.replay, or fuzz-SEED-2.replay, -3 and on"));
}

// Every number in its range, every step one the module can take, every text escaped: a file is
// refused whole, before any of it runs.
TEST(FuzzVerb, ReplayFilesAreReadStrictly) {
  const std::string header = "channel-host fuzz replay 1\nseed 3\nstencil-buffer yes\nrule crash\n";
  const std::pair<std::string, std::string> cases[] = {
      {header + "InitDLL #0\nInitDLL #4294967296\n", "line 6: instance #4294967296 is not 0 to 3"},
      {header + "Assign #0 from #-1\n", "line 5: instance #-1 is not 0 to 3"},
      {header + "ConnectChild #0 slot 4294967296 null\n",
       "line 5: the module's channel has no child slot 4294967296: it declares only slot 0"},
      {header + "ConnectChild #0 slot 7 Value 0\n",
       "line 5: the module's channel has no child slot 7: it declares only slot 0"},
      {header + "LoadChannel #0 truncated 4294967296\n",
       "line 5: truncated 4294967296 is not 0 to 65535"},
      {header + "LoadChannel #0 intact 3\n", "line 5: not a host operation"},
      {header + "Set #0 clearColor=01\n",
       "line 5: setting clearColor is not one of the module's: SMPL"},
      {header + "Set #0 SMPL=0102\n",
       "line 5: the payload of SMPL is 1 byte, each two hex digits, not \"0102\""},
      {header + "Set #0 SMPL true\n", "line 5: not a host operation"},
      {header + "ConnectChild #0 slot 0 Value 3\n", "line 5: Value 3 is not one of 0, 1, 0.5,"},
      {header + "CallChannel #0  new-frame\n", "line 5: not a host operation"},
      {header + "InitDLL #0 no-memory 1\n", "line 5: not a host operation"},
      {header + "InitDLL #4 no-memory\n", "line 5: instance #4 is not 0 to 3"},
      {header + "CallChannel #0 new-frame\x1b]0;owned\x07\n",
       "line 5: not a host operation: \"CallChannel #0 new-frame\\x1b]0;owned\\x07\""},
      {"channel-host fuzz replay 1\nseed 1e23\n", "line 2: seed 1e23 is not 0 to 4294967295"},
      {"channel-host fuzz replay 1\nseed -1\n", "line 2: seed -1 is not 0 to 4294967295"},
      {"channel-host fuzz replay 1\nseed 4294967296\n", "line 2: seed 4294967296 is not 0 to"},
      {"channel-host fuzz replay 1\nseed 1\nstencil-buffer yes\nrule \x1b[2Jcrash\n",
       "line 4: needs \"rule NAME\" (letters, digits and -), not \"rule \\x1b[2Jcrash\""},
      {"channel-host fuzz replay 1\xff\x9b\n",
       "line 1: not a replay file (it starts "
       "\"channel-host fuzz replay 1\\xff\\x9b\")"},
  };
  const ScratchFolder scratch("strict");
  const std::string replay = scratch.Path("strict.replay");
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    std::ofstream(replay, std::ios::binary) << text;
    const Fuzzing run = Fuzz(Sample("correct") + " --replay " + replay);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_THAT(run.output, ::testing::HasSubstr(replay + ", " + message));
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

// A setting of several bytes set whole: each value as the block's payload, one byte repeated
// (the old form, the same step) among them, through a replay file, the engines' input it
// converts to and back, alike.
TEST(FuzzVerb, SetStepsOfAWholeValueReplayAsTheyRead) {
  const ScratchFolder scratch("whole");
  const std::string steps =
      "InitDLL #0\nSet #0 SMPL=efbeadde\nSet #0 SMPL=7f7f7f7f\nSet #0 SMPL=34123412\n"
      "SaveChannel #0\nLoadChannel #0 intact\n";
  std::ofstream(scratch.Path("whole.replay"))
      << "channel-host fuzz replay 1\nseed 3\nstencil-buffer yes\nrule held\n" + steps;
  const std::string module = Sample("wide_setting_one_byte");  // one 4-byte block, SMPL
  const Fuzzing replayed = Fuzz(module + " --replay " + scratch.Path("whole.replay") +
                                " --save-input " + scratch.Path("whole.input"));
  EXPECT_EQ(replayed.status, 0) << replayed.output;
  const Fuzzing back = Fuzz(module + " --replay-input " + scratch.Path("whole.input") +
                            " --save-replay " + scratch.Path("back.replay"));
  EXPECT_EQ(back.status, 0) << back.output;
  EXPECT_THAT(ReadAll(scratch.Path("back.replay")), ::testing::EndsWith("rule none\n" + steps));
}

}  // namespace
