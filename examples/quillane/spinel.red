TITLE Spinel MgAl2O4, Mo Kalpha single-crystal intensities simulated with cctbx
INPFIL spinel.hkl
OUTFIL spinel
! the group, for the absences and the equivalents
SPGR F d -3 m
CELL 8.083 8.083 8.083 90 90 90
WAVE 0.71073
! the layout of spinel.hkl: 0 = ShelX-like (3i4,2f8.2)
HKL_T 0
