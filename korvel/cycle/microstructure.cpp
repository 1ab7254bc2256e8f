/*
 * Computes, for one reflection, a strain variance, a size broadening and a position shift, each
 * with its derivatives in the refined coefficients. Load_Microstructure must fill the numeric part
 * of a Microstructure_Model first; the three calculators STRAIN, SIZE_BROADENING and HKL_SHIFTS
 * then read that model and write only through result and der. Each of them zeroes both outputs
 * before it picks a model, so an early return means "no effect" and never leaves old values
 * behind. A null der skips the derivatives; otherwise it needs room for N_Micro_Derivatives
 * floats. The Uni code of the pattern selects the scale factor that turns coefficients into
 * profile units.
 */
#include "cycle/microstructure.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "cycle/micro_harmonics.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/microstructure_model.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

constexpr float Deg = 0.017453292f;  // pi/180

// h.u with the quadratic form M, on the real indices.
float Dot_Form(const LTCX_Math::Mat3<float>& M, float h, float k, float l, const LTCX_Math::Vec3<float>& u) {
    // Only the upper triangle of M is read, and its off-diagonal entries are the full coefficients
    // of hk, hl and kl. The factor 0.5 restores them: with u = (h, k, l) the M[0][1] part becomes
    // 0.5 (hk + kh) = hk.
    return M[0][0] * h * u[0] + M[1][1] * k * u[1] + M[2][2] * l * u[2] +
           0.5f * (M[0][1] * (h * u[1] + k * u[0]) + M[0][2] * (h * u[2] + l * u[0]) +
                   M[1][2] * (k * u[2] + l * u[1]));
}

// Two variances with a correlation: g (S1^2 p^2 + S2^2 q^2 + 2 S3 S1 S2 p q)
// and its derivatives in S1, S2, S3.
float Correlated_Pair(float g, const std::array<float, 15>& S, float p, float q, float* d) {
    // With g = p = q = 1 and S = (1, 2, 0.5) the value is 1 + 4 + 2 = 7 and the derivatives are 4,
    // 5 and 4. S[2] is a plain correlation here, not an angle as in Generalized.
    d[0] = g * (2.0f * S[0] * p * p + 2.0f * S[2] * S[1] * p * q);
    d[1] = g * (2.0f * S[1] * q * q + 2.0f * S[2] * S[0] * p * q);
    d[2] = g * 2.0f * S[0] * S[1] * p * q;
    return g * (S[0] * S[0] * p * p + S[1] * S[1] * q * q + 2.0f * S[2] * S[0] * S[1] * p * q);
}

// Zeroes all entries, not just those of the chosen model, so coefficients that a model does not
// use get a zero derivative.
void Clear(float* der) {
    if (der)
        for (int j = 0; j < N_Micro_Derivatives; ++j) der[j] = 0.0f;
}

// Quartic S_HKL terms of a strain Laue code; their count (0: no such code).
int Quartic_Terms(int laue, float h, float k, float l, float* t) {
    // The order of the terms is part of the parameter layout: t[j] belongs to S[j] in STRAIN and
    // to D[6 + j] in HKL_SHIFTS. The caller's t needs room for 15 values.
    const float h2 = h * h, k2 = k * k, l2 = l * l;
    switch (laue) {
        case 1: {
            const float v[15] = {h2 * h2,    k2 * k2,    l2 * l2,    h2 * k2,    h2 * l2,
                                 k2 * l2,    h2 * k * l, h * k2 * l, h * k * l2, h2 * h * k,
                                 h2 * h * l, h * k2 * k, h * l2 * l, k * l2 * l, k2 * k * l};
            for (int j = 0; j < 15; ++j) t[j] = v[j];
            return 15;
        }
        // With b as the unique axis only terms with an even power of k survive; code -2 does the
        // same for l.
        case 2: {
            const float v[9] = {h2 * h2, k2 * k2,    l2 * l2,    h2 * k2,   h2 * l2,
                                k2 * l2, h * k2 * l, h2 * h * l, h * l2 * l};
            for (int j = 0; j < 9; ++j) t[j] = v[j];
            return 9;
        }
        case -2: {
            const float v[9] = {h2 * h2, k2 * k2,    l2 * l2,    h2 * k2,   h2 * l2,
                                k2 * l2, h * k * l2, h2 * h * k, h * k2 * k};
            for (int j = 0; j < 9; ++j) t[j] = v[j];
            return 9;
        }
        case 3: {
            const float v[6] = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2};
            for (int j = 0; j < 6; ++j) t[j] = v[j];
            return 6;
        }
        case 4:
        case 5:
            t[0] = h2 * h2 + k2 * k2, t[1] = l2 * l2, t[2] = h2 * k2, t[3] = (h2 + k2) * l2;
            return 4;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12: {
            // m2 does not change under the three-fold axis: (1, 1) gives 3, and so does its
            // equivalent (1, -2), as 1 - 2 + 4.
            const float m2 = h2 + h * k + k2;
            t[0] = m2 * m2, t[1] = l2 * l2, t[2] = m2 * l2;
            // Codes 8 to 12 end with three terms; 6 and 7 add one that is odd in l. For (2, 1, 1)
            // it is 4 - 2 + 7/1.5 = 6.667, and the equivalent (1, -3, 1) gives -3 - 9 + 28/1.5,
            // the same.
            if (laue > 7) return 3;
            // (h^2 k - h k^2 + (h^3 - k^3)/1.5) l: the k^3 l term keeps the
            // form invariant under the three-fold axis (without it, equivalent
            // reflections get different widths and shifts).
            t[3] = h2 * k * l - h * k2 * l + (h2 * h - k2 * k) * l / 1.5f;
            return 4;
        }
        case 13:
        case 14:
            t[0] = h2 * h2 + k2 * k2 + l2 * l2, t[1] = h2 * k2 + h2 * l2 + k2 * l2;
            return 2;
        // t stays unset here, so callers must go by the count. STRAIN then turns to the
        // generalized model, and HKL_SHIFTS adds no quartic part.
        default:
            return 0;
    }
}

