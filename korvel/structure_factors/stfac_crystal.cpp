// The crystal structure factor of one reflection: free atoms with isotropic
// and anisotropic displacements, occupancies, anomalous terms and special
// form factors, with the derivatives of the squared modulus.
#include <algorithm>
#include <exception>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "math/fast_exp_trig.hpp"
#include "math/threads.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/rigid_bodies.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/scattering_factor.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

namespace {

constexpr float TWO_PI = 6.2831855f;
// Slots of the coordinates, displacements and special form factors.
constexpr int BETA_FIRST = 13, BETA_LAST = 18, SPECIAL_FIRST = 19;

float Atom_Value(const Atom_Tables& at, int a, int q) { return at.value[Atom_Tables::Index(a, q)]; }

// The branch-free exponential and cosine-sine of the library.
using LTCX_Math_General::Cos_Sin;
using LTCX_Math_General::Cos_Sin_Cycles;
using LTCX_Math_General::Exp_Fast;
using LTCX_Text::Trimmed;

}  // namespace

void Size_Stfac_Workspace(Stfac_Workspace& ws, int max_atoms, int max_operators) {
    max_atoms = std::max(max_atoms, 1);
    max_operators = std::max(max_operators, 1);
    ws.max_atoms = max_atoms;
    for (auto* v : {&ws.C1, &ws.C2, &ws.S1, &ws.S2, &ws.u, &ws.v, &ws.u0, &ws.v0}) v->assign(std::size_t(max_atoms), 0.0f);
    for (auto* v : {&ws.K1, &ws.K2, &ws.K3, &ws.K4}) v->assign(std::size_t(max_atoms) * NAT_P, 0.0f);
    ws.hr.assign(std::size_t(max_operators), {});
    for (auto& v : ws.hq) v.assign(std::size_t(max_operators), 0.0f);
    for (auto* v : {&ws.arg, &ws.cyc, &ws.T, &ws.cs, &ws.sn}) v->assign(std::size_t(max_operators), 0.0f);
    ws.mag.assign(std::size_t(max_atoms) * MAG_STRIDE, 0.0f);
    ws.mag_terms.assign(std::size_t(max_operators) * 8, 0.0f);
    ws.atom_pass.assign(std::size_t(max_atoms), {});
    ws.lane_stride = Lane_Padded(max_atoms);
    ws.lane_sums.assign(std::size_t(ws.lane_stride) * LANE_SUMS, 0.0f);
}

int Atom_Offset(const Job_State& job, int phase) {
    int n = 0;
    for (int p = 1; p < phase; ++p) n += job.phase.phase[std::size_t(p - 1)].Nat;
    return n;
}

Stfac_Args Phase_Args(const Job_State& job, int pattern, int phase) {
    const Phase_Entry& e = job.phase.phase[std::size_t(phase - 1)];
    Stfac_Args a;
    a.IPAT = pattern;
    a.IPH = phase;
    a.NS = e.Nsym;
    a.Nat = e.Nat;
    a.IOFF = Atom_Offset(job, phase);
    a.ICENT = std::max(1, e.Cen);
    return a;
}

void Clear_Structure_Caches(Job_State& job) {
    job.stfac.Structure_Ready.fill(false);
    job.stfac.Moments_Converted.fill(false);
}
void Clear_Structure_Cache(Job_State& job, int phase) {
    job.stfac.Structure_Ready[std::size_t(phase - 1)] = false;
    job.stfac.Moments_Converted[std::size_t(phase - 1)] = false;
}

void Fill_Equivalent_Positions(Stfac_Phase_Cache& c) {
    const std::size_t n = c.R.size();
    const int nat = int(c.atoms.size());
    c.n_ops = int(n);
    c.n_atoms = Lane_Padded(std::max(nat, 0));
    c.pos.assign(std::size_t(c.n_atoms) * 6 * n, 0.0f);
    c.beta.assign(c.pos.size(), 0.0f);
    for (int j = 0; j < nat; ++j) Fill_Equivalent_Positions(c, j);
}

void Fill_Equivalent_Positions(Stfac_Phase_Cache& c, int j) {
    const std::size_t n = std::size_t(c.n_ops);
    const Stfac_Atom& at = c.atoms[std::size_t(j)];
    const double x[3] = {at.x, at.y, at.z};
    const auto& b = at.beta;
    const double B[3][3] = {{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}};
    for (std::size_t s = 0; s < n; ++s) {
        const auto& R = c.R[s];
        const std::size_t na = std::size_t(c.n_atoms);
        auto at_pos = [&](int comp) -> float& { return c.pos[(s * 6 + std::size_t(comp)) * na + std::size_t(j)]; };
        auto at_beta = [&](int comp) -> float& { return c.beta[(s * 6 + std::size_t(comp)) * na + std::size_t(j)]; };
        for (int i = 0; i < 3; ++i) {
            double v = c.t[s][std::size_t(i)];
            for (int m = 0; m < 3; ++m) v += double(R[std::size_t(3 * i + m)]) * x[m];
            v -= std::floor(v);
            const double hi = std::floor(v * 65536.0) / 65536.0;
            at_pos(i) = float(hi);
            at_pos(3 + i) = float(v - hi);
        }
        double RB[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m < 3; ++m)
                for (int q = 0; q < 3; ++q) RB[i][m] += double(R[std::size_t(3 * i + q)]) * B[q][m];
        double S[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m < 3; ++m)
                for (int q = 0; q < 3; ++q) S[i][m] += RB[i][q] * double(R[std::size_t(3 * m + q)]);
        at_beta(0) = float(S[0][0]);
        at_beta(1) = float(S[1][1]);
        at_beta(2) = float(S[2][2]);
        at_beta(3) = float(S[0][1]);
        at_beta(4) = float(S[0][2]);
        at_beta(5) = float(S[1][2]);
    }
}

std::array<double, 3> Mode_Displaced_Position(const Job_State& job, int phase, int A,
                                              std::vector<Mode_Derivative>* derivatives) {
    const Atom_Tables& at = job.atoms;
    const Phase_Params& pp = job.phase_params;
    std::array<double, 3> x{};
    for (int c = 0; c < 3; ++c) x[std::size_t(c)] = Atom_Value(at, A, c + 1);
    const std::string_view label = Trimmed(at.Label[std::size_t(A - 1)]);
    const std::size_t first = derivatives ? derivatives->size() : 0;
    for (const Mode_Vector& m : job.modes.phase[std::size_t(phase - 1)].Vector_Modes) {
        if (m.Nm < 1 || 97 + m.Nm > MPAR || Trimmed(m.Atm) != label) continue;
        const std::size_t k = Phase_Params::Index(phase, Phase_Slot::Amplitude(m.Nm), 1);
        const float amp = pp.value[k];
        for (int c = 0; c < 3; ++c) x[std::size_t(c)] += amp * m.Coeff * m.V[std::size_t(c)];
        if (!derivatives) continue;
        if (Mode_Derivative* e = Mode_Entry(job, *derivatives, first, m.Nm, k))
            for (int c = 0; c < 3; ++c) e->t[std::size_t(c)] += m.Coeff * m.V[std::size_t(c)];
    }
    return x;
}

