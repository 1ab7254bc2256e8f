// The input/output options of each pattern, the cycles, background points,
// excluded regions and scattering data of the set-up listing.
#include <cmath>
#include <cstdlib>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "setup/listing.hpp"
#include "setup/option_texts.hpp"
#include "setup/setup.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/structure_factors.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

using Setup_Listing::Both;
using Setup_Listing::Out;
using Setup_Listing::Out_Lines;
using Setup_Listing::Sum;
using Setup_Listing::Sum_Lines;

// Indexed by n itself, whereas the pattern arrays below use n - 1; the two must not be made alike
// without changing the array.
bool Integrated(const Job_State& job, int n) { return job.shell.INTEGRATED_DATA[std::size_t(n)]; }
// Pattern numbers count from 1. The reference leads into the job state, so what a caller writes
// through it stays there after the listing.
Pattern_Entry& P(Job_State& job, int n) { return job.patt.pattern[std::size_t(n - 1)]; }
// The value here and the refinement code in the next function share one index, so the same k and n
// give a parameter and its code.
float& G(Job_State& job, int k, int n) { return job.globals.value[Pattern_Globals::Index(k, n)]; }
float& C(Job_State& job, int k, int n) { return job.globals.code[Pattern_Globals::Index(k, n)]; }

}  // namespace

// Called once per pattern. The pattern's own options are listed only when Cry is 0 and its data
// are not integrated intensities, but the run-wide lines at the end do not depend on that: they
// appear when n reaches NumPATT, even if the last pattern listed nothing of its own.
void WRITE_OUTPUT_OPTIONS(Job_State& job, int n) {
    const Pattern_Entry& p = P(job, n);
    if (job.kvc.Cry == 0 && !Integrated(job, n)) {
        if (p.Ipr != 0) Out(job, " => Output Obs and Calc intensities on last cycle");
        Out_Lines(job, Plot_Option_Text(p.Ppl));
        if (p.Prf != 0) Out(job, " => Generate file *.PRF for plot");
        if (p.Ioc != 0) Out(job, " => Output Integrated Intensities");
        if (p.Ls1 != 0) Out(job, " => Print reflection list");
    }
    // The run-wide lines follow the last pattern's options.
    if (n != job.dims.NumPATT) return;
    // A correlation needs two parameters, so with one or none varied the line is left out even if
    // Mat is set.
    if (job.kvc.Mat != 0 && job.codes.NUM_LSQ_PARAMS > 1) Out(job, " => Output Correlation Matrix");
    if (job.kvc.Kvc != 0) Out(job, " => Generate new input file *.KVC");
}

// Besides listing, this can change the pattern: see Ls3 below. It returns before that change when
// Cry is not 0 or the data are integrated intensities.
void WRITE_DATA_FORMAT(Job_State& job, int n) {
    if (job.kvc.Cry != 0 || Integrated(job, n)) return;
    Pattern_Entry& p = P(job, n);
    const int instr = p.Ins;
    const std::string num = Fmt_I(n, 3);
    if (instr == 0) {
        Both(job, "");
        Both(job, " => Data supplied in free format for pattern:" + num);
    } else if (instr == 1) {
        Both(job, "");
        Both(job, " => Data in VR1,VR3 (Vintor) format for pattern:" + num);
    } else if ((instr >= 2 && instr <= 12) || instr == -4 || instr == -11) {
        Both(job, "");
        for (const auto& s : Data_Format_Text(std::abs(instr))) Both(job, s + num);
    } else {
        Sum(job, " => Invalid instr parameter for pattern:" + num);
    }
    // With a single phase the flag is cleared in the job state, not merely left unlisted, so code
    // that reads Ls3 afterwards sees 0.
    if (job.kvc.Nph == 1)
        p.Ls3 = 0;
    else if (p.Ls3 != 0)
        Out(job, " => Print merged reflection list");
    Out_Lines(job, Corrected_Data_Text(p.Ls2));
    Sum_Lines(job, Analysis_Text(p.Ana));
    // A positive Uni has no wavelength block, and just the absorption type is listed in its place.
    if (p.Uni <= 0) {
        Wavelength_Block_Values v;
        v.lambda1 = p.Lambda1;
        v.lambda2 = p.Lambda2;
        v.ratio = p.Ratio;
        v.cthm = p.Cthm;
        v.rpolarz = p.Rpolarz;
        v.asylim = p.AsyLim;
        v.mur = p.muR;
        v.mur2 = p.muR2;
        v.instr = instr;
        v.absorption_kind = p.Iabscor;
        // Any nonzero Ratio_Sign, of either sign, announces a second U,V,W set; the ratio itself
        // is passed separately.
        v.second_uvw = p.Ratio_Sign != 0;
        Text_Lines out, sum;
        Wavelength_Block(v, out, sum);
        Out_Lines(job, out);
        Sum_Lines(job, sum);
    } else {
        Both(job, " => Absorption correction type:" + Fmt_I(p.Iabscor, 2));
    }
    Both(job, " => Base of peaks: 2.0*HW*" + Fmt_F_Wide(p.Wdt, 8, 2));
}

