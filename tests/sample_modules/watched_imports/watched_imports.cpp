// The imports_watched_calls sample's part: every function a watch of channel-host's takes the
// place of, imported and never called. A correct module may import any of them for use outside
// its passes; the watches' own patches, thunks and counters must not make it fail.
#if defined(_WIN32)
#include <windows.h>
// After windows.h, which they need.
#include <conio.h>
#include <io.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// What the universal C runtime alone has, ntdll's heap, and what this target's headers leave
// out, declared as those libraries give them.
extern "C" {
// Only the address is used here, so the declaration exists to name the import. With C linkage and
// `__cdecl` the symbol carries nothing of the parameters, and the linker could not tell a wrong
// list from a right one. The list must therefore be kept right by hand.
__declspec(dllimport) int __cdecl __stdio_common_vfprintf(unsigned long long, FILE*, const char*,
                                                          _locale_t, va_list);
// The wide twin differs in its format's type alone, but it is an import name of its own, so a
// module may have either without the other.
__declspec(dllimport) int __cdecl __stdio_common_vfwprintf(unsigned long long, FILE*,
                                                           const wchar_t*, _locale_t, va_list);
// The parameter list matters to the link here: on 32-bit x86 a `__stdcall` symbol ends in the byte
// count of its arguments. Five arguments of 4 bytes give `_CreateFile2@20`, and one more or one
// fewer would ask the import library for a symbol it lacks.
__declspec(dllimport) HANDLE __stdcall CreateFile2(const wchar_t*, DWORD, DWORD, DWORD, void*);
// The descriptor comes back through the first pointer and the result is an error number, unlike
// `_wsopen`, which returns the descriptor itself. The table lists both.
__declspec(dllimport) int __cdecl _wsopen_s(int*, const wchar_t*, int, int, int);
__declspec(dllimport) void* __cdecl _recalloc(void*, size_t, size_t);
__declspec(dllimport) size_t __cdecl _aligned_msize(void*, size_t, size_t);
// As with CreateFile2, the arguments make the symbol: three of 4 bytes here end it in `@12`, and
// the four of RtlReAllocateHeap end it in `@16`. These are import names apart from HeapAlloc and
// its kin, so the table needs both sets.
__declspec(dllimport) void* __stdcall RtlAllocateHeap(void*, unsigned long, size_t);
__declspec(dllimport) void* __stdcall RtlReAllocateHeap(void*, unsigned long, void*, size_t);
// The result is a one-byte BOOLEAN, not the four-byte BOOL of HeapFree. The return type does not
// show in the symbol, so the linker would not report a mistake in it.
__declspec(dllimport) unsigned char __stdcall RtlFreeHeap(void*, unsigned long, void*);
__declspec(dllimport) size_t __stdcall RtlSizeHeap(void*, unsigned long, const void*);
}
// The C runtime's own operator new and delete, by their import entries: the module's runtime
// defines its own, which a module built otherwise takes from msvcrt.dll.
extern const void* const runtimeNew __asm__("__imp_??2@YAPAXI@Z");
extern const void* const runtimeNewArray __asm__("__imp_??_U@YAPAXI@Z");
extern const void* const runtimeDelete __asm__("__imp_??3@YAXPAX@Z");
// The table takes the address of these four variables, that is, of the slots, where its other
// entries give functions. Either way the object file refers to the import, and that reference is
// what puts the name in the module's import table.
extern const void* const runtimeDeleteArray __asm__("__imp_??_V@YAXPAX@Z");

