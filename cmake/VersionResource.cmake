# A Windows version resource for a binary, from the one template cmake/version.rc.in: the
# project's version, the binary's own file name and description, and the copyright line of
# LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_copyright REGEX "^Copyright " LIMIT_COUNT 1)

function(add_version_resource target file_name description)
  if(NOT WIN32)
    return()
  endif()
  set(VERSION_FILE_NAME ${file_name})
  set(VERSION_DESCRIPTION ${description})
  set(VERSION_COPYRIGHT ${license_copyright})
  get_filename_component(VERSION_INTERNAL_NAME ${file_name} NAME_WE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VERSION_FILE_TYPE 0x1)
  else()
    set(VERSION_FILE_TYPE 0x2)
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
