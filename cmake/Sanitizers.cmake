# Checked builds: AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer on every
# target, stopping at the first report; and libFuzzer targets over the same checks (clang only).
#
#   KELVO_SANITIZE        every target built with -fsanitize=address,undefined
#   KELVO_BUILD_FUZZERS   also the fuzz targets under fuzz/ (implies KELVO_SANITIZE; needs clang)
#
# scripts/sanitize.sh and scripts/fuzz.sh configure and run these builds.

option(KELVO_SANITIZE "Build everything with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KELVO_BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (clang; implies KELVO_SANITIZE)" OFF)

if(KELVO_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KELVO_BUILD_FUZZERS needs clang (libFuzzer): configure with CXX=clang++")
endif()

if(KELVO_SANITIZE OR KELVO_BUILD_FUZZERS)
  # No recovery: the first report ends the program with a failure, so that CTest sees it.
  # Frame pointers and line tables keep the reports' stacks readable at -O2.
  set(KELVO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${KELVO_SANITIZER_FLAGS} -g1)
  add_link_options(${KELVO_SANITIZER_FLAGS})
endif()

if(KELVO_BUILD_FUZZERS)
  # Coverage feedback from every library; the fuzz targets link libFuzzer's main themselves.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
