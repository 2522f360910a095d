# add_channel_module(TARGET GUID SOURCES source... [NO_VALIDATE])
#
# A channel module: a library named after its type GUID (GUID.dll on Windows, GUID.so natively),
# as the host finds modules, built as the host's ABI needs (C++17; on Windows 32-bit, the MSVC
# C++ ABI, no exceptions, no RTTI, the SDK's runtime) and, with no build type chosen, optimised
# with debug information, linked against the host's interface alone, and a CTest test
# TARGET_validate that runs `channel-host validate` on it (under Wine, in a prefix of its own,
# for the Windows target). NO_VALIDATE leaves the test out.
#
# With CHANNEL_MODULE_COVERAGE on, the module is built for coverage-guided fuzzing
# (ChannelModuleCoverage.cmake): `channel-host fuzz` then follows what its runs reach. A build to
# fuzz, not to ship: its counters slow every call a little.
set(CHANNEL_SDK_WINE_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
option(CHANNEL_MODULE_COVERAGE "Build channel modules with edge and comparison coverage for fuzz" OFF)
include(${CMAKE_CURRENT_LIST_DIR}/ChannelModuleCoverage.cmake)

function(add_channel_module target guid)
  cmake_parse_arguments(PARSE_ARGV 2 module "NO_VALIDATE" "" "SOURCES")
  # CMake's expressions have no counted repeats.
  string(REPEAT "[0-9A-F]" 4 hex4)
  if(NOT guid MATCHES "^${hex4}${hex4}-${hex4}-${hex4}-${hex4}-${hex4}${hex4}${hex4}$")
    message(FATAL_ERROR "add_channel_module(${target}): \"${guid}\" is not a type GUID as the "
                        "host names module files (upper-case hexadecimal, 8-4-4-4-12)")
  endif()
  if(NOT module_SOURCES)
    message(FATAL_ERROR "add_channel_module(${target}): no SOURCES")
  endif()
  if(WIN32 AND NOT CMAKE_CXX_COMPILER_TARGET MATCHES "^i686-pc-windows-msvc")
    message(FATAL_ERROR "add_channel_module(${target}): the host's Windows ABI is 32-bit MSVC; "
                        "configure with the SDK's toolchain file windows-x86.toolchain.cmake")
  endif()

  add_library(${target} MODULE ${module_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${guid}
    CXX_STANDARD 17
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE ChannelSDK::host_library)
  if(CHANNEL_MODULE_COVERAGE)
    channel_module_coverage(${target} ChannelSDK::host_interface)
  endif()
  # With no build type chosen, the module is built as the host will load it: optimised, with
  # debug information (the Windows toolchain file makes that the default build type itself).
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    separate_arguments(release_flags NATIVE_COMMAND "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
    target_compile_options(${target} PRIVATE ${release_flags})
  endif()
  if(WIN32)
    set_target_properties(${target} PROPERTIES SUFFIX .dll)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
    target_link_libraries(${target} PRIVATE ChannelSDK::runtime)
  else()
    set_target_properties(${target} PROPERTIES SUFFIX .so SKIP_BUILD_RPATH ON)
    # A name the host's interface lacks fails here, not when the host loads the module; the
    # module takes the host library from the process that loads it.
    target_link_options(${target} PRIVATE LINKER:-z,defs)
  endif()

  if(NOT module_NO_VALIDATE)
    set(validate $<TARGET_FILE:ChannelSDK::channel-host> validate $<TARGET_FILE:${target}>)
    if(WIN32)
      add_test(NAME ${target}_validate
               COMMAND ${CHANNEL_SDK_WINE_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/${target}-wine-prefix
                       ${validate})
    else()
      add_test(NAME ${target}_validate COMMAND ${validate})
    endif()
  endif()
endfunction()
