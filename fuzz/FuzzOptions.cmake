# Compiler settings of the fuzzing build (DTM_FUZZ=ON), included by the top-level
# CMakeLists.txt before any library is defined, so that the libraries the
# harnesses link are built with coverage instrumentation and sanitizers too.
#
# Libraries get -fsanitize=fuzzer-no-link (coverage for libFuzzer, no main);
# only the harness programs link the fuzzer runtime (see dtm_add_fuzzer).
# _GLIBCXX_ASSERTIONS adds the standard library's bounds and precondition
# checks, so that an out-of-range index into a container is a finding too.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "DTM_FUZZ needs clang (configure with CC=clang CXX=clang++); "
                      "the C++ compiler is ${CMAKE_CXX_COMPILER_ID}")
endif()
if(NOT DTM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DTM_FUZZ brings its own sanitizers; leave DTM_SANITIZE empty")
endif()

set(DTM_FUZZ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${DTM_FUZZ_SANITIZERS}
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only
                    -D_GLIBCXX_ASSERTIONS)
add_link_options(-fsanitize=${DTM_FUZZ_SANITIZERS})
