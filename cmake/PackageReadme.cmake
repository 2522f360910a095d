# The packages' README, for whoever unpacks one: installing the module, checking it, channel-host,
# and writing a module with the SDK, naming only what that package holds (the project's own
# README is for the source tree). Made from package-readme.md.in with this package's words: the
# ZIP's (Windows), the tar.gz's, and, for the release, the tar.gz that also carries the Windows
# parts (RELEASE_WINDOWS_TREE), so that one package builds and checks both sides.
get_target_property(module_name clearscreen OUTPUT_NAME)
set(dll module/${module_name}.dll)
set(so module/${module_name}.so)
if(WIN32)
  set(package_sides windows)
elseif(RELEASE_WINDOWS_TREE)
  set(package_sides native windows)
else()
  set(package_sides native)
endif()

# What each side's parts are, in the table of what the package holds.
set(windows_layout [=[
| `@dll@` | the channel module: what the host needs |
| `module/@module_name@.pdb` | its debug information, for crash reports |
| `tools/channel-host.exe`, `tools/channel-host.pdb` | the command-line host@windows_host_words@ |
| `tools/Veltrane.dll`, `tools/Veltrane.pdb` | the stand-in host library it runs modules on |]=])
set(native_layout [=[
| `@so@` | the channel module, built for the native stand-in host |
| `tools/channel-host` | the command-line host |
| `tools/libVeltrane.so` | the stand-in host library it runs modules on |]=])
set(windows_install [=[
Copy `@dll@` (and, if you like, its `.pdb`, for crash reports) into the folder from which the
host loads its channel modules, under exactly that name. It needs only the host's own
`Veltrane.dll`, `KERNEL32.dll` and `msvcrt.dll`; its version resource (the file's properties on
Windows) says @PROJECT_VERSION@. Do not copy `tools/Veltrane.dll` there: that is the stand-in
host library that `tools/channel-host.exe` runs modules on, and the host has its own.]=])
set(wine_notes [=[
On Windows leave out `wine`. Under Wine:

- Wine keeps its Windows in a prefix, the folder `WINEPREFIX` names (`~/.wine` when unset); one
  of the checks' own keeps them apart from anything else: `export WINEPREFIX=$PWD/wine-prefix`.
- Make the prefix once, `wine wineboot -i`, before the first check: otherwise Wine makes it then,
  and its messages run into the check's output.
- The checks that draw need an X display: without `DISPLAY` they are skipped, which fails the
  run unless `--allow-skips` is given. `Xvfb :9 &`, then `export DISPLAY=:9`, gives one.
- `channel-host.exe` ends every line it writes in CR LF, as Windows programs do: `grep ' pass$'`
  finds nothing in its output until `tr -d '\r'` makes plain lines of it.
- `sdk/lib/cmake/ChannelSDK/run-under-wine.sh PREFIX PROGRAM ARGUMENTS...` does all of this: it
  makes the prefix PREFIX on first use, runs on an Xvfb of its own when `DISPLAY` is unset, and
  gives plain lines. However it ends (Ctrl-C, a kill), it stops the program, the prefix's Wine
  processes and its own Xvfb, and leaves a display it was given running.

What `channel-host.exe` starts runs with Wine's debug output off unless you set `WINEDEBUG`. On
Debian, after `dpkg --add-architecture i386`, Wine needs `wine`, `wine32:i386`, `xvfb`,
`libgl1:i386`, `libglx-mesa0:i386`, `libgl1-mesa-dri:i386` and `libvulkan1:i386`, without which
Wine writes `err:vulkan:wine_vk_init Failed to load libvulkan.so.1` for every process that makes
a device.]=])

