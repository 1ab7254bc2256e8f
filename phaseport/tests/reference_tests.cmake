# Phaseport's phases against gemmi's reading of the same CIF files.
latticore_add_python_test(phaseport_reference "${CMAKE_CURRENT_LIST_DIR}/phaseport_reference.py"
                          ARGS $<TARGET_FILE:phaseport> "${CMAKE_CURRENT_LIST_DIR}/data")
# The same structures written by cctbx with dotted and with CIF 1.1 names.
latticore_add_python_test(phaseport_dotted_names "${CMAKE_CURRENT_LIST_DIR}/dotted_names_reference.py"
                          ARGS $<TARGET_FILE:phaseport>)
# Published structures re-set by cctbx (origin moved, axes permuted, centred
# cells on primitive axes, P 1): Phaseport, then kv2k's group and F^2 lists.
latticore_add_python_test(phaseport_resettings "${CMAKE_CURRENT_LIST_DIR}/resettings_reference.py"
                          ARGS $<TARGET_FILE:phaseport> $<TARGET_FILE:kv2k>)
# Sites at, near and just beyond the special positions of thirty groups:
# Phaseport's occupancies, kv2k's multiplicities, site groups and orbits
# against cctbx's site symmetry.
latticore_add_python_test(phaseport_special_sites "${CMAKE_CURRENT_LIST_DIR}/special_sites_reference.py"
                          ARGS $<TARGET_FILE:phaseport> $<TARGET_FILE:kv2k>)
