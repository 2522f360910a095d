// `channel-host fuzz`: random host-call sequences against a module, reproducible by seed, each
// failure shrunk to the shortest sequence that still fails.
#pragma once

inline constexpr const char FuzzHelp[] =
    "usage: channel-host fuzz MODULE [--seed N] [--seconds S | --runs N] [--steps N]\n"
    "                                [--timeout S] [--jobs N] [--save-replay FILE] [--json]\n"
    "                                [--verbose] [--trace] [--corpus DIR] [--no-coverage]\n"
    "       channel-host fuzz MODULE --replay FILE [--timeout S] [--json] [--trace]\n"
    "Runs random sequences of host calls on the module, each run in a process of its own with a\n"
    "fresh engine and device, and checks after every call the rules every module holds. A\n"
    "failing sequence is shrunk to the shortest that fails the same rule and written to a\n"
    "replay file, with the sequence before shrinking after it in lines that start with '#'.\n"
    "A progress line shows how far it has come (rewritten in place on a terminal, a line\n"
    "every 5 s elsewhere), then a summary (its rate is the search's, not the shrinking's), the\n"
    "failure, the shrunk sequence and the replay file's path. Where the module carries\n"
    "coverage (built with CHANNEL_MODULE_COVERAGE), the sequences that reach new edges are kept\n"
    "and changed into new ones, beside those from the seed, and the lines say the coverage.\n"
    "\n"
    "  --seed N           the first run's seed, 0 to 4294967295 (from the clock); run k has N+k\n"
    "  --seconds S        run for S seconds, 1 to 86400\n"
    "  --runs N           run N sequences, 1 to 1000000 (100 when neither is given)\n"
    "  --steps N          host calls in a sequence, 1 to 1000 (100)\n"
    "  --timeout S        the time a run may take, 1 to 86400 (10)\n"
    "  --jobs N           runs side by side, 1 to 256 (one a processor)\n"
    "  --save-replay FILE where the shrunk failure goes (a new file in the current folder:\n"
    "                     fuzz-SEED.replay, or fuzz-SEED-2.replay, -3 and on where it is\n"
    "                     taken; SEED is the failing run's)\n"
    "  --replay FILE      run the sequence of a replay file exactly, once\n"
    "  --corpus DIR       keep the sequences that reached new coverage as replay files in DIR,\n"
    "                     and run those there first\n"
    "  --no-coverage      sequences from the seed alone, even where the module carries coverage\n"
    "  --json             print the runs, the failure and the shrunk sequence as JSON\n"
    "  --verbose          print every run's line, with its seed, in place of the progress\n"
    "                     line, and a failure's sequence before shrinking\n"
    "  --trace            print every host call, and every run's line\n"
    "\n"
    "Exit status: 0 when every run held, 1 when one failed, 2 when the module cannot be loaded\n"
    "or an argument is wrong.\n";

int FuzzCommand(int count, char** arguments);
