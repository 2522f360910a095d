// The table of checks, in the order validate runs and lists them, with what each needs.
#include "channel-host/validate/validation.h"

#include <string.h>

#include "channel-host/validate/check_functions.h"

#if defined(_WIN32)
#define NATIVE_OR_WINDOWS(native, windows) windows
#else
#define NATIVE_OR_WINDOWS(native, windows) native
#endif

const ValidationCheck validationChecks[] = {
    {"entry-points", "the loader takes the module and finds GetType and InitDLL", CheckEntryPoints,
     NeedsModuleLoad},
    {"binary-interface",
     "the file exports both entry points plainly and imports only the host's interface",
     CheckBinaryInterface, NeedsNothing},
    {"get-type-stable", "GetType returns one address and rewrites the record to the same bytes",
     CheckGetTypeStable, NeedsEntryPoints},
    {"type-record", "the type record names the type within its room and carries its GUIDs",
     CheckTypeRecord, NeedsEntryPoints},
    {"type-built-at-load", "the type record is a static ChannelType, built by the host at load",
     CheckTypeBuiltAtLoad, NeedsEntryPoints},
    {"file-name", "the file is named after the type record's GUID", CheckFileName,
     NeedsEntryPoints},
    {"dependencies", "every dependency DoDependencyInit declares is one the host provides",
     CheckDependencies, NeedsEntryPoints},
    {"dependencies-cover-lookups",
     "every type looked up, in any call of an instance, is declared a dependency",
     CheckDependenciesCoverLookups, NeedsEntryPoints | NeedsDevice},
    {"init-dll", "InitDLL gives a new instance each call, and null when its heap has no memory",
     CheckInitDll, NeedsEntryPoints},
    {"channel-name", "construction gives the channel its name", CheckChannelName, NeedsEntryPoints},
    {"no-service", "without its service an instance is complete, says so once, and calls nothing",
     CheckWithoutService, NeedsEntryPoints},
    {"child-slots", "the child slots are declared with a record for each slot it names",
     CheckChildSlots, NeedsEntryPoints},
    {"child-slots-cover-reads",
     "every child slot read, in any call of an instance, is one the channel declares",
     CheckChildSlotsCoverReads, NeedsEntryPoints | NeedsDevice},
    {"pass-empty-slots", "a pass with every child slot empty returns", CheckPassWithEmptySlots,
     NeedsEntryPoints | NeedsDevice},
    {"pass-no-device",
     "a pass without a device clears nothing, also once it has cleared, and the next clears the "
     "device given instead",
     CheckPassWithoutDevice, NeedsEntryPoints | NeedsDevice},
    {"pass-frame-rendered", "a second pass in the same frame clears nothing",
     CheckPassInRenderedFrame, NeedsEntryPoints | NeedsDevice},
    {"pass-allocates-nothing",
     "no pass of 64 frames allocates, nor of a copy, nor after a load, by any heap route",
     CheckPassAllocatesNothing, NeedsEntryPoints | NeedsDevice,
     UnseenHere{NATIVE_OR_WINDOWS(
         "memory mapped without the malloc family",
         "memory from other than the C runtimes' and the process heap's imports")}},
    {"pass-real-time",
     "no pass of 64 frames writes, reads, opens a file, sleeps, waits or starts a thread, nor of "
     "a copy, nor after a load",
     CheckPassRealTime, NeedsEntryPoints | NeedsDevice,
     UnseenHere{
         NATIVE_OR_WINDOWS("a system call made without the C library's functions",
                           "a call other than through the module's imports of kernel32's and the C "
                           "runtimes' functions")}},
    {"many-frames", "an instance clears once in each of 64 frames, after a copy and a load too",
     CheckManyFrames, NeedsEntryPoints | NeedsDevice},
    {"clear-arguments", "every Clear of a pass is one the device takes, with a stencil or none",
     CheckClearArguments, NeedsEntryPoints | NeedsDevice},
    {"copies",
     "the exported copy construction and assignment keep the settings, look nothing up, and "
     "a = a changes nothing",
     CheckCopies, NeedsEntryPoints | NeedsDevice},
    {"save-load-fixed-point", "saving what was loaded gives the same bytes again",
     CheckSaveLoadFixedPoint, NeedsEntryPoints | NeedsDevice},
    {"damaged-files", "damaged channel files load cleanly and leave the instance usable",
     CheckDamagedFiles, NeedsEntryPoints | NeedsDevice},
    {"settings-round-trip", "every payload byte the channel saves is read back from the file",
     CheckSettingsRoundTrip, NeedsEntryPoints | NeedsDevice},
    {"virtual-delete", "deleting through the virtual destructor runs the base's once",
     CheckVirtualDelete, NeedsEntryPoints | NeedsDevice},
    {"frees-on-delete", "an instance, a copy and a loaded instance give back all they took",
     CheckFreesOnDelete, NeedsEntryPoints | NeedsDevice,
     UnseenHere{NATIVE_OR_WINDOWS(
         nullptr, "memory from other than the C runtimes' and the process heap's imports")}},
    {"reads-written-memory",
     "what the passes clear with and what is saved, of an instance, a copy and a loaded one, are "
     "the same whatever fresh heap memory holds",
     CheckReadsWrittenMemory, NeedsEntryPoints | NeedsDevice,
     UnseenHere{"a read of the stack, or of a heap block over 64 KiB or taken once the guarded "
                "pool is full, before it was written"}},
    {"threads", "no thread is started at load or by an instance, nor left after delete",
     CheckThreads, NeedsEntryPoints | NeedsDevice,
     UnseenHere{NATIVE_OR_WINDOWS("a thread that ends between two counts of the process's threads",
                                  nullptr)}},
    {"leaves-host-state",
     "loading and every call leave the floating point, locale, working folder, fault handlers, "
     "environment, umask, thread's scheduling and signal mask, and standard streams and their "
     "buffering as found",
     CheckLeavesHostState, NeedsEntryPoints | NeedsDevice},
    {"unload",
     "unloading the module once its instances are deleted ends, without a crash, and leaves no "
     "thread and the host's state as found",
     CheckUnload, NeedsEntryPoints,
     UnseenHere{
         NATIVE_OR_WINDOWS("the destructors of a module that the loader keeps loaded, as it does "
                           "one with unique symbols: they run only at the process's exit",
                           nullptr)}},
};

const int validationCheckCount = sizeof validationChecks / sizeof validationChecks[0];
static_assert(sizeof validationChecks / sizeof validationChecks[0] <= MaxValidationChecks,
              "validate selects checks in a room of MaxValidationChecks");

int FindValidationCheck(const char* name, size_t length) {
  for (int i = 0; i < validationCheckCount; ++i) {
    if (strlen(validationChecks[i].name) == length &&
        strncmp(validationChecks[i].name, name, length) == 0) {
      return i;
    }
  }
  return -1;
}
