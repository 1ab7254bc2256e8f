// The listings of the global parameters of a pattern of kind 10 after its
// slots moved: nothing for monochromatic single-crystal sets, else the
// incident spectrum of a Laue pattern, its absorption and detector
// efficiency coefficients.
#include <algorithm>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_state.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;

// Lists slots of one pattern, with n counted from 1, straight from the globals table and the
// cycle's shifts and deviations; no parameter is changed here. The three model codes choose the
// blocks independently of one another, so a pattern may print a spectrum without an absorption
// model or the reverse. Unit 7 takes values, shifts and deviations, while unit 8 takes the
// spectrum without its shifts.
void UPDATE_LAUE_GLOBALS(Job_State& job, Update_Cycle& uc, int n, const Global_Changes& g) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    const auto V = [&](int k) { return job.globals.value[Pattern_Globals::Index(k, n)]; };
    if (p.Inc_Spect == 0 && p.Abs_Model == 0 && p.Det_Eff == 0) {
        const char* line = " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS\n";
        if (uc.list_flag) out << line;
        if (uc.summary_flag) sum << line;
        return;
    }
    const char* heading = " => Global parameters of Laue pattern\n\n";
    if (uc.summary_flag) sum << heading;
    // The tables below are built after this test, so it must follow the summary's heading, which
    // does not depend on list_flag.
    if (!uc.list_flag) return;
    out << heading;

    // The three lines of six slots from `first`: values, shifts, sigmas.
    const auto Rows = [&](int first, bool leading_blank) {
        std::string s = leading_blank ? "\n" : "";
        const char* labels[3] = {" Values: ", " Shifts: ", " Sigmas: "};
        for (int r = 0; r < 3; ++r) {
            s += labels[r];
            // A call covers the six slots first to first + 5, so Rows(17, true) prints slots 17 to
            // 22 on three lines: r = 0 reads the table, r = 1 the shifts and r = 2 the deviations.
            for (int k = first; k < first + 6; ++k) s += Fmt_F(r == 0 ? V(k) : r == 1 ? g.Shift(k) : g.Sigma(k), 12, 5);
            s += '\n';
        }
        return s;
    };

    if (p.Inc_Spect == 1) {
        const char* title = " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) \n";
        out << title;
        // A group ending in "/" reused for every row leaves an empty line after it.
        for (int k = 41; k <= 100; ++k)
            out << ' ' << Fmt_F(V(k), 12, 5) << Fmt_F(g.Shift(k), 12, 5) << Fmt_F(g.Sigma(k), 12, 5) << "\n\n";
        if (uc.summary_flag) {
            sum << title;
            for (int k = 41; k <= 100; ++k) sum << ' ' << Fmt_F(V(k), 12, 5) << Fmt_F(g.Sigma(k), 12, 5) << "\n\n";
        }
    } else if (p.Inc_Spect != 0 && p.Inc_Spect != 2) {
        const char* title = " =>  Histogram coefficients for interpolating the incident spectrum \n";
        // Here Inc_Spect is itself the number of points, cut to the positions held in Bkg_Pos and
        // to the slots left above 40. A code of 35 asks for 35 rows, whose shifts come from slots
        // 41 to 75.
        const int rows = std::min(p.Inc_Spect, std::min(IBACP, NGL - 40));
        out << title << "    Wavelength       Flux          Shift          Sigma \n";
        for (int i = 1; i <= rows; ++i)
            out << Fmt_F(p.Bkg_Pos[std::size_t(i - 1)], 15, 5) << Fmt_F(V(Global_Slot::Laue_Flux(i)), 15, 5)
                << Fmt_F(g.Shift(40 + i), 15, 5) << Fmt_F(g.Sigma(40 + i), 15, 5) << '\n';
        if (uc.summary_flag) {
            sum << title;
            for (int i = 1; i <= rows; ++i)
                sum << Fmt_F(p.Bkg_Pos[std::size_t(i - 1)], 15, 5)
                    << Fmt_F(V(Global_Slot::Laue_Flux(i)), 15, 5) << Fmt_F(g.Sigma(40 + i), 15, 5) << "\n\n";
        }
    }

    if (p.Abs_Model == 1) {
        out << " => Coefficients for modelling the absorption correction\n"
            << " ->  A, B, C, D coefficients (exponential) \n";
        // Model 1 reads slots 13 to 16 as A to D and 17 to 40 as four groups of six, ending just
        // below the spectrum's slot 41. Model 2 reads the same slots from 13 as a single group of
        // six.
        for (int k = 13; k <= 16; ++k) out << Fmt_F(V(k), 12, 5);
        out << "\n -> Absorption Chebychev coefficients for horizontal variable \n"
            << Rows(17, true) << Rows(23, true)
            << " -> Absorption Chebychev coefficients for vertical variable \n"
            << Rows(29, true) << Rows(35, true) << " \n";
    } else if (p.Abs_Model == 2) {
        out << " \n -> Absorption Coefficients for pseudo-spherical correction \n" << Rows(13, false);
    }

    if (p.Det_Eff == 1) {
        out << " \n -> Detector Efficiency correction coefficients \n";
        if (p.Job == 0 || p.Job == 2) out << "    The First coefficient is the synchrotron polarisation: rho \n";
        out << Rows(1, true) << Rows(7, true);
    }
}

}  // namespace Korvel
