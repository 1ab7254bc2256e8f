# The analysis of the refinement against independent references: the
# expected Rp against scipy's Poisson expectation, the sharpest-reflection
# row against numpy, gemmi and cctbx.
latticore_add_python_test(korvel_analysis_expected_rp
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/update/tests/expected_rp.py"
                          ARGS $<TARGET_FILE:korvel_update_tests>)
latticore_add_python_test(korvel_analysis_sharpest_reflection
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/update/tests/sharpest_reflection.py"
                          ARGS $<TARGET_FILE:korvel_update_tests>)
