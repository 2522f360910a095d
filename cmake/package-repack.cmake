# CPack, after it packs: each package made again from its staged files by cmake/repack.py, so
# that a package of one commit holds the same bytes wherever and whenever it is made, and all of
# it under one folder named after the package.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "^(.*)\\.(zip|tar\\.gz)$")
    continue()
  endif()
  get_filename_component(top ${CMAKE_MATCH_1} NAME)
  execute_process(COMMAND ${CPACK_PYTHON} ${CPACK_REPACK_SCRIPT} ${CMAKE_MATCH_1} ${package}
                          ${CPACK_PACKAGE_FILE_TIME} ${top}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
