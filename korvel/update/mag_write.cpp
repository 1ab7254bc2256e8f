// The magnetic parameters of a phase after a cycle: the domain populations
// with their normalisation, the magnetic columns of every magnetic atom with
// their repairs and the orthogonality of real and imaginary parts, and the
// moments along the cell axes in the job's moment table.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "cycle/cell_covariance.hpp"
#include "math/fixed_format.hpp"

#include "math/degrees.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "update/atom_columns.hpp"
#include "update/update.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// Radians per degree: the table's angles are in degrees, so they are multiplied by this before a
// sine or tangent, and an arc cosine is divided by it on the way back.
constexpr double Deg = 0.017453292519943295;

// The columns of a magnetic atom's moment, from Atom_Slot::Moment: the real
// part's three (a spherical moment's modulus, phi and theta; the first
// three coefficients of basis functions), the imaginary part's three, the
// phase (Atom_Slot::MagPh), then the basis functions' C7 to C9.
constexpr int Moment = Atom_Slot::Moment, Real = Moment, Imaginary = Moment + 3, Phase = Atom_Slot::MagPh,
              Further = Phase + 1, Occ = Atom_Slot::Occ;

// An angle in [0, 360).
float Turn_Angle(float v) {
    // The remainder keeps the sign of v, so -30 stays -30 and becomes 330 on the next line. A tiny
    // negative angle plus 360 can round to exactly 360 in single precision, which the last test
    // turns into 0 to keep the range half open.
    float r = std::fmod(v, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r >= 360.0f ? 0.0f : r;
}

// The atom's covariance of columns p and q (m_p m_q RJAC(n_p, n_q)).
double Covariance(const Job_State& job, int a, int p, int q) {
    const auto& at = job.atoms;
    const int np = at.number[Atom_Tables::Index(a, p)], nq = at.number[Atom_Tables::Index(a, q)];
    // A column without a parameter, or whose number lies beyond the refined ones, has no row in
    // RJAC and contributes no covariance. The numbers count from 1 and RJAC from 0.
    if (np <= 0 || nq <= 0 || np > job.codes.NUM_LSQ_PARAMS || nq > job.codes.NUM_LSQ_PARAMS) return 0.0;
    return double(at.code[Atom_Tables::Index(a, p)]) * at.code[Atom_Tables::Index(a, q)] *
           job.work.lsq.RJAC(std::size_t(np - 1), std::size_t(nq - 1));
}

// The phase's number and codes, gathered once by MAG_WRITE and handed to the helpers. The field
// last is the final column that gets moved: the phase column unless MAG_WRITE extends it to the
// further coefficients.
struct Mag_Phase {
    int p = 0, jbt = 0, isy = 0, hel = 0;
    bool spherical = false;
    int last = Phase;
};

// Shift, repair and record of column k of atom a; returns the deviation
// and the shift applied.
Slot_Change Update_Column(Job_State& job, Update_Cycle& uc, const Mag_Phase& mp, int a, int k) {
    auto& at = job.atoms;
    const std::size_t x = Atom_Tables::Index(a, k);
    const int n = at.number[x];
    const float m = at.code[x];
    // A column without a parameter number is left exactly as it is, repairs included, and reports
    // a zero deviation and shift if Slot_Change starts empty.
    if (n <= 0) return {};
    Slot_Change c = Slot_Proposal(job, n, m, job.kvc.R_at);
    float& v = at.value[x];
    // APPLY_SHIFT is used when limits are in play and the number belongs to a refined parameter.
    // Its result replaces the proposed shift, so what is listed and recorded is the shift it
    // returned; otherwise the proposal is added whole.
    if (job.kvc.Nre != 0 && n <= job.codes.NUM_LSQ_PARAMS)
        c.shift = APPLY_SHIFT(job, v, c.shift, m, n, uc.out_of_limits_count);
    else
        v += c.shift;
    if (mp.hel == 2) {
        // A vanishing modulus keeps its sign.
        if ((k == Moment || k == Moment + 1) && std::fabs(v) < 1.0e-4f) v = std::copysign(1.0e-4f, v);
        // In a helix the two moduli come first, so the angles are the third to fifth columns. The
        // sixth column and the phase are left unwrapped.
        if (k >= Moment + 2 && k <= Moment + 4) v = Turn_Angle(v);
    } else {
        // The angles of a spherical moment are the second and third columns of both parts. The two
        // moduli and the phase are excluded, since wrapping them at 360 would change the moment or
        // its units.
        if (mp.spherical && k > Real && k != Imaginary && k != Phase) v = Turn_Angle(v);
        // Unlike the helix repair above, this one drops the sign: both 0.0004 and -0.0004 become
        // +0.001. It keeps the modulus away from zero, where the angles would have no effect on
        // the moment.
        if (mp.jbt < 0 && k == Real && std::fabs(v) < 0.001f) v = 0.001f;
        // For the cone, the second column and those from the fourth on are treated as angles in
        // degrees; the first and third columns keep the value that the shift gave them.
        if (mp.jbt == 5 && (k == Moment + 1 || k > Moment + 2)) v = Turn_Angle(v);
        // The phase is counted in turns, so whole turns are dropped and the sign is kept: 1.25
        // becomes 0.25 and -1.25 becomes -0.25.
        if (mp.jbt != 5 && k == Phase) v -= std::trunc(v);
    }
    // Several columns may share a parameter, and the first one with a positive multiplier records
    // it for the cycle. This comes after the repairs so that VALX holds the value now in the
    // table. VALX and SVALX are addressed by the number itself, DVX by the number less 1.
    if (m > 0.0f && std::size_t(n) < uc.recorded.size() && !uc.recorded[std::size_t(n)]) {
        uc.recorded[std::size_t(n)] = 1;
        job.work.param.VALX(std::size_t(n)) = v;
        job.work.param.SVALX(std::size_t(n)) = c.sigma;
        job.work.param.DVX(std::size_t(n - 1)) = c.shift;
    }
    return c;
}

// The real and imaginary parts of a moment kept perpendicular in the cell's
// metric; an impossible rule keeps the previous values with a warning.
void Orthogonality(Job_State& job, const Mag_Phase& mp, int a) {
    auto& at = job.atoms;
    // Returns a reference into the atom table, so an assignment through V below changes the stored
    // moment at once. The columns must therefore have been moved already, or a later shift would
    // spoil the perpendicularity.
    auto V = [&](int k) -> float& { return at.value[Atom_Tables::Index(a, k)]; };
    auto refined = [&](int k) { return at.number[Atom_Tables::Index(a, k)] != 0; };
    const auto& cell = job.crystal.phase[std::size_t(mp.p - 1)].Cell;
    const double ca = LTCX_Math_General::Cosd_sp(cell.angles[0]), cb = LTCX_Math_General::Cosd_sp(cell.angles[1]),
                 cg = LTCX_Math_General::Cosd_sp(cell.angles[2]);
    const std::string who = std::string(LTCX_Text::Trimmed(at.Label[std::size_t(a - 1)]));
    // Applies when the moment is given by components and the third real column carries a parameter
    // number. The third imaginary component is then a dependent value, solved from the other five.
    if (mp.jbt == 1 && mp.hel == 1 && refined(Real + 2) && std::abs(mp.isy) != 2) {
        const double Rx = V(Real), Ry = V(Real + 1), Rz = V(Real + 2), Ix = V(Imaginary), Iy = V(Imaginary + 1);
        // The scalar product of both parts in the cell's metric is linear in Iz, and div is its
        // factor. With right angles, R = (1, 2, 4) and Ix = 2, Iy = 1 give Iz = -(2 + 2) / 4 = -1,
        // and the product 2 + 2 - 4 vanishes.
        const double div = Rz + Rx * cb + Ry * ca;
        // Cosines of 90 degrees are not exactly 0: a divisor at that level
        // vanishes.
        if (std::fabs(div) <= 1.0e-6 * (std::fabs(Rx) + std::fabs(Ry) + std::fabs(Rz))) {
            WRITE_MESSAGE(job, " => Warning: Iz of atom " + who + " kept (the real part lies in the a-b plane)");
            return;
        }
        V(Imaginary + 2) = float(-(Rx * Ix + Ry * Iy + (Rx * Iy + Ry * Ix) * cg + (Ix * cb + Iy * ca) * Rz) / div);
    } else if (mp.jbt == -1 && mp.hel == 1 && refined(Real + 1) && std::abs(mp.isy) != 2) {
        const double Rphi = V(Real + 1), Rth = V(Real + 2), Ith = V(Imaginary + 2);
        // With polar angles more than 90 degrees apart, no choice of azimuth makes the two
        // directions perpendicular. The imaginary part is then put in the real part's azimuthal
        // plane, a quarter turn further in theta.
        if (std::fabs(Rth - Ith) > 90.0) {
            V(Imaginary + 1) = float(Rphi);
            V(Imaginary + 2) = float(Rth + 90.0);
            return;
        }
        const double tr = std::tan(Rth * Deg), ti = std::tan(Ith * Deg);
        // Perpendicular directions satisfy cos(Iphi - Rphi) = -1 / (tan Rth tan Ith). Two thetas
        // of 60 degrees give -1/3, so Iphi is Rphi + 109.47 degrees. A zero tangent would divide
        // by zero, so 2 is put in to fail the range test below.
        const double arg = tr != 0.0 && ti != 0.0 ? -1.0 / (tr * ti) : 2.0;
        // Two thetas of 30 degrees give -3, which is no cosine, and the old Iphi stays. The range
        // test is written as a negation so that a value that is not a number fails it too.
        if (!(arg >= -1.0 && arg <= 1.0) || !std::isfinite(arg)) {
            WRITE_MESSAGE(job, " => Warning: Iphi of atom " + who + " kept (no perpendicular imaginary part)");
            return;
        }
        V(Imaginary + 1) = float(Rphi + std::acos(arg) / Deg);
    }
}

// The moment along the cell axes of a spherical moment (modulus, phi,
// theta in columns k0..k0+2) and the deviations from the full covariance.
void Spherical_Moment(const Job_State& job, int p, int a, int k0, std::array<float, 3>& M, std::array<float, 3>& S,
                      std::array<std::array<double, 3>, 3>* jacobian = nullptr) {
    // The moment is built as a unit vector in the Cartesian frame, carried to the cell by B and
    // scaled by the axis lengths. The same path applied to the derivatives of that vector gives
    // the Jacobian, so value and deviations stay consistent.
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
        // Columns of J follow the table's order: modulus, phi, theta. For a vanishing modulus its
        // own derivative is set to 0, and the two angular ones vanish through the factor Rm, so
        // the deviations come out as 0.
        J[i][0] = std::fabs(Rm) < 1.0e-12 ? 0.0 : L * bu;
        // The factor Deg makes this the change per degree, because the angles and their
        // covariances are held in degrees.
        J[i][1] = L * Rm * bph * Deg;
        J[i][2] = L * Rm * bth * Deg;
    }
    // The variance is the double sum J C J over the three columns, so correlations between modulus
    // and angles count. Rounding can leave a slightly negative sum, hence the absolute value
    // before the root.
    for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) v += J[i][j] * J[i][k] * Covariance(job, a, k0 + j, k0 + k);
        S[std::size_t(i)] = float(std::sqrt(std::fabs(v)));
    }
    // The derivatives are handed out when the caller asks for them: the real part's go on to
    // Moment_Table, while the imaginary part's are not needed.
    if (jacobian)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) (*jacobian)[std::size_t(i)][std::size_t(j)] = J[i][j];
}

