# The worked examples of kv2k in examples/kv2k_*/ (time of flight, magnetic,
# single crystal): their files rebuilt by the generator and compared with the
# committed ones, and kv2k run on a fresh copy of each in build/examples/,
# every refined value checked against the value the data were made with.
latticore_add_python_test(kv2k.examples.InputsMatchTheirGenerator
                          "${CMAKE_CURRENT_LIST_DIR}/make_example_kv2k.py" ARGS --check)
latticore_add_python_test(kv2k.examples.RunsMatchTheTrueValues
                          "${CMAKE_CURRENT_LIST_DIR}/make_example_kv2k.py"
                          ARGS --run $<TARGET_FILE:kv2k> "${CMAKE_BINARY_DIR}/examples")
if(TEST kv2k.examples.RunsMatchTheTrueValues)
  set_tests_properties(kv2k.examples.RunsMatchTheTrueValues PROPERTIES ENVIRONMENT "OMP_NUM_THREADS=2")
endif()
