// POSIX: the C library's I/O and blocking functions, forwarded, noting the first a watcher calls.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "channel-host/harness/realtime/blocking_calls.h"

// The C library's stream, left opaque: its header defines some of the functions below inline.
typedef struct _IO_FILE FILE;

namespace {

// Each thread has its own flag, so a watch covers just the thread that called WatchBlockingCalls.
// Calls on other threads are forwarded without being noted, and no lock or atomic is needed to
// read it.
thread_local bool watching;
// Points at a string literal that the macros below make with #name, so nothing is copied or freed
// and the name stays readable for the life of the process. Null means nothing noted yet.
thread_local const char* firstCall;

// Runs inside the interposed functions before they forward, so it must not call any of them,
// directly or through a library: a lock, a print or a write here would come back into Note without
// end. It keeps to plain reads and one write of the thread's own variables.
void Note(const char* name) {
  // The first name stays until WatchBlockingCalls clears it. After fopen, fwrite and fclose the
  // answer is still "fopen", and should a forwarded call lead back into another function here, the
  // outer name is the one kept.
  if (watching && !firstCall) firstCall = name;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two tests are nested because a preprocessor without __has_feature could not parse its use,
// even behind an && in the same condition. Such a compiler leaves this undefined, and Next then
// goes straight to RTLD_NEXT.
#define FORWARD_THROUGH_SANITIZER 1
#endif
#endif

// The function that a call would have reached without us: under the sanitizer its interceptor
// (which must still see threads start), else the C library's.
void* Next(const char* name) {
#if defined(FORWARD_THROUGH_SANITIZER)
  // The prefix takes 14 of the 64 bytes, which leaves 49 for the name and one for the terminator.
  // The longest name forwarded here, pthread_mutex_timedlock, has 23.
  char intercepted[64] = "__interceptor_";
  // The bound of strncat counts the characters it may add, not the size of the buffer, and the
  // terminator comes on top of them: 64 - 14 - 1 = 49.
  std::strncat(intercepted, name, sizeof intercepted - std::strlen(intercepted) - 1);
  // RTLD_DEFAULT searches the whole process, since the interceptor may lie in any loaded object,
  // the program itself included. A function that the sanitizer does not intercept gives null here
  // and falls through to the library's own.
  if (void* interceptor = dlsym(RTLD_DEFAULT, intercepted)) return interceptor;
#endif
  // RTLD_NEXT looks only in the objects after the one that holds this code. An ordinary lookup
  // could find our own definition again, and the forwarded call would then recurse until the stack
  // ran out. Null comes back when no later object defines the name.
  return dlsym(RTLD_NEXT, name);
}

// Every function's next is found while the program starts, before anything (a sanitizer holding
// its own locks among them) calls it; a call made earlier finds it then.
struct ResolvedAtStart {
  // The object exists for this side effect alone. Priority 101 is the earliest a program may use,
  // as those up to 100 are kept for the implementation, so the store comes before constructors of
  // ordinary priority in the same linked object. The atomic itself is zero before any constructor
  // runs, which lets Resolved tell a slot not yet filled.
  ResolvedAtStart(std::atomic<void*>& next, const char* name) { next.store(Next(name)); }
};

// Gives the address to forward to, cast to the pointer type the macro spells out. The name must be
// the one NEXT was given as `found`: next_printf holds the address of vprintf, so printf passes
// "vprintf" here. With "printf" a lookup made late would fetch a function that takes no va_list,
// and call it with one.
template <typename Function>
Function Resolved(std::atomic<void*>& next, const char* name) {
  // Relaxed order is enough, as the pointer is all that is shared: the code it leads to was loaded
  // beforehand, and no other data is published along with it.
  void* function = next.load(std::memory_order_relaxed);
  // Still null when a call arrives before this function's ResolvedAtStart has run, for instance
  // from the constructor of a library that is set up earlier.
  if (!function) {
    function = Next(name);
    // Two threads may both find null and look the name up. They get the same address, so the
    // second store changes nothing and no lock is needed, which would itself be one of the
    // functions forwarded here.
    next.store(function, std::memory_order_relaxed);
  }
  // POSIX requires that a pointer from dlsym can be turned into a function pointer, which C++
  // alone leaves to the implementation. Nothing checks the type against the real function, so the
  // parameters in each macro line must match the C library's declaration exactly.
  return reinterpret_cast<Function>(function);
}

}  // namespace

// Start and stop act on the calling thread, so both must be made on the thread being watched.
// Stopping clears the name as well, so FirstBlockingCall has to be asked before the stop. Watches
// do not nest: a second start forgets what the first had noted, and one stop ends both.
void WatchBlockingCalls(bool on) {
  firstCall = nullptr;
  watching = on;
}
// Answers for the calling thread alone; asked from another thread, it gives that thread's own name
// or null. Reading neither clears the name nor ends the watch.
const char* FirstBlockingCall() {
  return firstCall;
}

// Keeps the definitions exported even when the build hides symbols by default. A hidden one could
// not be bound to by other shared libraries, whose calls would then reach the C library without
// being noted. Together with extern "C", which keeps the names unmangled, this is what lets them
// stand in for the library's.
#define INTERPOSED __attribute__((visibility("default")))

// Where the calls of `name` go on to (to `found`'s), found at start.
#define NEXT(name, found)                                                                   \
  namespace {                                                                               \
  std::atomic<void*> next_##name;                                                           \
  ResolvedAtStart resolve_##name __attribute__((init_priority(101))) (next_##name, #found); \
  }

// A function of fixed arguments, noted, then forwarded.
#define BLOCKING(Return, name, Parameters, Arguments)                    \
  NEXT(name, name)                                                       \
  extern "C" INTERPOSED Return name Parameters {                         \
    Note(#name);                                                         \
    return Resolved<Return(*) Parameters>(next_##name, #name) Arguments; \
  }

// A printf-like function, forwarded to the form that takes a va_list.
#define BLOCKING_FORMATTED(name, Leading, LeadingArguments, last, VName, VLeading)              \
  NEXT(name, VName)                                                                             \
  extern "C" INTERPOSED int name(Leading, ...) {                                                \
    Note(#name);                                                                                \
    va_list arguments;                                                                          \
    va_start(arguments, last);                                                                  \
    const int written =                                                                         \
        Resolved<int (*)(VLeading, va_list)>(next_##name, #VName)(LeadingArguments, arguments); \
    va_end(arguments);                                                                          \
    return written;                                                                             \
  }

// The mode argument of an open that creates a file.
#define BLOCKING_OPEN(name, Leading, LeadingArguments, VLeading)                                 \
  NEXT(name, name)                                                                               \
  extern "C" INTERPOSED int name(Leading, int flags, ...) {                                      \
    Note(#name);                                                                                 \
    mode_t mode = 0;                                                                             \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                         \
      va_list arguments;                                                                         \
      va_start(arguments, flags);                                                                \
      mode = static_cast<mode_t>(va_arg(arguments, int));                                        \
      va_end(arguments);                                                                         \
    }                                                                                            \
    return Resolved<int (*)(VLeading, int, mode_t)>(next_##name, #name)(LeadingArguments, flags, \
                                                                        mode);                   \
  }

// A bare comma would split a macro argument in two. COMMA is a single token while the arguments
// are gathered and turns into a comma afterwards, so `stream COMMA format` arrives as one
// LeadingArguments and comes out as (stream, format, arguments). The lists given to BLOCKING do
// without it, as their own parentheses protect the commas. Text holding COMMA must not be handed
// on to a further macro, where it would split after all; NEXT gets just the two names.
#define COMMA ,

// Writes and reads of files, streams and sockets.
BLOCKING(ssize_t, write, (int fd, const void* bytes, size_t size), (fd, bytes, size))
BLOCKING(ssize_t, writev, (int fd, const iovec* parts, int count), (fd, parts, count))
BLOCKING(ssize_t, pwrite, (int fd, const void* bytes, size_t size, off_t at), (fd, bytes, size, at))
BLOCKING(ssize_t, pwrite64, (int fd, const void* bytes, size_t size, off_t at),
         (fd, bytes, size, at))
BLOCKING(ssize_t, read, (int fd, void* bytes, size_t size), (fd, bytes, size))
BLOCKING(ssize_t, readv, (int fd, const iovec* parts, int count), (fd, parts, count))
BLOCKING(ssize_t, pread, (int fd, void* bytes, size_t size, off_t at), (fd, bytes, size, at))
BLOCKING(ssize_t, pread64, (int fd, void* bytes, size_t size, off_t at), (fd, bytes, size, at))
BLOCKING(ssize_t, send, (int fd, const void* bytes, size_t size, int flags),
         (fd, bytes, size, flags))
BLOCKING(ssize_t, sendto,
         (int fd, const void* bytes, size_t size, int flags, const sockaddr* to, socklen_t length),
         (fd, bytes, size, flags, to, length))
BLOCKING(ssize_t, sendmsg, (int fd, const msghdr* message, int flags), (fd, message, flags))
BLOCKING(ssize_t, recv, (int fd, void* bytes, size_t size, int flags), (fd, bytes, size, flags))
BLOCKING(ssize_t, recvfrom,
         (int fd, void* bytes, size_t size, int flags, sockaddr* from, socklen_t* length),
         (fd, bytes, size, flags, from, length))
BLOCKING(ssize_t, recvmsg, (int fd, msghdr* message, int flags), (fd, message, flags))
BLOCKING(int, fsync, (int fd), (fd))
BLOCKING(int, fdatasync, (int fd), (fd))
BLOCKING(size_t, fwrite, (const void* bytes, size_t size, size_t count, FILE* stream),
         (bytes, size, count, stream))
BLOCKING(size_t, fread, (void* bytes, size_t size, size_t count, FILE* stream),
         (bytes, size, count, stream))
BLOCKING(int, fputs, (const char* text, FILE* stream), (text, stream))
BLOCKING(int, puts, (const char* text), (text))
BLOCKING(int, fputc, (int character, FILE* stream), (character, stream))
BLOCKING(int, putc, (int character, FILE* stream), (character, stream))
BLOCKING(int, putchar, (int character), (character))
BLOCKING(char*, fgets, (char* room, int size, FILE* stream), (room, size, stream))
BLOCKING(int, fgetc, (FILE * stream), (stream))
BLOCKING(int, getc, (FILE * stream), (stream))
BLOCKING(int, fflush, (FILE * stream), (stream))
BLOCKING(int, vprintf, (const char* format, va_list arguments), (format, arguments))
BLOCKING(int, vfprintf, (FILE * stream, const char* format, va_list arguments),
         (stream, format, arguments))
BLOCKING_FORMATTED(printf, const char* format, format, format, vprintf, const char*)
BLOCKING_FORMATTED(fprintf, FILE* stream COMMA const char* format, stream COMMA format, format,
                   vfprintf, FILE* COMMA const char*)
// What the C library's fortified headers make of printf and fprintf.
BLOCKING_FORMATTED(__printf_chk, int level COMMA const char* format, level COMMA format, format,
                   __vprintf_chk, int COMMA const char*)
BLOCKING_FORMATTED(__fprintf_chk, FILE* stream COMMA int level COMMA const char* format,
                   stream COMMA level COMMA format, format, __vfprintf_chk,
                   FILE* COMMA int COMMA const char*)

// Opening and closing files.
BLOCKING_OPEN(open, const char* path, path, const char*)
BLOCKING_OPEN(open64, const char* path, path, const char*)
BLOCKING_OPEN(openat, int folder COMMA const char* path, folder COMMA path, int COMMA const char*)
BLOCKING_OPEN(openat64, int folder COMMA const char* path, folder COMMA path, int COMMA const char*)
BLOCKING(int, creat, (const char* path, mode_t mode), (path, mode))
BLOCKING(FILE*, fopen, (const char* path, const char* mode), (path, mode))
BLOCKING(FILE*, fopen64, (const char* path, const char* mode), (path, mode))
BLOCKING(FILE*, freopen, (const char* path, const char* mode, FILE* stream), (path, mode, stream))
BLOCKING(int, fclose, (FILE * stream), (stream))
BLOCKING(int, close, (int fd), (fd))

// Sleeps and waits.
BLOCKING(unsigned, sleep, (unsigned seconds), (seconds))
BLOCKING(int, usleep, (useconds_t microseconds), (microseconds))
BLOCKING(int, nanosleep, (const timespec* span, timespec* left), (span, left))
BLOCKING(int, clock_nanosleep, (clockid_t clock, int flags, const timespec* span, timespec* left),
         (clock, flags, span, left))
BLOCKING(int, sched_yield, (), ())
BLOCKING(int, poll, (pollfd * watched, nfds_t count, int timeout), (watched, count, timeout))
BLOCKING(int, select, (int count, fd_set* in, fd_set* out, fd_set* errors, timeval* timeout),
         (count, in, out, errors, timeout))
BLOCKING(pid_t, waitpid, (pid_t process, int* status, int options), (process, status, options))

// Locks and the waits of threads.
BLOCKING(int, pthread_mutex_lock, (pthread_mutex_t * mutex), (mutex))
BLOCKING(int, pthread_mutex_timedlock, (pthread_mutex_t * mutex, const timespec* until),
         (mutex, until))
BLOCKING(int, pthread_spin_lock, (pthread_spinlock_t * lock), (lock))
BLOCKING(int, pthread_rwlock_rdlock, (pthread_rwlock_t * lock), (lock))
BLOCKING(int, pthread_rwlock_wrlock, (pthread_rwlock_t * lock), (lock))
BLOCKING(int, pthread_cond_wait, (pthread_cond_t * condition, pthread_mutex_t* mutex),
         (condition, mutex))
BLOCKING(int, pthread_cond_timedwait,
         (pthread_cond_t * condition, pthread_mutex_t* mutex, const timespec* until),
         (condition, mutex, until))
BLOCKING(int, pthread_barrier_wait, (pthread_barrier_t * barrier), (barrier))
BLOCKING(int, pthread_join, (pthread_t thread, void** result), (thread, result))
BLOCKING(int, sem_wait, (sem_t * semaphore), (semaphore))
BLOCKING(int, sem_timedwait, (sem_t * semaphore, const timespec* until), (semaphore, until))

// Threads and processes started.
BLOCKING(int, pthread_create,
         (pthread_t * thread, const pthread_attr_t* attributes, void* (*start)(void*),
          void* argument),
         (thread, attributes, start, argument))
BLOCKING(pid_t, fork, (), ())
BLOCKING(int, system, (const char* command), (command))
