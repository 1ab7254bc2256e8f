# The microstructure breadths against numpy and scipy's Voigt profile, the
# spin-density transform against a direct numpy sum, and the size diagram's
# .vts read by VTK.
latticore_add_python_test(korvel_output_micro_reference
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/micro_reference.py"
                          ARGS $<TARGET_FILE:korvel_output_tests>)
