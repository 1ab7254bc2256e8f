# The 16-point Gauss-Legendre rule of strativ's integration along l against
# numpy's leggauss(16) and the published largest pair.
latticore_add_python_test(gen_gauss_legendre_check "${CMAKE_CURRENT_LIST_DIR}/gen_gauss_legendre.py" ARGS --check)
