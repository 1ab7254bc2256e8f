# The worked examples of the console programs strativ, pairwell, fourier,
# thermova, dunmoor, valdris and ionwise: for each, the generator's --check
# (the committed inputs rebuilt from their independent source) and a run of
# the program on a fresh copy of examples/<program>/ in the build tree,
# checked against the values the input was made with.
if(NOT KORVEL_BUILD_TESTS)
  return()
endif()
set(example_tools "${CMAKE_CURRENT_LIST_DIR}/../tools")
function(korvel_program_example program)
  cmake_parse_arguments(ARG "" "" "RUN_ARGS" ${ARGN})
  latticore_add_python_test(example.${program}.InputsMatchTheirGenerator
                            "${example_tools}/make_example_${program}.py" ARGS --check)
  latticore_add_python_test(example.${program}.RunMatchesTheTrueValues
                            "${example_tools}/make_example_${program}.py"
                            ARGS --run ${ARG_RUN_ARGS} "${CMAKE_BINARY_DIR}/examples/${program}")
  if(TEST example.${program}.RunMatchesTheTrueValues)
    set_tests_properties(example.${program}.RunMatchesTheTrueValues PROPERTIES
                         TIMEOUT 120 ENVIRONMENT "OMP_NUM_THREADS=2;${LATTICORE_TEST_ENVIRONMENT}")
  endif()
endfunction()

korvel_program_example(fourier RUN_ARGS $<TARGET_FILE:fourier>)
korvel_program_example(valdris RUN_ARGS $<TARGET_FILE:valdris>)
korvel_program_example(ionwise RUN_ARGS $<TARGET_FILE:ionwise>)
# Dunmoor is a window program: its example runs through the program's own
# window code on the recording kit (File > Open, Pattern Calculation).
add_executable(dunmoor_open_and_calculate "${example_tools}/example_drivers/dunmoor_open_and_calculate.cpp")
target_link_libraries(dunmoor_open_and_calculate PRIVATE dunmoor_core)
latticore_warnings(dunmoor_open_and_calculate)
korvel_program_example(dunmoor RUN_ARGS $<TARGET_FILE:dunmoor_open_and_calculate>)
korvel_program_example(strativ RUN_ARGS $<TARGET_FILE:strativ>)
korvel_program_example(pairwell RUN_ARGS $<TARGET_FILE:pairwell>)
korvel_program_example(thermova RUN_ARGS $<TARGET_FILE:thermova>)
