// The magnetic parameters of a phase after a cycle: the domain populations
// with their normalisation, the magnetic columns of every magnetic atom with
// their repairs and the orthogonality of real and imaginary parts, and the
// moments along the cell axes in the job's moment table.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "math/degrees.hpp"
#include "math/fixed_text.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pending.hpp"
#include "update/update.hpp"

namespace Korvel {

namespace {

constexpr double Deg = 0.017453292519943295;

// An angle in [0, 360).
float Turn_Angle(float v) {
    float r = std::fmod(v, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r >= 360.0f ? 0.0f : r;
}

// The atom's covariance of columns p and q (m_p m_q RJAC(n_p, n_q)).
double Covariance(const Job_State& job, int a, int p, int q) {
    const auto& at = job.atoms;
    const int np = at.number[Atom_Tables::Index(a, p)], nq = at.number[Atom_Tables::Index(a, q)];
    if (np <= 0 || nq <= 0 || np > job.codes.NUM_LSQ_PARAMS || nq > job.codes.NUM_LSQ_PARAMS) return 0.0;
    return double(at.code[Atom_Tables::Index(a, p)]) * at.code[Atom_Tables::Index(a, q)] *
           job.work.lsq.RJAC(std::size_t(np - 1), std::size_t(nq - 1));
}

struct Mag_Phase {
    int p = 0, jbt = 0, isy = 0, hel = 0;
    bool spherical = false;
    int last = 12;
};

// Shift, repair and record of column k of atom a; returns the deviation.
float Update_Column(Job_State& job, Update_Cycle& uc, const Mag_Phase& mp, int a, int k) {
    auto& at = job.atoms;
    const std::size_t x = Atom_Tables::Index(a, k);
    const int n = at.number[x];
    const float m = at.code[x];
    if (n <= 0) return 0.0f;
    Slot_Change c = Slot_Proposal(job, n, m, job.kvc.R_at);
    float& v = at.value[x];
    if (job.kvc.Nre != 0 && n <= job.codes.NUM_LSQ_PARAMS)
        c.shift = APPLY_SHIFT(job, v, c.shift, m, n, uc.out_of_limits_count);
    else
        v += c.shift;
    if (mp.hel == 2) {
        // A vanishing modulus keeps its sign.
        if ((k == 6 || k == 7) && std::fabs(v) < 1.0e-4f) v = std::copysign(1.0e-4f, v);
        if (k >= 8 && k <= 10) v = Turn_Angle(v);
    } else {
        if (mp.spherical && k > 6 && k != 9 && k != 12) v = Turn_Angle(v);
        if (mp.jbt < 0 && k == 6 && std::fabs(v) < 0.001f) v = 0.001f;
        if (mp.jbt == 5 && (k == 7 || k > 8)) v = Turn_Angle(v);
        if (mp.jbt != 5 && k == 12) v -= std::trunc(v);
    }
    if (m > 0.0f && std::size_t(n) < uc.recorded.size() && !uc.recorded[std::size_t(n)]) {
        uc.recorded[std::size_t(n)] = 1;
        job.work.param.VALX(std::size_t(n)) = v;
        job.work.param.SVALX(std::size_t(n)) = c.sigma;
        job.work.param.DVX(std::size_t(n - 1)) = c.shift;
    }
    return c.sigma;
}

// The real and imaginary parts of a moment kept perpendicular in the cell's
// metric; an impossible rule keeps the previous values with a warning.
void Orthogonality(Job_State& job, const Mag_Phase& mp, int a) {
    auto& at = job.atoms;
    auto V = [&](int k) -> float& { return at.value[Atom_Tables::Index(a, k)]; };
    auto refined = [&](int k) { return at.number[Atom_Tables::Index(a, k)] != 0; };
    const auto& cell = job.crystal.phase[std::size_t(mp.p - 1)].Cell;
    const double ca = LTCX_Math_General::Cosd_sp(cell.angles[0]), cb = LTCX_Math_General::Cosd_sp(cell.angles[1]),
                 cg = LTCX_Math_General::Cosd_sp(cell.angles[2]);
    const std::string who = std::string(LTCX_Text::Trimmed(at.Label[std::size_t(a - 1)]));
    if (mp.jbt == 1 && mp.hel == 1 && refined(8) && std::abs(mp.isy) != 2) {
        const double Rx = V(6), Ry = V(7), Rz = V(8), Ix = V(9), Iy = V(10);
        const double div = Rz + Rx * cb + Ry * ca;
        // Cosines of 90 degrees are not exactly 0: a divisor at that level
        // vanishes.
        if (std::fabs(div) <= 1.0e-6 * (std::fabs(Rx) + std::fabs(Ry) + std::fabs(Rz))) {
            WRITE_MESSAGE(job, " => Warning: Iz of atom " + who + " kept (the real part lies in the a-b plane)");
            return;
        }
        V(11) = float(-(Rx * Ix + Ry * Iy + (Rx * Iy + Ry * Ix) * cg + (Ix * cb + Iy * ca) * Rz) / div);
    } else if (mp.jbt == -1 && mp.hel == 1 && refined(7) && std::abs(mp.isy) != 2) {
        const double Rphi = V(7), Rth = V(8), Ith = V(11);
        if (std::fabs(Rth - Ith) > 90.0) {
            V(10) = float(Rphi);
            V(11) = float(Rth + 90.0);
            return;
        }
        const double tr = std::tan(Rth * Deg), ti = std::tan(Ith * Deg);
        const double arg = tr != 0.0 && ti != 0.0 ? -1.0 / (tr * ti) : 2.0;
        if (!(arg >= -1.0 && arg <= 1.0) || !std::isfinite(arg)) {
            WRITE_MESSAGE(job, " => Warning: Iphi of atom " + who + " kept (no perpendicular imaginary part)");
            return;
        }
        V(10) = float(Rphi + std::acos(arg) / Deg);
    }
}

// The moment along the cell axes of a spherical moment (modulus, phi,
// theta in columns k0..k0+2) and the deviations from the full covariance.
void Spherical_Moment(const Job_State& job, int p, int a, int k0, std::array<float, 3>& M, std::array<float, 3>& S) {
    const auto& at = job.atoms;
    const auto& cell = job.crystal.phase[std::size_t(p - 1)].Cell;
    const auto& B = cell.Orth_Cr_cel;
    const double Rm = at.value[Atom_Tables::Index(a, k0)], ph = at.value[Atom_Tables::Index(a, k0 + 1)] * Deg,
                 th = at.value[Atom_Tables::Index(a, k0 + 2)] * Deg;
    const double u[3] = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
    const double du_ph[3] = {-std::sin(th) * std::sin(ph), std::sin(th) * std::cos(ph), 0.0};
    const double du_th[3] = {std::cos(th) * std::cos(ph), std::cos(th) * std::sin(ph), -std::sin(th)};
    double J[3][3]{};
    for (int i = 0; i < 3; ++i) {
        const double L = cell.lengths[std::size_t(i)];
        double bu = 0.0, bph = 0.0, bth = 0.0;
        for (int j = 0; j < 3; ++j) {
            bu += B[std::size_t(i)][std::size_t(j)] * u[j];
            bph += B[std::size_t(i)][std::size_t(j)] * du_ph[j];
            bth += B[std::size_t(i)][std::size_t(j)] * du_th[j];
        }
        M[std::size_t(i)] = float(L * Rm * bu);
        J[i][0] = std::fabs(Rm) < 1.0e-12 ? 0.0 : L * bu;
        J[i][1] = L * Rm * bph * Deg;
        J[i][2] = L * Rm * bth * Deg;
    }
    for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) v += J[i][j] * J[i][k] * Covariance(job, a, k0 + j, k0 + k);
        S[std::size_t(i)] = float(std::sqrt(std::fabs(v)));
    }
}

void Update_Domains(Job_State& job, Update_Cycle& uc, int set) {
    auto& ds = job.domains.Set[std::size_t(set - 1)];
    const int nd = std::clamp(ds.N_Dom, 0, N_DOMAINS);
    for (int d = 0; d < nd; ++d)
        for (int l = 0; l < 2; ++l) {
            Mag_Domain& dom = ds.Domain[std::size_t(d)];
            const int n = int(dom.Pop_Number[std::size_t(l)]);
            const float m = dom.Pop_Code[std::size_t(l)];
            if (n <= 0) continue;
            Slot_Change c = Slot_Proposal(job, n, m, job.kvc.R_pr);
            c.sigma = std::copysign(c.sigma, m);
            Apply_Slot(job, uc, dom.Pop[std::size_t(l)], n, m, c);
        }
    if (nd < 1) return;
    // The last population makes the sum 1: its value and deviation are those
    // of 1 minus the others, recorded under its parameter when refined.
    const int lc = ds.Chirality ? 1 : 0;
    float rest = 1.0f;
    for (int d = 0; d < nd; ++d)
        for (int l = 0; l <= lc; ++l)
            if (d != nd - 1 || l != lc) rest -= ds.Domain[std::size_t(d)].Pop[std::size_t(l)];
    Mag_Domain& last = ds.Domain[std::size_t(nd - 1)];
    last.Pop[std::size_t(lc)] = rest;
    const int n = int(last.Pop_Number[std::size_t(lc)]);
    if (n >= 1 && n <= job.codes.NUM_LSQ_PARAMS) {
        double var = 0.0;
        for (int d1 = 0; d1 < nd; ++d1)
            for (int l1 = 0; l1 <= lc; ++l1)
                for (int d2 = 0; d2 < nd; ++d2)
                    for (int l2 = 0; l2 <= lc; ++l2) {
                        if ((d1 == nd - 1 && l1 == lc) || (d2 == nd - 1 && l2 == lc)) continue;
                        const auto& A = ds.Domain[std::size_t(d1)];
                        const auto& B = ds.Domain[std::size_t(d2)];
                        const int n1 = int(A.Pop_Number[std::size_t(l1)]), n2 = int(B.Pop_Number[std::size_t(l2)]);
                        if (n1 < 1 || n2 < 1 || n1 > job.codes.NUM_LSQ_PARAMS || n2 > job.codes.NUM_LSQ_PARAMS) continue;
                        var += double(A.Pop_Code[std::size_t(l1)]) * B.Pop_Code[std::size_t(l2)] *
                               job.work.lsq.RJAC(std::size_t(n1 - 1), std::size_t(n2 - 1));
                    }
        job.work.param.VALX(std::size_t(n)) = rest;
        job.work.param.SVALX(std::size_t(n)) = float(std::sqrt(std::fabs(var)));
    }
}

}  // namespace

