// msvcrt.dll's own heap operators (its malloc and free, giving null when the heap has none),
// imported by address alone so that ours keep their names. Ours take and free through them, so
// that a host watching a module's imports tells new, new[], delete and delete[] from malloc/free.
#pragma once

#include <stddef.h>

typedef void*(__cdecl* RuntimeTake)(size_t);
typedef void(__cdecl* RuntimeGive)(void*);

extern "C" const RuntimeTake runtimeNew __asm__("__imp_??2@YAPAXI@Z");
extern "C" const RuntimeTake runtimeNewArray __asm__("__imp_??_U@YAPAXI@Z");
extern "C" const RuntimeGive runtimeDelete __asm__("__imp_??3@YAXPAX@Z");
extern "C" const RuntimeGive runtimeDeleteArray __asm__("__imp_??_V@YAXPAX@Z");