// Strain models 1 to 11, each with its own meaning for the entries of S. Every case fills the
// local d and its count nd, which are copied to der at the end, so the cases need no null test. Q
// must not be zero.
float Closed_Form(const Microstructure_Model& m, float K0, float h, float k, float l, float Q,
                  const LTCX_Math::Mat3<float>& M, float* der) {
    const auto& S = m.S;
    const float a = m.cell.lengths[0], b = m.cell.lengths[1], c = m.cell.lengths[2];
    const float gamma = m.cell.angles[2];
    float d[11] = {};
    float w = 0.0f;
    int nd = 0;
    // The variances below are of fourth order in the indices, like Q squared, so dividing by Q * Q
    // makes the width depend on direction and not on the order of the reflection.
    const float f = K0 / (Q * Q);
    switch (m.Strain_Model) {
        case 1:
        case 2:
        case 3: {
            float t;
            if (m.Strain_Model == 1)
                t = 2.0f * std::fabs(h * h - k * k) / (a * a * Q);
            else if (m.Strain_Model == 2)
                t = 2.0f * h * h / (a * a * Q);
            else {
                // For a = b the diagonal a + b has length 2 a cos(gamma/2) and index h + k. So p
                // is twice index over length, and p * p / (2 Q) has the same form as model 2,
                // taken along that diagonal.
                const float p = std::fabs(h + k) / (a * std::cos(0.5f * gamma * Deg));
                t = p * p / (2.0f * Q);
            }
            w = K0 * (S[0] * t) * (S[0] * t);
            d[0] = 2.0f * K0 * S[0] * t * t, nd = 1;
            break;
        }
        case 4: {
            const float p = std::fabs(h + k) / (a * std::cos(0.5f * gamma * Deg));
            const float r = std::fabs(h - k) / (b * std::sin(0.5f * gamma * Deg));
            // p and r each carry a factor 2, which the fourth power turns into 16; g takes it out
            // again. The two diagonals add as independent variances, with no cross term.
            const float p4 = p * p * p * p, r4 = r * r * r * r, g = f / 16.0f;
            w = g * (S[0] * S[0] * p4 + S[1] * S[1] * r4);
            d[0] = 2.0f * g * S[0] * p4, d[1] = 2.0f * g * S[1] * r4, nd = 2;
            break;
        }
        case 5: {
            // A relative change e of a alters (h/a)^2 by -2 e (h/a)^2, whose square gives the
            // factor 4. Reflections 00l get no width from this model.
            w = Correlated_Pair(4.0f * f, S, (h / a) * (h / a), (k / b) * (k / b), d), nd = 3;
            break;
        }
        case 6: {
            // S[0] is coupled to S[1] and to S[2] with a fixed minus sign, while S[1] and S[2]
            // have no cross term. No correlation is refined here.
            const float x2 = (h / a) * (h / a), y2 = (k / b) * (k / b), z2 = (l / c) * (l / c), g = 4.0f * f;
            w = g * (S[0] * S[0] * x2 * x2 + S[1] * S[1] * y2 * y2 + S[2] * S[2] * z2 * z2 -
                     2.0f * S[0] * S[1] * x2 * y2 - 2.0f * S[0] * S[2] * x2 * z2);
            d[0] = g * (2.0f * S[0] * x2 * x2 - 2.0f * S[1] * x2 * y2 - 2.0f * S[2] * x2 * z2);
            d[1] = g * (2.0f * S[1] * y2 * y2 - 2.0f * S[0] * x2 * y2);
            d[2] = g * (2.0f * S[2] * z2 * z2 - 2.0f * S[0] * x2 * z2), nd = 3;
            break;
        }
        case 7: {
            const float hu = Dot_Form(M, h, k, l, m.Strain_Axis);
            // c2 is the squared cosine between the reflection and the strain axis, provided
            // Strain_Axis_N is the squared length of the axis under the same form M. The width is
            // then largest along the axis and zero at right angles to it.
            const float c2 = hu * hu / (Q * m.Strain_Axis_N);
            w = K0 * (S[0] * c2) * (S[0] * c2);
            d[0] = 2.0f * K0 * S[0] * c2 * c2, nd = 1;
            break;
        }
        case 8: {
            // p and q are bare index forms, not divided by cell lengths as in model 5, so the size
            // of S depends on the cell.
            w = Correlated_Pair(f, S, h * h + h * k + k * k, l * l, d), nd = 3;
            break;
        }
        case 9: {
            // Unscaled: the caller's value as it stands.
            const float n = h * h + k * k + l * l, n2 = n * n;
            // The model is linear in S, so d serves both as the terms and as the derivatives.
            // Dividing by n2 leaves only the direction: (0, 0, 1) and (0, 0, 2) both give S[0] +
            // S[1]. Neither K0 nor Q enters.
            d[0] = 1.0f, d[1] = l * l * l * l / n2, d[2] = (h * h * k * k + k * k * l * l) / n2,
            d[3] = h * h * k * k / n2;
            w = S[0] + S[1] * d[1] + S[2] * d[2] + S[3] * d[3], nd = 4;
            break;
        }
        case 10:
        case 11: {
            const float h2 = h * h, k2 = k * k, l2 = l * l;
            const float h4 = h2 * h2, k4 = k2 * k2, l4 = l2 * l2, hk = h2 * k2, hl = h2 * l2, kl = k2 * l2;
            if (m.Strain_Model == 10) {
                // S[0] to S[2] are the widths for h^2, k^2 and l^2; S[3] to S[5] are the
                // correlations of the pairs hk, hl and kl.
                w = S[0] * S[0] * h4 + S[1] * S[1] * k4 + S[2] * S[2] * l4 + 2.0f * S[3] * S[0] * S[1] * hk +
                    2.0f * S[4] * S[0] * S[2] * hl + 2.0f * S[5] * S[1] * S[2] * kl;
                d[0] = 2.0f * S[0] * h4 + 2.0f * S[3] * S[1] * hk + 2.0f * S[4] * S[2] * hl;
                d[1] = 2.0f * S[1] * k4 + 2.0f * S[3] * S[0] * hk + 2.0f * S[5] * S[2] * kl;
                d[2] = 2.0f * S[2] * l4 + 2.0f * S[4] * S[0] * hl + 2.0f * S[5] * S[1] * kl;
                d[3] = 2.0f * S[0] * S[1] * hk, d[4] = 2.0f * S[0] * S[2] * hl,
                d[5] = 2.0f * S[1] * S[2] * kl;
                nd = 6;
            } else {
                const float hkl2 = h * k * l2;
                // Here S[3] is a width of its own, for the product hk, so the pair correlations
                // move up to S[4] to S[6]. S[7] couples l^2 with hk; its term changes sign between
                // (1, 1, 1) and (1, -1, 1).
                w = S[0] * S[0] * h4 + S[1] * S[1] * k4 + S[2] * S[2] * l4 + S[3] * S[3] * hk +
                    2.0f * S[4] * S[0] * S[1] * hk + 2.0f * S[5] * S[0] * S[2] * hl +
                    2.0f * S[6] * S[1] * S[2] * kl + 2.0f * S[7] * S[2] * S[3] * hkl2;
                d[0] = 2.0f * S[0] * h4 + 2.0f * S[4] * S[1] * hk + 2.0f * S[5] * S[2] * hl;
                d[1] = 2.0f * S[1] * k4 + 2.0f * S[4] * S[0] * hk + 2.0f * S[6] * S[2] * kl;
                d[2] = 2.0f * S[2] * l4 + 2.0f * S[5] * S[0] * hl + 2.0f * S[6] * S[1] * kl +
                       2.0f * S[7] * S[3] * hkl2;
                d[3] = 2.0f * S[3] * hk + 2.0f * S[7] * S[2] * hkl2;
                d[4] = 2.0f * S[0] * S[1] * hk, d[5] = 2.0f * S[0] * S[2] * hl,
                d[6] = 2.0f * S[1] * S[2] * kl;
                d[7] = 2.0f * S[2] * S[3] * hkl2;
                nd = 8;
            }
            // Both branches leave out f, so value and derivatives have to be scaled together here.
            w *= f;
            for (int j = 0; j < nd; ++j) d[j] *= f;
            break;
        }
        default:
            return 0.0f;
    }
    if (der)
        for (int j = 0; j < nd; ++j) der[j] = d[j];
    return w;
}

