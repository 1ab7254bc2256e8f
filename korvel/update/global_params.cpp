// The global parameters of a pattern after a cycle: every one of its slots
// moved, refined wavelengths and instrument constants copied where the
// profile calculation reads them, impossible microabsorption values
// repaired, the pattern's lines of the listing, summary and keyword file,
// and its reliability factors.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "setup/pattern_globals.hpp"
#include "setup/setup.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "update/global_lines.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Takes back this cycle's shift of slot k and halves its multiplier, with
// those of every slot tied to the same parameter; the parameter records the
// value it is left with. The shift is taken back once only, however many
// tests the slot fails, and is listed as 0.
void Restore_Slot(Job_State& job, Update_Cycle& uc, int pattern, int k, Global_Changes& g) {
    const std::size_t ix = Pattern_Globals::Index(k, pattern);
    auto& gl = job.globals;
    const int n = gl.number[ix];
    gl.value[ix] -= g.Shift(k);
    g.shift[std::size_t(k - 1)] = 0.0f;
    // Tied slots are halved together once the cycle's shifts are all applied,
    // so a later pattern's slot of the same parameter still moves by its full multiplier.
    // Each repair halves once more, as its warning says.
    if (n > 0)
        uc.halved.push_back(n);
    else
        gl.code[ix] *= 0.5f;
    if (g.recorded_here[std::size_t(k - 1)]) {
        job.work.param.VALX(std::size_t(n)) = gl.value[ix];
        job.work.param.DVX(std::size_t(n - 1)) = 0.0f;
    }
}

void Repair_Microabsorption(Job_State& job, Update_Cycle& uc, int pattern, Global_Changes& g) {
    std::ostream& out = job.run.Out(7);
    const Global_Values v{job, pattern, g};
    if (v.V(Global_Slot::P0_Mabs) > 1.0f) {
        Restore_Slot(job, uc, pattern, 10, g);
        WRITE_MESSAGE(job, " Warning! Microabsorption parameter P0 > 1, fixed to previous value !");
        out << "\n ----> Warning! Microabsorption parameter P0 >1 !\n"
            << "       Program is fixing P0 to previous value (s.d. unreliable)\n";
    }
    // One slot per cycle: a second negative one is taken back next cycle.
    for (int k = 10; k <= 12; ++k) {
        if (!(v.V(k) < 0.0f)) continue;
        Restore_Slot(job, uc, pattern, k, g);
        WRITE_MESSAGE(job, " Warning! Some microabsorption parameter < 0");
        WRITE_MESSAGE(job, " Program is fixing such parameters to previous values! ");
        out << "\n ----> Warning! Some microabsorption parameter is negative!\n"
            << "    Program is fixing such parameters to previous values (s.d. unreliables)\n";
        break;
    }
}

// The two constants of the abscissa (dtt1, dtt2 or StE1, StE2): their lines,
// then the effective values the profile routines read.
void Abscissa_Constants(Job_State& job, const Update_Cycle& uc, int pattern, const Global_Values& v,
                        const char* first, const char* second, int w, int d) {
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    const Irf_Entry& irf = job.irf.pattern[std::size_t(pattern - 1)];
    if (uc.list_flag) out << '\n' << first << v.VSD(2, w, d) << '\n' << second << v.VSD(3, w, d) << '\n';
    if (uc.summary_flag) sum << '\n' << first << v.VS(2, w, d) << '\n' << second << v.VS(3, w, d) << '\n';
    p.Dtt1_Eff = v.V(Global_Slot::Dtt1) + irf.Dtt1_i;
    p.Dtt2_Eff = v.V(Global_Slot::Dtt2) + irf.Dtt2_i;
}

void Time_Of_Flight_Constants(Job_State& job, const Update_Cycle& uc, int pattern, const Global_Values& v) {
    Abscissa_Constants(job, uc, pattern, v, " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):",
                       " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):", 10, 2);
    Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    if (Profile_Of(p.Npr).rise_decay != Rise_Decay::Crossover) return;
    const char* labels[5] = {" => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
                             " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
                             " => T.O.F.- Width of cross-over in  dsp :"};
    if (uc.list_flag)
        for (int k = 4; k <= 8; ++k) job.run.Out(7) << labels[k - 4] << v.VSD(k, 10, 4) << '\n';
    if (uc.summary_flag)
        for (int k = 4; k <= 8; ++k) job.run.Out(8) << labels[k - 4] << v.VS(k, 10, 4) << '\n';
    const Irf_Entry& irf = job.irf.pattern[std::size_t(pattern - 1)];
    p.Dtt1t_Eff = v.V(Global_Slot::Dtt1t) + irf.Dtt1t_i;
    p.Dtt2t_Eff = v.V(Global_Slot::Dtt2t) + irf.Dtt2t_i;
}

