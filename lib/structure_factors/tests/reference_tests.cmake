# The cctbx reference of the structure-factor tests: rebuilds
# tests/data/strfac_reference.txt in memory and fails when the committed file
# differs (skipped without python3-cctbx).
latticore_add_python_test(strfac_cctbx_reference_check ${CMAKE_SOURCE_DIR}/tools/gen_strfac_reference.py ARGS --check)
