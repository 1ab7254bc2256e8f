// The rigid-body structure factor of one reflection. The set-up places the
// group atoms once per phase and cycle and gives them their TLS betas; the
// sum over atoms and operators is then the crystal one, and the atom
// gradients of F2 are carried to the group parameters by the chain rule.
#include "structure_factors/stfac_rigid.hpp"

#include <algorithm>
#include <exception>
#include <cmath>
#include <cstdlib>

#include <omp.h>

#include "crystal/geometry_primitives.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/pending.hpp"
#include "state/phase_params.hpp"
#include "state/rigid_bodies.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_kernels.hpp"

namespace Korvel {

namespace {

constexpr double TWO_PI2 = 19.739208802178716;   // 2 pi^2
using M3 = std::array<std::array<double, 3>, 3>;

M3 Mul(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
M3 Rot_Z(double a, bool derivative) {
    const double c = std::cos(a), s = std::sin(a);
    if (derivative) return {{{-s, -c, 0}, {c, -s, 0}, {0, 0, 0}}};
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
M3 Rot_Y(double a, bool derivative) {
    const double c = std::cos(a), s = std::sin(a);
    if (derivative) return {{{-s, 0, c}, {0, 0, 0}, {-c, 0, -s}}};
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
LTCX_Math::Mat3<float> To_Float(const M3& m) {
    LTCX_Math::Mat3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[std::size_t(i)][std::size_t(j)] = float(m[i][j]);
    return r;
}
std::array<double, 3> Spherical(double r, double t, double p) {
    return {r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t)};
}

// The index pairs of the six symmetric components.
constexpr int PI[6] = {0, 1, 2, 0, 0, 1}, PJ[6] = {0, 1, 2, 1, 2, 2};

}  // namespace

void Rigid_Matrices(Rigid_Group& g) {
    const double t = g.THETA, p = g.PHI, c = g.CHI;
    g.R = To_Float(Mul(Rot_Z(p, false), Rot_Y(t, false)));
    g.Rz = To_Float(Rot_Z(c, false));
    g.E = LTCX_Distances_Angles::Matrix_From_PhiTheChi(g.PHI, g.THETA, g.CHI);
    g.dE[0] = To_Float(Mul(Mul(Rot_Z(p, false), Rot_Y(t, true)), Rot_Z(c, false)));
    g.dE[1] = To_Float(Mul(Mul(Rot_Z(p, true), Rot_Y(t, false)), Rot_Z(c, false)));
    g.dE[2] = To_Float(Mul(Mul(Rot_Z(p, false), Rot_Y(t, false)), Rot_Z(c, true)));
}

Placement_Derivs RB_PLACEMENT_DERIVS(double THETA, double PHI, double CHI, double r, double theta, double phi) {
    const M3 E = Mul(Mul(Rot_Z(PHI, false), Rot_Y(THETA, false)), Rot_Z(CHI, false));
    const M3 dE[3] = {Mul(Mul(Rot_Z(PHI, false), Rot_Y(THETA, true)), Rot_Z(CHI, false)),
                      Mul(Mul(Rot_Z(PHI, true), Rot_Y(THETA, false)), Rot_Z(CHI, false)),
                      Mul(Mul(Rot_Z(PHI, false), Rot_Y(THETA, false)), Rot_Z(CHI, true))};
    const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const std::array<double, 3> u = Spherical(r, theta, phi);
    const std::array<double, 3> du[3] = {{st * cp, st * sp, ct}, {r * ct * cp, r * ct * sp, -r * st},
                                         {-r * st * sp, r * st * cp, 0}};
    Placement_Derivs d{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            d[std::size_t(k)][std::size_t(i)] = dE[k][i][0] * u[0] + dE[k][i][1] * u[1] + dE[k][i][2] * u[2];
            d[std::size_t(3 + k)][std::size_t(i)] =
                E[i][0] * du[k][0] + E[i][1] * du[k][1] + E[i][2] * du[k][2];
        }
    return d;
}

TLS_Jacobian TLS_U_Derivs(const std::array<double, 3>& r) {
    const double x = r[0], y = r[1], z = r[2];
    const M3 A = {{{0, z, -y}, {-z, 0, x}, {y, -x, 0}}};
    TLS_Jacobian J{};
    // The S components (row, column) of the values 13..21.
    constexpr int SI[9] = {0, 1, 2, 0, 0, 1, 1, 2, 2}, SJ[9] = {0, 1, 2, 1, 2, 2, 0, 0, 1};
    for (int k = 0; k < 21; ++k) {
        M3 U{};
        if (k < 6) {
            U[PI[k]][PJ[k]] = U[PJ[k]][PI[k]] = 1;
        } else if (k < 12) {
            M3 L{};
            L[PI[k - 6]][PJ[k - 6]] = L[PJ[k - 6]][PI[k - 6]] = 1;
            const M3 AL = Mul(A, L);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int m = 0; m < 3; ++m) U[i][j] += AL[i][m] * A[j][m];
        } else {
            M3 S{};
            S[SI[k - 12]][SJ[k - 12]] = 1;
            const M3 AS = Mul(A, S);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) U[i][j] = AS[i][j] + AS[j][i];
        }
        for (int p = 0; p < 6; ++p) J[std::size_t(p)][std::size_t(k)] = U[PI[p]][PJ[p]];
    }
    return J;
}

std::array<double, 6> TLS_U(const TLS_Values& tls, const std::array<double, 3>& r) {
    const TLS_Jacobian J = TLS_U_Derivs(r);
    std::array<double, 6> U{};
    for (int p = 0; p < 6; ++p)
        for (int k = 0; k < 21; ++k) U[std::size_t(p)] += J[std::size_t(p)][std::size_t(k)] * tls[std::size_t(k)];
    return U;
}

TLS_Values TLS_DERIVS(const std::array<double, 3>& hr, const LTCX_Math::Mat3<float>& C,
                      const std::array<double, 3>& r) {
    std::array<double, 3> k{};
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 3; ++i) k[std::size_t(a)] += double(C[std::size_t(i)][std::size_t(a)]) * hr[std::size_t(i)];
    const TLS_Jacobian J = TLS_U_Derivs(r);
    TLS_Values D{};
    for (int p = 0; p < 6; ++p) {
        const double w = (p < 3 ? 1.0 : 2.0) * k[std::size_t(PI[p])] * k[std::size_t(PJ[p])];
        for (int q = 0; q < 21; ++q) D[std::size_t(q)] -= TWO_PI2 * w * J[std::size_t(p)][std::size_t(q)];
    }
    return D;
}

