// Single-crystal scan files of the TZA instrument: every scan block of a
// file a slot (Q scans normalised to their mean monitor, angular scans in
// degrees), one scan shown at a time; stepping to another scan (or to the
// file with the next number), choosing one from a list and the slide show
// that steps once a second until its stop button.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Stripped;

// The form, button and timer numbers of the slide show. hklrama matches incoming messages against
// them and Close_Stop_Box finds the form by its number, so creation and matching must share these
// constants.
constexpr int Stop_Form = 3790, Stop_Button = 3791, Show_Timer = 57;

// One scan block as parsed, held apart from the session until the whole file has read. read_tza
// then moves the arrays out into a slot, so a Scan serves for one transfer.
struct Scan {
    std::string title;
    // Kind 0 has fixed-column points with three indices and a monitor; 1 and 2 have five free
    // values and take x from the first or the second. Other values keep the header of the block
    // but get no points.
    int kind = 0;
    double hkl[3] = {};
    // Filled together, one entry a point: the monitor correction indexes y and sig with the same
    // i, so the lengths must stay equal.
    std::vector<float> x, y, sig;
    // Empty means that read_tza leaves the session's legend as it stands, which is the case for
    // kind 1.
    std::string x_legend;
    int x_space = 1;
    bool angular_2theta = true;
};

// The general "format" message. Callers in read_tza follow it with u.Error, which adds the
// particular reason and the line.
void Tza_Error(Session& s) {
    Reader_Problem(s, "=> Erroneous format !", "Spectrel message: TZA data", " => Erroneous format !");
}

