// REFL_WIDTHS_CW: one reflection of a constant-wavelength pattern in the
// general modes, once per cycle, on any thread of the width pass. It writes
// only its reflection's entries and its Width_Result; what would stop the
// run goes into the result's stop text for the caller's thread.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "cycle/cw_general.hpp"
#include "cycle/microstructure.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/microstructure_model.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_mag.hpp"
#include "structure_factors/stfac_nx.hpp"

namespace Korvel {

using namespace Cycle_Access;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

constexpr float Rad = 57.29578f;       // degrees per radian
constexpr float Two_Rad = 114.59155f;  // 360/pi

}  // namespace

void Load_Phase_Micro(const Job_State& job, int ph, int n, Microstructure_Model& m) {
    Load_Microstructure(job, ph, n, m);
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const Profile_Phase_Entry& pr = job.profile.phase[std::size_t(ph - 1)];
    m.Str = pe.Str;
    m.Laue = pe.Laue;
    m.Strain_Model = pr.Strain_Model;
    m.Size_Model = pr.Size_Model;
    m.ModS = pr.ModS;
    m.cell = job.crystal.phase[std::size_t(ph - 1)].Cell;
    m.Strain_Axis = {pr.Axial[0], pr.Axial[1], pr.Axial[2]};
    m.Strain_Axis_N = pr.Axial[3];
    m.Size_Axis = {pr.Platelet[0], pr.Platelet[1], pr.Platelet[2]};
    m.Size_Axis_N = pr.Platelet[3];
    m.Shift_Axis = {pr.Shift_Axis[0], pr.Shift_Axis[1], pr.Shift_Axis[2]};
    m.Shift_Axis_N = pr.Shift_Axis[3];
    // The conditions of the size and shift models, with the counts of those
    // whose n1, n2 and n3 are all 0 (the reader's and the set-up's).
    for (std::size_t i = 0; i < std::size_t(Max_Size_Conditions); ++i)
        m.Size_Conditions[i] = {pr.Size_Sign[i], pr.Size_Cond[i]};
    m.Size_Nz = pr.Size_Zero_Count;
    for (std::size_t i = 0; i < std::size_t(Max_Shift_Conditions); ++i) m.Shift_Conditions[i].n = pr.Shift_Cond[i];
    m.Shift_Nz = pr.Shift_Zero_Count;
}

void Gather_Phase_Micro(Job_State& job, int n) {
    Point_Pass_Room& room = job.cycle.room;
    room.micro_pattern = 0;
    room.micro.resize(std::size_t(NPHT));
    for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph)
        if (job.phase.In_Pattern(ph, n).Contribution != 0) Load_Phase_Micro(job, ph, n, room.micro[std::size_t(ph - 1)]);
    room.micro_pattern = n;
}

void Release_Phase_Micro(Job_State& job) { job.cycle.room.micro_pattern = 0; }

const Microstructure_Model& Phase_Micro(const Job_State& job, int ph, int n, std::optional<Microstructure_Model>& own) {
    const Point_Pass_Room& room = job.cycle.room;
    if (room.micro_pattern == n && ph >= 1 && ph <= std::min(job.kvc.Nph, NPHT) && std::size_t(ph) <= room.micro.size() &&
        job.phase.In_Pattern(ph, n).Contribution != 0)
        return room.micro[std::size_t(ph - 1)];
    Load_Phase_Micro(job, ph, n, own.emplace());
    return *own;
}

namespace {

// The stored row of the reflection being built.
struct Row {
    Width_Result& r;
    int nparam;
    // d ln(LP)/dT: a parameter that moves the Bragg angle T also changes its
    // Lorentz-polarisation factor, an intensity term beside each position entry.
    float lp_slope = 0.0f;
    // Roles (bit of each) whose width is held at its floor: it does not move
    // with their parameters, whose entries are dropped (the derivative of
    // the floor, 1 / (2 x 1E-10), would give them deviations of 1E-10).
    std::uint32_t held = 0;
    void Hold(Cw_Role role) { held |= std::uint32_t(1) << unsigned(role); }
    // Roles (bit of each) that received an entry.
    std::uint32_t pushed = 0;
    // An entry acts on the Lorentzian width or a mixing of a pseudo-Voigt:
    // the profile's Lorentzian share moves with a refined term.
    bool Moves_Lorentzian_Share() const {
        constexpr std::uint32_t Roles = std::uint32_t(1) << unsigned(Cw_Role::Lorentz) |
                                        std::uint32_t(1) << unsigned(Cw_Role::Eta) |
                                        std::uint32_t(1) << unsigned(Cw_Role::Eta_Right);
        return (pushed & Roles) != 0;
    }
    void Add(int number, float value, Cw_Role role) {
        if (number <= 0 || number > nparam || value == 0.0f) return;
        Push(number, value, role);
        if (role == Cw_Role::Position && lp_slope != 0.0f) Push(number, value * lp_slope, Cw_Role::Intensity);
    }
    // A shift of the observed peak away from T (zero, SyCos, SySin, the
    // phase's own shifts): the factor stays at T, so no intensity term.
    void Add_Shift(int number, float value) {
        if (number <= 0 || number > nparam || value == 0.0f) return;
        Push(number, value, Cw_Role::Position);
    }
    void Push(int number, float value, Cw_Role role) {
        const std::uint32_t bit = std::uint32_t(1) << unsigned(role);
        if (held & bit) return;
        pushed |= bit;
        r.deriv_number.push_back(number);
        r.deriv_value.push_back(value);
        r.deriv_role.push_back(std::uint8_t(role));
    }
};

// The Lorentz-polarisation factor of reflection phase ph, pattern n and
// wavelength w with its peak at 2theta T (degrees).
float Lp_At(const Job_State& job, int ph, int n, int w, float T) {
    const float s = std::sin(0.5f * T / Rad), c = std::cos(0.5f * T / Rad);
    return LP_FACTOR(job, ph, n, s * s, s, c, T, w);
}

}  // namespace

