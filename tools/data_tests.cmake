# The data-reader fixtures as xylib's xyconv reads them and the spline of
# the INTER fixture by scipy, compared with the committed table (skipped
# without xyconv, libxy-bin, or scipy).
latticore_add_python_test(data_reader_xyconv
  "${CMAKE_SOURCE_DIR}/tools/gen_data_reader_reference.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/data/tests/data/data_reader_reference.txt")
# Fixtures of the layouts xyconv does not read (multi-bank time of flight,
# GSAS banks, a segmented scan) and their points by numpy.
latticore_add_python_test(data_layout_numpy
  "${CMAKE_SOURCE_DIR}/tools/gen_data_layout_cases.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/data/tests/data/data_layout_reference.txt")
# Generated reflection lists of the 230 groups, from cctbx (skipped without
# python3-cctbx).
latticore_add_python_test(hkl_laue_cctbx
  "${CMAKE_SOURCE_DIR}/tools/gen_hkl_laue_reference.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/data/tests/data/hkl_laue_reference.txt")
# Lorentz-polarisation factors of every geometry, evaluated with numpy.
latticore_add_python_test(lp_factor_numpy
  "${CMAKE_SOURCE_DIR}/tools/gen_lp_factor_reference.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/data/tests/data/lp_factor_reference.txt")
# Satellite classes of the single-crystal lists against a brute force over
# the nodes with the rotations of cctbx (numpy).
latticore_add_python_test(drange_satellite_classes
  "${CMAKE_SOURCE_DIR}/korvel/data/tests/satellite_classes.py"
  ARGS $<TARGET_FILE:korvel_data_tests>)