// The point lines of one scan from line `at` (moved past them). The scan
// holds the points its header counts, one a line: a line that does not
// read, a scan that ends early or runs on are refused at their line (a
// scan left short would be shown as if whole).
bool Scan_Points(Session& s, const Unit_Lines& u, std::size_t& at, std::size_t npts, Scan& sc) {
    const auto& L = u.lines;
    const std::string& file = u.file;
    std::vector<double> v;
    std::vector<float> monitor;
    // -1 until a point has been read; a scan of zero points leaves it so.
    int axis = -1;
    const std::vector<Field_Spec> q_layout = {{7, 3}, {7, 3}, {7, 3}, {6, 0}, {7, 0}};
    // A carriage return counts as blank, so the empty lines of a file with CR LF ends are passed
    // over too.
    auto blank = [&L](std::size_t k) { return L[k].find_first_not_of(" \t\r") == std::string::npos; };
    for (std::size_t i = 0; i < npts; ++i) {
        while (at < L.size() && blank(at)) ++at;
        // The next block's FILE line ends this scan as surely as the end of the file. If the
        // header says 21 and FILE comes after 18 points, i is 18 here and the message gives "18 of
        // its 21".
        if (at >= L.size() || L[at].starts_with("FILE"))
            return u.Error(s,
                           " ! The scan ends after " + std::to_string(i) + " of its " + std::to_string(npts) +
                               " points !",
                           at);
        // The line of this point is kept because `at` moves during the read, and the checks below
        // must still name the line they refuse.
        const std::size_t here = at;
        bool ok = false;
        if (sc.kind == 0) {
            ok = Fixed_Items(L, at, 5, q_layout, v, true);
        } else {
            // Exactly five values: a longer line is refused as well as a shorter one, since the
            // columns are taken by position below.
            ok = Free_Values(L[at], v) && v.size() == 5;
            ++at;
        }
        if (!ok) {
            Reader_Problem(s, "! Problem !", "Spectrel message: " + file, " => ! Problem !");
            return u.Error(s, " Error reading a point of the scan", here);
        }
        if (sc.kind == 0) {
            // The monitor becomes a divisor in the normalisation after the loop, so zero, negative
            // and near-zero values are refused while their line is still known.
            if (v[4] < 0.01) {
                Reader_Problem(s, "! Problem with monitor value !", "Spectrel message:" + file,
                               " => ! Problem with monitor value!");
                return u.Error(s, " ! Problem with monitor value !", here);
            }
            // The scanned index is the first of h, k, l lying more than 0.01 from the header's.
            // With a header of (1 0 0) and a first point at (1.000 -0.050 0.000), c = 0 differs by
            // 0 and c = 1 by 0.05, so axis is 1 and x is taken from v[1].
            if (axis < 0) {
                for (int c = 0; c < 3 && axis < 0; ++c)
                    if (std::fabs(sc.hkl[c] - v[std::size_t(c)]) > 0.01) axis = c;
                if (axis < 0) axis = 0;  // the point on the reflection: h until another shows
            }
            sc.x.push_back(float(v[std::size_t(axis)]));
            monitor.push_back(float(v[4]));
        } else {
            // Kind 1 takes the first column and kind 2 the second: a stored 4525 becomes 45.25
            // degrees.
            sc.x.push_back(float(v[sc.kind == 1 ? 0 : 1] / 100.0));  // hundredths of a degree
        }
        // The count is the fourth value of a Q scan, before its monitor, but the last of the five
        // in an angular scan.
        const float count = float(v[sc.kind == 0 ? 3 : 4]);
        sc.y.push_back(count);
        // The sigma comes from the raw count; a Q scan scales it afterwards with the same factor
        // as its count. Taking it after the scaling would give the error of a count that was not
        // measured.
        sc.sig.push_back(Counting_Sigma(count));
    }
    // Only blank lines up to the next block.
    for (std::size_t k = at; k < L.size() && !L[k].starts_with("FILE"); ++k)
        if (!blank(k))
            return u.Error(s, " ! More lines than the " + std::to_string(npts) + " points of the scan !", k);
    // Each point is brought to the mean monitor of its scan. Monitors of 1000 and 3000 have the
    // mean 2000, so the factors are 2 and 0.667, and counts of 50 and 150 both become 100. Using
    // the mean keeps the scaled values near the size of the measured counts, and the relative
    // error of a point does not change.
    if (sc.kind == 0) {
        double sum = 0;
        for (float m : monitor) sum += m;
        // A scan of zero points has no mean; the test keeps the division by the size away from it.
        if (sum > 0 && !monitor.empty()) {
            const double mean = sum / double(monitor.size());
            for (std::size_t i = 0; i < monitor.size(); ++i) {
                const float f = float(mean / monitor[i]);
                sc.y[i] *= f, sc.sig[i] *= f;
            }
        }
        static const char* const legends[3] = {" Qh (r.l.u.)", " Qk (r.l.u.)", " Ql (r.l.u.)"};
        // The max turns the -1 of a scan without points into a valid index, so such a scan gets
        // the first legend.
        sc.x_legend = legends[std::max(axis, 0)];
        sc.x_space = 7, sc.angular_2theta = false;
    } else if (sc.kind == 2) {
        sc.x_legend = " Omega (deg.)", sc.x_space = 6, sc.angular_2theta = false;
    } else {
        sc.x_space = 1;
    }
    return true;
}

// Gives for instance "#3 (   1   0  -2)", with the indices rounded to whole numbers.
// select_hkl_dialog_box reads the scan number back from this text, so the "#", the digits and the
// blank after them must keep their places. From 100000 on the label is empty, and choosing it
// selects nothing.
std::string Scan_Label(int n, const double hkl[3]) {
    if (n >= 100000) return "";
    char t[64];
    std::snprintf(t, sizeof t, "#%d (%4ld%4ld%4ld)", n, std::lround(hkl[0]), std::lround(hkl[1]),
                  std::lround(hkl[2]));
    return t;
}

