# The site-symmetry cases of the refinement program's constraint tests
# regenerated from cctbx and compared with the committed table (skipped
# without python3-cctbx).
latticore_add_python_test(site_constraint_cases_cctbx
  "${CMAKE_SOURCE_DIR}/tools/gen_site_constraint_cases.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/codes/tests/data/site_symmetry_cases.txt")
# Isotropic betas (cctbx) and reciprocal metrics (gemmi) of the Biso and cell
# tests (skipped without python3-cctbx or python3-gemmi).
latticore_add_python_test(biso_beta_cases_cctbx_gemmi
  "${CMAKE_SOURCE_DIR}/tools/gen_biso_beta_cases.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/codes/tests/data/biso_beta_cases.txt")
