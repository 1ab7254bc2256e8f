# The worked examples of the programs (examples/<program>/), each made by
# tools/make_example_<program>.py from its independent references:
# example.<program>.inputs runs the generator's --check (the committed
# inputs are what it makes), and example.<program>.run runs the example in a
# fresh copy under build/examples/<program> and checks the results against
# the values the input was made with. Both are skipped without the reference
# modules, except in CI. The programs are given as targets; an example whose
# program is not built (a desktop program without Qt) is left out.
if(NOT KORVEL_BUILD_TESTS)
  return()
endif()
# The programs of an example as files, in `out`; empty when one of the
# targets is not built (the example is then left out).
function(korvel_example_programs out)
  set(programs)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    list(APPEND programs $<TARGET_FILE:${target}>)
  endforeach()
  set(${out} "${programs}" PARENT_SCOPE)
endfunction()

function(korvel_example name)
  korvel_example_programs(programs ${ARGN})
  if(NOT programs)
    return()
  endif()
  set(generator "${CMAKE_SOURCE_DIR}/tools/make_example_${name}.py")
  latticore_add_python_test(example.${name}.inputs "${generator}" ARGS --check)
  latticore_add_python_test(example.${name}.run "${generator}"
                            ARGS --run "${CMAKE_BINARY_DIR}/examples/${name}" ${programs})
  if(TEST example.${name}.run)
    set_tests_properties(example.${name}.run PROPERTIES
                         TIMEOUT 120 ENVIRONMENT "OMP_NUM_THREADS=2;${LATTICORE_TEST_ENVIRONMENT}")
  endif()
endfunction()

# The window programs run through their own code on the recording kit:
# Dunmoor opens its file and calculates (File > Open, Pattern Calculation),
# the desktop calculators replay a session (a person would type it in the
# window).
add_executable(dunmoor_open_and_calculate "${CMAKE_SOURCE_DIR}/tools/example_drivers/dunmoor_open_and_calculate.cpp")
target_link_libraries(dunmoor_open_and_calculate PRIVATE dunmoor_core)
latticore_warnings(dunmoor_open_and_calculate)
if(TARGET glyptor_core AND TARGET ferrisk_core AND TARGET sievra_core AND TARGET supercell_core)
  add_executable(example_kit_session "${CMAKE_CURRENT_LIST_DIR}/kit_session.cpp")
  target_link_libraries(example_kit_session PRIVATE glyptor_core ferrisk_core sievra_core supercell_core ui)
  latticore_warnings(example_kit_session)
endif()

# The worked examples damaged one number or one file at a time
# (tools/damaged_examples.py): example.<name>.damaged runs every case in a
# fresh copy under build/examples/<name>.damaged, four at a time, and fails
# on a case that is neither refused at its place nor sound. The cases of one
# example share the test's processors; under the sanitizers
# (tools/sanitize_example.sh) a report in any run fails its case.
function(korvel_damaged_example name)
  korvel_example_programs(programs ${ARGN})
  if(NOT programs)
    return()
  endif()
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  # A sanitized program runs several times slower: its runs and the whole
  # sweep get more time.
  set(timeout 1200)
  set(run_limit 60)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(timeout 5400)
    set(run_limit 600)
  endif()
  add_test(NAME example.${name}.damaged
           COMMAND ${LATTICORE_TEST_LAUNCHER} ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/tools/damaged_examples.py"
                   ${name} "${CMAKE_BINARY_DIR}/examples/${name}.damaged" ${programs})
  set_tests_properties(example.${name}.damaged PROPERTIES
                       TIMEOUT ${timeout} PROCESSORS 4
                       ENVIRONMENT "KORVEL_SWEEP_JOBS=4;KORVEL_SWEEP_TIME_LIMIT=${run_limit};${LATTICORE_TEST_ENVIRONMENT}")
endfunction()

korvel_example(fourier fourier)
korvel_example(valdris valdris)
korvel_example(ionwise ionwise)
korvel_example(dunmoor dunmoor_open_and_calculate)
korvel_example(strativ strativ)
korvel_example(pairwell pairwell)
korvel_example(thermova thermova)
korvel_example(phaseport phaseport kv2k)
korvel_example(magport magport kv2k)
korvel_example(rigidor rigidor)
korvel_example(vectrix vectrix)
korvel_example(quillane quillane)
korvel_example(numfetch numfetch)
korvel_example(magsgi magsgi)
korvel_example(glyptor example_kit_session)
korvel_example(ferrisk example_kit_session)
korvel_example(sievra example_kit_session)
korvel_example(supercell example_kit_session)

foreach(name fourier valdris ionwise strativ pairwell thermova rigidor vectrix quillane magsgi)
  korvel_damaged_example(${name} ${name})
endforeach()
korvel_damaged_example(dunmoor dunmoor_open_and_calculate)
korvel_damaged_example(phaseport phaseport)
korvel_damaged_example(magport magport)
korvel_damaged_example(numfetch numfetch)
foreach(name glyptor ferrisk sievra supercell)
  korvel_damaged_example(${name} example_kit_session)
endforeach()
foreach(name kv2k_magnetic kv2k_single_crystal kv2k_tof corundum)
  korvel_damaged_example(${name} kv2k)
endforeach()

