// Sequential-refinement result files: one block of results per refinement
// of a series. The quantities of the first block are offered in dialog 175,
// one for the X axis and up to 40 for the Y axis, and each chosen Y
// quantity becomes a curve of one point per block.
#include <algorithm>

#include "patterns/sequential_summary.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/generic/generic.hpp"
#include "spectrel2006/generic/generic_lines.hpp"

namespace Spectrel2006 {

using namespace Generic_Lines;

namespace {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

// The ids of the two grids, used by Dialog_175 to build them and by Choose to fill them, read them
// and recognise their change messages.
constexpr int X_Grid = 1633, Y_Grid = 1634;

// The line (from 1) of row r (from 1) in the block starting at `first`.
int Row_Line(int first, int r, int phases) { return r <= 5 ? first + r + 3 : first + r + 3 * phases; }

// The value of row r on its line and its standard deviation; false when
// the words are not numbers.
bool Row_Value(const std::string& line, int r, double& value, double& sigma) {
    const std::vector<std::string> w = Words(line);
    // Cleared before any test, because rows 1 and 2 carry no deviation and the caller reuses one
    // variable for many rows.
    sigma = 0;
    if (r == 1) {
        if (w.size() < 2) return false;
        // The third word wins unless it is missing or is exactly the text 0.0000, and then the
        // second word is used. Words 'T 3 295.0' give 295, while 'T 3 0.0000' gives 3. The
        // comparison is on text, so 0.000 would count as a real value.
        const std::string& pick = w.size() > 2 && w[2] != "0.0000" ? w[2] : w[1];
        return Real_Of(pick, value);
    }
    if (r == 2) return w.size() >= 2 && Real_Of(w[1], value);
    // From row 3 on, the line has to split into a value entry and both its value and its sigma
    // have to be numbers; one failure refuses the whole row.
    LTCX_Sequential_Summary::Value_Entry e;
    return LTCX_Sequential_Summary::Value_Items(w, e) && Real_Of(e.value, value) && Real_Of(e.sigma, sigma);
}

// The label of a value line (the summary's number, label, value, sigma);
// blank when the line is none.
std::string Row_Label(const std::string& line) {
    const std::vector<std::string> w = Words(line);
    LTCX_Sequential_Summary::Value_Entry e;
    // More than four words, or words that Value_Items refuses, give an empty string, which
    // Read_Seq_File takes as a failed read.
    return w.size() <= 4 && LTCX_Sequential_Summary::Value_Items(w, e) ? e.label : std::string();
}

// Exactly one whole number after the keyword in lines [first, last]; -1
// when not, and the line where it stood.
int One_Count(const std::vector<std::string>& lines, std::string_view key, int first, int last, int& at) {
    std::string v;
    // Find_Key leaves the text after the keyword in v and returns its line, or 0 when the keyword
    // is absent. That 0 reaches the caller through `at`, which is why the refusals fall back on
    // the block's first line.
    at = Find_Key(lines, key, first, last, v);
    const std::vector<double> n = Numbers(v);
    // Exactly one word and one number are required, so '12 13' is refused, as are 2.5 and -1. The
    // upper bound keeps the conversion to int and later sums such as chi + 3 * F + P well inside
    // the int range.
    if (at == 0 || Words(v).size() != 1 || n.size() != 1 || n[0] != std::floor(n[0]) || n[0] < 0 ||
        n[0] > 1e6)
        return -1;
    return int(n[0]);
}

// The control numbers here are a contract with Choose, which addresses the fields, radio buttons
// and grids by the same literals. Renumbering a control means changing both functions.
Form_Template Dialog_175() {
    Form_Template t;
    t.id = 175;
    t.caption = "Generic Graphics Plots";
    t.width = 420;
    t.height = 300;
    auto& c = t.controls;
    c.push_back(Form_Ctl(1641, Form_Control_Kind::Group_Box, "Plot Type", 5, 5, 120, 60));
    c.push_back(Form_Ctl(1638, Form_Control_Kind::Radio_Button, "PolyLine", 12, 18, 100, 11));
    c.push_back(Form_Ctl(1639, Form_Control_Kind::Radio_Button, "Histogram", 12, 32, 100, 11));
    c.push_back(Form_Ctl(1640, Form_Control_Kind::Radio_Button, "Polar", 12, 46, 100, 11));
    c.push_back(Form_Ctl(1642, Form_Control_Kind::Group_Box, "Legends", 130, 5, 285, 60));
    const char* labels[] = {"Title:", "X axis:", "Y axis:"};
    // Labels take ids 1643 to 1645 and their edit fields 1635 to 1637, one pair per pass. For k =
    // 1 that is label 1644 at height 32 and field 1636 at height 31.
    for (int k = 0; k < 3; ++k) {
        c.push_back(Form_Ctl(1643 + k, Form_Control_Kind::Label, labels[k], 136, 18 + 14 * k, 40, 11));
        c.push_back(Form_Ctl(1635 + k, Form_Control_Kind::Edit_Field, {}, 180, 17 + 14 * k, 228, 12));
    }
    c.push_back(Form_Ctl(1646, Form_Control_Kind::Group_Box, "X Axis Plot", 5, 70, 150, 200));
    c.push_back(Form_Grid(
        X_Grid,
        {Grid_Col("X", Grid_Column_Kind::Check_Box, 14), Grid_Col("Quantity", Grid_Column_Kind::Text, 110)},
        10, 82, 140, 183));
    c.push_back(Form_Ctl(1647, Form_Control_Kind::Group_Box, "Y Axis Plot", 160, 70, 255, 200));
    c.push_back(
        Form_Ctl(1648, Form_Control_Kind::Label, "E=Error bar;  M= Marker;   L=Legend", 166, 80, 240, 10));
    // The column order matters, since Choose works by column number: 1 is the Y tick, 3 the error
    // bar, 4 the marker and 5 the legend.
    c.push_back(Form_Grid(
        Y_Grid,
        {Grid_Col("Y", Grid_Column_Kind::Check_Box, 14), Grid_Col("Quantity", Grid_Column_Kind::Text, 110),
         Grid_Col("E", Grid_Column_Kind::Check_Box, 14), Grid_Col("M", Grid_Column_Kind::Check_Box, 14),
         Grid_Col("L", Grid_Column_Kind::Check_Box, 14)},
        166, 92, 244, 173));
    c.push_back(Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 300, 278, 50, 14));
    c.push_back(Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 360, 278, 50, 14));
    return t;
}