void MAG_WRITE(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    const int p = ph.phase;
    const auto& codes = job.stfac.phase[std::size_t(p - 1)];
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    Mag_Phase mp;
    mp.p = p;
    mp.jbt = codes.Jbt;
    mp.isy = codes.Isy;
    mp.hel = codes.Hel;
    mp.spherical = ph.spherical_moment;
    mp.last = std::abs(mp.jbt) == 5 || mp.isy == -2 ? 15 : 12;

    if (f.Domain_Set >= 1 && f.Domain_Set <= N_DOMAIN_SETS) Update_Domains(job, uc, f.Domain_Set);

    auto& table = job.output;
    const bool modes_built = mp.jbt == -6 && job.modes.phase[std::size_t(p - 1)].N_magnetic_amplitudes > 0;
    if (modes_built) {
        // The moments of mode-built phases come from their amplitudes.
        Note_Pending(job, "MAG_WRITE (moments from magnetic modes)");
        return;
    }
    int count = 0;
    bool overflow = false;
    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        const int nt = job.atoms.N_t[std::size_t(a - 1)];
        if (nt == 0 || nt == 2) continue;
        ++count;
        std::array<float, 16> sigma{};
        for (int k = 6; k <= mp.last; ++k) sigma[std::size_t(k)] = Update_Column(job, uc, mp, a, k);
        if (std::abs(mp.jbt) != 5 && mp.hel != 2 && !(std::abs(mp.jbt) == 1 && mp.isy == -2)) Orthogonality(job, mp, a);

        // The moment table: along the cell axes, for the descriptions that
        // give a moment (spherical ones on the final cycle).
        const bool cartesian = !mp.spherical && mp.hel != 2 && mp.isy != -2 && std::abs(mp.jbt) != 5;
        const bool spherical = mp.spherical && mp.hel != 2 && uc.summary_flag;
        if (!cartesian && !spherical) continue;
        if (count > Output_Tables::MAG_MOMENT_ENTRIES) {
            overflow = true;
            continue;
        }
        std::array<float, 3> M{}, S{};
        if (cartesian) {
            for (int i = 0; i < 3; ++i) {
                M[std::size_t(i)] = job.atoms.value[Atom_Tables::Index(a, 6 + i)];
                S[std::size_t(i)] = sigma[std::size_t(6 + i)];
            }
        } else {
            Spherical_Moment(job, p, a, 6, M, S);
        }
        table.MAG_MOMENT_LIST[std::size_t(p - 1)][std::size_t(count - 1)] = M;
        table.MAG_MOMENT_SIGMA[std::size_t(p - 1)][std::size_t(count - 1)] = S;
        table.MAG_MOMENT_COUNT[std::size_t(p - 1)] = std::min(count, Output_Tables::MAG_MOMENT_ENTRIES);
    }
    if (overflow)
        WRITE_MESSAGE(job, " => Warning: phase " + std::to_string(p) + " has more than " +
                               std::to_string(Output_Tables::MAG_MOMENT_ENTRIES) +
                               " magnetic atoms: the moment table keeps the first ones");
    // The magnetic blocks of the listing, summary and keyword file.
    Note_Pending(job, "MAG_WRITE (magnetic listing)");
}

}  // namespace Korvel
