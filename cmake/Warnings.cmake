option(WARNINGS_AS_ERRORS "Fail the build on any compiler warning" ON)

# Every target of the project compiles with the same warnings.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
  if(WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