using Domain_Values = std::array<std::array<float, 2>, N_DOMAINS>;

// Moves the populations of one domain set, numbered from 1, and returns their deviations in sd and
// shifts in dd. The caller must pass both zeroed, since populations without a parameter leave
// their places untouched.
void Update_Domains(Job_State& job, Update_Cycle& uc, int set, Domain_Values& sd, Domain_Values& dd) {
    auto& ds = job.domains.Set[std::size_t(set - 1)];
    // The stored count is limited to the size of the arrays, so a negative count gives no domains
    // and a large one cannot run past the end.
    const int nd = std::clamp(ds.N_Dom, 0, N_DOMAINS);
    for (int d = 0; d < nd; ++d)
        for (int l = 0; l < 2; ++l) {
            Mag_Domain& dom = ds.Domain[std::size_t(d)];
            const int n = int(dom.Pop_Number[std::size_t(l)]);
            const float m = dom.Pop_Code[std::size_t(l)];
            if (n <= 0) continue;
            Slot_Change c = Slot_Proposal(job, n, m, job.kvc.R_pr);
            // The deviation takes the sign of the multiplier before it goes to Apply_Slot, which
            // receives it together with the shift.
            c.sigma = std::copysign(c.sigma, m);
            c = Apply_Slot(job, uc, dom.Pop[std::size_t(l)], n, m, c);
            sd[std::size_t(d)][std::size_t(l)] = c.sigma;
            dd[std::size_t(d)][std::size_t(l)] = c.shift;
        }
    if (nd < 1) return;
    // The last population makes the sum 1: its value and deviation are those
    // of 1 minus the others, recorded under its parameter when refined.
    const int lc = ds.Chirality ? 1 : 0;
    // This must follow the loop above, because it uses the moved populations. Two domains with
    // chirality and populations 0.3, 0.2 and 0.4 leave 0.1 for the second chirality of domain 2; a
    // lone domain without chirality gets 1.
    float rest = 1.0f;
    for (int d = 0; d < nd; ++d)
        for (int l = 0; l <= lc; ++l)
            if (d != nd - 1 || l != lc) rest -= ds.Domain[std::size_t(d)].Pop[std::size_t(l)];
    Mag_Domain& last = ds.Domain[std::size_t(nd - 1)];
    last.Pop[std::size_t(lc)] = rest;
    const int n = int(last.Pop_Number[std::size_t(lc)]);
    if (n >= 1 && n <= job.codes.NUM_LSQ_PARAMS) {
        // As the last population is 1 minus a sum, its variance is the variance of that sum:
        // multiplier times multiplier times covariance over pairs of the others. The minus signs
        // cancel in the product.
        double var = 0.0;
        for (int d1 = 0; d1 < nd; ++d1)
            for (int l1 = 0; l1 <= lc; ++l1)
                for (int d2 = 0; d2 < nd; ++d2)
                    for (int l2 = 0; l2 <= lc; ++l2) {
                        // The dependent population is not part of its own sum, so pairs containing
                        // it are passed over; the next test drops populations with no refined
                        // parameter.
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


// The modulus of a moment along the cell axes (columns k0..k0+2) and its
// deviation from the full covariance of those columns; 0 and 0 for a
// vanishing moment.
void Cartesian_Modulus(Job_State& job, int p, int a, int k0, float& M, float& sM, bool report = true) {
    const auto& at = job.atoms;
    const auto& cell = job.crystal.phase[std::size_t(p - 1)].Cell;
    const double R[3] = {at.value[Atom_Tables::Index(a, k0)], at.value[Atom_Tables::Index(a, k0 + 1)],
                         at.value[Atom_Tables::Index(a, k0 + 2)]};
    double v[3]{};
    // Dividing by the axis length turns a component along an axis into a multiple of the cell
    // vector, which is what the matrix converts to the Cartesian frame.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i] += cell.Cr_Orth_cel[std::size_t(i)][std::size_t(j)] * R[j] / cell.lengths[std::size_t(j)];
    const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    M = float(m);
    sM = 0.0f;
    // The deviation divides by the modulus, so a vanishing moment leaves here with both results at
    // 0.
    if (m < 1.0e-12) return;
    const double ca = LTCX_Math_General::Cosd_sp(cell.angles[0]), cb = LTCX_Math_General::Cosd_sp(cell.angles[1]),
                 cg = LTCX_Math_General::Cosd_sp(cell.angles[2]);
    // g is the moment multiplied by the metric of unit axes, and the modulus changes by g / m for
    // a change of the components. In a cell with right angles R = (3, 0, 4) with independent
    // deviations of 0.1 gives V = 0.09 + 0.16 = 0.25 and sM = 0.5 / 5 = 0.1.
    const double g[3] = {R[0] + R[1] * cg + R[2] * cb, R[0] * cg + R[1] + R[2] * ca, R[0] * cb + R[1] * ca + R[2]};
    double V = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) V += g[i] * g[j] * Covariance(job, a, k0 + i, k0 + j);
    // A variance below zero means the covariances do not fit together. Its size is used all the
    // same, and the message can be switched off, as the listing of imaginary parts does.
    if (V < 0.0) {
        if (report) WRITE_MESSAGE(job, " Something is going wrong in magnetic moment!");
        V = -V;
    }
    sM = float(std::sqrt(V) / m);
}

void Domain_Listing(Job_State& job, const Update_Cycle& uc, int set, const Domain_Values& sd, const Domain_Values& dd) {
    const auto& ds = job.domains.Set[std::size_t(set - 1)];
    // The same limit as in Update_Domains, so the rows listed are the ones that were moved. The
    // second population of a domain appears when the set has chirality.
    const int nd = std::clamp(ds.N_Dom, 0, N_DOMAINS);
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    const char* names[2] = {"      Domain #", " Chir-Domain #"};
    if (uc.list_flag) {
        out << "\n\n ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): \n\n";
        for (int d = 0; d < nd; ++d)
            for (int l = 0; l <= (ds.Chirality ? 1 : 0); ++l)
                out << names[l] << Fmt_I(d + 1, 2) << " Pop:" << Fmt_F(ds.Domain[std::size_t(d)].Pop[std::size_t(l)], 12, 5)
                    << Fmt_F(dd[std::size_t(d)][std::size_t(l)], 12, 5) << Fmt_F(sd[std::size_t(d)][std::size_t(l)], 12, 5) << '\n';
        out << " \n";
    }
    if (uc.summary_flag) {
        sum << "\n\n ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): \n\n";
        for (int d = 0; d < nd; ++d)
            for (int l = 0; l <= (ds.Chirality ? 1 : 0); ++l)
                sum << names[l] << Fmt_I(d + 1, 2) << " Pop:" << Fmt_F_Wide(ds.Domain[std::size_t(d)].Pop[std::size_t(l)], 12, 5)
                    << Fmt_F_Wide(sd[std::size_t(d)][std::size_t(l)], 12, 5) << '\n';
        sum << " \n";
    }
}

// "(" the deviation in units of the last digits, truncated ")".
std::string Digits(float s, float units, int w) { return Sigma_Digits(float(std::trunc(double(s) * units)), w); }


// How an occupancy-weighted moment of the table, along a, b, c, moves with
// the refined parameters: d(occ M) / d p by parameter number.
struct Moment_Gradient {
    // Holds one entry for a parameter number, which Add keeps true by merging. The double sums
    // over terms elsewhere rely on the total derivative being in one place.
    std::vector<std::pair<int, std::array<double, 3>>> terms;
    void Add(int n, const std::array<double, 3>& d) {
        // A number of 0 or below marks a quantity that is not refined and so has no derivative to
        // carry.
        if (n <= 0) return;
        for (auto& t : terms)
            if (t.first == n) {
                // One parameter may drive several columns or atoms, and their effects add with
                // sign. If it moves Mx with multiplier 1 and My with -1 at occupancy 0.5, the
                // single entry becomes (0.5, -0.5, 0).
                for (int i = 0; i < 3; ++i) t.second[std::size_t(i)] += d[std::size_t(i)];
                return;
            }
        terms.push_back({n, d});
    }
    // Columns k0..k0+2 of atom a holding the moment along a, b, c; the
    // occupancy occ (column 5 when it is refined) weighing it.
    void Add_Columns(const Job_State& job, int a, int k0, float occ, const std::array<float, 3>& M) {
        const auto& at = job.atoms;
        for (int k = 0; k < 3; ++k) {
            std::array<double, 3> d{};
            // Each column moves one component, so the derivative has a single non-zero place: the
            // occupancy times the column's multiplier.
            d[std::size_t(k)] = double(occ) * at.code[Atom_Tables::Index(a, k0 + k)];
            Add(at.number[Atom_Tables::Index(a, k0 + k)], d);
        }
        Add_Occupancy(job, a, M);
    }
    void Add_Occupancy(const Job_State& job, int a, const std::array<float, 3>& M) {
        // The occupancy scales the whole moment, so its derivative is the moment itself times the
        // multiplier of column 5.
        const float m = job.atoms.code[Atom_Tables::Index(a, 5)];
        Add(job.atoms.number[Atom_Tables::Index(a, 5)], {m * double(M[0]), m * double(M[1]), m * double(M[2])});
    }
};

// The magnetisation of the cell: the moments of the table carried by every
// magnetic operator of the phase, weighted by their occupancy factors, and
// its deviations from the covariance of the refined parameters they move
// with (operators carrying one moment to opposite directions cancel in
// value and in deviation alike).
void Magnetisation(Job_State& job, int p, const std::vector<float>& occupancy,
                   const std::vector<Moment_Gradient>& gradients) {
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    const auto& cell = cr.Cell;
    const auto& M = job.output.MAG_MOMENT_LIST[std::size_t(p - 1)];
    // Takes the smaller of the stated multiplicity and the operators actually stored, so the sum
    // of rotations stays within the list.
    const int nops = std::min<int>(cr.MGp.Multip, int(cr.MGp.MSymOp.size()));
    // The Cartesian components from those along the axes: Mv = A S.
    double A[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A[i][j] = cell.Cr_Orth_cel[std::size_t(i)][std::size_t(j)] / cell.lengths[std::size_t(i)];
    // The sum of the operators' rotations.
    double R[3][3]{};
    // The rotations are summed once, since the sum is the same for every atom. Operators that
    // reverse each other cancel here, before any moment or derivative is multiplied, which is why
    // value and deviation vanish together.
    for (int l = 0; l < nops; ++l)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) R[i][j] += cr.MGp.MSymOp[std::size_t(l)].Rotation[std::size_t(i)][std::size_t(j)];
    double AR[3][3]{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) AR[i][j] += A[i][k] * R[k][j];
    double Mv[3]{};
    Moment_Gradient c;   // d Mv / d p
    // Place n in occupancy, in gradients and in the moment list must mean the same atom.
    // Mode_Moments and Moment_Table keep that order by filling them under the atom's count.
    for (std::size_t n = 0; n < occupancy.size(); ++n) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) Mv[i] += AR[i][j] * occupancy[n] * double(M[n][std::size_t(j)]);
        // An atom without a gradient still adds to the value but not to the deviations.
        if (n >= gradients.size()) continue;
        for (const auto& [number, d] : gradients[n].terms) {
            std::array<double, 3> v{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) v[std::size_t(i)] += AR[i][j] * d[std::size_t(j)];
            // Merging by number across atoms lets a parameter shared by two atoms act with its
            // summed effect, so opposite contributions can cancel.
            c.Add(number, v);
        }
    }
    const double mod = std::sqrt(Mv[0] * Mv[0] + Mv[1] * Mv[1] + Mv[2] * Mv[2]);
    double sv[3]{}, var_mod = 0.0;
    // Sums over ordered pairs of parameters. The diagonal products give the variances of the three
    // components; g1 and g2 project the derivatives on the vector, and the sum of their products
    // divided by the modulus squared is the variance of the modulus.
    for (const auto& [n1, d1] : c.terms)
        for (const auto& [n2, d2] : c.terms) {
            const double C = Parameter_Covariance(job, n1, n2);
            double g1 = 0.0, g2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                sv[i] += d1[std::size_t(i)] * d2[std::size_t(i)] * C;
                g1 += Mv[i] * d1[std::size_t(i)];
                g2 += Mv[i] * d2[std::size_t(i)];
            }
            var_mod += g1 * g2 * C;
        }
    // Rounding may bring a variance of nearly 0 below it, and the root of that would not be a
    // number.
    for (double& v : sv) v = std::sqrt(std::max(v, 0.0));
    // A vanishing vector has no direction to take its modulus along.
    const double smod = mod > 1.0e-12 ? std::sqrt(std::max(var_mod, 0.0)) / mod
                                      : std::sqrt(sv[0] * sv[0] + sv[1] * sv[1] + sv[2] * sv[2]);
    std::string values;
    for (int i = 0; i < 3; ++i) values += Fmt_F(Mv[i], 8, 3) + "(" + Fmt_F(sv[i], 6, 3) + ") ";
    const std::string head = "\n                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)\n";
    const std::string module = " => Module of Magnetization per unit cell:" + Fmt_F(mod, 8, 3) + "(" + Fmt_F(smod, 6, 3) + ")\n";
    // Both units are written without looking at the flags, so callers decide: Mode_Moments and
    // MAG_WRITE call this when summary_flag is set.
    job.run.Out(7) << head << " => Magnetization Vector  per unit cell:" << values << '\n' << module;
    job.run.Out(8) << head << " => Magnetization Vector per unit cell:" << values << '\n' << module;
}