// Columns 3 and 4 of the Y grid (error bars, markers) for lines only.
void Line_Columns(Kit& kit, int rows, bool on) {
    // This changes whether the cells can be used, not their ticks, so switching the plot type back
    // and forth in the open dialog does not clear them here.
    const auto state = on ? LTCX_UI::Field_State::Enabled : LTCX_UI::Field_State::Disabled;
    for (int r = 1; r <= rows; ++r) {
        kit.Grid_Cell_State(Y_Grid, 3, r, state);
        kit.Grid_Cell_State(Y_Grid, 4, r, state);
    }
}

// The choices of dialog 175 into the store and the ticks; false on Cancel.
bool Choose(Kit& kit, S_State& s, Generic_Window& w) {
    Generic_Store& g = w.g;
    Seq_State& q = w.seq;
    const int R = int(q.names.size()), rows = std::max(R, 4);
    kit.Form_Load(Dialog_175());
    kit.Form_Select(175);
    kit.Form_Put_Text(1635, g.title);
    if (!Trim(g.legend_x).empty()) kit.Form_Put_Text(1636, g.legend_x);
    if (!Trim(g.legend_y).empty()) kit.Form_Put_Text(1637, g.legend_y);
    kit.Form_Put_Radio(g.plot_type == "histo" ? 1639 : g.plot_type == "polar" ? 1640 : 1638);
    kit.Grid_Rows(X_Grid, rows);
    kit.Grid_Rows(Y_Grid, rows);
    // The marker and error ticks are shown for polylines alone. For another plot type the stored
    // ticks stay in q, and the two columns are disabled further down.
    const bool lines = g.plot_type == "polyl";
    for (int r = 1; r <= R; ++r) {
        const std::size_t i = std::size_t(r - 1);
        kit.Grid_Put_Text(X_Grid, 2, r, q.names[i]);
        kit.Grid_Put_Text(Y_Grid, 2, r, q.names[i]);
        kit.Grid_Put_Check(X_Grid, 1, r, q.x_tick[i] == 1);
        kit.Grid_Put_Check(Y_Grid, 1, r, q.y_tick[i] == 1);
        kit.Grid_Put_Check(Y_Grid, 5, r, q.legend_tick[i] == 1);
        if (lines) {
            kit.Grid_Put_Check(Y_Grid, 4, r, q.marker_tick[i] == 1);
            kit.Grid_Put_Check(Y_Grid, 3, r, q.error_tick[i] == 1);
        }
    }
    if (!lines) Line_Columns(kit, rows, false);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    // Change reports start after the grids are filled, so that the loop below answers the user's
    // changes and not the initial values.
    kit.Form_Report_Changes(true, false);
    // Wraps a change made by the code itself: reports are off while it runs and on again
    // afterwards, so correcting a tick does not come back as a new Field_Changed message.
    auto quiet = [&](auto&& change) {
        kit.Form_Report_Changes(false, false);
        change();
        kit.Form_Report_Changes(true, false);
    };
    bool ok = false;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(175);
        // Closing the window leaves ok false and therefore counts as Cancel.
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind == Form_Message_Kind::Push_Button && m.form == 175 && (m.value1 == 1 || m.value1 == 2)) {
            ok = m.value1 == 1;
            break;
        }
        if (m.kind != Form_Message_Kind::Field_Changed || m.form != 175) continue;
        // For a grid, value1 packs the column and row of the changed cell; for the radio buttons
        // the same field holds the button's id. The column and row therefore mean something only
        // after m.control has been matched to a grid.
        const int col = LTCX_UI::Cell_Column(m.value1), row = LTCX_UI::Cell_Row(m.value1);
        if (m.control == X_Grid && col == 1 && row >= 1 && row <= R) {
            // One X quantity: a tick clears the others (an untick stays).
            if (kit.Grid_Get_Check(X_Grid, 1, row))
                quiet([&] {
                    for (int r = 1; r <= R; ++r)
                        if (r != row) kit.Grid_Put_Check(X_Grid, 1, r, false);
                });
        } else if (m.control == Y_Grid && col == 1 && row >= 1 && row <= R) {
            int ticked = 0;
            // The count already includes the tick that caused the message. With a limit of 40, the
            // 41st tick brings the message and is taken back, while the earlier 40 stay.
            for (int r = 1; r <= R; ++r) ticked += kit.Grid_Get_Check(Y_Grid, 1, r);
            if (ticked > Max_Generic_Curves) {
                LTCX_Message_Windows::Show_Info_Message(kit, s.messages,
                                                        "Maximum number of curves attained!");
                quiet([&] { kit.Grid_Put_Check(Y_Grid, 1, row, false); });
            }
        } else if (m.value1 == 1638 || m.value1 == 1639 || m.value1 == 1640) {
            // The group is asked for its current choice instead of trusting the button in the
            // message, so the columns end up right whichever of the three buttons reported.
            Line_Columns(kit, rows, kit.Form_Get_Radio(1638) == 1638);
        }
    }
    // On this path nothing has been written to g or q yet: the dialog's contents are copied only
    // after OK.
    if (!ok) {
        kit.Form_Report_Changes(false, false);
        kit.Form_Unload();
        return false;
    }
    const int radio = kit.Form_Get_Radio(1638);
    g.plot_type = radio == 1639 ? "histo" : radio == 1640 ? "polar" : "polyl";
    g.title = kit.Form_Get_Text(1635).substr(0, 132);
    g.legend_x = kit.Form_Get_Text(1636).substr(0, 132);
    g.legend_y = kit.Form_Get_Text(1637).substr(0, 132);
    int y_count = 0;
    for (int r = 1; r <= R; ++r) {
        const std::size_t i = std::size_t(r - 1);
        q.x_tick[i] = kit.Grid_Get_Check(X_Grid, 1, r);
        q.legend_tick[i] = kit.Grid_Get_Check(Y_Grid, 5, r);
        // For histograms and polar plots these two ticks are not read back, so the choices made
        // for polylines are kept for the next time.
        if (g.plot_type == "polyl") {
            q.marker_tick[i] = kit.Grid_Get_Check(Y_Grid, 4, r);
            q.error_tick[i] = kit.Grid_Get_Check(Y_Grid, 3, r);
        }
        q.y_tick[i] = kit.Grid_Get_Check(Y_Grid, 1, r);
        y_count += q.y_tick[i];
    }
    // Nothing ticked for Y: row 4 (the first phase's second quantity).
    if (y_count == 0 && R >= 4) q.y_tick[3] = 1;
    // No X row ticked: row 1 stays the X quantity.
    if (std::find(q.x_tick.begin(), q.x_tick.end(), 1) == q.x_tick.end()) q.x_tick[0] = 1;
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
    return true;
}

}  // namespace