// A macro, since the functions share no signature. Names that a header also defines as
// function-like macros, as it may `putc` or `getc`, stay functions here, because such a macro
// expands only before an opening parenthesis and the name is followed by a closing one. The array
// built from it is const, so it has internal linkage, and nothing reads it: without its `used`
// attribute the compiler could drop it, and the imports with it.
#define WATCHED(function) reinterpret_cast<const void*>(&function)
// The real-time watch's system functions, then its C runtime's; the heap watch's; the thread
// watch's are among the first.
__attribute__((used)) const void* const watchedImports[] = {
    WATCHED(WriteFile),
    WATCHED(WriteFileEx),
    WATCHED(WriteConsoleA),
    WATCHED(WriteConsoleW),
    WATCHED(ReadFile),
    WATCHED(ReadFileEx),
    WATCHED(ReadConsoleA),
    WATCHED(ReadConsoleW),
    WATCHED(FlushFileBuffers),
    WATCHED(DeviceIoControl),
    WATCHED(CreateFileA),
    WATCHED(CreateFileW),
    WATCHED(CreateFile2),
    WATCHED(OpenFile),
    WATCHED(_lopen),
    WATCHED(_lcreat),
    WATCHED(_lread),
    WATCHED(_lwrite),
    WATCHED(_hread),
    WATCHED(_hwrite),
    WATCHED(OutputDebugStringA),
    WATCHED(OutputDebugStringW),
    WATCHED(Sleep),
    WATCHED(SleepEx),
    WATCHED(SwitchToThread),
    WATCHED(WaitForSingleObject),
    WATCHED(WaitForSingleObjectEx),
    WATCHED(WaitForMultipleObjects),
    WATCHED(WaitForMultipleObjectsEx),
    WATCHED(SignalObjectAndWait),
    WATCHED(EnterCriticalSection),
    WATCHED(AcquireSRWLockExclusive),
    WATCHED(AcquireSRWLockShared),
    WATCHED(SleepConditionVariableCS),
    WATCHED(SleepConditionVariableSRW),
    WATCHED(WaitOnAddress),
    WATCHED(CreateThread),
    WATCHED(CreateRemoteThread),
    WATCHED(CreateProcessA),
    WATCHED(CreateProcessW),
    WATCHED(WinExec),
    WATCHED(printf),
    WATCHED(wprintf),
    WATCHED(vprintf),
    WATCHED(vwprintf),
    WATCHED(fprintf),
    WATCHED(fwprintf),
    WATCHED(vfprintf),
    WATCHED(vfwprintf),
    WATCHED(__stdio_common_vfprintf),
    WATCHED(__stdio_common_vfwprintf),
    WATCHED(puts),
    WATCHED(_putws),
    WATCHED(fputs),
    WATCHED(fputws),
    WATCHED(fwrite),
    WATCHED(fputc),
    WATCHED(fputwc),
    WATCHED(putc),
    WATCHED(putwc),
    WATCHED(putchar),
    WATCHED(putwchar),
    WATCHED(_putch),
    WATCHED(_cprintf),
    WATCHED(fflush),
    WATCHED(fread),
    WATCHED(fgets),
    WATCHED(fgetc),
    WATCHED(getc),
    WATCHED(getchar),
    WATCHED(fopen),
    WATCHED(_wfopen),
    WATCHED(fopen_s),
    WATCHED(_wfopen_s),
    WATCHED(_fsopen),
    WATCHED(_wfsopen),
    WATCHED(freopen),
    WATCHED(_wfreopen),
    WATCHED(fclose),
    WATCHED(_write),
    WATCHED(_read),
    WATCHED(_open),
    WATCHED(_wopen),
    WATCHED(_sopen),
    WATCHED(_wsopen),
    WATCHED(_sopen_s),
    WATCHED(_wsopen_s),
    WATCHED(_creat),
    WATCHED(_wcreat),
    WATCHED(_close),
    WATCHED(_commit),
    WATCHED(_sleep),
    WATCHED(_beginthread),
    WATCHED(_beginthreadex),
    WATCHED(system),
    WATCHED(_wsystem),
    WATCHED(malloc),
    WATCHED(calloc),
    WATCHED(realloc),
    WATCHED(_recalloc),
    WATCHED(_aligned_malloc),
    WATCHED(_aligned_realloc),
    WATCHED(_strdup),
    WATCHED(_wcsdup),
    WATCHED(free),
    WATCHED(_aligned_free),
    WATCHED(_msize),
    WATCHED(_aligned_msize),
    WATCHED(HeapAlloc),
    WATCHED(HeapReAlloc),
    WATCHED(HeapFree),
    WATCHED(HeapSize),
    WATCHED(LocalAlloc),
    WATCHED(LocalReAlloc),
    WATCHED(LocalFree),
    WATCHED(GlobalAlloc),
    WATCHED(GlobalReAlloc),
    WATCHED(GlobalFree),
    WATCHED(RtlAllocateHeap),
    WATCHED(RtlReAllocateHeap),
    WATCHED(RtlFreeHeap),
    WATCHED(RtlSizeHeap),
    &runtimeNew,
    &runtimeNewArray,
    &runtimeDelete,
    &runtimeDeleteArray,
};
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// What the C library's fortified headers call printf and fprintf.
extern "C" int __printf_chk(int, const char*, ...);
// The int is the checking flag, which comes after the stream here but first in `__printf_chk`.
// Declaring both by hand makes the module import them whether or not it is compiled with
// fortification, which is what makes the headers declare them.
extern "C" int __fprintf_chk(FILE*, int, const char*, ...);