// Does nothing when the box is not open, so proc_stop_hklrama and the end of hklrama may both call
// it. Form_Unload names no form, hence the select before it; the flag is cleared even if the form
// is already gone.
void Close_Stop_Box(Session& s) {
    if (!s.st.hklrama_box_open) return;
    if (s.kit.Form_Select(Stop_Form)) s.kit.Form_Unload();
    s.st.hklrama_box_open = false;
}

}  // namespace

// Works in three steps: check the point count of every block, parse all blocks into `read`, then
// fill the slots. A refusal in the first two steps returns before the slots, titles and legends
// are touched.
void read_tza(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    // First pass: the scans and their point counts.
    std::size_t scans = 0;
    std::vector<double> v;
    for (std::size_t i = 0; i < L.size(); ++i) {
        if (!L[i].starts_with("FILE")) continue;
        ++scans;
        std::size_t at = i + 2;
        // The count must be a whole number from 0 to 1e8, so that the cast to an integer in the
        // second pass is exact and in range.
        if (at >= L.size() || !Free_Record(L, at, 1, v) || v[0] < 0 || v[0] != std::floor(v[0]) ||
            v[0] > 1e8) {
            Tza_Error(s);
            return (void)u.Error(s, " Error reading the number of points", std::min(i + 2, L.size()));
        }
    }
    if (scans == 0) {
        Tza_Error(s);
        return (void)u.Error(s, " ! No line beginning \"FILE\" in the file !", L.size());
    }
    // Every block read before anything shown changes.
    std::vector<Scan> read;
    // The index moves inside the body. Lines outside a block are stepped over singly, which also
    // passes the point lines of a block whose kind is not read.
    for (std::size_t i = 0; i < L.size();) {
        if (!L[i].starts_with("FILE")) {
            ++i;
            continue;
        }
        Scan sc;
        sc.title = L[i];
        if (i + 7 >= L.size()) {
            Tza_Error(s);
            return (void)u.Error(s, " ! The scan block ends before its line 8 !", L.size());
        }
        std::size_t at = i + 2;
        (void)Free_Record(L, at, 1, v);
        // The first pass has already read this same record and checked its value, so the result of
        // the read needs no test here.
        const std::size_t npts = std::size_t(v[0]);
        const std::size_t colon = L[i + 4].find(':');
        if (colon == std::string::npos) {
            Tza_Error(s);
            return (void)u.Error(s, " ! No \":\" before the scan kind !", i + 4);
        }
        {
            double k = 0;
            const std::string rest = L[i + 4].substr(colon + 1);
            // The digit must touch the colon: ":2" gives kind 2, while ": 2", nothing at all or a
            // value that is not whole gives kind 0, a Q scan.
            const bool blank_after = rest.empty() || rest[0] == ' ';
            sc.kind = (!blank_after && First_Value(rest, k) && k == std::floor(k)) ? int(k) : 0;
        }
        at = i + 7;
        if (!Free_Record(L, at, 7, v)) {
            Tza_Error(s);
            return (void)u.Error(s, " Error reading the indices of the scan", i + 7);
        }
        for (int c = 0; c < 3; ++c) sc.hkl[c] = v[4 + std::size_t(c)];
        at = i + 8;
        // Scan_Points has shown its own message when it fails, hence the bare return.
        if (sc.kind >= 0 && sc.kind <= 2 && !Scan_Points(s, u, at, npts, sc)) return;
        read.push_back(std::move(sc));
        i = std::max(at, i + 8);
    }
    st.read_ok = true;
    // A single scan goes into the current slot like an ordinary pattern; two or more rebuild the
    // arrays and take the slots from 1 on.
    const bool sequence = read.size() > 1;
    if (sequence) {
        // Room by the points the scans hold (a count in a header that its
        // scan does not reach asks for no memory).
        std::size_t longest = 1;
        for (const Scan& sc : read) longest = std::max(longest, sc.x.size());
        // The same doubled sizes as Remake_Module is given below. Change the two together, or the
        // check no longer covers what is allocated.
        if (Beyond_Memory(s, 2.0 * double(read.size()), 2.0 * double(longest))) {
            Tza_Error(s);
            return (void)u.Error(s,
                                 " ! " + std::to_string(read.size()) + " scans of up to " +
                                     std::to_string(longest) + " points: more than the memory can take !",
                                 L.size());
        }
        const int first = st.plot_first;
        Remake_Module(s, int(2 * read.size()), int(2 * longest));
        st.plot_first = first;
        st.selected_file = std::filesystem::path(LTCX_Files::To_Path(u.file)).filename().string();
        st.nb_patterns = 0;
    }
    st.scan_sequence = sequence;
    st.sigma_arrays = true;
    // Grown when short and never cut, so sigmas already held for other slots stay.
    if (int(st.sigY.size()) < st.Max_Patterns) st.sigY.resize(std::size_t(st.Max_Patterns));
    for (std::size_t k = 0; k < read.size(); ++k) {
        Scan& sc = read[k];
        const int slot = sequence ? int(k) + 1 : Current_Slot(st);
        if (sequence) st.nb_patterns = slot;
        Data_File_Features& d = Slot_Entry(st.data_file, slot);
        d.title = sc.title, d.file_name = u.file, d.label = Scan_Label(slot, sc.hkl);
        d.format = st.format_number;
        Put_Sigmas(st, slot, std::move(sc.sig));
        Set_Slot(s, slot, std::move(sc.x), std::move(sc.y));
        Slot_Entry(st.sigma, slot) = 1;
        // The legend belongs to the session and not to a slot, so a scan without one leaves the
        // previous text in place.
        if (!sc.x_legend.empty()) st.x_legend = sc.x_legend;
        st.X_space = sc.x_space;
        if (!sc.angular_2theta) st.x_is_2theta = false;
    }
    st.plot_first = sequence ? 1 : st.nb_patterns;
    st.y_legend = "Neutrons count (a.u.)";
    st.sxtal_scan_file = true;
    // Must come after the slots are filled and plot_first is set: it takes the title, range and
    // saved copy from the slot plot_first points to.
    get_num_file_on_screen_features(s);
    st.read_ok = true;
}

