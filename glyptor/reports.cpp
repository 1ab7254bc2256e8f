// Glyptor's text reports of the current group: operators with their
// geometric symbols, special Wyckoff positions, reflection conditions and
// the orbit of a point.
#include <algorithm>
#include <cmath>
#include <array>
#include <iostream>

#include "crystal/reflection_conditions.hpp"
#include "glyptor/glyptor.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/user_operators.hpp"

namespace Glyptor {

using LTCX_UI::Kit;
namespace Sym = LTCX_Crystallographic_Symmetry;

namespace {

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// A tab to column `col` (from 1) and the text written from there on, over
// the blanks the line held; where the text before reaches the column (a
// triplet of 20 characters in a field of 20) one blank after it instead,
// so that two fields never run together.
void Put_At(std::string& line, std::size_t col, std::string_view text) {
    const std::size_t used = LTCX_Text::Len_Trim(line);
    const std::size_t at = std::max(col - 1, used == 0 ? 0 : used + 1);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

}  // namespace

void List_Space_Group_Operators(Kit& kit, Glyptor_State& s) {
    const Space_Group_Type& g = s.current;
    const int n = std::min(Operator_Count(kit, g), int(g.SymopSymb.size()));
    s.text.clear();
    for (int i = 1; i <= n; ++i) {
        const std::string op = LTCX_Text::Fixed_Text(g.SymopSymb[std::size_t(i - 1)], 50);
        bool ok = false;
        std::string symbol;
        Sym::Check_Generator(Trim(op), ok, &symbol);
        if (ok) symbol = Sym::Symmetry_Symbol_Xyz(Trim(op));
        std::string line = "SymmOp" + LTCX_Format::Fmt_I(i, 4) + ":";
        Put_At(line, 14, op);
        Put_At(line, 45, "Symbol: " + Trim(symbol));
        if (!s.text.empty()) s.text += "\r\n";
        s.text += Trim(line);
    }
    Show_Text(kit, s);
}

void List_Special_Wyckoff(Kit& kit, Glyptor_State& s) {
    const Space_Group_Type& g = s.current;
    s.text.clear();
    const int orbits = std::min<int>(g.Wyckoff.Num_Orbits, int(g.Wyckoff.Orbits.size()));
    if (orbits > 0) {
        static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
        s.text += "Special Wyckoff Positions for " + Trim(g.HM_Symbol) + "\r\n";
        s.text += "    Multp    Site           Representative Coordinates (centring translations excluded)\r\n";
        for (int j = orbits; j >= 1; --j) {
            const auto& w = g.Wyckoff.Orbits[std::size_t(j - 1)];
            if (s.trace) *s.trace << "  Wyck: " << LTCX_Format::Fmt_I(w.Multiplicity, 3) << '\n';
            std::string mult = LTCX_Format::Fmt_I(w.Multiplicity, 3);
            std::string site = std::string(1, letters[std::size_t(j - 1)]) + std::string(11, ' ');
            const int points = std::clamp(w.Num_Points, 0, int(w.Orbit_Texts.size()));
            for (int l = 0; l < (points + 2) / 3; ++l) {
                auto rep = [&](int k) {
                    const int at = 3 * l + k;
                    return LTCX_Text::Fixed_Text(at < points ? w.Orbit_Texts[std::size_t(at)] : std::string(), 40);
                };
                auto line_of = [&](std::string_view lead) {
                    std::string line = std::string(lead) + mult;
                    Put_At(line, 15, site);
                    Put_At(line, 30, rep(0));
                    Put_At(line, 50, rep(1));
                    Put_At(line, 70, rep(2));
                    return Trim(line);
                };
                s.text += line_of("    ") + "\r\n";
                if (s.trace) *s.trace << line_of("  ") << '\n';
                mult = "   ";
                site = std::string(12, ' ');
            }
        }
    }
    Show_Text(kit, s);
}

void List_Extinctions(Kit& kit, Glyptor_State& s) {
    std::array<std::string, 100> lines;
    int n = 0;
    LTCX_Reflections_Utilities::Search_Extinctions_File(s.current, n, lines);
    s.text.clear();
    for (int k = 0; k < n && k < int(lines.size()); ++k) s.text += Trim(lines[std::size_t(k)]) + "\r\n";
    Show_Text(kit, s);
}

void Show_Space_Group_Orbit(Kit& kit, Glyptor_State& s) {
    std::array<float, 3> x{};
    // A position within the cells the listing shows (f10.6).
    const std::string refused = LTCX_UI::Typed_Reals(kit, Id::Point, x);
    if (!refused.empty() || !std::all_of(x.begin(), x.end(), [](float c) { return std::fabs(c) < 1000.0f; })) {
        LTCX_Message_Windows::Show_Error_Message(
            kit, s.messages, "The coordinates in (x,y,z)-field are not correct!" + (refused.empty() ? "" : "\n" + refused));
        return;
    }
    std::array<LTCX_Math::Vec3<float>, 192> orbit{};
    int mult = 0;
    {
        // A point typed to four decimals near a special position (0.3333)
        // has the orbit of the exact one, as its multiplicity counts it.
        const LTCX_Math_General::Scoped_Epsg tolerance(Sym::Site_Tolerance);
        Sym::Get_Orbit(x, s.current, mult, orbit);
    }
    s.text = "  Equivalent positions of the atom provided in Orbit of an Atom\r\n  " + std::string(61, '=') +
             "\r\n\r\n";
    for (int i = 1; i <= mult && i <= int(orbit.size()); ++i) {
        const auto& p = orbit[std::size_t(i - 1)];
        s.text += Trim(LTCX_Format::Fmt_I(i, 3) + ": " + LTCX_Format::Fmt_F(p[0], 10, 6) +
                       LTCX_Format::Fmt_F(p[1], 10, 6) + LTCX_Format::Fmt_F(p[2], 10, 6)) +
                  "\r\n";
    }
    Show_Text(kit, s);
}

}  // namespace Glyptor
