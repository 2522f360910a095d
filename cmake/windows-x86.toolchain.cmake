# 32-bit Windows in the MSVC C++ ABI, the ABI of the host library: clang for i686-pc-windows-msvc,
# linked by lld-link. Windows and C runtime headers come from Wine's development headers; import
# libraries are made from the project's own .def files (winrt/). There is no C++ standard library
# and no C runtime start-up code on this target: winrt/ supplies the little that is needed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# The clang to build with: clang++ unless CMAKE_CXX_COMPILER names another (clang++-19). The LLVM
# tools come from the same release where they can: the suffixed name (llvm-rc-19), then LLVM's
# own folder of that release, then the plain name.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER clang++)
endif()
find_program(clang_path NAMES ${CMAKE_CXX_COMPILER} NO_CACHE)
if(NOT clang_path)
  message(FATAL_ERROR "windows-x86: the compiler ${CMAKE_CXX_COMPILER} is missing (scripts/setup installs clang)")
endif()
execute_process(COMMAND ${clang_path} -dumpversion OUTPUT_VARIABLE clang_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+" clang_major "${clang_version}")

function(find_llvm_tool variable tool)
  find_program(${variable} NAMES ${tool}-${clang_major} ${tool}
               HINTS /usr/lib/llvm-${clang_major}/bin NO_CACHE)
  if(NOT ${variable})
    message(FATAL_ERROR "windows-x86: ${tool} is missing, as ${tool}-${clang_major} or ${tool} (scripts/setup installs it)")
  endif()
  set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()

# clang runs the linker by its plain name, from the folder given with -B.
find_program(LLD_LINK NAMES lld-link HINTS /usr/lib/llvm-${clang_major}/bin NO_CACHE)
if(NOT LLD_LINK)
  message(FATAL_ERROR "windows-x86: lld-link is missing (scripts/setup installs lld)")
endif()
get_filename_component(lld_link_dir ${LLD_LINK} DIRECTORY)
find_llvm_tool(CMAKE_AR llvm-ar)
find_llvm_tool(CMAKE_RC_COMPILER llvm-rc)
find_llvm_tool(LLVM_DLLTOOL llvm-dlltool)
find_llvm_tool(LLVM_READOBJ llvm-readobj)
find_llvm_tool(LLVM_OBJDUMP llvm-objdump)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER ${LLD_LINK})

set(WINE_INCLUDE_DIR /usr/include/wine/wine CACHE PATH "Wine's Windows and C runtime headers")

# Without a C runtime nothing links until winrt/ is built, so configure checks compile only.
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
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
