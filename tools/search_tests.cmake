# The cost of the global search: cctbx's F2 of a small crystal and numpy's
# R-factor, chi-square forms and closed-form scale over its clusters; rebuilds
# korvel/search/tests/data/search_cost_reference.txt in memory and fails when
# the committed file differs (skipped without python3-cctbx or numpy).
latticore_add_python_test(gen_search_cost_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_search_cost_reference.py" ARGS --check)
# The observations of the annealing's known structure: cctbx's F2 with 2 %
# noise; rebuilds korvel/search/tests/data/known_structure.int in memory and
# fails when the committed file differs.
latticore_add_python_test(gen_known_search_int_check "${CMAKE_CURRENT_LIST_DIR}/gen_known_search_int.py" ARGS --check)