std::array<std::array<double, 6>, 6> Betas_By_U(const LTCX_Math::Mat3<float>& C) {
    std::array<std::array<double, 6>, 6> d{};
    auto c = [&](int i, int j) { return double(C[std::size_t(i)][std::size_t(j)]); };
    for (int q = 0; q < 6; ++q)
        for (int p = 0; p < 6; ++p) {
            const int i = PI[q], j = PJ[q], a = PI[p], b = PJ[p];
            d[std::size_t(q)][std::size_t(p)] =
                TWO_PI2 * (a == b ? c(i, a) * c(j, a) : c(i, a) * c(j, b) + c(i, b) * c(j, a));
        }
    return d;
}

std::array<double, 6> Betas_From_U(const std::array<double, 6>& U, const LTCX_Math::Mat3<float>& C) {
    const auto d = Betas_By_U(C);
    std::array<double, 6> b{};
    for (int q = 0; q < 6; ++q)
        for (int p = 0; p < 6; ++p) b[std::size_t(q)] += d[std::size_t(q)][std::size_t(p)] * U[std::size_t(p)];
    return b;
}

namespace {

// The kernel's prepared atoms; its set-up when the cycle or phase needs one
// (the preparation step normally ran it). Outside a parallel region the
// set-up runs directly, so that its stops reach the run's fatal path; inside
// one, on one thread, whichever comes first.
const Stfac_Phase_Cache& Rigid_Cache(Job_State& job, const Stfac_Args& a, bool full) {
    Rigid_Setup_State& st = full ? job.rigid.full : job.rigid.value_only;
    const std::size_t k = std::size_t(a.IPH - 1);
    auto ready = [&] { return Ready_Flag(st.ready[k]); };
    auto set_up = [&] {
        if (!job.stfac.Structure_Ready[k]) PREPARE_STFAC_PHASE(job, a.IPH);
        if (ready()) return;
        if (job.cycle_routines.RIGID_BODY_SETUP)
            job.cycle_routines.RIGID_BODY_SETUP(job, a.IPAT, a.IPH, full);
        else
            Note_Pending(job, "RB_SETUP");
    };
    if (!ready() || !Ready_Flag(job.stfac.Structure_Ready[k])) {
        if (!omp_in_parallel()) {
            set_up();
        } else {
            // A refusal of the set-up leaves the critical section before it
            // unwinds further (to the region's Region_Stop).
            std::exception_ptr failed;
#pragma omp critical(korvel_stfac_prepare)
            {
                try {
                    if (!ready() || !Ready_Flag(job.stfac.Structure_Ready[k])) set_up();
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            if (failed) std::rethrow_exception(failed);
        }
    }
    return st.cache[k];
}

void Add(std::span<float> deriv, int number, float code, double value) {
    if (number < 1 || number > int(deriv.size())) return;
    deriv[std::size_t(number - 1)] += Crystal_Derivative_Sign(code) * float(value);
}

// The group and TLS derivatives of F2 from the atom gradients.
KORVEL_SIMD_CLONES void Rigid_Derivatives(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a,
                       const Crystal_Result& res) {
    const Stfac_Workspace& ws = *a.work;
    const Atom_Tables& at = job.atoms;
    const Rigid_Body_Tables& rb = job.rigid;
    const auto& C = job.crystal.phase[std::size_t(a.IPH - 1)].Cell.Orth_Cr_cel;
    auto slot = [&](int A, int q, double value) {
        const std::size_t i = Atom_Tables::Index(A, q);
        Add(a.DERIV, at.number[i], at.code[i], value);
    };
    const int nat = std::min<int>(a.Nat, int(cache.atoms.size()));
    std::array<double, NAT_P> g{};
    // Per group of the phase, added after the pass: the translation and
    // angle gradients (to its first atom) and the TLS gradient (to its block).
    struct Group_Gradient {
        std::array<double, 3> trans, angles;
        TLS_Values tls;
        std::array<double, 3> com;   // by the centre of mass the TLS arms start at (IPG 1)
    };
    std::array<Group_Gradient, RB_MAX_GROUPS> gg;
    const int g_lo = rb.groups_before[std::size_t(a.IPH - 1)], g_hi = rb.groups_before[std::size_t(a.IPH)];
    for (int k = g_lo; k < g_hi; ++k) gg[std::size_t(k)] = {};
    // Cartesian gradients handed to the reference atoms of oriented satellites.
    std::array<std::array<double, 3>, NATS> extra;
    // The Cartesian gradient of each group atom of the pass (by its position
    // and its TLS arm), carried to its placement once the centres of mass
    // have theirs.
    std::array<std::array<double, 3>, NATS> gcart;
    for (int j = 0; j < nat; ++j) extra[std::size_t(cache.atoms[std::size_t(j)].A - 1)] = {};
    const auto& O = job.crystal.phase[std::size_t(a.IPH - 1)].Cell.Cr_Orth_cel;
    for (int j = 0; j < nat; ++j) {
        const Stfac_Atom& atom = cache.atoms[std::size_t(j)];
        const int A = atom.A;
        const Rigid_Atom& ra = rb.atom[std::size_t(A - 1)];
        const bool special = job.formf.ISPC(A, 1, a.IPAT) < 0 && a.special != nullptr;
        if (ra.flag == 0) {
            const int last = atom.N_t > 1 ? (special ? NAT_P : 18) : 5;
            Crystal_Atom_Gradient(ws, j, res, a.SS, last, g);
            for (int q = 1; q <= 5; ++q) slot(A, q, g[std::size_t(q - 1)]);
            for (int q = 13; q <= last; ++q) slot(A, q, g[std::size_t(q - 1)]);
            continue;
        }
        const Rigid_Group& grp = rb.group[std::size_t(ra.group - 1)];
        const bool satellite = std::abs(grp.option) == 2;
        const Rigid_Group& owner = satellite ? rb.group[std::size_t(std::max(grp.IPG, 1) - 1)] : grp;
        const bool tls = owner.tls;
        // An object in a group keeps its own form-factor slots (19 on); the
        // slots between are the group's.
        const bool own_slots = special && atom.N_t > 1;
        const int last = own_slots ? NAT_P : tls ? 18 : 5;
        Crystal_Atom_Gradient(ws, j, res, a.SS, last, g);
        slot(A, 4, g[3]);
        slot(A, 5, g[4]);
        if (own_slots)
            for (int q = 19; q <= NAT_P; ++q) slot(A, q, g[std::size_t(q - 1)]);
        // The fractional gradient; its Cartesian form C^T g.
        std::array<double, 3> gc{};
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m < 3; ++m) gc[std::size_t(i)] += double(C[std::size_t(m)][std::size_t(i)]) * g[std::size_t(m)];
        // A TLS atom's betas follow its arm, offset minus the owner's centre
        // of mass: the arm moves with the atom, and against the centre.
        const int tg = satellite ? std::max(grp.IPG, 1) : ra.group;
        if (tls)
            for (int m = 0; m < 3; ++m) {
                double ga = 0;
                for (int q = 0; q < 6; ++q) ga += g[std::size_t(12 + q)] * ra.tls_arm[std::size_t(q)][std::size_t(m)];
                gc[std::size_t(m)] += ga;
                if (owner.mass > 0) gg[std::size_t(tg - 1)].com[std::size_t(m)] -= ga;
            }
        for (int m = 0; m < 3; ++m) gg[std::size_t(tg - 1)].trans[std::size_t(m)] += g[std::size_t(m)];
        gcart[std::size_t(j)] = gc;
        // TLS: the beta gradient to the 21 values of the group's block.
        if (tls) {
            TLS_Values& v = gg[std::size_t((satellite ? std::max(grp.IPG, 1) : ra.group) - 1)].tls;
            const double g1 = g[12], g2 = g[13], g3 = g[14], g4 = g[15], g5 = g[16], g6 = g[17];
            const auto& m = ra.tls_betas;
            double acc[21];
#pragma omp simd
            for (int k = 0; k < 21; ++k)
                acc[k] = g1 * m[0][std::size_t(k)] + g2 * m[1][std::size_t(k)] + g3 * m[2][std::size_t(k)] +
                         g4 * m[3][std::size_t(k)] + g5 * m[4][std::size_t(k)] + g6 * m[5][std::size_t(k)];
            for (int k = 0; k < 21; ++k) v[std::size_t(k)] += acc[k];
        }
    }
    // The centre of mass of an IPG 1 group is the mass-weighted mean of its
    // members' and its satellites' offsets: its gradient goes to each of
    // them by its share of the mass and on through all that places it (not
    // the translation, which moves the centre of mass with the group).
    for (int j = 0; j < nat; ++j) {
        const int A = cache.atoms[std::size_t(j)].A;
        const Rigid_Atom& ra = rb.atom[std::size_t(A - 1)];
        if (ra.flag == 0) continue;
        const Rigid_Group& grp = rb.group[std::size_t(ra.group - 1)];
        const int tg = std::abs(grp.option) == 2 ? std::max(grp.IPG, 1) : ra.group;
        std::array<double, 3> gc = gcart[std::size_t(j)];
        const Rigid_Group& owner = rb.group[std::size_t(tg - 1)];
        if (ra.mass > 0 && owner.mass > 0) {
            const auto& gcm = gg[std::size_t(tg - 1)].com;
            const double w = ra.mass / owner.mass;
            for (int m = 0; m < 3; ++m) gc[std::size_t(m)] += w * gcm[std::size_t(m)];
        }
        // The gradient carried to what places the atom: its group's angles
        // (a satellite: its reference group's, its own CHI and its reference
        // atoms) and the internal coordinates of its kind.
        const bool satellite = std::abs(grp.option) == 2;
        const auto& d = ra.place;
        auto dot = [&](const std::array<double, 3>& v) { return gc[0] * v[0] + gc[1] * v[1] + gc[2] * v[2]; };
        if (!satellite) {
            for (int k = 0; k < 3; ++k) gg[std::size_t(ra.group - 1)].angles[std::size_t(k)] += dot(d[std::size_t(k)]);
        } else if (grp.ref_atom1 >= 1) {
            // A satellite sits on its first reference atom, which its group
            // places; without a second reference it also turns with that
            // group's THETA and PHI; its own CHI turns it about its axis.
            const Rigid_Atom& r1 = rb.atom[std::size_t(grp.ref_atom1 - 1)];
            Group_Gradient& ref = gg[std::size_t(tg - 1)];
            for (int k = 0; k < 3; ++k) ref.angles[std::size_t(k)] += dot(r1.place[std::size_t(k)]);
            if (grp.ref_atom2 == 0) {
                for (int k = 0; k < 2; ++k) ref.angles[std::size_t(k)] += dot(d[std::size_t(k)]);
            } else if (grp.ref_atom2 >= 1) {
                // THETA, PHI are the polar angles of v = x(a1) - x(a2): the
                // gradient by v moves a1 one way and a2 the other.
                const auto& o1 = r1.offset;
                const auto& o2 = rb.atom[std::size_t(grp.ref_atom2 - 1)].offset;
                const auto& c1 = rb.group[std::size_t(r1.group > 0 ? r1.group - 1 : 0)].centre;
                const Rigid_Atom& r2 = rb.atom[std::size_t(grp.ref_atom2 - 1)];
                const auto& c2 = rb.group[std::size_t(r2.group > 0 ? r2.group - 1 : 0)].centre;
                std::array<double, 3> v{};
                for (int m = 0; m < 3; ++m) {
                    double dc = 0;
                    for (int q = 0; q < 3; ++q)
                        dc += double(O[std::size_t(m)][std::size_t(q)]) *
                              ((r1.group > 0 ? c1[std::size_t(q)] : 0.0f) - (r2.group > 0 ? c2[std::size_t(q)] : 0.0f));
                    v[std::size_t(m)] = dc + o1[std::size_t(m)] - o2[std::size_t(m)];
                }
                const double rho2 = v[0] * v[0] + v[1] * v[1], rho = std::sqrt(rho2), r2v = rho2 + v[2] * v[2];
                if (rho > 1e-9) {
                    const double gt = dot(d[0]), gp = dot(d[1]);
                    const std::array<double, 3> gv = {gt * v[0] * v[2] / (r2v * rho) - gp * v[1] / rho2,
                                                      gt * v[1] * v[2] / (r2v * rho) + gp * v[0] / rho2,
                                                      -gt * rho / r2v};
                    for (int m = 0; m < 3; ++m) {
                        extra[std::size_t(grp.ref_atom1 - 1)][std::size_t(m)] += gv[std::size_t(m)];
                        extra[std::size_t(grp.ref_atom2 - 1)][std::size_t(m)] -= gv[std::size_t(m)];
                    }
                }
            }
            gg[std::size_t(ra.group - 1)].angles[2] += dot(d[2]);
            const Rigid_Group& rg = rb.group[std::size_t(tg - 1)];
            if (at.KIND[std::size_t(grp.ref_atom1 - 1)] <= 2 && std::abs(rg.option) != 4)
                for (int k = 0; k < 3; ++k) slot(grp.ref_atom1, 9 + k, dot(r1.place[std::size_t(3 + k)]));
        }
        // Internal coordinates of their kind; Z-matrix members have none here.
        if (at.KIND[std::size_t(A - 1)] <= 2 && std::abs(grp.option) != 4)
            for (int k = 0; k < 3; ++k) slot(A, 9 + k, dot(d[std::size_t(3 + k)]));
    }
    // The reference atoms of oriented satellites: their Cartesian gradients
    // through their own group's placement.
    for (int j = 0; j < nat; ++j) {
        const int A = cache.atoms[std::size_t(j)].A;
        const auto& ge = extra[std::size_t(A - 1)];
        if (ge[0] == 0 && ge[1] == 0 && ge[2] == 0) continue;
        const Rigid_Atom& ra = rb.atom[std::size_t(A - 1)];
        if (ra.flag == 0) {
            // A free atom: its fractional position, x_cart = O x.
            for (int m = 0; m < 3; ++m)
                slot(A, 1 + m, O[0][std::size_t(m)] * ge[0] + O[1][std::size_t(m)] * ge[1] + O[2][std::size_t(m)] * ge[2]);
            continue;
        }
        const Rigid_Group& grp = rb.group[std::size_t(ra.group - 1)];
        if (std::abs(grp.option) == 2) continue;   // a satellite's own atoms do not orient others here
        auto dot = [&](const std::array<double, 3>& v) { return ge[0] * v[0] + ge[1] * v[1] + ge[2] * v[2]; };
        for (int m = 0; m < 3; ++m)
            gg[std::size_t(ra.group - 1)].trans[std::size_t(m)] +=
                O[0][std::size_t(m)] * ge[0] + O[1][std::size_t(m)] * ge[1] + O[2][std::size_t(m)] * ge[2];
        for (int k = 0; k < 3; ++k) gg[std::size_t(ra.group - 1)].angles[std::size_t(k)] += dot(ra.place[std::size_t(k)]);
        if (at.KIND[std::size_t(A - 1)] <= 2 && std::abs(grp.option) != 4)
            for (int k = 0; k < 3; ++k) slot(A, 9 + k, dot(ra.place[std::size_t(3 + k)]));
    }
    // X0, Y0, Z0 and the angles of each group at its first atom (satellites
    // move with their reference), its TLS block.
    const Phase_Params& pp = job.phase_params;
    for (int k = g_lo; k < g_hi; ++k) {
        const Rigid_Group& grp = rb.group[std::size_t(k)];
        Group_Gradient& G = gg[std::size_t(k)];
        if (std::abs(grp.option) != 2 && grp.first_atom > 0) {
            for (int m = 0; m < 3; ++m) slot(grp.first_atom, 12 + m, G.trans[std::size_t(m)]);
            slot(grp.first_atom, 7, G.angles[0]);
            slot(grp.first_atom, 8, G.angles[1]);
            slot(grp.first_atom, 15, G.angles[2]);
        } else if (grp.first_atom > 0) {
            slot(grp.first_atom, 15, G.angles[2]);
        }
        if (!grp.tls) continue;
        TLS_Values v = G.tls;
        // S22 is -(S11 + S33) at every set-up: S11 and S33 carry it, S22 itself moves nothing.
        v[12] -= v[13];
        v[14] -= v[13];
        v[13] = 0;
        for (int q = 0; q < 21; ++q) {
            const std::size_t i = Phase_Params::Index(a.IPH, grp.tls_first + 1 + q, a.IPAT);
            Add(a.DERIV, pp.number[i], pp.code[i], v[std::size_t(q)]);
        }
    }
}

}  // namespace

namespace {

// A caller that passes no form factors of special atoms gets the objects'
// (the crystal preparation set them up on the same atom rows).
template <class Kernel>
void With_Special_Atoms(Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a,
                        Kernel&& kernel) {
    if (cache.any_special && a.special == nullptr && a.form_factors == nullptr) {
        const Object_Form_Factors objects(job);
        Stfac_Args b = a;
        b.special = &objects;
        kernel(b);
        return;
    }
    kernel(a);
}

}  // namespace

void STFAC_RIGID(Job_State& job, const Stfac_Args& a, float& F2) {
    const Stfac_Phase_Cache& cache = Rigid_Cache(job, a, true);
    With_Special_Atoms(job, cache, a, [&](const Stfac_Args& b) {
        const bool derivatives = Derivative_Gate(job, b);
        const Crystal_Result r = Crystal_Sum_F2(job, cache, b, derivatives);
        F2 = r.F2;
        if (derivatives) Rigid_Derivatives(job, cache, b, r);
    });
}

// Special atoms (free ones: the value-only set-up refuses them in groups)
// scatter as in the kernel with derivatives, so both give one value.
void STFAC_RIGID_ND(Job_State& job, const Stfac_Args& a, float& F2) {
    const Stfac_Phase_Cache& cache = Rigid_Cache(job, a, false);
    With_Special_Atoms(job, cache, a,
                       [&](const Stfac_Args& b) { F2 = Crystal_Sum_F2(job, cache, b, false).F2; });
}

}  // namespace Korvel
