// The profile and phase parameters of one phase in one pattern after a
// cycle: the 1800 slots moved by the slot rule, the impossible values
// repaired, then the propagation vectors, the cell and the listings.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "cycle/step_ranges.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_crystal.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {

namespace {

void Listing_Line(Job_State& job, const char* text) { job.run.Out(7) << text << '\n'; }

// A repair by the table of checks: the value, its deviation, the warning.
struct Slot_Check {
    int slot;
    const char* text;
};

constexpr Slot_Check Npr_Checks[] = {
    {15, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"},
    {33, " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2"},
    {16, " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2"},
};

// A step that would multiply a positive parameter measured by its ratio
// (extinction, absorption) by more than this (or take it to 0 or below) is
// taken to this factor of its previous value (or to its inverse).
constexpr float Ratio_Far = 10.0f;

// The name of slot k of a phase when it is such a parameter (nullptr
// otherwise). They act through a factor whose linear model is good only
// within a small range: the parameter of the one-parameter extinction model
// (ext_model 1) and the domain radius r and mosaic spread g of the
// two-parameter ones (2 and 3) of an integrated-intensity phase; of a
// time-of-flight pattern, the extinction x of its Bragg and Laue parts and
// the absorption coefficients, which multiply the wavelength in mu. The
// March-Dollase parameters have a rule of their own (Keep_In_Step_Range).
const char* Ratio_Parameter(int ext_model, int k, const Pattern_Entry& pat) {
    if (ext_model == 1 && k == Phase_Slot::Ext(1)) return "Extinction parameter";
    if ((ext_model == 2 || ext_model == 3) && k == Phase_Slot::Ext(1)) return "Extinction parameter r";
    if ((ext_model == 2 || ext_model == 3) && k == Phase_Slot::Ext(2)) return "Extinction parameter g";
    if (pat.Uni != 1 || ext_model != 0) return nullptr;
    if (k == Phase_Slot::ExtTOF) return "Extinction parameter";
    if (k == Phase_Slot::TOF_Abs1 && pat.Iabscor >= 1 && pat.Iabscor <= 4) return "Absorption parameter";
    if (k == Phase_Slot::TOF_Abs2 && pat.Iabscor == 1) return "Absorption parameter";
    return nullptr;
}

// The step of a parameter stopped at `value`: the shift taken and the
// warning on the screen and in the listing.
bool Stopped_At(Job_State& job, const std::string& text, float before, float value, float& shift) {
    shift = value - before;
    WRITE_MESSAGE(job, text);
    Listing_Line(job, text.c_str());
    return true;
}

// From the flat side of such a factor, where the linear model asks for far
// more than the curve gives, a step may go through zero, or multiply the
// value by orders of magnitude (an extinction g from 1E-3 to 2.4, 31000 and
// 3E17, one run after the other, each exit 0): it stops at Ratio_Far times
// its previous value, or at half of it on the way to zero (shift made the
// one taken), and the multiplier, which also scales the parameter's
// deviation, is left as it is. `before` is the value before the step (a
// step of 3E8 on 10 leaves no trace of the 10 in single precision). Returns
// whether it stopped.
bool Keep_Ratio_In_Range(Job_State& job, const char* name, float before, float& value, float& shift) {
    if (!name || !(before > 0.0f)) return false;
    std::string text;
    if (!(value > 0.0f)) {
        value = 0.5f * before;
        text = std::string(" WARNING, ") + name + " <= 0, fixed to half its previous value";
    } else if (value > Ratio_Far * before) {
        value = Ratio_Far * before;
        text = std::string(" WARNING, ") + name + " would grow beyond ten times its previous value, fixed to ten times it";
    } else {
        return false;
    }
    return Stopped_At(job, text, before, value, shift);
}

// A step that takes a March-Dollase parameter G1, S_L or D_L beyond twice
// or half its value (Slot_Step_Range) stops there (shift made the one taken,
// the multiplier left); the cycle's step holds it at the end of its range
// (nearer for a cubic G1 the data do not determine) and solves the others
// again, so this stops only what the step's later cuts did not (a step cut
// for a scale far off). Returns whether it stopped the step.
bool Keep_In_Step_Range(Job_State& job, int k, const Step_Range& g, float before, float& value, float& shift) {
    if (!g.limited || g.Holds(value)) return false;
    value = value > g.high ? g.high : g.low;
    const char* const name = k == Phase_Slot::Shp1   ? "Asymmetry parameter S_L"
                             : k == Phase_Slot::Shp2 ? "Asymmetry parameter D_L"
                                                     : "M-D Pref. Or. parameter";
    return Stopped_At(job, std::string(" WARNING, ") + name + " would go beyond twice or half its previous value, stopped there",
                      before, value, shift);
}

// The checks of refined slot k right after its shift: the warning of a
// repaired value (value and sigma replaced), none when the value stands.
const char* Slot_Repair(int k, int npr, const Pattern_Entry& pat, float& value, float& sigma, float shift) {
    const char* text = nullptr;
    if (Profile_Of(npr).positive_xy && value < 0.0f) {
        for (const auto& c : Npr_Checks)
            if (c.slot == k) {
                text = c.text;
                value = Positive_Width_Floor(k);
                sigma = 1.0f;
            }
    }
    if (!text && pat.Uni == 1 && value < 0.0f) {
        if (k == 41 && pat.Iabscor == 4) {
            text = " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2";
            value = 0.0001f;
            sigma = 1.0f;
        } else if ((k == 47 || k == 4) && pat.Res == 0) {
            text = k == 47
                       ? " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2"
                       : " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2";
            value -= shift;
            sigma = 0.0f;
        }
    }
    return text;
}

// The number a scale-factor slot is reported by.

int Scale_Number(int slot) { return slot <= 5 ? slot : slot == 12 ? 6 : slot; }

}  // namespace

void UPDATE_PROFILE_SLOTS(Job_State& job, Update_Cycle& uc, Profile_Slots& ps, int n, int p) {
    const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
    const int npr = job.phase.In_Pattern(p, n).Npr;
    const int ext_model = std::abs(job.phase.In_Pattern(p, n).Irf) == 4 || job.kvc.Cry == 4
                              ? job.crystal.phase[std::size_t(p - 1)].Ext_Model
                              : 0;
    const float r = job.kvc.R_pr;
    auto& pp = job.phase_params;
    auto& pa = job.work.param;
    for (int k = 1; k <= MPAR; ++k) {
        const std::size_t s = Phase_Params::Index(p, k, n);
        const int num = pp.number[s];
        if (num <= 0) {
            ps.sigma[std::size_t(k - 1)] = ps.shift[std::size_t(k - 1)] = 0.0f;
            continue;
        }
        float& value = pp.value[s];
        const float m = pp.code[s];
        const bool records =
            m > 0.0f && std::size_t(num) < uc.recorded.size() && !uc.recorded[std::size_t(num)];
        const float before = value;
        Slot_Change c = Update_Slot(job, uc, value, num, m, r);
        float sigma = c.sigma;
        const bool limited = Keep_Ratio_In_Range(job, Ratio_Parameter(ext_model, k, pat), before, value, c.shift) ||
                             Keep_In_Step_Range(job, k, Slot_Step_Range(job, p, n, k, before), before, value, c.shift);
        if (limited && records) {
            pa.VALX(std::size_t(num)) = value;
            pa.DVX(std::size_t(num - 1)) = c.shift;
        }
        // Limited or not, an impossible value is repaired, and what is
        // recorded is the repaired value.
        if (const char* text = Slot_Repair(k, npr, pat, value, sigma, c.shift)) {
            Mark_Halved(uc, pp.code[s], num);
            WRITE_MESSAGE(job, text);
            Listing_Line(job, text);
            if (records) {
                pa.VALX(std::size_t(num)) = value;
                pa.SVALX(std::size_t(num)) = sigma;
            }
        }
        ps.sigma[std::size_t(k - 1)] = sigma;
        ps.shift[std::size_t(k - 1)] = c.shift;
    }
}

void Set_Profile_Slot(Job_State& job, Update_Cycle& uc, int n, int p, int k, float v, bool halve) {
    auto& pp = job.phase_params;
    auto& pa = job.work.param;
    const std::size_t s = Phase_Params::Index(p, k, n);
    const int num = pp.number[s];
    if (num > 0 && pp.code[s] > 0.0f && std::size_t(num) < pa.VALX.size()) {
        if (std::size_t(num - 1) < pa.DVX.size()) pa.DVX(std::size_t(num - 1)) += v - pp.value[s];
        pa.VALX(std::size_t(num)) = v;
    }
    pp.value[s] = v;
    if (halve) Mark_Halved(uc, pp.code[s], num);
}

void REPAIR_PROFILE_PARAMETERS(Job_State& job, Update_Cycle& uc, int n, int p) {
    const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
    auto& pp = job.phase_params;
    // Replaces the value of slot k and records it for its parameter.
    const auto Repair = [&](int k, float v) { Set_Profile_Slot(job, uc, n, p, k, v, true); };
    const auto V = [&](int k) { return pp.value[Phase_Params::Index(p, k, n)]; };
    const char* fixing_scale =
        " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts";
    const char* scale_line = " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2";

    if (std::abs(job.phase.In_Pattern(p, n).Irf) == 4) {
        for (int k : Scale_Factor_Slots) {
            if (V(k) >= 0.0f) continue;
            Repair(k, 1.0e-10f);
            WRITE_MESSAGE_VALUES(job, " WARNING, Negative Scale factor number:", Scale_Number(k), 0.0f, 1);
            WRITE_MESSAGE(job, fixing_scale);
            Listing_Line(job, scale_line);
        }
        return;
    }
    if (V(Phase_Slot::Scale) < 0.0f) {
        Repair(1, 1.0e-10f);
        WRITE_MESSAGE_VALUES(job, " WARNING, Negative Scale factor for phase:", p, 0.0f, 1);
        WRITE_MESSAGE(job, fixing_scale);
        Listing_Line(job, scale_line);
    }
    if (pat.Uni == 1) {
        if (V(Phase_Slot::ExtTOF) < 0.0f) {
            Repair(17, 0.0001f);
            WRITE_MESSAGE_VALUES(job, " WARNING, Negative Extinction for phase:", p, 0.0f, 1);
            WRITE_MESSAGE(
                job, " Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of shifts");
            Listing_Line(job, " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
        }
        if (pat.Iabscor == 4 && V(Phase_Slot::TOF_Abs1) < 0.0f) {
            Repair(41, 0.0001f);
            WRITE_MESSAGE(job,
                          " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
            Listing_Line(job, " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
        }
    }
    const auto Both = [&](int k, float v, const char* text) {
        Repair(k, v);
        WRITE_MESSAGE(job, text);
        Listing_Line(job, text);
    };
    if (V(Phase_Slot::Or2) < 0.0f)
        Both(13, 0.0f, " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2");
    if (V(Phase_Slot::Or2) > 1.0f)
        Both(13, 1.0f, " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2");
    if (pat.Nor == 1 && V(Phase_Slot::Or1) < 0.0f)
        Both(12, 1.0f, " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2");
}

void HALVE_REPAIRED_MULTIPLIERS(Job_State& job, Update_Cycle& uc) {
    for (int n : uc.halved) Halve_Multipliers(job, n);
    uc.halved.clear();
}

bool Has_Microstructure_Blocks(const Job_State& job, const Update_Cycle& uc, int n, int p) {
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const auto& pp = job.phase.In_Pattern(p, n);
    const auto& pr = job.profile.phase[std::size_t(p - 1)];
    const int nor = job.patt.pattern[std::size_t(n - 1)].Nor;
    const int strain = pr.Strain_Model, size = pr.Size_Model;
    return pp.Ph_Shift != 0 || nor == 2 || nor == 3 || f.Sol != 0 || (f.Str == 0 && strain > 8) ||
           (size >= -9 && size <= -2) || size >= 15 || f.Str == 1 || f.Str == 3 || f.Str == 4 ||
           (strain != 0 && Profile_Of(pp.Npr).lorentzian_strain) || f.Str == 2 || (pp.Nsp_Ref != 0 && uc.list_flag);
}

void NEW_PROFILE_PARAMETERS(Job_State& job, Update_Cycle& uc, int n, int p) {
    Profile_Slots ps;
    UPDATE_PROFILE_SLOTS(job, uc, ps, n, p);
    if (n == 1 && job.phase.phase[std::size_t(p - 1)].Furth > 0) UPDATE_FURTHER_PARAMETERS(job, uc, ps, p);
    WRITE_PROFILE_HEADING(job, uc, n, p);
    REPAIR_PROFILE_PARAMETERS(job, uc, n, p);
    UPDATE_PROPAGATION_VECTORS(job, uc, ps, p);
    UPDATE_CELL(job, uc, ps, n, p);
    WRITE_PROFILE_LISTING(job, uc, ps, n, p);
    WRITE_PROFILE_SUMMARY(job, uc, ps, n, p);
    if (Has_Microstructure_Blocks(job, uc, n, p)) UPDATE_MICROSTRUCTURE(job, uc, ps, n, p);
}

}  // namespace Korvel