// Variance of Q propagated from the cell's standard deviations and
// correlations (sines of angle parameters in degrees).
float Generalized(const Microstructure_Model& m, float K0, float h, float k, float l, float Q, float* der) {
    const auto& S = m.S;
    const float a = m.cell.lengths[0], b = m.cell.lengths[1], c = m.cell.lengths[2];
    const float f = K0 / (Q * Q);
    // In these Laue classes Q = 4 m2 / (3 a^2) + l^2 / c^2, so only a and c can vary. Da and Dc
    // are the derivatives of Q in them, S[0] and S[1] their deviations.
    if (m.Laue >= 6 && m.Laue <= 12) {
        const float m2 = h * h + h * k + k * k;
        const float Da = -8.0f * m2 / (3.0f * a * a * a), Dc = -2.0f * l * l / (c * c * c);
        // Taking the sine keeps the correlation within -1 and 1 whatever value the refinement
        // reaches; S[2] = 30 means 0.5. The derivative therefore carries cos(S[2] Deg) Deg.
        const float rho = std::sin(S[2] * Deg);
        const float v = S[0] * Da * S[0] * Da + S[1] * Dc * S[1] * Dc + 2.0f * rho * S[0] * S[1] * Da * Dc;
        if (der) {
            der[0] = f * (2.0f * S[0] * Da * Da + 2.0f * rho * S[1] * Da * Dc);
            der[1] = f * (2.0f * S[1] * Dc * Dc + 2.0f * rho * S[0] * Da * Dc);
            der[2] = 2.0f * f * S[0] * S[1] * std::cos(S[2] * Deg) * Deg * Da * Dc;
        }
        return f * v;
    }
    // All other Laue codes end up here with a cell described by a, b, c and beta; alpha and gamma
    // are not read. The sine of beta must not be zero.
    const float beta = m.cell.angles[1] * Deg;
    const float sb = std::sin(beta), cb = std::cos(beta), s2 = sb * sb;
    // The part of Q that depends on h and l; the derivative in beta below needs it again because
    // of the division by s2.
    const float qac = (h * h / (a * a) + l * l / (c * c) - 2.0f * h * l * cb / (a * c)) / s2;
    // Derivatives of Q in a, b, c and beta. The last is multiplied by Deg because S[3], the
    // deviation of beta, is in degrees.
    const float D[4] = {(-2.0f * h * h / (a * a * a) + 2.0f * h * l * cb / (a * a * c)) / s2,
                        -2.0f * k * k / (b * b * b),
                        (-2.0f * l * l / (c * c * c) + 2.0f * h * l * cb / (a * c * c)) / s2,
                        Deg * (2.0f * h * l / (a * c * sb) - 2.0f * (cb / sb) * qac)};
    // Fixes the meaning of S[4] to S[9]: the correlation angles for a-b, a-c, a-beta, b-c, b-beta
    // and c-beta, in that order.
    static constexpr int pair[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    float sd[4];
    for (int i = 0; i < 4; ++i) sd[i] = S[i] * D[i];
    float v = sd[0] * sd[0] + sd[1] * sd[1] + sd[2] * sd[2] + sd[3] * sd[3];
    float dsig[4] = {2.0f * sd[0] * D[0], 2.0f * sd[1] * D[1], 2.0f * sd[2] * D[2], 2.0f * sd[3] * D[3]};
    for (int p = 0; p < 6; ++p) {
        const int i = pair[p][0], j = pair[p][1];
        const float ang = S[4 + p] * Deg;
        const float rho = std::sin(ang);
        v += 2.0f * rho * sd[i] * sd[j];
        // Uses S[j] * D[j] instead of dividing the cross term by S[i], so a deviation of zero
        // still gets a valid derivative.
        dsig[i] += 2.0f * rho * S[j] * D[i] * D[j];
        dsig[j] += 2.0f * rho * S[i] * D[i] * D[j];
        if (der) der[4 + p] = 2.0f * f * S[i] * S[j] * std::cos(ang) * Deg * D[i] * D[j];
    }
    // Has to wait until the loop is done, since each of the four deviations takes part in three
    // pairs.
    if (der)
        for (int i = 0; i < 4; ++i) der[i] = f * dsig[i];
    return f * v;
}

}  // namespace