// Brings the session's single-pattern fields (title, x range, saved copy) into line with slot
// plot_first. It draws nothing; plot_another_hkl calls "dessin" after it. A slot number outside
// the arrays returns with nothing changed.
void get_num_file_on_screen_features(Session& s) {
    Spectrel_Params& st = s.st;
    const int f = st.plot_first;
    if (f < 1 || f > int(st.X.size())) return;
    if (st.scan_sequence) {
        st.nb_plotted = 1;
        Slot_Entry(st.pattern, f).color = 255;
        if (int(st.trace_pattern.size()) < st.nb_patterns)
            st.trace_pattern.resize(std::size_t(st.nb_patterns));
        // All traces go off before one goes on, so a sequence shows a single scan. Index f - 1
        // exists because the list was just grown to nb_patterns and plot_another_hkl clamps
        // plot_first to that number.
        std::fill(st.trace_pattern.begin(), st.trace_pattern.end(), false);
        st.trace_pattern[std::size_t(f - 1)] = true;
    }
    Slot_Entry(st.sigma, f) = 1;
    st.main_title = Slot_Entry(st.data_file, f).title;
    const std::vector<float>& x = st.X_Of(f);
    if (!x.empty()) {
        st.x_start = x.front(), st.x_end = x.back();
        // The mean step: 21 points from 1.00 to 1.20 give 0.20 / 20 = 0.01. One point gives 0 and
        // avoids dividing by zero; an empty slot leaves the earlier range.
        st.x_step = x.size() > 1 ? (st.x_end - st.x_start) / double(x.size() - 1) : 0.0;
    }
    auto& sv = st.saved_first;
    // Full copies, so later changes to the slot do not reach them. They are renewed whenever
    // another scan is shown; a slot without sigmas saves an empty list.
    sv.x = x, sv.y = st.Y_Of(f);
    sv.sigma = f <= int(st.sigY.size()) ? st.sigY[std::size_t(f - 1)] : std::vector<float>();
    sv.cw = st.cw_data, sv.tof = st.tof_data, sv.main_title = st.main_title;
    sv.format = st.data_file[std::size_t(f - 1)].format,
    sv.file_name = st.data_file[std::size_t(f - 1)].file_name;
    sv.selected_name = std::string(Stripped(st.selected_file));
}