void Peak_Shift_Lines(Job_State& job, const Update_Cycle& uc, int pattern, const Global_Values& v) {
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    const char* cos_label =
        p.Debye_Scherrer ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
    const char* sin_label = " => Sin(2theta)-shift parameter : ";
    if (uc.list_flag) out << '\n' << cos_label << v.VSD(2, 8, 4) << '\n' << sin_label << v.VSD(3, 8, 4) << '\n';
    if (uc.summary_flag) sum << cos_label << v.VS(2, 8, 4) << '\n' << sin_label << v.VS(3, 8, 4) << '\n';
}

}  // namespace

void UPDATE_GLOBAL_PARAMETERS(Job_State& job, Update_Cycle& uc, int pattern) {
    if (pattern < 1 || pattern > job.npatt) return;
    Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    auto& gl = job.globals;
    Global_Changes g;
    for (int k = 1; k <= NGL; ++k) {
        const std::size_t ix = Pattern_Globals::Index(k, pattern);
        const int n = gl.number[ix];
        const bool before = n > 0 && std::size_t(n) < uc.recorded.size() && uc.recorded[std::size_t(n)];
        const Slot_Change c = Update_Slot(job, uc, gl.value[ix], n, gl.code[ix], job.kvc.R_gl);
        g.shift[std::size_t(k - 1)] = c.shift;
        g.sigma[std::size_t(k - 1)] = c.sigma;
        g.recorded_here[std::size_t(k - 1)] =
            n > 0 && !before && std::size_t(n) < uc.recorded.size() && uc.recorded[std::size_t(n)];
    }

    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    std::ostream& rpa = job.run.Out(2);
    const std::string heading = " ==> GLOBAL PARAMETERS FOR PATTERN#" + Fmt_I(pattern, 3);
    if (uc.list_flag) out << '\n' << heading << "\n\n";
    if (uc.summary_flag) sum << '\n' << heading << "\n\n";
    if (p.Uni == 10) {
        UPDATE_LAUE_GLOBALS(job, uc, pattern, g);
        return;
    }

    const Global_Values v{job, pattern, g};
    const bool lambda_refined = v.Refined(Global_Slot::Lambda),
               ratio_refined = v.Refined(Global_Slot::Lambda_Rat);
    if (lambda_refined && v.V(Global_Slot::Lambda) > 0.0f)
        Set_Refined_Wavelength(p, v.V(Global_Slot::Lambda));
    if (ratio_refined && v.V(Global_Slot::Lambda_Rat) > 0.0f) p.Ratio = v.V(Global_Slot::Lambda_Rat);

    const char* lambda_label = " => Refined wavelength: ";
    const char* ratio_label = " => Refined ratio(Lamba2/Lambda1): ";
    if (uc.list_flag) {
        out << "\n => Zero-point: " << v.VSD(1, 10, 4) << '\n';
        if (lambda_refined) out << lambda_label << v.VSD(9, 10, 6) << '\n';
        if (ratio_refined) out << ratio_label << v.VSD(13, 10, 6) << '\n';
    }
    const bool micro = p.MORE == 1 || p.MORE == 3;
    const char* micro_label = " => Microabsorption parameters ==> ";
    if (micro) {
        Repair_Microabsorption(job, uc, pattern, g);
        if (uc.list_flag) {
            out << '\n' << micro_label << '\n';
            for (int k = 10; k <= 12; ++k) out << ' ' << v.VSD(k, 12, 5) << '\n';
            out << '\n';
        }
    }
    if (uc.summary_flag) {
        sum << "\n => Zero-point: " << v.VS(1, 10, 4) << '\n';
        if (lambda_refined) sum << lambda_label << v.VS(9, 10, 6) << '\n';
        if (ratio_refined) sum << ratio_label << v.VS(13, 10, 6) << '\n';
        if (micro) {
            sum << '\n' << micro_label << '\n';
            for (int k = 10; k <= 12; ++k) sum << std::string(29, ' ') << v.VS(k, 12, 5) << '\n';
            sum << '\n';
        }
        if (job.kvc.Rpa > 0) {
            rpa << "ZERO " << v.VS(1, 10, 5) << '\n';
            if (lambda_refined) rpa << "LAMB " << v.VS(9, 10, 5) << '\n';
            if (micro) rpa << "MICR " << v.VS(10, 10, 5) << v.VS(11, 10, 5) << v.VS(12, 10, 5) << '\n';
        }
    }

    UPDATE_BACKGROUND(job, uc, pattern, g);

    if (p.Uni == 1)
        Time_Of_Flight_Constants(job, uc, pattern, v);
    else if (p.Uni == 2)
        Abscissa_Constants(job, uc, pattern, v, " => Energy-StE1 (       Eo=StE1*s       ):",
                           " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):", 12, 5);
    else
        Peak_Shift_Lines(job, uc, pattern, v);

    // A pattern of integrated intensities has no profile points: its
    // agreement is that of its reflections, listed by their own routines
    // (a line of powder R-factors would show a Chi2 of 0.00).
    const auto& intint = job.shell.INTEGRATED_DATA;
    if (std::size_t(pattern) < intint.size() && intint[std::size_t(pattern)]) return;
    WRITE_R_FACTORS(job, pattern, uc.list_flag, uc.summary_flag, uc.cycle, uc.method_label);
}

}  // namespace Korvel