void Sample_Correction_Row(Job_State& job, const std::vector<float>& kernel, int nparam,
                           const std::function<void()>& correct, const std::function<void(int, float)>& add) {
#pragma omp critical(korvel_cw_pref_orient)
    {
        auto& D = job.work.param.DERIV.data;
        std::fill(D.begin(), D.end(), 0.0f);
        std::copy_n(kernel.begin(), std::min(kernel.size(), D.size()), D.begin());
        correct();
        for (int p = 1; p <= std::min<int>(nparam, int(D.size())); ++p) add(p, D[std::size_t(p - 1)]);
        std::fill(D.begin(), D.end(), 0.0f);
    }
}

Scattering_Vector Reflection_Vector(const Job_State& job, int ph, int n, int k, const std::array<int, 3>& hkl,
                                    bool with_vector) {
    const std::size_t row = std::size_t(k - 1), col = std::size_t(n - 1);
    Scattering_Vector sv;
    sv.v = with_vector ? job.work.refl.IHKL(row, col) : 0;
    sv.h = {float(hkl[0]), float(hkl[1]), float(hkl[2])};
    const auto& kvec = job.crystal.phase[std::size_t(ph - 1)].Kvec;
    if (sv.v > 0 && std::size_t(sv.v) <= kvec.size())
        for (int j = 0; j < 3; ++j) sv.h[std::size_t(j)] += kvec[std::size_t(sv.v - 1)][std::size_t(j)];
    auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
    const float H1 = sv.h[0], H2 = sv.h[1], H3 = sv.h[2];
    sv.Q = P(Phase_Slot::Cell_A) * H1 * H1 + P(Phase_Slot::Cell_B) * H2 * H2 +
           P(Phase_Slot::Cell_C) * H3 * H3 + P(Phase_Slot::Cell_F) * H1 * H2 +
           P(Phase_Slot::Cell_E) * H1 * H3 + P(Phase_Slot::Cell_D) * H2 * H3;
    return sv;
}

void Kvec_Gradient(const Job_State& job, int ph, int n, const Scattering_Vector& sv,
                   const std::function<void(int, float)>& add) {
    if (sv.v <= 0) return;
    const Kvec_Codes& kc = job.codes.Kvec[std::size_t(ph - 1)];
    if (std::size_t(sv.v) > kc.number.size()) return;
    auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
    const float cA = P(Phase_Slot::Cell_A), cB = P(Phase_Slot::Cell_B), cC = P(Phase_Slot::Cell_C),
                cD = P(Phase_Slot::Cell_D), cE = P(Phase_Slot::Cell_E), cF = P(Phase_Slot::Cell_F);
    const float H1 = sv.h[0], H2 = sv.h[1], H3 = sv.h[2];
    const auto& num = kc.number[std::size_t(sv.v - 1)];
    const auto& code = kc.code[std::size_t(sv.v - 1)];
    const float q[3] = {cE * H3 + cF * H2 + 2.0f * cA * H1, cD * H3 + 2.0f * cB * H2 + cF * H1,
                        2.0f * cC * H3 + cD * H2 + cE * H1};
    for (int j = 0; j < 3; ++j) add(num[std::size_t(j)], q[j] * (code[std::size_t(j)] >= 0.0f ? 1.0f : -1.0f));
}

int Start_Reflection(const Job_State& job, int k, int n, Width_Result& r, Decoded_Reflection& id) {
    r.deriv_number.clear();
    r.deriv_value.clear();
    r.deriv_role.clear();
    r.computed = false;
    r.tch_set = false;
    r.lorentz_moves = false;
    id = Decode_Reflection(job.work.refl.IREFS(std::size_t(k - 1), std::size_t(n - 1)));
    const int ph = id.phase;
    return ph >= 1 && ph <= NPHT && job.phase.In_Pattern(ph, n).Contribution != 0 ? ph : 0;
}

