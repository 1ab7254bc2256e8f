# The Pearson VII ratio table compared with scipy.special (skipped without it).
latticore_add_python_test(gen_pv7_ratio_table_check "${CMAKE_CURRENT_LIST_DIR}/gen_pv7_ratio_table.py" ARGS --check)
# The Voigt widths and strain propagations that the cycle tests compare with.
latticore_add_python_test(gen_profile_function_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_profile_function_reference.py" ARGS --check)