// The warning of a phase with more magnetic atoms than the moment table holds.
void Warn_Moment_Table_Full(Job_State& job, int p) {
    WRITE_MESSAGE(job, " => Warning: phase " + std::to_string(p) + " has more than " +
                           std::to_string(Output_Tables::MAG_MOMENT_ENTRIES) +
                           " magnetic atoms: the moment table keeps the first ones");
}

// The moments of a phase built from magnetic modes: each atom's columns 6..8
// plus amplitude x coefficient x polarisation (times the cell lengths), their
// deviations and that of the modulus from the covariance of the refined
// amplitudes (m p c L by amplitude).
void Mode_Moments(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    // Handles the whole phase by itself: MAG_WRITE returns straight after it, and the atoms'
    // columns are read but not moved. The moment exists as a sum here and goes to the listings and
    // the moment table, not back into the atom table.
    const int p = ph.phase;
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const auto& pm = job.modes.phase[std::size_t(p - 1)];
    const auto& cell = job.crystal.phase[std::size_t(p - 1)].Cell;
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    const char* t1 = " => Magnetic Moment Components and Standard Deviations";
    const char* t2 = " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM";
    if (uc.list_flag) out << "\n\n" << t1 << "\n\n" << t2 << '\n';
    if (uc.summary_flag) sum << '\n' << t1 << "\n\n" << t2 << "\n\n";
    int count = 0;
    std::vector<float> occupancy;
    std::vector<Moment_Gradient> gradients;
    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        const int nt = job.atoms.N_t[std::size_t(a - 1)];
        // Atoms of type 1 and 3 carry a moment here, and count numbers them without gaps, whatever
        // lies between them in the atom table.
        if (nt != 1 && nt != 3) continue;
        ++count;
        Moment_Gradient gm, gocc;   // of the moment, of the occupancy
        // The occupancy is a single number, so its derivatives use the first of the three places;
        // they are spread over the components when multiplied by the moment below.
        gocc.Add(job.atoms.number[Atom_Tables::Index(a, Occ)], {job.atoms.code[Atom_Tables::Index(a, Occ)], 0.0, 0.0});
        const std::string label = Fixed_Text(job.atoms.Label[std::size_t(a - 1)], 6);
        // The occupancy, changed by the occupation modes when they are active.
        float occ = job.atoms.value[Atom_Tables::Index(a, Occ)];
        if (job.modes.Symmetry_Modes_Present && pm.Scalar_Amplitudes_Refined)
            for (const Mode_Scalar& ms : pm.Scalar_Modes) {
                // Labels are compared as fixed text of six characters, so the padding does not
                // matter. Modes that refer to an amplitude outside the phase's range are passed
                // over.
                if (Fixed_Text(ms.Atm, 6) != label || ms.No < 1 || ms.No > pm.N_scalar_amplitudes) continue;
                // The scalar amplitudes are stored after the first group and the magnetic ones.
                // With 4 and 2 of those, scalar amplitude 1 is found at amplitude 7.
                const std::size_t slot = Phase_Params::Index(
                    p, Phase_Slot::Amplitude(pm.N_amplitudes + pm.N_magnetic_amplitudes + ms.No), 1);
                occ += ms.Occ_funct * job.phase_params.value[slot];
                gocc.Add(job.phase_params.number[slot], {ms.Occ_funct * job.phase_params.code[slot], 0.0, 0.0});
            }
        double M[3], var[3]{};
        // The sum starts from the atom's own columns, which enter as constants: their parameter
        // numbers are not added to the gradient, so the deviations stem from the amplitudes.
        for (int i = 0; i < 3; ++i) M[i] = job.atoms.value[Atom_Tables::Index(a, Real + i)];
        for (const Mode_Vector& mv : pm.Magnetic_Modes) {
            if (Fixed_Text(mv.Atm, 6) != label || mv.Nm < 1 || mv.Nm > pm.N_magnetic_amplitudes) continue;
            const std::size_t slot =
                Phase_Params::Index(p, Phase_Slot::Amplitude(pm.N_amplitudes + mv.Nm), 1);
            const double A = job.phase_params.value[slot];
            const double m = job.phase_params.code[slot];
            std::array<double, 3> d{};
            for (int i = 0; i < 3; ++i) {
                // t is the change of one component per unit of amplitude. A polarisation of 0.1, a
                // coefficient of 0.5 and an axis of 8 give 0.4, so an amplitude of 2 adds 0.8; the
                // derivative by the parameter also has the multiplier m.
                const double t = double(mv.V[std::size_t(i)]) * mv.Coeff * cell.lengths[std::size_t(i)];
                M[i] += A * t;
                d[std::size_t(i)] = m * t;
            }
            gm.Add(job.phase_params.number[slot], d);
        }
        // Several amplitudes may act on one atom, so the variance runs over pairs of them and
        // includes their correlations.
        for (const auto& [n1, d1] : gm.terms)
            for (const auto& [n2, d2] : gm.terms)
                for (int i = 0; i < 3; ++i) var[i] += d1[std::size_t(i)] * d2[std::size_t(i)] * Parameter_Covariance(job, n1, n2);
        std::array<float, 3> Mf{}, Sf{};
        double v[3]{};
        for (int i = 0; i < 3; ++i) {
            Mf[std::size_t(i)] = float(M[i]);
            Sf[std::size_t(i)] = float(std::sqrt(std::max(var[i], 0.0)));
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                v[i] += cell.Cr_Orth_cel[std::size_t(i)][std::size_t(j)] * M[j] / cell.lengths[std::size_t(j)];
        const double mod = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The modulus moves with each refined amplitude by g . d / |M|, g the
        // moment in the cell's metric of unit diagonal.
        double smod2 = 0.0;
        // Dividing by the modulus squared needs a moment that does not vanish; otherwise the
        // deviation of the modulus stays at 0.
        if (mod > 1.0e-12) {
            const double ca = LTCX_Math_General::Cosd_sp(cell.angles[0]), cb = LTCX_Math_General::Cosd_sp(cell.angles[1]),
                         cg = LTCX_Math_General::Cosd_sp(cell.angles[2]);
            const double g[3] = {M[0] + M[1] * cg + M[2] * cb, M[0] * cg + M[1] + M[2] * ca, M[0] * cb + M[1] * ca + M[2]};
            const auto along = [&g](const std::array<double, 3>& d) { return g[0] * d[0] + g[1] * d[1] + g[2] * d[2]; };
            for (const auto& [n1, d1] : gm.terms)
                for (const auto& [n2, d2] : gm.terms) smod2 += along(d1) * along(d2) * Parameter_Covariance(job, n1, n2);
            smod2 /= mod * mod;
        }
        const double smod = std::sqrt(std::max(smod2, 0.0));
        std::string line = ' ' + label + "  ";
        for (int i = 0; i < 3; ++i) line += Fmt_F(Mf[std::size_t(i)], 8, 4) + Fmt_F(Sf[std::size_t(i)], 8, 4) + ' ';
        line += Fmt_F(mod, 8, 4) + ' ' + Fmt_F(smod, 8, 4) + " \n";
        if (uc.list_flag) out << line;
        if (uc.summary_flag) sum << line;
        // Atoms past the size of the table are still listed and counted, but they enter neither
        // the table nor the magnetisation. The count that goes on is what triggers the warning at
        // the end.
        if (count <= Output_Tables::MAG_MOMENT_ENTRIES) {
            job.output.MAG_MOMENT_LIST[std::size_t(p - 1)][std::size_t(count - 1)] = Mf;
            job.output.MAG_MOMENT_SIGMA[std::size_t(p - 1)][std::size_t(count - 1)] = Sf;
            job.output.MAG_MOMENT_COUNT[std::size_t(p - 1)] = count;
            // The entries are appended in step with the table's places, so index count - 1 is the
            // same atom in both.
            occupancy.push_back(occ);
            // d(occ M): occ dM, and M d(occ).
            Moment_Gradient& w = gradients.emplace_back();
            // The product rule in two passes. Add merges the terms when one parameter moves both
            // the moment and the occupancy, so their correlation is not lost.
            for (const auto& [n, d] : gm.terms) w.Add(n, {occ * d[0], occ * d[1], occ * d[2]});
            for (const auto& [n, d] : gocc.terms) w.Add(n, {d[0] * M[0], d[0] * M[1], d[0] * M[2]});
        }
    }
    if (uc.summary_flag) Magnetisation(job, p, occupancy, gradients);
    if (count > Output_Tables::MAG_MOMENT_ENTRIES) Warn_Moment_Table_Full(job, p);
}

