# Site multiplicities and stabiliser orders (cctbx) and phase densities
# (pymatgen) of the phase set-up tests, regenerated and compared with the
# committed tables (skipped without python3-cctbx or python3-pymatgen).
latticore_add_python_test(phase_site_cases_cctbx_pymatgen
  "${CMAKE_SOURCE_DIR}/tools/gen_phase_site_cases.py"
  ARGS --check "${CMAKE_SOURCE_DIR}/korvel/setup/tests/data/phase_site_cases.txt"
       "${CMAKE_SOURCE_DIR}/korvel/setup/tests/data/phase_densities.txt")
