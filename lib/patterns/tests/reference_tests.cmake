# The pattern readers compared with independent ones: xylib's xyconv for the
# formats it knows, PyCifRW for the CIF profile, and numpy-written GSAS and
# JCAMP files of known arrays. pattern_dump prints what our readers make of
# a file.
add_executable(pattern_dump "${CMAKE_CURRENT_SOURCE_DIR}/tests/pattern_dump.cpp")
target_link_libraries(pattern_dump PRIVATE latticore_patterns)
latticore_warnings(pattern_dump)
latticore_add_python_test(patterns_xylib_reference "${CMAKE_CURRENT_SOURCE_DIR}/tests/xylib_reference.py"
  ARGS $<TARGET_FILE:pattern_dump> "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
# Merged patterns against scipy's CubicSpline, the polynomial background
# against numpy's polyval.
latticore_add_python_test(patterns_spline_reference "${CMAKE_CURRENT_SOURCE_DIR}/tests/spline_reference.py"
  ARGS $<TARGET_FILE:pattern_dump>)
