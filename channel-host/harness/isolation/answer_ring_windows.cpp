// Windows: a work process's answers through a ring in memory shared with channel-host.
#include "channel-host/harness/isolation/answer_ring_windows.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "veltrane/base/format_text.h"

// Carries answers one way between two processes through a 64 KiB ring in shared memory, without a
// lock. The parent makes the mapping and puts its handle's number in an environment variable
// before it starts the child, which must inherit that handle to map the same pages. The child
// copies bytes in, then moves `written`; the parent copies them out, then moves `read`. Each side
// stores only its own count, and the difference is what waits.
struct AnswerRing {
  // Bytes written and read since the ring was made, each counted on by its one side only.
  volatile LONG written;
  volatile LONG read;
  unsigned char bytes[64 * 1024];  // a power of two, so that the counts wrap with the places
};

namespace {

const char RingVariable[] = "CHANNEL_HOST_ANSWERS";

// Swapping 0 for 0 changes nothing but reads with a full barrier, so bytes copied afterwards are
// at least as new as the count.
LONG Load(const volatile LONG& value) {
  return InterlockedCompareExchange(const_cast<volatile LONG*>(&value), 0, 0);
}

}  // namespace

AnswerRing* MakeAnswerRing(void** mapping) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  *mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                sizeof(AnswerRing), nullptr);
  if (!*mapping) return nullptr;
  void* view = MapViewOfFile(*mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(AnswerRing));
  if (view) return static_cast<AnswerRing*>(view);  // pages of a new mapping are zero
  CloseHandle(*mapping);
  *mapping = nullptr;
  return nullptr;
}

void NameAnswerRingToNextProcess(void* mapping) {
  char value[24];
  FormatText(value, sizeof value, "%lu",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mapping)));
  // A null value removes the variable, so a process started without a ring does not find an
  // earlier one's number.
  SetEnvironmentVariableA(RingVariable, mapping ? value : nullptr);
}

void CloseAnswerRing(AnswerRing* ring, void* mapping) {
  if (ring) UnmapViewOfFile(ring);
  if (mapping) CloseHandle(mapping);
}

size_t TakeAnswers(AnswerRing& ring, unsigned char* room, size_t size) {
  const LONG read = ring.read;
  size_t waiting = static_cast<unsigned long>(Load(ring.written) - read);
  if (waiting > size) waiting = size;
  const size_t at = static_cast<unsigned long>(read) % sizeof ring.bytes;
  // With `read` at 65530 and 16 bytes waiting, 6 come from the end and 10 from the start.
  const size_t first = waiting < sizeof ring.bytes - at ? waiting : sizeof ring.bytes - at;
  memcpy(room, ring.bytes + at, first);
  memcpy(room + first, ring.bytes, waiting - first);
  // Moved only after the copies: from here the writer may overwrite those places.
  InterlockedExchange(&ring.read, read + static_cast<LONG>(waiting));
  return waiting;
}

AnswerRing* OpenAnswerRing() {
  char value[24];
  const DWORD length = GetEnvironmentVariableA(RingVariable, value, sizeof value);
  if (length == 0 || length >= sizeof value) return nullptr;
  HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoul(value, nullptr, 10)));
  return static_cast<AnswerRing*>(
      MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(AnswerRing)));
}

bool PutAnswer(AnswerRing& ring, const void* bytes, size_t size) {
  // Without this the wait below would never end.
  if (size > sizeof ring.bytes) return false;
  const LONG written = ring.written;
  // channel-host takes what is there every few milliseconds.
  while (sizeof ring.bytes - static_cast<unsigned long>(written - Load(ring.read)) < size) Sleep(1);
  const size_t at = static_cast<unsigned long>(written) % sizeof ring.bytes;
  const size_t first = size < sizeof ring.bytes - at ? size : sizeof ring.bytes - at;
  memcpy(ring.bytes + at, bytes, first);
  memcpy(ring.bytes, static_cast<const unsigned char*>(bytes) + first, size - first);
  // Published last, so the reader never counts bytes not yet copied in.
  InterlockedExchange(&ring.written, written + static_cast<LONG>(size));
  return true;
}
