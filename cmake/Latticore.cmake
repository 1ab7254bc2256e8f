# Helpers shared by every library area, program and test folder.
#
# Libraries are static unless BUILD_SHARED_LIBS is on (the sanitizer build,
# tools/sanitize_example.sh: there the instrumented code of each library
# exists once instead of in every program and test program that links it).
#
# latticore_add_library(<area> [DEPENDS <targets>...])
#   Builds every .cpp file of lib/<area> into the library
#   latticore_<area>, includes from lib/, and, when the area has a tests/
#   folder, one test program latticore_<area>_tests from tests/*_test.cpp.
#   Sources are globbed so that a new module needs no edit here.

set(LATTICORE_LIBRARIES "" CACHE INTERNAL "")
set(LATTICORE_LIB_ROOT "${CMAKE_SOURCE_DIR}/lib" CACHE INTERNAL "")
# The test programs' waiting threads sleep, as the programs' do (a test
# program has no main of its own to set it), so parallel ctest runs on a
# shared machine do not spin on each other's processors.
set(LATTICORE_TEST_ENVIRONMENT "OMP_WAIT_POLICY=passive" CACHE INTERNAL "")
# Every test runs with its standard input closed and plotting off
# (tools/no_terminal.sh), so neither it nor a program it starts waits on the
# terminal ctest runs in or on a plotter window. CMake before 3.29 has no test
# launcher; the emulator of the executables is the hook that add_test and
# gtest_discover_tests both take for a program of the build (a real emulator
# given on the command line still runs, behind the launcher).
set(LATTICORE_TEST_LAUNCHER sh "${CMAKE_SOURCE_DIR}/tools/no_terminal.sh" CACHE INTERNAL "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${LATTICORE_TEST_LAUNCHER} ${CMAKE_CROSSCOMPILING_EMULATOR})

function(latticore_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(latticore_add_library area)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(target latticore_${area})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${target} ${sources})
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
                       DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${LATTICORE_TEST_ENVIRONMENT}")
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
  add_test(NAME ${name} COMMAND ${LATTICORE_TEST_LAUNCHER} ${Python3_EXECUTABLE} ${script} ${ARG_ARGS}
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  # A missing reference module is a skip on a developer's machine; in CI
  # (CI set in the environment) every reference is installed, so the same
  # exit code is a failure there and no reference test passes unseen.
  if(NOT DEFINED ENV{CI})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# latticore_add_program(<name> [DEPENDS <targets>...])
#   A program of the suite in its own top-level folder: the library
#   <name>_core from every .cpp of the folder but main.cpp (includes from the
#   source root; links DEPENDS, by default the umbrella `latticore`), the
#   program <name> from main.cpp when there is one, one test program
#   <name>_tests from tests/*_test.cpp (tests named "<name>.<suite>.<case>",
#   fixtures through KORVEL_TEST_DATA) and one benchmark program per
#   bench/*_bench.cpp. Tests beyond these stay in the folder's CMakeLists.txt.
#   The program joins the global list KORVEL_SUITE_PROGRAMS (linked into
#   build/bin, installed, asked for --help by the tests).
function(latticore_add_program name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  if(NOT ARG_DEPENDS)
    set(ARG_DEPENDS latticore)
  endif()
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(REMOVE_ITEM sources "${dir}/main.cpp")
  add_library(${name}_core ${sources})
  target_include_directories(${name}_core PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name}_core PUBLIC ${ARG_DEPENDS} OpenMP::OpenMP_CXX)
  latticore_warnings(${name}_core)
  if(EXISTS "${dir}/main.cpp")
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${name}_core)
    latticore_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY KORVEL_SUITE_PROGRAMS ${name})
  endif()
  if(KORVEL_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS "${dir}/tests/*_test.cpp")
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name}_core GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE KORVEL_TEST_DATA="${dir}/tests/data")
      latticore_warnings(${name}_tests)
      gtest_discover_tests(${name}_tests WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" DISCOVERY_TIMEOUT 60
                           TEST_PREFIX "${name}." PROPERTIES ENVIRONMENT "${LATTICORE_TEST_ENVIRONMENT}")
    endif()
  endif()
  if(KORVEL_BUILD_BENCHMARKS)
    file(GLOB benches CONFIGURE_DEPENDS "${dir}/bench/*_bench.cpp")
    foreach(src ${benches})
      get_filename_component(bench ${src} NAME_WE)
      add_executable(${bench} ${src})
      target_link_libraries(${bench} PRIVATE ${name}_core benchmark::benchmark benchmark::benchmark_main)
      latticore_warnings(${bench})
    endforeach()
  endif()
endfunction()