namespace {

// The strain, size and shift of a reflection with their derivatives, from
// the phase's metric M; false (nothing after the strain) for a reflection
// number the strain refuses.
[[gnu::always_inline]] inline bool Micro_Of_Metric(const Microstructure_Model& micro, int k, int kind, const Scattering_Vector& sv, float shift_arg,
                     const Metric3& M, Micro_Values& mv) {
    static_assert(N_Micro_Derivatives == 21);
    const LTCX_Math::Mat3<float> Mu{{{M[0][0], M[0][1], M[0][2]}, {0.0f, M[1][1], M[1][2]}, {0.0f, 0.0f, M[2][2]}}};
    const float H1 = sv.h[0], H2 = sv.h[1], H3 = sv.h[2];
    if (!STRAIN(micro, k, H1, H2, H3, mv.S, sv.Q, Mu, mv.sder.data())) return false;
    SIZE_BROADENING(micro, k, kind, H1, H2, H3, mv.L, sv.Q, Mu, mv.zder.data(), sv.v);
    HKL_SHIFTS(micro, k, kind, H1, H2, H3, shift_arg, mv.shift, sv.Q, Mu, mv.shder.data());
    return true;
}

}  // namespace

bool Reflection_Microstructure(const Job_State& job, int ph, int n, int k, int kind, const Scattering_Vector& sv,
                               float shift_arg, const Microstructure_Model& micro, Micro_Values& mv) {
    return Micro_Of_Metric(micro, k, kind, sv, shift_arg, Phase_Metric(job, ph, n), mv);
}

namespace {

// Marks a computed result whose pairs take the vector lanes of the profile
// as they are (the tests of the profile routine, once per reflection).
void Mark_Lane(const Job_State& job, int k, int n, Width_Result& r) {
    const std::size_t row = std::size_t(k - 1), col = std::size_t(n - 1);
    const auto& refl = job.work.refl;
    const float h = refl.REFS(row, 0, col), eta = refl.GAM(row, col);
    r.lane = r.computed && r.tch_set && r.phase >= 1 && r.phase <= NPHT &&
             Profile_Of(job.phase.In_Pattern(r.phase, n).Npr).shape == Peak_Shape::Tch_Pseudo_Voigt &&
             !(refl.REFS(row, 1, col) <= Pattern(job, n).AsyLim) &&
             std::isfinite(h) && h > 0.0f && std::isfinite(eta);
    r.lane_h = r.lane ? h : 0.0f;
    r.lane_eta = r.lane ? eta : 0.0f;
}

// What the parts of one reflection's widths share: the reflection and its
// phase's profile, then, as each part makes them, the trigonometry of its
// Bragg angle, its microstructure, its peak and widths and its intensity.
struct Cw_Reflection {
    Job_State& job;
    Width_Result& r;
    const int k, n, ph, w;   // w: the wavelength, 1 or 2
    const std::size_t row, col;
    const bool reduced;      // modes 1 and 5
    const Pattern_Entry& pf;
    const Phase_Entry& pe;
    const int npr;   // the phase's profile code in the pattern
    const Profile_Code& code;
    const bool tch, split;
    // The width slots: U, V, W, or U2, V2, W2 for the second wavelength of
    // a pattern whose ratio was given negative; a special reflection's own
    // five slots from m (0: none).
    // (The numbers without a first value are set by the part that makes
    // them, before any other part reads them.)
    int su, m = 0;
    float U, V, W, IG;
    std::array<float, 5> s{};
    // The scattering vector, the wavelength and the Bragg angle's
    // trigonometry (theta's squared sine, cosine and tangent, their roots,
    // and 2theta's).
    Scattering_Vector sv;
    Metric3 M;
    float lam, sin2, d, cos2, tan2, tn, cs, sn, theta, sin2t, cos2t, tan2t;
    // The microstructure: strain S (mv.S), size Z (mv.L), shift dT (mv.shift).
    const Microstructure_Model* micro;
    Micro_Values mv;
    // The shape's X, Y and LorStr, the strain's root, the effective U, X, Y.
    float X, Y, xi, hss, Ue, Xe = 0.0f, Ye = 0.0f;
    // The peak at 2theta T, its LP slope d ln(LP)/dT and the displaced Tp.
    float T, lp_slope = 0.0f, Tp;
    bool use_asym, ds;
    // The widths: the squared Gaussian (negative: held at its floor), the
    // Lorentzian held, the full width.
    float HG2, H;
    bool hl_held = false;
    float I;   // the intensity factor

    Cw_Reflection(Job_State& j, Width_Result& result, int kk, int nn, int phase, int wavelength, bool red)
        : job(j), r(result), k(kk), n(nn), ph(phase), w(wavelength), row(std::size_t(kk - 1)),
          col(std::size_t(nn - 1)), reduced(red), pf(Pattern(j, nn)), pe(j.phase.phase[std::size_t(phase - 1)]),
          npr(j.phase.In_Pattern(phase, nn).Npr), code(Profile_Of(npr)), tch(code.width == Width_Rule::Tch),
          split(code.width == Width_Rule::Split) {}