// The phase and pattern numbers count from 1. Only the scale data, the reflection limit and the
// coefficients are copied; the model codes, the cell, the axes and the conditions are not touched
// and have to be set separately.
void Load_Microstructure(const Job_State& job, int phase, int pattern, Microstructure_Model& model) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    model.Uni = p.Uni;
    model.Lambda = {p.Lambda1, p.Lambda2};
    model.Dtt1 = job.globals.value[Pattern_Globals::Index(Global_Slot::Dtt1, pattern)];
    // No fixed Dtt1 offset is kept yet: the effective value is the refined one.
    model.Dtt1_Eff = model.Dtt1;
    model.MaxREFLX = job.dims.MaxREFLX;
    const auto slot = [&](int k) { return job.phase_params.value[Phase_Params::Index(phase, k, pattern)]; };
    // Relies on the slots of each group being consecutive and in coefficient order, for Strain1,
    // L_Size and Shf1 alike.
    for (int j = 0; j < 15; ++j) model.S[std::size_t(j)] = slot(Phase_Slot::Strain1 + j);
    for (int j = 0; j < N_Micro_Derivatives; ++j) model.Z[std::size_t(j)] = slot(Phase_Slot::L_Size + j);
    model.Shift1 = slot(Phase_Slot::Shift1);
    for (int j = 0; j < N_Micro_Derivatives; ++j) model.D[std::size_t(j)] = slot(Phase_Slot::Shf1 + j);
}

