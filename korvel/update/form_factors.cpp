// The form-factor parameters of the atoms of an Atom_Level 3 phase after a
// cycle: atom slots 13 to 64 moved with R_an (a runaway coefficient frozen
// for the cycle), the coefficients listed with the ADPs beside them and, for
// the models that have one, the magnetic moment they give.
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;

namespace {

// The largest shift a form-factor coefficient may take in one cycle.
constexpr float Crazy_Shift = 10.0f;

// The species name is trimmed first, so blanks around it do not spoil the match.
bool Has_Moment(std::string_view type) {
    const std::string_view t = LTCX_Text::Trimmed(type);
    return t == "DIPO" || t == "DISP" || t == "HXAP" || t == "QUAD" || t == "MULT";
}

// A view of one atom for the listings. Values are read from the atom tables at the time of the
// call, while shifts and deviations come from the caller's array, which must outlive the view.
struct Atom_Columns {
    const Job_State& job;
    int a;
    const Slot_Change* c;   // slots 13 to 64 at [k - 13]
    float V(int k) const { return job.atoms.value[Atom_Tables::Index(a, k)]; }
    // Value, shift, deviation of slots first..last, six numbers a line
    // (6F12.6), the first line after `lead`, the others after `indent`.
    std::string Listed(int first, int last, const std::string& lead, const std::string& indent, int lines_per_group,
                       bool closing_blank) const;
};

std::string Atom_Columns::Listed(int first, int last, const std::string& lead, const std::string& indent,
                                 int lines_per_group, bool closing_blank) const {
    // Fortran reversion of a group that ends in "/" leaves an empty line
    // after each full use of the group.
    std::string s = lead;
    int in_line = 0, lines = 0;
    for (int k = first; k <= last; ++k) {
        const float v[3] = {V(k), c[k - 13].shift, c[k - 13].sigma};
        for (float x : v) {
            if (in_line == 6) {
                s += '\n';
                ++lines;
                if (lines_per_group > 0 && lines > 1 && (lines - 1) % lines_per_group == 0) s += '\n';
                s += indent;
                in_line = 0;
            }
            s += Fmt_F(x, 12, 6);
            ++in_line;
        }
    }
    s += '\n';
    if (closing_blank) s += '\n';
    return s;
}

// Each number takes ten columns, a blank and F9.5, so a line of deviations falls under its line of
// values.
std::string Values_Line(const Atom_Columns& col, int first, int last, bool sigma, const std::string& lead) {
    std::string s = lead;
    for (int k = first; k <= last; ++k) s += ' ' + Fmt_F(sigma ? col.c[k - 13].sigma : col.V(k), 9, 5);
    return s + '\n';
}

}  // namespace

