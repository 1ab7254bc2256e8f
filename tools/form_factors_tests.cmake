# Magnetic form factors: the real Gaunt table against sympy, and the radial
# transforms against scipy's quadrature.
latticore_add_python_test(gen_real_gaunt_check "${CMAKE_CURRENT_LIST_DIR}/gen_real_gaunt.py" ARGS --check)
latticore_add_python_test(korvel_radial_scipy
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/single_crystal/form_factors/tests/radial_scipy_check.py"
                          ARGS $<TARGET_FILE:korvel_single_crystal_form_factors_tests>)
# Flipping ratios of written-out structures against numpy.
latticore_add_python_test(korvel_flipr_numpy
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/single_crystal/form_factors/tests/flipr_numpy_check.py"
                          ARGS $<TARGET_FILE:korvel_single_crystal_form_factors_tests>)
# The flipping ratios of the MPOL ferromagnet (korvel's flipping-ratio run
# test) rebuilt from numpy and periodictable.
latticore_add_python_test(gen_flipr_mpol_reference_check "${CMAKE_CURRENT_LIST_DIR}/gen_flipr_mpol_reference.py" ARGS --check)
