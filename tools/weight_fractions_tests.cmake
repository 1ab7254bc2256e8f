# kv2k's quantitative phase analysis on mixtures simulated with cctbx and
# numpy: a given ATZ kept, and the sigmas of the weight fractions against
# numpy's propagation of the run's own covariance and the noise spread.
latticore_add_python_test(korvel_output_weight_fractions
                          "${CMAKE_CURRENT_SOURCE_DIR}/korvel/output/tests/weight_fractions_check.py"
                          ARGS $<TARGET_FILE:kv2k> "${CMAKE_BINARY_DIR}/weight_fractions")
if(TEST korvel_output_weight_fractions)
  set_tests_properties(korvel_output_weight_fractions PROPERTIES ENVIRONMENT "OMP_NUM_THREADS=2")
endif()