// Always leaves by exception. Both messages are written before the throw, because nothing after it
// would run.
void STRAIN_STOP(Job_State& job) {
    WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
    STOP_WARNING(job, Strain_Reflections_Text, true);
    throw Run_Stop(std::string(Strain_Reflections_Text));
}

// For Dtt1_Eff = 2000, Uni 1 gives 2.5e-9 * 4e6 = 0.01 and Uni 2 gives 2e-5. An unknown Uni gives
// 0, which removes every strain width except that of closed-form model 9, which ignores K0.
float Strain_Scale_K0(const Microstructure_Model& m) {
    switch (m.Uni) {
        case 0:
            return 1.8203743e-4f;  // 8 ln2 (180/pi)^2 1e-8
        case 1:
            return 2.5e-9f * m.Dtt1_Eff * m.Dtt1_Eff;
        case 2:
            return 1.0e-8f * m.Dtt1_Eff;
        default:
            return 0.0f;
    }
}

// Returns false only if the reflection number exceeds MaxREFLX; result and der are then zero. An
// unknown model code still returns true. Str selects closed forms (0), quartic terms (1) or
// harmonics (4); anything else uses the propagated cell variance.
bool STRAIN(const Microstructure_Model& m, int reflection, float h, float k, float l, float& result, float Q,
            const LTCX_Math::Mat3<float>& M, float* der) {
    result = 0.0f;
    Clear(der);
    if (reflection > m.MaxREFLX) return false;
    const float K0 = Strain_Scale_K0(m);
    switch (m.Str) {
        case 0:
            result = Closed_Form(m, K0, h, k, l, Q, M, der);
            return true;
        case 1: {
            float t[15];
            const int n =
                m.Strain_Model == 0 || m.Strain_Model == -1 ? 0 : Quartic_Terms(m.Strain_Model, h, k, l, t);
            if (n == 0) break;  // no Laue code: the generalized model
            const float f = K0 / (Q * Q);
            float s = 0.0f;
            for (int j = 0; j < n; ++j) {
                // The sum is linear in S, so the derivatives do not depend on the current
                // coefficients.
                s += m.S[std::size_t(j)] * t[j];
                if (der) der[j] = f * t[j];
            }
            result = f * s;
            return true;
        }
        case 4: {
            const auto set = Micro_Harmonics::Strain_Set(m.Strain_Model);
            // An unknown Laue code means zero width here, whereas Str 1 falls back to the
            // generalized model.
            if (set.ids.empty()) return true;
            const LTCX_Math::Vec3<float> v = LTCX_Crystal_Metrics::Cart_Vector("r", {h, k, l}, m.cell);
            const float r = 1.0f / std::sqrt(Q);
            // Nine is the size of the largest set, the monoclinic one. A longer set needs a larger
            // array here and in SIZE_BROADENING.
            float y[9];
            const int n = Micro_Harmonics::Evaluate(set, v[0] * r, v[1] * r, v[2] * r, y);
            float s = 0.0f;
            for (int j = 0; j < n; ++j) s += m.S[std::size_t(j)] * y[j];
            // The harmonic sum acts as a strain and is squared to a variance. Its derivatives are
            // proportional to s, so they all vanish when every coefficient is zero, and a
            // refinement needs a nonzero start.
            result = K0 * s * s;
            if (der)
                for (int j = 0; j < n; ++j) der[j] = 2.0f * K0 * s * y[j];
            return true;
        }
        default:
            break;
    }
    // Reached by Str codes without a case and by Str 1 without quartic terms. This model goes by
    // m.Laue, not by Strain_Model.
    result = Generalized(m, K0, h, k, l, Q, der);
    return true;
}

