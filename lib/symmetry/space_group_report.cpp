/*
 * Prints a space-group record as a fixed-column listing on a stream the caller supplies, changing
 * none of the record's fields. Write_SpaceGroup writes the summary first and then branches: the
 * short form lists the reduced operators and returns, while the full form goes on to all operators
 * with their geometric symbols and hands the special positions to Write_Wyckoff, which can also be
 * called alone. Counts taken from the record are limited to what its arrays hold before they serve
 * as indices.
 */
#include "symmetry/space_group_report.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/sorting.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Record;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

// Indexed by print position, which stays below Max_Orbits (26), so there is a letter for each
// orbit a record can hold.
constexpr std::string_view Wyckoff_Letters = "abcdefghijklmnopqrstuvwxyz";

void Line(std::ostream& out, std::string_view text) { out << text << '\n'; }

// Entries two to a line, 50 characters each. An entry longer than its half
// keeps all its characters: the right one starts one blank after it.
std::vector<std::string> Two_Per_Line(const std::vector<std::string>& entries) {
    std::vector<std::string> lines;
    // Steps over pairs: three entries give two lines, the second with 50 blanks as its right half.
    for (std::size_t k = 0; k < entries.size(); k += 2) {
        Record r;
        r << Fmt_A(Fixed_Text(entries[k], std::max<std::size_t>(50, entries[k].size())));
        if (k + 1 < entries.size()) {
            // An entry of exactly 50 characters fills its half, so it too needs the separating
            // blank.
            if (entries[k].size() >= 50) r << LTCX_Format::Fmt_X(1);
            r << Fmt_A(Fixed_Text(entries[k + 1], 50));
        } else {
            r << Fmt_A(std::string(50, ' '));
        }
        lines.push_back(r.str());
    }
    return lines;
}

// A text at its column, or one blank after the text before it when that one
// reaches the column.
void Put_Field(Record& r, int column, std::string_view text) {
    if (static_cast<int>(r.column()) <= column)
        r << Fmt_T{column};
    else
        r << LTCX_Format::Fmt_X(1);
    r << text;
}

}  // namespace

// Walks the orbits from last to first through order, which holds orbit numbers counted from 1. The
// letter follows the print position k, not the orbit: with four orbits the first block printed is
// "d" and the last "a", so sorting can give an orbit another letter.
void Write_Wyckoff(const Wyckoff_Type& wyc, std::string_view symbol_text, std::ostream& out, bool sorted) {
    const int n = std::clamp(wyc.Num_Orbits, 0, static_cast<int>(Wyckoff_Type::Max_Orbits));
    if (n == 0) return;
    std::array<int, Wyckoff_Type::Max_Orbits> order{};
    for (int k = 0; k < n; ++k) order[k] = k + 1;
    if (sorted) {
        std::array<int, Wyckoff_Type::Max_Orbits> points{};
        for (int k = 0; k < n; ++k) points[k] = wyc.Orbits[k].Num_Points;
        LTCX_Math_General::Sort_I(std::span<const int>(points.data(), n), n, std::span<int>(order.data(), n));
    }
    Line(out, "");
    Line(out, " => Special Wyckoff Positions for " + std::string(Trimmed(symbol_text)));
    Line(out, " ");
    Line(out, "    Multp     Site        Representative Coordinates (centring translations excluded)");
    for (int k = n; k >= 1; --k) {
        const auto& pos = wyc.Orbits[order[k - 1] - 1];
        const int points = std::clamp(pos.Num_Points, 0, static_cast<int>(Wyckoff_Position_Type::Max_Points));
        // Three texts to a row, rounded up: four points take two rows, and an orbit without points
        // leaves just the closing blank line.
        for (int l = 1; l <= (points + 2) / 3; ++l) {
            std::string line = LTCX_Format::Fmt_X(4) +
                               (l == 1 ? Fmt_I(pos.Multiplicity, 3) : std::string(3, ' ')) +
                               LTCX_Format::Fmt_X(7) +
                               Fmt_A(Fixed_Text(l == 1 ? std::string(1, Wyckoff_Letters[k - 1]) : "", 12)) +
                               LTCX_Format::Fmt_X(3);
            // Three fields of 40 from columns 30, 50 and 70. Only the texts
            // of the orbit are shown, and a text reaching the next column
            // pushes that one right of it instead of losing its tail.
            for (int c = 0; c < 3; ++c) {
                const int t = 3 * l - 2 + c;
                const std::string_view text = t <= points ? std::string_view(pos.Orbit_Texts[t - 1]) : "";
                // The starts are 29, 49 and 69 counted from 0. A first text of 25 characters ends
                // at 54, so the second starts at 55, after one blank.
                std::size_t start = 29 + 20 * static_cast<std::size_t>(c);
                const std::size_t used = LTCX_Text::Len_Trim(line);
                if (used > start) start = used + 1;
                // The line must reach start + 40 before the replacement. Neighbouring fields
                // overlap by 20 characters, and a later one overwrites just the trailing blanks of
                // the one before.
                line.resize(std::max(line.size(), start + 40), ' ');
                line.replace(start, 40, Fixed_Text(text, std::max<std::size_t>(40, text.size())));
            }
            Line(out, line);
        }
        Line(out, " ");
    }
}

