// What a host relies on a module's calls to leave as they found it, taken at one moment: the
// floating-point control (the x87 control word and the SSE control bits, not their flags of
// what happened), the C library's locale and the working folder.
#pragma once

struct HostState {
  unsigned short x87Control;
  unsigned sseControl;
  char locale[160];
  char folder[512];

  static HostState Now();
  // What differs in `later`, as "the x87 control word went from 0x037f to 0x0b7f", or false.
  bool Differs(const HostState& later, char* what, unsigned long whatSize) const;
};
