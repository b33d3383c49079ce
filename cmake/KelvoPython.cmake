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

# The install rules name the modules' folder under the prefix (DESTDIR honoured), where the former
# module files are removed and the companions byte-compiled: an absolute folder is not one.
if(KELVO_INSTALL AND IS_ABSOLUTE "${KELVO_INSTALL_PYTHONDIR}")
  message(FATAL_ERROR "KELVO_INSTALL_PYTHONDIR is ${KELVO_INSTALL_PYTHONDIR}, an absolute folder; it names "
                      "where the Python modules go relative to the install prefix. Configure with a folder "
                      "relative to the prefix (-DKELVO_INSTALL_PYTHONDIR=lib/kelvo-python, say) and choose "
                      "the prefix as you install (cmake --install <build> --prefix <folder>).")
endif()

# The Python tests put KELVO_PYTEST_PATH on their interpreter's path: a folder there that does not
# exist is named now, not later as an interpreter that cannot import pytest.
if(KELVO_BUILD_TESTS)
  string(REPLACE ":" ";" pytest_folders "${KELVO_PYTEST_PATH}")
  foreach(folder IN LISTS pytest_folders)
    if(NOT folder STREQUAL "" AND NOT IS_DIRECTORY "${folder}")  # an empty entry is the working folder
      message(FATAL_ERROR "KELVO_PYTEST_PATH names ${folder}: no such folder. It names, as PYTHONPATH does, the "
                          "folders where KELVO_MODULES_PYTHON finds pytest for the Python tests. Make the folder "
                          "(bash scripts/make-pytest-path.sh <folder> links Debian's pytest into one), or "
                          "configure with another -DKELVO_PYTEST_PATH=<folder>, or with -DKELVO_PYTEST_PATH= "
                          "where the interpreter imports pytest by itself.")
    endif()
  endforeach()
endif()

# An interpreter that runs but is not Python 3 (a Python 2) is named as what it is, and nothing else
# is asked of it; one that does not run is missing as such. The generator's interpreter, where it
# cannot serve the generator, is named once, in the generator's paragraph with the option that
# chooses another (the modules' interpreter follows it), and nothing is asked of it here.
kelvo_python_version(modules_python_version ${KELVO_MODULES_PYTHON})
set(python_usable TRUE)
if(KELVO_MODULES_PYTHON STREQUAL KELVO_PYTHON AND NOT generator_python_fits)
  set(python_usable FALSE)
elseif(modules_python_version AND modules_python_version VERSION_LESS 3)
  set(python_usable FALSE)
  kelvo_unfit_interpreter(KELVO_BUILD_PYTHON "Kelvo's Python modules" "its Python modules" KELVO_MODULES_PYTHON
                          "need Python 3" "is Python ${modules_python_version}")
endif()

# Everything from the one interpreter: its headers, and for the tests' host program its library.
if(python_usable)
  set(Python3_EXECUTABLE ${KELVO_MODULES_PYTHON})
  set(python_components Interpreter Development.Module)
  if(KELVO_BUILD_TESTS)
    list(APPEND python_components Development.Embed)
  endif()
  find_package(Python3 COMPONENTS ${python_components})
endif()
find_package(SWIG 4.1 COMPONENTS python)
kelvo_need(KELVO_BUILD_PYTHON "Kelvo's Python modules" "its Python modules" SWIG_FOUND "SWIG 4.1" swig)

# The shared interface writes into SWIG 4.1's runtime (its type registry and cast lists), which
# find_package takes as the least version, not the only one.
if(SWIG_VERSION VERSION_GREATER_EQUAL 4.2)
  message(WARNING "Kelvo's Python modules are tested with SWIG 4.1, whose runtime internals the shared "
                  "interface writes; found SWIG ${SWIG_VERSION} (${SWIG_EXECUTABLE}), which may lay them "
                  "out otherwise. Point SWIG_EXECUTABLE at a SWIG 4.1 to build what is tested.")
endif()

if(NOT python_usable)
  return()
endif()

# Every module file carries its interpreter's own suffix (EXT_SUFFIX, ".cpython-311-x86_64-linux-gnu.so"
# for Debian's CPython 3.11), which FindPython gives as the SOABI between the dots: another
# interpreter finds no module file of its own there, so it refuses the modules instead of loading
# them, and builds for two interpreters sit side by side. An interpreter that names no ABI (its
# SOABI unset) cannot serve: a module named for it would load in any interpreter. Installing a
# package does not change that; choosing another interpreter does.
set(KELVO_PYTHON_MODULE_SUFFIX "")
if(Python3_SOABI)
  set(KELVO_PYTHON_MODULE_SUFFIX .${Python3_SOABI}${CMAKE_SHARED_MODULE_SUFFIX})
elseif(Python3_Interpreter_FOUND)  # an interpreter not found is missing as such
  string(CONCAT python_abi "need an interpreter that names the ABI of its extension modules, so that no "
                           "other interpreter loads them")
  kelvo_unfit_interpreter(KELVO_BUILD_PYTHON "Kelvo's Python modules" "its Python modules" KELVO_MODULES_PYTHON
                          "${python_abi}" "leaves sysconfig's SOABI unset")
endif()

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

# The interpreter the modules are built for, as the installed package records it: by the name that
# keeps its version (python3 may lead to another version after an upgrade; python3.11 beside it
# does not), else at its real path.
set(KELVO_MODULES_PYTHON_EXECUTABLE ${python_path})
get_filename_component(python_folder ${KELVO_MODULES_PYTHON} DIRECTORY)
set(versioned_python ${python_folder}/python${modules_python_version})
if(modules_python_version AND EXISTS ${versioned_python})
  file(REAL_PATH ${versioned_python} versioned_path)
  if(versioned_path STREQUAL python_path)
    set(KELVO_MODULES_PYTHON_EXECUTABLE ${versioned_python})
  endif()
endif()

kelvo_need(KELVO_BUILD_PYTHON "Kelvo's Python modules" "its Python modules"
           Python3_Interpreter_FOUND "the interpreter ${KELVO_MODULES_PYTHON}" ""
           Python3_Development.Module_FOUND "the Python headers of ${KELVO_MODULES_PYTHON}${not_debian}"
           "${python_package}")
if(KELVO_BUILD_TESTS)
  kelvo_need(KELVO_BUILD_TESTS "Kelvo's tests" "its tests"
             Python3_Development.Embed_FOUND "the Python library of ${KELVO_MODULES_PYTHON}${not_debian}"
             "${python_package}")
endif()