if(package_sides STREQUAL "windows")
  set(PACKAGE_FILE ClearScreen-${PROJECT_VERSION}-win32.zip)
  set(PACKAGE_FOLDER ClearScreen-${PROJECT_VERSION}-win32)
  set(windows_host_words "")
  set(PACKAGE_LAYOUT "${windows_layout}")
  set(PACKAGE_INSTALL "${windows_install}")
  set(HOST "wine tools/channel-host.exe")
  set(PACKAGE_CHECK_COMMANDS "wine tools/channel-host.exe validate ${dll}")
  set(PACKAGE_CHECK_NOTES "${wine_notes}")
  set(PACKAGE_SDK_PARTS "the Windows one: `sdk/lib/Veltrane.lib`, the module runtime `sdk/lib/ChannelModuleRuntime.lib` and `sdk/include/runtime/new`")
  set(PACKAGE_SDK_NEEDS "`clang`, `lld`, `llvm`, `libwine-dev` and `cmake`, and Wine (above) to check what it builds")
  set(PACKAGE_SIDES "the Windows DLL, checked under Wine")
  set(MAIN_SIDE windows-x86)
  set(MODULE_SUFFIX .dll)
  set(PACKAGE_BUILD_COMMANDS [=[
   cmake -S MyModule -B MyModule/build/windows-x86 -DCMAKE_PREFIX_PATH=$PWD/sdk \
         -DCMAKE_TOOLCHAIN_FILE=$PWD/sdk/lib/cmake/ChannelSDK/windows-x86.toolchain.cmake]=])
else()
  set(PACKAGE_FILE ClearScreen-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
  set(PACKAGE_FOLDER ClearScreen-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(HOST tools/channel-host)
  set(MAIN_SIDE native)
  set(MODULE_SUFFIX .so)
  set(PACKAGE_BUILD_COMMANDS [=[
   cmake -S MyModule -B MyModule/build/native -DCMAKE_PREFIX_PATH=$PWD/sdk]=])
  set(native_check "tools/channel-host validate ${so}")
  set(native_install [=[
This package's `@so@` is the same source built for the native stand-in host, to check it and
modules like it on Linux: it is not for the host.]=])
  if(package_sides STREQUAL "native")
    set(PACKAGE_LAYOUT "${native_layout}")
    set(PACKAGE_INSTALL "The host runs on Windows and loads the DLL of the Windows package,
`ClearScreen-@PROJECT_VERSION@-win32.zip`. ${native_install}")
    set(PACKAGE_CHECK_COMMANDS "${native_check}")
    set(PACKAGE_CHECK_NOTES "The checks run natively, on the stand-in host; they need nothing else.")
    set(PACKAGE_SDK_PARTS "the native one: `sdk/lib/libVeltrane.so`")
    set(PACKAGE_SDK_NEEDS "`clang` and `cmake`")
    set(PACKAGE_SIDES "the native module")
  else()
    set(windows_host_words ", for Windows: to check the DLL under Wine")
    set(PACKAGE_LAYOUT "${windows_layout}\n${native_layout}")
    set(PACKAGE_INSTALL "${windows_install}\n\n${native_install}")
    set(PACKAGE_CHECK_COMMANDS "${native_check}\nwine tools/channel-host.exe validate ${dll}")
    set(PACKAGE_CHECK_NOTES "The first checks the native build, natively; the second the DLL the host loads.

${wine_notes}")
    set(PACKAGE_SDK_PARTS "the native one, `sdk/lib/libVeltrane.so`, and the Windows one, `sdk/lib/Veltrane.lib`, the module runtime `sdk/lib/ChannelModuleRuntime.lib` and `sdk/include/runtime/new`")
    set(PACKAGE_SDK_NEEDS "`clang`, `lld`, `llvm`, `libwine-dev` and `cmake`, and Wine (above) to check the DLLs it builds")
    set(PACKAGE_SIDES "the native module and the Windows DLL, checked under Wine")
  endif()
endif()
string(APPEND PACKAGE_LAYOUT [=[

| `sdk/` | the SDK, for authors of channel modules |
| `README.md`, `LICENSE`, `CHANGELOG.md` | this text, the licence, what changed in each release |]=])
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
