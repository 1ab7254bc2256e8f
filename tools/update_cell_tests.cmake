# The cell-volume deviation of the parameter update against a Monte-Carlo
# propagation with numpy.
latticore_add_python_test(korvel_update_cell_volume
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/update/tests/cell_volume.py"
                          ARGS $<TARGET_FILE:korvel_update_tests>)
# The deviation of a magnetic moment's modulus against a Monte-Carlo
# propagation with numpy.
latticore_add_python_test(korvel_update_moment_modulus
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/update/tests/moment_modulus.py"
                          ARGS $<TARGET_FILE:korvel_update_tests>)
