# The Pauling electronegativities of the formal-charge tables compared with
# pymatgen's (skipped without python3-pymatgen).
latticore_add_python_test(formal_charge_electroneg_pymatgen
  "${CMAKE_SOURCE_DIR}/lib/bond_valence/tests/electroneg_reference.py")
