# The numor fixtures of lib/instruments rebuilt by their generator and
# compared with the committed files, the .Z copies checked with gzip -dc
# (skipped without python3-scipy).
latticore_add_python_test(gen_numor_fixtures_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_numor_fixtures.py" ARGS --check)

# A VR9 numor of 2,000 frames, too large to commit: the generator writes it
# into the build folder and the tests of lib/instruments read it there.
latticore_add_python_test(gen_numor_vr9_big "${CMAKE_CURRENT_LIST_DIR}/gen_numor_fixtures.py"
                          ARGS --vr9-big "${CMAKE_BINARY_DIR}/vr9_big")
if(TARGET latticore_instruments_tests AND TEST gen_numor_vr9_big)
  set_tests_properties(gen_numor_vr9_big PROPERTIES FIXTURES_SETUP vr9_big)
  add_test(NAME instruments_vr9_big COMMAND latticore_instruments_tests --gtest_filter=Vr9Big.*)
  set_tests_properties(instruments_vr9_big PROPERTIES FIXTURES_REQUIRED vr9_big
                       ENVIRONMENT "KORVEL_VR9_BIG=${CMAKE_BINARY_DIR}/vr9_big;${LATTICORE_TEST_ENVIRONMENT}")
endif()

# The gemmi and numpy references of the diffractometer geometry tests.
latticore_add_python_test(gen_sxtal_geometry_cases_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_sxtal_geometry_cases.py" ARGS --check)
