# cmake -DOUTPUT=<file.inc> -DSOURCES=<generated .cpp|...> -P RegistryNames.cmake
cmake_minimum_required(VERSION 3.25)
# Writes the names that the bundles' registration entry points register, read from their
# generated sources: factory keys, static method keys, operator keys and instance method names.
set(factories)
set(static_methods)
set(operators)
set(methods)
string(REPLACE "|" ";" SOURCES "${SOURCES}")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "register(Factory|StaticMethod|BinaryOperatorMethod|UnaryOperatorMethod)\\(\"|__methodMap\\[\"")
  foreach(line IN LISTS lines)
    if(line MATCHES "registerFactory\\((\"[^\"]*\")")
      list(APPEND factories ${CMAKE_MATCH_1})
    elseif(line MATCHES "registerStaticMethod\\((\"[^\"]*\")")
      list(APPEND static_methods ${CMAKE_MATCH_1})
    elseif(line MATCHES "register[A-Za-z]*OperatorMethod\\((\"[^\"]*\")")
      list(APPEND operators ${CMAKE_MATCH_1})
    elseif(line MATCHES "__methodMap\\[(\"[^\"]*\")")
      list(APPEND methods ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES methods)
foreach(kind IN ITEMS factories static_methods operators methods)
  list(JOIN ${kind} ",\n    " ${kind})
endforeach()
file(WRITE ${OUTPUT}.new "// Written by fuzz/RegistryNames.cmake from the bundles' generated sources.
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