namespace {

int Nint(float x) { return static_cast<int>(std::lround(x)); }

int Sgn(int v) { return (v > 0) - (v < 0); }
// Compares with 0 and not with 1, because -3 % 2 is -1 in C++.
bool Odd(int v) { return v % 2 != 0; }

// n1 H + n2 K + n3 L = n4 n + n5 with N on the left. A zero n4 admits only
// N = n5 = 0: it never divides (the reader should refuse such a condition).
bool Divisible(int N, int n4, int n5) { return n4 != 0 && (N - n5) % n4 == 0; }

}  // namespace

// Counts conditions whose three index factors are all zero; these give N = 0 for every reflection.
// The count n is capped at the array size.
int Count_Zero_Conditions(const std::array<Shift_Condition, Max_Shift_Conditions>& c, int n) {
    int nz = 0;
    for (int i = 0; i < std::min(n, Max_Shift_Conditions); ++i)
        nz += c[std::size_t(i)].n[0] == 0 && c[std::size_t(i)].n[1] == 0 && c[std::size_t(i)].n[2] == 0;
    return nz;
}

// The factors are real numbers here and are compared exactly, so a tiny nonzero factor still makes
// a real condition.
int Count_Zero_Conditions(const std::array<Size_Condition, Max_Size_Conditions>& c, int n) {
    int nz = 0;
    for (int i = 0; i < std::min(n, Max_Size_Conditions); ++i)
        nz += c[std::size_t(i)].n[0] == 0.0f && c[std::size_t(i)].n[1] == 0.0f &&
              c[std::size_t(i)].n[2] == 0.0f;
    return nz;
}

// Only wavelength 2 picks the second entry of Lambda; any other number takes the first.
float Size_Scale_K1(const Microstructure_Model& m, int wavelength) {
    switch (m.Uni) {
        case 0:
            return 0.036475625f * m.Lambda[wavelength == 2 ? 1 : 0];  // 0.36/pi^2 lambda
        case 1:
            return 0.00063661975f * m.Dtt1_Eff;
        case 2:
            return 0.00063661975f * m.Dtt1;
        default:
            return 0.0f;
    }
}