Mode_Derivative* Mode_Entry(const Job_State& job, std::vector<Mode_Derivative>& derivatives, std::size_t first, int m,
                            std::size_t k) {
    const Phase_Params& pp = job.phase_params;
    if (pp.number[k] < 1) return nullptr;
    // One entry per amplitude: records of the same amplitude add.
    auto e = std::find_if(derivatives.begin() + std::ptrdiff_t(first), derivatives.end(),
                          [&](const Mode_Derivative& d) { return d.m == m; });
    if (e != derivatives.end()) return &*e;
    derivatives.push_back({m, pp.number[k], Crystal_Derivative_Sign(pp.code[k]), {}});
    return &derivatives.back();
}

double Mode_Occupancy(const Job_State& job, int phase, int A, std::vector<Mode_Derivative>* derivatives) {
    const Phase_Modes& pm = job.modes.phase[std::size_t(phase - 1)];
    double occ = Atom_Value(job.atoms, A, 5);
    const std::string_view label = Trimmed(job.atoms.Label[std::size_t(A - 1)]);
    const std::size_t first = derivatives ? derivatives->size() : 0;
    const int base = 97 + pm.N_amplitudes + pm.N_magnetic_amplitudes;
    for (const Mode_Scalar& m : pm.Scalar_Modes) {
        if (m.No < 1 || base + m.No > MPAR || Trimmed(m.Atm) != label) continue;
        const std::size_t k = Phase_Params::Index(phase, base + m.No, 1);
        occ += double(job.phase_params.value[k]) * m.Occ_funct;
        if (!derivatives) continue;
        if (Mode_Derivative* e = Mode_Entry(job, *derivatives, first, m.No, k)) e->t[0] += m.Occ_funct;
    }
    return occ;
}

void Mode_Displaced_Positions(const Job_State& job, int phase, std::span<std::array<double, 3>> out) {
    const int nat = std::min<int>(job.phase.phase[std::size_t(phase - 1)].Nat, int(out.size()));
    const int ioff = Atom_Offset(job, phase);
    const int records = int(job.modes.phase[std::size_t(phase - 1)].Vector_Modes.size());
    // Label comparisons: atoms x records; a thread pays from a few thousand.
#pragma omp parallel for schedule(static) if (std::int64_t(nat) * records > 20000) \
    num_threads(LTCX_Threads::Whole_Team_For(long(std::int64_t(nat) * records * 64)))
    for (int j = 0; j < nat; ++j) out[std::size_t(j)] = Mode_Displaced_Position(job, phase, ioff + j + 1);
}

