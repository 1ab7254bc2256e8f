// The start-parameter dialogs of the embedded peak fits: the fit selection
// shown in grids, edited, completed from a resolution file, and written on
// OK into the parameter vector of the constant-wavelength or the
// time-of-flight fit.
#include <algorithm>
#include <filesystem>

#include "math/fixed_format.hpp"
#include "math/profile_finger.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"

namespace Spectrel2006 {

using LTCX_Format::Fmt_I;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Field_State;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Form_Place;

namespace {

using K = Form_Control_Kind;
using G = Grid_Column_Kind;

// Cell formats: enough decimals that a value shown and read back starts
// the fit where it was. The cells show the number without the field's
// leading blanks, so that narrow columns show all of it.
constexpr const char* F_Pos = "(F12.5)";
// A column has to be read back with the format it was written with. Get_Cell compares texts, and
// with another number of decimals an untouched cell would look edited and lose the digits it does
// not show.
constexpr const char* F_Int = "(F14.3)";
constexpr const char* F_Par = "(F12.6)";
constexpr const char* F_Bkg_X = "(F12.4)";
constexpr const char* F_Bkg_Y = "(F14.4)";
constexpr const char* F_Lambda = "(F10.6)";

// A real as a cell shows it in its format (wide enough for any value).
std::string Cell_Text(double value, std::string_view format) {
    // Just the one digit after the dot is used, so a format may ask for at most 9 decimals;
    // without a dot there are 6. The width in the format plays no part, because the number is
    // written 24 wide and then trimmed: 1.5406 in "(F10.6)" gives "1.540600".
    int d = 6;
    if (const std::size_t dot = format.find('.'); dot != std::string_view::npos) d = format[dot + 1] - '0';
    return Trim(LTCX_Format::Fmt_F(value, 24, d));
}
void Put_Cell(Kit& kit, int grid, int column, int row, double value, std::string_view format) {
    kit.Grid_Put_Text(grid, column, row, Cell_Text(value, format));
}
// A real cell read back: a cell that still shows `held` as it was put
// keeps all of held's digits (a value of a .pik or of the last fit starts
// the fit where it was, not at the cell's decimals); false when it does not
// read.
bool Get_Cell(Kit& kit, int grid, int column, int row, float held, std::string_view format, float& value) {
    // Example: a held 12.345679 is shown as "12.34568" in "(F12.5)". If the cell still says that,
    // 12.345679 is returned; if it says "12.35", the text is read as a number.
    if (Trim(kit.Grid_Get_Text(grid, column, row)) == Cell_Text(held, format)) {
        value = held;
        return true;
    }
    double x = 0;
    // On failure value is left as it was, so callers can read into a temporary and keep the old
    // number.
    if (!kit.Grid_Get_Real(grid, column, row, x)) return false;
    value = float(x);
    return true;
}
// The same for an edit field.
bool Get_Field(Kit& kit, int id, float held, int decimals, float& value) {
    // The decimals given here must be those with which the field was filled; the d-to-TOF field
    // uses 4 in both places.
    if (Trim(kit.Form_Get_Text(id)) == Trim(LTCX_Format::Fmt_F(held, 24, decimals))) {
        value = held;
        return true;
    }
    double x = 0;
    if (!kit.Form_Get_Real(id, x)) return false;
    value = float(x);
    return true;
}
// The peak grid shows at least this many rows. The ones beyond the last peak are disabled and are
// not read back.
constexpr int Min_Peak_Rows = 5;

// Decides which values a peak row has and in which order, through Peak_Values, and whether a
// picked height is turned into an intensity for display.
enum class Fit_Kind { CW, TOF };

// The ids of one dialog's controls.
struct Ids {
    // The shared steps reach their controls through these ids, so they must agree with the ids
    // used in the template of the same dialog.
    int form, cycles, bkg, peaks, irf_field;
    int peak_cells;  // columns of a peak row
};
// A peak row has one selection box and then a value and a box for each parameter: 1 + 2 * 4 = 9
// columns here, and 1 + 2 * 6 = 13 for time of flight.
constexpr Ids CW_Ids{170, 1612, 1624, 1625, 1632, 9};
constexpr Ids TOF_Ids{178, 1051, 1052, 1630, 1035, 13};

// The form is compared too, since both dialogs use the same numbers for several buttons.
bool Is_Button(const Form_Message& m, int form, int id) {
    return m.kind == Form_Message_Kind::Push_Button && m.form == form && m.value1 == id;
}

// An untitled tick column. It stands to the right of the value it belongs to and says whether that
// value is refined.
Grid_Column Box() { return Grid_Col("", G::Check_Box, 14); }
Grid_Column Real(std::string title, const char* format, int width = 40) {
    return Grid_Col(std::move(title), G::Real, width, format);
}

// The tick column is number 3. Tick_Column, Put_Background and Get_Background address it by that
// number, so a column put in front of it would have to be followed there.
std::vector<Grid_Column> Background_Columns() {
    return {Real("X", F_Bkg_X, 50), Real("Background", F_Bkg_Y, 56), Box()};
}

// The numbers of the controls are used again in CW_Ids and in CWL_Fit_Start_Parameters, and the
// order of the grid columns is relied on there as well. A change here has to be carried through to
// both.
Form_Template CW_Template() {
    Form_Template t;
    t.id = 170;
    t.caption = "Starting parameters for CWL data profile fitting procedure";
    t.width = 502;
    t.height = 393;
    std::vector<Form_Control>& c = t.controls;
    c.push_back(Form_Ctl(1012, K::Label, "Number of Cycles:", 8, 8, 60, 10));
    c.push_back(Form_Ctl(1612, K::Integer_Spin, "", 70, 6, 40, 12));
    c.push_back(Form_Ctl(1383, K::Group_Box, "IRF / IPC File", 120, 2, 230, 22));
    // The three buttons 1621 to 1623 form one group, which is set and read through its first id;
    // the value read is the id of the chosen button.
    c.push_back(Form_Ctl(1621, K::Radio_Button, "None", 126, 11, 40, 10));
    c.push_back(Form_Ctl(1622, K::Radio_Button, "Create .IRF File", 170, 11, 80, 10));
    c.push_back(Form_Ctl(1623, K::Radio_Button, "Create .IPC File", 258, 11, 80, 10));
    c.push_back(Form_Ctl(1019, K::Group_Box, "Background Information", 6, 28, 160, 126));
    c.push_back(Form_Grid(1624, Background_Columns(), 10, 38, 152, 84));
    c.push_back(Form_Ctl(1718, K::Push_Button, "Vary all backg. points", 10, 126, 74, 12));
    c.push_back(Form_Ctl(1719, K::Push_Button, "Fix all backg. points", 88, 126, 74, 12));
    c.push_back(Form_Ctl(1056, K::Group_Box, "Wavelength", 172, 28, 164, 44));
    // The single box in column 4 belongs to the intensity ratio. The two wavelengths have no box.
    c.push_back(Form_Grid(
        1614, {Real("Lambda1", F_Lambda), Real("Lambda2", F_Lambda), Real("I (Ka2/Ka1)", F_Par), Box()}, 176,
        38, 156, 30));
    c.push_back(Form_Ctl(1382, K::Group_Box, "Asymmetry Parameters", 340, 28, 156, 44));
    c.push_back(Form_Grid(1619, {Real("S_L", F_Par), Box(), Real("D_L", F_Par), Box()}, 344, 38, 148, 30));
    c.push_back(Form_Ctl(1111, K::Group_Box, "General Profile Parameters", 172, 76, 324, 44));
    // The columns follow the order of Fit_Shape: U, V, W, Z, Eta, X. A resolution file gives the
    // last three the other way round, which is put right when it is loaded.
    c.push_back(
        Form_Grid(1615,
                  {Real("U", F_Par, 36), Box(), Real("V", F_Par, 36), Box(), Real("W", F_Par, 36), Box(),
                   Real("Z", F_Par, 36), Box(), Real("Eta", F_Par, 36), Box(), Real("X", F_Par, 36), Box()},
                  176, 86, 316, 30));
    c.push_back(Form_Ctl(1385, K::Group_Box, "IRF  File", 172, 124, 324, 30));
    c.push_back(Form_Ctl(1632, K::Edit_Field, "", 176, 136, 250, 12));
    c.push_back(Form_Ctl(1050, K::Push_Button, "Load IRF file", 430, 136, 62, 12));
    c.push_back(Form_Ctl(1113, K::Group_Box, "Peaks Parameters", 6, 158, 490, 186));
    // Counting q from 0 for the position, value q stands in column 2 + 2q and its box in column 3
    // + 2q. The boxes of position, width shift and eta shift are thus columns 3, 7 and 9, the
    // numbers used by the buttons below.
    c.push_back(Form_Grid(
        1625,
        {Grid_Col("Sel", G::Check_Box, 16), Real("Position", F_Pos, 50), Box(), Real("Intensity", F_Int, 56),
         Box(), Real("Shift-FWHM", F_Par, 46), Box(), Real("Shift-Eta", F_Par, 46), Box()},
        10, 168, 482, 124));
    c.push_back(Form_Ctl(1727, K::Push_Button, "Vary all 2Theta_Positions", 10, 298, 96, 12));
    c.push_back(Form_Ctl(1728, K::Push_Button, "Fix all 2Theta_Positions", 10, 312, 96, 12));
    c.push_back(Form_Ctl(1729, K::Push_Button, "Vary all Shift-FWHM", 110, 298, 80, 12));
    c.push_back(Form_Ctl(1730, K::Push_Button, "Fix all Shift-FWHM", 110, 312, 80, 12));
    c.push_back(Form_Ctl(1731, K::Push_Button, "Vary all Shift-ETA", 194, 298, 80, 12));
    c.push_back(Form_Ctl(1732, K::Push_Button, "Fix all Shift-ETA", 194, 312, 80, 12));
    c.push_back(Form_Ctl(1733, K::Push_Button, "Fix all Shifts", 278, 298, 70, 12));
    c.push_back(Form_Ctl(1726, K::Push_Button, "Nullify all Shifts", 278, 312, 70, 12));
    c.push_back(Form_Ctl(1737, K::Check_Box, "Save Calculated Pattern", 10, 348, 100, 10));
    c.push_back(Form_Ctl(1738, K::Check_Box, "Plot Individual Peaks", 120, 348, 100, 10));
    c.push_back(Form_Ctl(1, K::Push_Button, "OK/Start Refinement", 330, 370, 90, 14));
    c.push_back(Form_Ctl(2, K::Push_Button, "Cancel", 426, 370, 60, 14));
    return t;
}

// The buttons and boxes handled by shared code (1, 2, 1050, 1718, 1719, 1726, 1737 and 1738) carry
// the same ids as in the other dialog; they have to stay equal in both.
Form_Template TOF_Template() {
    Form_Template t;
    t.id = 178;
    t.caption = "Starting parameters for TOF data profile fitting procedure";
    t.width = 514;
    t.height = 427;
    std::vector<Form_Control>& c = t.controls;
    c.push_back(Form_Ctl(1012, K::Label, "Number of Cycles:", 8, 8, 60, 10));
    c.push_back(Form_Ctl(1051, K::Integer_Spin, "", 70, 6, 40, 12));
    c.push_back(Form_Ctl(1031, K::Label, "d to TOF Coeff:", 120, 8, 56, 10));
    c.push_back(Form_Ctl(1631, K::Edit_Field, "", 178, 6, 60, 12));
    c.push_back(Form_Ctl(1055, K::Group_Box, "Background Information", 6, 24, 160, 116));
    c.push_back(Form_Grid(1052, Background_Columns(), 10, 34, 152, 74));
    c.push_back(Form_Ctl(1718, K::Push_Button, "Vary all backg. points", 10, 112, 74, 12));
    c.push_back(Form_Ctl(1719, K::Push_Button, "Fix all backg. points", 88, 112, 74, 12));
    c.push_back(Form_Ctl(1111, K::Group_Box, "Global Profile Parameters", 172, 24, 336, 44));
    // The columns follow Fit_Shape: Alpha and Beta are elements 0 and 1, Sig_2 to Sig_0 are
    // elements 2 to 4, and Eta is element 5.
    c.push_back(Form_Grid(
        1053,
        {Real("Alpha", F_Par, 38), Box(), Real("Beta", F_Par, 38), Box(), Real("Sig_2", F_Par, 38), Box(),
         Real("Sig_1", F_Par, 38), Box(), Real("Sig_0", F_Par, 38), Box(), Real("Eta", F_Par, 38), Box()},
        176, 34, 328, 30));
    c.push_back(Form_Ctl(1383, K::Group_Box, "IRF  File", 172, 72, 336, 34));
    c.push_back(Form_Ctl(1035, K::Edit_Field, "", 176, 86, 262, 12));
    c.push_back(Form_Ctl(1050, K::Push_Button, "Load IRF file", 442, 86, 62, 12));
    c.push_back(Form_Ctl(1113, K::Group_Box, "Peaks Parameters", 6, 144, 502, 224));
    // Six values with their boxes follow the selection box, so the boxes are the odd columns 3 to
    // 13, and those of the four shifts are 7, 9, 11 and 13.
    c.push_back(Form_Grid(
        1630,
        {Grid_Col("Sel", G::Check_Box, 16), Real("Position", F_Pos, 50), Box(), Real("Intensity", F_Int, 56),
         Box(), Real("Shift-Sigma", F_Par, 40), Box(), Real("Shift-Alpha", F_Par, 40), Box(),
         Real("Shift-Beta", F_Par, 40), Box(), Real("Shift-Eta", F_Par, 40), Box()},
        10, 154, 494, 166));
    c.push_back(Form_Ctl(1723, K::Push_Button, "Vary all TOF_Positions", 10, 324, 90, 12));
    c.push_back(Form_Ctl(1724, K::Push_Button, "Fix all TOF_Positions", 10, 338, 90, 12));
    c.push_back(Form_Ctl(1720, K::Push_Button, "Vary all Shift-Sigma", 104, 324, 80, 12));
    c.push_back(Form_Ctl(1721, K::Push_Button, "Fix all Shift-Sigma", 104, 338, 80, 12));
    c.push_back(Form_Ctl(1722, K::Push_Button, "Fix all Shifts", 188, 324, 70, 12));
    c.push_back(Form_Ctl(1726, K::Push_Button, "Nullify all Shifts", 188, 338, 70, 12));
    c.push_back(Form_Ctl(1725, K::Push_Button, "Fix All Parameters", 262, 324, 74, 12));
    c.push_back(Form_Ctl(1737, K::Check_Box, "Save Calculated Pattern", 10, 376, 100, 10));
    c.push_back(Form_Ctl(1738, K::Check_Box, "Plot Individual Peaks", 120, 376, 100, 10));
    c.push_back(Form_Ctl(1, K::Push_Button, "OK/Start Refinement", 342, 404, 90, 14));
    c.push_back(Form_Ctl(2, K::Push_Button, "Cancel", 438, 404, 60, 14));
    return t;
}

// Steps shared by both dialogs: the background line and a peak picked,
// and the background points made from the line when only it was picked.
bool Check_And_Complete_Background(Kit& kit, S_State& s) {
    Fit_Selection& f = s.fit;
    if (f.Picked_Background_Count < 1) {
        Show_Error_Message(kit, s.messages, "ERROR: The background line is not yet selected!");
        return false;
    }
    // Newly picked peaks set the number of peaks to fit. With none picked the count of the earlier
    // selection stays, so a fit can be started again from its last result.
    if (f.Picked_Peak_Count != 0) f.Fit_Peak_Count = f.Picked_Peak_Count;
    if (f.Fit_Peak_Count == 0) {
        Show_Error_Message(kit, s.messages, "ERROR: No peak has been selected!");
        return false;
    }
    // The points are taken as they stand when there are more than two, or when the background was
    // read in; the ends of the line then follow from the first and the last point. Two picked
    // points that were not read in count as a bare line and go to the other branch.
    if (f.Picked_Background_Count > 2 || (f.Fit_Background_Read && f.Picked_Background_Count >= 1)) {
        const int n = f.Picked_Background_Count;
        f.Fit_Background_Count = n;
        f.x_ini = f.Fit_Background[0].x;
        f.bkg_ini = f.Fit_Background[0].y;
        f.x_fin = f.Fit_Background[std::size_t(n - 1)].x;
        f.bkg_fin = f.Fit_Background[std::size_t(n - 1)].y;
    } else {
        // Only the line: its ends and the background under every other
        // picked peak.
        const int m = f.Picked_Peak_Count / 2;
        f.Fit_Background[0] = {f.x_ini, f.bkg_ini};
        // Five picked peaks give m = 2: the first and the third peak supply points 1 and 2, and
        // with both ends of the line the background has 4 points. A single peak gives m = 0 and
        // leaves just the two ends.
        for (int i = 1; i <= m; ++i) {
            const Picked_Peak& p = f.Picked_Peaks[std::size_t(2 * i - 2)];
            f.Fit_Background[std::size_t(i)] = {p.position, p.background};
        }
        f.Fit_Background[std::size_t(m + 1)] = {f.x_fin, f.bkg_fin};
        // The picked count is raised too. If more than two points were made, the next call finds
        // them in the first branch and keeps them instead of building them again.
        f.Fit_Background_Count = f.Picked_Background_Count = m + 2;
    }
    return true;
}

void Put_Background(Kit& kit, const Fit_Selection& f, int grid) {
    const int n = f.Fit_Background_Count;
    // The grid keeps at least two rows, but the loop fills as many as there are points. Rows and
    // columns count from 1, the arrays from 0.
    kit.Grid_Rows(grid, std::max(n, 2));
    for (int k = 1; k <= n; ++k) {
        const XY_Point& b = f.Fit_Background[std::size_t(k - 1)];
        kit.Grid_Label_Row(grid, k, std::to_string(k));
        Put_Cell(kit, grid, 1, k, b.x, F_Bkg_X);
        Put_Cell(kit, grid, 2, k, b.y, F_Bkg_Y);
        kit.Grid_Put_Check(grid, 3, k, f.Fit_Background_Refine[std::size_t(k - 1)] != 0);
    }
}

// Value and box pairs of a one-row grid from column `first`.
void Put_Pairs(Kit& kit, int grid, int first, std::span<const float> values, std::span<const int> flags) {
    // The row must exist before its cells are filled. It is created just once, as this also runs
    // again on a dialog that is already open.
    if (kit.Grid_Row_Count(grid) < 1) kit.Grid_Rows(grid, 1);
    for (std::size_t k = 0; k < values.size(); ++k) {
        Put_Cell(kit, grid, first + 2 * int(k), 1, values[k], F_Par);
        kit.Grid_Put_Check(grid, first + 2 * int(k) + 1, 1, flags[k] != 0);
    }
}
bool Get_Pairs(Kit& kit, int grid, std::span<float> values, std::span<int> flags) {
    // The values are collected in a copy first. If one cell does not read, neither the values nor
    // the flags of the caller have changed.
    std::vector<float> v(values.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!Get_Cell(kit, grid, 1 + 2 * int(k), 1, values[k], F_Par, v[k])) return false;
    std::copy(v.begin(), v.end(), values.begin());
    for (std::size_t k = 0; k < flags.size(); ++k)
        flags[k] = kit.Grid_Get_Check(grid, 2 + 2 * int(k), 1) ? 1 : 0;
    return true;
}

// The values of a peak row in the dialog's column order (after the
// position): CW intensity, width, eta; TOF intensity, width, alpha, beta, eta.
std::vector<float*> Peak_Values(Fit_Peak& p, Fit_Kind kind) {
    // The pointers lead into p itself, so writing through them changes the peak, and they hold
    // only as long as p does. The position in the list is also the index into p.refine: element 3
    // is the eta shift for CW, but the alpha shift for TOF.
    if (kind == Fit_Kind::CW) return {&p.position, &p.intensity, &p.shift_width, &p.shift_eta};
    return {&p.position, &p.intensity, &p.shift_width, &p.shift_alpha, &p.shift_beta, &p.shift_eta};
}

void Put_Peaks(Kit& kit, Fit_Selection& f, const Ids& ids, Fit_Kind kind) {
    const int n = f.Fit_Peak_Count;
    const int rows = std::max(n, Min_Peak_Rows);
    // The estimate is made for CW peaks, and not when either flag says that the intensities are
    // integrated already; otherwise the stored number is shown.
    const bool estimate = kind == Fit_Kind::CW && !f.Fit_Integrated && !f.Pik_Integrated;
    kit.Grid_Rows(ids.peaks, rows);
    for (int i = 1; i <= rows; ++i) {
        kit.Grid_Label_Row(ids.peaks, i, std::to_string(i));
        // Rows without a peak are disabled cell by cell, so that nothing can be entered where no
        // peak would receive it.
        if (i > n) {
            for (int c = 1; c <= ids.peak_cells; ++c)
                kit.Grid_Cell_State(ids.peaks, c, i, Field_State::Disabled);
            continue;
        }
        Fit_Peak& p = f.Fit_Peaks[std::size_t(i - 1)];
        kit.Grid_Put_Check(ids.peaks, 1, i, p.selected != 0);
        const std::vector<float*> vals = Peak_Values(p, kind);
        for (std::size_t q = 0; q < vals.size(); ++q) {
            // A height of 100 with a width of 0.1 is shown as 16.064. The stored height itself is
            // not changed here. On OK the cell no longer matches it, so Get_Peaks takes the number
            // from the cell.
            float v = *vals[q];
            // A picked peak holds its height and width: the integrated
            // intensity of a pseudo-Voigt of that height and width.
            if (q == 1 && estimate) v = 1.6064467f * p.intensity * p.shift_width;
            const char* fmt = q == 0 ? F_Pos : q == 1 ? F_Int : F_Par;
            Put_Cell(kit, ids.peaks, 2 + 2 * int(q), i, v, fmt);
            kit.Grid_Put_Check(ids.peaks, 3 + 2 * int(q), i, p.refine[q] != 0);
        }
    }
}

// The background rows into the selection; an unreadable row stays in the
// fit but fixed.
void Get_Background(Kit& kit, S_State& s, int grid) {
    Fit_Selection& f = s.fit;
    for (int k = 1; k <= f.Fit_Background_Count; ++k) {
        XY_Point& b = f.Fit_Background[std::size_t(k - 1)];
        // Both numbers go into temporaries, so a row with one unreadable cell keeps its old point
        // as a whole rather than a mixture of old and new.
        float x = 0, y = 0;
        const bool ok = Get_Cell(kit, grid, 1, k, b.x, F_Bkg_X, x) && Get_Cell(kit, grid, 2, k, b.y, F_Bkg_Y, y);
        if (!ok) {
            Show_Error_Message(kit, s.messages,
                               LTCX_UI::With_Failed_Read(kit, " Error in the Background parameters on line: " + Fmt_I(k, 4) + "!"));
            f.Fit_Background_Refine[std::size_t(k - 1)] = 0;
            kit.Form_Read_Failed();
            continue;
        }
        b = {x, y};
        f.Fit_Background_Refine[std::size_t(k - 1)] = kit.Grid_Get_Check(grid, 3, k) ? 1 : 0;
    }
}

// The peak rows into the selection; an unreadable row leaves the peak out.
void Get_Peaks(Kit& kit, S_State& s, const Ids& ids, Fit_Kind kind) {
    Fit_Selection& f = s.fit;
    for (int i = 1; i <= f.Fit_Peak_Count; ++i) {
        Fit_Peak& p = f.Fit_Peaks[std::size_t(i - 1)];
        const std::vector<float*> vals = Peak_Values(p, kind);
        // The row is read completely before anything is stored, and reading stops at the first
        // cell that fails. A refused peak therefore keeps its earlier numbers.
        std::vector<float> read(vals.size());
        bool ok = true;
        for (std::size_t q = 0; q < vals.size() && ok; ++q)
            ok = Get_Cell(kit, ids.peaks, 2 + 2 * int(q), i, *vals[q], q == 0 ? F_Pos : q == 1 ? F_Int : F_Par,
                          read[q]);
        if (!ok) {
            Show_Error_Message(kit, s.messages,
                               LTCX_UI::With_Failed_Read(kit, " Error in the Peak parameters on line: " + Fmt_I(i, 4) + "!"));
            // An unselected peak gets no parameters in Fill_Quentor_State, which is how the row
            // drops out of the fit without shifting the other peaks in the list.
            p.selected = 0;
            p.refine = {};
            kit.Form_Read_Failed();
            continue;
        }
        for (std::size_t q = 0; q < vals.size(); ++q) *vals[q] = read[q];
        p.selected = kit.Grid_Get_Check(ids.peaks, 1, i) ? 1 : 0;
        for (std::size_t q = 0; q < vals.size(); ++q)
            p.refine[q] = kit.Grid_Get_Check(ids.peaks, 3 + 2 * int(q), i) ? 1 : 0;
    }
}

// A column of the background or peak grid ticked or cleared, or a value
// column set to 0, over the rows in use.
void Tick_Column(Kit& kit, int grid, int column, int rows, bool on) {
    // The ticks change in the grid alone. They reach the selection when OK reads the grid back, so
    // Cancel discards them.
    for (int i = 1; i <= rows; ++i) kit.Grid_Put_Check(grid, column, i, on);
}
void Zero_Column(Kit& kit, int grid, int column, int rows) {
    for (int i = 1; i <= rows; ++i) Put_Cell(kit, grid, column, i, 0.0, F_Par);
}

// The buttons both dialogs share; true when m was one of them.
bool Common_Button(Kit& kit, const Fit_Selection& f, const Ids& ids, const Form_Message& m) {
    const int nb = f.Fit_Background_Count, np = f.Fit_Peak_Count;
    if (Is_Button(m, ids.form, 1718) || Is_Button(m, ids.form, 1719)) {
        // The two buttons differ in the value ticked: 1718 sets the boxes, 1719 clears them.
        Tick_Column(kit, ids.bkg, 3, nb, m.value1 == 1718);
        return true;
    }
    if (Is_Button(m, ids.form, 1726)) {
        // The even columns from 6 on are the shifts: 6 and 8 for CW, 6 to 12 for TOF. Position in
        // column 2 and intensity in column 4 are left alone, and so are the boxes.
        for (int c = 6; c < ids.peak_cells; c += 2) Zero_Column(kit, ids.peaks, c, np);
        return true;
    }
    return false;
}

// The cycles and the two options of both dialogs.
void Get_Cycles_And_Options(Kit& kit, Fit_Selection& f, const Ids& ids) {
    int n = 0;
    // If the field does not read, the earlier number of cycles stays in force.
    if (kit.Form_Get_Integer(ids.cycles, n)) f.Fit_Cycles = n;
    kit.Form_Read_Failed();
    // The least-squares conditions keep their own copy of the number of cycles, so it has to be
    // set again whenever the field has been read.
    f.Fit_Conditions.maxfun = f.Fit_Cycles;
    f.Fit_Plot_Peaks = kit.Form_Get_Check(1738);
    f.Fit_Save_Calc = kit.Form_Get_Check(1737);
}

// The file selector of "Load IRF file"; the chosen path, blank when none.
std::string Choose_IRF(Kit& kit, const Ids& ids, std::string title) {
    LTCX_UI::File_Request r;
    r.title = std::move(title);
    r.filter = "Instrumental Resolution Files|*.irf|";
    std::error_code ec;
    r.folder = std::filesystem::current_path(ec).string();
    const LTCX_UI::File_Choice ch = kit.Select_Open_File(r);
    // Calls on controls name no form and act on the selected one. The file selector may have
    // changed that, so the dialog is selected again before its field is written.
    kit.Form_Select(ids.form);
    const std::string path = ch.confirmed ? ch.path : std::string();
    // A cancelled choice blanks the field, which otherwise would still name the file loaded
    // before.
    kit.Form_Put_Text(ids.irf_field, path);
    return Trim(path);
}

// "Load IRF file": true when a resolution file was chosen and read into
// Fit_IRF (a file that cannot be read has shown why).
bool Load_IRF(Kit& kit, S_State& s, const Ids& ids, std::string title) {
    const std::string path = Choose_IRF(kit, ids, std::move(title));
    // Read_IRF_File returns 0 for success. It is not called for a blank path.
    const bool read = !path.empty() && Read_IRF_File(kit, s, path) == 0;
    // Reading may have brought up a message window, so the dialog is made the selected form once
    // more.
    kit.Form_Select(ids.form);
    return read;
}

// The next push button of the dialog for its own handling, 0 when the
// dialog is cancelled or closed; exposures of the plot and the buttons
// both dialogs share are handled on the way.
int Next_Button(Kit& kit, S_State& s, const Ids& ids) {
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(ids.form);
        // Form 0 is the plot window. It has to be redrawn while the dialog is up, because this
        // loop is the one taking the messages; afterwards the dialog must be selected again for
        // the calls that follow.
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            kit.Form_Select(ids.form);
            continue;
        }
        if (m.kind == Form_Message_Kind::Close_Request || Is_Button(m, ids.form, 2)) return 0;
        if (Common_Button(kit, s.fit, ids, m)) continue;
        // Messages of other kinds fall through and the loop waits for the next one. Edits in cells
        // need no handling, as the grids are read when OK is pressed.
        if (m.kind == Form_Message_Kind::Push_Button && m.form == ids.form) return m.value1;
    }
}

