# channel_module_coverage(TARGET INTERFACE_TARGET)
#
# Builds the module TARGET for coverage-guided fuzzing: its own code counts its edges and notes
# the operands of its comparisons (of one byte and wider, switches, and its memcmp, strcmp and
# strncmp, which then go to the module's own), all kept in the module by a small runtime built
# into it without coverage, which hands them to the host through one export,
# ChannelModuleCoverage. The runtime defines every name the instrumentation asks for, so the
# module still links with every name resolved, and on Windows it imports nothing more.
# INTERFACE_TARGET gives the host interface headers (host/module_coverage.h).
set(CHANNEL_MODULE_COVERAGE_RUNTIME ${CMAKE_CURRENT_LIST_DIR}/module_coverage_runtime.cpp)

function(channel_module_coverage target interface_target)
  set(runtime ${target}_coverage_runtime)
  add_library(${runtime} OBJECT ${CHANNEL_MODULE_COVERAGE_RUNTIME})
  set_target_properties(${runtime} PROPERTIES
    CXX_STANDARD 17
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden)
  # Its loops must stay loops, not calls of the C runtime's memcmp.
  target_compile_options(${runtime} PRIVATE -fno-builtin)
  target_link_libraries(${runtime} PRIVATE ${interface_target})
  if(WIN32)
    target_compile_options(${runtime} PRIVATE -fno-exceptions -fno-rtti)
  endif()
  # Each case of a switch stays a branch of its own, an edge, not a load from a table.
  target_compile_options(${target} PRIVATE -fsanitize-coverage=inline-8bit-counters,trace-cmp
    -fno-jump-tables -fno-builtin-memcmp -fno-builtin-bcmp -fno-builtin-strcmp
    -fno-builtin-strncmp)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${runtime}>)
endfunction()