    float P(int slot) const { return Phase_Param(job, ph, slot, n); }
    int N(int slot) const { return Phase_Param_Number(job, ph, slot, n); }
};

// The width slots and, for a special reflection, its own values. Modes 1
// and 5 have no special reflections, propagation vectors or
// microstructure. They take the resolution file's Gaussian term as the
// other modes do: without it a pattern whose widths come from its
// resolution file would have none in the routine modes.
[[gnu::always_inline]] inline void Read_Width_Slots(Cw_Reflection& c) {
    c.su = c.w == 2 && c.pf.Ratio_Sign == 1 ? Phase_Slot::U_Lam2 : Phase_Slot::U;
    c.U = c.P(c.su);
    c.V = c.P(c.su + 1);
    c.W = c.P(c.su + 2);
    c.IG = c.P(Phase_Slot::G_Size);
    if (!c.reduced && c.job.work.refl.SPEC_REF(c.row, c.col) != 0) {
        c.m = c.job.work.refl.ICOD(c.row, c.col);
        for (int j = 0; j < 5; ++j) c.s[std::size_t(j)] = c.P(c.m + j);
    }
}

// The scattering vector and the Bragg angle's trigonometry; false beyond
// the wavelength limit (or for a degenerate metric): the reflection then
// takes no part in this cycle.
[[gnu::always_inline]] inline bool Bragg_Angle(Cw_Reflection& c, const Decoded_Reflection& id) {
    c.M = Phase_Metric(c.job, c.ph, c.n);
    c.sv = Reflection_Vector(c.job, c.ph, c.n, c.k, {id.h, id.k, id.l}, !c.reduced);
    const float Q = c.sv.Q;
    c.lam = c.w == 2 ? c.pf.Lambda2 : c.pf.Lambda1;
    c.sin2 = Q * c.lam * c.lam / 4.0f;
    if (!(c.sin2 > 0.0f) || c.sin2 > 1.0f || !(Q > 0.0f)) return false;
    c.d = std::sqrt(1.0f / Q);
    c.cos2 = 1.0f - c.sin2;
    c.tan2 = c.sin2 / std::max(c.cos2, 1.0e-30f);
    c.tn = std::sqrt(c.tan2);
    c.cs = std::sqrt(c.cos2);
    c.sn = std::sqrt(c.sin2);
    c.theta = std::atan(c.tn);
    c.sin2t = 2.0f * c.sn * c.cs;
    c.cos2t = c.cos2 - c.sin2;
    c.tan2t = c.sin2t / c.cos2t;
    c.r.TANN = c.tn;
    c.r.TANN2 = c.tan2t;
    return true;
}

// The layer broadening of the phase's layer axis (degrees).
[[gnu::always_inline]] inline float Layer_Width(const Cw_Reflection& c) {
    const float H1 = c.sv.h[0], H2 = c.sv.h[1], H3 = c.sv.h[2];
    float t = 0.0f;
    auto nint = [](float x) { return int(std::lround(x)); };
    switch (c.pe.Layer_Axis) {
        case 1: if (!(nint(H2) == 0 && nint(H3) == 0)) t = H1 * c.P(Phase_Slot::Cell_A) * c.d; break;
        case 2: if (!(nint(H1) == 0 && nint(H3) == 0)) t = H2 * c.P(Phase_Slot::Cell_B) * c.d; break;
        case 3: if (!(nint(H2) == 0 && nint(H1) == 0)) t = H3 * c.P(Phase_Slot::Cell_C) * c.d; break;
        default: break;
    }
    return c.lam * Two_Rad * t / c.cs;
}

// The peak at 2theta T with the hkl shift and the special reflection's;
// the Lorentz-polarisation factor in the intensity factor was taken at the
// position of the previous pass: it follows the peak as the cell and the
// shifts move it, or a refined cell would leave an error of
// (2 - tan^2 theta) times its relative change in every intensity. (2theta
// patterns only: the intensity factor of the other axes is not a function
// of this T.)
[[gnu::always_inline]] inline void Peak_Angle(Cw_Reflection& c) {
    auto& refl = c.job.work.refl;
    c.T = 2.0f * c.theta * Rad + c.mv.shift + c.s[2];
    const float T = c.T;
    const float T_before = refl.REFS(c.row, 1, c.col);
    const float lp = c.pf.Uni == 0 ? Lp_At(c.job, c.ph, c.n, c.w, T) : 0.0f;
    if (lp > 0.0f && T_before > 0.0f && T_before != T) {
        const float before = Lp_At(c.job, c.ph, c.n, c.w, T_before);
        if (before > 0.0f && std::isfinite(lp / before)) refl.REFS(c.row, 2, c.col) *= lp / before;
    }
    if (lp > 0.0f) {
        constexpr float dT = 0.01f;   // degrees; LP is smooth on this scale
        c.lp_slope = (Lp_At(c.job, c.ph, c.n, c.w, T + dT) - Lp_At(c.job, c.ph, c.n, c.w, T - dT)) / (2.0f * dT * lp);
        if (!std::isfinite(c.lp_slope)) c.lp_slope = 0.0f;
    }
    refl.REFS(c.row, 1, c.col) = T;
    c.r.phase = c.ph;
    c.r.position = Peak_Position(c.job, c.ph, c.n, T);
    refl.REFS(c.row, 3, c.col) = c.d;
    c.use_asym = T <= c.pf.AsyLim;
    c.ds = c.pf.Debye_Scherrer;
}

// The widths: the Gaussian (held at its floor where its square is
// negative), for the TCH shape the Lorentzian with the full width and
// mixing, for the split shape the right half; false where a Pearson VII
// shape value is one the normalisation refuses (it stops the run before
// any point).
[[gnu::always_inline]] inline bool Peak_Widths(Cw_Reflection& c, float Hlay) {
    auto& refl = c.job.work.refl;
    Width_Result& r = c.r;
    const std::size_t row = c.row, col = c.col;
    const float T = c.T, tn = c.tn, cs = c.cs, tan2 = c.tan2, cos2 = c.cos2, S = c.mv.S;
    const float c_t = c.ds ? c.cos2t : cs;
    c.HG2 = c.Ue * tan2 + c.V * tn + c.W + c.IG / cos2 + refl.GGI(row, col) + c.s[0] + Hlay * Hlay;
    const float SL = c.P(Phase_Slot::Shp1), DL = c.P(Phase_Slot::Shp2);
    c.Tp = T + Global(c.job, Global_Slot::SyCos, c.n) * c_t + Global(c.job, Global_Slot::SySin, c.n) * c.sin2t;
    if (c.split && c.Tp <= 90.0f) c.HG2 += SL / tan2;
    float HG;
    if (c.HG2 < 0.0f) {
        r.neg_gauss = true;
        HG = 1.0e-10f;
        r.listing += std::string(Neg_Gauss_Text) + Fmt_F(T, 8, 3) + " for phase no. " + Fmt_I(c.ph, 4) +
                     " -> Fixing to HG=1.0e-10\n";
    } else {
        HG = std::sqrt(c.HG2);
    }
    refl.HALFG(row, col) = HG;
    c.H = HG;
    if (c.tch) {
        float HL = c.s[1] + refl.CCI(row, col) + c.Xe * tn + c.Ye / cs;
        if (HL < 0.0f) {
            HL = 1.0e-10f;
            c.hl_held = true;
            r.neg_lorentz = true;
            r.listing += std::string(Neg_Lorentz_Text) + Fmt_F(T, 8, 3) + " for phase no. " + Fmt_I(c.ph, 4) +
                         " -> Fixing to HL=1.0e-10\n";
        }
        refl.HALFL(row, col) = HL;
        float eta = 0.0f;
        TCH_FWHM_ETA(HG, HL, c.H, eta);
        refl.GAM(row, col) = eta;
        TCH_DERIVATIVES(HG, HL, c.H, r.tch[0], r.tch[1], r.tch[2], r.tch[3]);
        r.tch_set = true;
    }
    if (c.split) {
        // The right half takes the resolution file's Gaussian term as the
        // left does: without it the half is one point wide when the
        // instrument's widths come from the file.
        float HR2 = c.IG / cos2 + tn * ((S + c.P(Phase_Slot::U_Rght)) * tn + c.P(Phase_Slot::V_Rght)) +
                    c.P(Phase_Slot::W_Rght) + refl.GGI(row, col);
        if (c.Tp > 90.0f) HR2 += DL / tan2;
        refl.HALFL(row, col) = HR2 < 0.0f ? 1.0e-10f : std::sqrt(HR2);
    }
    refl.REFS(row, 0, col) = c.H;
    if (c.code.shape == Peak_Shape::Pearson_VII) {
        const float mp = c.P(Phase_Slot::Shape1) + 100.0f * c.X / T + 10000.0f * c.Y / (T * T);
        if (!(mp >= 0.6f)) {
            r.listing += PV7_M_Listing(mp);
            r.stop = std::string(PV7_M_Stop_Text);
            return false;
        }
    }
    return true;
}

// The rows of the parameters that move the peak: the phase's shifts and
// the cell (with the propagation vector), through dT/dQ.
[[gnu::always_inline]] inline void Add_Position_Rows(const Cw_Reflection& c, Row& out) {
    const float I = c.I;
    const Job_State& job = c.job;
    const int ph = c.ph, n = c.n;
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };
    if (!c.reduced && c.micro->ModS != 0) {
        for (int j = 0; j < 3; ++j) out.Add(N(Phase_Slot::Shift1 + j), c.mv.shder[std::size_t(j)] * I, Cw_Role::Position);
        for (int j = 0; j < 21; ++j) out.Add(N(Phase_Slot::Shf1 + j), c.mv.shder[std::size_t(j)] * I, Cw_Role::Position);
    }
    const float H1 = c.sv.h[0], H2 = c.sv.h[1], H3 = c.sv.h[2];
    const float f = I * Rad * c.lam * c.lam / (4.0f * c.sn * c.cs);   // dT/dQ
    out.Add(N(Phase_Slot::Cell_A), f * H1 * H1, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_B), f * H2 * H2, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_C), f * H3 * H3, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_D), f * H2 * H3, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_E), f * H1 * H3, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_F), f * H1 * H2, Cw_Role::Position);
    Kvec_Gradient(c.job, c.ph, c.n, c.sv, [&](int p, float q) { out.Add(p, q * f, Cw_Role::Position); });
}

