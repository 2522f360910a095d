# Read by CPack once per generator of the release: the ZIP is made from the Windows build tree;
# the tar.gz from both trees, the Windows one first, with the native tree's README, which names
# the parts of both (cmake/package-readme-of-both.cmake).
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_WINDOWS_TREE};ClearScreen;ALL;/")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win32")
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CPACK_WINDOWS_TREE};ClearScreen;ALL;/;${CPACK_NATIVE_TREE};ClearScreen;ALL;/")
  set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_README_OF_BOTH_SCRIPT})
endif()
