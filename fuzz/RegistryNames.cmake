# cmake -DOUTPUT=<file.inc> -DLIST_FILES=<Bundle>Registration.txt|... -P RegistryNames.cmake
cmake_minimum_required(VERSION 3.25)
# Writes the names that the bundles' registration entry points register, from the lists the class
# generator writes beside each bundle's source: factory keys, static method keys, operator keys
# and instance method names. A row it does not know, or a kind of name that no bundle registers,
# stops the build: the fuzz targets would otherwise run without reaching them.
set(factories)
set(static_methods)
set(operators)
set(methods)
string(REPLACE "|" ";" LIST_FILES "${LIST_FILES}")
foreach(list_file IN LISTS LIST_FILES)
  file(STRINGS "${list_file}" rows REGEX "^[^#]")
  foreach(row IN LISTS rows)
    if(row MATCHES "^factory ([^ \"]+)$")
      list(APPEND factories "\"${CMAKE_MATCH_1}\"")
    elseif(row MATCHES "^static ([^ \"]+)$")
      list(APPEND static_methods "\"${CMAKE_MATCH_1}\"")
    elseif(row MATCHES "^operator ([^ \"]+)$")
      list(APPEND operators "\"${CMAKE_MATCH_1}\"")
    elseif(row MATCHES "^method [^ ]+ ([^ \"]+)$")
      list(APPEND methods "\"${CMAKE_MATCH_1}\"")
    elseif(NOT row MATCHES "^class [^ ]+$")
      message(FATAL_ERROR "${list_file}: unknown registration row '${row}'")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES methods)
foreach(kind IN ITEMS factories static_methods operators methods)
  if("${${kind}}" STREQUAL "")
    message(FATAL_ERROR "no ${kind} in the registration lists: ${LIST_FILES}")
  endif()
  list(JOIN ${kind} ",\n    " ${kind})
endforeach()
file(WRITE ${OUTPUT}.new "// Written by fuzz/RegistryNames.cmake from the bundles' registration lists.
const char* const kFactoryKeys[] = {
    ${factories}};
const char* const kStaticMethodKeys[] = {
    ${static_methods}};
const char* const kOperatorKeys[] = {
    ${operators}};
const char* const kMethodNames[] = {
    ${methods}};
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