void Close(Kit& kit, int form) {
    // Form_Unload takes no id and unloads the selected form, so the right one has to be selected
    // first.
    kit.Form_Select(form);
    kit.Form_Unload();
}

}  // namespace

// True means that no fit is to be started: the selection was incomplete, the dialog was cancelled,
// or a field did not read. False is returned once the parameter vector has been filled.
bool CWL_Fit_Start_Parameters(Kit& kit, S_State& s) {
    Fit_Selection& f = s.fit;
    if (!Check_And_Complete_Background(kit, s)) return true;
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    const Ids& ids = CW_Ids;
    kit.Form_Load(CW_Template());
    kit.Form_Integer_Range(ids.cycles, 0, 1000000);
    kit.Form_Put_Integer(ids.cycles, f.Fit_Cycles);
    // Neither output file is carried over from the last fit; both choices start at "None" every
    // time the dialog opens.
    f.Fit_Make_IRF = f.Fit_Make_IPC = false;
    kit.Form_Put_Radio(1621);
    kit.Form_Put_Check(1737, f.Fit_Save_Calc);
    kit.Form_Put_Check(1738, f.Fit_Plot_Peaks);
    Put_Background(kit, f, ids.bkg);
    kit.Grid_Rows(1614, 1);
    // Used when the dialog opens and again after a resolution file has supplied wavelengths. It
    // writes the whole row from the selection, the box included.
    auto put_wave = [&] {
        Put_Cell(kit, 1614, 1, 1, f.Fit_Lambda[0], F_Lambda);
        Put_Cell(kit, 1614, 2, 1, f.Fit_Lambda[1], F_Lambda);
        Put_Cell(kit, 1614, 3, 1, f.Fit_Ka_Ratio, F_Par);
        kit.Grid_Put_Check(1614, 4, 1, f.Fit_Ka_Ratio_Refine != 0);
    };
    put_wave();
    Put_Pairs(kit, 1615, 1, f.Fit_Shape, f.Fit_Shape_Refine);
    Put_Pairs(kit, 1619, 1, f.Fit_Asym, f.Fit_Asym_Refine);
    Put_Peaks(kit, f, ids, Fit_Kind::CW);
    kit.Form_Show(Form_Place::Semi_Modeless);

    // The column buttons go over the real peaks and skip the disabled rows that fill up the grid.
    const int np_rows = f.Fit_Peak_Count;
    for (;;) {
        const int button = Next_Button(kit, s, ids);
        if (button == 0) {
            Close(kit, ids.form);
            return true;
        }
        // Inside this switch, continue goes on to the next message, while break leads to the test
        // for OK below. A new button that is handled here has to end with continue.
        switch (button) {
            case 1727:
            case 1728:
                Tick_Column(kit, ids.peaks, 3, np_rows, button == 1727);
                continue;
            case 1729:
            case 1730:
                Tick_Column(kit, ids.peaks, 7, np_rows, button == 1729);
                continue;
            case 1731:
            case 1732:
                Tick_Column(kit, ids.peaks, 9, np_rows, button == 1731);
                continue;
            case 1733:
                // Clears the boxes of both shifts; the boxes of position and intensity keep their
                // state.
                Tick_Column(kit, ids.peaks, 7, np_rows, false);
                Tick_Column(kit, ids.peaks, 9, np_rows, false);
                continue;
            case 1050: {
                // Values of a file go into the selection at once as well as into the grids, so
                // Cancel does not take them back. Storing them also lets Get_Cell return their
                // full digits on OK.
                if (!Load_IRF(kit, s, ids, "Load Instrumental Resolution File")) continue;
                const Resolution_Record& r = f.Fit_IRF;
                // The elements of given tell which records the file contained. Groups that are
                // missing keep the values the dialog had.
                if (r.given[5]) {  // WAVE
                    f.Fit_Lambda = {r.wave[0], r.wave[1]};
                    f.Fit_Ka_Ratio = r.wave[2];
                    put_wave();
                }
                if (r.given[8]) {  // ASYM
                    for (int k = 0; k < 2; ++k) {
                        f.Fit_Asym[std::size_t(k)] = r.asym[std::size_t(k)];
                        Put_Cell(kit, 1619, 1 + 2 * k, 1, f.Fit_Asym[std::size_t(k)], F_Par);
                    }
                }
                if (r.given[4] && r.n_six_rows >= 1) {  // U, V, W, X, Eta0, Z in the file's order
                    const auto& l = r.six_rows[0];
                    // The last three elements are reversed to suit Fit_Shape: a row 1, 2, 3, 4, 5,
                    // 6 becomes 1, 2, 3, 6, 5, 4. Just the first row of the file is used.
                    const float shape[6] = {l[0], l[1], l[2], l[5], l[4], l[3]};
                    for (int k = 0; k < 6; ++k) {
                        f.Fit_Shape[std::size_t(k)] = shape[k];
                        Put_Cell(kit, 1615, 1 + 2 * k, 1, shape[k], F_Par);
                    }
                }
                continue;
            }
            default:
                break;
        }
        // A button that has no case and is not OK is ignored, and the dialog stays open.
        if (button != 1) continue;

        // OK: everything read back in the dialog's order.
        Get_Cycles_And_Options(kit, f, ids);
        const int radio = kit.Form_Get_Radio(1621);
        f.Fit_Make_IRF = radio == 1622;
        f.Fit_Make_IPC = radio == 1623;
        Get_Background(kit, s, ids.bkg);
        float l1 = 0, l2 = 0, ratio = 0;
        // All three cells are read before any is stored. If one fails, the dialog closes and no
        // fit starts, but the cycles, options and background rows read before it have already been
        // taken over.
        if (!Get_Cell(kit, 1614, 1, 1, f.Fit_Lambda[0], F_Lambda, l1) ||
            !Get_Cell(kit, 1614, 2, 1, f.Fit_Lambda[1], F_Lambda, l2) ||
            !Get_Cell(kit, 1614, 3, 1, f.Fit_Ka_Ratio, F_Par, ratio)) {
            kit.Form_Read_Failed();
            Show_Error_Message(kit, s.messages, LTCX_UI::With_Failed_Read(kit, " Error in the wavelength fields!"));
            Close(kit, ids.form);
            return true;
        }
        f.Fit_Lambda = {l1, l2};
        f.Fit_Ka_Ratio = ratio;
        f.Fit_Ka_Ratio_Refine = kit.Grid_Get_Check(1614, 4, 1) ? 1 : 0;
        // An unreadable cell ends this dialog, whereas the time-of-flight dialog stays open in the
        // same case.
        if (!Get_Pairs(kit, 1615, f.Fit_Shape, f.Fit_Shape_Refine)) {
            kit.Form_Read_Failed();
            Show_Error_Message(kit, s.messages, LTCX_UI::With_Failed_Read(kit, " Errors in the Profiles parameters!"));
            Close(kit, ids.form);
            return true;
        }
        if (!Get_Pairs(kit, 1619, f.Fit_Asym, f.Fit_Asym_Refine)) {
            kit.Form_Read_Failed();
            Show_Error_Message(kit, s.messages, LTCX_UI::With_Failed_Read(kit, " Errors in the Asymmetry parameters!"));
            Close(kit, ids.form);
            return true;
        }
        Get_Peaks(kit, s, ids, Fit_Kind::CW);
        Close(kit, ids.form);
        // This has the selection as its one input, so it must come after every grid has been read
        // back into it.
        Fill_Quenta_State(s);
        return false;
    }
}

