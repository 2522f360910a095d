# What `cmake --install` lays out, in two components, and the packages CPack makes of it:
#   module/  the channel module and, on Windows, its PDB: what a host user copies (module)
#   tools/   channel-host and the stand-in host library it runs modules on (tools)
#   sdk/     what authors of channel modules build with (tools, sdk/CMakeLists.txt)
# README.md (the package's own, cmake/PackageReadme.cmake), LICENSE and CHANGELOG.md come with
# either component.
set_target_properties(channel-host PROPERTIES INSTALL_RPATH "$ORIGIN")
# The module's own import library is of no use to anyone: it stays out of both components.
install(TARGETS clearscreen RUNTIME DESTINATION module COMPONENT module
                            LIBRARY DESTINATION module COMPONENT module
                            ARCHIVE DESTINATION lib COMPONENT unused EXCLUDE_FROM_ALL)
# channel-host is installed with the SDK's targets (sdk/CMakeLists.txt). The stand-in library's
# import library is not for modules: they link against the SDK's.
install(TARGETS veltrane RUNTIME DESTINATION tools COMPONENT tools
                         LIBRARY DESTINATION tools COMPONENT tools
                         ARCHIVE DESTINATION lib COMPONENT unused EXCLUDE_FROM_ALL)
if(WIN32)
  install(FILES $<TARGET_PDB_FILE:clearscreen> DESTINATION module COMPONENT module)
  install(FILES $<TARGET_PDB_FILE:channel-host> $<TARGET_PDB_FILE:veltrane> DESTINATION tools
          COMPONENT tools)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/PackageReadme.cmake)
foreach(component module tools)
  install(FILES ${PACKAGE_README} LICENSE CHANGELOG.md DESTINATION . COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME ClearScreen)
set(CPACK_PACKAGE_VENDOR "The ClearScreen developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ClearScreen channel module and tools for testing channel modules")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_COMPONENTS_ALL module tools)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)  # one package holds both
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)  # the one folder is cmake/repack.py's
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

# Packages of one commit are the same bytes wherever and whenever they are made: every entry
# carries the commit's time (cmake/package-repack.cmake).
execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT commit_time)
  set(commit_time 315532800)  # 1980-01-01, the first time a ZIP file can hold
endif()
set(CPACK_PACKAGE_FILE_TIME ${commit_time})
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CPACK_PYTHON ${Python3_EXECUTABLE})
set(CPACK_REPACK_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/repack.py)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-repack.cmake
                             ${PROJECT_SOURCE_DIR}/cmake/package-checksums.cmake)

# The release build also makes the Windows package, from a Windows build tree of its own, and
# puts the Windows parts into the Linux package too, so that a Linux author builds and checks the
# DLL from that package alone (cmake/release-package-config.cmake).
if(RELEASE_WINDOWS_TREE)
  set(CPACK_GENERATOR TGZ ZIP)
  set(CPACK_WINDOWS_TREE ${RELEASE_WINDOWS_TREE})
  set(CPACK_NATIVE_TREE ${CMAKE_BINARY_DIR})
  set(CPACK_NATIVE_README ${PACKAGE_README})
  set(CPACK_README_OF_BOTH_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/package-readme-of-both.cmake)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/release-package-config.cmake)
  # A make run from a make rule shares its jobserver only when the rule names $(MAKE); through
  # `cmake --build` it would run alone and say "jobserver unavailable".
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_windows_tree $(MAKE) -C ${RELEASE_WINDOWS_TREE} clearscreen channel-host)
  else()
    set(build_windows_tree ${CMAKE_COMMAND} --build ${RELEASE_WINDOWS_TREE} --target clearscreen
                           channel-host)
  endif()
  add_custom_target(windows_release_tree ALL
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${RELEASE_WINDOWS_TREE}
            -G ${CMAKE_GENERATOR}
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/windows-x86.toolchain.cmake
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON
    COMMAND ${build_windows_tree}
    COMMENT "The Windows build tree of the release"
    VERBATIM)
endif()

include(CPack)
