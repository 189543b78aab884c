# Compiler settings of the fuzzing harnesses (DTM_FUZZ=ON), included by the top-level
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
# With DTM_SANITIZE=address the harnesses are built inside the sanitizer build
# of the whole tree (scripts/test): its libraries then carry the coverage too,
# and the tests and benchmarks are built beside the harnesses. Without a
# sanitizer set, only the harnesses and what they link are built.
if(DTM_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=fuzzer-no-link -D_GLIBCXX_ASSERTIONS)
elseif(DTM_SANITIZE STREQUAL "")
  set(DTM_FUZZ_SANITIZERS address,undefined)
  add_compile_options(-fsanitize=fuzzer-no-link,${DTM_FUZZ_SANITIZERS}
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only
                      -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${DTM_FUZZ_SANITIZERS})
else()
  message(FATAL_ERROR "DTM_FUZZ builds with DTM_SANITIZE=address or with no sanitizer set, "
                      "not with DTM_SANITIZE=${DTM_SANITIZE}")
endif()
# Only the harnesses need the coverage: the test and benchmark programs compile
# without it (DTM_TEST_COMPILE_OPTIONS comes after these options).
set(DTM_FUZZ_TEST_OPTIONS -fno-sanitize=fuzzer-no-link)
