# Helpers shared by every library area, program and test folder.
#
# latticore_add_library(<area> [DEPENDS <targets>...])
#   Builds every .cpp file of lib/<area> into the static library
#   latticore_<area>, includes from lib/, and, when the area has a tests/
#   folder, one test program latticore_<area>_tests from tests/*_test.cpp.
#   Sources are globbed so that a new module needs no edit here.

set(LATTICORE_LIBRARIES "" CACHE INTERNAL "")
set(LATTICORE_LIB_ROOT "${CMAKE_SOURCE_DIR}/lib" CACHE INTERNAL "")

function(latticore_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(latticore_add_library area)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(target latticore_${area})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${LATTICORE_LIB_ROOT}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} OpenMP::OpenMP_CXX)
  latticore_warnings(${target})
  set(LATTICORE_LIBRARIES ${LATTICORE_LIBRARIES} ${target} CACHE INTERNAL "")
  if(KORVEL_BUILD_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    latticore_add_tests(${target} "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    # Tests beyond the GoogleTest program (reference comparisons, helper
    # programs) are declared by the area in tests/reference_tests.cmake.
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/reference_tests.cmake")
      include("${CMAKE_CURRENT_SOURCE_DIR}/tests/reference_tests.cmake")
    endif()
  endif()
endfunction()

# latticore_add_tests(<library target> <tests folder>)
#   One GoogleTest program per folder; the folder's data/ path reaches the
#   tests as the macro KORVEL_TEST_DATA.
function(latticore_add_tests lib dir)
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  set(target ${lib}_tests)
  add_executable(${target} ${tests})
  target_link_libraries(${target} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE KORVEL_TEST_DATA="${dir}/data")
  latticore_warnings(${target})
  gtest_discover_tests(${target} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                       DISCOVERY_TIMEOUT 60)
endfunction()

# latticore_add_python_test(<name> <script> [ARGS <args>...])
#   A CTest test run by the system python3 (a table generator's --check, or a
#   comparison with an independent reference program). A script whose
#   reference module is not installed exits with 77 and the test is reported
#   as skipped, except in CI, where it fails; .ci/install-deps installs those
#   modules, so CI runs them all.
# The reference modules are Debian packages, so the system interpreter comes
# first (a Python of the user's own earlier on PATH would not see them).
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter)
function(latticore_add_python_test name script)
  cmake_parse_arguments(ARG "" "" "ARGS" ${ARGN})
  if(NOT KORVEL_BUILD_TESTS OR NOT Python3_Interpreter_FOUND)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${script} ${ARG_ARGS}
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  # A missing reference module is a skip on a developer's machine; in CI
  # (CI set in the environment) every reference is installed, so the same
  # exit code is a failure there and no reference test passes unseen.
  if(NOT DEFINED ENV{CI})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()