// The rows of the TCH pseudo-Voigt's widths: the strain split between the
// Gaussian and the Lorentzian by LorStr, X, Y, the size and the axial
// asymmetry.
[[gnu::always_inline]] inline void Add_Tch_Rows(const Cw_Reflection& c, Row& out) {
    const float I = c.I, S = c.mv.S, xi = c.xi, tn = c.tn, tan2 = c.tan2, hss = c.hss, cs = c.cs;
    const Job_State& job = c.job;
    const int ph = c.ph, n = c.n;
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };
    const float sg = S >= 0.0f ? 1.0f : -1.0f;
    const float gq = (1.0f - xi) * (1.0f - xi) * tan2;
    const float lq = hss > 0.0f ? xi * tn * sg * 0.5f / hss : 0.0f;
    for (int j = 0; j < 15; ++j) {
        out.Add(N(Phase_Slot::Strain1 + j), c.mv.sder[std::size_t(j)] * gq * I, Cw_Role::Gauss2);
        out.Add(N(Phase_Slot::Strain1 + j), c.mv.sder[std::size_t(j)] * lq * I, Cw_Role::Lorentz);
    }
    out.Add(N(Phase_Slot::LorStr), -2.0f * (1.0f - xi) * S * tan2 * I, Cw_Role::Gauss2);
    out.Add(N(Phase_Slot::LorStr), tn * hss * I, Cw_Role::Lorentz);
    out.Add(N(Phase_Slot::X), tn * I, Cw_Role::Lorentz);
    out.Add(N(Phase_Slot::Y), I / cs, Cw_Role::Lorentz);
    if (!c.reduced && (c.micro->Size_Model != 0 || c.micro->Str == 2 || c.micro->Str == 3))
        for (int j = 0; j < 9; ++j) out.Add(N(Phase_Slot::L_Size + j), c.mv.zder[std::size_t(j)] * I / cs, Cw_Role::Lorentz);
    if (c.use_asym) {
        out.Add(N(Phase_Slot::Shp1), I, Cw_Role::Asym_SL);
        out.Add(N(Phase_Slot::Shp2), I, Cw_Role::Asym_DL);
    }
}

