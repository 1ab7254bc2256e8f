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
        if (held & (std::uint32_t(1) << unsigned(role))) return;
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
    id = Decode_Reflection(job.work.refl.IREFS(std::size_t(k - 1), std::size_t(n - 1)));
    const int ph = id.phase;
    return ph >= 1 && ph <= NPHT && job.phase.In_Pattern(ph, n).Contribution != 0 ? ph : 0;
}

bool Reflection_Microstructure(const Job_State& job, int ph, int n, int k, int kind, const Scattering_Vector& sv,
                               float shift_arg, const Microstructure_Model& micro, Micro_Values& mv) {
    static_assert(N_Micro_Derivatives == 21);
    const Metric3 M = Phase_Metric(job, ph, n);
    const LTCX_Math::Mat3<float> Mu{{{M[0][0], M[0][1], M[0][2]}, {0.0f, M[1][1], M[1][2]}, {0.0f, 0.0f, M[2][2]}}};
    const float H1 = sv.h[0], H2 = sv.h[1], H3 = sv.h[2];
    if (!STRAIN(micro, k, H1, H2, H3, mv.S, sv.Q, Mu, mv.sder.data())) return false;
    SIZE_BROADENING(micro, k, kind, H1, H2, H3, mv.L, sv.Q, Mu, mv.zder.data(), sv.v);
    HKL_SHIFTS(micro, k, kind, H1, H2, H3, shift_arg, mv.shift, sv.Q, Mu, mv.shder.data());
    return true;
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

}  // namespace

void REFL_WIDTHS_CW(Job_State& job, int k, int n, Width_Result& r) {
    Refl_Widths_Cw_Variant(job, k, n, r, Cw_Variant::General);
}

