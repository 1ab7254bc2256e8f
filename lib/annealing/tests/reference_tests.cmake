# The module compared with scipy and numpy: annealing_dump prints what the
# module makes of each case, scipy_reference.py computes the same with scipy.
add_executable(annealing_dump "${CMAKE_CURRENT_SOURCE_DIR}/tests/annealing_dump.cpp")
target_link_libraries(annealing_dump PRIVATE latticore_annealing)
latticore_warnings(annealing_dump)
foreach(case boltzmann corana engines local)
  latticore_add_python_test(annealing_scipy_${case} "${CMAKE_CURRENT_SOURCE_DIR}/tests/scipy_reference.py"
    ARGS $<TARGET_FILE:annealing_dump> ${case})
endforeach()