// Lists the run-wide cycle settings from kvc, so it takes no pattern number. The profile and
// lattice factors are added only when Cry is 0, while the convergence value is also listed for Cry
// of 1 and -1.
void WRITE_CYCLES(Job_State& job) {
    const Run_Scalars& k = job.kvc;
    Out(job, "");
    Out(job, " => Number of cycles: " + LTCX_Format::Fmt_I_Wide(k.NCY, 4));
    // The four-factor form whenever Cry is 0 (integrated-intensity patterns included).
    Out(job, " => Relaxation factors ==>");
    Out(job, "    for coordinates: " + Fmt_F_Wide(k.R_at, 5, 2));
    Out(job, " => for anisotropic temperature factors: " + Fmt_F_Wide(k.R_an, 5, 2));
    if (k.Cry == 0) {
        Out(job, " => for halfwidth/strain/size parameters: " + Fmt_F_Wide(k.R_pr, 5, 2));
        Out(job, " => for lattice constants and propagation vectors: " + Fmt_F_Wide(k.R_gl, 5, 2));
    }
    if (std::abs(k.Cry) < 2) Out(job, " => EPS-value for convergence: " + Fmt_F_Wide(k.Eps, 6, 1));
}

// Writes its line only if all the conditions hold: data that are not integrated intensities, a
// positive Sent0, Ilo of 0, 3 or -1, and Xray equal to 1. A Sent0 of 0 therefore means no line.
void WRITE_LOW_ANGLE_SCALE(Job_State& job, int n) {
    const Pattern_Entry& p = P(job, n);
    if (Integrated(job, n) || p.Sent0 <= 0.0f) return;
    if (p.Ilo != 0 && p.Ilo != 3 && p.Ilo != -1) return;
    if (job.setup.pattern[std::size_t(n - 1)].Xray != 1) return;
    Out(job, " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=" + Fmt_F_Wide(p.Sent0, 8, 2));
}

