# The end-of-run output against numpy: the Fourier filter of the background
# (rfft/irfft with the parabolic window) and the correlation listing
# (corrcoef of correlated observations).
latticore_add_python_test(korvel_output_numpy_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/numpy_reference.py"
                          ARGS $<TARGET_FILE:korvel_output_tests>)
# The resampling of the plot-group file against numpy.interp, and the
# variable-step calculated-pattern file read back with numpy.
latticore_add_python_test(korvel_output_layout_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/layout_reference.py"
                          ARGS $<TARGET_FILE:korvel_output_tests>)
# The golden Grace project files rendered by Debian's gracebat.
latticore_add_python_test(korvel_output_grace_render
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/grace_render.py"
                          ARGS "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/data/layouts")
# The P1 magnetic CIF parsed by gemmi and PyCifRW, its moments against
# numpy's expansion, and the entries the library's mCIF reader keeps.
latticore_add_python_test(korvel_output_p1_mcif_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/p1_mcif_reference.py"
                          ARGS $<TARGET_FILE:korvel_output_tests>)
# The distance report of the LCF export against the images of gemmi's
# operators and cell, and its geometry CIF parsed by gemmi and PyCifRW.
latticore_add_python_test(korvel_output_lcf_distances_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/lcf_distances_reference.py"
                          ARGS $<TARGET_FILE:korvel_output_tests>)
# The magnetic structure-factor file read by numpy.loadtxt (M, H, d, the
# interaction vector perpendicular to H) and the RF2 of the magnetic list.
latticore_add_python_test(korvel_magnetic_output_mstf_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/magnetic_output/tests/mstf_reference.py"
                          ARGS $<TARGET_FILE:korvel_magnetic_output_tests>)
