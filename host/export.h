// Export and import markers for the host library and for channel modules.
#pragma once

#if defined(_WIN32)
#define HOST_EXPORT __declspec(dllexport)
#define HOST_IMPORT __declspec(dllimport)
#else
#define HOST_EXPORT __attribute__((visibility("default")))
#define HOST_IMPORT __attribute__((visibility("default")))
#endif

// The host library builds with VELTRANE_BUILDING_LIBRARY; modules and host programs import.
#if defined(VELTRANE_BUILDING_LIBRARY)
#define VELTRANE_API HOST_EXPORT
#else
#define VELTRANE_API HOST_IMPORT
#endif
