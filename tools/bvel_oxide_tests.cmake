# The bond-valence-energy oxide table compared with its sources: rebuilds
# lib/bond_valence/bvel_oxide_data.cpp in memory, checks the printed rows,
# the ranges and the cutoffs, and fails when the committed file differs.
latticore_add_python_test(gen_bvel_oxide_table_check "${CMAKE_CURRENT_LIST_DIR}/gen_bvel_oxide_table.py" ARGS --check)
