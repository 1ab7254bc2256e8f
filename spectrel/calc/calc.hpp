// The calculations of the plotter: the X-space conversions of the loaded
// patterns and their helpers.
#pragma once

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// Each rewrites X of the displayed patterns, the excluded regions and the
// plot limits from one space to the next (the three "a_b_b_a" serve both
// ways). A refused wavelength or p1 question converts nothing.
void passage_2theta_q(Session& s);
void passage_q_2theta(Session& s);
void passage_2theta_d(Session& s);
void passage_d_2theta(Session& s);
void passage_d_q_q_d(Session& s);
void passage_q_stl(Session& s);
void passage_stl_q(Session& s);
void passage_stl_d_d_stl(Session& s);
void passage_q_energy(Session& s);
void passage_energy_q(Session& s);
void passage_energy_d_d_energy(Session& s);
void passage_d_tof(Session& s);
void passage_tof_d(Session& s);
void multiplication_x(Session& s, float factor);

// 2theta (degrees) of a sine of theta; 180 at or beyond 1.
float bragg_get_2theta(float sin_theta);
// The corrected time and d of a time of flight t = z1 + z2 d + z3 d^2.
void calcul_tof(const Spectrel_Params& st, float tof, float& linear_tof, float& d);
// The 2theta zero shift z1 + z2 cos(theta) + z3 sin(2theta).
float decalage_angulaire(const Spectrel_Params& st, float two_theta);

}  // namespace Spectrel
