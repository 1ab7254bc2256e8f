# The site-symmetry cases (lib/refinement_codes/tests/data, read also by the
# refinement program's constraint tests) are checked against cctbx by
# lib/refinement_codes/CMakeLists.txt.
# Isotropic betas (cctbx) and reciprocal metrics (gemmi) of the Biso and cell
# tests (skipped without python3-cctbx or python3-gemmi).
latticore_add_python_test(biso_beta_cases_cctbx_gemmi
  "${CMAKE_SOURCE_DIR}/tools/gen_biso_beta_cases.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/codes/tests/data/biso_beta_cases.txt")
