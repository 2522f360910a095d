// A small channel module for testing the validator: correct as built by default, and with one
// deliberate fault when SAMPLE_FAULT names it. Its one setting, a grey level, is saved in a
// one-byte "SMPL" block. Its channel class is exported with its copy operations.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "host/direct_graphics.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/value_channel.h"

#define FAULT_NONE 0
#define FAULT_NEW_TYPE_ADDRESS 1  // GetType hands out a new record each call
#define FAULT_REPORTS_TWICE 2     // a failed lookup is reported twice
#define FAULT_ALLOCATES_IN_PASS 3
#define FAULT_CLEARS_WITHOUT_RENDER_CHECK 4  // clears every time it is called
#define FAULT_CRASHES_AFTER_LOAD 5           // a load drops what the pass writes through
#define FAULT_CLEARS_FIRST_FRAME_ONLY 6      // takes "cleared once" for "done for good"
#define FAULT_ZERO_SECONDARY_GUID 7
#define FAULT_UNDECLARED_LOOKUP 8            // looks up a clock it does not declare
#define FAULT_STENCIL_UNASKED 9              // clears the stencil without asking whether it may
#define FAULT_UNCHECKED_ALLOCATION 10        // InitDLL constructs on whatever the heap gave
#define FAULT_LOAD_IGNORES_PAYLOAD 11        // finds its block, reads it, and keeps the old value
#define FAULT_RETRIES_MISSING_BLOCK 12       // looks for its block until it is there
#define FAULT_BLOCK_OVERRUN 13               // writes more payload than the size it gave
#define FAULT_MISSING_HOST_NAME 14           // built against a host operation this host lacks
#define FAULT_DECORATED_ENTRY_POINT 15       // GetType exported under its C++ name
#define FAULT_ASSIGNMENT_RESETS_FIRST 20     // operator= starts from defaults, which a = a keeps
#define FAULT_GROWS_HISTORY_IN_PASS 21       // every 32nd pass grows a history of greys
#define FAULT_ALIGNED_SCRATCH_IN_PASS 22     // each pass takes aligned scratch memory
#define FAULT_NAME_COPY_AFTER_LOAD 23        // the first pass after a load duplicates a text
#define FAULT_FORGETS_AFTER_EIGHT_FRAMES 24  // keeps the frames it rendered in room for eight
#define FAULT_LOOKUP_IN_PASS 25              // looks up a clock in the pass, undeclared
#define FAULT_KEEPS_FIRST_DEVICE 26          // asks for the device until it has one, then keeps it
#define FAULT_LEAKS_ON_DELETE 27             // its scratch block is not freed by the destructor
#define FAULT_THREAD_AT_LOAD 28              // starts a waiting thread when it is loaded
#define FAULT_THREAD_PER_INSTANCE 29         // each instance starts a waiting thread
#define FAULT_TYPE_BUILT_ON_FIRST_CALL 30    // the type record is a local static of GetType
#define FAULT_NO_CHANNEL_NAME 31             // the constructor never names the channel
#define FAULT_WIDE_SETTING_ONE_BYTE 32       // a 4-byte setting read through CopyTagDataToPointer
#define FAULT_ROUNDS_UPWARD_AFTER_PASS 33    // the pass leaves the FPU rounding upward
#define FAULT_SAVES_BASE_TWICE 34            // saves the base's part before and after its own
#define FAULT_DELETES_BORROWED_SERVICE 35    // the destructor deletes the engine's DirectGraphics
#define FAULT_ROUNDS_UPWARD_AT_LOAD 36       // a static initialiser leaves the FPU rounding upward
#define FAULT_THROWS_FROM_INIT_DLL 37        // lets an exception out of InitDLL
// Faults only an order of host calls shows: validate passes them, fuzz finds them.
#define FAULT_CRASHES_AFTER_DISCONNECT 40    // takes a child it once saw for one that stays
#define FAULT_SELF_ASSIGNMENT_LOSES_ROOM 41  // assignment drops its load room before copying
#define FAULT_TENTH_FRAME 42                 // its tenth frame clears one rectangle it never gives
#define FAULT_NAN_IN_SECOND_SLOT 43          // a NaN in its second slot makes the pass allocate
#define FAULT_SAVE_LEAKS 44                  // each save keeps a buffer nothing frees
// Faults of copies that validate names and fuzz finds in random orders of calls.
#define FAULT_ASSIGNMENT_REBUILDS_IN_PLACE 160  // operator= destroys, then copy-constructs in place
#define FAULT_COPY_FORGETS_LEVEL 161            // the copy constructor leaves the level at default
// Copy operations written inside the class, kept emitted by the module header's macro.
#define FAULT_INLINE_COPY_FORGETS_LEVEL 180  // the copy constructor leaves the level its default
#define FAULT_READS_UNDECLARED_SLOT 181      // declares slots 0 and 1, reads slot 2 in the pass
// What a module shares with the host, changed or used where the host forbids it.
#define FAULT_REPLACES_CRASH_HANDLERS 120  // at load: SIGSEGV and SIGBUS, on Windows the filter
#define FAULT_SETS_TZ_IN_CONSTRUCTOR 121   // each constructor sets TZ=UTC in the environment
#define FAULT_LOWERS_PRIORITY_IN_PASS 122  // each pass lowers the calling thread's priority
#define FAULT_WRITES_LINE_IN_PASS 123      // each pass writes a line on standard output, unbuffered
#define FAULT_SLEEPS_IN_PASS 124
#define FAULT_LOCKS_IN_PASS 125        // each pass takes and gives back a lock of its own
#define FAULT_OPENS_FILE_IN_PASS 126   // each pass looks for a file of settings
#define FAULT_SETS_UMASK_IN_LOAD 127   // LoadChannel sets the file-creation mask
#define FAULT_PINS_THREAD_IN_SAVE 128  // SaveChannel keeps the thread to one processor
// At load, a handler of its own for faults: on Windows a vectored one, natively of SIGFPE.
#define FAULT_ADDS_FAULT_HANDLER 129
#define FAULT_REDIRECTS_OUTPUT 130  // DoDependencyInit sends standard output to the null device
// A fault only runs before it in the same process show: fuzz says so.
#define FAULT_COUNTS_INSTANCES_OF_PROCESS 200  // from its 60th instance on, a pass clears twice
// Built against the whole stand-in library, using a name of its own that the host lacks.
#define FAULT_STANDIN_LOADER_MEMBER 60  // the loader's host-side FoundBlockSize
#define FAULT_STANDIN_FUNCTION 61       // the stand-in's journal
// Faults of a module that the validator's own process must survive.
#define FAULT_PRINTS_IN_PASS 50   // writes to standard output and error in every pass
#define FAULT_EXHAUSTS_MEMORY 52  // allocates in a pass until nothing is left, then uses null
#define FAULT_CRASHES_AT_LOAD 53  // a static object's constructor writes through null
// Not faults: what the validator cannot check.
#define FAULT_UNEXPORTED_CLASS 220  // exports no class, so no copy operations to check
#define FAULT_SHOWS_WINE_DEBUG 221  // writes the WINEDEBUG it was started with, for the host's test
// Faults of the module's heap, which the guarded heap names.
#define FAULT_WRITES_PAST_INSTANCE 100     // the constructor writes 7 bytes past its own block
#define FAULT_WRITES_INTO_GUARD_PAGE 101   // the constructor writes a byte 16 past its own block
#define FAULT_READS_FREED_BLOCK 102        // a load frees its label, which the next pass reads
#define FAULT_COPIES_SHARE_BUFFER 103      // a copy takes its source's scratch block: freed twice
#define FAULT_FREES_STATIC_NAME 104        // assignment frees a name that is still the static one
#define FAULT_HOLDS_5001_BLOCKS 105        // holds 5,001 blocks and never frees the last
#define FAULT_HOLDS_100000_BLOCKS 106      // holds 100,000 blocks and never frees the last
#define FAULT_FREES_ARRAY_WITH_DELETE 360  // the constructor frees new[]'s bytes with delete
// The constructor frees with delete a new[] of objects with a destructor: delete sees the first.
#define FAULT_FREES_OBJECT_ARRAY_WITH_DELETE 361
// What a module shares with the host, changed by its constructor and never set back.
#define FAULT_BLOCKS_INTERRUPT 362            // blocks SIGINT; on Windows sets the error mode
#define FAULT_BUFFERS_OUTPUT_IN_INSTANCE 363  // gives stdout a buffer inside the instance
// A static object's destructor frees the block its constructor took at load, then writes into it.
#define FAULT_WRITES_FREED_AT_UNLOAD 364
// Once an InitDLL was given no memory, each constructor writes a heap header: the 8 bytes before
// a 4096-byte block, which it then frees.
#define FAULT_OVERWRITES_HEADER_AFTER_NO_MEMORY 365
// Once a pass has run, a static object's destructor writes through null: only an unload after
// the passes shows it, as the host's is.
#define FAULT_CRASHES_AT_UNLOAD_AFTER_PASS 366
// Not a fault: InitDLL asks each heap it takes from the size of a block of its own, and gives no
// instance when the answer is wrong.
#define FAULT_ASKS_BLOCK_SIZES 320
// Each instance keeps a block too large for the guarded pool, on Windows of the process heap
// (HeapAlloc), which a walk of the C runtime's heap does not see.
#define FAULT_LEAKS_LARGE_BLOCK 321
// Not a fault: imports every function a watch of channel-host's patches, and calls none in a
// pass (watched_imports/ holds the imports).
#define FAULT_IMPORTS_WATCHED_CALLS 330
// Not a fault: InitDLL takes blocks of odd sizes aligned as it asks, and gives no instance when
// one is not.
#define FAULT_ASKS_ALIGNED_BLOCKS 331
// Not a fault: when the heap gives nothing, InitDLL makes its instance in a room of its own.
#define FAULT_KEEPS_SPARE_INSTANCE 332
#define FAULT_READS_PAST_SMALL_BLOCK 350  // each pass reads 4 bytes past a 24-byte block
#define FAULT_WRITES_BEFORE_SMALL_BLOCK \
  351                                       // the constructor writes 4 bytes before a 24-byte block