# A check over the jobs of all the examples: tools/<script> given its work
# folder under build/examples and the programs (none: left out), three runs
# at a time.
function(korvel_examples_check name script work timeout)
  if(NOT ARGN OR NOT Python3_Interpreter_FOUND)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${LATTICORE_TEST_LAUNCHER} ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/tools/${script}"
                   --jobs 3 "${CMAKE_BINARY_DIR}/examples/${work}" ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} PROCESSORS 3
                       ENVIRONMENT "OMP_NUM_THREADS=1;${LATTICORE_TEST_ENVIRONMENT}")
endfunction()

# The worked examples with a UTF-8 byte-order mark before each of their
# input files in turn (tools/marked_examples.py): every run as the example's own.
korvel_example_programs(marked_programs fourier valdris ionwise dunmoor_open_and_calculate strativ pairwell thermova
                        phaseport magport rigidor vectrix quillane numfetch magsgi example_kit_session kv2k)
korvel_examples_check(example.byte_order_marks marked_examples.py marked 1800 ${marked_programs})

# The console programs' examples named through a backslash from the folder
# above (tools/backslash_names_check.py): read there, every file written beside them.
korvel_example_programs(backslash_programs fourier valdris ionwise strativ thermova magport pairwell phaseport
                        quillane rigidor vectrix)
if(backslash_programs)
  latticore_add_python_test(example.backslash_names "${CMAKE_SOURCE_DIR}/tools/backslash_names_check.py"
                            ARGS "${CMAKE_SOURCE_DIR}/examples" ${backslash_programs})
endif()

# A few mutated files per reader of the examples' jobs (tools/mutate_readers.py):
# no crash, no sanitizer report and no run past its time limit. The long
# loop (2,000 files a reader, every fault of the oracle) is run by hand.
korvel_example_programs(mutated_programs fourier valdris ionwise dunmoor_open_and_calculate strativ pairwell thermova
                        phaseport magport rigidor vectrix quillane numfetch magsgi example_kit_session kv2k)
# The plotters' pattern readers through their console drivers (test builds).
foreach(driver spectrel_xy_dump spectrel2006_data_dump)
  if(mutated_programs AND TARGET ${driver})
    list(APPEND mutated_programs $<TARGET_FILE:${driver}>)
  endif()
endforeach()
if(mutated_programs AND Python3_Interpreter_FOUND)
  set(run_limit 30)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(run_limit 600)
  endif()
  add_test(NAME mutate_readers.short
           COMMAND ${LATTICORE_TEST_LAUNCHER} ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/tools/mutate_readers.py"
                   --count 4 --jobs 4 --severe-only --time-limit ${run_limit}
                   "${CMAKE_BINARY_DIR}/examples/mutated" ${mutated_programs})
  set_tests_properties(mutate_readers.short PROPERTIES TIMEOUT 900 PROCESSORS 4
                       ENVIRONMENT "${LATTICORE_TEST_ENVIRONMENT}")
endif()

# Every reader of the examples' jobs given a folder, /dev/zero, UTF-16, a
# sparse file or nothing in place of its file, and one record with a comma
# or cut (tools/file_kinds_check.py): refused naming the file (and the
# line), or read as the example.
korvel_examples_check(example.file_kinds file_kinds_check.py file_kinds 900 ${mutated_programs})

# Profile matching in time of flight of an orthorhombic cell whose a and c
# lie close (tools/check_tof_matching_units.py, numpy and scipy): the counts
# at 1E-6 and 1E9 match to the cell, width and agreement factors of 1.
korvel_example_programs(matching_programs kv2k)
if(matching_programs)
  latticore_add_python_test(examples.TimeOfFlightMatchingInAnyUnit "${CMAKE_SOURCE_DIR}/tools/check_tof_matching_units.py"
                            ARGS "${CMAKE_BINARY_DIR}/examples/tof_matching_units" ${matching_programs})
  if(TEST examples.TimeOfFlightMatchingInAnyUnit)
    set_tests_properties(examples.TimeOfFlightMatchingInAnyUnit PROPERTIES
                         TIMEOUT 600 ENVIRONMENT "OMP_NUM_THREADS=2;${LATTICORE_TEST_ENVIRONMENT}")
  endif()
endif()
# The worked examples on every scale (tools/scale_examples.py): the data of
# kv2k's refinements, Quillane, Sievra and Fourier multiplied by 1E-6,
# 1E-3, 1E3 and 1E6 give the same structures and agreement factors (scales,
# backgrounds and densities times the factor), and the files the runs
# write read back in the programs they are for: kv2k's control files in
# kv2k, its profile files in Spectrel, Quillane's .int in kv2k.
korvel_example_programs(scale_programs kv2k quillane fourier example_kit_session spectrel_xy_dump)
if(scale_programs)
  latticore_add_python_test(examples.AnyScaleRefinesAlike "${CMAKE_SOURCE_DIR}/tools/scale_examples.py"
                            ARGS "${CMAKE_BINARY_DIR}/examples/scale" ${scale_programs})
  if(TEST examples.AnyScaleRefinesAlike)
    set_tests_properties(examples.AnyScaleRefinesAlike PROPERTIES
                         TIMEOUT 600 ENVIRONMENT "OMP_NUM_THREADS=2;${LATTICORE_TEST_ENVIRONMENT}")
  endif()
endif()
