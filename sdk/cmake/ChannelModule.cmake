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

# add_channel_fuzz_target(NAME MODULE_TARGET)
#
# Natively, a fuzzing engines' target NAME for the module MODULE_TARGET (made with
# add_channel_module): an executable whose LLVMFuzzerTestOneInput runs an input as a sequence of
# host calls on the module, with the rules of `channel-host fuzz` after every step, and whose
# LLVMFuzzerCustomMutator changes whole steps. It runs a copy of the module built with the
# engine's coverage (NAME-module), from the folder NAME lies in, ${CMAKE_CURRENT_BINARY_DIR}/NAME/,
# with the stand-in host library beside both. CHANNEL_FUZZ_ENGINE is how the target links its
# engine (libFuzzer's -fsanitize=fuzzer by default; a service's $LIB_FUZZING_ENGINE) and
# CHANNEL_FUZZ_COVERAGE how the module's copy is instrumented.
set(CHANNEL_FUZZ_ENGINE "-fsanitize=fuzzer" CACHE STRING
    "How a channel fuzz target links its fuzzing engine")
set(CHANNEL_FUZZ_COVERAGE "-fsanitize=fuzzer-no-link" CACHE STRING
    "How a channel fuzz target's copy of the module is instrumented")

function(add_channel_fuzz_target name module)
  if(WIN32)
    message(FATAL_ERROR "add_channel_fuzz_target(${name}): fuzzing engines' targets are native")
  endif()
  if(NOT TARGET ${module})
    message(FATAL_ERROR "add_channel_fuzz_target(${name}): ${module} is not a target")
  endif()
  get_target_property(sources ${module} SOURCES)
  get_target_property(source_dir ${module} SOURCE_DIR)
  get_target_property(file_name ${module} OUTPUT_NAME)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(absolute_sources)
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    list(APPEND absolute_sources ${source})
  endforeach()

  # The module again, instrumented; its coverage calls are the target's, so it is linked
  # without -z defs.
  add_library(${name}-module MODULE ${absolute_sources})
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_LIBRARIES
                   CXX_STANDARD CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
    get_target_property(value ${module} ${property})
    if(value)
      set_property(TARGET ${name}-module PROPERTY ${property} "${value}")
    endif()
  endforeach()
  separate_arguments(coverage NATIVE_COMMAND "${CHANNEL_FUZZ_COVERAGE}")
  target_compile_options(${name}-module PRIVATE ${coverage})
  set_target_properties(${name}-module PROPERTIES PREFIX "" OUTPUT_NAME ${file_name} SUFFIX .so
                        LIBRARY_OUTPUT_DIRECTORY ${folder} SKIP_BUILD_RPATH ON)

  set(entry ${CMAKE_CURRENT_BINARY_DIR}/${name}-module-file.cpp)
  file(CONFIGURE OUTPUT ${entry} CONTENT
       "// The module the target runs, beside it.\nextern const char ChannelFuzzModuleFile[];\nconst char ChannelFuzzModuleFile[] = \"${file_name}.so\";\n")
  add_executable(${name} ${entry})
  separate_arguments(engine NATIVE_COMMAND "${CHANNEL_FUZZ_ENGINE}")
  # The module's coverage calls are answered by the engine's runtime in the target.
  target_link_options(${name} PRIVATE ${engine} -rdynamic)
  target_link_libraries(${name} PRIVATE ChannelSDK::fuzz_runner)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder}
                        BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  add_dependencies(${name} ${name}-module)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CHANNEL_SDK_HOST_LIBRARY_WHOLE} ${folder}/
    COMMENT "The stand-in host library beside ${name}")
endfunction()
