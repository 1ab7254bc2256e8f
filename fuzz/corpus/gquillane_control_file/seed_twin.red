TITLE Twinned test crystal
INPFIL data.hkl
OUTFIL twin
CELL 5.0 6.0 7.0 90 100 90
SPGR P 21/c
WAVE 0.8
HKL_T 1
WARN 0.3
STATI
EPSIL 0.00002
TWIN
TWIN_nam Two domains ! kept
TWIN_typ 1
TWIN_mat 1 0 0 0 1 0 0 0 1
TWIN_mat -1 0 0 0 -1 0 0 0 1
TWIN_mac D10 ! four-circle
TWIN_end
KVEC 0.5 0 0
