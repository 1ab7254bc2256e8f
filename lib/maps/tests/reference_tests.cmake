# The map routines compared with numpy and scipy (maps_reference.py) and the
# contours with scikit-image (contour_reference.py). maps_probe runs one
# routine on the inputs a script writes and prints what it gives.
add_executable(maps_probe "${CMAKE_CURRENT_SOURCE_DIR}/tests/maps_probe.cpp")
target_link_libraries(maps_probe PRIVATE latticore_maps)
latticore_warnings(maps_probe)
latticore_add_python_test(maps_numpy_reference "${CMAKE_CURRENT_SOURCE_DIR}/tests/maps_reference.py"
  ARGS $<TARGET_FILE:maps_probe>)
latticore_add_python_test(maps_contour_skimage "${CMAKE_CURRENT_SOURCE_DIR}/tests/contour_reference.py"
  ARGS $<TARGET_FILE:maps_probe>)
