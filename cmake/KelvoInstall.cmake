# What `cmake --install` puts under the prefix, as the component Development: the release variants
# of the core's and the bundles' static libraries (position-independent, hidden visibility), their
# headers under one include root, the CMake package (targets Kelvo::Core and Kelvo::<Bundle>) and a
# pkg-config file. The component Python (the modules) is installed by bindings/. Nothing test-only
# is installed.

include(CMakePackageConfigHelpers)

set(KELVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvo)

# Dependents before what they link, as a static link line wants them.
set(bundle_libraries)
foreach(bundle IN LISTS KELVO_BUNDLES)
  string(TOLOWER kelvo_${bundle} library)
  list(PREPEND bundle_libraries ${library})
endforeach()
set(core_libraries kelvo_eval kelvo_error kelvo_sorted_assignment kelvo_nodes kelvo_runtime)

# The core's parts keep their folder's name: Kelvo::Runtime, Kelvo::Types, Kelvo::Nodes,
# Kelvo::Error, Kelvo::Context and Kelvo::Eval, which Kelvo::Core gathers; the sorted assignments,
# a library of kelvo.nodes that only the evaluator links, are Kelvo::SortedAssignment.
foreach(part IN ITEMS Runtime Types Nodes Error Context Eval)
  string(TOLOWER kelvo_${part} library)
  set_target_properties(${library} PROPERTIES EXPORT_NAME ${part})
endforeach()
set_target_properties(kelvo_sorted_assignment PROPERTIES EXPORT_NAME SortedAssignment)

install(TARGETS kelvo_core kelvo_context kelvo_types ${core_libraries} ${bundle_libraries}
  EXPORT KelvoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(EXPORT KelvoTargets NAMESPACE Kelvo:: DESTINATION ${KELVO_INSTALL_CMAKEDIR} COMPONENT Development)
# Every library the component installs, for a folder that builds only some targets (as
# scripts/test-python38.sh builds the modules) and is then installed.
add_custom_target(kelvo_development_libraries)
add_dependencies(kelvo_development_libraries ${core_libraries} ${bundle_libraries})
# Run before every other install rule (see the top-level CMakeLists.txt): where a library is not
# built, the install names the target that builds them all, and leaves the prefix as it was.
set(library_files)
foreach(library IN LISTS core_libraries bundle_libraries)
  list(APPEND library_files "$<TARGET_FILE:${library}>")
endforeach()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/KelvoInstallCheck.cmake CONTENT "
set(libraries \"${library_files}\")
set(unbuilt)
foreach(library IN LISTS libraries)
  if(NOT EXISTS \"\${library}\")
    get_filename_component(library \"\${library}\" NAME)
    list(APPEND unbuilt \${library})
  endif()
endforeach()
if(unbuilt)
  list(JOIN unbuilt \", \" unbuilt)
  message(FATAL_ERROR \"Kelvo's libraries are not all built in ${PROJECT_BINARY_DIR} (not there: \${unbuilt}). \"
                      \"Build them first with cmake --build ${PROJECT_BINARY_DIR} --target kelvo_development_libraries, \"
                      \"then install again. Nothing was installed.\")
endif()
")

# Headers: "kelvo.<unit>/<Header>.h" of the core, and each bundle's generated headers with the
# hand-written ones it names PUBLIC_HEADERS, "<Bundle>/..." side by side (kelvo_bundle checks that
# their paths do not meet). The rest of a bundle's src/ is its own.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/kelvo.core/ DESTINATION ${KELVO_INSTALL_INCLUDEDIR} COMPONENT Development
  FILES_MATCHING PATTERN "*.h" PATTERN "tests" EXCLUDE)
foreach(library IN LISTS bundle_libraries)
  get_target_property(generated ${library} KELVO_GENERATED_HEADERS)
  install(DIRECTORY ${generated}/ DESTINATION ${KELVO_INSTALL_INCLUDEDIR} COMPONENT Development
    FILES_MATCHING PATTERN "*.h")
  get_target_property(source_dir ${library} KELVO_SOURCE_DIR)
  get_target_property(public_headers ${library} KELVO_PUBLIC_HEADERS)
  foreach(header IN LISTS public_headers)
    get_filename_component(header_dir ${header} DIRECTORY)
    install(FILES ${source_dir}/${header} DESTINATION ${KELVO_INSTALL_INCLUDEDIR}/${header_dir} COMPONENT Development)
  endforeach()
endforeach()
# Headers that an earlier release installed and this one has moved: an install over its prefix
# removes them, as the Python component removes the former module files. A host would include them
# with the headers that took their place (a redefinition) or alone (a class the libraries no longer
# match).
kelvo_install_removes_former(Development ${KELVO_INSTALL_INCLUDEDIR} kelvo.eval/SortedAssignment.h)

# The CMake package: find_package(Kelvo) finds spdlog (header-only, as the libraries use it).
set(KELVO_PACKAGE_BUNDLES ${KELVO_BUNDLES})
# The component Python adds a file to the package that names its interpreter and the modules'
# folder, KelvoPython-<the interpreter's SOABI>.cmake, which KelvoConfig.cmake reads with every other
# such file: modules installed for two interpreters into one prefix are each named, in whichever
# order the two builds were installed, and an install for one interpreter replaces only its own.
set(KELVO_PACKAGE_PYTHON_MODULES "")
if(KELVO_BUILD_PYTHON)
  set(KELVO_PACKAGE_PYTHON_MODULES ${PROJECT_BINARY_DIR}/KelvoPython-${Python3_SOABI}.cmake)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/KelvoPythonModules.cmake.in ${KELVO_PACKAGE_PYTHON_MODULES} @ONLY)
  install(FILES ${KELVO_PACKAGE_PYTHON_MODULES} DESTINATION ${KELVO_INSTALL_CMAKEDIR} COMPONENT Python)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KelvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KelvoConfig.cmake
  INSTALL_DESTINATION ${KELVO_INSTALL_CMAKEDIR}
  PATH_VARS KELVO_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KelvoConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KelvoConfig.cmake ${PROJECT_BINARY_DIR}/KelvoConfigVersion.cmake
  DESTINATION ${KELVO_INSTALL_CMAKEDIR} COMPONENT Development)

# pkg-config: every library in link order, paths relative to the file so that the prefix can move.
file(RELATIVE_PATH KELVO_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KELVO_PC_PREFIX "${KELVO_PC_PREFIX}")
list(TRANSFORM bundle_libraries PREPEND -l OUTPUT_VARIABLE KELVO_PC_LIBS)
list(TRANSFORM core_libraries PREPEND -l OUTPUT_VARIABLE core_flags)
list(APPEND KELVO_PC_LIBS ${core_flags})
list(JOIN KELVO_PC_LIBS " " KELVO_PC_LIBS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelvo.pc.in ${PROJECT_BINARY_DIR}/kelvo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelvo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