void WRITE_BACKGROUND_POINTS(Job_State& job, int n) {
    const Pattern_Entry& p = P(job, n);
    // The stored counts are capped at the array limits, which keeps the loops below inside the
    // position and region arrays.
    const int nba = std::min(p.Nba, IBACP), nex = std::min(p.Nex, IEXCL);
    // Tests the uncapped count, because values below 6 do not stand for points to interpolate;
    // Background_Text draws the same border.
    if (p.Nba >= 6 && !job.setup.pattern[std::size_t(n - 1)].BACK_FROM_FILE) {
        Out(job, " => Background ==> ");
        Out(job, "    Position   Intensity");
        for (int i = 1; i <= nba; ++i) {
            // Point i has its position at i - 1 in Bkg_Pos, but its height and code at global
            // number 13 + i, so point 1 uses 14. The third column is the code.
            Out(job, Fmt_F_Wide(p.Bkg_Pos[std::size_t(i - 1)], 12, 2) + Fmt_F_Wide(G(job, 13 + i, n), 12, 2) +
                         Fmt_F_Wide(C(job, 13 + i, n), 12, 2));
            // A blank line closes each block of 20 and the last one. With 45 points it follows 20,
            // 40 and 45; with 40 the single test keeps the end from getting two.
            if (i % 20 == 0 || i == nba) Out(job, "");
        }
        Out(job, " ");
    }
    if (nex <= 0) return;
    // A refined point inside an excluded region keeps its code (fixing it
    // would leave a gap in the parameter numbers): its height still shapes
    // the background up to its neighbours. Only a point whose whole reach,
    // from neighbour to neighbour, lies in the region is refused.
    if (p.Bkg_Refined && p.Nba > 0)
        for (int j = 0; j < nex; ++j)
            for (int i = 1; i <= nba; ++i) {
                const float pos = p.Bkg_Pos[std::size_t(i - 1)];
                const float lo = p.Exc_Low[std::size_t(j)], hi = p.Exc_High[std::size_t(j)];
                // The region includes both its limits. Codes are floats, so a magnitude under 0.5
                // counts as zero, meaning not refined, and a negative code counts as refined.
                if (!(lo <= pos && pos <= hi) || std::fabs(C(job, 13 + i, n)) < 0.5f) continue;
                // An end point has no neighbour on one side and uses its own position there, so
                // its reach is judged by the other side alone.
                const float left = i > 1 ? p.Bkg_Pos[std::size_t(i - 2)] : pos;
                const float right = i < nba ? p.Bkg_Pos[std::size_t(i)] : pos;
                const std::string where = " background point" + Fmt_I(i, 4) + " at" + Fmt_F_Wide(pos, 10, 3) +
                                          " of pattern#" + Fmt_I(n, 3) + " lies in the excluded region" +
                                          Fmt_F_Wide(lo, 10, 3) + " to" + Fmt_F_Wide(hi, 10, 3);
                // Taking the smaller and larger neighbour makes the test work for rising and
                // falling positions alike. With a region from 10 to 20, a point at 15 between 12
                // and 18 is refused; between 8 and 18 it is kept, because 8 lies outside.
                if (lo <= std::min(left, right) && std::max(left, right) <= hi) {
                    const std::string refused = " => The refined" + where + " with both its neighbours";
                    Out(job, refused);
                    WRITE_MESSAGE(job, refused);
                    STOP_WARNING(job, " => Fix the background point (code 0) or move it out of the excluded region",
                                 true);
                }
                Out(job, " => The refined" + where + ": kept refined");
            }
    Out(job, "");
    Out(job, " => Excluded regions for Pattern#" + Fmt_I(n, 3));
    Out(job, "    From     to");
    for (int j = 1; j <= nex; ++j) {
        Out(job, Fmt_F_Wide(p.Exc_Low[std::size_t(j - 1)], 12, 4) + Fmt_F_Wide(p.Exc_High[std::size_t(j - 1)], 12, 4));
        if (j % 20 == 0 || j == nex) Out(job, "");
    }
}