// The positions of a magnetic phase follow the mode-displaced positions of
// its symmetry-mode host: each magnetic atom takes those of the host's first
// atom of the same label; atoms without one keep theirs.
void Follow_Mode_Host(Job_State& job, const Update_Phase& ph) {
    if (!job.modes.Symmetry_Modes_Present) return;
    const int host = Magph_Host(job, ph.phase, true);
    // Without a host among the earlier phases the positions stay as the atom table has them.
    if (host == 0) return;
    const int nat = std::clamp(job.phase.phase[std::size_t(host - 1)].Nat, 0, NATS);
    // The buffer is sized to the host's atoms, and its index j counts within the host, while
    // labels and columns are reached through the phase's offset in the atom table.
    std::vector<std::array<double, 3>> displaced(static_cast<std::size_t>(nat));
    Mode_Displaced_Positions(job, host, displaced);
    const int host_offset = Atom_Offset(job, host);
    auto& at = job.atoms;
    const int nat_p = job.phase.phase[std::size_t(ph.phase - 1)].Nat;
    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + nat_p && a <= NATS; ++a) {
        const int nt = at.N_t[std::size_t(a - 1)];
        // Types 0 and 2 carry no moment and keep their positions, the same choice as in the loop
        // of MAG_WRITE.
        if (nt == 0 || nt == 2) continue;
        const std::string label = Fixed_Text(at.Label[std::size_t(a - 1)], 6);
        for (int j = 0; j < nat && host_offset + j < NATS; ++j) {
            if (Fixed_Text(at.Label[std::size_t(host_offset + j)], 6) != label) continue;
            for (int c = 0; c < 3; ++c)
                at.value[Atom_Tables::Index(a, c + 1)] = float(displaced[std::size_t(j)][std::size_t(c)]);
            // Stopping at the first match settles duplicates: a later host atom with the same
            // label has no influence.
            break;
        }
    }
}

