# The road of a newcomer through the README, as tests of the built suite:
# every command the README, the examples and the program pages give, run as
# written in copies of the repository (each document in a copy of its own,
# and all in turn in one); the build installed into a scratch
# prefix and used from there; jobs started from another folder; the names
# of the running programs; the console programs' pauses and their runs
# without any input. Included from the top CMakeLists.txt once every program
# is defined.
set(suite_checks "${CMAKE_SOURCE_DIR}/tools")
latticore_add_python_test(doc_commands_run_as_written "${suite_checks}/check_doc_commands.py"
                          ARGS "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
if(TEST doc_commands_run_as_written)
  set_tests_properties(doc_commands_run_as_written PROPERTIES TIMEOUT 600)
endif()
# The same commands one after the other in one copy, each on the files the
# commands before it wrote, as a user who works through the pages has them.
latticore_add_python_test(doc_commands_run_in_turn "${suite_checks}/check_doc_commands.py"
                          ARGS --in-turn "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
if(TEST doc_commands_run_in_turn)
  set_tests_properties(doc_commands_run_in_turn PROPERTIES TIMEOUT 1200)
endif()
# Every program that takes a job (and the window programs that open one
# from their command line), its job given from eight kinds of folder: the
# same numbers, every file beside the job, every name whole.
latticore_add_python_test(suite_jobs_from_every_folder "${suite_checks}/check_job_roads.py" ARGS "${CMAKE_BINARY_DIR}")
if(TEST suite_jobs_from_every_folder)
  set_tests_properties(suite_jobs_from_every_folder PROPERTIES TIMEOUT 600 PROCESSORS 4)
endif()
add_test(NAME suite_install_stands_alone
         COMMAND ${LATTICORE_TEST_LAUNCHER} sh "${suite_checks}/check_install.sh" "${CMAKE_BINARY_DIR}")
add_test(NAME suite_jobs_in_another_folder
         COMMAND ${LATTICORE_TEST_LAUNCHER} sh "${suite_checks}/check_jobs_elsewhere.sh" "${CMAKE_BINARY_DIR}/bin"
                 "${CMAKE_SOURCE_DIR}/examples")
add_test(NAME suite_programs_keep_their_names
         COMMAND ${LATTICORE_TEST_LAUNCHER} sh "${suite_checks}/check_process_names.sh"
                 $<TARGET_FILE:kv2k> $<TARGET_FILE:fourier> $<TARGET_FILE:pairwell>)
add_test(NAME suite_console_habits
         COMMAND ${LATTICORE_TEST_LAUNCHER} sh "${suite_checks}/check_console_habits.sh" "${CMAKE_BINARY_DIR}/bin"
                 "${CMAKE_SOURCE_DIR}/examples")
set_tests_properties(suite_install_stands_alone suite_jobs_in_another_folder suite_programs_keep_their_names
                     suite_console_habits PROPERTIES TIMEOUT 300 ENVIRONMENT "OMP_NUM_THREADS=2")
# No fused multiply-add in any program: the same bits on every machine.
set(fma_programs "")
foreach(program ${KORVEL_SUITE_PROGRAMS})
  list(APPEND fma_programs "$<TARGET_FILE:${program}>")
endforeach()
add_test(NAME suite_no_fused_multiply_add
         COMMAND ${LATTICORE_TEST_LAUNCHER} sh "${suite_checks}/check_no_fused_multiply_add.sh" ${fma_programs})
set_tests_properties(suite_no_fused_multiply_add PROPERTIES TIMEOUT 300)
# Values a job may give that fill their listing's field (Fourier's F000,
# Valdris' map Delta, Pairwell's density): shown whole, never asterisks.
latticore_add_python_test(suite_wide_listing_fields "${suite_checks}/check_wide_listing_fields.py"
                          ARGS "${CMAKE_BINARY_DIR}/wide_listing_fields" $<TARGET_FILE:fourier>
                               $<TARGET_FILE:valdris> $<TARGET_FILE:pairwell>)
# Test, fuzz-replay and benchmark programs leave nothing in the temporary
# folder: each works in a folder of its own process, made new and removed
# when it ends. One program of each kind of scratch helper, run whole or on
# the tests that write files.
set(scratch_runs
    "$<TARGET_FILE:quillane_tests>"
    "$<TARGET_FILE:latticore_patterns_tests>|--gtest_filter=Backgrounds.*"
    "$<TARGET_FILE:latticore_formats_tests>|--gtest_filter=GridExport.*"
    "$<TARGET_FILE:latticore_math_tests>|--gtest_filter=Paths.*:OutputFile.*"
    "$<TARGET_FILE:latticore_instruments_tests>|--gtest_filter=NumorLocation.*"
    "$<TARGET_FILE:dunmoor_tests>|--gtest_filter=Calculation.*"
    "$<TARGET_FILE:korvel_control_file_tests>|--gtest_filter=Control_File.*"
    "$<TARGET_FILE:spectrel_tests>|--gtest_filter=Settings_File.*:Start_Up.*:Crystal*"
    "$<TARGET_FILE:jorren_tests>|--gtest_filter=InputFiles.*Fourier*"
    "$<TARGET_FILE:orvane_observation_files_replay>|${CMAKE_SOURCE_DIR}/fuzz/corpus/orvane_observation_files"
    "$<TARGET_FILE:instruments_numor_files_replay>|${CMAKE_SOURCE_DIR}/fuzz/corpus/instruments_numor_files"
    "$<TARGET_FILE:spectrel2006_pik_file_replay>|${CMAKE_SOURCE_DIR}/fuzz/corpus/spectrel2006_pik_file")
if(TARGET grid_export_bench)
  list(APPEND scratch_runs "$<TARGET_FILE:grid_export_bench>|--benchmark_min_time=0.01")
endif()
if(TARGET xrdml_bench)
  list(APPEND scratch_runs "$<TARGET_FILE:xrdml_bench>|--benchmark_min_time=0.01")
endif()
latticore_add_python_test(suite_tests_leave_no_scratch "${suite_checks}/check_scratch_left.py" ARGS ${scratch_runs})

# The console programs whose worked examples the two checks of their outputs run.
set(output_programs)
foreach(program kv2k pairwell fourier valdris ionwise strativ thermova magport phaseport quillane rigidor vectrix
                numfetch)
  if(TARGET ${program})
    list(APPEND output_programs $<TARGET_FILE:${program}>)
  endif()
endforeach()
# Every output of kv2k, Pairwell, Fourier and Valdris (and of the other
# console programs' examples) made to fail in turn (a folder of its name, a
# disk full for that file alone, a read-only folder, job names too long for
# some derived names): the others written, the failed one named with its
# reason, exit 1. The full disk is a shim loaded with LD_PRELOAD whose writes
# to the one file fail with ENOSPC.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_library(full_disk_preload MODULE "${suite_checks}/test_support/full_disk_preload.cpp")
  target_link_libraries(full_disk_preload PRIVATE ${CMAKE_DL_LIBS})
  latticore_add_python_test(suite_outputs_fail_in_turn "${suite_checks}/check_outputs_fail_in_turn.py"
                            ARGS $<TARGET_FILE:full_disk_preload> "${CMAKE_SOURCE_DIR}/examples" ${output_programs})
  if(TEST suite_outputs_fail_in_turn)
    set_tests_properties(suite_outputs_fail_in_turn PROPERTIES TIMEOUT 900 PROCESSORS 4)
  endif()
endif()
# kv2k and the console programs in a shared job folder, over every output
# of their worked examples: links planted at the outputs' names never written
# through, private modes kept, every file the old one or a whole new one
# after kill -9 at random moments, two runs of one job at once (one refused
# naming the job, the start kept).
latticore_add_python_test(suite_outputs_in_a_shared_folder "${suite_checks}/check_outputs_shared_folder.py"
                          ARGS "${CMAKE_SOURCE_DIR}/examples" ${output_programs})
if(TEST suite_outputs_in_a_shared_folder)
  set_tests_properties(suite_outputs_in_a_shared_folder PROPERTIES TIMEOUT 900)
endif()
# kv2k under a memory limit on the parent of its control group: a dimension
# file asking more is refused at its line, naming the group's limit.
if(TARGET kv2k AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  latticore_add_python_test(suite_memory_limit_of_a_parent_group "${suite_checks}/check_memory_limits.py"
                            ARGS "${CMAKE_SOURCE_DIR}/examples" $<TARGET_FILE:kv2k>)
endif()
