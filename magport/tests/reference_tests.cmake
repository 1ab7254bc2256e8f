# Magport's templates against PyCifRW's reading of the same magnetic CIF files.
latticore_add_python_test(magport_reference "${CMAKE_CURRENT_LIST_DIR}/magport_reference.py"
                          ARGS $<TARGET_FILE:magport> "${CMAKE_CURRENT_LIST_DIR}/data")
# Magnetic CIFs that other programs wrote, through magport and kv2k, against
# gemmi, pymatgen and a direct sum of the magnetic F^2.
latticore_add_python_test(magport_published_mcif "${CMAKE_CURRENT_LIST_DIR}/published_mcif_check.py"
                          ARGS $<TARGET_FILE:magport> $<TARGET_FILE:kv2k>)
# A magnetic CIF's nonmagnetic atoms typed by role or charge (Ow, O2-, a
# label Wat) through magport and kv2k, against a direct sum of the F^2.
latticore_add_python_test(magport_species "${CMAKE_CURRENT_LIST_DIR}/species_check.py"
                          ARGS $<TARGET_FILE:magport> $<TARGET_FILE:kv2k>)
