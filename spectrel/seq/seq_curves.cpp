// The curve slots of sequential results, their finishing, and the two
// dialogs of a .SEQ file: the background question and the choice of curves.
#include "math/narrowing.hpp"
#include "spectrel/seq/seq_curves.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "math/line_ends.hpp"
#include "math/number_words.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

// Grows the vector to n entries filled with `fill` and never shrinks it, so the entries of slots
// already loaded stay as they are.
template <class T>
void Fit(std::vector<T>& v, std::size_t n, const T& fill) {
    if (v.size() < n) v.resize(n, fill);
}

// The stripped text has to be a number from end to end: "12" is read, "12a" is refused. `value` is
// written on success alone, so a caller's default survives a refusal.
bool Whole_Int(std::string_view text, long& value) {
    const std::string t(LTCX_Text::Stripped(text));
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // The test for empty text is needed because strtol leaves `end` on the closing zero there,
    // which would otherwise pass as a good 0.
    if (t.empty() || !end || *end != '\0') return false;
    value = v;
    return true;
}

}  // namespace

// `number` advances after a line has really been read, so at the end of the file it still names
// the last line and an error box can quote it.
bool Seq_Line(std::istream& in, std::string& line, int& number) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A line that stops before column `first` holds no number, while one that stops inside the field
// is read from the columns it has. A real that Fits<float> refuses counts as unreadable too, and
// `value` is then left alone.
bool Column_Real(std::string_view line, int first, int last, double& value) {
    if (std::size_t(first) > line.size()) return false;
    const std::string t(LTCX_Text::Stripped(line.substr(std::size_t(first - 1), std::size_t(last - first + 1))));
    double v = 0.0;
    if (!LTCX_Number_Words::Read_Real(t, v) || !LTCX_Narrow::Fits<float>(v)) return false;
    value = v;
    return true;
}

bool Column_Int(std::string_view line, int first, int last, long& value) {
    if (std::size_t(first) > line.size()) return false;
    return Whole_Int(line.substr(std::size_t(first - 1), std::size_t(last - first + 1)), value);
}

// The text after the colon is cut at the first blank, comma or tab: "Number of data files: 12, x"
// leaves "12" and gives 12. Nothing after the colon gives an empty word, which Whole_Int refuses.
bool Count_After_Colon(std::string_view line, long& value) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view rest = LTCX_Text::Stripped(line.substr(colon + 1));
    return Whole_Int(rest.substr(0, rest.find_first_of(" ,\t")), value);
}

void Seq_Bad_Line(Session& s, const std::string& file, int line, const std::string& what) {
    s.st.read_ok = false;
    Box(s, "! " + file + ", line " + std::to_string(line) + ": " + what + " !", "Spectrel message: ");
}

// The answer's number goes to last_answer before the test, whichever button was pressed; an answer
// other than Yes gives false.
bool Seq_Yes(Session& s, const std::string& text, const std::string& title) {
    const LTCX_UI::Answer a =
        s.kit.Show_Message_Box({text, title, LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1});
    s.st.last_answer = LTCX_UI::Button_Number(a);
    return a == LTCX_UI::Answer::Yes;
}

// Counts the new slot first and then checks it. On success nb_patterns is the new slot's number,
// which the caller has to give back if its file or its dialog fails; on a refusal the count is
// already restored here.
bool Open_Curve_Slot(Session& s, const Seq_Reader& r) {
    Spectrel_Params& st = s.st;
    ++st.nb_patterns;
    if (st.nb_patterns == 1) {
        // A new plot of sequential curves: 1000 slots of 1000 points, the
        // settings and the defaults again, the reader's own fields kept.
        const std::string file = *r.file, kvc = st.kvc_file, folder = st.working_directory, legend = st.x_legend;
        const bool mode = *r.mode;
        const int current = *r.current;
        Sequential_Arrays(s);
        *r.file = file, st.kvc_file = kvc, *r.mode = mode, st.working_directory = folder, st.x_legend = legend;
        *r.current = current;
        st.file_name = file;
        // Set again because the reset above goes through the whole parameter state, and the slot
        // being opened is still the first.
        st.nb_patterns = 1;
    }
    if (st.nb_patterns > st.Max_Patterns) {
        // Takes back the increment made on entry, so the caller must not lower the count a second
        // time.
        --st.nb_patterns;
        Box(s, "! " + Trim(*r.file) + ": no slot left for another curve (Max_Patterns = " +
                   std::to_string(st.Max_Patterns) + ") !",
            "Spectrel message: ");
        return false;
    }
    // The sigma arrays are made once, at the first curve that finds them missing; later curves
    // keep the sigmas of the earlier slots.
    if (!st.sigma_arrays) {
        st.sigma_arrays = true;
        st.sigY.assign(std::size_t(st.Max_Patterns), {});
        st.sigma.assign(std::size_t(st.Max_Patterns), 0);
        st.raw_sigma.assign(std::size_t(st.Max_Patterns), 0);
    }
    // The vectors indexed by slot are stretched to reach the new one, since the code after this
    // writes entry nb_patterns - 1 without a check of its own.
    const std::size_t n = std::size_t(st.nb_patterns);
    Fit(st.sigY, n, std::vector<float>{});
    Fit(st.sigma, n, 0), Fit(st.raw_sigma, n, 0);
    Fit(st.data_file, n, Data_File_Features{}), Fit(st.nombre_de_points, n, 0);
    Fit(st.trace_pattern, n, false), Fit(st.pattern, n, Pattern_Features{});
    return true;
}

