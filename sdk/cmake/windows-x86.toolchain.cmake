# Channel modules for the host on Windows: 32-bit, in the MSVC C++ ABI of the host library, built
# on Debian with any of its clang releases (clang++ unless CMAKE_CXX_COMPILER names another, as
# clang++-19) and linked by lld-link. Windows and C runtime headers come from Wine's development
# headers (the Debian package libwine-dev). There is no C++ standard library and no C runtime
# start-up code on this target: the SDK's runtime library supplies what a module needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# The LLVM tools come from the compiler's release where they can: the suffixed name
# (llvm-ar-19), then LLVM's own folder of that release, then the plain name.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER clang++)
endif()
find_program(clang_path NAMES ${CMAKE_CXX_COMPILER} NO_CACHE)
if(NOT clang_path)
  message(FATAL_ERROR "windows-x86: the compiler ${CMAKE_CXX_COMPILER} is missing (Debian package clang)")
endif()
execute_process(COMMAND ${clang_path} -dumpversion OUTPUT_VARIABLE clang_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+" clang_major "${clang_version}")

function(find_llvm_tool variable tool)
  find_program(${variable} NAMES ${tool}-${clang_major} ${tool}
               HINTS /usr/lib/llvm-${clang_major}/bin NO_CACHE)
  if(NOT ${variable})
    message(FATAL_ERROR "windows-x86: ${tool} is missing, as ${tool}-${clang_major} or ${tool} (Debian package llvm)")
  endif()
  set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()

# clang runs the linker by its plain name, from the folder given with -B.
find_program(LLD_LINK NAMES lld-link HINTS /usr/lib/llvm-${clang_major}/bin NO_CACHE)
if(NOT LLD_LINK)
  message(FATAL_ERROR "windows-x86: lld-link is missing (Debian package lld)")
endif()
get_filename_component(lld_link_dir ${LLD_LINK} DIRECTORY)
find_llvm_tool(CMAKE_AR llvm-ar)
find_llvm_tool(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
# The build the host loads, optimised with debug information (a .pdb), unless one is chosen:
# CMake's platform file sets its own default, Debug, after the toolchain file, but not over a
# build type already in the cache.
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Debug, Release, RelWithDebInfo or MinSizeRel")
set(CMAKE_LINKER ${LLD_LINK})

set(WINE_INCLUDE_DIR /usr/include/wine/wine CACHE PATH "Wine's Windows and C runtime headers")
foreach(header windows/windows.h windows/d3d9.h msvcrt/stdlib.h)
  if(NOT EXISTS ${WINE_INCLUDE_DIR}/${header})
    message(FATAL_ERROR "windows-x86: Wine's headers are missing (no ${WINE_INCLUDE_DIR}/${header}): "
                        "install the Debian package libwine-dev, or set WINE_INCLUDE_DIR")
  endif()
endforeach()

# Without a C runtime nothing links until a runtime library is there, so configure checks
# compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND ${clang_path} -print-resource-dir OUTPUT_VARIABLE clang_resource_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE)

# clang treats these as builtins on this target; Wine's winnt.h defines them inline.
set(wine_builtin_renames)
foreach(builtin _InterlockedAnd64 _InterlockedCompareExchangePointer _InterlockedExchangeAdd64
                _InterlockedExchangePointer _InterlockedIncrement64 _InterlockedDecrement64
                _InterlockedOr64 _InterlockedXor64 _InterlockedExchange64)
  string(APPEND wine_builtin_renames " -D${builtin}=wine${builtin}")
endforeach()

set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc -isystem ${clang_resource_dir}/include -isystem ${WINE_INCLUDE_DIR}/msvcrt \
-isystem ${WINE_INCLUDE_DIR}/windows -fno-exceptions -fno-rtti -msse2 -mfpmath=sse \
-D_NO_CRT_STDIO_INLINE -DWIN32_LEAN_AND_MEAN -DNOMINMAX${wine_builtin_renames}")
set(linker_flags "-fuse-ld=lld-link -B${lld_link_dir} -nostdlib -Wl,/nodefaultlib -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${linker_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${linker_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${linker_flags}")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