namespace {

// Position, displacements and occupancy of atom A; a symmetry-mode phase
// takes its mode-displaced position.
void Read_Cache_Atom(const Job_State& job, int phase, int A, Stfac_Atom& s,
                     std::vector<Mode_Derivative>* derivatives = nullptr) {
    const Atom_Tables& at = job.atoms;
    s.A = A;
    if (std::abs(job.stfac.phase[std::size_t(phase - 1)].Jbt) == 6) {
        const std::array<double, 3> x = Mode_Displaced_Position(job, phase, A, derivatives);
        s.x = float(x[0]);
        s.y = float(x[1]);
        s.z = float(x[2]);
    } else {
        s.x = Atom_Value(at, A, 1);
        s.y = Atom_Value(at, A, 2);
        s.z = Atom_Value(at, A, 3);
    }
    s.Biso = Atom_Value(at, A, 4);
    s.Occ = Atom_Value(at, A, 5);
    for (int q = 0; q < 6; ++q) s.beta[std::size_t(q)] = Atom_Value(at, A, BETA_FIRST + q);
}

// A symmetry-mode phase whose records name amplitudes it does not have, or
// whose atoms run past the atom tables, stops the run before its first
// structure factor, naming phase and record.
bool Mode_Tables_Sound(Job_State& job, int phase, int ioff, int nat) {
    const Phase_Modes& pm = job.modes.phase[std::size_t(phase - 1)];
    auto refuse = [&](const std::string& what) {
        WRITE_MESSAGE(job, " => Phase#" + LTCX_Format::Fmt_I(phase, 3) + ": " + what);
        WRITE_KVC_PLACE(job, Kvc_Item::Phase_Flags, phase, 0, "the phase's block");
        STOP_WARNING(job, " Symmetry-mode limits exceeded", true);
        return false;
    };
    if (ioff + nat > NATS)
        return refuse("atoms " + std::to_string(ioff + 1) + " to " + std::to_string(ioff + nat) + " (at most " +
                      std::to_string(NATS) + " atoms in all phases)");
    // Tables filled without their counts (a program's own) take the slots' bound.
    const int amplitudes = pm.N_amplitudes > 0 ? std::min(pm.N_amplitudes, MPAR - 97) : MPAR - 97;
    for (std::size_t r = 0; r < pm.Vector_Modes.size(); ++r) {
        const Mode_Vector& m = pm.Vector_Modes[r];
        if (m.Nm < 1 || m.Nm > amplitudes)
            return refuse("mode record " + std::to_string(r + 1) + " (atom " + std::string(Trimmed(m.Atm)) +
                          ") names amplitude " + std::to_string(m.Nm) + " of " + std::to_string(amplitudes));
    }
    if (job.stfac.phase[std::size_t(phase - 1)].Jbt != -6) return true;
    // The magnetic and occupational amplitudes follow the structural ones.
    const int total = pm.N_amplitudes + pm.N_magnetic_amplitudes + pm.N_scalar_amplitudes;
    if (97 + total > MPAR)
        return refuse(std::to_string(total) + " amplitudes (at most " + std::to_string(MPAR - 97) + ")");
    for (std::size_t r = 0; r < pm.Magnetic_Modes.size(); ++r) {
        const Mode_Vector& m = pm.Magnetic_Modes[r];
        if (m.Nm < 1 || m.Nm > pm.N_magnetic_amplitudes)
            return refuse("magnetic mode record " + std::to_string(r + 1) + " (atom " + std::string(Trimmed(m.Atm)) +
                          ") names amplitude " + std::to_string(m.Nm) + " of " + std::to_string(pm.N_magnetic_amplitudes));
    }
    for (std::size_t r = 0; r < pm.Scalar_Modes.size(); ++r) {
        const Mode_Scalar& m = pm.Scalar_Modes[r];
        if (m.No < 1 || m.No > pm.N_scalar_amplitudes)
            return refuse("occupation mode record " + std::to_string(r + 1) + " (atom " + std::string(Trimmed(m.Atm)) +
                          ") names amplitude " + std::to_string(m.No) + " of " + std::to_string(pm.N_scalar_amplitudes));
    }
    return true;
}

void Prepare_Crystal_Phase(Job_State& job, int phase) {
    if (job.stfac.Structure_Ready[std::size_t(phase - 1)]) return;
    Stfac_Phase_Cache& c = job.stfac.cache[std::size_t(phase - 1)];
    // The phase reader's operator list (its rotations, or rows of the
    // rotation table, signed, with their translations) when it has one; else
    // the group's own list.
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(phase - 1)];
    const bool listed = !cr.Op_Index.empty() && cr.Op_Index.size() == cr.Op_Trans.size();
    const bool rotations = listed && cr.Op_Rot.size() == cr.Op_Index.size();
    const bool tabulated = listed && !rotations &&
                           std::none_of(cr.Op_Index.begin(), cr.Op_Index.end(), [](int k) { return k == 0; });
    const auto& ops = cr.SpG.SymOp;
    const std::size_t n = rotations || tabulated ? cr.Op_Index.size() : ops.size();
    c.R.resize(n);
    c.t.resize(n);
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    for (std::size_t s = 0; s < n; ++s) {
        const int k = tabulated ? cr.Op_Index[s] : 0;
        const auto& rot = rotations   ? cr.Op_Rot[s]
                          : tabulated ? table[std::size_t(std::abs(k) - 1)]
                                      : ops[s].Rotation;
        const float sign = k < 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c.R[s][std::size_t(3 * i + j)] = sign * float(rot[std::size_t(i)][std::size_t(j)]);
        const auto& t = rotations || tabulated ? cr.Op_Trans[s] : ops[s].Translation;
        // Translations are kept in single precision: the crystallographic
        // ones (multiples of 1/24) are restored exactly.
        for (int i = 0; i < 3; ++i) {
            const double v = t[std::size_t(i)], n24 = std::round(v * 24.0);
            c.t[s][std::size_t(i)] = std::abs(v * 24.0 - n24) < 1e-4 ? n24 / 24.0 : v;
        }
    }
    const int nat = job.phase.phase[std::size_t(phase - 1)].Nat, ioff = Atom_Offset(job, phase);
    const Atom_Tables& at = job.atoms;
    const bool modes = std::abs(job.stfac.phase[std::size_t(phase - 1)].Jbt) == 6;
    if (modes && !Mode_Tables_Sound(job, phase, ioff, nat)) return;
    c.atoms.resize(std::size_t(std::max(nat, 0)));
    c.any_special = false;
    c.mode_first.assign(modes ? std::size_t(std::max(nat, 0)) + 1 : 0, 0);
    c.mode_d.clear();
    const bool occupations = job.stfac.phase[std::size_t(phase - 1)].Jbt == -6;
    c.occ_first.assign(occupations ? std::size_t(std::max(nat, 0)) + 1 : 0, 0);
    c.occ_d.clear();
    for (int j = 1; j <= nat; ++j) {
        const int A = ioff + j;
        Stfac_Atom& s = c.atoms[std::size_t(j - 1)];
        Read_Cache_Atom(job, phase, A, s, modes ? &c.mode_d : nullptr);
        if (modes) c.mode_first[std::size_t(j)] = int(c.mode_d.size());
        if (occupations) {
            s.Occ = float(Mode_Occupancy(job, phase, A, &c.occ_d));
            c.occ_first[std::size_t(j)] = int(c.occ_d.size());
        }
        const int in = at.In[std::size_t(A - 1)], fin = at.Fin[std::size_t(A - 1)];
        s.all_ops = in == 0 || fin == 0;
        s.first = in;
        s.last = fin;
        s.N_t = at.N_t[std::size_t(A - 1)];
        bool special = false;
        for (int p = 1; p <= job.npatt; ++p) special = special || job.formf.ISPC(A, 1, p) < 0;
        c.any_special = c.any_special || special;
    }
    if (c.any_special) OBJECT_SETUP(job, c);
    if (std::abs(job.stfac.phase[std::size_t(phase - 1)].Jbt) == 15 && !Prepare_Modulated_Phase(job, phase)) return;
    Fill_Equivalent_Positions(c);
    Publish_Flag(job.stfac.Structure_Ready[std::size_t(phase - 1)]);
}

}  // namespace

void Refresh_Cache_Atom(Job_State& job, int phase, int j) {
    Stfac_Phase_Cache& c = job.stfac.cache[std::size_t(phase - 1)];
    Stfac_Atom& s = c.atoms[std::size_t(j)];
    Read_Cache_Atom(job, phase, s.A, s);
    Fill_Equivalent_Positions(c, j);
}

void PREPARE_STFAC_PHASE(Job_State& job, int phase) {
    const bool fresh = !job.stfac.Structure_Ready[std::size_t(phase - 1)];
    Prepare_Crystal_Phase(job, phase);
    if (fresh && std::abs(job.stfac.phase[std::size_t(phase - 1)].Jbt) == 4 && job.cycle_routines.RIGID_BODY_SETUP) {
        // A new cycle (or trial configuration): both rigid-body kernels set
        // the phase up again, the one with derivatives here.
        for (Rigid_Setup_State* st : {&job.rigid.full, &job.rigid.value_only}) {
            st->done[std::size_t(phase - 1)] = false;
            std::atomic_ref<bool>(st->ready[std::size_t(phase - 1)]).store(false, std::memory_order_relaxed);
        }
        // The groups' positions are those of the first pattern the phase is in.
        int pattern = 1;
        for (int n = job.dims.NumPATT; n >= 1; --n)
            if (job.phase.In_Pattern(phase, n).Contribution != 0) pattern = n;
        job.cycle_routines.RIGID_BODY_SETUP(job, pattern, phase, true);
    }
    if (!job.stfac.Moments_Converted[std::size_t(phase - 1)]) Prepare_Magnetic_Phase(job, phase);
}