// Str 2 or 3 forces the tensor form whatever Size_Model says, so that test comes first. After it
// the code selects harmonics (15 to 22), an axis (1, -1), a list of conditions (-9 to -2) or a
// single rule on the indices.
void SIZE_BROADENING(const Microstructure_Model& m, int, int wavelength, float h, float k, float l,
                     float& result, float Q, const LTCX_Math::Mat3<float>& M, float* der, int kvec) {
    result = 0.0f;
    Clear(der);
    const float K1 = Size_Scale_K1(m, wavelength);
    // The rounded indices serve the sign, parity and zero tests; the geometry keeps the real h, k
    // and l, which may be fractional.
    const int H = Nint(h), K = Nint(k), L = Nint(l);
    const int code = m.Size_Model;
    const auto& Z = m.Z;
    if (m.Str == 2 || m.Str == 3 || code == 30) {
        const float f = K1 / Q;
        // The tensor is symmetric, so each off-diagonal component counts twice. The coefficient
        // order is 11, 22, 33, 23, 13, 12.
        const float t[6] = {h * h, k * k, l * l, 2.0f * k * l, 2.0f * h * l, 2.0f * h * k};
        float s = 0.0f;
        for (int j = 0; j < 6; ++j) {
            s += Z[std::size_t(j)] * t[j];
            if (der) der[j] = f * t[j];
        }
        result = f * s;
        return;
    }
    if (code == 0) return;
    // Shared by the rules that broaden a reflection either fully or not at all; they use Z[0]
    // alone.
    const auto isotropic = [&](bool broadened) {
        if (!broadened) return;
        result = K1 * Z[0];
        if (der) der[0] = K1;
    };
    if (code >= 15 && code <= 22) {
        const LTCX_Math::Vec3<float> v = LTCX_Crystal_Metrics::Cart_Vector("r", {h, k, l}, m.cell);
        const float r = 1.0f / std::sqrt(Q);
        float y[9];
        const int n =
            Micro_Harmonics::Evaluate(Micro_Harmonics::Size_Set(code), v[0] * r, v[1] * r, v[2] * r, y);
        float s = 0.0f;
        for (int j = 0; j < n; ++j) {
            // The size sum enters linearly, not squared as in the harmonic strain model.
            s += Z[std::size_t(j)] * y[j];
            if (der) der[j] = K1 * y[j];
        }
        result = K1 * s;
        return;
    }
    if (code == 1 || code == -1) {
        const float cphi = std::fabs(Dot_Form(M, h, k, l, m.Size_Axis)) / std::sqrt(Q * m.Size_Axis_N);
        // Code 1 broadens along the axis, -1 at right angles to it: a cosine of 0.6 gives 0.6 or
        // 0.8. Rounding can push cphi just above 1, and without fabs the square root would then be
        // NaN.
        const float g = code == 1 ? cphi : std::sqrt(std::fabs(1.0f - cphi * cphi));
        result = K1 * Z[0] * g;
        if (der) der[0] = K1 * g;
        return;
    }
    if (code >= -9 && code <= -2) {
        // The negated code is the number of conditions. Size_Nz is taken off the end of the list,
        // so conditions to be left out have to stand last.
        const int nc = -code - m.Size_Nz;
        for (int i = 1; i <= nc; ++i) {
            const Size_Condition& c = m.Size_Conditions[std::size_t(i - 1)];
            // Signs are stored as 1, 2 and 3 times the sign of H, K and L, so h > 0, k < 0, l > 0
            // is (1, -2, 3). Three zeros switch the test off.
            if ((c.sign[0] != 0 || c.sign[1] != 0 || c.sign[2] != 0) &&
                (c.sign[0] != Sgn(H) || c.sign[1] != 2 * Sgn(K) || c.sign[2] != 3 * Sgn(L)))
                continue;
            const int N = Nint(c.n[0] * h + c.n[1] * k + c.n[2] * l);
            const int n4 = Nint(c.n[3]), n5 = Nint(c.n[4]);
            // With n4 = 3 and n5 = 1 both N = 4 and N = -2 pass. The first test adds the case n4 =
            // n5 = 0, which Divisible rejects. The first condition met decides, so their order
            // matters.
            if ((n5 == n4 && N == 0) || Divisible(N, n4, n5)) {
                result = K1 * Z[std::size_t(i - 1)];
                if (der) der[i - 1] = K1;
                return;
            }
        }
        return;
    }
    switch (code) {
        // Broadens reflections of mixed parity: (1, 0, 0) and (2, 1, 1) do, (1, 1, 1) and (2, 0,
        // 0) do not.
        case -14: {
            const bool all_even = !Odd(H) && !Odd(K) && !Odd(L), all_odd = Odd(H) && Odd(K) && Odd(L);
            return isotropic(!all_even && !all_odd);
        }
        // Codes 2 to 4 pick the axes 00l, 0k0 and h00, codes 5 to 7 the planes hk0, h0l and 0kl.
        // The planes exclude their axes, so no reflection meets two of these rules.
        case 2:
            return isotropic(H == 0 && K == 0 && L != 0);
        case 3:
            return isotropic(H == 0 && K != 0 && L == 0);
        case 4:
            return isotropic(H != 0 && K == 0 && L == 0);
        case 5:
            return isotropic(H != 0 && K != 0 && L == 0);
        case 6:
            return isotropic(H != 0 && K == 0 && L != 0);
        case 7:
            return isotropic(H == 0 && K != 0 && L != 0);
        case 8:
            return isotropic(kvec != 0);
        case 9:
            return isotropic(Odd(H) && Odd(K));
        case 10:
            // (1, 0, 1) is broadened, (1, 0, 2) is not.
            return isotropic(K == 0 && !Odd(H + L));
        case 11:
            return isotropic(H != K);
        case 12:
            return isotropic(Odd(H));
        case 13:
            // Zero counts as even, so (0, 1, l) is broadened.
            return isotropic(!Odd(H) && Odd(K));
        case 14:
            return isotropic((Odd(H) || Odd(K)) && Odd(L));
        default:
            return isotropic(true);  // codes without a model of their own
    }
}