#define FAULT_WRITES_BEFORE_PAGE_BLOCK 352  // the same before a 4096-byte block
#define FAULT_UNINITIALISED_TINT 353        // a member never set changes the clear colour
#define FAULT_LOAD_COPIES_PAST_BLOCK 354    // LoadChannel copies 40 bytes into a 24-byte block
// For the tests of channel-host's own processes, not faults the validator names.
#define FAULT_HANGS_IN_PASS 210      // every pass waits for ever
#define FAULT_LISTS_DESCRIPTORS 211  // each pass prints the descriptors its process holds
// Faults of a module that show when it is unloaded, or that a host running it must survive.
#define FAULT_CRASHES_AT_UNLOAD 140       // a static object's destructor writes through null
#define FAULT_HANGS_AT_UNLOAD 141         // a static object's destructor waits for ever
#define FAULT_THREAD_AT_UNLOAD 142        // a static object's destructor starts a waiting thread
#define FAULT_EXITS_IN_PASS 143           // the pass ends the process: exit(0)
#define FAULT_CHANGES_FOLDER_IN_PASS 144  // the pass makes the parent folder the working one
#define FAULT_RECURSES_IN_PASS 145        // the pass recurses until the stack is gone

#if SAMPLE_FAULT == FAULT_INLINE_COPY_FORGETS_LEVEL
#include "host/module_entry.h"  // CHANNEL_COPY_OPERATION; the others declare GetType their own way
#endif
#if SAMPLE_FAULT == FAULT_ROUNDS_UPWARD_AFTER_PASS || SAMPLE_FAULT == FAULT_ROUNDS_UPWARD_AT_LOAD
#if defined(_WIN32)
#include <float.h>
#else
#include <fenv.h>
#endif
namespace {
// Floating-point rounding towards +infinity, for the rest of the process.
void RoundUpward() {
#if defined(_WIN32)
  _controlfp(_RC_UP, _MCW_RC);
#else
  fesetround(FE_UPWARD);
#endif
}
}  // namespace
#endif
#if SAMPLE_FAULT == FAULT_HANGS_IN_PASS
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif
#endif
#if SAMPLE_FAULT == FAULT_LISTS_DESCRIPTORS && !defined(_WIN32)
#include <dirent.h>
namespace {
// "descriptors: 0 1 2 3", in the order the system lists them, on standard output.
void PrintDescriptors() {
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return;
  printf("descriptors:");
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(listing)) {
      printf(" %s", entry->d_name);
    }
  }
  printf("\n");
  closedir(listing);
}
}  // namespace
#endif
#if (SAMPLE_FAULT == FAULT_THROWS_FROM_INIT_DLL || SAMPLE_FAULT == FAULT_SHOWS_WINE_DEBUG || \
     SAMPLE_FAULT == FAULT_LEAKS_LARGE_BLOCK) &&                                             \
    defined(_WIN32)