namespace {

// The operator sums of plain atoms (f = 1 on every operator of the
// reflection), the atoms j0..j1-1 in the vector lanes and the operators in
// sequence: an atom's sums do not depend on which atoms share its pass (a
// move of one atom gives the bits of a whole evaluation), nor on the vector
// width. A phase of few operators keeps the lanes full this way.
struct Lane_Pass {
    const float* pos;
    const float* beta;
    std::size_t stride;   // atoms per row of pos and beta
    int ns;
    float h, k, l;
    const float* q[3];    // H R_s per operator (derivatives)
    float* sums;          // [m * sum_stride + j]
    std::size_t sum_stride;
    float* terms[2];      // one atom: T cos, T sin per operator
};

// The terms T cos, T sin of one equivalent position (x: hi, lo parts; b:
// the rotated betas) at indices h, k, l: the one form of every lane pass.
[[gnu::always_inline]] inline void Operator_Term(float h, float k, float l, const float* x, std::size_t xs,
                                                 const float* b, std::size_t bs, float& P1, float& Q2) {
    const float hh = h * h, kk = k * k, ll = l * l, hk2 = 2 * h * k, hl2 = 2 * h * l, kl2 = 2 * k * l;
    const float a1 = h * x[0], a2 = k * x[xs], a3 = l * x[2 * xs];
    const float cyc = (a1 - float(int(a1))) + (a2 - float(int(a2))) + (a3 - float(int(a3))) +
                      (h * x[3 * xs] + k * x[4 * xs] + l * x[5 * xs]);
    const float arg = -(b[0] * hh + b[bs] * kk + b[2 * bs] * ll + b[3 * bs] * hk2 + b[4 * bs] * hl2 + b[5 * bs] * kl2);
    const Cos_Sin cs = Cos_Sin_Cycles(cyc);
    const float T = Exp_Fast(arg);
    P1 = T * cs.c;
    Q2 = T * cs.s;
}

// Atom j on operator s (X, Bt the operator's rows).
[[gnu::always_inline]] inline void Lane_Term(const Lane_Pass& p, const float* X, const float* Bt, int j, float& P1,
                                             float& Q2) {
    Operator_Term(p.h, p.k, p.l, X + j, p.stride, Bt + j, p.stride, P1, Q2);
}

// The 20 sums of one atom (m[q * n]) by the terms of one operator, H R_s =
// (g1, g2, g3). Straight-line code: it stays in the vector lanes.
[[gnu::always_inline]] inline void Add_Lane_Terms(float* m, std::size_t n, float P1, float Q2, float g1, float g2,
                                                  float g3) {
    const auto products = [&](std::size_t q, float P) {
        m[q * n] += P * g1 * g1;
        m[(q + 1) * n] += P * g2 * g2;
        m[(q + 2) * n] += P * g3 * g3;
        m[(q + 3) * n] += P * g1 * g2;
        m[(q + 4) * n] += P * g1 * g3;
        m[(q + 5) * n] += P * g2 * g3;
    };
    m[0] += P1;
    m[n] += Q2;
    m[2 * n] += Q2 * g1;
    m[3 * n] += Q2 * g2;
    m[4 * n] += Q2 * g3;
    m[5 * n] += P1 * g1;
    m[6 * n] += P1 * g2;
    m[7 * n] += P1 * g3;
    products(8, P1);
    products(14, Q2);
}

// Sums 0 and 1: sum T cos, sum T sin.
KORVEL_SIMD_CLONES void Lane_Values(const Lane_Pass& p, int j0, int j1) {
    float* __restrict c1 = p.sums;
    float* __restrict s2 = p.sums + p.sum_stride;
    for (int j = j0; j < j1; ++j) c1[j] = s2[j] = 0.0f;
    for (int s = 0; s < p.ns; ++s) {
        const float* X = p.pos + std::size_t(s) * 6 * p.stride;
        const float* Bt = p.beta + std::size_t(s) * 6 * p.stride;
#pragma omp simd
        for (int j = j0; j < j1; ++j) {
            float P1, Q2;
            Lane_Term(p, X, Bt, j, P1, Q2);
            c1[j] += P1;
            s2[j] += Q2;
        }
    }
}

// The same and the derivative sums: 2..4 sum T sin H_q, 5..7 sum T cos H_q,
// 8..13 sum T cos H_a H_b and 14..19 sum T sin H_a H_b (11, 22, 33, 12, 13, 23).
KORVEL_SIMD_CLONES void Lane_Derivatives(const Lane_Pass& p, int j0, int j1) {
    float* __restrict m = p.sums;
    const std::size_t n = p.sum_stride;
    for (int q = 0; q < LANE_SUMS; ++q)
        for (int j = j0; j < j1; ++j) m[std::size_t(q) * n + std::size_t(j)] = 0.0f;
    for (int s = 0; s < p.ns; ++s) {
        const float* X = p.pos + std::size_t(s) * 6 * p.stride;
        const float* Bt = p.beta + std::size_t(s) * 6 * p.stride;
        const float g1 = p.q[0][s], g2 = p.q[1][s], g3 = p.q[2][s];
#pragma omp simd
        for (int j = j0; j < j1; ++j) {
            float P1, Q2;
            Lane_Term(p, X, Bt, j, P1, Q2);
            Add_Lane_Terms(m + j, n, P1, Q2, g1, g2, g3);
        }
    }
}

// One atom alone (a move): the terms of its operators in the vector lanes,
// then the same sums in the same order as in a pass over many atoms.
KORVEL_SIMD_CLONES void Lane_Atom(const Lane_Pass& p, int j, bool derivatives) {
    float* __restrict t1 = p.terms[0];
    float* __restrict t2 = p.terms[1];
    const std::size_t row = 6 * p.stride;
#pragma omp simd
    for (int s = 0; s < p.ns; ++s) Lane_Term(p, p.pos + std::size_t(s) * row, p.beta + std::size_t(s) * row, j, t1[s], t2[s]);
    const std::size_t n = p.sum_stride, i = std::size_t(j);
    float m[LANE_SUMS] = {};
    const int last = derivatives ? LANE_SUMS : 2;
    for (int s = 0; s < p.ns; ++s) {
        const float P1 = t1[s], Q2 = t2[s];
        if (!derivatives) {
            m[0] += P1;
            m[1] += Q2;
            continue;
        }
        Add_Lane_Terms(m, 1, P1, Q2, p.q[0][s], p.q[1][s], p.q[2][s]);
    }
    for (int q = 0; q < last; ++q) p.sums[std::size_t(q) * n + i] = m[q];
}

// One atom at n reflections, the reflections in the lanes: per lane the
// sums of Lane_Values.
KORVEL_SIMD_CLONES void Lane_Reflections(const Lane_Pass& p, int j, int n, const float* H,
                                                                const float* K, const float* L, float* __restrict c1,
                                                                float* __restrict s2) {
    for (int i = 0; i < n; ++i) c1[i] = s2[i] = 0.0f;
    const std::size_t row = 6 * p.stride;
    for (int s = 0; s < p.ns; ++s) {
        float x[6], b[6];
        for (int c = 0; c < 6; ++c) {
            x[c] = p.pos[std::size_t(s) * row + std::size_t(c) * p.stride + std::size_t(j)];
            b[c] = p.beta[std::size_t(s) * row + std::size_t(c) * p.stride + std::size_t(j)];
        }
#pragma omp simd
        for (int i = 0; i < n; ++i) {
            float P1, Q2;
            Operator_Term(H[i], K[i], L[i], x, 1, b, 1, P1, Q2);
            c1[i] += P1;
            s2[i] += Q2;
        }
    }
}

// f'' of a value-only sum with the prepared table of f.
float Tabled_Fpp(const Job_State& job, const Stfac_Args& a, int species) {
    const int k = std::abs(species);
    return a.NO_FPP || k < 1 || k > N_SPE ? 0.0f : job.formf.Species(k, a.IPAT).Dfpp;
}

}  // namespace

