# Phaseport's phases against gemmi's reading of the same CIF files.
latticore_add_python_test(phaseport_reference "${CMAKE_CURRENT_LIST_DIR}/phaseport_reference.py"
                          ARGS $<TARGET_FILE:phaseport> "${CMAKE_CURRENT_LIST_DIR}/data")
