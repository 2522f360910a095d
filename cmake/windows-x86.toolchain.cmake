# 32-bit Windows in the MSVC C++ ABI, the ABI of the host library: the SDK's toolchain for
# channel modules, and the LLVM tools the project's own build uses besides (import libraries
# from the .def files in winrt/, the runtime library merged with them, the binary checks).
include(${CMAKE_CURRENT_LIST_DIR}/../sdk/cmake/windows-x86.toolchain.cmake)
find_llvm_tool(LLVM_DLLTOOL llvm-dlltool)
find_llvm_tool(LLVM_LIB llvm-lib)
find_llvm_tool(LLVM_READOBJ llvm-readobj)
find_llvm_tool(LLVM_OBJDUMP llvm-objdump)
