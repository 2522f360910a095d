// channel-host validate on the ClearScreen module and on sample modules with one fault each:
// exactly the faulty check fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host_program.h"
#include "tests/scratch_folder.h"

namespace {

struct Validation {
  int status;
  std::vector<std::string> failed;  // names of the checks that failed
  std::string output;
};

Validation Validate(const std::string& arguments) {
  const ScratchFolder scratch("validate");
  const std::string out = scratch.Path("out");
  const std::string command =
      std::string(CHANNEL_HOST_PATH) + " validate " + arguments + " >" + out + " 2>/dev/null";
  const int status = std::system(command.c_str());
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  Validation validation{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, text.str()};
  std::istringstream lines(validation.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, outcome;
    words >> name >> outcome;
    if (outcome == "FAIL") validation.failed.push_back(name);
  }
  return validation;
}

std::string Sample(const char* variant,
                   const char* fileName = "3C9F5E21-7A4B-4C8D-9E1F-0123456789AB") {
  return std::string(SAMPLE_MODULES_DIR) + "/" + variant + "/" + fileName + ".so";
}

TEST(Validator, ClearScreenPassesEveryCheck) {
  const Validation validation = Validate(CLEARSCREEN_MODULE_PATH);
  EXPECT_EQ(validation.status, 0) << validation.output;
  EXPECT_THAT(validation.output, ::testing::HasSubstr("30 checks: 30 passed, 0 failed, 0 skipped"));
  // Every outcome in one column, two spaces past the longest name.
  std::istringstream lines(validation.output);
  for (std::string line;
       std::getline(lines, line) && line.find(" checks: ") == std::string::npos;) {
    EXPECT_EQ(line.substr(26, 6), "  pass") << line;
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

TEST(Validator, NamesExactlyTheFaultyCheck) {
  const std::vector<std::string> everyPassCheck = {"dependencies-cover-lookups",
                                                   "child-slots-cover-reads",
                                                   "pass-empty-slots",
                                                   "pass-no-device",
                                                   "pass-frame-rendered",
                                                   "pass-allocates-nothing",
                                                   "pass-real-time",
                                                   "many-frames",
                                                   "clear-arguments",
                                                   "copies",
                                                   "damaged-files",
                                                   "frees-on-delete",
                                                   "reads-written-memory",
                                                   "threads",
                                                   "leaves-host-state"};
  struct Case {
    std::string module;
    std::vector<std::string> failed;
  };
  const Case cases[] = {
    {Sample("correct"), {}},
    {Sample("new_type_address"), {"get-type-stable"}},
    {Sample("misnamed", "3C9F5E21-7A4B-4C8D-9E1F-0123456789AC"), {"file-name"}},
    {Sample("reports_twice"), {"no-service"}},
    {Sample("allocates_in_pass"), {"pass-allocates-nothing"}},
    {Sample("clears_without_render_check"), {"pass-frame-rendered"}},
    {Sample("crashes_after_load"),
     {"pass-allocates-nothing", "pass-real-time", "many-frames", "copies", "damaged-files",
      "reads-written-memory"}},
    {Sample("clears_first_frame_only"), {"pass-no-device", "many-frames"}},
    {Sample("zero_secondary_guid"), {"type-record"}},
    {Sample("undeclared_lookup"), {"dependencies-cover-lookups"}},
    {Sample("stencil_unasked"), {"clear-arguments"}},
#if defined(UNDER_ADDRESS_SANITIZER)
    {Sample("unchecked_allocation"), {}},  // the sanitizer's malloc cannot be made to fail
#else
    {Sample("unchecked_allocation"), {"init-dll"}},
#endif
    {Sample("load_ignores_payload"), {"settings-round-trip"}},
    {Sample("retries_missing_block") + " --timeout 2", {"damaged-files"}},
    {Sample("block_overrun"), {"save-load-fixed-point", "damaged-files", "settings-round-trip"}},
    {Sample("assignment_resets_first"), {"copies"}},
    {Sample("assignment_rebuilds_in_place"), {"copies"}},
    {Sample("copy_forgets_level"), {"copies"}},
    {Sample("grows_history_in_pass"), {"pass-allocates-nothing"}},
    {Sample("aligned_scratch_in_pass"), {"pass-allocates-nothing"}},
    {Sample("name_copy_after_load"), {"pass-allocates-nothing"}},
    {Sample("forgets_after_eight_frames"), {"many-frames"}},
    {Sample("lookup_in_pass"), {"dependencies-cover-lookups"}},
    {Sample("keeps_first_device"), {"pass-no-device"}},
    {Sample("leaks_on_delete"), {"frees-on-delete"}},
    {Sample("thread_at_load"), {"threads"}},
    // The C library takes memory for each thread it starts, which a thread that never ends keeps.
    {Sample("thread_per_instance"), {"frees-on-delete", "threads"}},
    {Sample("type_built_on_first_call"), {"type-built-at-load"}},
    {Sample("no_channel_name"), {"channel-name"}},
    {Sample("wide_setting_one_byte"), {"settings-round-trip"}},
    {Sample("rounds_upward_after_pass"), {"leaves-host-state"}},
    {Sample("saves_base_twice"), {"save-load-fixed-point"}},
    {Sample("rounds_upward_at_load"), {"leaves-host-state"}},
    {Sample("changes_folder_in_pass"), {"leaves-host-state"}},
    {Sample("crashes_at_unload"), {"unload"}},
    {Sample("hangs_at_unload") + " --timeout 1", {"unload"}},
    {Sample("thread_at_unload"), {"unload"}},
    // A pass that ends its process fails every check that runs one.
    {Sample("exits_in_pass"), everyPassCheck},
    {Sample("recurses_in_pass"), everyPassCheck},
    {Sample("inline_copy_forgets_level"), {"copies"}},
    {Sample("reads_undeclared_slot"), {"child-slots-cover-reads"}},
    // The size of a guarded block, asked of the heap, is the size the module asked for.
    {Sample("asks_block_sizes"), {}},
    // What the watches patch or stand in for, imported and never called in a pass.
    {Sample("imports_watched_calls"), {}},
    // Blocks of odd sizes, each aligned as asked (memalign, posix_memalign, aligned_alloc, new of
    // an over-aligned type).
    {Sample("asks_aligned_blocks"), {}},
    // An instance made in a room of its own when the heap gives nothing.
    {Sample("keeps_spare_instance"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    const Validation validation = Validate(c.module);
    EXPECT_EQ(validation.status, c.failed.empty() ? 0 : 1) << validation.output;
    EXPECT_EQ(validation.failed, c.failed) << validation.output;
  }
}

// A module whose channel class is not exported cannot have its copies checked: the run did not
// check all of it, and says so in its status unless skips are allowed.
TEST(Validator, ASkipIsNotAPassUnlessAllowed) {
  const ScratchFolder folder("skips");
  const std::string scratch = folder.Path("run");
  const Outcome strict = RunChannelHost("validate " + Sample("unexported_class"), scratch);
  EXPECT_EQ(strict.status, 1);
  EXPECT_THAT(strict.out, ::testing::HasSubstr("\ncopies                      skip\n"));
  // The reason names the mark that exports them.
  EXPECT_THAT(strict.out,
              ::testing::HasSubstr("\n1 check skipped: copies\n  because: no copy operations to "
                                   "check: the module exports no copy constructor and assignment "
                                   "of a class (export the class and mark both "
                                   "CHANNEL_COPY_OPERATION, from host/module_entry.h)\n30 checks"));
  EXPECT_THAT(strict.out, ::testing::HasSubstr("30 checks: 29 passed, 0 failed, 1 skipped\n"));
  EXPECT_EQ(strict.err,
            "channel-host: 1 check was skipped, which is not a pass (--allow-skips accepts "
            "skips)\n");
  const Outcome allowed =
      RunChannelHost("validate --allow-skips " + Sample("unexported_class"), scratch);
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_EQ(allowed.err, "");
}

TEST(Validator, ReportsInJsonAndRunsOnlyTheNamedChecks) {
  const Validation validation =
      Validate(Sample("reports_twice") + " --only no-service,file-name --json");
  EXPECT_EQ(validation.status, 1);
  EXPECT_EQ(validation.output,
            "{\"module\": \"" + Sample("reports_twice") +
                "\", \"checks\": [\n"
                "    {\"name\": \"file-name\", \"result\": \"pass\"},\n"
                "    {\"name\": \"no-service\", \"result\": \"fail\", \"observed\": \"2 messages "
                "for 1 failed lookup\", \"expected\": \"1, one for each\", \"said\": "
                "\"\\\"no graphics\\\"; \\\"still no graphics\\\"\"}\n"
                "  ], \"passed\": 1, \"failed\": 1, \"skipped\": 0}\n");
}

TEST(Validator, ACrashOrAHangFailsItsCheckOnlyAndSaysSo) {
  const Validation hang = Validate(Sample("retries_missing_block") + " --timeout 1");
  EXPECT_THAT(hang.output, ::testing::HasSubstr("damaged-files               FAIL  observed: timed "
                                                "out after 1 s; expected: returns within 1 s\n"));
  EXPECT_THAT(hang.output, ::testing::HasSubstr("30 checks: 29 passed, 1 failed, 0 skipped"));
  const Validation crash = Validate(Sample("crashes_after_load") + " --only damaged-files");
#if defined(UNDER_ADDRESS_SANITIZER)
  const char* observed = "observed: ended without a result";  // the sanitizer ends it first
#else
  // The address, and the module and offset it is in.
  const char* observed = "observed: crashed: Segmentation fault (signal 11) at 0x";
  EXPECT_THAT(crash.output, ::testing::HasSubstr(".so+0x"));
#endif
  EXPECT_THAT(crash.output, ::testing::HasSubstr(observed));
  EXPECT_EQ(crash.status, 1);
}

// The module's file tells what the loader would not: which name it lacks, and how an entry
// point was exported instead.
TEST(Validator, BinaryInterfaceNamesWhatIsMissing) {
  const Validation missing = Validate(Sample("missing_host_name"));
  EXPECT_EQ(missing.status, 2);  // the loader refuses it
  EXPECT_EQ(missing.failed, (std::vector<std::string>{"entry-points", "binary-interface"}));
  EXPECT_THAT(missing.output, ::testing::HasSubstr(
                                  "binary-interface            FAIL  observed: 1 imported name the "
                                  "host does not export: _Z19DescribeHostChannelP11Ozm_Channel"));
  // The checks it keeps from running share one reason, given once with each of them.
  EXPECT_THAT(missing.output, ::testing::HasSubstr("\nget-type-stable             skip\n"));
  EXPECT_THAT(missing.output,
              ::testing::HasSubstr("\n28 checks skipped: get-type-stable, type-record, "));
  EXPECT_THAT(missing.output,
              ::testing::HasSubstr(", leaves-host-state, unload\n  because: the module did not "
                                   "load\n30 checks: 0 passed, 2 failed, 28 skipped\n"));
  EXPECT_EQ(missing.output.find("did not load"), missing.output.rfind("did not load"));
  const Validation decorated = Validate(Sample("decorated_entry_point"));
  EXPECT_EQ(decorated.status, 2);  // without its plain entry points it is not a module
  EXPECT_EQ(decorated.failed, (std::vector<std::string>{"entry-points", "binary-interface"}));
  EXPECT_THAT(decorated.output,
              ::testing::HasSubstr("observed: GetType is exported only as \"_Z7GetTypev\""));
}

// A module built against the whole stand-in library may import names of the stand-in's own, which
// the host lacks: each is named, whether a member of a host class or a function of its own.
TEST(Validator, BinaryInterfaceNamesTheStandInsOwnImports) {
  const struct {
    const char* sample;
    const char* name;
  } cases[] = {{"standin_loader_member", "_ZNK13OzmFileLoader14FoundBlockSizeEv"},
               {"standin_function", "_Z18JournalRecordCountv"}};
  for (const auto& c : cases) {
    const Validation validation = Validate(Sample(c.sample));
    EXPECT_EQ(validation.status, 1) << c.sample;
    EXPECT_EQ(validation.failed, (std::vector<std::string>{"binary-interface"})) << c.sample;
    EXPECT_THAT(validation.output,
                ::testing::HasSubstr(std::string("binary-interface            FAIL  observed: 1 "
                                                 "imported name of the stand-in library's own, "
                                                 "not of the host's interface: ") +
                                     c.name + "; expected: imports of the host's interface alone"));
  }
}

// The lines of faults that need saying more than which check failed.
TEST(Validator, SaysWhatItFound) {
  const struct {
    const char* variant;
    const char* line;
  } cases[] = {
      {"wide_setting_one_byte",
       "settings-round-trip         FAIL  observed: block \"SMPL\" of 4 bytes came back with its "
       "first byte alone read: the host's CopyTagDataToPointer gives a module one byte"},
      {"assignment_resets_first",
       "copies                      FAIL  observed: assigning a SampleChannel to itself saves "
       "block "
       "\"SMPL\" otherwise than its source"},
      {"assignment_rebuilds_in_place",
       "copies                      FAIL  observed: assigning a SampleChannel to itself has the "
       "name "
       "\"\", its source \"SampleClear\"; expected: the source's name, child slots and settings"},
      {"copy_forgets_level",
       "observed: copy construction of SampleChannel saves block \"SMPL\" otherwise than its "
       "source"},
      {"keeps_first_device",
       "pass-no-device              FAIL  observed: after the device was taken "
       "away: Clear(0, null, TARGET, 0x007f7f7f, 1, 0) -> D3D_OK"},
      {"forgets_after_eight_frames", "observed: 0 clears in frame 9; "},
      {"grows_history_in_pass", "observed: 1 heap allocation in the pass of frame 32; "},
      {"name_copy_after_load", "in the pass of frame 1 after a load; "},
      {"lookup_in_pass", "observed: a pass looks up 5A1D0C2E-0B3F-4E6A-8C2D-7F1033924BE1, "},
      // In the size the module asked for, and by the call it was taken during.
      {"leaks_on_delete",
       "observed: an instance that passed kept 1 heap block after it was deleted: 64 bytes taken "
       "during InitDLL; "},
      {"thread_at_load",
       "threads                     FAIL  observed: 1 thread started while the "
       "module loaded"},
      {"rounds_upward_after_pass", "observed: a pass: the x87 control word went from 0x037f to "},
      {"no_channel_name", "channel-name                FAIL  observed: construction set no name"},
      {"saves_base_twice", "observed: default settings: the base's part is saved 2 times; "},
      // "crashed" natively; under a sanitizer, which reports the fault itself, "ended".
      {"crashes_at_unload", " while the module was unloaded: "},
      {"thread_at_unload",
       "unload                      FAIL  observed: 1 thread started while the module was "
       "unloaded, "
       "still running; expected: an unload that ends and leaves nothing running or changed"},
      {"throws_from_init_dll",
       "init-dll                    FAIL  observed: crashed: a C++ exception that nothing caught, "
       "thrown out of the module's code: std::"},
  };
  for (const auto& c : cases) {
    const Validation validation = Validate(Sample(c.variant));
    EXPECT_THAT(validation.output, ::testing::HasSubstr(c.line)) << c.variant;
  }
  // Every check deletes instances, and so frees the validator's own service and crashes;
  // virtual-delete lends one of the heap's and names the fault.
  const Validation borrowed =
      Validate(Sample("deletes_borrowed_service") + " --only virtual-delete");
  EXPECT_THAT(borrowed.output,
              ::testing::HasSubstr("virtual-delete              FAIL  observed: the destructor "
                                   "deleted the DirectGraphics it borrowed from the engine"));
}

// Faults of the module's heap fail the checks that meet them with a line naming the fault, the
// block's size as the module asked for it and the host call it was taken during; the checks that
// never meet them pass. An overrun in the constructor is met by every check that makes an
// instance: two such stand for all.
TEST(Validator, NamesHeapFaults) {
  const struct {
    const char* variant;
    const char* only;
    std::vector<std::string> failed;
    const char* line;
  } cases[] = {
      // A block lies against its guard page at its end and at its start in turn, ending exactly
      // on it where its size allows: an overrun or underrun of any size faults at once in one
      // placement, and a write shows at the free in the other. The line names the host call
      // under way and the module's own code, past the C library's memset and memcpy.
      {"writes_past_instance",
       "entry-points,init-dll,frees-on-delete",
       {"init-dll", "frees-on-delete"},
       "init-dll                    FAIL  observed: crashed: wrote past the end of a block of 88 "
       "bytes taken during InitDLL, "},
      {"writes_into_guard_page",
       "entry-points,init-dll,frees-on-delete",
       {"init-dll", "frees-on-delete"},
       "observed: crashed: wrote past the end of a block of 64 bytes taken during InitDLL, 16 "
       "bytes after it, during InitDLL (3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"reads_past_small_block",
       "entry-points,pass-empty-slots,frees-on-delete",
       {"pass-empty-slots"},
       "pass-empty-slots            FAIL  observed: crashed: read past the end of a block of 24 "
       "bytes "
       "taken during InitDLL, reaching the byte after it, during the pass of frame 1 "
       "(3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"writes_before_small_block",
       "entry-points,init-dll,frees-on-delete",
       {"init-dll", "frees-on-delete"},
       "init-dll                    FAIL  observed: crashed: wrote before the start of a block of "
       "24 "
       "bytes taken during InitDLL, 4 bytes before it, during InitDLL "
       "(3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"writes_before_small_block",
       "entry-points,init-dll,frees-on-delete",
       {"init-dll", "frees-on-delete"},
       "frees-on-delete             FAIL  observed: crashed: wrote 4 bytes before a block of 24 "
       "bytes "
       "taken during InitDLL, seen when it was freed during the deleting destructor "
       "(3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      // Its guard page before it is the previous block's after that one: the fault is the nearer
      // block's.
      {"writes_before_page_block",
       "entry-points,init-dll",
       {"init-dll"},
       "init-dll                    FAIL  observed: crashed: wrote before the start of a block of "
       "4096 bytes taken during InitDLL, 4 bytes before it, during InitDLL "
       "(3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"load_copies_past_block",
       "entry-points,settings-round-trip",
       {"settings-round-trip"},
       "settings-round-trip         FAIL  observed: crashed: wrote past the end of a block of 24 "
       "bytes taken during LoadChannel, reaching the byte after it, during LoadChannel "
       "(3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"reads_freed_block",
       "",
       {"pass-allocates-nothing", "pass-real-time", "many-frames", "copies", "damaged-files",
        "reads-written-memory"},
       "observed: crashed: read a block of 16 bytes freed during LoadChannel (taken during "
       "InitDLL), 0 bytes into it, during the pass of frame "},
      // Fresh blocks are filled, twice otherwise: a member never set changes the clear colour.
      {"uninitialised_tint",
       "entry-points,reads-written-memory",
       {"reads-written-memory"},
       "reads-written-memory        FAIL  observed: pass 1 of a new instance: Clear(0, null, "
       "TARGET, "
       "0x007e7e7e, 1, 0) -> D3D_OK with fresh heap memory 0xcd, Clear(0, null, TARGET, "
       "0x007f7f7f, 1, 0) -> D3D_OK with 0x32"},
      {"copies_share_buffer",
       "",
       {"dependencies-cover-lookups", "child-slots-cover-reads", "pass-allocates-nothing",
        "pass-real-time", "many-frames", "copies", "frees-on-delete", "reads-written-memory",
        "leaves-host-state"},
       "copies                      FAIL  observed: crashed: freed a block twice: a block of 64 "
       "bytes "
       "taken during InitDLL, freed first during the deleting destructor, again during the "
       "deleting "
       "destructor (3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"frees_static_name",
       "",
       {"dependencies-cover-lookups", "child-slots-cover-reads", "copies", "frees-on-delete",
        "leaves-host-state"},
       ", which no heap gave, during an assignment (3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      // A block freed by another allocator than took it; delete of new[]'s objects frees the
      // address of the first, past the count new[] keeps in front of them.
      {"frees_array_with_delete",
       "entry-points,init-dll",
       {"init-dll"},
       "init-dll                    FAIL  observed: crashed: freed with delete a block of 24 bytes "
       "taken by new[] during InitDLL, during InitDLL (3C9F5E21-7A4B-4C8D-9E1F-0123456789AB.so+0x"},
      {"frees_object_array_with_delete",
       "entry-points,init-dll",
       {"init-dll"},
       "observed: crashed: freed with delete a block of 40 bytes taken by new[] during InitDLL, 8 "
       "bytes into it, past the count new[] keeps, during InitDLL ("},
      // init-dll's last InitDLL, after one given no memory, is guarded as every other: a write
      // of a heap header faults there, in the module's code, not later in the C library's.
      {"overwrites_header_after_no_memory",
       "entry-points,init-dll",
       {"init-dll"},
       "init-dll                    FAIL  observed: crashed: wrote "},
      // A block a static constructor took at load is guarded as any other.
      {"writes_freed_at_unload",
       "entry-points,unload",
       {"unload"},
       "unload                      FAIL  observed: crashed while the module was unloaded: wrote "
       "to a "
       "block of 16 bytes freed during the module's unload (taken during the module's load), 0 "
       "bytes into it, during the module's unload ("},
      // No limit on the blocks followed: the one left of thousands is found.
      {"holds_5001_blocks",
       "",
       {"frees-on-delete"},
       "frees-on-delete             FAIL  observed: an instance that passed kept 1 heap block "
       "after "
       "it "
       "was deleted: 16 bytes taken during InitDLL; "},
      // A block too large for the guarded pool is followed all the same.
      {"leaks_large_block",
       "",
       {"frees-on-delete"},
       "observed: an instance that passed kept 1 heap block after it was deleted: 100000 bytes "
       "taken during InitDLL; "},
      // Each instance takes 100,000 blocks: the checks that make dozens take seconds.
      {"holds_100000_blocks",
       "entry-points,frees-on-delete",
       {"frees-on-delete"},
       "observed: an instance that passed kept 1 heap block after it was deleted: 16 bytes taken "
       "during InitDLL; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
#if defined(UNDER_ADDRESS_SANITIZER)
    // The sanitizer's heap ends the process at the fault itself; leaks it leaves to the watch.
    if (c.failed != std::vector<std::string>{"frees-on-delete"}) continue;
#endif
    const std::string only = c.only[0] ? std::string(" --only ") + c.only : "";
    // Faults, not times, are what these name: the samples holding thousands of blocks take
    // seconds a check, more on a loaded machine, which must not make them time-outs.
    const Validation validation = Validate(Sample(c.variant) + only + " --timeout 60");
    EXPECT_EQ(validation.status, 1) << validation.output;
    EXPECT_EQ(validation.failed, c.failed) << validation.output;
    EXPECT_THAT(validation.output, ::testing::HasSubstr(c.line));
  }
}

// What a module shares with the host, changed by a call, and what a pass must not call: each
// fails its one check with a line that names the change or the function.
TEST(Validator, NamesWhatAModuleChangedAndWhatItsPassCalled) {
  unsetenv("TZ");  // so that the sample's TZ is a change
  cpu_set_t processors;
  const bool severalProcessors =
      sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) > 1;
  const struct {
    const char* variant;
    const char* check;
    const char* line;
  } cases[] = {
      {"replaces_crash_handlers", "leaves-host-state",
       "observed: loading the module: the handler of SIGSEGV was replaced; "},
      {"sets_tz_in_constructor", "leaves-host-state",
       "observed: InitDLL: the environment variable TZ went from unset to \"UTC\"; "},
      {"lowers_priority_in_pass", "leaves-host-state",
       "observed: a pass: the calling thread's priority went from nice "},
      {"sets_umask_in_load", "leaves-host-state", "observed: LoadChannel: the umask went from "},
      {"pins_thread_in_save", "leaves-host-state",
       "observed: SaveChannel: the calling thread's processors went from "},
      {"adds_fault_handler", "leaves-host-state",
       "observed: loading the module: the handler of SIGFPE was replaced; "},
      {"redirects_output", "leaves-host-state",
       "observed: DoDependencyInit: standard output went to another file; "},
      {"blocks_interrupt", "leaves-host-state",
       "observed: InitDLL: the calling thread's signal mask now blocks SIGINT; "},
      {"buffers_output_in_instance", "leaves-host-state",
       "observed: InitDLL: stdout's buffer went from the C library's to 4096 bytes at 0x"},
      {"writes_line_in_pass", "pass-real-time", "observed: the pass of frame 1 called write; "},
      // printf, or the puts the compiler may make of it.
      {"prints_in_pass", "pass-real-time", "observed: the pass of frame 1 called p"},
      {"sleeps_in_pass", "pass-real-time", "observed: the pass of frame 1 called usleep; "},
      {"locks_in_pass", "pass-real-time",
       "observed: the pass of frame 1 called pthread_mutex_lock; "},
      {"opens_file_in_pass", "pass-real-time", "observed: the pass of frame 1 called open; "},
  };
  for (const auto& c : cases) {
    if (std::string(c.variant) == "pins_thread_in_save" && !severalProcessors) continue;
    SCOPED_TRACE(c.variant);
    const Validation validation = Validate(Sample(c.variant));
    EXPECT_EQ(validation.status, 1) << validation.output;
    EXPECT_EQ(validation.failed, std::vector<std::string>{c.check}) << validation.output;
    EXPECT_THAT(validation.output, ::testing::HasSubstr(c.line));
  }
}

TEST(Validator, ListNamesEveryCheckAndWhatItCannotSee) {
  const Validation list = Validate("--list");
  EXPECT_EQ(list.status, 0);
  EXPECT_THAT(list.output, ::testing::HasSubstr("binary-interface            the file exports"));
  EXPECT_THAT(list.output, ::testing::HasSubstr(" (not seen here: a thread that ends between two "
                                                "counts of the process's threads)\n"));
  EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), 30);
}

TEST(Validator, ModuleThatCannotLoadEndsWithStatus2) {
  EXPECT_EQ(Validate("/nonexistent/module.so").status, 2);
  EXPECT_EQ(Validate(std::string(CLEARSCREEN_MODULE_PATH) + " --only no-such-check").status, 2);
}

}  // namespace
