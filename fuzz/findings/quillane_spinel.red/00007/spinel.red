! the group, for the a
INPFIL spinel.hkl
OUTFIL spinel
TITLE Spinel MgAl2O4, Mo Kalpha single-crystal intensities simulated with cctbx