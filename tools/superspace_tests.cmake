# sin(theta)/lambda of superspace reflections against numpy and gemmi's
# reciprocal cell (the script writes the cases and runs the test on them).
latticore_add_python_test(korvel_superspace_sinthl_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/superspace/tests/sinthl_reference.py"
                          ARGS $<TARGET_FILE:korvel_superspace_tests>)
