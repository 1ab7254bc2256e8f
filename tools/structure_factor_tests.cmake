# The crystal structure factors of the kernel's reference file compared with
# cctbx: rebuilds korvel/structure_factors/tests/data/structure_factor_reference.txt
# in memory and fails when the committed file differs (skipped without python3-cctbx).
latticore_add_python_test(gen_structure_factor_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_structure_factor_reference.py" ARGS --check)
# The Mott-Bethe constant against 1/(8 pi^2 a0) from scipy.constants and the
# electron factors of four species computed with numpy.
latticore_add_python_test(gen_electron_factor_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_electron_factor_reference.py" ARGS --check)
# The magnetic structure factors of the kernel's reference file from a numpy
# expansion of positions and moments by hand (skipped without python3-numpy).
latticore_add_python_test(gen_magnetic_structure_factor_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_magnetic_structure_factor_reference.py" ARGS --check)
# Conical spirals and basis-function descriptions from a numpy expansion of
# moments and positions by hand (skipped without python3-numpy).
latticore_add_python_test(gen_magnetic_kernels_reference_check
                          "${CMAKE_CURRENT_LIST_DIR}/gen_magnetic_kernels_reference.py" ARGS --check)
