# The end-of-run output against numpy: the Fourier filter of the background
# (rfft/irfft with the parabolic window) and the correlation listing
# (corrcoef of correlated observations).
latticore_add_python_test(korvel_output_numpy_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/numpy_reference.py"
                          ARGS $<TARGET_FILE:korvel_output_tests>)