bool Seq_Data_Files(Session& s, std::istream& in, const std::string& file, int& line_number) {
    Spectrel_Params& st = s.st;
    std::string line;
    long n = 0;
    if (!Seq_Line(in, line, line_number) || !Seq_Line(in, line, line_number)) {
        // One past the last line read, which is the line that was expected: 1 for an empty file, 2
        // for a file of one line.
        Seq_Bad_Line(s, file, line_number + 1, "the file ends before its number of data files");
        return false;
    }
    if (line.find("Number of data files:") == std::string::npos || !Count_After_Colon(line, n) || n < 0) {
        Seq_Bad_Line(s, file, 2, "no readable \"Number of data files:\"");
        return false;
    }
    if (n == 0) {
        Box(s, "Number of data files = 0 !", "Spectrel");
        return false;
    }
    // A curve holds one point a data file.
    if (n > st.Max_Points) {
        Seq_Bad_Line(s, file, 2,
                     std::to_string(n) + " data files, more than a curve holds (Max_Points = " +
                         std::to_string(st.Max_Points) + ")");
        return false;
    }
    // The count now lies between 1 and Max_Points, so the narrowing to int loses nothing and
    // Finish_Curve has at least one point to work on.
    st.nb_data_files = int(n);
    return true;
}

// X_Of and Y_Of take the slot number from 1, while sigY is indexed from 0, hence p - 1. All three
// end with exactly n points, cut or filled with zeros.
void Curve_Points(Session& s, int p, int n) {
    Spectrel_Params& st = s.st;
    // A point a data file leaves unread keeps what the slot held.
    st.X_Of(p).resize(std::size_t(n), 0.0f);
    st.Y_Of(p).resize(std::size_t(n), 0.0f);
    Fit(st.sigY, std::size_t(p), std::vector<float>{});
    st.sigY[std::size_t(p - 1)].resize(std::size_t(n), 0.0f);
}

bool Start_Curve(Session& s, const std::string& file, std::ifstream& in, int& line_number, int p) {
    in.open(LTCX_Files::To_Path(file));
    if (!in) {
        Seq_Bad_Line(s, file, 0, "the file cannot be opened");
        return false;
    }
    line_number = 0;
    if (!Seq_Data_Files(s, in, file, line_number)) return false;
    Curve_Points(s, p, s.st.nb_data_files);
    return true;
}

void Sequential_Arrays(Session& s) {
    deallocate_arrays(s);
    // The limits have to change between the two calls: the old arrays go under the old limits and
    // the new ones are made under these.
    s.st.Max_Patterns = s.st.Max_Points = 1000;
    allocate_arrays(s);
    read_spectrel_set(s, false);
    definition_couleurs(s);
    init_param(s);
}

// Expects slot p filled by Curve_Points and the reader, with nb_data_files at 1 or more; the
// minimum and maximum below are read through iterators that need at least one point.
void Finish_Curve(Session& s, int p, const std::string& name, bool& mode) {
    Spectrel_Params& st = s.st;
    const std::size_t k = std::size_t(p - 1), n = std::size_t(st.nb_data_files);
    std::vector<float>& X = st.X_Of(p);
    const std::vector<float>& sig = st.sigY[k];
    st.nombre_de_points[k] = int(n);
    st.data_file[k].label = st.data_file[k].title = Trim(name);
    const auto [xlo, xhi] = std::minmax_element(X.begin(), X.begin() + std::ptrdiff_t(n));
    // X values that spread over less than 0.0001 say nothing about the files, so they are replaced
    // by the file numbers: 0, 0, 0 becomes 1, 2, 3 and the legend "File order". A wider spread
    // keeps the X values and the legend.
    if (*xhi - *xlo >= 1.0e-4f) {
        st.file_order = false;
    } else {
        for (std::size_t i = 0; i < n; ++i) X[i] = float(i + 1);
        st.file_order = true;
        st.x_legend = "File order";
    }
    const auto [slo, shi] = std::minmax_element(sig.begin(), sig.begin() + std::ptrdiff_t(n));
    // One sigma of 0.0001 or more is enough for bars: 0, 0, 0.002 gives the curve its bars, while
    // three zeros give none.
    const bool bars = *slo >= 1.0e-4f || *shi >= 1.0e-4f;
    st.sigma[k] = bars ? 1 : 0;
    // The bars follow each curve's own sigmas: a curve without any does
    // not hide those of the others.
    st.error_bars = false;
    for (int q = 1; q <= p; ++q) st.error_bars = st.error_bars || st.sigma[std::size_t(q - 1)] != 0;
    mode = true;
    st.X_space = 0;
    // The finished curve becomes the current one, and slots 1 to p are all marked as plotted, also
    // those unticked before.
    st.current_pattern = st.plot_first = p;
    st.nb_plotted = p;
    for (std::size_t q = 0; q <= k; ++q) st.trace_pattern[q] = true;
    st.read_ok = st.file_read_ok = true;
}

