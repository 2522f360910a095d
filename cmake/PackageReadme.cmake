# The packages' README, for whoever unpacks one: installing the module, checking it, channel-host,
# and writing a module with the SDK, naming only what that package holds (the project's own
# README is for the source tree). Made from package-readme.md.in with this platform's words.
get_target_property(module_name clearscreen OUTPUT_NAME)
if(WIN32)
  set(PACKAGE_FILE ClearScreen-${PROJECT_VERSION}-win32.zip)
  set(MODULE_SUFFIX .dll)
  set(MODULE module/${module_name}.dll)
  set(HOST "wine tools/channel-host.exe")
  set(PACKAGE_LAYOUT [=[
| `module/@module_name@.dll` | the channel module: what the host needs |
| `module/@module_name@.pdb` | its debug information, for crash reports |
| `tools/channel-host.exe`, `tools/channel-host.pdb` | the command-line host |
| `tools/Veltrane.dll`, `tools/Veltrane.pdb` | the stand-in host library it runs modules on |
| `sdk/` | the SDK, for authors of channel modules |
| `README.md`, `LICENSE`, `CHANGELOG.md` | this text, the licence, what changed in each release |]=])
  set(PACKAGE_INSTALL [=[
Copy `@MODULE@` (and, if you like, its `.pdb`, for crash reports) into the folder from which the
host loads its channel modules, under exactly that name. It needs only the host's own
`Veltrane.dll`, `KERNEL32.dll` and `msvcrt.dll`; its version resource (the file's properties on
Windows) says @PROJECT_VERSION@. Do not copy `tools/Veltrane.dll` there: that is the stand-in
host library that `tools/channel-host.exe` runs modules on, and the host has its own.]=])
  set(PACKAGE_CHECK_NOTES [=[
On Windows leave out `wine`. Under Wine the checks that draw need an X display: without
`DISPLAY` they are skipped, which fails the run unless `--allow-skips` is given (`Xvfb :9 &`,
then `DISPLAY=:9`, gives one). What `channel-host.exe` starts runs with Wine's debug output off
unless you set `WINEDEBUG`. On Debian, after `dpkg --add-architecture i386`, Wine needs `wine`,
`wine32:i386`, `xvfb`, `libgl1:i386`, `libglx-mesa0:i386`, `libgl1-mesa-dri:i386` and
`libvulkan1:i386`, without which Wine writes `err:vulkan:wine_vk_init Failed to load
libvulkan.so.1` for every process that makes a device.]=])
  set(PACKAGE_SDK_NEEDS ", and Wine (above) to check what it builds")
  set(PACKAGE_CTEST_WHERE
      " under Wine, in a Wine prefix of its own in the build folder, on the display in `DISPLAY` or an Xvfb of its own")
  set(PACKAGE_BUILD_COMMANDS [=[
   cmake -S my-module -B my-module-build -DCMAKE_PREFIX_PATH=$PWD/sdk \
         -DCMAKE_TOOLCHAIN_FILE=$PWD/sdk/lib/cmake/ChannelSDK/windows-x86.toolchain.cmake]=])
else()
  set(PACKAGE_FILE ClearScreen-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
  set(MODULE_SUFFIX .so)
  set(MODULE module/${module_name}.so)
  set(HOST tools/channel-host)
  set(PACKAGE_LAYOUT [=[
| `module/@module_name@.so` | the channel module, built for the native stand-in host |
| `tools/channel-host` | the command-line host |
| `tools/libVeltrane.so` | the stand-in host library it runs modules on |
| `sdk/` | the SDK, for authors of channel modules (native ones, to check them) |
| `README.md`, `LICENSE`, `CHANGELOG.md` | this text, the licence, what changed in each release |]=])
  set(PACKAGE_INSTALL [=[
The host runs on Windows and loads the DLL of the Windows package,
`ClearScreen-@PROJECT_VERSION@-win32.zip`. This package's module,
`@MODULE@`, is the same source built for the native stand-in
host, to check it and modules like it on Linux: it is not for the host.]=])
  set(PACKAGE_CHECK_NOTES "The checks run natively, on the stand-in host; they need nothing else.")
  set(PACKAGE_SDK_NEEDS "")
  set(PACKAGE_CTEST_WHERE " natively")
  set(PACKAGE_BUILD_COMMANDS [=[
   cmake -S my-module -B my-module-build -DCMAKE_PREFIX_PATH=$PWD/sdk]=])
endif()
foreach(part PACKAGE_LAYOUT PACKAGE_INSTALL)
  string(CONFIGURE "${${part}}" ${part} @ONLY)
endforeach()
# The rules fuzz checks, mapped to validate's checks: the guide's table, kept there alone.
set(module_guide ${PROJECT_SOURCE_DIR}/sdk/module-guide.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${module_guide})
file(READ ${module_guide} guide)
string(REGEX MATCH "<!-- fuzz rules:[^\n]*\n(.*)<!-- end of fuzz rules -->" found "${guide}")
if(NOT found)
  message(FATAL_ERROR "${module_guide} has no table of fuzz rules between its marks")
endif()
set(PACKAGE_FUZZ_RULES "${CMAKE_MATCH_1}")
set(PACKAGE_README ${CMAKE_BINARY_DIR}/package/README.md)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package-readme.md.in ${PACKAGE_README} @ONLY)
