// Windows only: the C runtime DLLs a module may import its C library from, by name, beside the
// API sets of the universal runtime that each watch adds for the functions it patches.
#pragma once

#define C_RUNTIME_LIBRARIES                                                                 \
  "msvcrt.dll", "ucrtbase.dll", "msvcr70.dll", "msvcr71.dll", "msvcr80.dll", "msvcr90.dll", \
      "msvcr100.dll", "msvcr110.dll", "msvcr120.dll"
