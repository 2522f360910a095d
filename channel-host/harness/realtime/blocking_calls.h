// Native only: channel-host's own definitions of the C library's I/O and blocking functions,
// which take the place of the library's for the whole process and forward to it, noting the
// first one called on a thread while that thread watches.
#pragma once

void WatchBlockingCalls(bool watching);
// The first function called since the thread began watching, or null.
const char* FirstBlockingCall();
