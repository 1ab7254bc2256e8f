// The soft constraints of a phase (distances, angles, moments) in the
// listing, each with the operator applied to its partner atoms.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/listing.hpp"
#include "setup/setup.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_A;
// A value wider than its field takes the columns it needs; a small sigma
// keeps its figures.
using LTCX_Format::Fmt_F_Delimited;
using LTCX_Format::Fmt_F_Figures;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

bool Hexagonal_Number(int t) { return std::abs(t) > 24; }

std::string Trimmed(const std::string& s) { return std::string(LTCX_Text::Trimmed(s)); }

}  // namespace

std::string Operator_Line(int t, bool hexagonal, const std::array<float, 3>& trans) {
    namespace S = LTCX_Crystallographic_Symmetry;
    // Table entry j, 1-based; 0 when the number has none in this table.
    int j = 0;
    std::string_view text;
    if (hexagonal) {
        j = t > 0 ? t - 24 : std::abs(t) - 12;
        if (Hexagonal_Number(t) && j >= 1 && j <= int(S::Rotation_Texts_Hex.size()))
            text = S::Rotation_Texts_Hex[std::size_t(j - 1)];
    } else {
        j = t >= 0 ? t : std::abs(t) + 24;
        if (!Hexagonal_Number(t) && j >= 1 && j <= int(S::Rotation_Texts_Cub.size()))
            text = S::Rotation_Texts_Cub[std::size_t(j - 1)];
    }
    std::string line = "     (";
    if (text.empty())
        // No such operator: the number as given, and a mark in place of the text.
        line += Fmt_I(t, 2) + ") " + Fmt_A("(no operator)", 14);
    else
        line += Fmt_I(j, 2) + ") " + Fmt_A(text, 14);
    line += " + {";
    for (const float v : trans) line += Fmt_F_Wide(v, 8, 4);
    return line + "}";
}

void WRITE_CONSTRAINT_LISTING(Job_State& job, int ph) {
    if (ph < 1 || ph > NPHT) return;
    std::ostream& out = Setup_Listing::Out(job);
    std::ostream& sum = Setup_Listing::Sum(job);
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const auto& c = job.closing.soft[std::size_t(ph - 1)];
    const char* const header = "    ITnum  Rotation part       Associated Translation";
    const char* const see = "    (See output file *.OUT for symmetry details)";
    // The section head: after an empty line in .out, plain in .sum.
    const auto head = [&](const char* kind) {
        const std::string text = std::string(" => Constraints on ") + kind + " for phase" + Fmt_I(ph, 3);
        out << '\n' << text << "\n\n";
        sum << text << '\n';
    };

    if (pe.Dis != 0) {
        head("distances");
        const int n = std::min<int>(std::abs(pe.Dis), int(c.Dist.size()));
        for (int i = 0; i < n; ++i) {
            const auto& d = c.Dist[std::size_t(i)];
            const std::string line = "    Distance between " + Trimmed(d.Label[0]) + " and " + Trimmed(d.Label[1]) + " is " +
                                     Fmt_F_Delimited(d.Dist, 9, 5) + " with standard error: " + Fmt_F_Figures(d.Sigma, 9, 5);
            out << line << "\n -> The following operation will be applied to the second atom:\n"
                << header << '\n'
                << Operator_Line(d.Op, Hexagonal_Number(d.Op), d.T) << '\n';
            sum << line << '\n';
        }
        sum << see << '\n';
    }
    if (pe.Ang != 0) {
        head("angles");
        const int n = std::min<int>(std::abs(pe.Ang), int(c.Ang.size()));
        for (int i = 0; i < n; ++i) {
            const auto& a = c.Ang[std::size_t(i)];
            const std::string line = "    Angle between atoms " + Trimmed(a.Label[0]) + ", " + Trimmed(a.Label[1]) + " and " +
                                     Trimmed(a.Label[2]) + " is " + Fmt_F_Delimited(a.Angle, 9, 5) +
                                     " with standard error: " + Fmt_F_Figures(a.Sigma, 9, 5);
            // One table for both partners, chosen by the operator of atom 2:
            // an atom-3 operator of the other family gets the placeholder.
            const bool hex = Hexagonal_Number(a.Op2);
            out << line << "\n -> The following operation will be applied to the second and third atoms:\n"
                << header << '\n'
                << Operator_Line(a.Op2, hex, a.T2) << '\n'
                << Operator_Line(a.Op3, hex, a.T3) << '\n';
            sum << line << '\n';
        }
        sum << see << '\n';
    }
    if (pe.Mom != 0) {
        head("magnetic moments");
        const int n = std::min<int>(std::abs(pe.Mom), int(c.Mom.size()));
        for (int i = 0; i < n; ++i) {
            const auto& m = c.Mom[std::size_t(i)];
            const std::string line = "    Moment of " + Trimmed(m.Label) + " is " + Fmt_F_Delimited(m.Moment, 8, 3) +
                                     " with standard error: " + Fmt_F_Figures(m.Sigma, 8, 5) + "\n\n";
            out << line;
            sum << line;
        }
    }
}

}  // namespace Korvel