// The rows of the other shapes: the strain in the Gaussian, then the
// shape's own parameters.
[[gnu::always_inline]] inline void Add_Shape_Rows(const Cw_Reflection& c, Row& out) {
    const float I = c.I, T = c.T, tn = c.tn, tan2 = c.tan2, H = c.H;
    const Job_State& job = c.job;
    const int ph = c.ph, n = c.n;
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };
    for (int j = 0; j < 15; ++j) out.Add(N(Phase_Slot::Strain1 + j), c.mv.sder[std::size_t(j)] * tan2 * I, Cw_Role::Gauss2);
    using Shape = Peak_Shape;
    switch (c.code.shape) {
        case Shape::Three_Pseudo_Voigts:
            out.Add(N(Phase_Slot::Shape1), I, Cw_Role::Eta);
            out.Add(N(Phase_Slot::X), I, Cw_Role::W1);
            out.Add(N(Phase_Slot::Y), I, Cw_Role::W2);
            out.Add(N(Phase_Slot::Shp1), I * tn * Rad, Cw_Role::Sep);
            out.Add(N(Phase_Slot::Shp2), I * tn, Cw_Role::W2);
            break;
        case Shape::Pseudo_Voigt:
        case Shape::Axial_Pseudo_Voigt:
            out.Add(N(Phase_Slot::Shape1), I, Cw_Role::Eta);
            out.Add(N(Phase_Slot::X), I * T, Cw_Role::Eta);
            out.Add(N(Phase_Slot::LorStr), I * H, Cw_Role::Eta);
            if (c.code.axial && c.use_asym) {
                out.Add(N(Phase_Slot::Shp1), I, Cw_Role::Asym_SL);
                out.Add(N(Phase_Slot::Shp2), I, Cw_Role::Asym_DL);
            }
            break;
        case Shape::Pearson_VII:
            out.Add(N(Phase_Slot::Shape1), I, Cw_Role::Eta);
            out.Add(N(Phase_Slot::X), 100.0f * I / T, Cw_Role::Eta);
            out.Add(N(Phase_Slot::Y), 10000.0f * I / (T * T), Cw_Role::Eta);
            break;
        case Shape::Split_Pseudo_Voigt:
            out.Add(N(Phase_Slot::U_Rght), I * tan2, Cw_Role::Right2);
            out.Add(N(Phase_Slot::V_Rght), I * tn, Cw_Role::Right2);
            out.Add(N(Phase_Slot::W_Rght), I, Cw_Role::Right2);
            out.Add(N(Phase_Slot::G_Size), I / c.cos2, Cw_Role::Right2);
            for (int j = 0; j < 15; ++j)
                out.Add(N(Phase_Slot::Strain1 + j), c.mv.sder[std::size_t(j)] * tan2 * I, Cw_Role::Right2);
            out.Add(N(Phase_Slot::Shape1), I, Cw_Role::Eta);
            out.Add(N(Phase_Slot::X), I * T, Cw_Role::Eta);
            out.Add(N(Phase_Slot::LorStr), I * H, Cw_Role::Eta);
            out.Add(N(Phase_Slot::Eta_Rght0), I, Cw_Role::Eta_Right);
            out.Add(N(Phase_Slot::X_Rght), I * T, Cw_Role::Eta_Right);
            if (c.Tp <= 90.0f)
                out.Add(N(Phase_Slot::Shp1), I / tan2, Cw_Role::Gauss2);
            else
                out.Add(N(Phase_Slot::Shp2), I / tan2, Cw_Role::Right2);
            break;
        default: break;
    }
}