// Each address stored in the array becomes a data relocation, which the dynamic linker resolves
// when the module loads, even where function calls are bound lazily. A name that cannot be found
// thus stops the load itself rather than a later call. Names ending in 64 are listed beside the
// plain ones because code built for 64-bit file offsets imports those instead.
#define WATCHED(function) reinterpret_cast<const void*>(&function)
// The blocking functions channel-host defines in the C library's place.
__attribute__((used)) const void* const watchedImports[] = {
    WATCHED(write),
    WATCHED(writev),
    WATCHED(pwrite),
    WATCHED(pwrite64),
    WATCHED(read),
    WATCHED(readv),
    WATCHED(pread),
    WATCHED(pread64),
    WATCHED(send),
    WATCHED(sendto),
    WATCHED(sendmsg),
    WATCHED(recv),
    WATCHED(recvfrom),
    WATCHED(recvmsg),
    WATCHED(fsync),
    WATCHED(fdatasync),
    WATCHED(fwrite),
    WATCHED(fread),
    WATCHED(fputs),
    WATCHED(puts),
    WATCHED(fputc),
    WATCHED(putc),
    WATCHED(putchar),
    WATCHED(fgets),
    WATCHED(fgetc),
    WATCHED(getc),
    WATCHED(fflush),
    WATCHED(vprintf),
    WATCHED(vfprintf),
    WATCHED(printf),
    WATCHED(fprintf),
    WATCHED(__printf_chk),
    WATCHED(__fprintf_chk),
    WATCHED(open),
    WATCHED(open64),
    WATCHED(openat),
    WATCHED(openat64),
    WATCHED(creat),
    WATCHED(fopen),
    WATCHED(fopen64),
    WATCHED(freopen),
    WATCHED(fclose),
    WATCHED(close),
    WATCHED(sleep),
    WATCHED(usleep),
    WATCHED(nanosleep),
    WATCHED(clock_nanosleep),
    WATCHED(sched_yield),
    WATCHED(poll),
    WATCHED(select),
    WATCHED(waitpid),
    WATCHED(pthread_mutex_lock),
    WATCHED(pthread_mutex_timedlock),
    WATCHED(pthread_spin_lock),
    WATCHED(pthread_rwlock_rdlock),
    WATCHED(pthread_rwlock_wrlock),
    WATCHED(pthread_cond_wait),
    WATCHED(pthread_cond_timedwait),
    WATCHED(pthread_barrier_wait),
    WATCHED(pthread_join),
    WATCHED(sem_wait),
    WATCHED(sem_timedwait),
    WATCHED(pthread_create),
    WATCHED(fork),
    WATCHED(system),
    WATCHED(malloc),
    WATCHED(calloc),
    WATCHED(realloc),
    WATCHED(free),
};
#endif