// ModS selects the model: 101 to 114 and -102 a quadratic plus quartic form, 1 and -1 an axis, 2 a
// tangent law, -10 to -2 a list of conditions. Other codes leave the shift at zero.
void HKL_SHIFTS(const Microstructure_Model& m, int, int wavelength, float h, float k, float l, float G,
                float& result, float Q, const LTCX_Math::Mat3<float>& M, float* der, float x_refl) {
    result = 0.0f;
    Clear(der);
    const int mods = m.ModS;
    if (mods == 0) return;
    // Scales the polynomial and condition shifts only; the models using Shift1 do not read it. An
    // unknown Uni leaves it at 0. For positive G and Dtt1, Uni 1 has the opposite sign to the
    // other two.
    float F = 0.0f;
    switch (m.Uni) {
        case 0:
            F = 0.01f * 2.0f * G / Q;
            break;
        case 1:
            F = -0.01f * G * m.Dtt1_Eff / Q;
            break;
        case 2:
            F = 0.01f * 0.5f * m.Dtt1 / G;
            break;
        default:
            break;
    }
    if ((mods >= 101 && mods <= 114) || mods == -102) {
        const int laue = mods == -102 ? -2 : mods - 100;
        const float h2 = h * h, k2 = k * k, l2 = l * l;
        float q[6];
        int nq;
        switch (laue) {
            case 1:
                // The cross terms carry no factor 2, unlike those of the size tensor.
                q[0] = h2, q[1] = k2, q[2] = l2, q[3] = k * l, q[4] = h * l, q[5] = h * k, nq = 6;
                break;
            case 2:
                q[0] = h2, q[1] = k2, q[2] = l2, q[3] = h * l, nq = 4;
                break;
            case -2:
                q[0] = h2, q[1] = k2, q[2] = l2, q[3] = h * k, nq = 4;
                break;
            case 3:
                q[0] = h2, q[1] = k2, q[2] = l2, nq = 3;
                break;
            case 4:
            case 5:
                q[0] = h2 + k2, q[1] = l2, nq = 2;
                break;
            case 13:
            case 14:
                q[0] = h2 + k2 + l2, nq = 1;
                break;
            default:
                q[0] = h2 + h * k + k2, q[1] = l2, nq = 2;
                break;  // trigonal and hexagonal
        }
        float t[15];
        const int n4 = Quartic_Terms(laue, h, k, l, t);
        float s = 0.0f;
        for (int j = 0; j < nq; ++j) {
            s += m.D[std::size_t(j)] * q[j];
            if (der) der[j] = F * q[j];
        }
        for (int j = 0; j < n4; ++j) {
            // Quartic coefficients start at D[6] whatever nq is, but their derivatives follow the
            // quadratic ones directly. For Laue code 14, D[6] and D[7] pair with der[1] and
            // der[2].
            s += m.D[std::size_t(6 + j)] * t[j];
            if (der) der[nq + j] = F * t[j];
        }
        result = F * s;
        return;
    }
    if (mods == 1 || mods == -1) {
        const float cphi = std::fabs(Dot_Form(M, h, k, l, m.Shift_Axis)) / std::sqrt(Q * m.Shift_Axis_N);
        const float g = mods == 1 ? cphi : std::sqrt(std::fabs(1.0f - cphi * cphi));
        result = m.Shift1 * g;
        if (der) der[0] = g;
        return;
    }
    if (mods == 2) {
        const float lambda = m.Lambda[wavelength == 2 ? 1 : 0];
        // By Bragg's law with Q = 1/d^2, s is sin^2(theta) and t is tan(theta); s = 0.25 gives
        // 0.577. The fabs keeps the root real if s exceeds 1.
        const float s = Q * lambda * lambda / 4.0f;
        const float t = std::sqrt(std::fabs(s / (1.0f - s)));
        result = m.Shift1 * t * x_refl;
        if (der) der[0] = t * x_refl;
        return;
    }
    if (mods >= -10 && mods <= -2) {
        const int nc = std::min(-mods - m.Shift_Nz, Max_Shift_Conditions);
        for (int i = 1; i <= nc; ++i) {
            const auto& n = m.Shift_Conditions[std::size_t(i - 1)].n;
            const int N = Nint(float(n[0]) * h + float(n[1]) * k + float(n[2]) * l);
            bool met;
            if (n[3] == n[4]) {
                met = N == 0 || Divisible(N, n[3], n[4]);
            } else {
                // When n[3] and n[4] differ, N = 0 ends the whole search without a shift; later
                // conditions are not tried.
                if (N == 0) return;
                met = Divisible(N, n[3], n[4]);
            }
            if (met) {
                // As with the size conditions, the first one met decides, and der gets an entry
                // for its coefficient only.
                result = F * m.D[std::size_t(i - 1)];
                if (der) der[i - 1] = F;
                return;
            }
        }
    }
}

}  // namespace Korvel
