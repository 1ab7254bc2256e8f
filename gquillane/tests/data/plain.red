TITLE Plain test crystal
INPFIL plain.hkl
OUTFIL plain
CELL 5.0 6.0 7.0 90 100 90
SPGR P 21/c
HKL_T 1