// The rows of the widths: the Gaussian's U, V, W and size, the shape's,
// and a special reflection's own slots.
[[gnu::always_inline]] inline void Add_Width_Rows(const Cw_Reflection& c, Row& out) {
    const float I = c.I, tan2 = c.tan2, cs = c.cs;
    const int su = c.su, m = c.m;
    const bool tch = c.tch;
    const Job_State& job = c.job;
    const int ph = c.ph, n = c.n;
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };
    out.Add(N(su), I * tan2, Cw_Role::Gauss2);
    out.Add(N(su + 1), I * c.tn, Cw_Role::Gauss2);
    out.Add(N(su + 2), I, Cw_Role::Gauss2);
    out.Add(N(Phase_Slot::G_Size), I / c.cos2, Cw_Role::Gauss2);
    if (tch) Add_Tch_Rows(c, out);
    else Add_Shape_Rows(c, out);
    if (m > 0) {
        out.Add(N(m), I, Cw_Role::Gauss2);
        out.Add(N(m + 2), I, Cw_Role::Position);
        if (tch) {
            out.Add(N(m + 1), I, Cw_Role::Lorentz);
            out.Add(N(m + 3), I * tan2, Cw_Role::Gauss2);
            out.Add(N(m + 4), I / cs, Cw_Role::Lorentz);
        }
    }
}

// The rows of the pattern's and the phase's position terms, with the
// profile's own trigonometry of T, the wavelength and the asymmetry.
[[gnu::always_inline]] inline void Add_Pattern_Rows(const Cw_Reflection& c, Row& out) {
    const float I = c.I, T = c.T, tn = c.tn, tan2t = c.tan2t;
    const bool use_asym = c.use_asym;
    const Job_State& job = c.job;
    const int ph = c.ph, n = c.n;
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };
    const float ct = c.ds ? std::cos(T / Rad) : std::cos(0.5f * T / Rad), st = std::sin(T / Rad);
    out.Add_Shift(Global_Number(job, Global_Slot::Zero, n), I);
    out.Add_Shift(Global_Number(job, Global_Slot::SyCos, n), I * ct);
    out.Add_Shift(Global_Number(job, Global_Slot::SySin, n), I * st);
    if (c.pf.Lambda1 != 0.0f)
        out.Add(Global_Number(job, Global_Slot::Lambda, n), I * Two_Rad * tn / c.pf.Lambda1, Cw_Role::Position);
    if (job.phase.In_Pattern(ph, n).Ph_Shift != 0) {
        out.Add_Shift(N(Phase_Slot::Ph_Zero), I);
        out.Add_Shift(N(Phase_Slot::Ph_SyCos), I * ct);
        out.Add_Shift(N(Phase_Slot::Ph_SySin), I * st);
    }
    if (use_asym) {
        out.Add(N(Phase_Slot::Asym1), -I / tn, Cw_Role::Asy_Fa);
        out.Add(N(Phase_Slot::Asym2), -I / tn, Cw_Role::Asy_Fb);
        out.Add(N(Phase_Slot::Asym3), -I / tan2t, Cw_Role::Asy_Fa);
        out.Add(N(Phase_Slot::Asym4), -I / tan2t, Cw_Role::Asy_Fb);
    }
}

