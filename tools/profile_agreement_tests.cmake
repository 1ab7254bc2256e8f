# The agreement sums of a synthetic pattern, computed with numpy, compared
# with the committed reference (skipped when numpy is not installed).
latticore_add_python_test(gen_profile_agreement_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_profile_agreement_reference.py" ARGS --check)
latticore_add_python_test(gen_int_file_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_int_file_reference.py" ARGS --check)
latticore_add_python_test(gen_r_factor_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_r_factor_reference.py" ARGS --check)
latticore_add_python_test(gen_intint_agreement_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_intint_agreement_reference.py" ARGS --check)
latticore_add_python_test(gen_intint_refinement_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_intint_refinement_reference.py" ARGS --check)
latticore_add_python_test(gen_merge_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_merge_reference.py" ARGS --check)
latticore_add_python_test(gen_laue_refinement_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_laue_refinement_reference.py" ARGS --check)
latticore_add_python_test(gen_laue_assignment_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_laue_assignment_reference.py" ARGS --check)
latticore_add_python_test(gen_laue_routines_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_laue_routines_reference.py" ARGS --check)