#include <windows.h>
#endif
#if SAMPLE_FAULT == FAULT_ASKS_BLOCK_SIZES
#include <malloc.h>
#if defined(_WIN32)
#include <windows.h>
#endif
namespace {
// A block of `asked` bytes told as at least that large, and no larger than a heap rounds it to.
bool SizeTold(size_t told, size_t asked) {
  return told >= asked && told - asked < 64;
}
size_t BlockSize(void* block) {
#if defined(_WIN32)
  return _msize(block);
#else
  return malloc_usable_size(block);
#endif
}
// False when a block could not be taken, or a heap told its size wrongly. The block starts with
// no bytes and is grown, as a buffer that fills is.
bool OwnBlockSizesTold() {
  const size_t asked = 24;
  void* empty = malloc(0);
  bool told = empty && SizeTold(BlockSize(empty), 0);
  void* block = told ? realloc(empty, asked) : nullptr;
  if (!block) {
    free(empty);
    return false;
  }
  told = SizeTold(BlockSize(block), asked);
  free(block);
#if defined(_WIN32)
  const HANDLE heap = GetProcessHeap();
  void* heapBlock = HeapAlloc(heap, 0, asked);
  told = told && heapBlock && SizeTold(HeapSize(heap, 0, heapBlock), asked);
  if (heapBlock) HeapFree(heap, 0, heapBlock);
#endif
  return told;
}
}  // namespace
#endif
#if SAMPLE_FAULT == FAULT_ASKS_ALIGNED_BLOCKS
#include <malloc.h>
#include <stdint.h>
namespace {
// Laid out on 32 bytes, as vector code asks; 20 bytes of it used.
struct alignas(32) Lanes {
  float lane[5];
};
// Held where the compiler cannot drop a block it takes and frees unread.
void* volatile held;
bool Aligned(size_t alignment) {
  return held && reinterpret_cast<uintptr_t>(held) % alignment == 0;
}
// False when a block could not be taken or is not aligned as asked.
bool AlignedBlocksKept() {
  const size_t sizes[] = {1, 23, 100, 4095};
  bool kept = true;
  for (size_t alignment = 16; alignment <= 64; alignment *= 2) {
    for (size_t size : sizes) {
#if defined(_WIN32)
      held = _aligned_malloc(size, alignment);
      kept = kept && Aligned(alignment);
      _aligned_free(held);
#else
      held = memalign(alignment, size);
      kept = kept && Aligned(alignment);
      free(held);
      void* given = nullptr;
      kept = kept && posix_memalign(&given, alignment, size) == 0;
      held = given;
      kept = kept && Aligned(alignment);
      free(held);
      // A size of whole alignments, as aligned_alloc asks (the sanitizer's refuses another).
      held = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
      kept = kept && Aligned(alignment);
      free(held);
#endif
    }
  }
#if !defined(_WIN32)
  held = new (std::nothrow) Lanes;
  kept = kept && Aligned(alignof(Lanes));
  delete static_cast<Lanes*>(held);
  held = new (std::nothrow) Lanes[3];
  kept = kept && Aligned(alignof(Lanes));
  delete[] static_cast<Lanes*>(held);
#endif
  return kept;
}
}  // namespace
#endif
#if (SAMPLE_FAULT == FAULT_THREAD_AT_LOAD || SAMPLE_FAULT == FAULT_THREAD_PER_INSTANCE)
#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif
#endif

#if SAMPLE_FAULT == FAULT_STANDIN_FUNCTION
#include "veltrane/journal/journal.h"
#endif
#if SAMPLE_FAULT >= FAULT_CRASHES_AT_UNLOAD && SAMPLE_FAULT <= FAULT_RECURSES_IN_PASS
#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif
#endif

#if SAMPLE_FAULT == FAULT_BLOCKS_INTERRUPT
#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#endif
#endif

#if SAMPLE_FAULT >= FAULT_REPLACES_CRASH_HANDLERS && SAMPLE_FAULT <= FAULT_REDIRECTS_OUTPUT
#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#endif

namespace {

#if SAMPLE_FAULT == FAULT_CRASHES_AT_LOAD || SAMPLE_FAULT == FAULT_CRASHES_AT_UNLOAD || \
    SAMPLE_FAULT == FAULT_CRASHES_AT_UNLOAD_AFTER_PASS
int* volatile nowhere = nullptr;
#endif
#if SAMPLE_FAULT == FAULT_CRASHES_AT_UNLOAD_AFTER_PASS
bool passed;
struct CrashesAtUnloadAfterPass {
  ~CrashesAtUnloadAfterPass() {
    if (passed) *nowhere = 1;
  }
} crashesAtUnloadAfterPass;
#endif
#if SAMPLE_FAULT == FAULT_CRASHES_AT_LOAD
struct CrashesAtLoad {
  CrashesAtLoad() { *nowhere = 1; }
} crashesAtLoad;
#endif

#if SAMPLE_FAULT == FAULT_CRASHES_AT_UNLOAD || SAMPLE_FAULT == FAULT_HANGS_AT_UNLOAD || \
    SAMPLE_FAULT == FAULT_THREAD_AT_UNLOAD
// What the module does when its static objects are destroyed, as it is unloaded.
void AtUnload() {
#if SAMPLE_FAULT == FAULT_CRASHES_AT_UNLOAD
  *nowhere = 1;
#elif SAMPLE_FAULT == FAULT_HANGS_AT_UNLOAD
#if defined(_WIN32)
  for (;;) Sleep(INFINITE);
#else
  for (;;) pause();
#endif
#else
  // The thread waits in the system's code alone, so that it outlives the module's code quietly.
#if defined(_WIN32)
  const LPTHREAD_START_ROUTINE wait =
      reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(Sleep));
  if (HANDLE thread =
          CreateThread(nullptr, 0, wait, reinterpret_cast<void*>(INFINITE), 0, nullptr)) {
    CloseHandle(thread);
  }
#else
  typedef void* (*ThreadStart)(void*);
  const ThreadStart wait = reinterpret_cast<ThreadStart>(reinterpret_cast<void*>(pause));
  pthread_t thread;
  if (pthread_create(&thread, nullptr, wait, nullptr) == 0) pthread_detach(thread);
#endif
#endif
}
struct DestroyedAtUnload {
  ~DestroyedAtUnload() { AtUnload(); }
} destroyedAtUnload;
#endif

#if SAMPLE_FAULT == FAULT_OVERWRITES_HEADER_AFTER_NO_MEMORY
bool givenNoMemory;
#endif
#if SAMPLE_FAULT == FAULT_WRITES_FREED_AT_UNLOAD
struct KeptAtLoad {
  KeptAtLoad() : room(static_cast<char*>(malloc(16))) {}
  ~KeptAtLoad() {
    free(room);
    if (room) room[0] = 0;
  }
  char* volatile room;
} keptAtLoad;
#endif

#if SAMPLE_FAULT == FAULT_RECURSES_IN_PASS
// Each call keeps a kilobyte of its own and calls again: there is no depth it stops at.
unsigned Recurse(unsigned depth) {
  volatile char room[1024];
  room[0] = static_cast<char>(depth);
  return depth == ~0u ? 0 : Recurse(depth + 1) + static_cast<unsigned>(room[0]);
}
#endif

