# Checked builds: AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer on every
# target, stopping at the first report; libFuzzer targets over the same checks (clang only); and
# ThreadSanitizer, which cannot share a build with AddressSanitizer.
#
#   KELVO_SANITIZE          every target built with -fsanitize=address,undefined
#   KELVO_BUILD_FUZZERS     also the fuzz targets under fuzz/ (implies KELVO_SANITIZE; needs clang)
#   KELVO_SANITIZE_THREAD   every target built with -fsanitize=thread
#
# scripts/sanitize.sh, scripts/fuzz.sh and scripts/sanitize-thread.sh configure and run these builds.

option(KELVO_SANITIZE "Build everything with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KELVO_BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (clang; implies KELVO_SANITIZE)" OFF)
option(KELVO_SANITIZE_THREAD "Build everything with ThreadSanitizer" OFF)

if(KELVO_SANITIZE_THREAD)
  if(KELVO_SANITIZE OR KELVO_BUILD_FUZZERS)
    message(FATAL_ERROR "KELVO_SANITIZE_THREAD cannot share a build with KELVO_SANITIZE or KELVO_BUILD_FUZZERS: "
                        "ThreadSanitizer and AddressSanitizer exclude each other. Configure it in a folder of its own.")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=thread)
endif()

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

# The Python tests of a checked build run the Debian interpreter, which carries no sanitizer
# runtime: they preload the compiler's shared one, which the modules' checks call into, and
# libstdc++, which its interceptors need loaded when it starts (see bindings/tests).
if(KELVO_SANITIZE OR KELVO_BUILD_FUZZERS)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(runtime libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
  else()
    set(runtime libasan.so)
  endif()
  set(KELVO_SANITIZER_PRELOAD)
  foreach(library IN ITEMS ${runtime} libstdc++.so.6)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "the compiler does not know where ${library} is (answered '${path}')")
    endif()
    list(APPEND KELVO_SANITIZER_PRELOAD ${path})
  endforeach()
endif()

if(KELVO_BUILD_FUZZERS)
  # Coverage feedback from every library; the fuzz targets link libFuzzer's main themselves.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
