/*
 * Prints a magnetic space group, or a single operator, as plain text lines on a stream. The group
 * report puts labelled header fields first, then the centring and anti-centring vectors, then one
 * line per operator; the counts in the record choose what is printed, and the lengths of its
 * arrays limit it. Operator symbols are worked out again from the stored operator texts and
 * matrices, so MSymopSymb is not consulted. The single-operator report takes no record: it looks
 * the rotation up in tables chosen by the module flag Hex_Axes, which must therefore be set for
 * the right family beforehand.
 */
#include "symmetry/magnetic_report.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

// A text field at its stored width.
std::string Field(std::string_view text, std::size_t width) { return Fmt_A(Fixed_Text(text, width)); }

void Line(std::ostream& out, std::string_view text) { out << text << '\n'; }

// Vectors two to a 100-character line, each in a half of 50; a listing of an
// even number ends with a blank line.
void Vector_Listing(std::ostream& out, std::string_view label, const std::vector<Vec3<float>>& vectors,
                    std::size_t first, std::size_t count) {
    // Three vectors give 3 / 2 + 1 = 2 lines, four give 3 with the last one blank, and a count of
    // zero still prints one blank line.
    std::vector<std::string> lines(count / 2 + 1, std::string(100, ' '));
    for (std::size_t m = 1; m <= count; ++m) {
        // The printed number runs from 1 within the listing, whatever first is. There is no bounds
        // check here, so the caller must keep first + count within the array.
        const std::string text =
            std::string(label) + Fmt_I(static_cast<long long>(m), 2) +
            "): " + std::string(Trimmed(LTCX_String_Utilities::Frac_Trans_1Dig(vectors[first + m - 1])));
        // Vector 3 goes to line index 1 at column 0 and vector 4 to the same line at column 50.
        // Replacing 50 characters by 50 keeps the line at 100, which the right half relies on.
        lines[(m - 1) / 2].replace(m % 2 == 1 ? 0 : 50, 50, Fixed_Text(text, 50));
    }
    for (const auto& l : lines) Line(out, Fmt_A(l));
}


}  // namespace