void Refl_Widths_Cw_Variant(Job_State& job, int k, int n, Width_Result& r, Cw_Variant variant) {
    const bool reduced = variant == Cw_Variant::Reduced;
    Decoded_Reflection id;
    const int ph = Start_Reflection(job, k, n, r, id);
    if (ph == 0) return;
    const int w = id.wavelength == 2 ? 2 : 1;
    const std::size_t row = std::size_t(k - 1), col = std::size_t(n - 1);
    auto& refl = job.work.refl;
    const Pattern_Entry& pf = Pattern(job, n);
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const int npr = job.phase.In_Pattern(ph, n).Npr;
    const Profile_Code& code = Profile_Of(npr);
    const bool tch = code.width == Width_Rule::Tch, split = code.width == Width_Rule::Split;
    // The routine modes 1 and 5 have their codes, the pseudo-Voigt modes the
    // TCH pseudo-Voigt alone.
    const bool served = variant == Cw_Variant::General ? Profile_Code_Valid(npr)
                        : reduced                      ? code.routine_modes
                                                       : code.shape == Peak_Shape::Tch_Pseudo_Voigt;
    if (!served) {
        r.stop = std::string(Illegal_Profile_Text);
        return;
    }
    if (pf.Nor < 0 || pf.Nor > 3) {
        r.stop = " Illegal value of NORI  ";
        return;
    }
    auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };

    const Metric3 M = Phase_Metric(job, ph, n);
    const float cA = P(Phase_Slot::Cell_A), cB = P(Phase_Slot::Cell_B), cC = P(Phase_Slot::Cell_C);
    // The width slots: U, V, W, or U2, V2, W2 for the second wavelength of a
    // pattern whose ratio was given negative.
    const int su = w == 2 && pf.Ratio_Sign == 1 ? Phase_Slot::U_Lam2 : Phase_Slot::U;
    const float U = P(su), V = P(su + 1), W = P(su + 2), IG = P(Phase_Slot::G_Size);
    int m = 0;
    std::array<float, 5> s{};
    // Modes 1 and 5 have no special reflections, propagation vectors or
    // microstructure. They take the resolution file's Gaussian term as the
    // other modes do: without it a pattern whose widths come from its
    // resolution file would have none in the routine modes.
    if (!reduced && refl.SPEC_REF(row, col) != 0) {
        m = refl.ICOD(row, col);
        for (int j = 0; j < 5; ++j) s[std::size_t(j)] = P(m + j);
    }
    const Scattering_Vector sv = Reflection_Vector(job, ph, n, k, {id.h, id.k, id.l}, !reduced);
    const int v = sv.v;
    const std::array<float, 3> h = sv.h;
    const float H1 = h[0], H2 = h[1], H3 = h[2];
    const float Q = sv.Q;
    const float lam = w == 2 ? pf.Lambda2 : pf.Lambda1;
    const float sin2 = Q * lam * lam / 4.0f;
    // Beyond the wavelength limit (or a degenerate metric) the reflection
    // takes no part in this cycle.
    if (!(sin2 > 0.0f) || sin2 > 1.0f || !(Q > 0.0f)) return;
    const float d = std::sqrt(1.0f / Q);
    const float cos2 = 1.0f - sin2;
    const float tan2 = sin2 / std::max(cos2, 1.0e-30f);
    const float tn = std::sqrt(tan2), cs = std::sqrt(cos2), sn = std::sqrt(sin2);
    const float theta = std::atan(tn);
    const float sin2t = 2.0f * sn * cs, cos2t = cos2 - sin2;
    const float tan2t = sin2t / cos2t;
    r.TANN = tn;
    r.TANN2 = tan2t;

    // Layer broadening of the phase's layer axis.
    float t = 0.0f;
    auto nint = [](float x) { return int(std::lround(x)); };
    switch (pe.Layer_Axis) {
        case 1: if (!(nint(H2) == 0 && nint(H3) == 0)) t = H1 * cA * d; break;
        case 2: if (!(nint(H1) == 0 && nint(H3) == 0)) t = H2 * cB * d; break;
        case 3: if (!(nint(H2) == 0 && nint(H1) == 0)) t = H3 * cC * d; break;
        default: break;
    }
    const float Hlay = lam * Two_Rad * t / cs;

    std::optional<Microstructure_Model> own;
    const Microstructure_Model& micro = Phase_Micro(job, ph, n, own);
    const LTCX_Math::Mat3<float> Mu{{{M[0][0], M[0][1], M[0][2]}, {0.0f, M[1][1], M[1][2]}, {0.0f, 0.0f, M[2][2]}}};
    std::array<float, N_Micro_Derivatives> sder{}, zder{}, shder{};
    float S = 0.0f, Z = 0.0f, dT = 0.0f;
    if (!reduced) {
        if (!STRAIN(micro, k, H1, H2, H3, S, Q, Mu, sder.data())) {
            r.stop = std::string(Strain_Reflections_Text);
            return;
        }
        SIZE_BROADENING(micro, k, w, H1, H2, H3, Z, Q, Mu, zder.data(), v);
    }

    const float X = P(Phase_Slot::X), Y = P(Phase_Slot::Y), xi = P(Phase_Slot::LorStr);
    const float hss = std::sqrt(std::fabs(S));
    float Ue = U + S, Xe = 0.0f, Ye = 0.0f;
    if (tch) {
        r.HSS = hss;
        Xe = X + xi * hss;
        Ye = Y + s[4] + Z;
        Ue = U + s[3] + S * (1.0f - xi) * (1.0f - xi);
    }
    if (!reduced) HKL_SHIFTS(micro, k, w, H1, H2, H3, tn, dT, Q, Mu, shder.data());
    const float T = 2.0f * theta * Rad + dT + s[2];
    // The Lorentz-polarisation factor in the intensity factor was taken at
    // the position of the previous pass: it follows the peak as the cell
    // and the shifts move it, or a refined cell would leave an error of
    // (2 - tan^2 theta) times its relative change in every intensity.
    // (2theta patterns only: the intensity factor of the other axes is not
    // a function of this T.)
    const float T_before = refl.REFS(row, 1, col);
    const float lp = pf.Uni == 0 ? Lp_At(job, ph, n, w, T) : 0.0f;
    if (lp > 0.0f && T_before > 0.0f && T_before != T) {
        const float before = Lp_At(job, ph, n, w, T_before);
        if (before > 0.0f && std::isfinite(lp / before)) refl.REFS(row, 2, col) *= lp / before;
    }
    float lp_slope = 0.0f;
    if (lp > 0.0f) {
        constexpr float dT = 0.01f;   // degrees; LP is smooth on this scale
        lp_slope = (Lp_At(job, ph, n, w, T + dT) - Lp_At(job, ph, n, w, T - dT)) / (2.0f * dT * lp);
        if (!std::isfinite(lp_slope)) lp_slope = 0.0f;
    }
    refl.REFS(row, 1, col) = T;
    r.phase = ph;
    r.position = Peak_Position(job, ph, n, T);
    refl.REFS(row, 3, col) = d;
    const bool use_asym = T <= pf.AsyLim;
    const bool ds = pf.Debye_Scherrer;
    const float c_t = ds ? cos2t : cs;

    float HG2 = Ue * tan2 + V * tn + W + IG / cos2 + refl.GGI(row, col) + s[0] + Hlay * Hlay;
    const float SL = P(Phase_Slot::Shp1), DL = P(Phase_Slot::Shp2);
    const float Tp =
        T + Global(job, Global_Slot::SyCos, n) * c_t + Global(job, Global_Slot::SySin, n) * sin2t;
    if (split && Tp <= 90.0f) HG2 += SL / tan2;
    float HG;
    bool hl_held = false;
    if (HG2 < 0.0f) {
        r.neg_gauss = true;
        HG = 1.0e-10f;
        r.listing += std::string(Neg_Gauss_Text) + Fmt_F(T, 8, 3) + " for phase no. " + Fmt_I(ph, 4) +
                     " -> Fixing to HG=1.0e-10\n";
    } else {
        HG = std::sqrt(HG2);
    }
    refl.HALFG(row, col) = HG;
    float H = HG;
    float HL = 0.0f;
    if (tch) {
        HL = s[1] + refl.CCI(row, col) + Xe * tn + Ye / cs;
        if (HL < 0.0f) {
            HL = 1.0e-10f;
            hl_held = true;
            r.neg_lorentz = true;
            r.listing += std::string(Neg_Lorentz_Text) + Fmt_F(T, 8, 3) + " for phase no. " + Fmt_I(ph, 4) +
                         " -> Fixing to HL=1.0e-10\n";
        }
        refl.HALFL(row, col) = HL;
        float eta = 0.0f;
        TCH_FWHM_ETA(HG, HL, H, eta);
        refl.GAM(row, col) = eta;
        TCH_DERIVATIVES(HG, HL, H, r.tch[0], r.tch[1], r.tch[2], r.tch[3]);
        r.tch_set = true;
    }
    if (split) {
        // The right half takes the resolution file's Gaussian term as the
        // left does: without it the half is one point wide when the
        // instrument's widths come from the file.
        float HR2 = IG / cos2 + tn * ((S + P(Phase_Slot::U_Rght)) * tn + P(Phase_Slot::V_Rght)) +
                    P(Phase_Slot::W_Rght) + refl.GGI(row, col);
        if (Tp > 90.0f) HR2 += DL / tan2;
        refl.HALFL(row, col) = HR2 < 0.0f ? 1.0e-10f : std::sqrt(HR2);
    }
    refl.REFS(row, 0, col) = H;
    // Pearson VII: a shape value that the normalisation refuses stops the
    // run before any point.
    if (code.shape == Peak_Shape::Pearson_VII) {
        const float mp = P(Phase_Slot::Shape1) + 100.0f * X / T + 10000.0f * Y / (T * T);
        if (!(mp >= 0.6f)) {
            r.listing += PV7_M_Listing(mp);
            r.stop = std::string(PV7_M_Stop_Text);
            return;
        }
    }

    // The intensity and the derivatives the kernels and the sample
    // correction give.
    const int nparam = std::max(0, job.codes.NUM_LSQ_PARAMS);
    thread_local std::vector<float> kernel;
    kernel.assign(std::size_t(std::max(nparam, 1)), 0.0f);
    const Stfac_Caller caller = variant == Cw_Variant::Pseudo_Voigt ? Stfac_Caller::Pseudo_Voigt
                                                                    : Stfac_Caller::Constant_Wavelength;
    float F2 = Reflection_F2(job, caller, {k, n, ph, h, {id.h, id.k, id.l}, Q / 4.0f}, kernel, nparam > 0, reduced);
    refl.FF(row, col) = F2;
    const Hkl3 g{H1, H2, H3};
    float I = F2;
    Row out{r, nparam, lp_slope};
    if (HG2 < 0.0f) out.Hold(Cw_Role::Gauss2);
    if (hl_held) out.Hold(Cw_Role::Lorentz);
    if (nparam == 0) {
        PREF_ORIENT_CW(job, n, k, w, ph, Q, Q / 4.0f, g, M, sn, I, 0);
        r.computed = true;
        Mark_Lane(job, k, n, r);
        return;
    }
    {
        // The kernel's row through the sample correction on this thread's
        // copy, so reflections need not wait for one another.
        thread_local std::vector<float> D;
        D.assign(std::size_t(std::min<int>(nparam, int(job.work.param.DERIV.size()))), 0.0f);
        std::copy_n(kernel.begin(), std::min(kernel.size(), D.size()), D.begin());
        PREF_ORIENT_CW(job, n, k, w, ph, Q, Q / 4.0f, g, M, sn, I, 1, D);
        for (std::size_t p = 0; p < D.size(); ++p) out.Add(int(p + 1), D[p], Cw_Role::Intensity);
    }

    // Step 21: intensity times the derivative of the quantity each
    // parameter acts on.
    const float scale = P(Phase_Slot::Scale);
    if (scale != 0.0f) out.Add(N(Phase_Slot::Scale), I / scale, Cw_Role::Intensity);
    if (!reduced && micro.ModS != 0) {
        for (int j = 0; j < 3; ++j)
            out.Add(N(Phase_Slot::Shift1 + j), shder[std::size_t(j)] * I, Cw_Role::Position);
        for (int j = 0; j < 21; ++j)
            out.Add(N(Phase_Slot::Shf1 + j), shder[std::size_t(j)] * I, Cw_Role::Position);
    }
    const float f = I * Rad * lam * lam / (4.0f * sn * cs);   // dT/dQ
    out.Add(N(Phase_Slot::Cell_A), f * H1 * H1, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_B), f * H2 * H2, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_C), f * H3 * H3, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_D), f * H2 * H3, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_E), f * H1 * H3, Cw_Role::Position);
    out.Add(N(Phase_Slot::Cell_F), f * H1 * H2, Cw_Role::Position);
    Kvec_Gradient(job, ph, n, sv, [&](int p, float q) { out.Add(p, q * f, Cw_Role::Position); });
    // The Gaussian width and its second-wavelength twin.
    out.Add(N(su), I * tan2, Cw_Role::Gauss2);
    out.Add(N(su + 1), I * tn, Cw_Role::Gauss2);
    out.Add(N(su + 2), I, Cw_Role::Gauss2);
    out.Add(N(Phase_Slot::G_Size), I / cos2, Cw_Role::Gauss2);
    if (tch) {
        // The strain splits between the widths by LorStr.
        const float sg = S >= 0.0f ? 1.0f : -1.0f;
        const float gq = (1.0f - xi) * (1.0f - xi) * tan2;
        const float lq = hss > 0.0f ? xi * tn * sg * 0.5f / hss : 0.0f;
        for (int j = 0; j < 15; ++j) {
            out.Add(N(Phase_Slot::Strain1 + j), sder[std::size_t(j)] * gq * I, Cw_Role::Gauss2);
            out.Add(N(Phase_Slot::Strain1 + j), sder[std::size_t(j)] * lq * I, Cw_Role::Lorentz);
        }
        out.Add(N(Phase_Slot::LorStr), -2.0f * (1.0f - xi) * S * tan2 * I, Cw_Role::Gauss2);
        out.Add(N(Phase_Slot::LorStr), tn * hss * I, Cw_Role::Lorentz);
        out.Add(N(Phase_Slot::X), tn * I, Cw_Role::Lorentz);
        out.Add(N(Phase_Slot::Y), I / cs, Cw_Role::Lorentz);
        if (!reduced && (micro.Size_Model != 0 || micro.Str == 2 || micro.Str == 3))
            for (int j = 0; j < 9; ++j)
                out.Add(N(Phase_Slot::L_Size + j), zder[std::size_t(j)] * I / cs, Cw_Role::Lorentz);
        if (use_asym) {
            out.Add(N(Phase_Slot::Shp1), I, Cw_Role::Asym_SL);
            out.Add(N(Phase_Slot::Shp2), I, Cw_Role::Asym_DL);
        }
    } else {
        for (int j = 0; j < 15; ++j)
            out.Add(N(Phase_Slot::Strain1 + j), sder[std::size_t(j)] * tan2 * I, Cw_Role::Gauss2);
        const float H_ = H;
        // The shape's own parameters.
        using Shape = Peak_Shape;
        switch (code.shape) {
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
                out.Add(N(Phase_Slot::LorStr), I * H_, Cw_Role::Eta);
                if (code.axial && use_asym) {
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
                out.Add(N(Phase_Slot::G_Size), I / cos2, Cw_Role::Right2);
                for (int j = 0; j < 15; ++j)
                    out.Add(N(Phase_Slot::Strain1 + j), sder[std::size_t(j)] * tan2 * I, Cw_Role::Right2);
                out.Add(N(Phase_Slot::Shape1), I, Cw_Role::Eta);
                out.Add(N(Phase_Slot::X), I * T, Cw_Role::Eta);
                out.Add(N(Phase_Slot::LorStr), I * H_, Cw_Role::Eta);
                out.Add(N(Phase_Slot::Eta_Rght0), I, Cw_Role::Eta_Right);
                out.Add(N(Phase_Slot::X_Rght), I * T, Cw_Role::Eta_Right);
                if (Tp <= 90.0f)
                    out.Add(N(Phase_Slot::Shp1), I / tan2, Cw_Role::Gauss2);
                else
                    out.Add(N(Phase_Slot::Shp2), I / tan2, Cw_Role::Right2);
                break;
            default: break;
        }
    }
    if (m > 0) {
        out.Add(N(m), I, Cw_Role::Gauss2);
        out.Add(N(m + 2), I, Cw_Role::Position);
        if (tch) {
            out.Add(N(m + 1), I, Cw_Role::Lorentz);
            out.Add(N(m + 3), I * tan2, Cw_Role::Gauss2);
            out.Add(N(m + 4), I / cs, Cw_Role::Lorentz);
        }
    }
    // The pattern's position terms, with the profile's own trigonometry of T.
    const float ct = ds ? std::cos(T / Rad) : std::cos(0.5f * T / Rad), st = std::sin(T / Rad);
    out.Add_Shift(Global_Number(job, Global_Slot::Zero, n), I);
    out.Add_Shift(Global_Number(job, Global_Slot::SyCos, n), I * ct);
    out.Add_Shift(Global_Number(job, Global_Slot::SySin, n), I * st);
    if (pf.Lambda1 != 0.0f)
        out.Add(Global_Number(job, Global_Slot::Lambda, n), I * Two_Rad * tn / pf.Lambda1, Cw_Role::Position);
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
    r.computed = true;
    Mark_Lane(job, k, n, r);
}

}  // namespace Korvel
