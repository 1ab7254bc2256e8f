// Dialog 148: the symmetry of a phase, by its space-group symbol or by
// operators given as lines (SYMM with their MSYM, DSYM, BASR and BASI
// lines), on the pages 145 (operators), 149 (magnetic and displacement
// matrices) and 150 (basis functions).
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "model/kvc_model.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/space_group_builder.hpp"
#include "tabrell/editor.hpp"
#include "math/ascii.hpp"
#include "math/number_words.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Dialog = 148, Operators_Page = 145, Matrices_Page = 149, Basis_Page = 150;
constexpr int Max_Operators = 48, Max_Matrix_Rows = 100, Max_Basis_Rows = 200, Max_Sets = 12;
// Ok cuts a longer symbol to 20 characters, and Read_Lines cuts its operator lines to 256.
constexpr std::size_t Symbol_Length = 20, Line_Length = 256;
using K = Form_Control_Kind;

// The Isy value of each menu item: item 1 is 0 (from the symbol), item 2 is -1 (user defined),
// item 3 is -2 (basis functions). The `mode` used below is the item less one, so 0, 1 or 2.
const std::array<int, 3> Isy_Values = {0, -1, -2};

std::string Upper(std::string s) {
    LTCX_Ascii::To_Upper(s);
    return s;
}
std::string Stripped(std::string_view s) { return std::string(LTCX_Text::Stripped(s)); }

// A line "KEY body" split at its first blank.
struct Op_Line {
    std::string key, body;
};
// "symm x,y,z" gives the key SYMM and the body "x,y,z". The key is put in capitals and the body
// keeps its case. A line without a blank is all key, with an empty body.
Op_Line Split(const std::string& line) {
    const std::string s = Stripped(line);
    const std::size_t b = s.find(' ');
    if (b == std::string::npos) return {Upper(s), ""};
    return {Upper(s.substr(0, b)), Stripped(s.substr(b + 1))};
}
// These phase types can carry time reversal flags. The flags are shown for editing and read back
// just when Shubnikov_Below is set as well.
bool Time_Reversed(int jbt) { return jbt == 10 || jbt == 15 || jbt == -10 || jbt == -15; }
// For these types the basis functions are given as text in the BASR and BASI lines; Fill and
// Read_Lines leave those lines aside for the others.
bool Magnetic(int jbt) { return jbt == 1 || jbt == -1; }

Form_Control Grid(int id, const std::vector<std::pair<std::string, Grid_Column_Kind>>& columns, int x, int y, int w,
                  int h) {
    Form_Control g = Form_Item(id, K::Grid, "", x, y, w, h);
    for (const auto& [title, kind] : columns) {
        Grid_Column c;
        c.title = title, c.kind = kind, c.width = kind == Grid_Column_Kind::Text ? 90 : 24;
        // Real columns get their format and a width of 40, which replaces the 24 set just above.
        if (kind == Grid_Column_Kind::Real) c.format = "(f8.3)", c.width = 40;
        g.columns.push_back(c);
    }
    return g;
}

}  // namespace

