# The least-squares cycle against numpy: inversions and linear problems
# (the script writes the cases and runs the cycle tests on them).
latticore_add_python_test(korvel_cycle_numpy_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/cycle/tests/numpy_reference.py"
                          ARGS $<TARGET_FILE:korvel_cycle_tests>)
# The general constant-wavelength profile against a numpy simulation with
# positions from gemmi.UnitCell.
latticore_add_python_test(korvel_cycle_cw_simulation
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/cycle/tests/cw_simulation.py"
                          ARGS $<TARGET_FILE:korvel_cycle_tests>)
# Cell lengths, angles and deviations against gemmi and a Monte-Carlo run.
latticore_add_python_test(korvel_cycle_cell_covariance
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/cycle/tests/cell_covariance.py"
                          ARGS $<TARGET_FILE:korvel_cycle_tests>)
# The time-of-flight point pass against numpy and scipy of the published
# back-to-back exponential and moderator shapes with a pseudo-Voigt.
latticore_add_python_test(korvel_cycle_tof_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/cycle/tests/tof_reference.py"
                          ARGS $<TARGET_FILE:korvel_cycle_tests>)
# Restraint distances and angles under the 36 operator codes against numpy.
latticore_add_python_test(korvel_cycle_restraints
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/cycle/tests/restraints.py"
                          ARGS $<TARGET_FILE:korvel_cycle_tests>)