void Read_Seq_File(Kit& kit, S_State& s, Generic_Window& w, const std::string& path, bool read_file,
                   int& status) {
    // The status stays 1 on every early return, refusal and Cancel alike, and becomes 0 only after
    // the curve arrays have been filled.
    status = 1;
    Generic_Store& g = w.g;
    Seq_State& q = w.seq;
    // Every refusal names the file and line; the store and the .seq state
    // are then emptied, so that no count outlives its arrays.
    auto fail = [&](const std::string& message, int line = 0) {
        std::string where = " (file " + path;
        if (line > 0) where += ", line " + std::to_string(line);
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, message + where + ")");
        Reset_Generic_Store(g);
        g.rows = g.columns = 0;
        g.x.clear(), g.y.clear(), g.s.clear();
        q.Clear();
    };
    // With read_file false and names present, the earlier blocks, names and ticks are used again
    // and the dialog opens with the last choices. This relies on g.lines still holding the text
    // those blocks index.
    if (read_file || q.names.empty()) {
        const std::vector<std::string> lines = Read_Lines(path);
        if (lines.empty()) return fail("No lines could be read");
        g.lines = lines;
        q.Clear();
        const int last = int(lines.size());
        // A block starts where the first seven characters after any indentation are new_ref in any
        // case. The end is entered as 0 and set in the next loop, once the following start is
        // known.
        for (int n = 1; n <= last; ++n)
            if (Lower(Left_Trimmed(lines[std::size_t(n - 1)]).substr(0, 7)) == "new_ref")
                q.blocks.push_back({n, 0});
        if (q.blocks.empty()) return fail("No Sequential Blocks were found!");
        // A block runs to the line before the next start, and the last one to the end of the file.
        // Starts at 1, 41 and 81 in a file of 120 lines give 1-40, 41-80 and 81-120.
        for (std::size_t b = 0; b < q.blocks.size(); ++b)
            q.blocks[b].second = b + 1 < q.blocks.size() ? q.blocks[b + 1].first - 1 : last;
        const int first = q.blocks[0].first, end = q.blocks[0].second;
        std::string v;
        if (Trim(g.title).empty() && Find_Key(lines, "NEW_REFINEMENT", first, end, v))
            g.title = v.substr(0, 132);
        int at = 0;
        const int P = One_Count(lines, "NUMPAR", first, end, at);
        if (P < 0) return fail("Error reading the number of Parameters!", at ? at : first);
        // The number of patterns must be present and valid, but its value is not kept.
        if (One_Count(lines, "N_PATT", first, end, at) < 0)
            return fail("Error reading the number of Patterns!", at ? at : first);
        const int F = One_Count(lines, "NPHASE", first, end, at);
        if (F < 0) return fail("Error reading the number of Phases!", at ? at : first);
        q.phases = F;
        // The position in names is the row number used everywhere else: two fixed rows, three for
        // the first phase, then one per parameter, which makes P + 5 rows in all.
        q.names = {"Temperature/File Order", "Global Chi**2"};
        int chi = Find_Key(lines, "GLOBAL_CHI_2", first, end, v);
        if (chi == 0) chi = first;
        // The three lines below the chi-square line belong to the first phase. A line past the
        // block's end counts as a blank label, so names are not taken from the next block.
        for (int n = chi + 1; n <= chi + 3; ++n) {
            const std::string label = n <= end ? Row_Label(lines[std::size_t(n - 1)]) : std::string();
            if (label.empty()) return fail("Error reading the Phase Parameters!", std::min(n, last));
            // The label is cut at its first colon, if it has one, and then to 50 characters.
            q.names.push_back(label.substr(0, label.find(':')).substr(0, 50));
        }
        for (int n = chi + 3 * F + 1; n <= chi + 3 * F + P; ++n) {
            const std::string label = n <= end ? Row_Label(lines[std::size_t(n - 1)]) : std::string();
            if (label.empty()) return fail("Error reading the Plot Parameters!", std::min(n, last));
            q.names.push_back(label.substr(0, 50));
        }
        // Every block must hold the first one's layout: the same counts and
        // a number on every row's line inside the block.
        const int R = P + 5;
        // The filling loop at the end ignores the result of Row_Value and indexes g.lines
        // directly. It may do so because all rows of all blocks are tested here first.
        for (const auto& [b_first, b_last] : q.blocks) {
            int at_p = 0, at_f = 0;
            if (One_Count(lines, "NUMPAR", b_first, b_last, at_p) != P ||
                One_Count(lines, "NPHASE", b_first, b_last, at_f) != F)
                return fail("Sequential block laid out differently from the first!", b_first);
            for (int r = 1; r <= R; ++r) {
                const int n = Row_Line(b_first, r, F);
                double value = 0, sigma = 0;
                if (n > b_last) return fail("Sequential block shorter than the first!", b_first);
                if (!Row_Value(lines[std::size_t(n - 1)], r, value, sigma))
                    return fail(r <= 2   ? "Error reading the values of a sequential block!"
                                : r <= 5 ? "Error reading the Phase Parameters!"
                                         : "Error reading the Plot Parameters!",
                                n);
            }
        }
        // All five tick lists get one entry per row, as Choose and the filling loop index them
        // with the same r - 1.
        for (auto* t : {&q.x_tick, &q.y_tick, &q.error_tick, &q.marker_tick, &q.legend_tick})
            t->assign(std::size_t(R), 0);
        q.x_tick[0] = 1;
    }
    if (!Choose(kit, s, w)) return;  // Cancel: no message, the store as it was

    const int R = int(q.names.size()), B = int(q.blocks.size());
    int curves = 0;
    for (int v : q.y_tick) curves += v;
    curves = std::min(curves, Max_Generic_Curves);
    // Choose has made sure that at least one X tick is set, so the search finds one; with several,
    // the first counts.
    const int x_row = int(std::find(q.x_tick.begin(), q.x_tick.end(), 1) - q.x_tick.begin()) + 1;
    g.curve_count = curves;
    g.rows = B;
    g.columns = curves;
    // Each curve has its own copy of the X values, hence blocks times curves cells, although all
    // curves share one X quantity.
    g.x.assign(std::size_t(B) * std::size_t(curves), 0.0f);
    g.y.assign(g.x.size(), 0.0f);
    g.s.assign(g.x.size(), 0.0f);
    g.point_count.fill(B);
    g.legend_flag.fill(false);
    g.error_flag.fill(false);
    g.marker_flag.fill(false);
    g.scatter_flag.fill(false);
    g.exploded.fill(false);
    double value = 0, sigma = 0;
    int c = 0;
    for (int r = 1; r <= R && c < curves; ++r) {
        const std::size_t i = std::size_t(r - 1);
        if (q.y_tick[i] != 1) continue;
        g.legend_flag[std::size_t(c)] = q.legend_tick[i] == 1;
        g.marker_flag[std::size_t(c)] = q.marker_tick[i] == 1;
        g.error_flag[std::size_t(c)] = q.error_tick[i] == 1;
        g.legend[std::size_t(c)] = Trim(q.names[i]).substr(0, 40);
        for (int b = 0; b < B; ++b) {
            const int first = q.blocks[std::size_t(b)].first;
            Row_Value(g.lines[std::size_t(Row_Line(first, x_row, q.phases) - 1)], x_row, value, sigma);
            g.x[g.Cell(b, c)] = float(value);
            // The Y row is read after the X row, because both calls write to the same variables
            // and the sigma stored below must be that of Y.
            Row_Value(g.lines[std::size_t(Row_Line(first, r, q.phases) - 1)], r, value, sigma);
            g.y[g.Cell(b, c)] = float(value);
            g.s[g.Cell(b, c)] = r >= 3 ? float(sigma) : 0.0f;
        }
        ++c;
    }
    status = 0;
}

}  // namespace Spectrel2006