// Handles one atom at a time: all its slots are moved first, then its lines are written and its
// moment formed, so what is printed is the value after the cycle. The anisotropic block must have
// run before this, because its record of moved slots decides which ADPs are left alone here.
void UPDATE_FORM_FACTORS(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    const int p = ph.phase;
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    auto& at = job.atoms;

    if (uc.list_flag)
        out << "\n =>\n\n Form-Factor Parameters and ADPs:\n\n"
            << "\n Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..\n"
            << "\n Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23\n\n";
    if (uc.summary_flag)
        sum << "\n =>Form-Factor Parameters and ADPs:\n\n"
            << "Atom        f1        f2        f3        f4        f5        f6        f7\n"
            << "           sf1       sf2       sf3       sf4       sf5       sf6       sf7\n"
            << "            f8        f9       f10       f11       f12       f13       f14\n"
            << "           sf8       sf9      sf10      sf11      sf12      sf13      sf14\n"
            << "         bet11     bet22     bet33     bet12     bet13     bet23\n"
            << "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23\n";

    // An empty record means there is nothing to look up, and this test keeps the loop from
    // indexing into it.
    const bool moved_here = !uc.anisotropic_moved.empty();
    // Atoms are numbered from 1 across the phases, those of this phase following its offset; NATS
    // bounds the tables.
    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        const int nt = at.N_t[std::size_t(a - 1)];
        // Such an atom is passed over whole: its slots are neither moved here nor listed.
        if (nt < 4 && jbt == 4) continue;
        Slot_Change c[64 - 13 + 1]{};
        // Slot k is kept at c[k - 13], 52 entries in all. Slots 51 to 64 are moved like the others
        // but have no column in the lines below.
        for (int k = 13; k <= 64; ++k) {
            const std::size_t x = Atom_Tables::Index(a, k);
            // The ADPs the anisotropic block moved keep that one shift.
            if (k <= 18 && moved_here && uc.anisotropic_moved[Update_Cycle::Anisotropic_Index(a, k)]) {
                // Copied only so that the listing shows the change; applying it again would move
                // the ADP twice.
                c[k - 13] = uc.anisotropic_change[Update_Cycle::Anisotropic_Index(a, k)];
                continue;
            }
            // Proposal and application are separate steps so that the size of the shift can be
            // tested before the stored value changes.
            Slot_Change s = Slot_Proposal(job, at.number[x], at.code[x], job.kvc.R_an);
            // The limit holds for either sign and for the ADPs proposed here as well: a shift of
            // -12 is dropped, one of exactly 10 passes. The deviation is cleared with the shift.
            if (std::fabs(s.shift) > Crazy_Shift) {
                s = {};
                WRITE_MESSAGE(job, " Warning! A form-factor parameter is undergoing a crazy variation!");
                WRITE_MESSAGE(job, " Program is fixing such parameter to its previous value! ");
                out << "\n ----> Warning! Some form-factor parameter is undergoing a crazy variation!\n"
                    << "       Program is fixing such parameter to its previous value (s.d. unreliable)\n";
            }
            c[k - 13] = Apply_Slot(job, uc, at.value[x], at.number[x], at.code[x], s);
        }
        const Atom_Columns col{job, a, c};
        // A blank and the six-character label fill the same seven columns as `seven`, which keeps
        // the continuation lines aligned.
        const std::string label = LTCX_Text::Fixed_Text(at.Label[std::size_t(a - 1)], 6);
        const std::string type(LTCX_Text::Trimmed(at.Species[std::size_t(a - 1)]));
        const std::string seven(7, ' '), five(5, ' ');
        if (uc.list_flag) out << col.Listed(13, 32, ' ' + label, seven, 6, true);
        if (uc.summary_flag) {
            // Slots 19 to 25 stand under f1 to f7 of the heading and 26 to 32 under f8 to f14,
            // each line followed by its deviations.
            sum << Values_Line(col, 19, 25, false, ' ' + label) << Values_Line(col, 19, 25, true, seven)
                << Values_Line(col, 26, 32, false, seven) << Values_Line(col, 26, 32, true, seven) << '\n';
        }
        if (type == "MULT") {
            if (uc.list_flag) out << col.Listed(33, 50, five, five, 0, true);
            if (uc.summary_flag) {
                for (int g = 33; g <= 47; g += 7) {
                    // The groups start at 33, 40 and 47; the last would run to 53 and is cut at
                    // 50, leaving four values.
                    const int e = std::min(g + 6, 50);
                    sum << Values_Line(col, g, e, false, five) << Values_Line(col, g, e, true, five);
                }
                sum << '\n';
            }
        }
        // For the summary this is the one place where slots 13 to 18 appear, since the lines above
        // start at slot 19.
        if (nt == 5) {
            if (uc.list_flag) out << col.Listed(13, 18, ' ' + label, seven, 0, true);
            if (uc.summary_flag)
                sum << Values_Line(col, 13, 18, false, ' ' + label) << Values_Line(col, 13, 18, true, five) << '\n';
        }
        if (Has_Moment(at.Species[std::size_t(a - 1)])) {
            float moment = col.V(19), sigma = c[19 - 13].sigma;
            // For MULT the moment is the sum of slots 19 and 21. The deviations are added
            // directly, not in quadrature: 0.02 and 0.01 give 0.03, the largest value any
            // correlation between the two could produce.
            if (type == "MULT") {
                moment += col.V(21);
                sigma += c[21 - 13].sigma;
            }
            const std::string line =
                std::string(8, ' ') + "Magnetic Moment: " + Fmt_F(moment, 10, 4) + " (+/- " + Fmt_F(sigma, 10, 4) +
                ") Bohr magnetons\n\n";
            if (uc.list_flag) out << line;
            if (uc.summary_flag) sum << line;
        }
    }
}

}  // namespace Korvel
