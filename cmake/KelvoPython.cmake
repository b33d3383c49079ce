# What the Python modules are built with, looked for with everything else the options need (see the
# top-level CMakeLists.txt): SWIG, and from the one interpreter KELVO_MODULES_PYTHON its headers, the
# suffix of its extension modules and, for the tests' host program, its library. Included when
# KELVO_BUILD_PYTHON is on.

# FindPython caches what it found for the interpreter of the first configure. A folder configured
# again for another interpreter drops those results, so that the new one's headers are looked up.
if(DEFINED KELVO_MODULES_PYTHON_FOUND AND NOT KELVO_MODULES_PYTHON_FOUND STREQUAL KELVO_MODULES_PYTHON)
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(variable IN LISTS cached)
    if(variable MATCHES "^_?Python3_")
      unset(${variable} CACHE)
    endif()
  endforeach()
endif()
set(KELVO_MODULES_PYTHON_FOUND ${KELVO_MODULES_PYTHON} CACHE INTERNAL "The interpreter FindPython's cached results are for")

# Everything from the one interpreter: its headers, and for the tests' host program its library.
set(Python3_EXECUTABLE ${KELVO_MODULES_PYTHON})
set(python_components Interpreter Development.Module)
if(KELVO_BUILD_TESTS)
  list(APPEND python_components Development.Embed)
endif()
find_package(Python3 COMPONENTS ${python_components})
find_package(SWIG 4.1 COMPONENTS python)

# Every module file carries its interpreter's own suffix (EXT_SUFFIX, ".cpython-311-x86_64-linux-gnu.so"
# for Debian's CPython 3.11), which FindPython gives as the SOABI between the dots: another
# interpreter finds no module file of its own there, so it refuses the modules instead of loading
# them, and builds for two interpreters sit side by side. An interpreter that names no ABI (its
# SOABI unset) cannot serve: a module named for it would load in any interpreter.
set(KELVO_PYTHON_MODULE_SUFFIX "")
set(python_names_its_abi TRUE)
if(Python3_SOABI)
  set(KELVO_PYTHON_MODULE_SUFFIX .${Python3_SOABI}${CMAKE_SHARED_MODULE_SUFFIX})
elseif(Python3_Interpreter_FOUND)  # an interpreter not found is missing as such
  set(python_names_its_abi FALSE)
endif()
set(python_abi "an interpreter (KELVO_MODULES_PYTHON) that names the ABI of its extension modules, so that no "
               "other interpreter loads them (sysconfig's SOABI, which ${KELVO_MODULES_PYTHON} leaves unset)")
string(JOIN "" python_abi ${python_abi})

# Debian's interpreters have their headers and library in a package of their own; any other brings
# them with it.
file(REAL_PATH ${KELVO_MODULES_PYTHON} python_path)
file(REAL_PATH /usr/bin/python3 debian_python)
if(python_path STREQUAL debian_python)
  set(python_package python3-dev)
elseif(python_path MATCHES "^/usr/bin/python(3\\.[0-9]+)$")
  set(python_package python${CMAKE_MATCH_1}-dev)
else()
  set(python_package "")
  set(not_debian " (they come with that interpreter)")
endif()
kelvo_need(KELVO_BUILD_PYTHON "Kelvo's Python modules" "its Python modules"
           SWIG_FOUND "SWIG 4.1" swig
           Python3_Interpreter_FOUND "the interpreter ${KELVO_MODULES_PYTHON}" ""
           Python3_Development.Module_FOUND "the Python headers of ${KELVO_MODULES_PYTHON}${not_debian}"
           "${python_package}"
           python_names_its_abi "${python_abi}" "")
if(KELVO_BUILD_TESTS)
  kelvo_need(KELVO_BUILD_TESTS "Kelvo's tests" "its tests"
             Python3_Development.Embed_FOUND "the Python library of ${KELVO_MODULES_PYTHON}${not_debian}"
             "${python_package}")
endif()

# The shared interface writes into SWIG 4.1's runtime (its type registry and cast lists), which
# find_package takes as the least version, not the only one.
if(SWIG_VERSION VERSION_GREATER_EQUAL 4.2)
  message(WARNING "Kelvo's Python modules are tested with SWIG 4.1, whose runtime internals the shared "
                  "interface writes; found SWIG ${SWIG_VERSION} (${SWIG_EXECUTABLE}), which may lay them "
                  "out otherwise. Point SWIG_EXECUTABLE at a SWIG 4.1 to build what is tested.")
endif()

