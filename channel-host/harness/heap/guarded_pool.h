// A bounded pool of pages in which every block lies against an inaccessible page, at its end or
// at its start as the caller places it, so that an access past that side faults at once. Every
// page is inaccessible but a live block's own: a block's guard page after it, and the page before
// its first, which is another block's guard or unused. The rest of a block's pages holds a
// pattern, so that a write there, past its end or before its start, shows when the block is
// freed. A freed block's pages are made inaccessible, and stay so until given back. Callers
// serialise access.
#pragma once

#include <stddef.h>
#include <stdint.h>

class GuardedPool {
 public:
  // Reserves `bytes` of address space, or less where the process has not that much free; false
  // when it has none to give.
  bool Reserve(size_t bytes);
  bool Reserved() const { return base != nullptr; }
  size_t Bytes() const { return pages * pageSize; }

  // A block of `size` bytes, each byte `fill`, or null when it does not fit (too large, or no
  // room left). `atStart`: at the start of its first page, `alignment` then met by the page;
  // else ending on its guard page, aligned to `alignment`, exactly there when the size is a
  // multiple of it.
  void* Take(size_t size, size_t alignment, bool atStart, unsigned char fill);
  // A freed block, made inaccessible; its pages stay the pool's until GiveBack.
  void Retire(const void* block, size_t size);
  void GiveBack(const void* block, size_t size);

  bool Holds(const void* address) const;
  // The block whose pages hold `address`; null for none (a guard page or an unused one).
  const void* BlockAt(const void* address) const;
  // For an address on a page no block holds: the blocks on the nearest pages before and after
  // it that hold one, for the caller to tell which lies nearer; null where there is none.
  void Neighbours(const void* address, const void** before, const void** after) const;
  // How many bytes past its end were written, by the furthest changed byte of its pages after it.
  size_t WrittenPast(const void* block, size_t size) const;
  // How many bytes before its start were written, by the furthest changed byte before it.
  size_t WrittenBefore(const void* block) const;

 private:
  size_t DataPages(const void* block, size_t size) const;
  size_t FirstPage(const void* block) const;
  size_t PageOf(const void* address) const;
  bool Used(size_t page) const { return (used[page / 64] >> (page % 64)) & 1; }
  void Mark(size_t first, size_t count, bool taken, const void* owner);
  size_t FindRun(size_t from, size_t to, size_t count) const;

  char* base = nullptr;
  size_t pageSize = 0;
  size_t pages = 0;
  uint64_t* used = nullptr;       // a bit a page: the page holds a block or its guard
  const void** owners = nullptr;  // for each page, the block it holds; null for a guard
  size_t rover = 0;               // where the next search for room starts
};
