// Export and import markers for the host library and for channel modules.
//
// These headers declare two kinds of thing, each marked:
//   HOST_INTERFACE  the host's interface: what the host library exports to channel modules, and
//                   all a module may call, derive from or take the address of.
//   VELTRANE_API    the stand-in host library's own, for its host programs and tests. The host
//                   has no such name: a module that calls one does not load there. The SDK's
//                   host library leaves these out, so such a module does not link against it,
//                   and `channel-host validate` names them in `binary-interface`.
// A class holding both kinds is marked HOST_INTERFACE_CLASS and its members one by one.
#pragma once

#if defined(_WIN32)
#define HOST_EXPORT __declspec(dllexport)
#define HOST_IMPORT __declspec(dllimport)
#define HOST_NOT_EXPORTED
#else
#define HOST_EXPORT __attribute__((visibility("default")))
#define HOST_IMPORT __attribute__((visibility("default")))
#define HOST_NOT_EXPORTED __attribute__((visibility("hidden")))
#endif

// The host library builds with VELTRANE_BUILDING_LIBRARY; modules and host programs import.
// VELTRANE_INTERFACE_ONLY builds the library that modules link against: the host's interface
// alone.
#if defined(VELTRANE_BUILDING_LIBRARY)
#define HOST_INTERFACE HOST_EXPORT
#if defined(VELTRANE_INTERFACE_ONLY)
#define VELTRANE_API HOST_NOT_EXPORTED
#else
#define VELTRANE_API HOST_EXPORT
#endif
#else
#define HOST_INTERFACE HOST_IMPORT
#define VELTRANE_API HOST_IMPORT
#endif

// A class whose members are marked one by one: its table of virtual operations and its type
// information are the host's natively; on Windows a module builds its own.
#if defined(_WIN32)
#define HOST_INTERFACE_CLASS
#else
#define HOST_INTERFACE_CLASS HOST_EXPORT
#endif
