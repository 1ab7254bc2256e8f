// The rigid-body structure factor: groups of atoms placed by a centre and
// three angles, with TLS displacements, summed as crystal atoms; and the
// derivatives of group placement and TLS tensors it maps its atom
// gradients through.
#pragma once

#include <array>

#include "math/matrix.hpp"
#include "state/rigid_bodies.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

// R = Rz(PHI) Ry(THETA), Rz(CHI), E = R Rz(CHI) and dE by THETA, PHI, CHI.
void Rigid_Matrices(Rigid_Group& g);

// Rows THETA, PHI, CHI, r, theta, phi: the derivatives of the Cartesian
// offset E(THETA, PHI, CHI) u(r, theta, phi) (angles in radians).
using Placement_Derivs = std::array<std::array<double, 3>, 6>;
Placement_Derivs RB_PLACEMENT_DERIVS(double THETA, double PHI, double CHI, double r, double theta, double phi);

// The 21 TLS values in the order T11 T22 T33 T12 T13 T23, L (same),
// S11 S22 S33 S12 S13 S23 S21 S31 S32.
using TLS_Values = std::array<double, 21>;
// dU_p / dTLS_k at the arm r (Cartesian, from the centre of mass) of
// U = T + A L A^T + A S + S^T A^T, A = [[0, z, -y], [-z, 0, x], [y, -x, 0]];
// rows U11 U22 U33 U12 U13 U23. U is linear in the 21 values.
using TLS_Jacobian = std::array<TLS_Values, 6>;
TLS_Jacobian TLS_U_Derivs(const std::array<double, 3>& r);
std::array<double, 6> TLS_U(const TLS_Values& tls, const std::array<double, 3>& r);
// The derivatives of the exponent -2 pi^2 k^T U k, k = C^T h' (C the
// Cartesian-to-fractional matrix), by the 21 values.
TLS_Values TLS_DERIVS(const std::array<double, 3>& hr, const LTCX_Math::Mat3<float>& C,
                      const std::array<double, 3>& r);
// beta = 2 pi^2 C U C^T (11 22 33 12 13 23), and d beta_q / d U_p.
std::array<double, 6> Betas_From_U(const std::array<double, 6>& U, const LTCX_Math::Mat3<float>& C);
std::array<std::array<double, 6>, 6> Betas_By_U(const LTCX_Math::Mat3<float>& C);

// The value-only kernel (its own reduced set-up, no TLS, no derivatives);
// free special atoms scatter as in STFAC_RIGID.
void STFAC_RIGID_ND(Job_State& job, const Stfac_Args& a, float& F2);

}  // namespace Korvel