std::vector<Form_Template> Symmetry_Pages() {
    using C = Grid_Column_Kind;
    Form_Template ops;
    ops.id = Operators_Page;
    ops.caption = "Symmetry operators";
    Form_Control laue = Form_Item(1235, K::Combo_Box, "", 250, 6, 80, 14);
    // The place in this list, from 1 to 14, is stored unchanged as the phase's Laue number, so the
    // order must not change. It is a different list from the 15 classes of the shift dialog.
    laue.items = {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m"};
    // Grid 1237 holds two operators to a row, each with a number, its text and a time reversal
    // box: columns 1 to 3 for the odd ones, 4 to 6 for the even ones.
    ops.controls = {Form_Item(1253, K::Label, "Number of Symmetry Operators:", 6, 8, 140, 10),
                    Form_Item(1234, K::Integer_Spin, "", 150, 6, 40, 14),
                    Form_Item(1238, K::Check_Box, "Centrosymmetric Case", 6, 24, 120, 12),
                    Form_Item(1254, K::Label, "Laue Class:", 200, 8, 46, 10),
                    laue,
                    Grid(1237, {{"#", C::Text}, {"Operator", C::Text}, {"T", C::Check_Box}, {"#", C::Text},
                                {"Operator", C::Text}, {"T", C::Check_Box}},
                         6, 40, 400, 160),
                    Form_Item(1248, K::Check_Box, "Time Reversal for Inversion operator", 6, 204, 200, 12)};
    Form_Template mats;
    mats.id = Matrices_Page;
    mats.caption = "Magnetic/Displacement Operators";
    mats.controls = {
        Form_Item(1255, K::Label, "Number of Magnetic Rotation Matrices for each symmetry operator:", 6, 8, 260, 10),
        Form_Item(1240, K::Integer_Spin, "", 270, 6, 40, 14),
        Grid(1241, {{"#", C::Text}, {"Matrix", C::Text}, {"Value", C::Real}}, 6, 24, 400, 80),
        Form_Item(1256, K::Label, "Number of Atomic Displacement rotation matrices for each symmetry operator:", 6, 110,
                  260, 10),
        Form_Item(1249, K::Integer_Spin, "", 270, 108, 40, 14),
        Grid(1242, {{"#", C::Text}, {"Matrix", C::Text}, {"Value", C::Real}}, 6, 126, 400, 80)};
    Form_Template basis;
    basis.id = Basis_Page;
    basis.caption = "Irreducible representations";
    // Grid 1243 takes two rows for one basis function: its real part in column 1 of the first, its
    // imaginary part in column 2 of the second.
    basis.controls = {Form_Item(1257, K::Label, "Number of Atomic basis functions:", 6, 8, 150, 10),
                      Form_Item(1251, K::Integer_Spin, "", 160, 6, 40, 14),
                      Grid(1244, {{"Real(0)-Imaginary(1)", C::Integer}}, 6, 24, 120, 100),
                      Form_Item(1258, K::Label, "Number of Irreducible Representations:", 140, 26, 150, 10),
                      Form_Item(1250, K::Integer_Spin, "", 300, 24, 40, 14),
                      Form_Item(1252, K::Check_Box, "Complex basis functions", 140, 42, 120, 12),
                      Grid(1243, {{"Real", C::Text}, {"Imag", C::Text}}, 140, 58, 270, 150)};
    return {ops, mats, basis};
}

Form_Template Symmetry_Form(int phase) {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Symmetry Information: Phase " + std::to_string(phase);
    t.width = 430;
    t.height = 300;
    Form_Control mode = Form_Item(1236, K::Combo_Box, "", 100, 24, 320, 14);
    // The order must match Isy_Values, since the item number is the index into it.
    mode.items = {"Generated automatically from the symbol", "User defined",
                  "Basis functions of the irreducible representations of the propagation vector group"};
    Form_Control tab = Form_Item(1216, K::Tab_Control, "", 6, 44, 418, 230);
    tab.pages = {Operators_Page, Matrices_Page, Basis_Page};
    t.controls = {Form_Item(1259, K::Label, "Spacegroup:", 6, 8, 60, 10),
                  Form_Item(1233, K::Edit_Field, "", 70, 6, 120, 14),
                  Form_Item(1246, K::Push_Button, "Symm.Op. Automatic", 200, 5, 90, 16),
                  Form_Item(1260, K::Label, "Symmetry Operators:", 6, 26, 90, 10),
                  mode,
                  tab};
    Add_Ok_Cancel(t, 278);
    return t;
}

namespace {

// Reads and writes the dialog for one phase. The members from `kit` down are set from those above
// them, so their order matters. `ph` and `isy` refer into the job: whatever is assigned to them is
// stored at once, which is why Ok works on copies.
struct Symmetry_Run {
    Editor& e;
    int phase, jbt;
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    int& isy = job.stfac.phase[std::size_t(phase - 1)].Isy;

    // Acts on the form selected at the time, so the caller has to select the right page first.
    void On(int id, bool b) { kit.Form_Field_State(id, b ? Field_State::Enabled : Field_State::Disabled); }
    // A grid without rows is disabled as well, and a negative count is taken as none.
    void Rows(int grid, int n) {
        On(grid, n > 0);
        kit.Grid_Rows(grid, std::max(n, 0));
    }
    // The keyword of the stored operators: SYMM, or GEN for generators.
    std::string Op_Key() const {
        // The first GEN or SYMM line decides for all of them, and Read_Lines writes the operators
        // back under the same keyword.
        for (const std::string& l : ph.Magnetic_SG_Lines)
            if (const Op_Line s = Split(l); s.key == "GEN" || s.key == "SYMM") return s.key;
        return "SYMM";
    }
    // The stored lines of one keyword, in order.
    std::vector<std::string> Bodies(const std::string& key) const {
        std::vector<std::string> r;
        for (const std::string& l : ph.Magnetic_SG_Lines)
            if (const Op_Line s = Split(l); s.key == key) r.push_back(s.body);
        return r;
    }
    // The operators of the symbol (mode 0) or of the stored lines.
    void Fill_Operators(int mode) {
        kit.Form_Select(Operators_Page);
        // Everything is switched off first, and the branches below switch on what the mode lets
        // the user change. A refill thus keeps no state from the mode before.
        for (int id : {1238, 1234, 1237, 1248, 1235}) On(id, false);
        kit.Form_Put_Check(1238, false);
        std::vector<std::string> ops;
        int cen = ph.Cen, laue = ph.Laue, nsym = ph.Nsym;
        if (mode == 0) {
            LTCX_Crystallographic_Symmetry::Space_Group_Type g;
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup(Stripped(kit.Form_Get_Text(1233)), g);
            kit.Form_Select(Operators_Page);
            // A symbol that is not understood just shows no operators here; the error message is
            // left to Ok, so that refilling the page does not interrupt the user.
            if (LTCX_Crystallographic_Symmetry::ERR_Symm) {
                nsym = 0;
            } else {
                // Cen is 1 for centre code 1 and 2 for the other codes; the check box is ticked
                // when Cen is 2.
                nsym = g.Num_Ops, cen = g.Centre_Code == 1 ? 1 : 2;
                laue = LTCX_Crystallographic_Symmetry::Get_Laue_Num(g.Laue_Class);
                // Copies no more texts than the group holds, even if its count of operators is
                // larger.
                ops.assign(g.SymopSymb.begin(), g.SymopSymb.begin() + std::min<std::ptrdiff_t>(nsym, std::ssize(g.SymopSymb)));
            }
        } else {
            On(1235, true), On(1238, true), On(1234, true);
            ops = Bodies(Op_Key());
            // The page shows the lines as given; a read phase counts one
            // operator of each coset of the group they make.
            nsym = Korvel::Written_Nsym(job, phase);
        }
        nsym = std::clamp(nsym, 0, Max_Operators);
        kit.Form_Put_Option(1235, laue);
        kit.Form_Put_Check(1238, cen == 2);
        kit.Form_Put_Integer(1234, nsym);
        // Two operators share a row, so 5 operators need (5 + 1) / 2 = 3 rows.
        Rows(1237, (nsym + 1) / 2);
        for (int i = 1; i <= nsym; ++i) {
            // Operator 5 is in row 3 from column 1, operator 6 in row 3 from column 4. Read_Lines
            // and Read_Time_Reversal count the same way.
            const int row = (i + 1) / 2, col = i % 2 == 1 ? 1 : 4;
            kit.Grid_Put_Text(1237, col, row, std::to_string(i));
            // The count can be larger than the number of stored lines; the operators beyond them
            // get an empty cell.
            kit.Grid_Put_Text(1237, col + 1, row, std::size_t(i) <= ops.size() ? ops[std::size_t(i - 1)] : "");
            // The index is held at 24, so operators from the 25th on show that one entry; -1 means
            // time reversed.
            kit.Grid_Put_Check(1237, col + 2, row, ph.Time_Reversal[std::size_t(std::min(i - 1, 24))] == -1);
            // Operators made from the symbol can be looked at but not edited; the two other modes
            // leave their text open.
            if (mode == 0)
                for (int c : {col, col + 1}) kit.Grid_Cell_State(1237, c, row, Field_State::Read_Only);
            if (!(Time_Reversed(jbt) && ph.Shubnikov_Below)) kit.Grid_Cell_State(1237, col + 2, row, Field_State::Read_Only);
        }
        if (Time_Reversed(jbt) && ph.Shubnikov_Below) {
            On(1248, true);
            // The flag of the inversion is kept right after those of the operators: with 4
            // operators at index 4. Read_Time_Reversal writes it to the same place.
            kit.Form_Put_Check(1248, cen != 1 && ph.Time_Reversal[std::size_t(std::min(nsym, 24))] == -1);
        }
    }
    void Fill_Matrices(int grid, int count, const char* key) {
        kit.Form_Select(Matrices_Page);
        const std::vector<std::string> lines = Bodies(key);
        // The matrices are listed operator by operator, so 2 matrices for each of 4 operators make
        // 8 rows. The count uses the Nsym stored in the phase, not the number typed on the
        // operators page.
        const int rows = std::clamp(count * ph.Nsym, 0, Max_Matrix_Rows);
        Rows(grid, rows);
        for (int r = 1; r <= rows && std::size_t(r) <= lines.size(); ++r) {
            const std::string& l = lines[std::size_t(r - 1)];
            // The value follows the last comma, because the matrix text has commas of its own:
            // "u,v,w, 0.250" gives "u,v,w" and 0.25. Without a comma the whole line is the matrix
            // and the value is 0, as it is when the number can't be read.
            const std::size_t comma = l.rfind(',');
            double v = 0;
            if (comma == std::string::npos ||
                !LTCX_Number_Words::Read_Real(LTCX_Text::Stripped(std::string_view(l).substr(comma + 1)), v))
                v = 0;
            kit.Grid_Put_Text(grid, 1, r, std::to_string(r));
            kit.Grid_Put_Text(grid, 2, r, Stripped(l.substr(0, comma)));
            kit.Grid_Put_Real(grid, 3, r, v, "(f8.3)");
        }
    }
    void Fill(int mode) {
        // The three pages are closed first, then those the mode needs are opened, so changing the
        // mode leaves no page of the former one open.
        for (int page : {Operators_Page, Matrices_Page, Basis_Page}) kit.Form_Tab_Page_Enabled(1216, page, false);
        kit.Form_Select(Dialog);
        kit.Form_Tab_Page_Enabled(1216, Operators_Page, true);
        On(1246, mode == 0);
        Fill_Operators(mode);
        // The matrices belong to user-defined operators, and also to the basis function mode when
        // the phase type is not 1 or -1, where MagMat is not taken as a number of representations.
        if (mode == 1 || (mode == 2 && !Magnetic(jbt))) {
            kit.Form_Select(Dialog);
            kit.Form_Tab_Page_Enabled(1216, Matrices_Page, true);
            kit.Form_Select(Matrices_Page);
            kit.Form_Put_Integer(1240, ph.MagMat);
            Fill_Matrices(1241, ph.MagMat, "MSYM");
            On(1249, std::abs(jbt) == 15);
            kit.Form_Put_Integer(1249, ph.DepMat);
            // The displacement matrices are for types 15 and -15; a count of 0 for the others
            // empties and disables their grid.
            Fill_Matrices(1242, std::abs(jbt) == 15 ? ph.DepMat : 0, "DSYM");
        }
        if (mode == 2) {
            kit.Form_Select(Dialog);
            kit.Form_Tab_Page_Enabled(1216, Basis_Page, true);
            kit.Form_Select(Basis_Page);
            const int sets = std::clamp(ph.N_Bas, 0, Max_Sets);
            kit.Form_Put_Integer(1251, sets);
            Rows(1244, sets);
            for (int r = 1; r <= sets; ++r) kit.Grid_Put_Integer(1244, 1, r, ph.Real_Imag_Ind[std::size_t(r - 1)]);
            if (Magnetic(jbt)) {
                // In this mode MagMat holds the number of representations, and a negative sign
                // marks complex basis functions: -2 shows as 2 with the box ticked.
                const int ireps = std::abs(ph.MagMat);
                kit.Form_Put_Check(1252, ph.MagMat < 0);
                kit.Form_Put_Integer(1250, ireps);
                // Two rows for each operator and representation: 4 operators with 2
                // representations give 16 rows.
                const int rows = std::clamp(2 * ph.Nsym * ireps, 0, Max_Basis_Rows);
                Rows(1243, rows);
                const std::vector<std::string> re = Bodies("BASR"), im = Bodies("BASI");
                // The k-th BASR line goes to row 2k - 1 and the k-th BASI line to row 2k, so the
                // second pair fills rows 3 and 4.
                for (int k = 1; 2 * k <= rows; ++k) {
                    if (std::size_t(k) <= re.size()) kit.Grid_Put_Text(1243, 1, 2 * k - 1, re[std::size_t(k - 1)]);
                    if (std::size_t(k) <= im.size()) kit.Grid_Put_Text(1243, 2, 2 * k, im[std::size_t(k - 1)]);
                }
            }
        }
    }
    // What the operator pages show, to tell whether the user changed them.
    std::string Digest() {
        // Puts the contents of the three pages into one string, which Ok compares with the one
        // taken at the start. It leaves the basis page selected, so a caller must select its own
        // form again.
        std::string d;
        auto grid = [&](int id, int columns) {
            // The separator keeps neighbouring cells apart: without it "1" and "23" would look the
            // same as "12" and "3".
            for (int r = 1; r <= kit.Grid_Row_Count(id); ++r)
                for (int c = 1; c <= columns; ++c) d += kit.Grid_Get_Text(id, c, r) + "\x1f";
        };
        kit.Form_Select(Operators_Page);
        d += kit.Form_Get_Text(1234) + "|" + std::to_string(kit.Form_Get_Check(1238)) + std::to_string(kit.Form_Get_Check(1248)) +
             std::to_string(kit.Form_Get_Option(1235));
        grid(1237, 6);
        kit.Form_Select(Matrices_Page);
        d += kit.Form_Get_Text(1240) + "|" + kit.Form_Get_Text(1249);
        grid(1241, 3), grid(1242, 3);
        kit.Form_Select(Basis_Page);
        d += kit.Form_Get_Text(1250) + "|" + kit.Form_Get_Text(1251) + std::to_string(kit.Form_Get_Check(1252));
        grid(1243, 2), grid(1244, 1);
        return d;
    }
    // Sets `ok` to false on a failed read and never back to true, so one flag can gather a series
    // of reads. It leaves `form` selected, and the check box reads that follow in Read_Lines rely
    // on that.
    int Spin(int form, int id, int lo, int hi, bool& ok) {
        kit.Form_Select(form);
        int v = 0;
        if (!kit.Form_Get_Integer(id, v)) ok = false;
        return std::clamp(v, lo, hi);
    }
    // The operator lines of the pages (mode 1 or 2) into `out`; false when
    // a cell could not be read.
    bool Read_Lines(int mode, Korvel::Phase_Entry& out) {
        // Reading goes on after a failure and `out` is filled all the same, so the caller must
        // drop `out` when the result is false.
        bool ok = true;
        out.Nsym = Spin(Operators_Page, 1234, 0, Max_Operators, ok);
        out.Cen = kit.Form_Get_Check(1238) ? 2 : 1;
        // With no class chosen, the Laue number already in `out` stays.
        if (kit.Form_Get_Option(1235) >= 1) out.Laue = kit.Form_Get_Option(1235);
        // Both counts start from 0 and the mode sets those it uses, so old displacement matrices
        // are not counted when the mode has none.
        out.MagMat = out.DepMat = 0;
        std::vector<std::string> lines;
        // The operator text starts in column 6 of its line.
        const std::string key = Op_Key(), head = key + std::string(key.size() < 5 ? 5 - key.size() : 1, ' ');
        auto text = [&](int form, int grid, int column, int row) {
            kit.Form_Select(form);
            std::string t = Stripped(kit.Grid_Get_Text(grid, column, row));
            // An empty cell inside the counted range makes the whole reading fail, so a count
            // larger than the operators typed is refused.
            if (t.empty()) ok = false;
            return t;
        };
        auto matrix = [&](int grid, int row, const char* key) {
            const std::string t = text(Matrices_Page, grid, 2, row);
            double v = 0;
            if (!kit.Grid_Get_Real(grid, 3, row, v) || !std::isfinite(v)) ok = false;
            // The value goes after a last comma, where Fill_Matrices looks for it when the line is
            // shown again.
            lines.push_back(std::string(key) + " " + t + "," + LTCX_Format::Fmt_F(float(v), 6, 3));
        };
        if (mode == 1) {
            out.MagMat = Spin(Matrices_Page, 1240, 0, 8, ok);
            if (std::abs(jbt) == 15) out.DepMat = Spin(Matrices_Page, 1249, 0, 8, ok);
            // These row counters run on across the operators: with 2 magnetic matrices, operator 1
            // takes rows 1 and 2, operator 2 rows 3 and 4. In the lines an operator is followed by
            // its MSYM lines and then its DSYM lines.
            int m = 0, d = 0;
            for (int i = 1; i <= out.Nsym; ++i) {
                lines.push_back(head + text(Operators_Page, 1237, i % 2 == 1 ? 2 : 5, (i + 1) / 2));
                for (int k = 0; k < out.MagMat; ++k) matrix(1241, ++m, "MSYM");
                for (int k = 0; k < out.DepMat; ++k) matrix(1242, ++d, "DSYM");
            }
        } else {
            const int ireps = Spin(Basis_Page, 1250, 0, 9, ok);
            const bool complex = kit.Form_Get_Check(1252);
            out.MagMat = complex ? -ireps : ireps;
            out.N_Bas = Spin(Basis_Page, 1251, 0, Max_Sets, ok);
            for (int r = 1; r <= out.N_Bas; ++r) {
                int v = 0;
                // The index is 0 for real or 1 for imaginary; another number refuses the form.
                if (!kit.Grid_Get_Integer(1244, 1, r, v) || v < 0 || v > 1) ok = false;
                out.Real_Imag_Ind[std::size_t(r - 1)] = v;
            }
            // Counts the row pairs from 0 across the operators. With 2 representations, operator 2
            // begins at pair 2, so its real part is in row 5 and its imaginary part in row 6.
            int pair = 0;
            for (int i = 1; i <= out.Nsym; ++i) {
                lines.push_back(head + text(Operators_Page, 1237, i % 2 == 1 ? 2 : 5, (i + 1) / 2));
                if (!Magnetic(jbt)) continue;
                for (int k = 0; k < ireps; ++k, ++pair) {
                    lines.push_back("BASR " + text(Basis_Page, 1243, 1, 2 * pair + 1));
                    if (complex) lines.push_back("BASI " + text(Basis_Page, 1243, 2, 2 * pair + 2));
                }
            }
        }
        for (std::string& l : lines)
            if (l.size() > Line_Length) l.resize(Line_Length);
        out.Magnetic_SG_Lines = std::move(lines);
        return ok;
    }
    void Read_Time_Reversal(Korvel::Phase_Entry& out) {
        // For other phases the stored flags are left as they are, since their boxes are read-only.
        if (!(Time_Reversed(jbt) && ph.Shubnikov_Below)) return;
        kit.Form_Select(Operators_Page);
        for (int i = 1; i <= std::min(out.Nsym, 24); ++i)
            out.Time_Reversal[std::size_t(i - 1)] = kit.Grid_Get_Check(1237, i % 2 == 1 ? 3 : 6, (i + 1) / 2) ? -1 : 1;
        // The flag of the inversion goes one past the last operator, at index Nsym. It is written
        // when the group is centred and that index is at most 24.
        if (out.Cen != 1 && out.Nsym < 25) out.Time_Reversal[std::size_t(out.Nsym)] = kit.Form_Get_Check(1248) ? -1 : 1;
    }
};

}  // namespace

void Symmetry_Dialog(Editor& e, int phase, int jbt) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    // Checked before Symmetry_Run is made, because its members already index the job with phase -
    // 1.
    if (phase < 1 || phase > Korvel::Job_Phase_Count(job)) return;
    Symmetry_Run s{e, phase, jbt};
    if (!kit.Form_Load(Symmetry_Form(phase), Symmetry_Pages())) return;
    for (const auto& [form, id] : {std::pair{Operators_Page, 1234}, {Matrices_Page, 1240}, {Matrices_Page, 1249},
                                   {Basis_Page, 1250}, {Basis_Page, 1251}}) {
        kit.Form_Select(form);
        kit.Form_Field_Colour(id, Count_Spin_Colour);
        // The spin limits are those to which Read_Lines clamps: 48 operators, 12 sets, 9
        // representations and 8 matrices of either kind.
        kit.Form_Integer_Range(id, 0, id == 1234 ? Max_Operators : id == 1251 ? Max_Sets : id == 1250 ? 9 : 8);
    }
    kit.Form_Select(Dialog);
    // A copy, since Ok replaces the phase's own symbol and the handlers still compare with the one
    // the dialog opened with.
    const std::string stored_symbol = s.ph.SpaceGroup_Symbol;
    // Lines of a magnetic group, matrices (1) or Shubnikov operators (2) have
    // no mode of the menu: they are kept unless the user picks one.
    const int shown_mode = s.ph.Magnetic_SG_Phase && s.isy != 0 ? 0 : Option_Of(Isy_Values, s.isy);
    kit.Form_Put_Text(1233, stored_symbol);
    kit.Form_Put_Option(1236, shown_mode);
    s.Fill(shown_mode >= 1 ? shown_mode - 1 : 0);
    // Has to come after Fill, so that what the program itself puts on the pages does not count as
    // a change by the user.
    const std::string opened = s.Digest();
    kit.Form_Select(Dialog);
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        const int id = m.value2;
        if (m.form == Dialog && id == 1236) {
            const int option = kit.Form_Get_Option(1236);
            s.Fill(std::max(option - 1, 0));
            kit.Form_Select(Dialog);
            // The button is offered once the typed symbol differs from the stored one; capitals
            // and outer blanks make no difference.
            if (m.value1 == 1233 && Upper(Stripped(kit.Form_Get_Text(1233))) != Upper(Stripped(stored_symbol)))
                s.On(1246, true);
        } else if (m.form == Operators_Page && id == 1234) {
            int n = 0;
            // A count that can't be read, such as a cleared field, is taken as 0, which empties
            // the grid and disables it.
            if (!kit.Form_Get_Integer(1234, n)) n = 0;
            s.Rows(1237, (std::clamp(n, 0, Max_Operators) + 1) / 2);
        } else if (m.form == Matrices_Page && (id == 1240 || id == 1249)) {
            int n = 0;
            if (!kit.Form_Get_Integer(id, n)) n = 0;
            s.Rows(id == 1240 ? 1241 : 1242, std::clamp(n * s.ph.Nsym, 0, Max_Matrix_Rows));
        } else if (m.form == Basis_Page && (id == 1251 || id == 1250 || id == 1252)) {
            int n = 0;
            if (id == 1251) {
                if (!kit.Form_Get_Integer(1251, n)) n = 0;
                s.Rows(1244, std::clamp(n, 0, Max_Sets));
            } else {
                if (!kit.Form_Get_Integer(1250, n)) n = 0;
                // The same two rows for each operator and representation as in Fill, held to 200.
                s.Rows(1243, std::clamp(2 * n * s.ph.Nsym, 0, Max_Basis_Rows));
            }
        }
        kit.Form_Read_Failed();
    };
    h.button = [&](int b) {
        if (b != 1246) return;
        s.Fill(std::max(kit.Form_Get_Option(1236) - 1, 0));
        kit.Form_Select(Dialog);
        // Comes after Fill, which switches the button on again in mode 0.
        s.On(1246, false);
    };
    h.ok = [&] {
        kit.Form_Read_Failed();
        std::string symbol = Stripped(kit.Form_Get_Text(1233));
        if (symbol.size() > Symbol_Length) symbol.resize(Symbol_Length);
        const bool new_symbol = Upper(symbol) != Upper(Stripped(stored_symbol));
        const int option = kit.Form_Get_Option(1236);
        const bool picked = option != shown_mode;
        const bool edited = s.Digest() != opened;
        // The changes gather in `n` and a local isy, so a refusal further down leaves the phase as
        // it was.
        Korvel::Phase_Entry n = s.ph;
        int isy = s.isy;
        if (option >= 1) isy = Isy_Values[std::size_t(option - 1)];
        // With the symbol and the mode as they were, this is passed over and the stored operator
        // count, centre and Laue class stay. A symbol that differs just in capitals does not count
        // as new.
        if (isy == 0 && option >= 1 && (new_symbol || picked)) {
            // Operators, centre and Laue class from the group of the symbol.
            LTCX_Crystallographic_Symmetry::Space_Group_Type g;
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
            kit.Form_Select(Dialog);
            // A symbol that is not understood keeps the dialog open with the reason shown, and
            // nothing is stored.
            if (LTCX_Crystallographic_Symmetry::ERR_Symm) {
                MW::Show_Error_Message(kit, e.boxes, "Error in the space group symbol \"" + symbol + "\": " +
                                                         std::string(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess));
                return false;
            }
            n.Nsym = g.Num_Ops, n.Cen = g.Centre_Code == 1 ? 1 : 2, n.MagMat = n.DepMat = 0;
            n.Laue = LTCX_Crystallographic_Symmetry::Get_Laue_Num(g.Laue_Class);
        } else if (option >= 2 && (edited || picked)) {
            // The lines are read again when the pages were edited or the mode was picked anew;
            // otherwise the stored lines stay untouched.
            if (!s.Read_Lines(option - 1, n)) {
                MW::Show_Info_Message(kit, e.boxes, "Symmetry Operators undefined");
                kit.Form_Select(Dialog);
                return false;
            }
        }
        // Follows the steps above because it uses the Nsym and Cen they put into `n`.
        if (option >= 1 && edited) s.Read_Time_Reversal(n);
        n.SpaceGroup_Symbol = symbol;
        s.ph = n;
        s.isy = isy;
        // A new symbol for types 2 and -2 sets Irf to 0 in each pattern of the job. A symbol that
        // is unchanged leaves it alone.
        if (new_symbol && std::abs(jbt) == 2)
            for (int k = 1; k <= job.npatt; ++k) job.phase.In_Pattern(phase, k).Irf = 0;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Dialog, "dialog_phasymmetry.htm", h);
}

}  // namespace Tabrell
