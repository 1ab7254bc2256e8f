max_unindexed 3
camera_constant 1.5
angular_tolerance 2.0
reciprocal_length_tolerance 0.003
reciprocal_bases
0.2 0.25 90
0.3 0.3 60 30 C ! net two
0.4 0.2 75 L
1.0 1.000005 90

0.1 0.1 90
end_reciprocal_bases