void Write_Magnetic_Space_Group(const LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type& g, std::ostream& out,
                                bool full) {
    Line(out, "");
    Line(out, "");
    Line(out, "        Information on Magnetic Space Group: ");
    Line(out, "        ------------------------------------ ");
    Line(out, "");
    Line(out, " =>              Shubnikov Number: " + Fmt_I(g.Shubnikov_Number, 4));
    Line(out, " =>                    BNS Number: " + Field(g.BNS_Number, 15));
    Line(out, " =>                     OG Number: " + Field(g.OG_Number, 15));
    Line(out, " =>                    BNS Symbol: " + Field(g.BNS_Symbol, 34));
    Line(out, " =>                     OG Symbol: " + Field(g.OG_Symbol, 34));
    Line(out, " =>        Type of Magnetic group: " + Fmt_I(g.MagType, 3));
    Line(out, " =>           Parent group number: " + Fmt_I(g.Parent_Number, 3));
    Line(out, " =>           Parent group Symbol: " + Field(g.Parent_Symbol, 20));
    Line(out, " =>   Magnetic point group Symbol: " + Field(g.Mag_Point_Group, 34));
    Line(out, " =>    Transformation   to parent: " + Field(g.Trans_To_Parent, 80));
    Line(out, " =>    Transformation from parent: " + Field(g.Trans_From_Parent, 80));
    Line(out, " =>    Transformation to standard: " + Field(g.Trans_To_Standard, 80));
    Line(out, " =>  Transformation from standard: " + Field(g.Trans_From_Standard, 80));
    Line(out, " =>                Crystal system: " + Field(g.Crystal_System, 12));
    Line(out, " =>                  Lattice type: " + Field(g.Lattice_Type, 3));
    Line(out, " =>           Lattice type Symbol: " + Field(g.Lattice_Symbol, 4));
    // Num_Lat counts the zero vector, so a primitive group with Num_Lat = 1 prints 0; the max
    // keeps a record still at its default 0 from printing -1.
    Line(out, " =>    Number of centring vectors: " + Fmt_I(std::max(g.Num_Lat - 1, 0), 3));
    Line(out, " =>   Number of anti-translations: " + Fmt_I(g.Num_aLat, 3));
    Line(out, " => Number of reduced set of S.O.: " + Fmt_I(g.NumOps, 3));
    Line(out, " =>         General Multiplicitiy: " + Fmt_I(g.Multip, 3));
    Line(out, " =>                       Centred: " + Fmt_I(g.Centred, 3));
    // Only code 0 has a centre away from the origin; for codes 1 and 2 the coordinates would tell
    // nothing.
    if (g.Centred == 0)
        Line(out, " =>                     Centre at: " +
                      Fmt_A(Trimmed(LTCX_String_Utilities::Frac_Trans_1Dig(g.Centre_At))));
    Line(out, " =>                Centrosymmetry: " + Field(g.Centrosymmetry, 80));
    Line(out, " =>        Generators (exc. -1&L): " + Fmt_I(g.Num_Gen, 3));
    if (g.MagType == 2) {
        Line(out, "");
        Line(out,
             " =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with "
             "TimeReversal = +1");
    }

    // Only the vectors the record holds are listed, whatever the counts say.
    if (g.Num_Lat > 1) {
        // The zero vector at index 0 is not listed, hence the - 1. The test for an empty array is
        // needed because size() is unsigned and 0 - 1 would wrap to a huge count.
        const std::size_t held = g.Latt_trans.empty() ? 0 : g.Latt_trans.size() - 1;
        // The heading gives the count of the record, not of the list: with Num_Lat = 4 and three
        // vectors stored it says 3 and two vectors follow.
        Line(out, " => Centring vectors:" + Fmt_I(g.Num_Lat - 1, 3));
        // Starting at index 1 skips the zero vector. The anti-translations further down start at
        // 0, as their array has no such entry.
        Vector_Listing(out, " => Latt(", g.Latt_trans, 1, std::min<std::size_t>(g.Num_Lat - 1, held));
    }
    if (g.Num_aLat > 0) {
        Line(out, "");
        Line(out, " => Anti-Centring vectors:" + Fmt_I(g.Num_aLat, 3));
        Vector_Listing(out, " => aLatt(", g.aLatt_trans, 0,
                       std::min<std::size_t>(g.Num_aLat, g.aLatt_trans.size()));
    }

    const int n = full ? g.Multip : g.NumOps;
    Line(out, "");
    // The heading follows the number of operators and not the flag: a group with NumOps = Multip =
    // 8 is headed as the full list even when full is false.
    Line(out, n == g.Multip ? " => List of all Symmetry Operators and Symmetry Symbols"
                            : " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols");
    Line(out, "");
    // The loop reads all three arrays at the same index, so the shortest one sets the limit.
    const int held = static_cast<int>(std::min({g.SymopSymb.size(), g.SymOp.size(), g.MSymOp.size()}));
    for (int i = 1; i <= std::min(n, held); ++i) {
        Mat3<int> rot{};
        Vec3<float> tr{};
        // The geometric symbol is built from the operator text, while the Shubnikov symbol below
        // uses the stored matrices. Both must describe the same operator, or the two halves of the
        // line disagree.
        Read_Xsym(g.SymopSymb[i - 1], 1, rot, tr);
        std::string symbol = std::string(Trimmed(Fixed_Text(Symmetry_Symbol_Str(rot, tr), 100)));
        std::string magnetic;
        const auto& op = g.SymOp[i - 1];
        Get_Shubnikov_Operator_Symbol(op.Rotation, g.MSymOp[i - 1].Rotation, op.Translation, magnetic, true);
        magnetic = Fixed_Text(magnetic, 80);
        // A negative phase marks time reversal, shown as a prime after the first word of the
        // symbol: "m x,y,0" becomes "m' x,y,0", and a symbol of one word such as "1" becomes "1'".
        // Leading blanks have to go first, since the first blank found is taken as the end of that
        // word.
        if (g.MSymOp[i - 1].Phase < 0.0f) {
            symbol = std::string(LTCX_Text::Stripped(symbol));
            const std::size_t blank = symbol.find(' ');
            if (blank == std::string::npos)
                symbol += "'";
            else
                symbol.replace(blank, 1, "' ");
        }
        LTCX_Format::Record r;
        r << " => SYMM(" << Fmt_I(i, 3) << "): " << Trimmed(magnetic);
        // A long operator text keeps its tail: the symbol moves right of it.
        if (r.column() <= 60)
            r << LTCX_Format::Fmt_T{60};
        else
            r << LTCX_Format::Fmt_X(1);
        r << "Symbol: " << symbol;
        Line(out, r.str());
    }
}

void Write_Sym(std::ostream& out, int indx, const Mat3<int>& sim, const Vec3<float>& tr, float phas,
               bool mag) {
    // The row counts from 1, so the tables are read at row - 1; without a positive row the four
    // "?" texts stay. The x,y,z text needs no table and is printed in either case.
    const int row = Family_Row(sim);
    const std::string xyz(Trimmed(Fixed_Text(Get_SymSymbI(sim, tr), 35)));
    std::string element = "?", kovalev = "?", seitz = "?", moment = "?";
    if (row > 0) {
        element = Trimmed(Hex_Axes ? Element_Symbols_Hex[row - 1] : Element_Symbols_Cub[row - 1]);
        kovalev = Trimmed(Hex_Axes ? Kovalev_Numbers_Hex[row - 1] : Kovalev_Numbers_Cub[row - 1]);
        std::string rt(40, ' ');
        Get_Seitz(row, tr, rt);
        seitz = Trimmed(rt);
        // One table serves both families: the cubic rows take indices 0 to 47 and the hexagonal
        // ones start at 48, so hexagonal row 1 reads index 48. The two parts also have different
        // text widths.
        moment =
            Hex_Axes ? Fixed_Text(Moment_Texts[48 + row - 1], 19) : Fixed_Text(Moment_Texts[row - 1], 13);
    }
    Line(out, Fmt_I(indx, 4) + " :: " + element + " :: " + kovalev + " :: " + xyz + " :: " + seitz);
    if (mag) Line(out, "      (" + Fmt_I(indx, 2) + "): " + moment + " MPhas: " + Fmt_F(phas, 12, 4));
}

}  // namespace LTCX_Crystallographic_Symmetry
