# The Pearson VII ratio table compared with scipy.special (skipped without it).
latticore_add_python_test(gen_pv7_ratio_table_check "${CMAKE_CURRENT_LIST_DIR}/gen_pv7_ratio_table.py" ARGS --check)
