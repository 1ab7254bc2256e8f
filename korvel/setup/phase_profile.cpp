// The profile block of a phase in one pattern: the cell volume, the
// cylinder-absorption coefficients of TOF data, the profile lines (or, for
// integrated intensities, the scales, extinction and cell), and the model of
// hkl-dependent peak shifts with its conditions.
#include <cmath>
#include <cstdlib>
#include <string>

#include "data/data.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "setup/phase_listing.hpp"
#include "setup/profile_params.hpp"
#include "setup/setup.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

namespace {

// The scale-factor numbers of a phase with several scales, in the order of
// the listing; the domain fractions are the same list without the first.
constexpr int Scale_Numbers[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// Prints the block for integrated intensities in one of two layouts. Without domains the 24 slots
// of Scale_Numbers are separate scale factors; with domains slot 1 stays the scale and the other
// 23 are read as domain fractions. Extinction, cell and Lambda/2 lines close both layouts.
void Scale_Extinction_Cell(Job_State& job, int p, int n, Profile_Params& a) {
    const int ndom = job.phase.phase[std::size_t(p - 1)].N_Domains;
    if (ndom == 0) {
        const int nsf = job.profile.In_Pattern(p, n).Num_ScaleFact;
        static const char* const heads[4] = {" => Scale factors ( 1: 6) : ", " => Scale factors ( 7:12) :",
                                             " => Scale factors (13:18) :", " => Scale factors (19:24) :"};
        Out(job, "");
        for (int line = 0; line < 4; ++line) {
            // The first line is printed whatever nsf is, and a later one needs nsf to pass the end
            // of the line before it: nsf = 13 prints 1:6, 7:12 and 13:18, then stops at 18. A
            // started line shows all six slots, even those beyond nsf.
            if (line > 0 && nsf <= 6 * line) break;
            if (line == 1) Out(job, "");
            std::string s = heads[line];
            for (int i = 0; i < 6; ++i) s += Fmt_G(a.V(Scale_Numbers[6 * line + i]), 14, 6);
            Out(job, s);
        }
    } else {
        float D[24] = {};
        // D[i] skips the scale itself, so D[0] is slot 2 and D[4] is slot 12. The last element of
        // D has no slot and stays zero.
        for (int i = 0; i < 23; ++i) D[i] = a.V(Scale_Numbers[i + 1]);
        Out(job, "");
        Out(job, " ==> Scale and Domain Fractions:");
        Out(job, "");
        Out(job, " => Scale factor : " + Fmt_F(a.V(Phase_Slot::Scale), 8, 3));
        // Both ends are inclusive and must lie within 1 to 24. A range whose end is below its
        // start gives an empty string, as for a single domain, where the call is values(1, 0).
        auto values = [&](int from, int to) {   // D(from..to), 1-based
            std::string s;
            for (int i = from; i <= to; ++i) s += Fmt_F(D[i - 1], 8, 3);
            return s;
        };
        const int N = ndom;
        if (N <= 6) {
            Out(job, "");
            // N domains have N - 1 listed fractions, the scale factor being printed apart: six
            // domains fill the five places of this line.
            Out(job, " => Domain Fractions ( 1: 5): " + values(1, N - 1));
        } else if (N <= 24) {
            static const char* const tails[3] = {"                     ( 7:12): ", "                     (13:18): ",
                                                 "                     (19:24): "};
            Out(job, " => Domain Fractions ( 1: 6): " + values(1, 6));
            // N = 15 prints fractions 7 to 12, then 13 and 14, and stops because 15 is not above
            // 18. Above 24 domains no fraction line is printed at all, which keeps the indices
            // inside D.
            for (int line = 1; line < 4 && N > 6 * line; ++line)
                Out(job, tails[line - 1] + values(6 * line + 1, std::min(N - 1, 6 * line + 6)));
        }
    }
    Out(job, "");
    // Slots 13 to 19 are extinction parameters only in this block. The profile listing prints the
    // same slots as orientation, asymmetry, X and Y, shape and strain, so a slot number has no
    // meaning without the kind of pattern.
    Out(job, " => Extinction  parameters: " + a.F({13, 14, 15, 16, 17, 18, 19}, 14, 4));
    const auto& cell = job.profile.In_Pattern(p, n).Cell;
    std::string c = " => Direct cell parameters: ";
    for (float v : cell) c += Fmt_F(v, 14, 4);
    Out(job, c);
    Out(job, " => Lambda/2    parameters: " + Fmt_F(a.V(Phase_Slot::Asym2), 14, 4));
    Out(job, "");
}

// Expects a nonzero ModS. The model, its three parameters and their codes are printed for every
// such phase; the axis follows for models 1 and -1, and the table of conditions for models below
// -1.
void Shift_Model(Job_State& job, int p, Profile_Params& a) {
    Profile_Phase_Entry& pr = job.profile.phase[std::size_t(p - 1)];
    const int mods = pr.ModS;
    Out(job, "");
    Out(job, " => The " + Fmt_I(mods, 2) + "th model for hkl-dependent Shift is used");
    Out(job, "");
    Shift_Description(job, mods);
    Out(job, "");
    Out(job, " => Shift parameters: " + a.F({38, 39, 40}, 10, 5));
    Out(job, "              Codes : " + Fmt_F(a.C(Phase_Slot::Shift1), 10, 5) +
                 Fmt_F(a.C(Phase_Slot::Shift2), 10, 5) + Fmt_F(a.C(Phase_Slot::Shift3), 10, 5));
    Out(job, "");
    if (std::abs(mods) == 1) WRITE_SHIFT_AXIS(job, p);
    if (mods < -1) {
        Out(job, " => Shift conditions and shift parameters");
        // The count belongs to the phase, while this routine runs once per contributing pattern.
        // Without the reset a second pattern would add the same zero conditions again.
        pr.Shift_Zero_Count = 0;
        // A Laue model (-102) has no conditions of its own: only the stored
        // ones are listed, never more than the table holds.
        const int count = std::min(-mods, Max_Shift_Lines);
        // Below -1 the model number is also the number of conditions, so ModS = -3 lists three
        // rows, each paired with its own Shf(i) value and code.
        for (int i = 1; i <= count; ++i) {
            const auto& c = pr.Shift_Cond[std::size_t(i - 1)];
            // Only the H, K and L coefficients decide whether a condition counts as zero; the n
            // multiplier and the offset are not looked at.
            if (c[0] == 0 && c[1] == 0 && c[2] == 0) ++pr.Shift_Zero_Count;
            Out(job, "   " + Fmt_I(c[0], 3) + "H + " + Fmt_I(c[1], 3) + "K + " + Fmt_I(c[2], 3) +
                         "L = " + Fmt_I(c[3], 3) + "n +/- " + Fmt_I(c[4], 3) + " ; " +
                         "   Shift-param:" + Fmt_F(a.V(Phase_Slot::Shf(i)), 12, 5) +
                         "  Code: " + Fmt_F(a.C(Phase_Slot::Shf(i)), 10, 3));
        }
    }
}

}  // namespace

// Uses V = abc sqrt(1 - cos²α - cos²β - cos²γ + 2 cosα cosβ cosγ). For a = b = 4, c = 6 and angles
// 90, 90, 120 the root is taken of 0.75, giving 96 * 0.8660 = 83.14.
double Cell_Volume(const std::array<float, 6>& cell) {
    const double ca = LTCX_Math_General::Cosd(double(cell[3])), cb = LTCX_Math_General::Cosd(double(cell[4])),
                 cg = LTCX_Math_General::Cosd(double(cell[5]));
    const double s = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // Three angles that cannot close a cell make s negative, for example 150, 150, 150. The floor
    // at zero then returns a volume of 0 instead of a NaN.
    return double(cell[0]) * cell[1] * cell[2] * std::sqrt(std::max(s, 0.0));
}

// More than a listing: it stores the cell volume, may zero the scale code, may shift the first
// orientation parameter and recounts the zero shift conditions. These changes come before the
// lines that print the values concerned, so the order of the blocks matters. Both p and n count
// from 1.
void WRITE_PHASE_PROFILE(Job_State& job, int p, int n) {
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(p, n);
    const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
    const Profile_Pattern_Entry& prn = job.profile.In_Pattern(p, n);
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const bool integrated = pp.Irf == 4 || job.kvc.Cry == 4;
    Profile_Params a{job, p, n};

    Out(job, "");
    if (integrated)
        Out(job, " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:" + Fmt_I(n, 3));
    else
        Out(job, " =>-------> PROFILE PARAMETERS FOR PATTERN:" + Fmt_I(n, 3));

    job.output.VOL[Output_Tables::Index(p, n)] = float(Cell_Volume(prn.Cell));

    const bool absorption_line = Profile_Of(pp.Npr).sl_dl == Sl_Dl_Line::Shape;
    // The absorption call receives half of the pattern's stored TOF_2Theta value, so 90 is passed
    // on as 45.
    if (absorption_line && pat.Uni == 1 && (pat.Iabscor == 2 || pat.Iabscor == 4))
        CYLINDER_ABSORPTION(job, n,
                            0.5f * job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, n)]);

    // A fixed-scale profile-matching phase never refines its scale.
    if (std::abs(jbt) == 2 && std::abs(a.C(Phase_Slot::Scale)) >= 1.0e-7f) {
        WRITE_MESSAGE_VALUES(job, " Scale factor fixed for phase:", p, 0.0f, 1);
        // The parameter number is the code divided by ten with the fraction and the sign dropped:
        // 121.00 gives 12. A code below 10 in size gives 0 and leaves no record.
        if (const int number = int(std::fabs(a.C(Phase_Slot::Scale)) / 10.0f); number > 0)
            job.codes.Dropped_Codes.push_back(
                {number, " => Parameter " + std::to_string(number) + " is the code " +
                             std::string(LTCX_Text::Stripped(Fmt_F(a.C(Phase_Slot::Scale), 10, 2))) +
                             " of the scale factor of phase " + std::to_string(p) +
                             ": a profile-matching phase (Jbt " + std::to_string(jbt) +
                             ") keeps its scale fixed (code it 0)"});
        // Cleared only after the record above has quoted the old code, and before
        // WRITE_PROFILE_CODEWORDS lists the codes.
        a.C(Phase_Slot::Scale) = 0.0f;
    }

    if (std::abs(pp.Irf) == 4 || job.kvc.Cry == 4) {
        Scale_Extinction_Cell(job, p, n, a);
    } else {
        // With Nor = 1, a first orientation parameter that has a code of at least 0.2 in size and
        // lies within 0.00001 of 1 is moved to 0.999; 0.98 stays as it is. Done here, the listing
        // below shows the value after the move.
        if (pat.Nor == 1 && std::abs(a.C(Phase_Slot::Or1)) >= 0.2f &&
            std::abs(a.V(Phase_Slot::Or1) - 1.0f) < 1.0e-5f)
            a.V(Phase_Slot::Or1) = 0.999f;
        if (pat.Uni == 1) {
            WRITE_TOF_PROFILE(job, p, n);
        } else {
            std::string c = " => Direct cell parameters: ";
            for (float v : prn.Cell) c += Fmt_F(v, 9, 4);
            Out(job, "");
            Out(job, " => Overall scale factor: " + Fmt_G(a.V(Phase_Slot::Scale), 14, 6));
            Out(job, " => ETA (p-Voigt) OR M (Pearson VII): " + Fmt_F(a.V(Phase_Slot::Shape1), 8, 4));
            Out(job, " => Overall temperature factor: " + Fmt_F(a.V(Phase_Slot::Bover), 12, 5));
            Out(job, " => Halfwidth U,V,W: " + a.F({3, 4, 5}, 12, 5));
            Out(job, " => X and Y parameters: " + a.F({15, 16}, 12, 4));
            Out(job, c);
            Out(job, " => Preferred orientation parameters: " + a.F({12, 13}, 8, 4));
            Out(job, " => Asymmetry parameters     : " + a.F({14, 35, 36, 37}, 12, 5));
            Out(job, " => Strain parameters        : " + a.F({18, 19, 20}, 12, 5));
            Out(job, " => Size   parameters        : " + a.F({34, 51}, 12, 5));
        }
        WRITE_FURTHER_PROFILE(job, p, n);
    }
    WRITE_PROFILE_CODEWORDS(job, p, n);
    // A Str of 2 or more skips these lines; the generalised size coefficients of such a phase come
    // out with the codewords.
    if (job.phase.phase[std::size_t(p - 1)].Str <= 1) WRITE_SIZE_STRAIN_LINES(job, p, n);
    if (job.profile.phase[std::size_t(p - 1)].ModS != 0) Shift_Model(job, p, a);
}

}  // namespace Korvel
