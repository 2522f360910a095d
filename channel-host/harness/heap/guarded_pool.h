// A bounded pool of pages in which every block ends against an inaccessible page, so that a
// write past its end faults at once; the slack that alignment leaves between a block's end and
// that page holds a pattern, so that a write into it shows when the block is freed. A freed
// block's pages are made inaccessible, and stay so until given back. Callers serialise access.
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

  // A block of `size` bytes, aligned as asked, or null when it does not fit (too large, or no
  // room left).
  void* Take(size_t size, size_t alignment);
  // A freed block, made inaccessible; its pages stay the pool's until GiveBack.
  void Retire(const void* block, size_t size, size_t alignment);
  void GiveBack(const void* block, size_t size, size_t alignment);

  bool Holds(const void* address) const;
  // The block whose pages, or whose guard page, hold `address`; null for none.
  const void* BlockAt(const void* address) const;
  // How many bytes past its end were written, by the furthest changed byte of its slack.
  size_t WrittenPast(const void* block, size_t size, size_t alignment) const;

 private:
  size_t Span(size_t size, size_t alignment) const;
  size_t DataPages(size_t size, size_t alignment) const;
  size_t FirstPage(const void* block, size_t size, size_t alignment) const;
  bool Used(size_t page) const { return (used[page / 64] >> (page % 64)) & 1; }
  void Mark(size_t first, size_t count, const void* owner);
  size_t FindRun(size_t from, size_t to, size_t count) const;

  char* base = nullptr;
  size_t pageSize = 0;
  size_t pages = 0;
  uint64_t* used = nullptr;       // a bit a page: the page holds a block or its guard
  const void** owners = nullptr;  // for each page, the block it holds or guards
  size_t rover = 0;               // where the next search for room starts
};