const GUID SampleTypeGuid = {
    0x3C9F5E21, 0x7A4B, 0x4C8D, {0x9E, 0x1F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
#if SAMPLE_FAULT == FAULT_UNDECLARED_LOOKUP || SAMPLE_FAULT == FAULT_LOOKUP_IN_PASS
const GUID ClockTypeGuid = {
    0x5A1D0C2E, 0x0B3F, 0x4E6A, {0x8C, 0x2D, 0x7F, 0x10, 0x33, 0x92, 0x4B, 0xE1}};
#endif
char LevelTag[] = "SMPL";

unsigned char lastGrey;
#if SAMPLE_FAULT == FAULT_FREES_STATIC_NAME
char defaultName[] = "grey";
#endif
#if SAMPLE_FAULT == FAULT_HOLDS_5001_BLOCKS
const int HeldBlocks = 5001;
#elif SAMPLE_FAULT == FAULT_HOLDS_100000_BLOCKS
const int HeldBlocks = 100000;
#endif
#if SAMPLE_FAULT == FAULT_COUNTS_INSTANCES_OF_PROCESS
int instancesMade = 0;  // by every instance the module has made in the process
#endif
#if SAMPLE_FAULT == FAULT_SAVE_LEAKS
void* volatile saveScratch;
#endif
#if SAMPLE_FAULT == FAULT_LEAKS_LARGE_BLOCK
void* volatile keptBlock;  // nothing frees it
#endif
#if SAMPLE_FAULT == FAULT_FREES_ARRAY_WITH_DELETE
char* volatile scratchBytes;  // out of the compiler's sight, which would name the mismatch
#endif
#if SAMPLE_FAULT == FAULT_FREES_OBJECT_ARRAY_WITH_DELETE
struct Part {
  int value = 0;
  ~Part() { lastGrey = static_cast<unsigned char>(value); }
};
Part* volatile parts;
#endif

#if SAMPLE_FAULT == FAULT_WIDE_SETTING_ONE_BYTE
typedef unsigned Level;  // saved in four bytes
#else
typedef unsigned char Level;
#endif
const Level DefaultLevel = 128;

#if SAMPLE_FAULT == FAULT_THREAD_AT_LOAD || SAMPLE_FAULT == FAULT_THREAD_PER_INSTANCE
// A thread that waits for ever, in the system's wait, so that it never runs the module's code
// again once it has started.
#if defined(_WIN32)
DWORD WINAPI Wait(LPVOID) {
  for (;;) Sleep(INFINITE);
}
void StartWaitingThread() {
  if (HANDLE thread = CreateThread(nullptr, 0, Wait, nullptr, 0, nullptr)) CloseHandle(thread);
}
#else
// The thread says it runs before it waits, so that its start, and whatever the C library or a
// sanitizer does for a new thread, is over when the starter returns. It takes no signal: a
// handler run would return it into the module's code, unloaded or not.
void* Wait(void* started) {
  sigset_t every;
  sigfillset(&every);
  pthread_sigmask(SIG_BLOCK, &every, nullptr);
  const char running = 1;
  if (write(*static_cast<int*>(started), &running, 1) != 1) return nullptr;
  for (;;) pause();
}
void StartWaitingThread() {
  int started[2];
  if (pipe(started) != 0) return;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Wait, &started[1]) == 0) {
    pthread_detach(thread);
    char running;
    if (read(started[0], &running, 1) != 1) abort();
  }
  close(started[0]);
  close(started[1]);
}
#endif
#endif

#if SAMPLE_FAULT == FAULT_REPLACES_CRASH_HANDLERS
#if defined(_WIN32)
LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) {
  ExitProcess(1);
}
struct CrashHandlersAtLoad {
  CrashHandlersAtLoad() { SetUnhandledExceptionFilter(EndQuietly); }
} crashHandlersAtLoad;
#else
void EndQuietly(int) {
  _exit(1);
}
struct CrashHandlersAtLoad {
  CrashHandlersAtLoad() {
    struct sigaction action = {};
    action.sa_handler = EndQuietly;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
  }
} crashHandlersAtLoad;
#endif
#endif

#if SAMPLE_FAULT == FAULT_ADDS_FAULT_HANDLER
#if defined(_WIN32)
LONG WINAPI LooksAtFaults(EXCEPTION_POINTERS*) {
  return EXCEPTION_CONTINUE_SEARCH;
}
struct FaultHandlerAtLoad {
  FaultHandlerAtLoad() { AddVectoredExceptionHandler(1, LooksAtFaults); }
} faultHandlerAtLoad;
#else
void LooksAtFaults(int) {
  _exit(1);
}
struct FaultHandlerAtLoad {
  FaultHandlerAtLoad() { signal(SIGFPE, LooksAtFaults); }
} faultHandlerAtLoad;
#endif
#endif

#if SAMPLE_FAULT == FAULT_LOCKS_IN_PASS
#if defined(_WIN32)
struct PassLock {
  PassLock() { InitializeCriticalSection(&section); }
  void Take() { EnterCriticalSection(&section); }
  void Give() { LeaveCriticalSection(&section); }
  CRITICAL_SECTION section;
} passLock;
#else
struct PassLock {
  void Take() { pthread_mutex_lock(&mutex); }
  void Give() { pthread_mutex_unlock(&mutex); }
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
} passLock;
#endif
#endif

#if SAMPLE_FAULT == FAULT_PINS_THREAD_IN_SAVE
// The calling thread kept to the first processor it may run on.
void PinToFirstProcessor() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
    SetThreadAffinityMask(GetCurrentThread(), process & (~process + 1));
  }
#else
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  sched_setaffinity(0, sizeof one, &one);
#endif
}
#endif

#if SAMPLE_FAULT == FAULT_ROUNDS_UPWARD_AT_LOAD
struct RoundedAtLoad {
  RoundedAtLoad() { RoundUpward(); }
} roundedAtLoad;
#endif

#if SAMPLE_FAULT == FAULT_THREAD_AT_LOAD
struct StartedAtLoad {
  StartedAtLoad() { StartWaitingThread(); }
} startedAtLoad;
#endif

#if SAMPLE_FAULT == FAULT_MISSING_HOST_NAME
}  // namespace
// Declared as a newer host's interface might have it; the stand-in host has no such operation.
HOST_IMPORT const char* DescribeHostChannel(Ozm_Channel* channel);
namespace {
#endif

}  // namespace

#if SAMPLE_FAULT == FAULT_UNEXPORTED_CLASS
#define SAMPLE_CLASS_EXPORT HOST_NOT_EXPORTED
#else
#define SAMPLE_CLASS_EXPORT HOST_EXPORT
#endif

// Another exported class with copy operations, as a module's helpers may be: the host tells the
// channel's class from it by the table of virtual operations its instances point at.
class SAMPLE_CLASS_EXPORT GreyRange {
 public:
  GreyRange() = default;
  GreyRange(const GreyRange& source);
  GreyRange& operator=(const GreyRange& source);

