# The reciprocal-metric bounds of the set-up's cell-limit tests regenerated
# with gemmi and compared with the committed cases (skipped without gemmi).
latticore_add_python_test(cell_limit_cases_gemmi
  "${CMAKE_SOURCE_DIR}/tools/gen_cell_limit_cases.py"
  ARGS --check)

# The cell volumes of the profile-block tests regenerated with gemmi and
# compared with the committed cases (skipped without gemmi).
latticore_add_python_test(cell_volume_cases_gemmi
  "${CMAKE_SOURCE_DIR}/tools/gen_cell_volume_cases.py"
  ARGS --check)