bool Crystal_Atom_In_Lanes(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a, int j) {
    const int nat = std::min<int>(a.Nat, int(cache.atoms.size()));
    if (j < 0 || j >= nat) return false;
    const Stfac_Atom& at = cache.atoms[std::size_t(j)];
    return at.all_ops && !(a.special != nullptr && job.formf.ISPC(at.A, 1, a.IPAT) < 0);
}

bool Crystal_Atom_Reflections(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a, int j,
                              const Atom_Reflection_Rows& rows) {
    if (!Crystal_Atom_In_Lanes(job, cache, a, j)) return false;
    const Stfac_Atom& at = cache.atoms[std::size_t(j)];
    const int species = job.formf.ISPC(at.A, 1, a.IPAT);
    const int ns = std::min<int>(a.NS, int(cache.R.size()));
    const Lane_Pass lp{cache.pos.data(), cache.beta.data(), std::size_t(cache.n_atoms), ns, 0, 0, 0, {}, nullptr, 0, {}};
    const int n = rows.n;
    Lane_Reflections(lp, j, n, rows.h, rows.k, rows.l, rows.C, rows.S);
    const float fpp = Tabled_Fpp(job, a, species);
    for (int i = 0; i < n; ++i) {
        const Atom_Weights w = Crystal_Atom_Weights(at, rows.f[i], fpp, Isotropic_Factor(at.Biso, rows.ss[i]));
        rows.u[i] = w.u;
        rows.v[i] = w.v;
        if (a.ICENT != 1) rows.S[i] = 0.0f;
    }
    return true;
}