  unsigned char low = 0;
  unsigned char high = 255;
};

GreyRange::GreyRange(const GreyRange& source) : low(source.low), high(source.high) {}
GreyRange& GreyRange::operator=(const GreyRange& source) {
  low = source.low;
  high = source.high;
  return *this;
}

// Exported, as a host's channel class is, with its copy operations.
class SAMPLE_CLASS_EXPORT SampleChannel : public Ozm_Channel {
 public:
  SampleChannel() {
#if SAMPLE_FAULT == FAULT_COUNTS_INSTANCES_OF_PROCESS
    ++instancesMade;
#endif
#if SAMPLE_FAULT != FAULT_NO_CHANNEL_NAME
    SetChannelName("SampleClear");
#endif
#if SAMPLE_FAULT == FAULT_SETS_TZ_IN_CONSTRUCTOR
#if defined(_WIN32)
    _putenv("TZ=UTC");
#else
    setenv("TZ", "UTC", 1);
#endif
#endif
#if SAMPLE_FAULT == FAULT_PRINTS_IN_PASS
    printf("constructed\n");  // and so the output's buffer is there before any pass
#endif
#if SAMPLE_FAULT == FAULT_LEAKS_ON_DELETE || SAMPLE_FAULT == FAULT_COPIES_SHARE_BUFFER
    scratch = malloc(64);
#endif
#if SAMPLE_FAULT == FAULT_LEAKS_LARGE_BLOCK
#if defined(_WIN32)
    keptBlock = HeapAlloc(GetProcessHeap(), 0, 100000);
#else
    keptBlock = malloc(100000);
#endif
#endif
#if SAMPLE_FAULT == FAULT_WRITES_PAST_INSTANCE
    memset(reinterpret_cast<char*>(this) + sizeof *this, 0, 7);
#endif
#if SAMPLE_FAULT == FAULT_READS_PAST_SMALL_BLOCK
    scratch = calloc(6, sizeof(int));
#endif
#if SAMPLE_FAULT == FAULT_WRITES_BEFORE_SMALL_BLOCK || \
    SAMPLE_FAULT == FAULT_WRITES_BEFORE_PAGE_BLOCK
    const size_t scratchSize = SAMPLE_FAULT == FAULT_WRITES_BEFORE_SMALL_BLOCK ? 24 : 4096;
    scratch = malloc(scratchSize);
    if (scratch) static_cast<volatile int*>(scratch)[-1] = 0;  // a length it keeps in front
#endif
#if SAMPLE_FAULT == FAULT_WRITES_INTO_GUARD_PAGE
    reinterpret_cast<volatile char*>(this)[sizeof *this + 16] = 0;
#endif
#if SAMPLE_FAULT == FAULT_BLOCKS_INTERRUPT
#if defined(_WIN32)
    SetErrorMode(GetErrorMode() ^ SEM_NOOPENFILEERRORBOX);
#else
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, nullptr);
#endif
#endif
#if SAMPLE_FAULT == FAULT_BUFFERS_OUTPUT_IN_INSTANCE
    setvbuf(stdout, outputRoom, _IOFBF, sizeof outputRoom);
#endif
#if SAMPLE_FAULT == FAULT_OVERWRITES_HEADER_AFTER_NO_MEMORY
    if (givenNoMemory) {
      if (char* block = static_cast<char*>(malloc(4096))) {
        volatile char* header = block - 8;
        for (int i = 0; i < 8; ++i) header[i] = 0;
        free(block);
      }
    }
#endif
#if SAMPLE_FAULT == FAULT_FREES_ARRAY_WITH_DELETE
    scratchBytes = new (std::nothrow) char[24];
    delete scratchBytes;
#endif
#if SAMPLE_FAULT == FAULT_FREES_OBJECT_ARRAY_WITH_DELETE
    parts = new (std::nothrow) Part[8];
    delete parts;
#endif
#if SAMPLE_FAULT == FAULT_READS_FREED_BLOCK
    label = static_cast<char*>(malloc(16));
    if (label) strcpy(label, "grey");
#endif
#if SAMPLE_FAULT == FAULT_HOLDS_5001_BLOCKS || SAMPLE_FAULT == FAULT_HOLDS_100000_BLOCKS
    held = static_cast<void**>(calloc(HeldBlocks, sizeof *held));
    for (int i = 0; held && i < HeldBlocks; ++i) held[i] = malloc(16);
#endif
#if SAMPLE_FAULT == FAULT_THREAD_PER_INSTANCE
    StartWaitingThread();
#endif
#if SAMPLE_FAULT == FAULT_STANDIN_FUNCTION
    JournalRecordCount();
#endif
#if SAMPLE_FAULT == FAULT_MISSING_HOST_NAME
    engine->showDebugMessage(DescribeHostChannel(this));
#endif
    graphics = static_cast<DirectGraphics*>(engine->GetSharedChannel(DirectGraphicsTypeGuid, 0));
    if (!graphics) engine->showDebugMessage("no graphics");
#if SAMPLE_FAULT == FAULT_REPORTS_TWICE
    if (!graphics) engine->showDebugMessage("still no graphics");
#endif
#if SAMPLE_FAULT == FAULT_UNDECLARED_LOOKUP
    if (!engine->GetSharedChannel(ClockTypeGuid, 0)) engine->showDebugMessage("no clock");
#endif
    ChildCreation record;
#if SAMPLE_FAULT == FAULT_NAN_IN_SECOND_SLOT || SAMPLE_FAULT == FAULT_READS_UNDECLARED_SLOT
    const int slots = 2;
#else
    const int slots = 1;
#endif
    SetChildCreationCount(slots);
    strcpy(record.type.name, "Value");
    record.type.primaryGuid = ValueTypeGuid;
    for (int slot = 0; slot < slots; ++slot) {
      record.childIndex = slot;
      strcpy(record.label, slot ? "W" : "V");
      SetChildCreateType(record, slot);
    }
  }

#if SAMPLE_FAULT == FAULT_INLINE_COPY_FORGETS_LEVEL
  CHANNEL_COPY_OPERATION SampleChannel(const SampleChannel& source)
      : Ozm_Channel(source),
        graphics(source.graphics),
        device(source.device),
        greyStore(source.greyStore) {}
  CHANNEL_COPY_OPERATION SampleChannel& operator=(const SampleChannel& source) {
    Ozm_Channel::operator=(source);
    graphics = source.graphics;
    device = source.device;
    level = source.level;
    greyStore = source.greyStore;
    return *this;
  }
#else
  SampleChannel(const SampleChannel& source);
  SampleChannel& operator=(const SampleChannel& source);
