# 32-bit Windows in the MSVC C++ ABI, the ABI of the host library: clang for i686-pc-windows-msvc,
# linked by lld-link. Windows and C runtime headers come from Wine's development headers; import
# libraries are made from the project's own .def files (winrt/). There is no C++ standard library
# and no C runtime start-up code on this target: winrt/ supplies the little that is needed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RC_COMPILER llvm-rc-14)
set(LLVM_DLLTOOL llvm-dlltool-14)
set(LLVM_READOBJ llvm-readobj-14)
set(LLVM_OBJDUMP llvm-objdump-14)

set(WINE_INCLUDE_DIR /usr/include/wine/wine CACHE PATH "Wine's Windows and C runtime headers")

# Without a C runtime nothing links until winrt/ is built, so configure checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND clang++ -print-resource-dir OUTPUT_VARIABLE clang_resource_dir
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
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld-link -nostdlib -Wl,/nodefaultlib -Wno-unused-command-line-argument")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld-link -nostdlib -Wl,/nodefaultlib -Wno-unused-command-line-argument")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
