# Build helpers shared by every folder.
#
# Each library is built twice from the same sources: `<name>` (release, -O2) and `<name>_d`
# (debug, -O0 -g). Release modules and the C++ tests link the first, debug modules the second.

set(KELVO_VARIANTS release debug)
set(KELVO_FLAGS_release -O2)
set(KELVO_FLAGS_debug -O0 -g)
set(KELVO_SUFFIX_release "")
set(KELVO_SUFFIX_debug "_d")

# kelvo_library(<name> [SOURCES ...] [DEPS ...] [INCLUDE_DIRS ...])
# A static library per variant; DEPS are other kelvo libraries (their matching variant is linked).
# Declare libraries after those they depend on.
function(kelvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;INCLUDE_DIRS" ${ARGN})
  foreach(variant IN LISTS KELVO_VARIANTS)
    set(target ${name}${KELVO_SUFFIX_${variant}})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${KELVO_FLAGS_${variant}})
    target_include_directories(${target} PUBLIC ${ARG_INCLUDE_DIRS})
    target_compile_definitions(${target} PUBLIC SPDLOG_ACTIVE_LEVEL=SPDLOG_LEVEL_TRACE)
    target_link_libraries(${target} PUBLIC spdlog::spdlog_header_only)
    foreach(dep IN LISTS ARG_DEPS)
      if(TARGET ${dep}${KELVO_SUFFIX_${variant}})
        target_link_libraries(${target} PUBLIC ${dep}${KELVO_SUFFIX_${variant}})
      else()  # header-only (INTERFACE) libraries have one variant
        target_link_libraries(${target} PUBLIC ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()

# kelvo_test(<name> SOURCES ... LIBS ...)
# A GoogleTest executable linked with the release variant of LIBS, run by CTest.
function(kelvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -O2)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
