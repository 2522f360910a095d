// Pages straight from the system, for the guarded heap's blocks and its own tables, which must
// never come from the heap it watches.
#pragma once

#include <stddef.h>

size_t PageSize();
// Address space that no access reaches until made accessible; null when refused.
void* ReservePages(size_t bytes);
// Reserved pages made readable and writable (their bytes zero when first made so); false when
// the system refuses.
bool MakePagesAccessible(void* at, size_t bytes);
// Accessible pages made inaccessible again, their bytes dropped; they stay reserved.
void MakePagesInaccessible(void* at, size_t bytes);
// Accessible pages of their own, for a table; null when refused.
void* TakePages(size_t bytes);
void ReleasePages(void* at, size_t bytes);

// Whether `address` plainly lies outside every heap: in a loaded image or on this thread's stack.
bool OutsideEveryHeap(const void* address);
