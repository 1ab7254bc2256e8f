// The moment descriptions that the magnetic structure writers share: the
// helix and the basis-function sum, both as crystal components.
#pragma once

#include "output/moment_helpers.hpp"

namespace Korvel {

struct Job_State;

// Helix of moduli mr and mi with the spherical angles phi, theta of its axis
// and the rotation chi about it (degrees): R = D O (mr e1), I = D O (mi e2),
// D = diag(s).
void Helix_Moment(float mr, float mi, float chi, float phi, float theta, const Mat3f& O, const Vec3f& s, Vec3f& R,
                  Vec3f& I);
// Sum over the basis functions of atom i (coefficients P6..P11, P13..P15;
// imaginary ones by the phase's indicators) for operator op (from 1) of its
// representation Mag: R = Re S, I = Im S.
void Basis_Moment(const Job_State& job, int phase, int i, int op, Vec3f& R, Vec3f& I);

}  // namespace Korvel