void Write_SpaceGroup(const Space_Group_Type& g, std::ostream& out, bool full) {
    Line(out, "");
    Line(out, "");
    Line(out, "        Information on Space Group: ");
    Line(out, "        --------------------------- ");
    Line(out, "");
    Line(out, " =>   Number of Space group: " + Fmt_I(g.IT_Number, 3));
    Line(out, " =>  Hermann-Mauguin Symbol: " + std::string(Trimmed(g.HM_Symbol)));
    Line(out, " =>             Hall Symbol: " + std::string(Trimmed(g.Hall_Symbol)));
    if (LTCX_Text::Len_Trim(g.Gen_Hall_Symbol) > 1)
        Line(out, " => Generalized Hall Symbol: " + std::string(Trimmed(g.Gen_Hall_Symbol)));
    // A code of one character, such as "2" or "H", gets no line here.
    if (LTCX_Text::Len_Trim(g.Setting_Code) > 1)
        Line(out, " =>    Table Setting Choice: " + std::string(Trimmed(g.Setting_Code)));
    Line(out, " =>            Setting Type: " + std::string(Trimmed(g.Setting_Text)));
    Line(out, " =>          Crystal System: " + std::string(Trimmed(g.Crystal_System)));
    Line(out, " =>              Laue Class: " + std::string(Trimmed(g.Laue_Class)));
    Line(out, " =>             Point Group: " + std::string(Trimmed(g.Point_Group)));
    Line(out, " =>         Bravais Lattice: " + std::string(Trimmed(g.Lattice_Type)));
    Line(out, " =>          Lattice Symbol: " + std::string(Trimmed(g.Lattice_Symbol)));
    Line(out, " =>  Reduced Number of S.O.: " + Fmt_I(g.Num_Ops, 3));
    Line(out, " =>    General multiplicity: " + Fmt_I(g.Multiplicity, 3));
    Line(out, " =>          Centrosymmetry: " + std::string(Trimmed(g.Centre_Text)));
    Line(out, " =>  Generators (exc. -1&L): " + Fmt_I(g.Num_Gen, 3));
    const char* axes[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
    for (int i = 0; i < 3; ++i)
        Line(out, (i == 0 ? " =>         Asymmetric unit: " : std::string(29, ' ')) +
                      Fmt_F(g.Asym_Unit[i][0], 6, 3) + axes[i] + Fmt_F(g.Asym_Unit[i][1], 6, 3));
    // Code 1 has no inversion centre and code 2 has it at the origin, so neither needs a
    // coordinate.
    if (g.Centre_Code == 0)
        Line(out, " =>               Centre at: " +
                      std::string(Trimmed(LTCX_String_Utilities::Frac_Trans_1Dig(g.Centre_Coord))));

    const bool type_z = Trimmed(g.Lattice_Type) == "Z";
    if (type_z || full) {
        // The heading for type Z counts the null vector and the other does not: Num_Lattice 4
        // prints as 4 or as 3.
        Line(out, type_z ? " => Non-conventional Centring vectors:" + Fmt_I(g.Num_Lattice, 3)
                         : " => Centring vectors:" + Fmt_I(g.Num_Lattice - 1, 3));
        std::vector<std::string> entries;
        // Keeps the index in range when Num_Lattice exceeds the vectors stored. The list skips the
        // null vector in first place, so four vectors are listed as 1 to 3.
        const int held = std::min(g.Num_Lattice, static_cast<int>(g.Latt_trans.size()));
        for (int j = 2; j <= held; ++j)
            entries.push_back(
                " => Latt(" + Fmt_I(j - 1, 2) +
                "): " + std::string(Trimmed(LTCX_String_Utilities::Frac_Trans_1Dig(g.Latt_trans[j - 1]))));
        std::vector<std::string> lines = Two_Per_Line(entries);
        // An odd count already ends in a half-blank line; an even one gets a line of blanks, which
        // is all that follows the heading for a primitive lattice.
        if (entries.size() % 2 == 0) lines.push_back(std::string(100, ' '));
        for (const auto& l : lines) Line(out, l);
    }

    // An operator is listed only if both arrays hold it, whatever Num_Ops or Multiplicity say.
    const int held_ops = static_cast<int>(std::min(g.SymOp.size(), g.SymopSymb.size()));
    if (!full) {
        Line(out, "");
        Line(out, " => List of S.O. without inversion and lattice centring translations");
        std::vector<std::string> entries;
        // The reduced set comes first in the operator order, so stopping at Num_Ops leaves out the
        // inverted and centred copies.
        for (int i = 1; i <= std::min(g.Num_Ops, held_ops); ++i)
            entries.push_back(" => SYMM(" + Fmt_I(i, 3) + "): " + std::string(Trimmed(g.SymopSymb[i - 1])));
        // As with the centring vectors, an even count ends with an empty line.
        std::vector<std::string> lines = Two_Per_Line(entries);
        if (entries.size() % 2 == 0) lines.emplace_back();
        for (const auto& l : lines) Line(out, Trimmed(l));
        return;
    }
    Line(out, "");
    Line(out, " => List of all Symmetry Operators and Symmetry Symbols");
    Line(out, "");
    for (int i = 1; i <= std::min(g.Multiplicity, held_ops); ++i) {
        Mat3<int> rot{};
        Vec3<float> tr{};
        // The symbol is worked out from the operator's text, not from SymOp, so the two columns of
        // a line share one source.
        Read_Xsym(g.SymopSymb[i - 1], 1, rot, tr);
        const std::string symbol(Trimmed(Fixed_Text(Symmetry_Symbol_Str(rot, tr), 100)));
        Record r;
        r << " => SYMM(" << Fmt_I(i, 3) << "): " << Trimmed(g.SymopSymb[i - 1]);
        // The label before the operator text takes 15 characters, so a text of up to 34 leaves the
        // symbol at column 50.
        Put_Field(r, 50, "Symbol: " + symbol);
        Line(out, r.str());
    }
    // The orbits go out in stored order, last to first, since sorted keeps its default of false.
    if (g.Wyckoff.Num_Orbits != 0) Write_Wyckoff(g.Wyckoff, g.HM_Symbol, out);
}

}  // namespace LTCX_Crystallographic_Symmetry