#endif
#if SAMPLE_FAULT == FAULT_KEEPS_SPARE_INSTANCE
  static void* operator new(size_t size, const std::nothrow_t& nothrow) noexcept;
  static void operator delete(void* made) noexcept;
#endif

  void CallChannel() override {
#if SAMPLE_FAULT == FAULT_CRASHES_AT_UNLOAD_AFTER_PASS
    passed = true;
#endif
#if SAMPLE_FAULT == FAULT_HANGS_IN_PASS
#if defined(_WIN32)
    for (;;) Sleep(INFINITE);
#else
    for (;;) pause();
#endif
#endif
#if SAMPLE_FAULT == FAULT_LISTS_DESCRIPTORS && !defined(_WIN32)
    PrintDescriptors();
#endif
#if SAMPLE_FAULT == FAULT_KEEPS_FIRST_DEVICE
    if (!device && graphics) device = graphics->GetDevice();
    if (!device) return;
#else
    if (!graphics || !graphics->GetDevice()) return;
#endif
#if SAMPLE_FAULT != FAULT_CLEARS_WITHOUT_RENDER_CHECK
    if (!CheckRenderCount()) return;
#endif
#if SAMPLE_FAULT == FAULT_CLEARS_FIRST_FRAME_ONLY
    if (cleared) return;
    cleared = true;
#endif
#if SAMPLE_FAULT == FAULT_FORGETS_AFTER_EIGHT_FRAMES
    if (recentCount == 8) return;  // taken for "this frame was rendered"
    recent[recentCount++] = level;
#endif
#if SAMPLE_FAULT == FAULT_ALLOCATES_IN_PASS
    void* volatile passScratch = malloc(16);
    free(passScratch);
#endif
#if SAMPLE_FAULT == FAULT_GROWS_HISTORY_IN_PASS
    if (++passes % 32 == 0) {
      unsigned char* grown = static_cast<unsigned char*>(realloc(history, passes));
      if (grown) history = grown;
    }
#endif
#if SAMPLE_FAULT == FAULT_ALIGNED_SCRATCH_IN_PASS
#if defined(_WIN32)
    void* volatile aligned = _aligned_malloc(64, 64);
    _aligned_free(aligned);
#else
    void* aligned = nullptr;
    if (posix_memalign(&aligned, 64, 64) == 0) free(*static_cast<void* volatile*>(&aligned));
#endif
#endif
#if SAMPLE_FAULT == FAULT_NAME_COPY_AFTER_LOAD
    if (loadedSince) {
      char* volatile name = strdup("SampleClear");
      free(name);
      loadedSince = false;
    }
#endif
#if SAMPLE_FAULT == FAULT_LOOKUP_IN_PASS
    if (!engine->GetSharedChannel(ClockTypeGuid, 0)) engine->showDebugMessage("no clock");
#endif
#if SAMPLE_FAULT == FAULT_PRINTS_IN_PASS
    printf("{\"pass\": \"not the validator's\"\n");
    fputs("a pass, on standard error\n", stderr);
#endif
#if SAMPLE_FAULT == FAULT_EXITS_IN_PASS
    exit(0);
#endif
#if SAMPLE_FAULT == FAULT_CHANGES_FOLDER_IN_PASS
#if defined(_WIN32)
    SetCurrentDirectoryA("..");
#else
    if (chdir("..") != 0) engine->showDebugMessage("no parent folder");
#endif
#endif
#if SAMPLE_FAULT == FAULT_RECURSES_IN_PASS
    lastGrey = static_cast<unsigned char>(Recurse(0));
#endif
#if SAMPLE_FAULT == FAULT_LOWERS_PRIORITY_IN_PASS
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#else
    const id_t thread = static_cast<id_t>(gettid());
    setpriority(PRIO_PROCESS, thread, getpriority(PRIO_PROCESS, thread) + 1);
#endif
#endif
#if SAMPLE_FAULT == FAULT_WRITES_LINE_IN_PASS
    const char line[] = "a pass\n";
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, nullptr);
#else
    if (write(STDOUT_FILENO, line, sizeof line - 1) < 0) return;
#endif
#endif
#if SAMPLE_FAULT == FAULT_SLEEPS_IN_PASS
#if defined(_WIN32)
    Sleep(1);
#else
    usleep(100);
#endif
#endif
#if SAMPLE_FAULT == FAULT_LOCKS_IN_PASS
    passLock.Take();
    passLock.Give();
#endif
#if SAMPLE_FAULT == FAULT_OPENS_FILE_IN_PASS
#if defined(_WIN32)
    if (FILE* settings = fopen("sample-settings.txt", "r")) fclose(settings);
#else
    // Not fopen, whose stream is a heap block: this fault is the open alone.
    const int settings = open("sample-settings.txt", O_RDONLY);
    if (settings >= 0) close(settings);
#endif
#endif
#if SAMPLE_FAULT == FAULT_EXHAUSTS_MEMORY
    char* volatile block;
    while ((block = static_cast<char*>(malloc(1 << 20))) != nullptr) {
    }
    *block = 1;  // the allocation that failed, used as if it had not
#endif
    Ozm_Channel* child = GetChild(0);
#if SAMPLE_FAULT == FAULT_CRASHES_AFTER_DISCONNECT
    if (child) hadChild = true;
    const double value = hadChild ? static_cast<Value*>(child)->GetValue() : level / 255.0;
#else
    const double value = child ? static_cast<Value*>(child)->GetValue() : level / 255.0;
#endif
#if SAMPLE_FAULT == FAULT_READS_UNDECLARED_SLOT
    if (GetChild(2)) return;  // a slot it never declared, always empty here
#endif
#if SAMPLE_FAULT == FAULT_NAN_IN_SECOND_SLOT
    if (Ozm_Channel* second = GetChild(1)) {
      const double weight = static_cast<Value*>(second)->GetValue();
      if (weight != weight) {
        char* volatile note = static_cast<char*>(malloc(32));  // a warning it never shows
        free(note);
      }
    }
#endif
    const unsigned char grey = static_cast<unsigned char>(value > 0 && value < 1 ? value * 255 : 0);
    *greyStore = grey;
#if SAMPLE_FAULT == FAULT_READS_PAST_SMALL_BLOCK
    // Six counts, and one past them taken for the seventh.
    if (scratch)
      lastGrey = static_cast<unsigned char>(static_cast<const volatile int*>(scratch)[6]);
#endif
#if SAMPLE_FAULT == FAULT_UNINITIALISED_TINT
    const unsigned colour = grey * 0x010101u ^ (tint & 0x00010101u);
#else
    const unsigned colour = grey * 0x010101u;
#endif
#if SAMPLE_FAULT == FAULT_READS_FREED_BLOCK
    if (freedLabel) lastGrey = static_cast<unsigned char>(freedLabel[0]);