// The intensity factor: F^2 with the derivatives the kernels give, through
// the sample correction, into the row; with no parameters the correction
// alone.
[[gnu::always_inline]] inline void Intensity_Row(Cw_Reflection& c, const Decoded_Reflection& id, Cw_Variant variant, int nparam, Row& out) {
    Job_State& job = c.job;
    thread_local std::vector<float> kernel;
    kernel.assign(std::size_t(std::max(nparam, 1)), 0.0f);
    const Stfac_Caller caller = variant == Cw_Variant::Pseudo_Voigt ? Stfac_Caller::Pseudo_Voigt
                                                                    : Stfac_Caller::Constant_Wavelength;
    const float Q = c.sv.Q;
    const float F2 =
        Reflection_F2(job, caller, {c.k, c.n, c.ph, c.sv.h, {id.h, id.k, id.l}, Q / 4.0f}, kernel, nparam > 0, c.reduced);
    job.work.refl.FF(c.row, c.col) = F2;
    const Hkl3 g{c.sv.h[0], c.sv.h[1], c.sv.h[2]};
    c.I = F2;
    if (nparam == 0) {
        PREF_ORIENT_CW(job, c.n, c.k, c.w, c.ph, Q, Q / 4.0f, g, c.M, c.sn, c.I, 0);
        return;
    }
    // The kernel's row through the sample correction on this thread's copy,
    // so reflections need not wait for one another.
    thread_local std::vector<float> D;
    D.assign(std::size_t(std::min<int>(nparam, int(job.work.param.DERIV.size()))), 0.0f);
    std::copy_n(kernel.begin(), std::min(kernel.size(), D.size()), D.begin());
    PREF_ORIENT_CW(job, c.n, c.k, c.w, c.ph, Q, Q / 4.0f, g, c.M, c.sn, c.I, 1, D);
    for (std::size_t p = 0; p < D.size(); ++p) out.Add(int(p + 1), D[p], Cw_Role::Intensity);
}

}  // namespace

void REFL_WIDTHS_CW(Job_State& job, int k, int n, Width_Result& r) {
    Refl_Widths_Cw_Variant(job, k, n, r, Cw_Variant::General);
}

void Refl_Widths_Cw_Variant(Job_State& job, int k, int n, Width_Result& r, Cw_Variant variant) {
    const bool reduced = variant == Cw_Variant::Reduced;
    Decoded_Reflection id;
    const int ph = Start_Reflection(job, k, n, r, id);
    if (ph == 0) return;
    Cw_Reflection c(job, r, k, n, ph, id.wavelength == 2 ? 2 : 1, reduced);
    // The routine modes 1 and 5 have their codes, the pseudo-Voigt modes the
    // TCH pseudo-Voigt alone.
    const bool served = variant == Cw_Variant::General ? Profile_Code_Valid(c.npr)
                        : reduced                      ? c.code.routine_modes
                                                       : c.code.shape == Peak_Shape::Tch_Pseudo_Voigt;
    if (!served) {
        r.stop = std::string(Illegal_Profile_Text);
        return;
    }
    if (c.pf.Nor < 0 || c.pf.Nor > 3) {
        r.stop = " Illegal value of NORI  ";
        return;
    }
    Read_Width_Slots(c);
    if (!Bragg_Angle(c, id)) return;
    const float Hlay = Layer_Width(c);
    std::optional<Microstructure_Model> own;
    c.micro = &Phase_Micro(job, ph, n, own);
    if (!reduced && !Micro_Of_Metric(*c.micro, k, c.w, c.sv, c.tn, c.M, c.mv)) {
        r.stop = std::string(Strain_Reflections_Text);
        return;
    }
    c.X = c.P(Phase_Slot::X);
    c.Y = c.P(Phase_Slot::Y);
    c.xi = c.P(Phase_Slot::LorStr);
    c.hss = std::sqrt(std::fabs(c.mv.S));
    c.Ue = c.U + c.mv.S;
    if (c.tch) {
        r.HSS = c.hss;
        c.Xe = c.X + c.xi * c.hss;
        c.Ye = c.Y + c.s[4] + c.mv.L;
        c.Ue = c.U + c.s[3] + c.mv.S * (1.0f - c.xi) * (1.0f - c.xi);
    }
    Peak_Angle(c);
    if (!Peak_Widths(c, Hlay)) return;

    // The intensity and the derivatives the kernels and the sample
    // correction give, then intensity times the derivative of the quantity
    // each parameter acts on.
    const int nparam = std::max(0, job.codes.NUM_LSQ_PARAMS);
    Row out{r, nparam, c.lp_slope};
    if (c.HG2 < 0.0f) out.Hold(Cw_Role::Gauss2);
    if (c.hl_held) out.Hold(Cw_Role::Lorentz);
    Intensity_Row(c, id, variant, nparam, out);
    if (nparam > 0) {
        const float scale = c.P(Phase_Slot::Scale);
        if (scale != 0.0f) out.Add(c.N(Phase_Slot::Scale), c.I / scale, Cw_Role::Intensity);
        Add_Position_Rows(c, out);
        Add_Width_Rows(c, out);
        Add_Pattern_Rows(c, out);
    }
    r.lorentz_moves = out.Moves_Lorentzian_Share();
    r.computed = true;
    Mark_Lane(job, k, n, r);
}

}  // namespace Korvel
