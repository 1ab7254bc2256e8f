# strativ's scattering-factor file data/data.sfc against the suite's tables
# and cctbx's it1992 coefficients.
latticore_add_python_test(gen_sfc_file_check "${CMAKE_CURRENT_LIST_DIR}/gen_sfc_file.py" ARGS --check)
# The golden listing echo of strativ's model file, as gfortran writes it.
latticore_add_python_test(gen_strativ_dump_golden_check "${CMAKE_CURRENT_LIST_DIR}/gen_strativ_dump_golden.py"
                          ARGS --check)