// How a magnetic phase's moments are described and where its lines go:
// the listing (out), the summary (sum) and, with keywords, the parameter
// file (rpa). The listed descriptions are Cartesian and spherical moments;
// the others (cone, helix, basis functions) are moved and repaired but not
// listed yet.
struct Mag_Listing {
    // The listing keeps references to the job, the cycle and the phase's codes, so these must
    // outlive it. MAG_WRITE holds them for the length of its atom loop.
    Job_State& job;
    const Update_Cycle& uc;
    const Mag_Phase& mp;
    const Phase_Entry& f;
    std::ostream &out, &sum, &rpa;
    bool keywords = false, level2 = false;
    bool conical = false, helix = false, cartesian = false, spherical = false, basis = false;
    // A helix phase that is not spherical takes the basis or Cartesian
    // headings; its atom lines stay the helix lines.
    bool basis_heading = false, cartesian_heading = false;

    Mag_Listing(Job_State& j, const Update_Cycle& cycle, const Mag_Phase& phase)
        : job(j), uc(cycle), mp(phase), f(j.phase.phase[std::size_t(phase.p - 1)]), out(j.run.Out(7)),
          sum(j.run.Out(8)), rpa(j.run.Out(2)) {
        // The parameter file is written on a summary cycle and when Rpa is positive, so the MOMR,
        // MOMI, SPHR and SPHI lines appear together with the summary.
        keywords = uc.summary_flag && job.kvc.Rpa > 0;
        level2 = job.codes.Atom_Level[std::size_t(mp.p - 1)] == 2;
        // The tests exclude one another in order: the cone first, then the helix, then the basis
        // functions by isy, and the rest is spherical or Cartesian. Exactly one description
        // therefore holds; a phase with jbt 5 and hel 2 is a cone.
        conical = std::abs(mp.jbt) == 5;
        helix = !conical && mp.hel == 2;
        cartesian = !mp.spherical && !helix && mp.isy != -2 && !conical;
        spherical = mp.spherical && !helix && !conical && mp.isy != -2;
        basis = !conical && !helix && mp.isy == -2;
        basis_heading = basis || (helix && !mp.spherical && mp.isy == -2);
        cartesian_heading = cartesian || (helix && !mp.spherical && mp.isy != -2);
    }

    // Whether the vector of atom a is equivalent to its negative (then its
    // imaginary part is not listed).
    bool K_Equivalent(int a) const {
        const int v = job.atoms.Vek[std::size_t(a - 1)];
        if (v == 0) return false;
        // A positive Vek is the vector's place in the list. A negative one is moved to the second
        // half when Nvk_Sign is Y, so -1 with Nvk 4 gives 3; otherwise it is counted from 2, so -1
        // gives 2.
        const int idx = v > 0 ? v : (f.Nvk_Sign == "Y" ? -v + f.Nvk / 2 : -v + 1);
        const auto& keq = job.setup.phase[std::size_t(mp.p - 1)].KeqMinusK;
        // A place outside the list counts as not equivalent, so the imaginary part is listed in
        // case of doubt.
        return idx >= 1 && std::size_t(idx) <= keq.size() && keq[std::size_t(idx - 1)] == 1;
    }
};

// One magnetic atom after its columns were moved: its number, label, and
// the deviation and shift of each column.
struct Mag_Atom {
    const Job_State& job;
    int a = 0, count = 0;   // count: its place among the phase's magnetic atoms
    std::string label;
    // Both arrays are indexed by the column number itself, not from the first moment column, which
    // is why they reach to Further + 2. V reads the live table and so shows the values after
    // repairs and the orthogonality rule.
    std::array<float, Further + 3> sigma{}, shift{};
    float V(int k) const { return job.atoms.value[Atom_Tables::Index(a, k)]; }
};

// The headings of the phase's description in the listing and the summary.
void Write_Mag_Headings(const Mag_Listing& L) {
    // The branches must agree with the atom writers, since the columns are aligned by hand. A
    // spherical helix is tested before the basis and Cartesian headings, which also serve helices
    // that are not spherical.
    std::ostream &out = L.out, &sum = L.sum;
    const Update_Cycle& uc = L.uc;
    if (L.conical) {
        if (uc.list_flag)
            out << "\n =>   Magnetic Parameters of the Conical Structure:\n"
                << " Atom       Moment      dmom     Sigmom   ConeAng  dConeAng  SigConeAng  MagPh    dMagPh   SigMagPh\n"
                << "             PhiAx    dPhiAx   SigPhiAx   ThetaAx  dThetaAx  SigThetaAx   (First atom only)\n\n";
        if (uc.summary_flag)
            sum << "\n ==>  Magnetic Parameters of the Conical Structure:\n\n"
                << " Atom        Moment   ConeAng     MagPh     PhiAx   ThetaAx\n"
                << "              Sigma     Sigma     Sigma     Sigma     Sigma\n\n";
    } else if (L.helix && L.mp.spherical) {
        if (uc.list_flag)
            out << "\n\n => Magnetic moment parameters, shifts, and standard deviations\n"
                << "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi\n"
                << "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas\n";
        if (uc.summary_flag)
            sum << "\n\n => Magnetic moment parameters and standard deviations\n"
                << "   Atom       Mr        Mi       Chi       Phi     Theta      Phas\n"
                << "             sMr       sMi      sChi      sPhi    sTheta     sPhas\n";
    } else if (L.basis_heading) {
        if (uc.list_flag)
            out << "\n =>   Coefficients of basis vectors, shifts, and standard deviations:\n"
                << " Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3\n"
                << "             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6\n"
                << "             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9\n"
                << "          MPhas     dMPhas   sMPhas\n\n";
        if (uc.summary_flag) {
            sum << "\n\n ==>  COEFFICIENTS OF BASIS VECTORS: \n\n"
                << "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients\n" << std::string(6, ' ');
            // The indicators printed are limited to 12. A new line starts after the ninth when
            // more follow, so nine indicators leave no empty line and ten take two lines.
            const int nb = std::clamp(L.f.N_Bas, 0, 12);
            for (int k = 1; k <= nb; ++k) {
                sum << "  C" << Fmt_I(k, 1) << ':' << Fmt_I(L.f.Real_Imag_Ind[std::size_t(k - 1)], 1) << "  ";
                if (k % 9 == 0 && k < nb) sum << '\n';
            }
            sum << "\n \n";
        }
    } else if (L.cartesian_heading) {
        if (uc.list_flag)
            out << "\n\n => Magnetic moment parameters, shifts, and standard deviations\n\n"
                << " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas dMPhas sMPhas\n";
        if (uc.summary_flag)
            sum << "\n ==> MAGNETIC MOMENT PARAMETERS:\n\n"
                << "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas\n\n";
    } else if (L.spherical) {
        if (uc.list_flag)
            out << "\n\n => Magnetic moment parameters, shifts, and standard deviations\n\n"
                << " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas sMPhas \n";
        if (uc.summary_flag)
            sum << "\n ==> MAGNETIC MOMENT PARAMETERS:\n\n"
                << "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas\n"
                << "          Mx      sMx      My      sMy      Mz      sMz\n\n";
    }
}

