# Build helpers shared by every folder.
#
# Each library is built twice from the same sources: `<name>` (release, -O2) and `<name>_d`
# (debug, -O0 -g). Release modules, the C++ tests and installs use the first, debug modules the
# second; a debug variant is built only when something that is built links it.

include(GNUInstallDirs)

# One include root for everything installed: the core's "kelvo.<unit>/<Header>.h" and each
# bundle's hand-written and generated "<Bundle>/.../<Header>.h", side by side.
set(KELVO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kelvo)
# Test-only helpers ("kelvo.testing/<Header>.h") and the sample bundle; see testing/.
set(KELVO_TESTING_INCLUDE ${PROJECT_SOURCE_DIR}/testing)

set(KELVO_VARIANTS release debug)
set(KELVO_FLAGS_release -O2)
set(KELVO_FLAGS_debug -O0 -g)
set(KELVO_SUFFIX_release "")
set(KELVO_SUFFIX_debug "_d")

# What the options that are on need is looked for first, all of it, and what is missing stops the
# configure once: kelvo_need() notes each missing dependency with the option that needs it and the
# Debian packages that bring it, kelvo_unfit_interpreter() an interpreter that is there but cannot
# serve, and kelvo_stop_if_missing() names every option with what it lacks, so that one configure
# tells everything a machine misses.
#
# kelvo_need(<option> <who needs> <without what> [<found variable> <what> <Debian packages>]...)
# <option> is the option that turns the need off ("" when none does); <Debian packages> are
# separated by spaces ("" when the thing comes from elsewhere, which <what> then says).
function(kelvo_need option who without)
  string(MAKE_C_IDENTIFIER "${who}" group)
  while(ARGN)
    list(POP_FRONT ARGN found what packages)
    if(${found})
      continue()
    endif()
    get_property(groups GLOBAL PROPERTY KELVO_MISSING_GROUPS)
    if(NOT group IN_LIST groups)
      set_property(GLOBAL APPEND PROPERTY KELVO_MISSING_GROUPS ${group})
      set_property(GLOBAL PROPERTY KELVO_MISSING_${group}_OPTION "${option}")
      set_property(GLOBAL PROPERTY KELVO_MISSING_${group}_WHO "${who}")
      set_property(GLOBAL PROPERTY KELVO_MISSING_${group}_WITHOUT "${without}")
    endif()
    set_property(GLOBAL APPEND PROPERTY KELVO_MISSING_${group}_WHAT "${what}")
    separate_arguments(packages UNIX_COMMAND "${packages}")
    set_property(GLOBAL APPEND PROPERTY KELVO_MISSING_${group}_PACKAGES ${packages})
  endwhile()
endfunction()