// Relies on the dialog having set dialog_ok. On a cancel the slot taken by Open_Curve_Slot is
// handed back and nothing is drawn.
void Show_Curves(Session& s, std::string_view group) {
    if (!s.st.dialog_ok) {
        --s.st.nb_patterns;
        return;
    }
    Call(s, "dessin");
    modification_menus(s);
    // A group other than "hkl" is tested on the distance buttons. The toolbar is changed just when
    // the group's buttons are not there yet.
    const bool shown = group == "hkl" ? s.menus.hkl_buttons_shown : s.menus.dist_buttons_shown;
    if (!shown) modif_toolbar(s, group);
}

// "#2" gives base + " for phase #2: ", whereas an empty text or one starting with "?" gives the
// base and a colon. A text of one character has no second one, so a blank stands for the phase.
std::string Seq_List_Title(const std::string& base, std::string_view phase_text) {
    if (phase_text.empty() || phase_text[0] == '?') return base + ":";
    return base + " for phase #" + std::string(1, phase_text.size() > 1 ? phase_text[1] : ' ') + ": ";
}

std::string Seq_Left(std::string_view text) {
    const std::size_t at = text.find_first_not_of(' ');
    return at == std::string_view::npos ? std::string() : std::string(text.substr(at));
}

void skip_background_box(Session& s) {
    Dialog_Table& d = Dialog_Of(s, "skip_background_box");
    // The table is kept between calls, so its items are laid out at the first call and reused
    // afterwards.
    if (!d.built) {
        using K = Item_Kind;
        d.form = 9190, d.title = "Spectrel \\ Plot of SEQ file parameters: ", d.width = 180, d.height = 50;
        d.place_x = 0.3, d.place_y = 0.35;
        d.items = {Placed_Item(K::Text, 1, "Do you want to skip refined background parameters  ?", -4, -4, 180),
                   Placed_Item(K::Yes, 2, "Yes", 50, 25, 35), Placed_Item(K::No, 3, "No", 100, 25, 35)};
        d.built = true;
    }
    // Closing the box counts as Yes.
    s.st.seq_skip_bck = dialog_box(s, d) != int(Item_Kind::No);
}

