# The crystal structure factors of the kernel's reference file compared with
# cctbx: rebuilds korvel/structure_factors/tests/data/structure_factor_reference.txt
# in memory and fails when the committed file differs (skipped without python3-cctbx).
latticore_add_python_test(gen_structure_factor_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_structure_factor_reference.py" ARGS --check)