# kelvo_unfit_interpreter(<option> <who needs> <without what> <variable> <need> <what it is>)
# Notes that the interpreter the cache variable <variable> names cannot serve, for the configure to
# stop with the missing dependencies: a paragraph that says what <who needs> need and what the
# interpreter is, and names <variable> to choose another (installing a package does not help);
# <option> is the option that turns the need off ("" when none does). No semicolon in the texts:
# the paragraphs are a CMake list.
function(kelvo_unfit_interpreter option who without variable need is)
  string(CONCAT paragraph "${who} ${need}: ${${variable}} (${variable}) ${is}. Choose another interpreter "
                          "with -D${variable}=<path>")
  if(option)
    string(APPEND paragraph ", or configure with -D${option}=OFF to build Kelvo without ${without}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KELVO_MISSING_GROUPS unfit_${variable})
  set_property(GLOBAL PROPERTY KELVO_MISSING_unfit_${variable}_PARAGRAPH "${paragraph}.")
endfunction()

# kelvo_python_version(<variable> <interpreter>)
# Sets <variable> to the interpreter's version, "<major>.<minor>", asked in words that Python 2
# answers as well; where it does not run, to "" and <variable>_PROBLEM to what went wrong.
function(kelvo_python_version variable interpreter)
  execute_process(COMMAND ${interpreter} -c "import sys; sys.stdout.write('%d.%d' % sys.version_info[:2])"
                  RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE problem)
  if(status EQUAL 0 AND version MATCHES "^[0-9]+\\.[0-9]+$")
    set(${variable} ${version} PARENT_SCOPE)
    return()
  endif()
  string(STRIP "${problem}" problem)
  if(NOT status MATCHES "^[0-9]+$")  # it did not start: the reason stands in status
    set(problem "${status}")
  elseif(problem STREQUAL "")
    set(problem "exit status ${status}")
  endif()
  set(${variable} "" PARENT_SCOPE)
  set(${variable}_PROBLEM "${problem}" PARENT_SCOPE)
endfunction()

# kelvo_words(<variable> <word>...): "a", "a and b", "a, b and c"; <variable>_MANY is 1 for more
# than one word, 0 for one.
function(kelvo_words variable)
  list(POP_BACK ARGN last)
  set(${variable} "${last}" PARENT_SCOPE)
  set(${variable}_MANY 0 PARENT_SCOPE)
  if(ARGN)
    list(JOIN ARGN ", " words)
    set(${variable} "${words} and ${last}" PARENT_SCOPE)
    set(${variable}_MANY 1 PARENT_SCOPE)
  endif()
endfunction()

# Stops the configure when kelvo_need() or kelvo_unfit_interpreter() noted anything: one paragraph
# per option (in the order their needs were looked for), each naming what it lacks, the Debian
# packages that bring it and the option that turns it off, and one per unfit interpreter; the script
# that installs the packages is named only where a paragraph names packages.
function(kelvo_stop_if_missing)
  get_property(groups GLOBAL PROPERTY KELVO_MISSING_GROUPS)
  if(NOT groups)
    return()
  endif()
  set(pronouns it them)
  set(package_words package packages)
  set(paragraphs)
  set(any_packages FALSE)
  foreach(group IN LISTS groups)
    get_property(paragraph GLOBAL PROPERTY KELVO_MISSING_${group}_PARAGRAPH)
    if(paragraph)  # an unfit interpreter's, whole
      list(APPEND paragraphs "${paragraph}")
      continue()
    endif()
    foreach(property IN ITEMS OPTION WHO WITHOUT WHAT PACKAGES)
      get_property(${property} GLOBAL PROPERTY KELVO_MISSING_${group}_${property})
    endforeach()
    kelvo_words(WHAT ${WHAT})
    list(GET pronouns ${WHAT_MANY} them)
    set(paragraph "${WHO} need ${WHAT}, not found here. Install ${them}")
    if(PACKAGES)
      list(REMOVE_DUPLICATES PACKAGES)
      kelvo_words(PACKAGES ${PACKAGES})
      list(GET package_words ${PACKAGES_MANY} packages_word)
      string(APPEND paragraph " (Debian ${packages_word} ${PACKAGES})")
      set(any_packages TRUE)
    endif()
    if(OPTION)
      string(APPEND paragraph ", or configure with -D${OPTION}=OFF to build Kelvo without ${WITHOUT}")
    endif()
    list(APPEND paragraphs "${paragraph}.")
  endforeach()
  if(any_packages)
    list(APPEND paragraphs "bash scripts/install-deps.sh in Kelvo's source folder installs every Debian package that Kelvo needs.")
  endif()
  list(JOIN paragraphs "\n" message)
  message(FATAL_ERROR "${message}")
endfunction()

# Kelvo logs through spdlog's header-only library with every level compiled in. Both stay private
# to what Kelvo builds: no installed header includes spdlog, and a host keeps its own
# SPDLOG_ACTIVE_LEVEL. (A static library's private link still puts fmt on a host's link line.)
function(kelvo_use_logging target)
  target_compile_definitions(${target} PRIVATE SPDLOG_ACTIVE_LEVEL=SPDLOG_LEVEL_TRACE)
  target_link_libraries(${target} PRIVATE spdlog::spdlog_header_only)
endfunction()

# kelvo_library(<name> [SOURCES ...] [DEPS ...] [INCLUDE_DIRS ...])
# A static library per variant; DEPS are other kelvo libraries (their matching variant is linked).
# Declare libraries after those they depend on.
function(kelvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;INCLUDE_DIRS" ${ARGN})
  foreach(variant IN LISTS KELVO_VARIANTS)
    set(target ${name}${KELVO_SUFFIX_${variant}})
    add_library(${target} STATIC ${ARG_SOURCES})
    if(variant STREQUAL "debug")
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    target_compile_options(${target} PRIVATE ${KELVO_FLAGS_${variant}})
    foreach(dir IN LISTS ARG_INCLUDE_DIRS)
      target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${dir}>)
    endforeach()
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${KELVO_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} PUBLIC cxx_std_17)
    kelvo_use_logging(${target})
    foreach(dep IN LISTS ARG_DEPS)
      if(TARGET ${dep}${KELVO_SUFFIX_${variant}})
        target_link_libraries(${target} PUBLIC ${dep}${KELVO_SUFFIX_${variant}})
      else()  # header-only (INTERFACE) libraries have one variant
        target_link_libraries(${target} PUBLIC ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()

# kelvo_test(<name> SOURCES ... LIBS ... [CXX_STANDARD <standard>])
# A GoogleTest executable linked with the release variant of LIBS, run by CTest. CXX_STANDARD
# compiles it under a later standard than the libraries' C++17, as a host may include the headers;
# its tests' names then end in ".cxx<standard>".
function(kelvo_test name)
  cmake_parse_arguments(ARG "" "CXX_STANDARD" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -O2)
  target_include_directories(${name} PRIVATE ${KELVO_TESTING_INCLUDE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  kelvo_use_logging(${name})
  set(suffix "")
  if(ARG_CXX_STANDARD)
    set_target_properties(${name} PROPERTIES CXX_STANDARD ${ARG_CXX_STANDARD})
    set(suffix .cxx${ARG_CXX_STANDARD})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_SUFFIX "${suffix}")
endfunction()

set(KELVO_GENERATOR_DIR ${PROJECT_SOURCE_DIR}/tools)
file(GLOB KELVO_GENERATOR_SOURCES CONFIGURE_DEPENDS ${KELVO_GENERATOR_DIR}/kelvo_classgen/*.py)

# kelvo_bundle(<Bundle> LIBRARY <name> TABLES ... [SOURCES ...] [PUBLIC_HEADERS ...] [DEPS ...])
# Generates the bundle's classes from its table (TABLES holds every table whose classes its
# listings may reach, its own included) into <build>/.../generated, and builds them with the
# hand-written SOURCES as the kelvo library <name>. Hand-written headers sit under src/<Bundle>/
# and are included as "<Bundle>/<Header>.h"; they stay inside the bundle unless PUBLIC_HEADERS
# names them (paths under src/): an install puts those beside the generated headers.
function(kelvo_bundle bundle)
  cmake_parse_arguments(ARG "" "LIBRARY" "TABLES;SOURCES;PUBLIC_HEADERS;DEPS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(command ${KELVO_PYTHON} -m kelvo_classgen --bundle ${bundle} --out ${out} --root ${PROJECT_SOURCE_DIR}
              ${ARG_TABLES})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_TABLES} ${KELVO_GENERATOR_SOURCES})
  execute_process(COMMAND ${command} --list WORKING_DIRECTORY ${KELVO_GENERATOR_DIR}
                  OUTPUT_VARIABLE outputs RESULT_VARIABLE status ERROR_VARIABLE problem)
  if(NOT status EQUAL 0)
    string(STRIP "${problem}" problem)
    list(JOIN command " " command_line)
    message(FATAL_ERROR "class generator failed for ${bundle} (exit status: ${status}): ${problem}\n"
                        "  command: ${command_line} --list\n  in: ${KELVO_GENERATOR_DIR}")
  endif()
  string(REPLACE "\n" ";" outputs "${outputs}")
  list(FILTER outputs EXCLUDE REGEX "^$")
  file(GLOB_RECURSE handwritten RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
  foreach(header IN LISTS handwritten)
    if(NOT header MATCHES "^${bundle}/" OR "${out}/include/${header}" IN_LIST outputs)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/src/${header}: a hand-written header of ${bundle} "
                          "belongs under src/${bundle}/ and may not share a generated header's path")
    endif()
  endforeach()
  foreach(header IN LISTS ARG_PUBLIC_HEADERS)
    if(NOT header IN_LIST handwritten)
      message(FATAL_ERROR "${bundle}: PUBLIC_HEADERS names ${header}, which is not a header under "
                          "${CMAKE_CURRENT_SOURCE_DIR}/src/${bundle}/")
    endif()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${command}
    WORKING_DIRECTORY ${KELVO_GENERATOR_DIR}
    DEPENDS ${ARG_TABLES} ${KELVO_GENERATOR_SOURCES}
    COMMENT "Generating the ${bundle} classes")
  set(sources ${outputs})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  add_custom_target(${ARG_LIBRARY}_generated DEPENDS ${outputs})
  kelvo_library(${ARG_LIBRARY}
    SOURCES ${sources} ${ARG_SOURCES}
    DEPS kelvo_runtime kelvo_context ${ARG_DEPS}
    INCLUDE_DIRS ${out}/include ${CMAKE_CURRENT_SOURCE_DIR}/src)
  foreach(variant IN LISTS KELVO_VARIANTS)
    add_dependencies(${ARG_LIBRARY}${KELVO_SUFFIX_${variant}} ${ARG_LIBRARY}_generated)
  endforeach()
  # The bundle's target in the installed package is Kelvo::<Bundle>; KelvoInstall.cmake reads
  # where its headers are.
  set_target_properties(${ARG_LIBRARY} PROPERTIES EXPORT_NAME ${bundle}
    KELVO_GENERATED_HEADERS "${out}/include"
    KELVO_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/src"
    KELVO_PUBLIC_HEADERS "${ARG_PUBLIC_HEADERS}")
  add_library(Kelvo::${bundle} ALIAS ${ARG_LIBRARY})
  set(${ARG_LIBRARY}_GENERATED ${out} PARENT_SCOPE)
endfunction()

# kelvo_benchmark(<name> SOURCES ... LIBS ...)
# A Google Benchmark program (release variant), built with everything and run by hand, twice:
# <name> is timed and counts nothing; <name>_allocations counts every allocation (its counters
# are the allocation figures, its times are not to be read).
function(kelvo_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  foreach(program IN ITEMS ${name} ${name}_allocations)
    add_executable(${program} ${ARG_SOURCES})
    target_compile_options(${program} PRIVATE -O2)
    target_link_libraries(${program} PRIVATE ${ARG_LIBS} kelvo_bench_support benchmark::benchmark_main)
    kelvo_use_logging(${program})
  endforeach()
  target_link_libraries(${name}_allocations PRIVATE kelvo_bench_allocation_counter)
endfunction()

# kelvo_install_removes_former(<component> <folder> <file>...)
# An install of the component over an earlier release's prefix removes the files that release put
# into <folder> (under the prefix, DESTDIR honoured) and this one no longer installs there.
function(kelvo_install_removes_former component folder)
  install(CODE "
    foreach(former IN ITEMS ${ARGN})
      file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/\${former}\")
    endforeach()"
    COMPONENT ${component})
endfunction()
