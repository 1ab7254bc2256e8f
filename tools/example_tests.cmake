# The bundled example: its simulated patterns and control files rebuilt in
# memory by the generator and compared with examples/ (skipped without
# python3-cctbx), and the README's first run (tools/run_example.sh) on a
# fresh copy of its own (the user's build/example is left alone), which must
# end with the files it names.
latticore_add_python_test(make_example_pattern_check
                          "${CMAKE_CURRENT_LIST_DIR}/make_example_pattern.py" ARGS --check)
if(KORVEL_BUILD_TESTS)
  add_test(NAME kv2k.ReadmeExampleRun
           COMMAND ${LATTICORE_TEST_LAUNCHER} sh "${CMAKE_CURRENT_LIST_DIR}/run_example.sh" "${CMAKE_BINARY_DIR}"
                   corundum_xray "${CMAKE_BINARY_DIR}/examples/readme")
  set_tests_properties(kv2k.ReadmeExampleRun PROPERTIES ENVIRONMENT "OMP_NUM_THREADS=2")
endif()
# The pseudo-Voigt two-pattern check of the console tests: its simulated
# patterns and control file rebuilt and compared with the committed ones.
latticore_add_python_test(make_npr5_check_check
                          "${CMAKE_CURRENT_LIST_DIR}/make_npr5_check.py" ARGS --check)
# The refinements that go wrong of the console tests (LaFeO3, Ti3SiC2): their
# simulated patterns, control files and least-squares minimum rebuilt and
# compared with the committed ones.
latticore_add_python_test(make_divergence_check_check
                          "${CMAKE_CURRENT_LIST_DIR}/make_divergence_check.py" ARGS --check)
# The fits of the verdict checks (korvel/console/tests/data/ceo2*, mgnio*).
latticore_add_python_test(make_verdict_check_check
                          "${CMAKE_CURRENT_LIST_DIR}/make_verdict_check.py" ARGS --check)
# The ends of the end-of-run checks (korvel/console/tests/data/gan*, kcl*).
latticore_add_python_test(make_end_of_run_check_check
                          "${CMAKE_CURRENT_LIST_DIR}/make_end_of_run_check.py" ARGS --check)
# The Lorentzian-floor check of the console tests (korvel/console/tests/data/nickel_lorentz*).
latticore_add_python_test(make_lorentz_floor_check_check
                          "${CMAKE_CURRENT_LIST_DIR}/make_lorentz_floor_check.py" ARGS --check)
