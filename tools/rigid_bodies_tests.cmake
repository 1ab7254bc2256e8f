# The rigid-body refinement data from cctbx, compared with the committed file.
latticore_add_python_test(gen_rigid_refinement_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_rigid_refinement_reference.py" ARGS --check)
