# Configures the source tree with -DKARVEL_TESTS=OFF (the configure step only) and checks
# the build it describes: the expected deliverables are there, and nothing from tests/
# nor GoogleTest is.
#
#   cmake -DSOURCE_DIR=<src> -DBINARY_DIR=<dir> -DGENERATOR=<name> [-DTOOLCHAIN=<file>]
#         [-DC_COMPILER=<cc>] [-DCXX_COMPILER=<c++>] -DEXPECTED=<target;...> -P CheckTestsOff.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR BINARY_DIR GENERATOR EXPECTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckTestsOff: ${var} is required")
  endif()
endforeach()

set(args -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR} -DKARVEL_TESTS=OFF)
if(TOOLCHAIN)
  list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
else()
  list(APPEND args -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()

# A fresh tree that asks CMake's file API for the targets it defines.
file(REMOVE_RECURSE ${BINARY_DIR})
file(WRITE ${BINARY_DIR}/.cmake/api/v1/query/codemodel-v2 "")
execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring with KARVEL_TESTS=OFF failed:\n${out}")
endif()

file(GLOB index ${BINARY_DIR}/.cmake/api/v1/reply/index-*.json)
file(READ ${index} text)
string(JSON codemodel_file GET "${text}" reply codemodel-v2 jsonFile)
file(READ ${BINARY_DIR}/.cmake/api/v1/reply/${codemodel_file} text)
string(JSON config GET "${text}" configurations 0)
string(JSON n_targets LENGTH "${config}" targets)
math(EXPR last "${n_targets} - 1")
set(names "")
set(unwanted "")
foreach(i RANGE ${last})
  string(JSON name GET "${config}" targets ${i} name)
  string(JSON dir_index GET "${config}" targets ${i} directoryIndex)
  string(JSON dir GET "${config}" directories ${dir_index} source)
  list(APPEND names ${name})
  if(dir MATCHES "^tests(/|$)" OR name MATCHES "^(gtest|gmock)")
    list(APPEND unwanted "${name} (${dir})")
  endif()
endforeach()

if(unwanted)
  list(JOIN unwanted ", " unwanted)
  message(FATAL_ERROR "KARVEL_TESTS=OFF still defines test targets: ${unwanted}")
endif()
foreach(name ${EXPECTED})
  if(NOT name IN_LIST names)
    message(FATAL_ERROR "KARVEL_TESTS=OFF does not define ${name}")
  endif()
endforeach()
message(STATUS "KARVEL_TESTS=OFF: ${n_targets} targets, none of them a test")
