// Local Cartesian frames from atom positions, and the conversion of direct-
// cell limits into limits of the internal cell terms (the coefficients of
// the reciprocal metric) with the user's limits kept for the control file.
#pragma once

#include <array>
#include <string>

#include "math/matrix.hpp"
#include "state/bounds.hpp"

namespace Korvel {

struct Job_State;

// Builds the rotation matrix (column k the unit vector of local axis k) from
// "a b P1 P2 P3 P4": axis a along P2 - P1, axis b in the plane of P1P2 and
// P3P4, the third axis along their normal with the sign that keeps the
// matrix a proper rotation. An unusable text (axis words that are not
// distinct numbers 1 to 3, a label that names no atom of the phase,
// coincident or parallel directions) gives the warning and the identity.
void ROTATION_MATRIX_FROM_ATOMS(Job_State& job, int atom_offset, int phase, const std::string& text,
                                LTCX_Math::Mat3<float>& rot, int length = 80);
// u normalised, n = unit(u x w), w = n x u; status 1 when u or u x w vanishes.
void ORTHONORMAL_FRAME(LTCX_Math::Vec3<float>& u, LTCX_Math::Vec3<float>& w, LTCX_Math::Vec3<float>& n,
                       int& status);
// Converts the limits of cell parameters into limits of the internal cell
// terms; `changed` is set when some limit belongs to a cell parameter.
void CELL_LIMITS_TO_METRIC(Job_State& job, bool& changed);

}  // namespace Korvel
