# The kernels compared with scipy's MINPACK (scipy.optimize.leastsq) and the
# factorisations and covariances with numpy. lsq_dump prints what our
# routines make of the test problems; lsq_reference.py recomputes them.
add_executable(lsq_dump "${CMAKE_CURRENT_SOURCE_DIR}/tests/lsq_dump.cpp")
target_link_libraries(lsq_dump PRIVATE latticore_optimization)
latticore_warnings(lsq_dump)
latticore_add_python_test(lsq_scipy_reference "${CMAKE_CURRENT_SOURCE_DIR}/tests/lsq_reference.py"
  ARGS $<TARGET_FILE:lsq_dump> "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
# The committed x^3 line problem against numpy's lstsq of its own data.
latticore_add_python_test(lsq_cubic_line_reference "${CMAKE_CURRENT_SOURCE_DIR}/tests/cubic_line.py"
  ARGS --check "${CMAKE_CURRENT_SOURCE_DIR}/tests/data/cubic_line.txt")
