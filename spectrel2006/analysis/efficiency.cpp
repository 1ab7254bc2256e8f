// The efficiency correction: offsets added to x and counts divided by the
// efficiencies of a file, by point number, for every loaded profile.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"

#include "math/files.hpp"

#include "spectrel2006/analysis/analysis.hpp"

namespace Spectrel2006 {

// Changes the loaded profiles in place, either point by point from an efficiency file or by one
// shift and one factor per ticked profile from dialog 159. In the file case the table is read and
// checked in full before a profile is touched, then the loops add the offsets and divide the
// counts. The dialog works straight on the stored arrays and keeps running totals in the plot
// state, which its save button writes out. Results go back through err and msg; a declined file
// choice leaves err false and msg untouched.
void Efficiency_Correction(Kit& kit, S_State& s, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    err = false;
    int nmax = 0;
    // Sizes the correction table by the longest profile, so one table serves profiles of different
    // lengths.
    for (int i = 1; i <= st.nperfiles; ++i) nmax = std::max(nmax, st.Data(i).npts);
    if (st.nperfiles > 0 && nmax == 0) {
        msg = "ERROR zero points in profiles!";
        err = true;
        return;
    }
    const LTCX_UI::File_Choice f =
        kit.Select_Open_File({"Select Eff files to open", "Input Efficiency File |*.eff;*.xy|", "", ""});
    if (!f.confirmed) return;
    std::ifstream in(LTCX_Files::To_Path(f.path));
    if (!in) {
        msg = "ERROR opening the file " + Trim_Right(f.path);
        err = true;
        return;
    }
    // Starts from neutral values, offset 0 and efficiency 1, so a point the file does not name
    // passes through unchanged.
    std::vector<double> a(std::size_t(nmax), 0.0), b(std::size_t(nmax), 1.0);
    // One list-directed read of three values per point, each starting on a
    // new line (what a line holds beyond them is skipped).
    LTCX_Lines::Data_Lines lines(in, Trim_Right(f.path));
    // At most nmax rows are read, and a status other than ok ends the reading early; points not
    // reached keep their neutral values.
    for (int r = 0; r < nmax; ++r) {
        int k = 0;
        double va = 0, vb = 0;
        if (lines.Read_List(k, va, vb) != LTCX_Lines::Data_Lines::Status::ok) break;
        // The check must come before k is used as an index below. Nothing has been applied yet, so
        // refusing here leaves the profiles as they were.
        if (k < 1 || k > nmax) {
            // A point the profiles do not have: the file is refused whole.
            msg = "ERROR: point number " + std::to_string(k) + " outside 1.." + std::to_string(nmax) + " in " +
                  Trim_Right(f.path) + ", line " + std::to_string(lines.Line_Number());
            err = true;
            return;
        }
        // Rows are placed by their own point number, so their order in the file does not matter;
        // if a number is repeated, the later row wins.
        a[std::size_t(k - 1)] = va, b[std::size_t(k - 1)] = vb;
    }
    // Efficiencies are divisors, so zero, negative and tiny values are replaced by 1, which leaves
    // the count alone: 0.00005 becomes 1, while 0.5 stays and doubles the count.
    for (double& v : b)
        if (v < 1.0e-4) v = 1.0;
    for (int m = 1; m <= st.nperfiles; ++m) {
        Diffraction_Pattern& d = st.Data(m);
        // Starting with lo at the largest float and hi at its negative lets the first point set
        // both, and leaves lo above hi when the loop below has no point.
        float lo = std::numeric_limits<float>::max(), hi = -lo;
        // The index is held within npts and both arrays. Since npts never exceeds nmax, a and b
        // are long enough too.
        for (int j = 0; j < d.npts && j < int(d.x.size()) && j < int(d.y.size()); ++j) {
            d.x[std::size_t(j)] = float(d.x[std::size_t(j)] + a[std::size_t(j)]);
            d.y[std::size_t(j)] = float(d.y[std::size_t(j)] / b[std::size_t(j)]);
            lo = std::min(lo, d.x[std::size_t(j)]), hi = std::max(hi, d.x[std::size_t(j)]);
        }
        // The x range follows the offsets (the counts' limits stay as they were).
        if (lo <= hi) d.x_min = lo, d.x_max = hi;
    }
}

}  // namespace Spectrel2006