// A line of the parameter file (its keyword, the atom's label and the
// values) with the line of their deviations.
void Write_Keyword_Lines(std::ostream& rpa, const char* keyword, const std::string& label,
                         std::initializer_list<float> values, std::initializer_list<float> sigmas) {
    // Values and deviations are written in equal fields of ten characters, and the caller must
    // give both lists in the same order for the two lines to correspond.
    rpa << keyword << ' ' << label;
    for (float v : values) rpa << Fmt_F(v, 10, 5);
    rpa << "\nSIGM     ";
    for (float v : sigmas) rpa << Fmt_F(v, 10, 5);
    rpa << '\n';
}

// A cone's or a helix's refined parameters as they are: the cone's axis
// with its first atom, the helix with its magnetic phase.
void Write_Cone_Or_Helix_Atom(const Mag_Listing& L, const Mag_Atom& at) {
    std::ostream &out = L.out, &sum = L.sum;
    const bool conical = L.conical, helix = L.helix;
    const bool first = at.count == 1;
    // The cone's axis angles belong to the phase, so its first atom prints five columns and the
    // others three. The helix prints five consecutive columns and the phase, leaving out the sixth
    // moment column.
    std::vector<int> cols;
    if (conical) cols = first ? std::vector<int>{Moment, Moment + 1, Moment + 2, Moment + 3, Moment + 4}
                              : std::vector<int>{Moment, Moment + 1, Moment + 2};
    else cols = {Moment, Moment + 1, Moment + 2, Moment + 3, Moment + 4, Phase};
    if (L.uc.list_flag) {
        out << ' ' << at.label << (conical ? "  " : "");
        // The second line starts at the fourth entry. A later atom of a cone has three entries and
        // so stays on one line.
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (i == 3 && conical) out << "\n" << std::string(9, ' ');
            if (i == 3 && helix) out << "\n" << std::string(9, ' ');
            const std::size_t k = std::size_t(cols[i]);
            out << Fmt_F_Wide(at.V(int(k)), 10, 6) << Fmt_F_Wide(at.shift[k], 10, 6) << Fmt_F_Wide(at.sigma[k], 10, 6);
        }
        out << '\n';
    }
    if (L.uc.summary_flag) {
        sum << ' ' << at.label << (conical ? "  " : "");
        for (int k : cols) sum << ' ' << Fmt_F_Wide(at.V(k), 9, 4);
        sum << '\n' << std::string(9, ' ');
        for (int k : cols) sum << ' ' << Fmt_F_Wide(at.sigma[std::size_t(k)], 9, 4);
        sum << '\n';
    }
}

// The coefficients of the basis functions: C1..C6 in the moment's six
// columns, C7..C9 after the phase, then the phase.
void Write_Basis_Atom(const Mag_Listing& L, const Mag_Atom& at) {
    std::ostream &out = L.out, &sum = L.sum;
    // The order on paper differs from the table, where the phase lies between C6 and C7. With a
    // break after three entries this gives three lines of coefficients and the phase alone on a
    // fourth.
    const int cols[10] = {Moment,  Moment + 1,  Moment + 2,  Moment + 3, Moment + 4,
                          Moment + 5, Further, Further + 1, Further + 2, Phase};
    if (L.uc.list_flag) {
        out << "   " << at.label;
        for (int i = 0; i < 10; ++i) {
            if (i % 3 == 0 && i > 0) out << '\n' << std::string(9, ' ');
            const std::size_t k = std::size_t(cols[i]);
            out << Fmt_F_Wide(at.V(int(k)), 10, 6) << Fmt_F_Wide(at.shift[k], 10, 6) << Fmt_F_Wide(at.sigma[k], 10, 6);
        }
        out << '\n';
    }
    if (L.uc.summary_flag) {
        // Turns a deviation into units of the fourth decimal, to match the values' four decimals:
        // 0.01234 becomes 123.
        auto rounded = [](float v) { return float(std::round(double(v) * 10000.0)); };
        sum << "   " << at.label;
        for (int i = 0; i < 9; ++i) {
            if (i % 3 == 0 && i > 0) sum << '\n' << std::string(9, ' ');
            const std::size_t k = std::size_t(cols[i]);
            sum << " C" << Fmt_I(i + 1, 1) << '=' << Fmt_F_Wide(at.V(int(k)), 9, 4) << Sigma_Digits(rounded(at.sigma[k]), 4);
        }
        sum << '\n' << std::string(10, ' ') << "Phase/2pi=" << Fmt_F_Wide(at.V(Phase), 9, 4)
            << Sigma_Digits(rounded(at.sigma[Phase]), 4) << "\n";
    }
}

// A Cartesian moment's lines, its real part then (unless its vector is
// equivalent to its negative) its imaginary part, each with its modulus;
// its components and deviations along the cell axes into M and S.
void Write_Cartesian_Atom(const Mag_Listing& L, const Mag_Atom& at, std::array<float, 3>& M, std::array<float, 3>& S) {
    Job_State& job = L.job;
    std::ostream &out = L.out, &sum = L.sum, &rpa = L.rpa;
    const Update_Cycle& uc = L.uc;
    const int p = L.mp.p, a = at.a;
    const std::string& label = at.label;
    const auto& sigma = at.sigma;
    const auto& shift = at.shift;
    auto V = [&](int k) { return at.V(k); };
    // M and S are filled before any flag is looked at, because the caller puts a Cartesian moment
    // in the table on every cycle.
    for (int i = 0; i < 3; ++i) {
        M[std::size_t(i)] = V(Real + i);
        S[std::size_t(i)] = sigma[std::size_t(Real + i)];
    }
    float mod = 0.0f, smod = 0.0f;
    Cartesian_Modulus(job, p, a, Real, mod, smod);
    if (uc.summary_flag) {
        sum << ' ' << label << ' ';
        // The deviation is printed in units of the third decimal and cut, not rounded: 0.0127
        // appears as 12. The modulus and the phase have four decimals and so use a factor of
        // 10000.
        for (int k = Real; k < Imaginary; ++k) sum << Fmt_F_Wide(V(k), 7, 3) << Digits(sigma[std::size_t(k)], 1000.0f, 3) << ' ';
        sum << "  " << Fmt_F_Wide(mod, 7, 4) << Digits(smod, 10000.0f, 4) << "   " << Fmt_F_Wide(V(Phase), 7, 4)
            << Digits(sigma[Phase], 10000.0f, 4) << "   \n";
    }
    if (L.keywords) {
        Write_Keyword_Lines(rpa, "MOMR", label, {V(Real), V(Real + 1), V(Real + 2), mod, V(Phase)},
                            {sigma[Real], sigma[Real + 1], sigma[Real + 2], smod, sigma[Phase]});
    }
    if (uc.list_flag) {
        out << ' ' << label << "  ";
        for (int k = Real; k < Imaginary; ++k)
            out << Fmt_F_Wide(V(k), 7, 3) << Fmt_F_Wide(shift[std::size_t(k)], 7, 3) << Fmt_F_Wide(sigma[std::size_t(k)], 7, 3) << ' ';
        out << Fmt_F_Wide(mod, 8, 4) << ' ' << Fmt_F_Wide(smod, 8, 4) << ' ' << Fmt_F_Wide(V(Phase), 7, 4) << Fmt_F_Wide(shift[Phase], 7, 4)
            << Fmt_F_Wide(sigma[Phase], 7, 4) << '\n';
    }
    // An imaginary part is written for atom level 2, and not where the vector equals its negative.
    // Returning here leaves M and S with the real part, which is what the table takes.
    if (!L.level2 || L.K_Equivalent(a)) return;
    float mi = 0.0f, smi = 0.0f;
    // The last argument silences the message about a negative variance for the imaginary part.
    Cartesian_Modulus(job, p, a, Imaginary, mi, smi, false);
    if (uc.summary_flag) {
        sum << std::string(6, ' ');
        for (int k = Imaginary; k < Phase; ++k) sum << Fmt_F_Wide(V(k), 7, 3) << Digits(sigma[std::size_t(k)], 1000.0f, 3) << ' ';
        sum << "  " << Fmt_F_Wide(mi, 7, 4) << Digits(smi, 10000.0f, 4) << "-> Imag. components\n";
    }
    if (L.keywords) {
        Write_Keyword_Lines(rpa, "MOMI", label, {V(Imaginary), V(Imaginary + 1), V(Imaginary + 2), mi},
                            {sigma[Imaginary], sigma[Imaginary + 1], sigma[Imaginary + 2], smi});
    }
    if (uc.list_flag) {
        out << std::string(9, ' ');
        for (int k = Imaginary; k < Phase; ++k)
            out << Fmt_F_Wide(V(k), 7, 3) << Fmt_F_Wide(shift[std::size_t(k)], 7, 3) << Fmt_F_Wide(sigma[std::size_t(k)], 7, 3) << ' ';
        out << Fmt_F_Wide(mi, 8, 4) << ' ' << Fmt_F_Wide(smi, 8, 4) << ' ' << Fmt_F_Wide(V(Phase), 7, 4) << Fmt_F_Wide(shift[Phase], 7, 4)
            << Fmt_F_Wide(sigma[Phase], 7, 4) << "-> Imaginary components\n";
    }
}