// The vector is laid out as the global shape values, the background heights, then six values for
// each selected peak. With G globals and 3 background points, the heights take G to G + 2, the
// first selected peak G + 3 to G + 8, and the next one starts at G + 9.
void Fill_Quentor_State(S_State& s) {
    Fit_Selection& f = s.fit;
    LSQ_State_Vector& v = f.Fit_State;
    const int nb = f.Fit_Background_Count;
    int np = 0;
    // Counts the selected peaks alone. The test must agree with the one that skips peaks in the
    // loop below, or the length of the vector would not match what is written into it.
    for (int j = 0; j < f.Fit_Peak_Count; ++j) np += f.Fit_Peaks[std::size_t(j)].selected >= 1;
    v.np = Quentor_Param_Count(nb, np);
    // The codes written below are plain 0 or 1 flags for fixed or refined, not numbers of
    // parameters.
    v.numbered_codes = false;
    // The arrays are cleared over their full length, so nothing is left behind from an earlier fit
    // with more parameters.
    std::fill(v.pv.begin(), v.pv.end(), 0.0f);
    std::fill(v.spv.begin(), v.spv.end(), 0.0f);
    std::fill(v.code.begin(), v.code.end(), std::int16_t(0));
    for (int k = 0; k < Quentor_Globals; ++k) {
        v.pv[std::size_t(k)] = f.Fit_Shape[std::size_t(k)];
        v.code[std::size_t(k)] = std::int16_t(f.Fit_Shape_Refine[std::size_t(k)]);
    }
    for (int k = 0; k < nb; ++k) {
        // The height of a background point is a parameter of the fit; its x is not and stays in
        // Fit_Background.
        v.pv[std::size_t(Quentor_Globals + k)] = f.Fit_Background[std::size_t(k)].y;
        v.code[std::size_t(Quentor_Globals + k)] = std::int16_t(f.Fit_Background_Refine[std::size_t(k)]);
    }
    // This index runs on over all peaks and moves only when a value is stored, so a peak that is
    // left out makes no gap.
    std::size_t q = std::size_t(Quentor_Globals + nb);
    for (int j = 0; j < f.Fit_Peak_Count; ++j) {
        Fit_Peak& pk = f.Fit_Peaks[std::size_t(j)];
        if (pk.selected < 1) continue;
        const std::vector<float*> vals = Peak_Values(pk, Fit_Kind::TOF);
        for (std::size_t t = 0; t < vals.size(); ++t, ++q) {
            v.pv[q] = *vals[t];
            v.code[q] = std::int16_t(pk.refine[t]);
        }
    }
    f.Fit_Conditions.maxfun = f.Fit_Cycles;
    // The names depend on the same two counts as the layout, so they are set from the nb and np
    // used above.
    Set_Param_Names_TOF(v, nb, np);
}

