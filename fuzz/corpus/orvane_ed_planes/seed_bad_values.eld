camera_constant x
reciprocal_bases
1 2
