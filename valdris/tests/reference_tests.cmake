# Valdris against independent references (numpy, scipy, gemmi, PyCifRW),
# through the dump program that runs its routines on the scripts' inputs.
add_executable(valdris_reference_dump "${CMAKE_CURRENT_LIST_DIR}/reference_dump.cpp")
target_link_libraries(valdris_reference_dump PRIVATE valdris_core)
latticore_warnings(valdris_reference_dump)
latticore_add_python_test(valdris.percolation_reference "${CMAKE_CURRENT_LIST_DIR}/percolation_reference.py"
                          ARGS $<TARGET_FILE:valdris_reference_dump>)
latticore_add_python_test(valdris.bond_groups_reference "${CMAKE_CURRENT_LIST_DIR}/bond_groups_reference.py"
                          ARGS $<TARGET_FILE:valdris_reference_dump>)
latticore_add_python_test(valdris.gen_cif_reference "${CMAKE_CURRENT_LIST_DIR}/gen_cif_reference.py"
                          ARGS $<TARGET_FILE:valdris> "${CMAKE_CURRENT_LIST_DIR}/data")
latticore_add_python_test(valdris.polyhedron_volume_reference "${CMAKE_CURRENT_LIST_DIR}/polyhedron_volume_reference.py"
                          ARGS $<TARGET_FILE:valdris>)
latticore_add_python_test(valdris.bond_valence_sums_reference "${CMAKE_CURRENT_LIST_DIR}/bond_valence_sums_reference.py"
                          ARGS $<TARGET_FILE:valdris>)
latticore_add_python_test(valdris.supercell_reference "${CMAKE_CURRENT_LIST_DIR}/supercell_reference.py"
                          ARGS $<TARGET_FILE:valdris>)
