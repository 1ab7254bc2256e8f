// STFAC_CONICAL: a conical spiral, the atoms as listed. The component along
// the cone axis scatters into the nuclear reflections, the rotating one
// into the satellites; the axis comes from the phase's first atom.
#include <cmath>

#include "state/atom_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_mag.hpp"

namespace Korvel {

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float DEG = 0.017453292f;

// The columns of a conical atom: its position, Biso and occupancy, then
// its moment's (Moment_Slot).
using namespace Atom_Slot;
using namespace Moment_Slot;

}  // namespace

void STFAC_CONICAL(Job_State& job, const Stfac_Args& a, const std::array<int, 3>& ihkl, float& F2, int kvec) {
    const int ip = a.IPH;
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, ip, true);
    const Phase_Entry& pe = job.phase.phase[std::size_t(ip - 1)];
    const Atom_Tables& at = job.atoms;
    Stfac_Workspace& ws = *a.work;
    Mag_Kernel_Options o;
    o.kvec = kvec;
    const Mag_Conventions mc = Magnetic_Conventions(job, a, o);
    const bool satellite = mc.kv != 0;
    const float s = std::sqrt(a.SS);
    const auto& e = cache.cone_e;
    const float c = (e[0] * a.HKL[0] + e[1] * a.HKL[1] + e[2] * a.HKL[2]) / (2.0f * s);
    const float gc = satellite ? (1.0f + c * c) * 0.25f : std::abs(1.0f - c * c);
    const float MULT = float(pe.Fsq_Mult);
    // Per atom (workspace rows): cos phi, sin phi, cone factor, weight,
    // weight without the occupancy, A_j, B_j.
    float* row = ws.mag.data();
    double A = 0, B = 0;
    for (int j = 0; j < a.Nat; ++j) {
        const int A_row = a.IOFF + j + 1;
        auto V = [&](int q) { return at.value[Atom_Tables::Index(A_row, q)]; };
        float* r = row + std::size_t(j) * MAG_STRIDE;
        const float gamma = V(Cone_Angle) * DEG;
        const float cone = satellite ? std::sin(gamma) : std::cos(gamma);
        const float psi = satellite ? mc.sk * V(Spiral_Phase) : 0.0f;
        const float phi = TWO_PI * (float(ihkl[0]) * V(X) + float(ihkl[1]) * V(Y) + float(ihkl[2]) * V(Z) + psi);
        const double w0 = 0.26954200863838196 * double(Magnetic_Form_Factor(job, a.IPAT, A_row, a.SS)) *
                          double(std::exp(-V(Biso) * a.SS));
        r[0] = std::cos(phi);
        r[1] = std::sin(phi);
        r[2] = cone;
        r[3] = float(w0 * double(V(Occ)));
        r[4] = float(w0);
        r[5] = cone * V(Moment) * r[3] * r[0];
        r[6] = cone * V(Moment) * r[3] * r[1];
        A += r[5];
        B += r[6];
    }
    const float I0 = MULT * float(A * A + B * B);
    F2 = gc * I0;
    if (!Derivative_Gate(job, a)) return;
    const float G = 2.0f * gc * MULT;
    const int nderiv = int(a.DERIV.size());
    auto add = [&](int A_row, int q, float d) {
        const std::size_t idx = Atom_Tables::Index(A_row, q);
        const int P = at.number[idx];
        if (P < 1 || P > nderiv) return;
        a.DERIV[std::size_t(P - 1)] += Magnetic_Derivative_Factor(at.code[idx]) * d;
    };
    const float fA = float(A), fB = float(B);
    for (int j = 0; j < a.Nat; ++j) {
        const int A_row = a.IOFF + j + 1;
        auto V = [&](int q) { return at.value[Atom_Tables::Index(A_row, q)]; };
        const float* r = row + std::size_t(j) * MAG_STRIDE;
        const float Aj = r[5], Bj = r[6];
        const float cross = fB * Aj - fA * Bj, along = fA * Aj + fB * Bj;
        for (int q = 0; q < 3; ++q) add(A_row, X + q, G * TWO_PI * float(ihkl[std::size_t(q)]) * cross);
        add(A_row, Biso, -G * a.SS * along);
        // Occupancy and moment from the factors without them (finite at 0).
        const float unit = r[2] * (fA * r[0] + fB * r[1]);
        add(A_row, Occ, G * r[4] * V(Moment) * unit);
        add(A_row, Moment, G * r[3] * unit);
        const float gamma = V(Cone_Angle) * DEG;
        const float dcone = satellite ? std::cos(gamma) * DEG : -std::sin(gamma) * DEG;
        add(A_row, Cone_Angle, G * r[3] * V(Moment) * (fA * r[0] + fB * r[1]) * dcone);
        if (satellite) add(A_row, Spiral_Phase, G * TWO_PI * mc.sk * cross);
        if (j != 0) continue;
        // The cone axis: c by the angle through the stored derivative vectors.
        const float dc_phi = (cache.cone_dphi[0] * a.HKL[0] + cache.cone_dphi[1] * a.HKL[1] + cache.cone_dphi[2] * a.HKL[2]) / (2 * s);
        const float dc_th =
            (cache.cone_dtheta[0] * a.HKL[0] + cache.cone_dtheta[1] * a.HKL[1] + cache.cone_dtheta[2] * a.HKL[2]) / (2 * s);
        // d g_c / dc: -2 c sign(1 - c^2) on nuclear reflections, c / 2 on satellites.
        const float dg = satellite ? 0.5f * c : (1.0f - c * c >= 0 ? -2.0f * c : 2.0f * c);
        add(A_row, Axis_Phi, dg * I0 * dc_phi);
        add(A_row, Axis_Theta, dg * I0 * dc_th);
    }
}

}  // namespace Korvel
