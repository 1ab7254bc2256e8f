// Ferrisk's operator list, full description and orbit of an atom.
#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "ferrisk/ferrisk.hpp"
#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_database_report.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/user_operators.hpp"

namespace Ferrisk {

using LTCX_UI::Kit;
namespace Str = LTCX_String_Utilities;
namespace Sym = LTCX_Crystallographic_Symmetry;

namespace {
// Writes the three longer reports into s.text and shows them in the pane. The operator list and
// the orbit work on s.current, the group of the last successful look-up, while Full_Info takes the
// number typed or shown in the number field and asks the database directly. Full_Info and
// Show_Magnetic_Orbit also write to the log; List_Magnetic_Operators leaves that to its caller.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }
void Error(Kit& kit, Ferrisk_State& s, std::string_view message) {
    LTCX_Message_Windows::Show_Error_Message(kit, s.messages, message);
}
// Blanks up to column `col` (from 1), or one blank past it.
void Tab_To(std::string& line, std::size_t col) {
    // For column 14 the line is filled to 13 characters, so the next text starts at the 14th. A
    // line already that long is left unchanged.
    if (line.size() < col - 1) line.resize(col - 1, ' ');
}
}  // namespace

void List_Magnetic_Operators(Kit& kit, Ferrisk_State& s) {
    const Magnetic_Space_Group_Type& g = s.current;
    s.text = "\r\n Full List of Symmetry Operators and Symbols of Group: " + Trim(g.BNS_Symbol) + "\r\n " +
             std::string(66, '=') + "\r\n\r\n";
    // Bounded by both vectors as well as by Multip, since each index is used in both.
    const int n = std::min<int>(g.Multip, int(std::min(g.SymopSymb.size(), g.MSymOp.size())));
    for (int i = 1; i <= n; ++i) {
        const std::string& op = g.SymopSymb[std::size_t(i - 1)];
        std::string symbol(80, ' ');
        bool ok = false;
        Sym::Check_Generator(op, ok, &symbol);
        // The symbol is replaced only for an operator that passed the check; otherwise the text
        // left by Check_Generator is printed.
        if (ok) symbol = Sym::Symmetry_Symbol_Xyz(op);
        const float phase = g.MSymOp[std::size_t(i - 1)].Phase;
        // A negative phase marks time reversal, shown by a prime after the symbol's first word: "2
        // 0,0,z" becomes "2' 0,0,z". A symbol without a blank gets the prime at its end.
        if (phase < 0.0f) {
            const auto b = symbol.find(' ');
            if (b == std::string::npos)
                symbol += "' ";
            else
                symbol.replace(b, 1, "' ");
        }
        std::string line = "SymmOp" + LTCX_Format::Fmt_I(i, 4) + ":";
        Tab_To(line, 14);
        // The phase follows the operator as a fourth item, two characters wide: -x,-y,z,-1 or
        // x,y,z, 1.
        line += Trim(op) + "," + LTCX_Format::Fmt_I(std::lround(phase), 2);
        Tab_To(line, 45);
        line += "Symbol: " + Trim(symbol);
        s.text += Trim(line) + "\r\n";
    }
    Show_Text(kit, s);
}

void Full_Info(Kit& kit, Ferrisk_State& s) {
    int number = 0;
    // The limits are those of the database's numbering; a field that holds no integer is refused
    // in the same way.
    if (!kit.Form_Get_Integer(Id::Number, number) || number < 1 || number > 1651)
        return Error(kit, s, "Bad Magnetic Space Group Number");
    const bool og = kit.Form_Get_Check(Id::Full_Info_OG);
    const std::string setting = LTCX_Text::Fixed_Text(kit.Form_Get_Text(Id::Setting), 180);
    const std::optional<std::string_view> description =
        og ? std::optional<std::string_view>("OG") : std::nullopt;
    // The description is built in memory: no scratch file.
    std::ostringstream report;
    // The identity setting needs no matrix, so the data are written as tabulated; another setting
    // is passed on as matrix m and origin o.
    if (setting.substr(0, 11) == "a,b,c;0,0,0") {
        LTCX_Magnetic_Database::write_magnetic_data(number, &report, std::nullopt, std::nullopt, std::nullopt,
                                                    description);
    } else {
        LTCX_Math::Mat3<float> m{};
        LTCX_Math::Vec3<float> o{};
        Str::Init_Err_String();
        Str::Get_Transf(setting, m, o);
        // Returns before s.text is touched, so the earlier report stays in the pane.
        if (Str::ERR_String) return Error(kit, s, Trim(Str::ERR_String_Mess));
        LTCX_Magnetic_Database::write_magnetic_data(number, &report, m, o, std::nullopt, description);
    }
    std::string label = LTCX_Magnetic_Database::MagDB_BNS_Number(number);
    label.resize(12, ' ');
    s.text = "\r\n Full information on Magnetic Space Group: " + label + "\r\n " + std::string(49, '=') + "\r\n\r\n";
    std::istringstream lines(report.str());
    // The report is taken apart line by line to give each line the CR LF ending the pane's text
    // uses.
    for (std::string line; LTCX_Lines::Get_Line(lines, line);) s.text += Trim(line) + "\r\n";
    Show_Text(kit, s);
    Append_To_Log(s);
}

void Show_Magnetic_Orbit(Kit& kit, Ferrisk_State& s) {
    std::array<float, 6> v{};
    // A position and a moment the listing shows (f10.6).
    const std::string refused = LTCX_UI::Typed_Reals(kit, Id::Atom, v);
    // Written as "less than" so that a NaN fails too, because comparisons with NaN are false.
    if (!refused.empty() || !std::all_of(v.begin(), v.end(), [](float c) { return std::fabs(c) < 1000.0f; }))
        return Error(kit, s, "The coordinates in (x,y,z)-field are not correct!" + (refused.empty() ? "" : "\n" + refused));
    const LTCX_Math::Vec3<float> x{v[0], v[1], v[2]};
    LTCX_Math::Vec3<float> moment{v[3], v[4], v[5]};
    LTCX_Math::Vec3<float> codes{1.0f, 2.0f, 3.0f};
    int last_code = 1;
    const Magnetic_Space_Group_Type& g = s.current;
    // Called before the orbit is generated, so that the orbit starts from the moment as the
    // constraints leave it.
    LTCX_Magnetic_Symmetry::Get_Moment_Constraints(x, moment, g, last_code, codes);
    // Room for the whole orbit, whatever the group's multiplicity.
    const std::size_t room = std::size_t(std::max(1, g.Multip)) * std::max<std::size_t>(1, g.Latt_trans.size());
    std::vector<LTCX_Math::Vec3<float>> orbit(room), moments(room);
    int count = 0;
    LTCX_Magnetic_Symmetry::Get_Magnetic_Orbit(x, moment, g, count, orbit, moments);
    s.text = "\r\n  Equivalent positions and moments of the atom provided in Orbit of an Atom\r\n  " +
             std::string(73, '=') + "\r\n\r\n";
    // Only the first count entries were filled; the rest of the vectors is spare room.
    for (int i = 0; i < count; ++i) {
        std::string line = LTCX_Format::Fmt_I(i + 1, 3) + ": ";
        for (float c : orbit[std::size_t(i)]) line += LTCX_Format::Fmt_F(c, 10, 6);
        line += "  M= ";
        for (float c : moments[std::size_t(i)]) line += LTCX_Format::Fmt_F(c, 10, 6);
        s.text += Trim(line) + "\r\n";
    }
    Show_Text(kit, s);
    Append_To_Log(s);
}

}  // namespace Ferrisk