// A spherical moment's lines, its real part then (unless its vector is
// equivalent to its negative) its imaginary part; in a summary its
// components and deviations along the cell axes into M and S, with
// J = d M / d (R, phi, theta).
void Write_Spherical_Atom(const Mag_Listing& L, const Mag_Atom& at, std::array<float, 3>& M, std::array<float, 3>& S,
                          std::array<std::array<double, 3>, 3>& J) {
    std::ostream &out = L.out, &sum = L.sum;
    const Update_Cycle& uc = L.uc;
    const std::string& label = at.label;
    const auto &sigma = at.sigma, &shift = at.shift;
    auto V = [&](int k) { return at.V(k); };
    // The components along the axes are worked out for the summary alone; on other cycles M, S and
    // J stay as the caller zeroed them, and the caller must not store them.
    if (uc.summary_flag) Spherical_Moment(L.job, L.mp.p, at.a, Real, M, S, &J);
    if (uc.list_flag) {
        out << ' ' << label << "  ";
        for (int k = Real; k < Imaginary; ++k)
            out << Fmt_F_Wide(V(k), 8, 3) << Fmt_F_Wide(shift[std::size_t(k)], 8, 3) << Fmt_F_Wide(sigma[std::size_t(k)], 8, 3) << ' ';
        out << Fmt_F_Wide(V(Phase), 7, 4) << Fmt_F_Wide(shift[Phase], 7, 4) << Fmt_F_Wide(sigma[Phase], 7, 4) << '\n';
    }
    if (uc.summary_flag) {
        sum << ' ' << label << ' ';
        for (int k = Real; k < Imaginary; ++k) sum << Fmt_F_Wide(V(k), 8, 3) << '(' << Fmt_F_Wide(sigma[std::size_t(k)], 6, 3) << ") ";
        sum << "  " << Fmt_F_Wide(V(Phase), 7, 4) << Digits(sigma[Phase], 10000.0f, 4) << "\n     ";
        for (int i = 0; i < 3; ++i) sum << Fmt_F_Wide(M[std::size_t(i)], 8, 3) << '(' << Fmt_F_Wide(S[std::size_t(i)], 6, 3) << ") ";
        sum << '\n';
    }
    if (L.keywords) {
        Write_Keyword_Lines(L.rpa, "SPHR", at.label, {V(Real), V(Real + 1), V(Real + 2), V(Phase)},
                            {sigma[Real], sigma[Real + 1], sigma[Real + 2], sigma[Phase]});
    }
    if (!L.level2 || L.K_Equivalent(at.a)) return;
    if (uc.list_flag) {
        out << std::string(9, ' ');
        for (int k = Imaginary; k < Phase; ++k)
            out << Fmt_F_Wide(V(k), 8, 3) << Fmt_F_Wide(shift[std::size_t(k)], 8, 3) << Fmt_F_Wide(sigma[std::size_t(k)], 8, 3) << ' ';
        out << "-> Imaginary components\n";
    }
    if (uc.summary_flag) {
        std::array<float, 3> Mi{}, Si{};
        // The imaginary components go into local arrays, so the real part's M and S survive for
        // the moment table, and no derivatives are requested.
        Spherical_Moment(L.job, L.mp.p, at.a, Imaginary, Mi, Si);
        sum << std::string(8, ' ');
        for (int k = Imaginary; k < Phase; ++k) sum << Fmt_F_Wide(V(k), 8, 3) << '(' << Fmt_F_Wide(sigma[std::size_t(k)], 6, 3) << ") ";
        sum << "-> Imag. components\n" << std::string(6, ' ');
        for (int i = 0; i < 3; ++i) sum << Fmt_F_Wide(Mi[std::size_t(i)], 8, 3) << '(' << Fmt_F_Wide(Si[std::size_t(i)], 6, 3) << ") ";
        sum << "-> Imag. components\n\n";
    }
    if (L.keywords) {
        Write_Keyword_Lines(L.rpa, "SPHI", at.label, {V(Imaginary), V(Imaginary + 1), V(Imaginary + 2)},
                            {sigma[Imaginary], sigma[Imaginary + 1], sigma[Imaginary + 2]});
    }
}

// The phase's moments along the cell axes in the job's table, with the
// occupancy of each and the gradient of its occupancy-weighted moment (for
// the magnetisation); false where the table is full.
struct Moment_Table {
    std::vector<float> occupancy;
    std::vector<Moment_Gradient> gradients;

    bool Add(Job_State& job, const Mag_Listing& L, const Mag_Atom& at, const std::array<float, 3>& M,
             const std::array<float, 3>& S, const std::array<std::array<double, 3>, 3>& J) {
        const int p = L.mp.p, count = at.count, a = at.a;
        // The atom's count decides its place, so once the table is full the later atoms are
        // refused too, and MAG_WRITE turns that into one warning after the loop.
        if (count > Output_Tables::MAG_MOMENT_ENTRIES) return false;
        auto& table = job.output;
        table.MAG_MOMENT_LIST[std::size_t(p - 1)][std::size_t(count - 1)] = M;
        table.MAG_MOMENT_SIGMA[std::size_t(p - 1)][std::size_t(count - 1)] = S;
        table.MAG_MOMENT_COUNT[std::size_t(p - 1)] = std::min(count, Output_Tables::MAG_MOMENT_ENTRIES);
        // Growing to count rather than appending ties the index to the atom's place; a place
        // passed over would hold occupancy 0 and add nothing to the magnetisation.
        occupancy.resize(std::size_t(count), 0.0f);
        occupancy[std::size_t(count - 1)] = at.V(Occ);
        gradients.resize(std::size_t(count));
        Moment_Gradient& w = gradients[std::size_t(count - 1)];
        w = {};
        // Cartesian columns are the components themselves, and J is left at zero for them. A
        // spherical moment needs the chain rule: column k moves the three components by column k
        // of J, times multiplier and occupancy.
        if (L.cartesian) {
            w.Add_Columns(job, a, Real, at.V(Occ), M);
        } else {
            for (int k = 0; k < 3; ++k) {
                const double m = double(at.V(Occ)) * job.atoms.code[Atom_Tables::Index(a, Real + k)];
                w.Add(job.atoms.number[Atom_Tables::Index(a, Real + k)], {m * J[0][std::size_t(k)], m * J[1][std::size_t(k)],
                                                                       m * J[2][std::size_t(k)]});
            }
            w.Add_Occupancy(job, a, M);
        }
        return true;
    }
};

