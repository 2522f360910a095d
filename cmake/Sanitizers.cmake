option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# vptr checks need type information that channel modules do not export.

if(SANITIZE)
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-sanitize=vptr
                      -fno-omit-frame-pointer)
  add_compile_options(${sanitizer_flags})
  add_link_options(${sanitizer_flags})
endif()

option(FUZZING "Build the fuzzing targets (with SANITIZE, under clang)" OFF)
if(FUZZING)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
