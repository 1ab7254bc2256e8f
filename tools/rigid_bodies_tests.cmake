# The rigid-body refinement data from cctbx, compared with the committed file.
latticore_add_python_test(gen_rigid_refinement_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_rigid_refinement_reference.py" ARGS --check)
# The Z-matrix chain and body-frame point from numpy, compared with the committed file.
latticore_add_python_test(gen_rigid_zmatrix_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_rigid_zmatrix_reference.py" ARGS --check)