// Lists the scattering data and also settles them: symbols, anomalous values and coefficients of
// the pattern may be changed on the way. The sign of Nsc selects the form, negative for
// interpolation tables, and its magnitude is the number of entries, capped at the size of Scatt.
void WRITE_SCATTERING_DATA(Job_State& job, int n) {
    Pattern_Entry& p = P(job, n);
    if (p.Nsc == 0) return;
    const int m = std::min<int>(std::abs(p.Nsc), int(p.Scatt.size()));
    const int job_kind = std::abs(p.Job);
    const bool neutron = job_kind == 1 || job_kind == 3;
    bool other_kind = false;
    for (int j = 1; j <= m; ++j) {
        Scatt_Factor& s = p.Scatt[std::size_t(j - 1)];
        std::string& symbol = p.Scatt_Names[std::size_t(j - 1)];
        // The symbol is a reference, so the lower-case form is stored in the pattern. This has to
        // come before LOAD_PATTERN_SPECIES, which runs after the loop and works on the pattern as
        // it then stands.
        if (!neutron && s.Type == 0) symbol = LTCX_String_Utilities::L_Case(symbol);
        other_kind = other_kind || s.Type != 0;
    }
    // The species are loaded before anything lists or uses them, so the
    // listing and every phase's species table show what the run uses.
    LOAD_PATTERN_SPECIES(job, n);
    auto anomalous = [](const Scatt_Factor& s) {
        return " Dfp=" + Fmt_F_Wide(s.Value1, 10, 6) + " Dfpp=" + Fmt_F_Wide(s.Value2, 10, 6);
    };
    // One entry with a nonzero Type moves the whole pattern to the factor listing. With Job 1 and
    // all types 0 the scattering lengths are listed; if a single species has Type 2, every species
    // is listed with factors instead.
    const bool factors = p.Job == 0 || p.Job == 2 || other_kind || job_kind == 4;
    if (!factors) {
        Out(job, " => Scattering lengths (real & imaginary parts) ==>");
        for (int j = 1; j <= m; ++j) {
            Scatt_Factor& s = p.Scatt[std::size_t(j - 1)];
            Out(job, "    For " + LTCX_Text::Fixed_Text(p.Scatt_Names[std::size_t(j - 1)], 4) + " " +
                         Fmt_F_Wide(s.Value1, 10, 6) + Fmt_F_Wide(s.Value2, 10, 6));
        }
        // Scattering lengths use only the two values, so the coefficients are cleared in the
        // pattern. This happens after the species were loaded, and must stay after it if loading
        // is to see the coefficients as they were read.
        for (int j = 1; j <= m; ++j) p.Scatt[std::size_t(j - 1)].Coeff.fill(0.0f);
        return;
    }
    Out(job, " => Scattering factors ==>");
    // Tables are complete in themselves: this branch returns before the electron and coefficient
    // parts, so for a negative Nsc the anomalous values are not zeroed even when the job kind is
    // 4.
    if (p.Nsc < 0) {
        Out(job, "");
        Out(job, "     *(Tables for Linear Interpolation)*");
        Out(job, "");
        for (int j = 1; j <= m; ++j) {
            const Scatt_Factor& s = p.Scatt[std::size_t(j - 1)];
            Out(job, " => For " + LTCX_Text::Fixed_Text(p.Scatt_Names[std::size_t(j - 1)], 4) + anomalous(s));
            Out(job, " =>  R*=1000/d       F(R*)   ");
            // Bounded by the table capacity as well as by the stored pair count; a count of 0
            // leaves just the headings.
            for (int i = 0; i < std::min(s.N_Pairs, N_SCATT_PAIRS); ++i)
                Out(job,
                    "    " + Fmt_F_Wide(s.X[std::size_t(i)], 10, 5) + "    " + Fmt_F_Wide(s.Y[std::size_t(i)], 10, 5));
            Out(job, " ");
        }
        return;
    }
    // For electrons the anomalous values are set to zero before the loop below, so it lists Dfp
    // and Dfpp as 0 and the pattern keeps the zeros.
    if (job_kind == 4) {
        Out(job,
            " => Electron diffraction, scattering factors calculated using the Mott formula "
            "fe=(Z-fx(s))/s^2");
        Out(job,
            "    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
        for (int j = 1; j <= m; ++j)
            p.Scatt[std::size_t(j - 1)].Value1 = p.Scatt[std::size_t(j - 1)].Value2 = 0.0f;
    }
    for (int j = 1; j <= m; ++j) {
        const Scatt_Factor& s = p.Scatt[std::size_t(j - 1)];
        Out(job, " -> For " + LTCX_Text::Fixed_Text(p.Scatt_Names[std::size_t(j - 1)], 4) + anomalous(s));
        std::string l = "    Coefficients: ";
        // For Type 2 the coefficients come from the loaded species entry, not from the pattern's
        // own Coeff, while Dfp and Dfpp still come from the pattern. The loop runs over the size
        // of Coeff, so FFV must hold at least as many values.
        if (s.Type == 2) {   // the built-in coefficients the species took
            const Species_Entry& e = job.formf.Species(j, n);
            for (std::size_t c = 0; c < s.Coeff.size(); ++c) l += Fmt_F_Wide(e.FFV[c], 10, 6);
        } else {
            for (float c : s.Coeff) l += Fmt_F_Wide(c, 10, 6);
        }
        Out(job, l);
    }
}

// Reads the count as it stands at the call, so it belongs after the last step that changes the
// number of varied parameters.
void WRITE_PARAMETER_COUNT(Job_State& job) {
    Out(job, " => Number of Least-Squares parameters varied: " + Fmt_I(job.codes.NUM_LSQ_PARAMS, 5));
}

}  // namespace Korvel
