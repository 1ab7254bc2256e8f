# The resolution laws and look-up interpolation of the refinement program's
# resolution tests regenerated with numpy and compared with the committed
# cases (skipped without numpy).
latticore_add_python_test(irf_interpolation_cases_numpy
  "${CMAKE_SOURCE_DIR}/tools/gen_irf_cases.py"
  ARGS --check)