#endif
#if SAMPLE_FAULT == FAULT_STENCIL_UNASKED
    const DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_STENCIL;
#else
    const DWORD flags = D3DCLEAR_TARGET;
#endif
#if SAMPLE_FAULT == FAULT_TENTH_FRAME
    const DWORD rectangles = ++frames == 10 ? 1 : 0;
#else
    const DWORD rectangles = 0;
#endif
#if SAMPLE_FAULT == FAULT_KEEPS_FIRST_DEVICE
    device->Clear(rectangles, nullptr, flags, colour, 1.0f, 0);
#else
    graphics->GetDevice()->Clear(rectangles, nullptr, flags, colour, 1.0f, 0);
#endif
#if SAMPLE_FAULT == FAULT_COUNTS_INSTANCES_OF_PROCESS
    if (instancesMade >= 60) graphics->GetDevice()->Clear(0, nullptr, flags, 0, 1.0f, 0);
#endif
#if SAMPLE_FAULT == FAULT_ROUNDS_UPWARD_AFTER_PASS
    RoundUpward();
#endif
  }

  bool SaveChannel(OzmFileSaver& saver) override {
    if (!Ozm_Channel::SaveChannel(saver)) return false;
#if SAMPLE_FAULT == FAULT_PINS_THREAD_IN_SAVE
    PinToFirstProcessor();
#endif
#if SAMPLE_FAULT == FAULT_SAVE_LEAKS
    saveScratch = malloc(16);
#endif
    saver.SaveTag(LevelTag);
    saver.SaveBlockSize(sizeof level);
#if SAMPLE_FAULT == FAULT_BLOCK_OVERRUN
    const unsigned char levels[2] = {level, level};
    saver.SaveDataToFile(levels, sizeof levels);
#else
    saver.SaveDataToFile(&level, sizeof level);
#endif
#if SAMPLE_FAULT == FAULT_SAVES_BASE_TWICE
    if (!Ozm_Channel::SaveChannel(saver)) return false;
#endif
    return true;
  }

  bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) override {
#if SAMPLE_FAULT == FAULT_SETS_UMASK_IN_LOAD
#if defined(_WIN32)
    _umask(_S_IWRITE);
#else
    umask(077);
#endif
#endif
#if SAMPLE_FAULT == FAULT_CRASHES_AFTER_LOAD
    greyStore = nullptr;
#endif
    if (!Ozm_Channel::LoadChannel(loader, group)) return false;
#if SAMPLE_FAULT == FAULT_RETRIES_MISSING_BLOCK
    while (!loader.GotoTag(LevelTag, 0)) {
    }
#else
    if (!loader.GotoTag(LevelTag, 0)) return true;
#endif
#if SAMPLE_FAULT == FAULT_STANDIN_LOADER_MEMBER
    if (loader.FoundBlockSize() != 1) return true;
#endif
#if SAMPLE_FAULT == FAULT_LOAD_IGNORES_PAYLOAD
    unsigned char stored = level;
    loader.CopyTagDataToPointer(&stored);
#elif SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
    loader.CopyTagDataToPointer(loadRoom);
    level = *loadRoom;
#else
    loader.CopyTagDataToPointer(&level);
#endif
#if SAMPLE_FAULT == FAULT_NAME_COPY_AFTER_LOAD
    loadedSince = true;
#endif
#if SAMPLE_FAULT == FAULT_LOAD_COPIES_PAST_BLOCK
    // A copy of the settings' text, sized for the old, shorter one.
    static const char settingsText[64] = "level, low, high, and the names of the three children";
    const volatile size_t copied = 40;
    if (char* room = static_cast<char*>(malloc(24))) {
      memcpy(room, settingsText, copied);
      lastGrey = static_cast<unsigned char>(room[0]);
      free(room);
    }
#endif
#if SAMPLE_FAULT == FAULT_READS_FREED_BLOCK
    free(label);  // the label is made again on first use, but the pass still reads the old one
    freedLabel = label;
    label = nullptr;
#endif
    return true;
  }

  void DoDependencyInit(Ozm_List* dependencies) override {
    AddChannelGuidDepend(DirectGraphicsTypeGuid, dependencies);
#if SAMPLE_FAULT == FAULT_REDIRECTS_OUTPUT
#if defined(_WIN32)
    const HANDLE nothing =
        CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (nothing != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, nothing);
#else
    const int nothing = open("/dev/null", O_WRONLY);
    if (nothing >= 0) {
      dup2(nothing, STDOUT_FILENO);
      close(nothing);
    }
#endif
#endif
  }

#if SAMPLE_FAULT == FAULT_LEAKS_ON_DELETE
  ~SampleChannel() override {}  // leaves scratch behind
#else
  ~SampleChannel() override {
    free(scratch);
#if SAMPLE_FAULT == FAULT_READS_FREED_BLOCK
    free(label);
#endif
#if SAMPLE_FAULT == FAULT_FREES_STATIC_NAME
    if (name != defaultName) free(name);
#endif
#if SAMPLE_FAULT == FAULT_HOLDS_5001_BLOCKS || SAMPLE_FAULT == FAULT_HOLDS_100000_BLOCKS
    for (int i = 0; held && i < HeldBlocks - 1; ++i) free(held[i]);  // all but the last
    free(held);
#endif
#if SAMPLE_FAULT == FAULT_DELETES_BORROWED_SERVICE
    delete graphics;
#endif
#if SAMPLE_FAULT == FAULT_GROWS_HISTORY_IN_PASS
    free(history);
#endif
#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
    delete loadRoom;
#endif
  }
#endif

 private:
#if SAMPLE_FAULT == FAULT_FORGETS_AFTER_EIGHT_FRAMES
  unsigned char recent[8];
  int recentCount = 0;
#endif
  DirectGraphics* graphics;
  IDirect3DDevice9* device = nullptr;
  void* scratch = nullptr;
#if SAMPLE_FAULT == FAULT_UNINITIALISED_TINT
  unsigned tint;  // meant to be set from the engine's palette, never is
#endif
#if SAMPLE_FAULT == FAULT_WRITES_PAST_INSTANCE
  [[maybe_unused]] unsigned char room[24];  // so that the block's end is not at its alignment's
#endif
#if SAMPLE_FAULT == FAULT_READS_FREED_BLOCK
  char* label = nullptr;
  const char* volatile freedLabel = nullptr;
#endif
#if SAMPLE_FAULT == FAULT_BUFFERS_OUTPUT_IN_INSTANCE
  char outputRoom[4096];
#endif
#if SAMPLE_FAULT == FAULT_FREES_STATIC_NAME
  char* name = defaultName;
#endif
#if SAMPLE_FAULT == FAULT_HOLDS_5001_BLOCKS || SAMPLE_FAULT == FAULT_HOLDS_100000_BLOCKS
  void** held = nullptr;
