option(WARNINGS_AS_ERRORS "Fail the build on any compiler warning" ON)

# Every target of the project compiles with the same warnings.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
  if(WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A shared library names every symbol it needs at link time, not at load. Sanitized libraries
# take the sanitizer runtime from the program that loads them.
function(strict_shared_linking target)
  if(NOT WIN32 AND NOT SANITIZE)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()