// True and false mean the same as for the constant-wavelength dialog. Here, however, an unreadable
// d-to-TOF field or global row keeps the dialog open for correction.
bool TOF_Fit_Start_Parameters(Kit& kit, S_State& s) {
    Fit_Selection& f = s.fit;
    if (!Check_And_Complete_Background(kit, s)) return true;
    const Ids& ids = TOF_Ids;
    // This must run once per selection. It moves the peak widths into the global value and zeroes
    // them, so a second pass would compute a Sig-1 of 0; clearing the flag at the end prevents
    // that.
    if (f.Fit_TOF_Fresh) {
        // A fresh selection: the width of the picked peaks becomes the
        // start of the global Sig-1, in the units of the default d-to-TOF.
        f.Fit_D2TOF = 5000.0f;
        const float x1 = f.Fit_Background[0].x;
        const float x2 = f.Fit_Background[std::size_t(f.Fit_Background_Count - 1)].x;
        // A background running from 5000 to 15000 gives h = 1 / 2.35482 = 0.4247. A mean peak
        // width of 100 then makes Sig-1 about 18.03. If both ends have the same x, h is 0 instead
        // of a division by zero.
        const float h = x2 != x1 ? 10000.0f / (x2 - x1) / 2.35482f : 0.0f;
        float sum = 0.0f;
        for (int j = 0; j < f.Fit_Peak_Count; ++j) sum += f.Fit_Peaks[std::size_t(j)].shift_width;
        f.Fit_Shape[3] = h * h * sum / float(f.Fit_Peak_Count);
        f.Fit_Shape_Refine[3] = 1;
        // The width now sits in the global Sig-1, so the width shift of every peak starts at 0 and
        // fixed; element 2 of refine belongs to that shift.
        for (Fit_Peak& p : f.Fit_Peaks) {
            p.shift_width = 0.0f;
            p.refine[2] = 0;
        }
        f.Fit_TOF_Fresh = false;
    }
    // All background points are set to be refined each time the dialog opens, whatever was ticked
    // before.
    f.Fit_Background_Refine.fill(1);
    // Alpha and Beta that are zero, negative or below 0.0001 are replaced by usable starting
    // values; larger ones, such as those of the last fit, are kept.
    if (f.Fit_Shape[0] < 1.0e-4f) f.Fit_Shape[0] = 0.7f;
    if (f.Fit_Shape[1] < 1.0e-4f) f.Fit_Shape[1] = 0.3f;

    kit.Form_Load(TOF_Template());
    kit.Form_Integer_Range(ids.cycles, 0, 1000000);
    kit.Form_Put_Integer(ids.cycles, f.Fit_Cycles);
    // Four decimals, as in the Get_Field call on OK. With another number there an untouched field
    // would be taken for an edited one.
    kit.Form_Put_Text(1631, Trim(LTCX_Format::Fmt_F(f.Fit_D2TOF, 24, 4)));
    kit.Form_Put_Check(1737, f.Fit_Save_Calc);
    kit.Form_Put_Check(1738, f.Fit_Plot_Peaks);
    Put_Background(kit, f, ids.bkg);
    auto put_globals = [&] { Put_Pairs(kit, 1053, 1, f.Fit_Shape, f.Fit_Shape_Refine); };
    put_globals();
    Put_Peaks(kit, f, ids, Fit_Kind::TOF);
    kit.Form_Show(Form_Place::Semi_Modeless);

    const int np_rows = f.Fit_Peak_Count;
    for (;;) {
        const int button = Next_Button(kit, s, ids);
        if (button == 0) {
            Close(kit, ids.form);
            return true;
        }
        switch (button) {
            case 1723:
            case 1724:
                Tick_Column(kit, ids.peaks, 3, np_rows, button == 1723);
                continue;
            case 1720:
            case 1721:
                Tick_Column(kit, ids.peaks, 7, np_rows, button == 1720);
                continue;
            case 1722:
                // Columns 7, 9, 11 and 13 hold the boxes of the sigma, alpha, beta and eta shifts.
                for (int c : {7, 9, 11, 13}) Tick_Column(kit, ids.peaks, c, np_rows, false);
                continue;
            case 1725:
                Tick_Column(kit, ids.bkg, 3, f.Fit_Background_Count, false);
                // The odd columns from 3 to 13 are the refinement boxes of a peak row. Column 1 is
                // left out, so the peaks remain selected for the fit.
                for (int c : {3, 5, 7, 9, 11, 13}) Tick_Column(kit, ids.peaks, c, np_rows, false);
                continue;
            case 1050: {
                if (!Load_IRF(kit, s, ids, "Spectrel: TOF Fitting Procedure")) continue;
                const Resolution_Record& r = f.Fit_IRF;
                if (r.given[15]) {  // D2TOF
                    f.Fit_D2TOF = r.d2tof[0];
                    kit.Form_Put_Text(1631, Trim(LTCX_Format::Fmt_F(f.Fit_D2TOF, 24, 4)));
                }
                if (r.given[10])  // SIGMA: Sig-2, Sig-1, Sig-0
                    for (int k = 0; k < 3; ++k) f.Fit_Shape[std::size_t(2 + k)] = r.sigma[std::size_t(k)];
                // ALFBT after ALFBE: the later wins.
                for (const auto* ab : {r.given[12] ? &r.alfbe : nullptr, r.given[13] ? &r.alfbt : nullptr}) {
                    // A record the file did not contain is represented by a null pointer and
                    // skipped; with neither present, Alpha and Beta stay as they were.
                    if (!ab) continue;
                    // The record holds the two in the opposite order to Fit_Shape: its element 2
                    // is Alpha and its element 1 is Beta.
                    f.Fit_Shape[0] = (*ab)[2];
                    f.Fit_Shape[1] = (*ab)[1];
                }
                // The whole row is written again from the selection, so numbers and ticks entered
                // there before loading are replaced.
                put_globals();
                continue;
            }
            default:
                break;
        }
        if (button != 1) continue;

        // OK; an unreadable global row keeps the dialog open.
        Get_Cycles_And_Options(kit, f, ids);
        float d2tof = 0;
        kit.Form_Read_Failed();
        // At this point just the cycles and the two options have been taken over; the grids are
        // left unread until the field holds a number.
        if (!Get_Field(kit, 1631, f.Fit_D2TOF, 4, d2tof)) {
            // A D2TOF that holds no number is refused naming it; the dialog stays.
            LTCX_UI::Reads_Taken(kit, "Spectrel-2006");
            kit.Form_Select(ids.form);
            continue;
        }
        f.Fit_D2TOF = d2tof;
        // Values below 10, zero and negative ones included, are replaced by 6000: an entry of 5
        // becomes 6000, while 10 is kept.
        if (f.Fit_D2TOF < 10.0f) f.Fit_D2TOF = 6000.0f;
        Get_Background(kit, s, ids.bkg);
        // The background rows are already stored when this fails. That does no harm, since the
        // next OK reads them again from the grid.
        if (!Get_Pairs(kit, 1053, f.Fit_Shape, f.Fit_Shape_Refine)) {
            kit.Form_Read_Failed();
            Show_Error_Message(kit, s.messages, LTCX_UI::With_Failed_Read(kit, "Profiles values were undefined! Please check it!"));
            kit.Form_Select(ids.form);
            continue;
        }
        Get_Peaks(kit, s, ids, Fit_Kind::TOF);
        Close(kit, ids.form);
        // Called after the last read, because the vector is built from the selection and not from
        // the dialog.
        Fill_Quentor_State(s);
        return false;
    }
}

}  // namespace Spectrel2006