// The moment restraints' sums of the cycle, in the listing and the summary.
void Write_Moment_Restraints(const Mag_Listing& L) {
    const Job_State& job = L.job;
    const int p = L.mp.p;
    const Update_Cycle& uc = L.uc;
    const Soft_Results& res = job.closing.soft_calc[std::size_t(p - 1)];
    // The block is left out for a phase without moment restraints and on cycles that write neither
    // listing.
    if (job.closing.soft[std::size_t(p - 1)].Mom.empty() || !(uc.list_flag || uc.summary_flag)) return;
    const Restraint_Sums& r = res.Mom_Sums;
    const double chi2 = job.cycle.CHI2, s2 = job.cycle.CHI2_WSUM;
    // Multiplying the mean by the count gives back the weighted sum, scaled by chi squared. A
    // count of 4, a chi squared of 2.5 and a mean of 0.1 give SM = 1, and with S2 = 200 the ratio
    // is 0.005.
    const double sm = double(r.Count) * chi2 * r.Mean;
    // The division is made for a finite S2 other than 0; in other cases the text shows a ratio of
    // 0 with a note.
    const bool ratio = s2 != 0.0 && std::isfinite(s2);
    const std::string text = "\n => Restraints(mag):\n         Sum{W(Mobs-Mcal)**2}/" + Fmt_I(r.Count, 2) + " =" +
                             Fmt_E(r.Mean, 12, 3) + "    " + " SM/S2 =" + Fmt_F(ratio ? sm / s2 : 0.0, 12, 5) +
                             "\n    SM=Chi2*Sum{W(Mobs-Mcal)**2} =" + Fmt_E(sm, 12, 3) +
                             "\n    S2=     Sum{w(yobs-ycal)**2} =" + Fmt_E(s2, 12, 3) + "\n" +
                             (ratio ? "" : "    (S2 is 0: the ratio is listed as 0)\n") +
                             "   Rms=Sqrt{Sum[Mobs-Mcal]**2/" + Fmt_I(r.Count, 2) + "}=" + Fmt_F(r.Rms, 10, 4) + "\n";
    if (uc.list_flag) L.out << text;
    if (uc.summary_flag) L.sum << text;
}

}  // namespace

// Finds the phase whose name refers to phase ph and returns its number counted from 1, or 0 when
// there is none. Only phases before ph are searched, so a host has to come first in the list, and
// the first match wins.
int Magph_Host(const Job_State& job, int ph, bool modes_only) {
    // "magph" and the phase number, padded to two places by a blank.
    const std::string d = std::to_string(ph);
    const std::string key_blank = ph < 10 ? "magph " + d : "magph" + d;
    const std::string key_tight = "magph" + d;
    for (int j = 1; j < ph && j <= NPHT; ++j) {
        // Follow_Mode_Host asks for hosts built from symmetry modes, and phases with another code
        // are then skipped even if their names match.
        if (modes_only && std::abs(job.stfac.phase[std::size_t(j - 1)].Jbt) != 6) continue;
        const std::string& name = job.phase.phase[std::size_t(j - 1)].Name;
        if (name.find(key_blank) != std::string::npos) return j;
        // The digit test keeps phase 3 from matching "magph31". The search goes on after a failed
        // place, so a name holding "magph31" and then "magph3" still matches phase 3.
        for (auto at = name.find(key_tight); at != std::string::npos; at = name.find(key_tight, at + 1)) {
            const std::size_t end = at + key_tight.size();
            if (end >= name.size() || !LTCX_Ascii::Is_Digit(name[end])) return j;
        }
    }
    return 0;
}

// Takes one phase through the cycle's update. Domain populations come first, then a phase built
// from refined magnetic modes is finished by Mode_Moments. Otherwise each magnetic atom has its
// columns moved and repaired, its two parts made perpendicular, its lines written and its moment
// tabled, in that order. Restraint sums and the magnetisation follow, the latter reading what the
// loop has tabled.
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
    // Cones and basis functions also move the three columns after the phase, so the loop below has
    // to run further for them.
    mp.last = std::abs(mp.jbt) == 5 || mp.isy == -2 ? Further + 2 : Phase;

    if (f.Domain_Set >= 1 && f.Domain_Set <= N_DOMAIN_SETS) {
        // Zeroed here because Update_Domains fills in just the populations that have a parameter.
        Domain_Values sd{}, dd{};
        Update_Domains(job, uc, f.Domain_Set, sd, dd);
        if (job.domains.Set[std::size_t(f.Domain_Set - 1)].N_Dom >= 1) Domain_Listing(job, uc, f.Domain_Set, sd, dd);
    }
    // A phase with code -6 whose magnetic amplitudes are not refined takes the ordinary path
    // below, with its moments read from the atoms' columns.
    const bool modes_built = mp.jbt == -6 && job.modes.phase[std::size_t(p - 1)].Magnetic_Amplitudes_Refined;
    if (modes_built) {
        Mode_Moments(job, uc, ph);
        return;
    }
    const Mag_Listing L(job, uc, mp);
    Write_Mag_Headings(L);
    Follow_Mode_Host(job, ph);
    Mag_Atom at{job, 0, 0, {}, {}, {}};
    Moment_Table table;
    bool overflow = false;
    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        const int nt = job.atoms.N_t[std::size_t(a - 1)];
        if (nt == 0 || nt == 2) continue;
        at.a = a;
        ++at.count;
        // The same object serves the whole loop, so the previous atom's deviations and shifts are
        // cleared, including those of columns beyond last that are not written again.
        at.sigma = {};
        at.shift = {};
        for (int k = Moment; k <= mp.last; ++k) {
            const Slot_Change c = Update_Column(job, uc, mp, a, k);
            at.sigma[std::size_t(k)] = c.sigma;
            at.shift[std::size_t(k)] = c.shift;
        }
        // This needs the moved columns of both parts, so it follows the column loop. It may change
        // an imaginary column after that column's deviation and shift were taken, and those are
        // listed as they were.
        if (std::abs(mp.jbt) != 5 && mp.hel != 2 && !(std::abs(mp.jbt) == 1 && mp.isy == -2)) Orthogonality(job, mp, a);
        at.label = Fixed_Text(job.atoms.Label[std::size_t(a - 1)], 6);
        if (L.conical || L.helix) {
            Write_Cone_Or_Helix_Atom(L, at);
            continue;
        }
        if (L.basis) {
            // The coefficients are listed when jbt is 1 or -1; for other codes the columns have
            // been moved, and the atom adds no line and no table entry.
            if (std::abs(mp.jbt) == 1) Write_Basis_Atom(L, at);
            continue;
        }
        if (!L.cartesian && !L.spherical) continue;
        std::array<float, 3> M{}, S{};
        std::array<std::array<double, 3>, 3> J{};   // of a spherical moment: d M / d (R, phi, theta)
        if (L.cartesian) Write_Cartesian_Atom(L, at, M, S);
        else Write_Spherical_Atom(L, at, M, S, J);
        // The moment table: along the cell axes (spherical ones on the final cycle).
        const bool tabled = L.cartesian || uc.summary_flag;
        // A spherical moment has no components outside a summary cycle, and storing it then would
        // overwrite the table's entry with zeros.
        if (tabled && !table.Add(job, L, at, M, S, J)) overflow = true;
    }
    if (overflow) Warn_Moment_Table_Full(job, p);
    Write_Moment_Restraints(L);
    // The magnetisation of a phase given by magnetic operators.
    const bool magnetic_group = (std::abs(mp.jbt) == 10 && mp.isy == 2) || mp.jbt == -6 || std::abs(mp.jbt) == 7;
    // Restricted to summary cycles, when the table holds the spherical moments as well as the
    // Cartesian ones.
    if (magnetic_group && uc.summary_flag) Magnetisation(job, p, table.occupancy, table.gradients);
}

}  // namespace Korvel