Crystal_Sums Crystal_Atom_Operator_Sum(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a,
                                       bool derivatives, std::span<const int> only) {
    Stfac_Workspace& ws = *a.work;
    Crystal_Sums sums;
    const int ns = std::min<int>(a.NS, int(cache.R.size()));
    const float h = a.HKL[0], k = a.HKL[1], l = a.HKL[2];
    // H R_s once per reflection for all atoms (derivatives and special form
    // factors need the rotated indices; the phases use the equivalent positions).
    if (derivatives || cache.any_special)
        for (int s = 0; s < ns; ++s) {
            const auto& R = cache.R[std::size_t(s)];
            ws.hr[std::size_t(s)] = {R[0] * h + R[3] * k + R[6] * l, R[1] * h + R[4] * k + R[7] * l,
                                     R[2] * h + R[5] * k + R[8] * l};
            for (int c = 0; c < 3; ++c) ws.hq[std::size_t(c)][std::size_t(s)] = ws.hr[std::size_t(s)][std::size_t(c)];
        }
    const Pattern_Entry& pe = job.patt.pattern[std::size_t(a.IPAT - 1)];
    const bool electrons = std::abs(job.phase.In_Pattern(a.IPH, a.IPAT).Jtyp) == 4;
    const bool centric_sums = a.ICENT == 1;
    const int nat = std::min<int>(a.Nat, int(cache.atoms.size()));
    // The scattering factor of each species once per reflection.
    // (Only f'' with the prepared table of f.)
    const int nspec = std::min(job.formf.pattern[std::size_t(a.IPAT - 1)].NSPEC, N_SPE);
    const float* table = a.form_factors;
    if (!table)
        for (int sp = 1; sp <= nspec; ++sp)
            ws.species[std::size_t(sp - 1)] = Scattering_Factor(job.formf, a.IPAT, sp, pe.Nsc, electrons, a.SS, a.NO_FPP);
    // Plain atoms on every operator: their operator sums first, in passes
    // over runs of such atoms (each atom of `only` on its own).
    const auto lanes_for = [&](int j) {
        const Stfac_Atom& at = cache.atoms[std::size_t(j)];
        return at.all_ops && !(a.special != nullptr && job.formf.ISPC(at.A, 1, a.IPAT) < 0);
    };
    const Lane_Pass lp{cache.pos.data(), cache.beta.data(), std::size_t(cache.n_atoms), ns, h, k, l,
                       {ws.hq[0].data(), ws.hq[1].data(), ws.hq[2].data()}, ws.lane_sums.data(),
                       std::size_t(ws.lane_stride), {ws.T.data(), ws.cs.data()}};
    const auto lane_run = [&](int j0, int j1) {
        if (j1 <= j0) return;
        if (j1 - j0 == 1) {
            Lane_Atom(lp, j0, derivatives);
            return;
        }
        // Whole vectors: the lanes beyond the run are other atoms (their
        // own sums, the same bits) or the zero padding of the rows.
        j0 -= j0 % LANE_PAD;
        j1 = std::min(Lane_Padded(j1), std::min(cache.n_atoms, ws.lane_stride));
        if (derivatives)
            Lane_Derivatives(lp, j0, j1);
        else
            Lane_Values(lp, j0, j1);
    };
    if (only.empty()) {
        int j0 = 0;
        for (int j = 0; j <= nat; ++j)
            if (j == nat || !lanes_for(j)) {
                lane_run(j0, j);
                j0 = j + 1;
            }
    } else {
        for (const int j : only)
            if (j >= 0 && j < nat && lanes_for(j)) lane_run(j, j + 1);
    }
    const float* lane = ws.lane_sums.data();
    const std::size_t lane_stride = std::size_t(ws.lane_stride);
    // Atoms of one Biso share their isotropic factor (the same value).
    float memo_B = std::numeric_limits<float>::quiet_NaN(), memo_t = 1.0f;
    // The atom's sums and weights into the workspace and the phase sums.
    const auto finish = [&](int j, const Stfac_Atom& at, const Species_Factor& sf, float C1, float C2, float S1,
                            float S2) {
        if (!(at.Biso == memo_B)) {
            memo_B = at.Biso;
            memo_t = Isotropic_Factor(at.Biso, a.SS);
        }
        const Atom_Weights w = Crystal_Atom_Weights(at, sf.f, sf.fpp, memo_t);
        const float u = w.u, v = w.v;
        const std::size_t i = std::size_t(j);
        ws.C1[i] = C1;
        ws.C2[i] = C2;
        ws.S1[i] = S1;
        ws.S2[i] = S2;
        ws.u[i] = u;
        ws.v[i] = v;
        ws.u0[i] = w.u0;
        ws.v0[i] = w.v0;
        sums.a += double(u * C1);
        sums.d += double(v * C2);
        sums.e += double(v * C1);
        sums.i += double(u * C2);
        if (centric_sums) {
            sums.b += double(u * S1);
            sums.c += double(v * S2);
            sums.g += double(v * S1);
            sums.h += double(u * S2);
        }
    };
    // The atoms of `only`, or all; a plain loop (in a closure the operator
    // loops no longer vectorise).
    const int count = only.empty() ? nat : int(only.size());
    for (int i = 0; i < count; ++i) {
        const int j = only.empty() ? i : only[std::size_t(i)];
        if (j < 0 || j >= nat) continue;
        const Stfac_Atom& at = cache.atoms[std::size_t(j)];
        const int species = job.formf.ISPC(at.A, 1, a.IPAT);
        Species_Factor sf;
        // A special atom's factor is its own: f = 1 beside it, as evaluated.
        if (table && !(species < 0 && a.special != nullptr)) {
            sf.f = table[j];
            sf.fpp = Tabled_Fpp(job, a, species);
        } else {
            sf = species >= 1 && species <= nspec
                     ? ws.species[std::size_t(species - 1)]
                     : Scattering_Factor(job.formf, a.IPAT, species, pe.Nsc, electrons, a.SS, a.NO_FPP);
        }
        float* K1 = &ws.K1[std::size_t(j) * NAT_P];
        float* K2 = &ws.K2[std::size_t(j) * NAT_P];
        float* K3 = &ws.K3[std::size_t(j) * NAT_P];
        float* K4 = &ws.K4[std::size_t(j) * NAT_P];
        const bool special = species < 0 && a.special != nullptr;
        if (at.all_ops && !special) {
            const auto m = [&](int q) { return lane[std::size_t(q) * lane_stride + std::size_t(j)]; };
            if (derivatives) {
                // A plain atom (fr = 1, fi = 0): C2, S1, K2 and K4 stay 0;
                // the slots between the coordinates and the betas are not read.
                for (int q = 0; q < 3; ++q) {
                    K1[q] = m(2 + q);
                    K3[q] = centric_sums ? m(5 + q) : 0.0f;
                    K2[q] = K4[q] = 0.0f;
                }
                for (int q = 0; q < 6; ++q) {
                    const int r = BETA_FIRST - 1 + q;
                    K1[r] = m(8 + q);
                    K3[r] = centric_sums ? m(14 + q) : 0.0f;
                    K2[r] = K4[r] = 0.0f;
                }
            }
            finish(j, at, sf, m(0), 0.0f, 0.0f, centric_sums ? m(1) : 0.0f);
            continue;
        }
        if (derivatives) {
            const int last_slot = special ? NAT_P : BETA_LAST;
            for (int q = 0; q < last_slot; ++q) K1[q] = K2[q] = K3[q] = K4[q] = 0.0f;
        }
        float C1 = 0, C2 = 0, S1 = 0, S2 = 0;
        const int first = at.all_ops ? 1 : std::max(at.first, 1), last = at.all_ops ? ns : std::min(at.last, ns);
        const int lo = first - 1, hi = last;
        // Other atoms: phase and anisotropic exponent of each of their
        // operators, then the exponentials and the cosines and sines.
        const std::size_t na = std::size_t(cache.n_atoms);
        const float* px = &cache.pos[std::size_t(j)];
        const float* bx = &cache.beta[std::size_t(j)];
        const float hh = h * h, kk = k * k, ll = l * l, hk2 = 2 * h * k, hl2 = 2 * h * l, kl2 = 2 * k * l;
        float* arg = ws.arg.data();
        float* cyc = ws.cyc.data();
        float* Tv = ws.T.data();
        float* cv = ws.cs.data();
        float* sv = ws.sn.data();
        for (int s = lo; s < hi; ++s) {
            const float* X = px + std::size_t(s) * 6 * na;
            const float* B = bx + std::size_t(s) * 6 * na;
            const float a1 = h * X[0], a2 = k * X[na], a3 = l * X[2 * na];
            cyc[s] = (a1 - float(int(a1))) + (a2 - float(int(a2))) + (a3 - float(int(a3))) +
                     (h * X[3 * na] + k * X[4 * na] + l * X[5 * na]);
            arg[s] = -(B[0] * hh + B[na] * kk + B[2 * na] * ll + B[3 * na] * hk2 + B[4 * na] * hl2 + B[5 * na] * kl2);
        }
#pragma omp simd
        for (int s = lo; s < hi; ++s) {
            const Cos_Sin cs = Cos_Sin_Cycles(cyc[s]);
            cv[s] = cs.c;
            sv[s] = cs.s;
        }
#pragma omp simd
        for (int s = lo; s < hi; ++s) {
            Tv[s] = Exp_Fast(arg[s]);
        }
        if (!special && !derivatives) {
            float c1 = 0, s2 = 0;
#pragma omp simd reduction(+ : c1, s2)
            for (int s = lo; s < hi; ++s) {
                c1 += Tv[s] * cv[s];
                s2 += Tv[s] * sv[s];
            }
            C1 = c1;
            if (centric_sums) S2 = s2;
        }
        else if (!special && derivatives) {
            // A plain atom (fr = 1, fi = 0): C2, S1, K2 and K4 stay 0.
            const float* q1 = ws.hq[0].data();
            const float* q2 = ws.hq[1].data();
            const float* q3 = ws.hq[2].data();
            float c1 = 0, s2 = 0, x1 = 0, y1 = 0, z1 = 0, x3 = 0, y3 = 0, z3 = 0;
            float b1[6] = {}, b3[6] = {};
            float m11 = 0, m22 = 0, m33 = 0, m12 = 0, m13 = 0, m23 = 0;
            float n11 = 0, n22 = 0, n33 = 0, n12 = 0, n13 = 0, n23 = 0;
#pragma omp simd reduction(+ : c1, s2, x1, y1, z1, x3, y3, z3, m11, m22, m33, m12, m13, m23, n11, n22, n33, n12, n13, n23)
            for (int s = lo; s < hi; ++s) {
                const float P1 = Tv[s] * cv[s], Q2 = Tv[s] * sv[s];
                const float g1 = q1[s], g2 = q2[s], g3 = q3[s];
                c1 += P1;
                s2 += Q2;
                x1 += Q2 * g1;
                y1 += Q2 * g2;
                z1 += Q2 * g3;
                x3 += P1 * g1;
                y3 += P1 * g2;
                z3 += P1 * g3;
                m11 += P1 * g1 * g1;
                m22 += P1 * g2 * g2;
                m33 += P1 * g3 * g3;
                m12 += P1 * g1 * g2;
                m13 += P1 * g1 * g3;
                m23 += P1 * g2 * g3;
                n11 += Q2 * g1 * g1;
                n22 += Q2 * g2 * g2;
                n33 += Q2 * g3 * g3;
                n12 += Q2 * g1 * g2;
                n13 += Q2 * g1 * g3;
                n23 += Q2 * g2 * g3;
            }
            b1[0] = m11, b1[1] = m22, b1[2] = m33, b1[3] = m12, b1[4] = m13, b1[5] = m23;
            b3[0] = n11, b3[1] = n22, b3[2] = n33, b3[3] = n12, b3[4] = n13, b3[5] = n23;
            C1 = c1;
            K1[0] = x1, K1[1] = y1, K1[2] = z1;
            for (int q = 0; q < 6; ++q) K1[BETA_FIRST - 1 + q] = b1[q];
            if (centric_sums) {
                S2 = s2;
                K3[0] = x3, K3[1] = y3, K3[2] = z3;
                for (int q = 0; q < 6; ++q) K3[BETA_FIRST - 1 + q] = b3[q];
            }
        }
        const Special_Atom which{a.IPAT, a.IPH, species, at.A, a.SS};
        for (int s = lo; s < hi && special; ++s) {
            const auto& hr = ws.hr[std::size_t(s)];
            const float h1 = hr[0], h2 = hr[1], h3 = hr[2];
            const float T = Tv[s];
            float fr = 1.0f, fi = 0.0f;
            if (special)
                a.special->Evaluate(which, hr, fr, fi, ws.dfr, ws.dfi);
            const float cs = cv[s], sn = sv[s];
            const float P1 = T * fr * cs, P2 = T * fi * cs, Q2 = T * fr * sn, Q1 = T * fi * sn;
            C1 += P1;
            C2 += P2;
            if (centric_sums) {
                S2 += Q2;
                S1 += Q1;
            }
            if (!derivatives) continue;
            const float hq[3] = {h1, h2, h3};
            for (int q = 0; q < 3; ++q) {
                K1[q] += Q2 * hq[q];
                K2[q] += Q1 * hq[q];
                if (centric_sums) {
                    K3[q] += P1 * hq[q];
                    K4[q] += P2 * hq[q];
                }
            }
            const float m[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
            for (int q = 0; q < 6; ++q) {
                const int i = BETA_FIRST - 1 + q;
                K1[i] += P1 * m[q];
                K2[i] += P2 * m[q];
                if (centric_sums) {
                    K3[i] += Q2 * m[q];
                    K4[i] += Q1 * m[q];
                }
            }
            if (special) {
                const float tc = T * cs, ts = T * sn;
                for (int q = SPECIAL_FIRST - 1; q < NAT_P; ++q) {
                    K1[q] -= ws.dfr[std::size_t(q)] * tc;
                    K2[q] -= ws.dfi[std::size_t(q)] * tc;
                    if (centric_sums) {
                        K3[q] -= ws.dfr[std::size_t(q)] * ts;
                        K4[q] -= ws.dfi[std::size_t(q)] * ts;
                    }
                }
            }
        }
        finish(j, at, sf, C1, C2, S1, S2);
    }
    return sums;
}

void Crystal_Atom_Gradient(const Stfac_Workspace& ws, int j, const Crystal_Result& r, float SS, int last_slot,
                           std::span<double, NAT_P> g) {
    const Crystal_Sums& s = r.s;
    const double A = r.A, B = r.B;
    const bool averaged = r.averaged;
    const float M = r.M;
    // F2/M as a function of the per-atom C1, C2, S1, S2, u, v. Averaged:
    // (a - d)^2 + (b + c)^2 + (e + i)^2 + (h - g)^2, the mean of |F(h)|^2 and
    // |F_m(h)|^2 with its cross terms; otherwise A^2 + B^2.
    const double X = s.a - s.d, Y = s.b + s.c, Z = s.e + s.i, W = s.h - s.g;
    const double P = A, Q = B;
    const double u = ws.u[std::size_t(j)], v = ws.v[std::size_t(j)];
    const double C1 = ws.C1[std::size_t(j)], C2 = ws.C2[std::size_t(j)];
    const double S1 = ws.S1[std::size_t(j)], S2 = ws.S2[std::size_t(j)];
    // Gradient of F2/M with respect to the atom's sums and weights.
    double gC1, gC2, gS1, gS2, gu, gv;
    if (averaged) {
        gC1 = 2 * (u * X + v * Z);
        gC2 = 2 * (u * Z - v * X);
        gS1 = 2 * (u * Y - v * W);
        gS2 = 2 * (v * Y + u * W);
        gu = 2 * (X * C1 + Y * S1 + Z * C2 + W * S2);
        gv = 2 * (Z * C1 - X * C2 + Y * S2 - W * S1);
    } else {
        gC1 = 2 * (P * u + Q * v);
        gS1 = -gC1;
        gC2 = 2 * (Q * u - P * v);
        gS2 = gC2;
        gu = 2 * (P * (C1 - S1) + Q * (C2 + S2));
        gv = 2 * (Q * (C1 - S1) - P * (C2 + S2));
    }
    const float* K1 = &ws.K1[std::size_t(j) * NAT_P];
    const float* K2 = &ws.K2[std::size_t(j) * NAT_P];
    const float* K3 = &ws.K3[std::size_t(j) * NAT_P];
    const float* K4 = &ws.K4[std::size_t(j) * NAT_P];
    // Coordinates: dC1 = -2 pi K1, dC2 = -2 pi K2, dS2 = 2 pi K3, dS1 = 2 pi K4.
    for (int q = 1; q <= 3; ++q)
        g[std::size_t(q - 1)] =
            double(M) * double(TWO_PI) * (-gC1 * K1[q - 1] - gC2 * K2[q - 1] + gS2 * K3[q - 1] + gS1 * K4[q - 1]);
    // Biso: u and v scale with exp(-Biso SS).
    g[3] = -double(M) * double(SS) * (gu * u + gv * v);
    // Occ from the weights without the occupancy.
    g[4] = double(M) * (gu * ws.u0[std::size_t(j)] + gv * ws.v0[std::size_t(j)]);
    // Displacements and form-factor slots: dC1 = -K1, dC2 = -K2, dS2 = -K3, dS1 = -K4;
    // beta12, beta13, beta23 enter the exponent twice.
    for (int q = BETA_FIRST; q <= last_slot; ++q) {
        const double twice = q >= 16 && q <= 18 ? 2.0 : 1.0;
        g[std::size_t(q - 1)] =
            -double(M) * twice * (gC1 * K1[q - 1] + gC2 * K2[q - 1] + gS2 * K3[q - 1] + gS1 * K4[q - 1]);
    }
}

void Crystal_Derivatives(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a,
                         const Crystal_Result& r) {
    const Stfac_Workspace& ws = *a.work;
    const Atom_Tables& at = job.atoms;
    const int nat = std::min<int>(a.Nat, int(cache.atoms.size()));
    const int nderiv = int(a.DERIV.size());
    auto add = [&](int A_row, int q, double value) {
        const int p = at.number[Atom_Tables::Index(A_row, q)];
        if (p < 1 || p > nderiv) return;
        a.DERIV[std::size_t(p - 1)] += Crystal_Derivative_Sign(at.code[Atom_Tables::Index(A_row, q)]) * float(value);
    };
    std::array<double, NAT_P> g{};
    const bool modes = cache.mode_first.size() > std::size_t(nat);
    for (int j = 0; j < nat; ++j) {
        const Stfac_Atom& atom = cache.atoms[std::size_t(j)];
        const int A_row = atom.A;
        const bool special = job.formf.ISPC(A_row, 1, a.IPAT) < 0 && a.special != nullptr;
        const int last = atom.N_t > 1 ? (special ? NAT_P : BETA_LAST) : 5;
        Crystal_Atom_Gradient(ws, j, r, a.SS, last, g);
        for (int q = 1; q <= 5; ++q) add(A_row, q, g[std::size_t(q - 1)]);
        for (int q = BETA_FIRST; q <= last; ++q) add(A_row, q, g[std::size_t(q - 1)]);
        if (!modes) continue;
        // Coordinates without a number of their own: the chain rule through
        // the amplitudes that move them.
        for (int e = cache.mode_first[std::size_t(j)]; e < cache.mode_first[std::size_t(j) + 1]; ++e) {
            const Mode_Derivative& md = cache.mode_d[std::size_t(e)];
            if (md.p < 1 || md.p > nderiv) continue;
            double d = 0;
            for (int q = 1; q <= 3; ++q)
                if (at.number[Atom_Tables::Index(A_row, q)] < 1)
                    d += g[std::size_t(q - 1)] * double(md.t[std::size_t(q - 1)]);
            a.DERIV[std::size_t(md.p - 1)] += md.sign * float(d);
        }
    }
}

const Stfac_Phase_Cache& Prepared_Phase_Cache(Job_State& job, int phase, bool moments) {
    const std::size_t k = std::size_t(phase - 1);
    auto ready = [&] {
        return Ready_Flag(job.stfac.Structure_Ready[k]) && (!moments || Ready_Flag(job.stfac.Moments_Converted[k]));
    };
    if (!ready()) {
        // A refusal of the preparation leaves the critical section before
        // it unwinds further (to the region's Region_Stop).
        std::exception_ptr failed;
#pragma omp critical(korvel_stfac_prepare)
        {
            try {
                if (!ready()) PREPARE_STFAC_PHASE(job, phase);
            } catch (...) {
                failed = std::current_exception();
            }
        }
        if (failed) std::rethrow_exception(failed);
    }
    return job.stfac.cache[k];
}

void Store_Nuclear_Phase(Job_State& job, const Stfac_Args& a, double A, double B) {
    const std::size_t ir = std::size_t(a.IREF - 1), pt = std::size_t(a.IPAT - 1);
    const int fou = job.patt.pattern[pt].Fou, rpa = job.kvc.Rpa;
    if (fou == 0 && rpa != -5 && rpa != -4 && rpa != -1) return;
    double phase = std::atan2(B, A);
    if (phase < 0) phase += 2.0 * 3.14159265358979323846;
    // A phase just below 2 pi rounds to 2 pi in single precision: that is 0.
    float stored = float(phase);
    if (stored >= TWO_PI) stored = 0.0f;
    job.work.refl.FHASEN(ir, pt) = stored;
}

Crystal_Result Crystal_Sum_F2(Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a, bool derivatives) {
    return Crystal_F2_Of_Sums(job, a, Crystal_Atom_Operator_Sum(job, cache, a, derivatives));
}

Crystal_Result Crystal_F2_Of_Sums(Job_State& job, const Stfac_Args& a, const Crystal_Sums& sums, bool value_only) {
    const int ip = a.IPH;
    const Phase_Entry& ph = job.phase.phase[std::size_t(ip - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ip, a.IPAT);
    Crystal_Result res;
    res.s = sums;
    Crystal_Sums& s = res.s;
    double A = s.a - s.b - s.c - s.d, B = s.e - s.g + s.h + s.i;
    Reflection_Arrays& r = job.work.refl;
    const std::size_t ir = std::size_t(a.IREF - 1), pt = std::size_t(a.IPAT - 1);
    const float ampfac = ph.F_Mult;
    if (pp.Irf == 3 || pp.Irf == -4) {
        const double A0 = r.ASFA(ir, pt) / ampfac, B0 = r.BSFA(ir, pt) / ampfac;
        A += A0;
        s.a += A0;
        B += B0;
        s.e += B0;
    } else {
        r.ASFA(ir, pt) = float(A * ampfac);
        r.BSFA(ir, pt) = float(B * ampfac);
    }
    const Int_Phase_Data& d = job.int_data.At(a.IPAT, ip);
    const bool averaged = !(std::abs(pp.Irf) == 4 && std::abs(value_only ? d.iPow : d.Itypdata) < 2);
    double f2;
    if (averaged) {
        const double X = s.a - s.d, Y = s.b + s.c, Z = s.e + s.i, W = s.h - s.g;
        f2 = X * X + Y * Y + Z * Z + W * W;
    } else {
        f2 = A * A + B * B;
    }
    Store_Nuclear_Phase(job, a, A, B);
    res.M = float(ph.Fsq_Mult);
    res.F2 = float(f2) * res.M;
    res.A = A;
    res.B = B;
    res.averaged = averaged;
    return res;
}

namespace {

// A caller that passes no form factors of special atoms gets the objects'.
void Crystal_Kernel(Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a, float& F2) {
    const bool derivatives = Derivative_Gate(job, a);
    const Crystal_Result r = Crystal_Sum_F2(job, cache, a, derivatives);
    F2 = r.F2;
    if (derivatives) Crystal_Derivatives(job, cache, a, r);
}

}  // namespace

void STFAC_CRYSTAL(Job_State& job, const Stfac_Args& a, float& F2) {
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, a.IPH);
    if (cache.any_special && a.special == nullptr && a.form_factors == nullptr) {
        const Object_Form_Factors objects(job);
        Stfac_Args b = a;
        b.special = &objects;
        Crystal_Kernel(job, cache, b, F2);
        return;
    }
    Crystal_Kernel(job, cache, a, F2);
}

void STFAC_CRYSTAL_ND(Job_State& job, const Stfac_Args& a, float& value) {
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, a.IPH);
    // Special atoms take their own form factor here too, not the table's f.
    if (cache.any_special && a.special == nullptr) {
        const Object_Form_Factors objects(job);
        Stfac_Args b = a;
        b.special = &objects;
        value = Crystal_F2_Of_Sums(job, b, Crystal_Atom_Operator_Sum(job, cache, b, false), true).F2;
        return;
    }
    value = Crystal_F2_Of_Sums(job, a, Crystal_Atom_Operator_Sum(job, cache, a, false), true).F2;
}

// The cache of a symmetry-mode phase holds its mode-displaced positions (the
// preparation reads them), rebuilt whenever the structure-ready flag is
// cleared: by each cycle and by each cost call.
void STFAC_MODES_ND(Job_State& job, const Stfac_Args& a, float& value) { STFAC_CRYSTAL_ND(job, a, value); }

// The chain to the amplitudes rides on the cache's lists (Crystal_Derivatives).
void STFAC_MODES(Job_State& job, const Stfac_Args& a, float& F2) { STFAC_CRYSTAL(job, a, F2); }

}  // namespace Korvel