// Moves by `step` slots in a sequence, otherwise by `step` file numbers. end_flag becomes 1 when
// there is no further file to show, but the sequence branch never writes it, so callers must set
// it to 0 first.
void plot_another_hkl(Session& s, int step, int& end_flag) {
    Spectrel_Params& st = s.st;
    if (st.scan_sequence) {
        // At either end the scan stays where it is: slot 5 of 5 with step +1 is 5 again. The inner
        // max keeps the upper bound at 1 or more, since clamp needs low not above high.
        st.plot_first = std::clamp(st.plot_first + step, 1, std::max(st.nb_patterns, 1));
        get_num_file_on_screen_features(s);
        Call(s, "dessin");
        return;
    }
    // Files of one scan each, numbered by their extension.
    const std::string name(Stripped(st.file_name));
    const std::string ext = LTCX_String_Utilities::File_Extension(name);
    double number = 0;
    // The extension comes with its dot, which substr(1) removes: "scan.012" reads as 12, and step
    // +1 leads to "scan.013". An extension that is no whole number has no neighbours and ends the
    // stepping.
    if (ext.empty() || !First_Value(ext.substr(1), number) ||
        number != std::floor(number)) {
        end_flag = 1;
        return;
    }
    const long next = long(number) + step;
    // Names have three digits, so 000 and 999 are the ends; the range also keeps the text within
    // digits[8].
    if (next < 0 || next > 999) {
        end_flag = 1;
        return;
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03ld", next);
    const std::string other = LTCX_String_Utilities::Without_Extension(name) + "." + digits;
    std::error_code ec;
    // With the error code the test does not throw; a path that cannot be examined ends the series
    // like a missing file.
    if (!std::filesystem::is_regular_file(LTCX_Files::To_Path(other), ec)) {
        end_flag = 1;
        return;
    }
    // A file that does not read gives the slot back: the scan shown is
    // put back whole.
    const Spectrel_Params before = st;
    st.file_name = other;
    st.nb_patterns = 0, st.nb_plotted = 0;
    st.format_number = 57;
    Call(s, "lecture_fichier");
    if (!st.read_ok) {
        st = before;
        end_flag = 1;
        return;
    }
    end_flag = 0;
    Call(s, "dessin");
    st.calc_curve = false;
    st.point_mode = 0;
}

// `chosen` is written only when true is returned, and dialog_ok follows the result: false on
// cancel or on an unusable label.
bool select_hkl_dialog_box(Session& s, int& chosen) {
    Spectrel_Params& st = s.st;
    Dialog_Table d;
    d.form = 3792, d.title = "Select reflexion to plot:", d.width = 160, d.height = 150;
    Dialog_Item list = Placed_Item(Item_Kind::List, 101, "", 10, 10, 140, 100);
    for (int p = 1; p <= st.nb_patterns; ++p)
        list.entries.push_back(std::string(Stripped(Slot_Entry(st.data_file, p).label)));
    list.value = std::clamp(st.plot_first, 1, std::max(st.nb_patterns, 1));
    d.items = {list, Placed_Item(Item_Kind::OK, 1, "OK", 20, 120, 50, 14),
               Placed_Item(Item_Kind::Cancel, 2, "Cancel", 90, 120, 50, 14)};
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return false;
    const std::string text = Left_Adjusted(d.Find(101)->text);
    // The number is taken from the label: "#12 (   1   0   0)" gives the word "#12", then "12". A
    // word under two characters, such as that of an empty label, is refused before substr(1).
    const std::string word = text.substr(0, text.find(' '));
    double n = 0;
    if (word.size() < 2 || !First_Value(word.substr(1), n) || n != std::floor(n)) return false;
    chosen = int(n);
    st.dialog_ok = true;
    return true;
}

void select_hkl_reflexion(Session& s) {
    int chosen = 0;
    if (!select_hkl_dialog_box(s, chosen)) return;
    int end_flag = 0;
    // plot_another_hkl takes a distance, not a target: from scan 3 to scan 7 the step is 4.
    plot_another_hkl(s, chosen - s.st.plot_first, end_flag);
}

// Runs its own message loop and returns when the show is over. "rewind" and "forward" set the
// direction; any other word except "stop" goes on with the step last used.
void hklrama(Session& s, std::string_view command) {
    Spectrel_Params& st = s.st;
    LTCX_UI::Kit& k = s.kit;
    st.hklrama_stop = false;
    if (command == "stop") {
        st.hklrama_step = 0;
        return;
    }
    if (command == "rewind") st.hklrama_step = -1;
    if (command == "forward") st.hklrama_step = 1;
    int end_flag = 0;
    // The first step is made at once, before the timer starts; if it already sets end_flag, the
    // loop is not entered and the clean-up below still runs.
    plot_another_hkl(s, st.hklrama_step, end_flag);
    // A box left from an earlier call goes first, since the new form uses the same number.
    Close_Stop_Box(s);
    LTCX_UI::Form_Template t;
    t.id = Stop_Form, t.caption = "HKLrama", t.width = 120, t.height = 40;
    LTCX_UI::Add_Form_Control(t, Stop_Button, LTCX_UI::Form_Control_Kind::Push_Button, "Stop HKLrama", 20, 10,
                              80, 16);
    if (k.Form_Load(t)) {
        k.Modeless_Form_Show(-1, -1);
        st.hklrama_box_open = true;
    }
    // The timer steps the show; the plot and the stop button stay live
    // between its ticks.
    k.Start_Timer(Show_Timer, 1000);
    using LTCX_UI::Any_Source;
    using LTCX_UI::Form_Message_Kind;
    // Three ways out: the stop flag, end_flag from a step, or a wait that returns no source. In a
    // sequence end_flag stays 0, so the show rests on the last scan until it is stopped.
    while (!st.hklrama_stop && end_flag == 0) {
        const LTCX_UI::Any_Message m = k.Wait_Any_Message(LTCX_UI::Wait_Forever);
        if (m.source == Any_Source::None) break;
        if (m.source == Any_Source::Form) {
            if (m.form.kind == Form_Message_Kind::Timer && m.form.value1 == Show_Timer) {
                plot_another_hkl(s, st.hklrama_step, end_flag);
            } else if ((m.form.kind == Form_Message_Kind::Push_Button && m.form.form == Stop_Form) ||
                       m.form.kind == Form_Message_Kind::Close_Request) {
                // This closes the box and sets the flag; the loop condition then ends the show, so
                // the timer is still stopped in one place.
                proc_stop_hklrama(s);
            }
            continue;
        }
        const LTCX_UI::Message& w = m.window;
        if (w.type == LTCX_UI::Message_Type::Close_Request ||
            (w.type == LTCX_UI::Message_Type::Menu_Command && w.command == 2032))
            proc_stop_hklrama(s);
        else if (w.type == LTCX_UI::Message_Type::Expose)
            Call(s, "dessin");
    }
    // Each exit from the loop passes here. The box is closed again because a show ended by
    // end_flag has not been through proc_stop_hklrama.
    k.Stop_Timer(Show_Timer);
    Close_Stop_Box(s);
}

void proc_stop_hklrama(Session& s) {
    Close_Stop_Box(s);
    s.st.hklrama_stop = true;
}

}  // namespace Spectrel
