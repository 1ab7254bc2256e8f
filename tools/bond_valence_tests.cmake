# The bond-valence table generator compared with its sources: it rebuilds
# lib/bond_valence/bv_tables_data.cpp in memory, checks every reference row
# and invariant, and fails when the committed file differs (skipped when
# python3-periodictable or the source folder is missing).
latticore_add_python_test(gen_bv_tables_check "${CMAKE_CURRENT_LIST_DIR}/gen_bv_tables.py" ARGS --check)