// The n new curves are expected in the slots after nb_patterns, which is not changed here; box i
// stands for slot offset + i throughout.
void dialog_box_select_files_seq(Session& s, int n) {
    Spectrel_Params& st = s.st;
    const int offset = st.nb_patterns;
    // The 6 are the items besides the check boxes: two radio buttons, the legend's text and edit
    // field, OK and Cancel. An allocation_limit of 0 means no limit.
    if (n < 1 || (s.allocation_limit && std::size_t(n + 6) > s.allocation_limit))
        return Box(s, " >> Allocation problem: dialog_item !", "Spectrel message: ");
    Fit(st.trace_pattern, std::size_t(offset + n), false);
    Fit(st.data_file, std::size_t(offset + n), Data_File_Features{});
    using K = Item_Kind;
    // A local table, built afresh at each call, because its items and size depend on n.
    Dialog_Table d;
    // Columns hold 20 boxes: 20 curves need (19 / 20) + 1 = 1 column, 21 need 2.
    const int columns = (n - 1) / 20 + 1;
    for (int i = 1; i <= n; ++i) {
        // Curve 21 gives column 2, row 1, so its box stands at x = 110, y = 11.
        const int c = (i - 1) / 20 + 1, r = (i - 1) % 20 + 1;
        Dialog_Item box = Placed_Item(K::Check, i,
                                      Trim(LTCX_Format::Fmt_I(i, 3) + "- " +
                                           Trim(st.data_file[std::size_t(offset + i - 1)].label)),
                                      10 + 100 * (c - 1), 11 * r, 100);
        box.value = st.trace_pattern[std::size_t(offset + i - 1)] ? 1 : 0;
        d.items.push_back(std::move(box));
    }
    const int x = 10 + 100 * (columns - 1);
    // The controls go under the last box. For n = 5 the radio buttons stand at 75 and 85, the
    // legend at 100 and the buttons at 120; y is moved on inside the calls, so their order
    // matters.
    int y = 11 * ((n - 1) % 20 + 1) + 20;
    Dialog_Item file_order = Placed_Item(K::Radio, n + 1, " File order", x, y, 100);
    Dialog_Item external = Placed_Item(K::Radio, n + 2, " External parameter", x, y += 10, 100);
    file_order.value = st.file_order ? 1 : 0, external.value = st.file_order ? 0 : 1;
    d.items.push_back(std::move(file_order));
    d.items.push_back(std::move(external));
    d.items.push_back(Placed_Item(K::Text, n + 3, "X legend: ", x, y += 15, 35));
    Dialog_Item legend = Placed_Item(K::Edit, n + 4, "", x + 35, y, 80, 10);
    legend.text = Trim(st.x_legend), legend.default_text.clear();
    d.items.push_back(std::move(legend));
    d.items.push_back(Placed_Item(K::OK, n + 5, "OK", x, y += 20));
    d.items.push_back(Placed_Item(K::Cancel, n + 6, "Cancel", x + 50, y));
    d.form = 9191,
    d.title = "SEQ file: " + Trim(std::filesystem::path(Trim(st.file_name)).filename().string());
    d.width = 100 * columns + 50, d.height = y + 25;
    d.built = true;
    if (dialog_box(s, d) != 1) {
        // Only the curves just made go; the patterns loaded before stay.
        st.selection_made = st.dialog_ok = false;
        for (int i = 1; i <= n; ++i) {
            st.X_Of(offset + i).clear(), st.Y_Of(offset + i).clear();
            st.trace_pattern[std::size_t(offset + i - 1)] = false;
        }
        return;
    }
    st.selection_made = true;
    for (int i = 1; i <= n; ++i) {
        const bool ticked = d.Find(i)->value != 0;
        st.trace_pattern[std::size_t(offset + i - 1)] = ticked;
        if (!ticked) continue;
        // The label serves as y legend while a single curve is plotted; a second one clears it.
        // nb_plotted goes on from its earlier value, so with curves already plotted the first tick
        // clears it too.
        if (++st.nb_plotted == 1) {
            st.current_pattern = offset + i;
            st.y_legend = st.data_file[std::size_t(offset + i - 1)].label;
        } else {
            st.y_legend.clear();
        }
    }
    st.file_order = d.Find(n + 1)->value != 0;
    st.x_legend = d.Find(n + 4)->text;
    // A legend left blank is replaced by the name of the chosen X axis.
    if (Trim(st.x_legend).empty()) st.x_legend = st.file_order ? "File order" : "External parameter";
    st.dialog_ok = true;
}

// The routines table calls everything with a session and a text, so each group is wrapped:
// with_step turns the text into an integer (0 when it is no number), with_text passes "?" for an
// empty text, which gives a list title without a phase, and plain drops the text.
void Install_Seq_Curve_Routines(Session& s) {
    auto with_step = [](void (*f)(Session&, int)) {
        // The view is copied to a string first because atoi needs a closing zero, which a
        // string_view does not promise.
        return [f](Session& ss, std::string_view a) { f(ss, std::atoi(std::string(a).c_str())); };
    };
    auto with_text = [](void (*f)(Session&, std::string_view)) {
        return [f](Session& ss, std::string_view a) { f(ss, a.empty() ? std::string_view("?") : a); };
    };
    auto plain = [](void (*f)(Session&)) { return [f](Session& ss, std::string_view) { f(ss); }; };
    s.routines["skip_background_box"] = plain(skip_background_box);
    s.routines["dialog_box_select_files_seq"] = with_step(dialog_box_select_files_seq);
    s.routines["lecture_kvseq_hkl_list"] = with_text(lecture_kvseq_hkl_list);
    s.routines["read_kvseq_hkl_file"] = plain(read_kvseq_hkl_file);
    s.routines["plot_following_hkl"] = with_step(plot_following_hkl);
    s.routines["lecture_seq_dist"] = with_text(lecture_seq_dist);
    s.routines["read_seq_dis_file"] = plain(read_seq_dis_file);
    s.routines["plot_next_dist"] = with_step(plot_next_dist);
    s.routines["lecture_seq_mic"] = with_text(lecture_seq_mic);
    s.routines["read_kvseq_mic_file"] = plain(read_kvseq_mic_file);
}

}  // namespace Spectrel
