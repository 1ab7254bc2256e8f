# Magport's templates against PyCifRW's reading of the same magnetic CIF files.
latticore_add_python_test(magport_reference "${CMAKE_CURRENT_LIST_DIR}/magport_reference.py"
                          ARGS $<TARGET_FILE:magport> "${CMAKE_CURRENT_LIST_DIR}/data")
