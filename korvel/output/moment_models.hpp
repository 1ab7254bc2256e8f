// The moment descriptions that the magnetic structure writers share: the
// helix and the basis-function sum, both as crystal components.
#pragma once

#include "output/moment_helpers.hpp"

namespace Korvel {

struct Job_State;

// A helix's columns, in their order from Atom_Slot::Moment: the moduli mr
// and mi, the rotation chi about its axis and the spherical angles phi,
// theta of the axis (degrees).
struct Helix_Columns {
    float mr = 0.0f, mi = 0.0f, chi = 0.0f, phi = 0.0f, theta = 0.0f;
};
// The helix as crystal components: R = D O (mr e1), I = D O (mi e2),
// D = diag(s).
void Helix_Moment(const Helix_Columns& h, const Mat3f& O, const Vec3f& s, Vec3f& R, Vec3f& I);
// Sum over the basis functions of atom i (coefficients P6..P11, P13..P15;
// imaginary ones by the phase's indicators) for operator op (from 1) of its
// representation Mag: R = Re S, I = Im S.
void Basis_Moment(const Job_State& job, int phase, int i, int op, Vec3f& R, Vec3f& I);

}  // namespace Korvel
