# Ionwise against pymatgen's bond-valence analyser.
latticore_add_python_test(ionwise.charges_reference "${CMAKE_CURRENT_LIST_DIR}/charges_reference.py"
                          ARGS $<TARGET_FILE:ionwise> "${CMAKE_CURRENT_LIST_DIR}/data")