#endif
#if SAMPLE_FAULT == FAULT_GROWS_HISTORY_IN_PASS
  unsigned char* history = nullptr;
  unsigned passes = 0;
#endif
#if SAMPLE_FAULT == FAULT_NAME_COPY_AFTER_LOAD
  bool loadedSince = false;
#endif
  Level level = DefaultLevel;
#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
  unsigned char* loadRoom = new (std::nothrow) unsigned char(128);
#endif
  unsigned char* volatile greyStore = &lastGrey;  // where the pass leaves the grey it cleared with
#if SAMPLE_FAULT == FAULT_CLEARS_FIRST_FRAME_ONLY
  bool cleared = false;
#endif
#if SAMPLE_FAULT == FAULT_CRASHES_AFTER_DISCONNECT
  bool hadChild = false;
#endif
#if SAMPLE_FAULT == FAULT_TENTH_FRAME
  int frames = 0;
#endif
};

#if SAMPLE_FAULT != FAULT_INLINE_COPY_FORGETS_LEVEL
SampleChannel::SampleChannel(const SampleChannel& source)
    : Ozm_Channel(source),
      graphics(source.graphics),
      device(source.device),
#if SAMPLE_FAULT == FAULT_COPIES_SHARE_BUFFER
      scratch(source.scratch),
#endif
#if SAMPLE_FAULT == FAULT_COPY_FORGETS_LEVEL
      level(DefaultLevel),
#else
      level(source.level),
#endif
#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
      loadRoom(new (std::nothrow) unsigned char(source.level)),
#endif
      greyStore(source.greyStore) {
#if SAMPLE_FAULT == FAULT_CLEARS_FIRST_FRAME_ONLY
  cleared = source.cleared;
#endif
}

SampleChannel& SampleChannel::operator=(const SampleChannel& source) {
#if SAMPLE_FAULT == FAULT_ASSIGNMENT_REBUILDS_IN_PLACE
  // Built again from the source, which on self-assignment has just been destroyed.
  this->~SampleChannel();
  new (this) SampleChannel(source);
  return *this;
#endif
  Ozm_Channel::operator=(source);
#if SAMPLE_FAULT == FAULT_ASSIGNMENT_RESETS_FIRST
  level = DefaultLevel;  // from a clean state, then the source's
#endif
  graphics = source.graphics;
  device = source.device;
  level = source.level;
  greyStore = source.greyStore;
#if SAMPLE_FAULT == FAULT_FREES_STATIC_NAME
  free(name);  // taken for a name of its own, which it is only once assigned
  name = strdup(source.name);
#endif
#if SAMPLE_FAULT == FAULT_SELF_ASSIGNMENT_LOSES_ROOM
  delete loadRoom;  // before the source's is copied: on self-assignment none is left to copy
  loadRoom = nullptr;
  if (source.loadRoom) loadRoom = new (std::nothrow) unsigned char(*source.loadRoom);
#endif
#if SAMPLE_FAULT == FAULT_CLEARS_FIRST_FRAME_ONLY
  cleared = source.cleared;
#endif
  return *this;
}
#endif

namespace {

#if SAMPLE_FAULT == FAULT_TYPE_BUILT_ON_FIRST_CALL
alignas(ChannelType) unsigned char sampleTypeRoom[sizeof(ChannelType)];
#else
ChannelType sampleType;
#endif

}  // namespace

#if SAMPLE_FAULT == FAULT_DECORATED_ENTRY_POINT
HOST_EXPORT ChannelType* GetType() {
#else
extern "C" HOST_EXPORT ChannelType* GetType() {
#endif
#if SAMPLE_FAULT == FAULT_NEW_TYPE_ADDRESS
  ChannelType* type = new ChannelType;
#elif SAMPLE_FAULT == FAULT_TYPE_BUILT_ON_FIRST_CALL
  static bool built = false;
  ChannelType* type = reinterpret_cast<ChannelType*>(sampleTypeRoom);
  if (!built) new (type) ChannelType;
  built = true;
#else
ChannelType* type = &sampleType;
#endif
  strcpy(type->name, "SampleClear");
  type->primaryGuid = SampleTypeGuid;
#if SAMPLE_FAULT == FAULT_ZERO_SECONDARY_GUID
  type->secondaryGuid = GUID();
#else
  type->secondaryGuid = SampleTypeGuid;
#endif
  type->kindCode = 1;
  return type;
}

#if SAMPLE_FAULT == FAULT_KEEPS_SPARE_INSTANCE
// One instance's room, for the call the heap gives nothing.
alignas(SampleChannel) unsigned char spareRoom[sizeof(SampleChannel)];
bool spareTaken;

void* SampleChannel::operator new(size_t size, const std::nothrow_t& nothrow) noexcept {
  if (void* made = ::operator new(size, nothrow)) return made;
  if (spareTaken || size > sizeof spareRoom) return nullptr;
  spareTaken = true;
  return spareRoom;
}

void SampleChannel::operator delete(void* made) noexcept {
  if (made == spareRoom) {
    spareTaken = false;
  } else {
    ::operator delete(made);
  }
}
#endif

extern "C" HOST_EXPORT Ozm_Channel* InitDLL() {
#if SAMPLE_FAULT == FAULT_SHOWS_WINE_DEBUG
  char debug[64] = "(none)";
#if defined(_WIN32)
  GetEnvironmentVariableA("WINEDEBUG", debug, sizeof debug);
#else
  if (getenv("WINEDEBUG")) snprintf(debug, sizeof debug, "%s", getenv("WINEDEBUG"));
#endif
  printf("WINEDEBUG=%s\n", debug);
#endif
#if SAMPLE_FAULT == FAULT_THROWS_FROM_INIT_DLL
#if defined(_WIN32)
  // The Windows target builds without C++ exceptions: raised as the MSVC ABI throws one.
  RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return nullptr;
#else
  throw std::bad_alloc();  // as a plain operator new does when the heap is out
#endif
#elif SAMPLE_FAULT == FAULT_UNCHECKED_ALLOCATION
  return ::new (::operator new(sizeof(SampleChannel), std::nothrow)) SampleChannel;
#elif SAMPLE_FAULT == FAULT_ASKS_BLOCK_SIZES
  return OwnBlockSizesTold() ? new (std::nothrow) SampleChannel : nullptr;
#elif SAMPLE_FAULT == FAULT_ASKS_ALIGNED_BLOCKS
  return AlignedBlocksKept() ? new (std::nothrow) SampleChannel : nullptr;
#elif SAMPLE_FAULT == FAULT_OVERWRITES_HEADER_AFTER_NO_MEMORY
  SampleChannel* made = new (std::nothrow) SampleChannel;
  if (!made) givenNoMemory = true;
  return made;
#else
  return new (std::nothrow) SampleChannel;
#endif
}

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
#endif