// ------------------------------------------------------------ multiply and shift (dialog 159)
namespace Spectrel2006 {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

// Loads a grid with one row per profile, then serves form messages until the dialog is closed or
// Apply finds no tick. The Set buttons only write into the grid; Apply is the step that changes
// profiles, and it can be used repeatedly.
void Multiply_Y_Shift_X(Kit& kit, S_State& s, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    Plot_State& p = s.plot;
    const int n = st.nperfiles;
    Form_Template t;
    t.id = 159;
    t.caption = "Multiply Y / Shift X";
    t.width = 300;
    t.height = 240;
    // The message loop addresses these controls by number, and the grid columns by position: 1
    // name, 2 tick, 3 shift, 4 multiplier. A change of order here must be followed there.
    t.controls = {Form_Ctl(1008, Form_Control_Kind::Label, "Multiply-Y / Shift-X patterns by user given values", 5, 5, 290, 10),
                  Form_Grid(1527,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 110), Grid_Col("Sel", Grid_Column_Kind::Check_Box, 20),
                             Grid_Col("X shift", Grid_Column_Kind::Real, 50, "(F10.4)"),
                             Grid_Col("Y multiplier", Grid_Column_Kind::Real, 50, "(F10.4)")},
                            5, 18, 290, 120),
                  Form_Ctl(1332, Form_Control_Kind::Push_Button, "Selec. All", 5, 142, 50, 14),
                  Form_Ctl(1333, Form_Control_Kind::Push_Button, "Deselec. All", 60, 142, 50, 14),
                  Form_Ctl(1530, Form_Control_Kind::Edit_Field, {}, 5, 160, 50, 12),
                  Form_Ctl(1528, Form_Control_Kind::Push_Button, "Set X-Shift", 60, 160, 60, 14),
                  Form_Ctl(1531, Form_Control_Kind::Edit_Field, {}, 130, 160, 50, 12),
                  Form_Ctl(1529, Form_Control_Kind::Push_Button, "Set Y-Multiplier", 185, 160, 70, 14),
                  Form_Ctl(1666, Form_Control_Kind::Edit_Field, {}, 5, 178, 50, 12),
                  Form_Ctl(1665, Form_Control_Kind::Push_Button, "Set Y-Multipliers to normalize maxima to the given value",
                           60, 178, 230, 14),
                  Form_Ctl(1532, Form_Control_Kind::Push_Button, "Apply", 80, 215, 50, 14),
                  Form_Ctl(1533, Form_Control_Kind::Push_Button, "Close", 135, 215, 50, 14),
                  Form_Ctl(1534, Form_Control_Kind::Push_Button, "Save Shifts/Mult", 190, 215, 70, 14)};
    t.default_button = 1532;  // ---- Enter applies
    kit.Form_Load(t);
    kit.Grid_Rows(1527, n);
    for (int i = 1; i <= n; ++i) {
        kit.Grid_Label_Row(1527, i, std::to_string(i));
        kit.Grid_Put_Text(1527, 1, i, Trim_Right(st.Info(i).file_name));
        // Rows start unticked with shift 0 and multiplier 1, so a ticked row left unedited changes
        // nothing when applied.
        kit.Grid_Put_Check(1527, 2, i, false);
        kit.Grid_Put_Real(1527, 3, i, 0.0, "(F10.4)");
        kit.Grid_Put_Real(1527, 4, i, 1.0, "(F10.4)");
    }
    kit.Form_Put_Real(1530, 0.0, "(F10.4)");
    kit.Form_Put_Real(1531, 1.0, "(F10.4)");
    kit.Form_Put_Real(1666, 0.0, "(F10.4)");
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    err = false;
    // Form_Unload takes no form number, so dialog 159 is selected first.
    auto end = [&] {
        kit.Form_Select(159);
        kit.Form_Unload();
    };
    // Fills a whole grid column, ticked or not; the ticks count only on Apply.
    auto column = [&](int col, double v) {
        for (int i = 1; i <= n; ++i) kit.Grid_Put_Real(1527, col, i, v, "(F10.4)");
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(159);
        // An expose of form 0 asks for the plot to be redrawn; dialog 159 is selected again
        // afterwards so that later reads and writes reach its controls.
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Graph(kit, s);
            kit.Form_Select(159);
            continue;
        }
        if (m.kind == Form_Message_Kind::Close_Request ||
            (m.kind == Form_Message_Kind::Push_Button && m.form == 159 && m.value1 == 1533)) {
            // Closing reports "Cancelled" with err set even after an Apply; the changes already
            // applied stay.
            msg = "Cancelled";
            err = true;
            return end();
        }
        if (m.kind != Form_Message_Kind::Push_Button || m.form != 159) continue;
        double v = 0;
        switch (m.value1) {
            case 1332:
            case 1333:
                for (int i = 1; i <= n; ++i) kit.Grid_Put_Check(1527, 2, i, m.value1 == 1332);
                break;
            // A field that holds no number is refused naming it.
            case 1528:
                if (LTCX_UI::Numbers_Held(kit, {1530}, {}, "Spectrel-2006") && kit.Form_Get_Real(1530, v)) column(3, v);
                break;
            case 1529:
                if (LTCX_UI::Numbers_Held(kit, {1531}, {}, "Spectrel-2006") && kit.Form_Get_Real(1531, v)) column(4, v);
                break;
            case 1665:
                // The multiplier is the wanted maximum over the present one: 1000 with y_max 250
                // gives 4. Once that is applied y_max is 1000, so the same request then gives 1. A
                // profile whose maximum is 0 keeps its multiplier, which avoids a division by
                // zero.
                if (LTCX_UI::Numbers_Held(kit, {1666}, {}, "Spectrel-2006") && kit.Form_Get_Real(1666, v))
                    for (int i = 1; i <= n; ++i)
                        if (st.Data(i).y_max != 0) kit.Grid_Put_Real(1527, 4, i, v / st.Data(i).y_max, "(F10.4)");
                break;
            case 1532: {
                std::vector<int> ticked;
                for (int i = 1; i <= n; ++i)
                    if (kit.Grid_Get_Check(1527, 2, i)) ticked.push_back(i);
                // An Apply without a ticked row does not just warn, it ends the dialog with the
                // error.
                if (ticked.empty()) {
                    msg = "ERROR: No profile selected to multiply";
                    err = true;
                    return end();
                }
                // Every ticked row's shift and factor read first: a cell
                // that holds no number is refused naming it, nothing changed.
                kit.Form_Read_Failed();
                // This pass reads only to find out whether a cell fails, so d and f are dropped;
                // the values are read again when applied. Without it a bad cell in the third row
                // would show up after two profiles had changed.
                for (int i : ticked) {
                    double d = 0, f = 1;
                    kit.Grid_Get_Real(1527, 3, i, d), kit.Grid_Get_Real(1527, 4, i, f);
                }
                if (!LTCX_UI::Reads_Taken(kit, "Spectrel-2006")) break;
                // Works on the current values, not on the data as loaded, and the grid is not
                // reset afterwards. A second Apply with shift 0.1 therefore moves the points by
                // 0.2 in total.
                for (int i : ticked) {
                    double d = 0, f = 1;
                    if (!kit.Grid_Get_Real(1527, 3, i, d) || !kit.Grid_Get_Real(1527, 4, i, f)) continue;
                    Diffraction_Pattern& pd = st.Data(i);
                    for (int j = 0; j < pd.npts && j < int(pd.x.size()); ++j)
                        pd.x[std::size_t(j)] = float(pd.x[std::size_t(j)] + d);
                    for (int j = 0; j < pd.npts && j < int(pd.y.size()); ++j)
                        pd.y[std::size_t(j)] = float(pd.y[std::size_t(j)] * f);
                    // A standard deviation scales with the size of the factor, a variance with its
                    // square: for f = -2, sigma is multiplied by 2 and a variance by 4, so neither
                    // turns negative.
                    for (int j = 0; j < pd.npts && j < int(pd.sigma.size()); ++j)
                        pd.sigma[std::size_t(j)] = float(pd.sigma[std::size_t(j)] * (pd.sigma_is_variance ? f * f : std::abs(f)));
                    // The limits move with the points (the plot and the
                    // exports take the profile's range from them).
                    pd.x_min = float(pd.x_min + d), pd.x_max = float(pd.x_max + d);
                    pd.y_min = float(pd.y_min * f), pd.y_max = float(pd.y_max * f);
                    // Keeps the total of what was applied per profile for the save button: shifts
                    // add up and factors multiply, so 2 followed by 3 is held as 6. The arrays
                    // count from 0, profiles from 1.
                    p.XShift_Sum[std::size_t(i - 1)] += d;
                    p.YMult_Prod[std::size_t(i - 1)] *= f;
                }
                kit.Form_Read_Failed();
                Plot_Graph(kit, s);
                kit.Form_Select(159);
                break;
            }
            case 1534: {
                // A relative name, so the file lands in the current working directory.
                const std::string path = "spectrel-2006.eff";
                std::error_code ec;
                // With ec given, exists does not throw; a failed lookup counts as no file and the
                // question is skipped. An answer other than Yes leaves the switch with the dialog
                // still open.
                if (std::filesystem::exists(path, ec) &&
                    LTCX_Message_Windows::Ask_Yes_No(kit, s.messages, "The file spectrel-2006.eff exists. Replace it?") !=
                        LTCX_UI::Answer::Yes)
                    break;
                LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
                if (out) {
                    for (int i = 1; i <= n; ++i) {
                        // Writes the applied totals, not the values standing in the grid. The
                        // factor is turned into a divisor, the sense in which
                        // Efficiency_Correction uses its third value: 4 is written as 0.25000. A
                        // product of 0 has no reciprocal and is written as 0.
                        const double mult = p.YMult_Prod[std::size_t(i - 1)];
                        out.Stream() << LTCX_Format::Fmt_I(i, 5) << LTCX_Format::Fmt_F(p.XShift_Sum[std::size_t(i - 1)], 14, 5)
                                     << LTCX_Format::Fmt_F(mult != 0 ? 1 / mult : 0.0, 14, 5) << '\n';
                    }
                }
                // Commit is reached only when the stream is still good, so a failed open or write
                // goes straight to the message.
                if (!out || !out.Commit())
                    LTCX_Message_Windows::Show_Error_Message(
                        kit, s.messages, "The file spectrel-2006.eff cannot be written: " + out.Path_And_Reason());
                kit.Form_Select(159);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace Spectrel2006
