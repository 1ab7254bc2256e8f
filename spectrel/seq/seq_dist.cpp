// One interatomic distance of a sequential run over the data files of a
// gathered _seq.dis file, with its standard deviation as error bar.
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/number_words.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/seq/seq_curves.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
// Columns count from 1. A line too short to reach `first` gives an empty text instead of an
// exception from substr; one that ends inside the range gives what is there.
std::string Columns(std::string_view line, int first, int last) {
    if (std::size_t(first) > line.size()) return {};
    return std::string(line.substr(std::size_t(first - 1), std::size_t(last - first + 1)));
}

// The three lattice translations of a distance line: in columns 48-49,
// 53-54 and 58-59 after a "(" in column 47, else free format from column
// 73 up to ")".
bool Translations(const std::string& line, int t[3]) {
    // Read into a local array first, so t is left untouched when one of the three is unreadable.
    long v[3] = {};
    if (line.size() >= 47 && line[46] == '(') {
        if (!Column_Int(line, 48, 49, v[0]) || !Column_Int(line, 53, 54, v[1]) || !Column_Int(line, 58, 59, v[2]))
            return false;
    } else {
        if (line.size() < 73) return false;
        // Index 72 is column 73. Without a ")" the rest of the line is used whole.
        std::string rest = line.substr(72);
        rest = rest.substr(0, rest.find(')'));
        std::istringstream words(rest);
        if (!LTCX_Number_Words::Read_Next(words, v[0], v[1], v[2])) return false;
    }
    for (int k = 0; k < 3; ++k) t[k] = int(v[k]);
    return true;
}

// Padded or cut to four characters so the list entries line up: "O1" becomes "O1  " and a
// five-character label loses its last.
std::string Atom(std::string_view line, int first, int last) {
    std::string a = Seq_Left(Columns(line, first, last));
    a.resize(4, ' ');
    return a;
}

}  // namespace

std::string Distance_Label(std::string_view first, std::string_view second, const int t[3]) {
    std::string label = Trim("(" + std::string(first) + " - " + std::string(second)) + "_";
    for (int k = 0; k < 3; ++k) {
        // Each translation is shown as a digit around 5: 1, 0, 0 gives 655 and -1, 0, 0 gives 455.
        // Translations from -5 to 4 fit; beyond them a "*" stands in the digit's place.
        const int d = t[k] + 5;
        label += d >= 0 && d <= 9 ? char('0' + d) : '*';
    }
    return label + ")";
}

// Makes the list of distances from the first data file's part of the gathered file, then lets the
// dialog choose one and read its curve.
void lecture_seq_dist(Session& s, std::string_view phase_text) {
    Spectrel_Params& st = s.st;
    // A refusal here has already given the slot back, so a plain return is enough.
    if (!Open_Curve_Slot(s, {&st.seq_dis_file, &st.seq_dis_loaded, &st.current_distance})) return;
    st.nb_distances = 0;
    st.distance_labels.clear();
    const std::string file = Trim(st.seq_dis_file);
    std::ifstream in(LTCX_Files::To_Path(file));
    if (!in) {
        // The slot was opened before the file, so it has to be released by hand on this way out.
        --st.nb_patterns;
        return Seq_Bad_Line(s, file, 0, "the file cannot be opened");
    }
    std::string line;
    int number = 0;
    bool banner = false, more = true;
    while (more && Seq_Line(in, line, number)) {
        const std::string t = Seq_Left(line);
        if (t.find("PROGRAM VALDRIS") != std::string::npos) {
            // The second banner starts the next data file's output, so the list stops there and
            // holds the distances of one data file.
            if (banner) break;
            banner = true;
        }
        if (!t.starts_with("Distances less than")) continue;
        // Skips the eight lines under the heading; if the file ends among them, `more` turns false
        // and both loops stop.
        for (int k = 0; k < 8 && more; ++k) more = Seq_Line(in, line, number);
        // The block ends at a line starting with "==========" or "#"; the outer loop then looks
        // for a further block, whose distances are added to the same list.
        while (more && (more = Seq_Line(in, line, number))) {
            const std::string u = Seq_Left(line);
            if (u.starts_with("==========") || u.starts_with("#")) break;
            if (line.find('(') == std::string::npos) continue;
            int tr[3] = {};
            if (!Translations(line, tr)) {
                // The list ends at a line it cannot read; what came before stays.
                Seq_Bad_Line(s, file, number, "no lattice translations");
                more = false;
                break;
            }
            // The list grows with the file: no distance is dropped for want of room.
            st.distance_labels.push_back(Distance_Label(Atom(line, 17, 22), Atom(line, 26, 31), tr));
            st.nb_distances = int(st.distance_labels.size());
        }
    }
    in.close();
    // The dialog reads the chosen curve itself on OK. Show_Curves must come after it, since it
    // draws or releases the slot by the dialog_ok the dialog leaves.
    seq_dist_list_dialog_box(s, phase_text);
    Show_Curves(s, "dist");
}

void seq_dist_list_dialog_box(Session& s, std::string_view phase_text) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "seq_dist_list_dialog_box");
    using K = Item_Kind;
    if (!d.built) {
        d.form = 9210, d.width = 150, d.height = 150;
        d.items = {Placed_Item(K::List, 1, "", -4, -4, 100, 80), Placed_Item(K::Text, 2, "X legend: ", -4, 100, 150),
                   Placed_Item(K::Edit, 3, "", 60, 100, 80, 10), Placed_Item(K::OK, 4, "OK", 20, 125),
                   Placed_Item(K::Cancel, 5, "Cancel", 70, 125)};
        d.Find(3)->default_text.clear();
        d.built = true;
    }
    d.title = Trim(Seq_List_Title("Select calculated distance to plot", phase_text));
    Dialog_Item& list = *d.Find(1);
    // The table is built once, but its entries, title and legend are set at each call because they
    // follow the file and the phase.
    list.entries = st.distance_labels;
    // No distance chosen yet is 0, while the list counts from 1, so the first entry is
    // preselected.
    list.value = st.current_distance == 0 ? 1 : st.current_distance;
    d.Find(3)->text = Trim(st.x_legend);
    // Cleared before the dialog runs, so that a cancel leaves it false for Show_Curves.
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // The inner max keeps the upper bound at 1 for an empty list, because clamp needs bounds in
    // order.
    st.current_distance = std::clamp(list.value, 1, std::max(1, st.nb_distances));
    st.x_legend = d.Find(3)->text;
    st.dialog_ok = true;
    read_seq_dis_file(s);
}

// Fills the slot numbered nb_patterns with one point a data file, taking the distance whose place
// in the list is current_distance. The caller must have set both.
void read_seq_dis_file(Session& s) {
    Spectrel_Params& st = s.st;
    const int p = st.nb_patterns;
    const std::string file = Trim(st.seq_dis_file);
    std::ifstream in;
    int number = 0;
    if (!Start_Curve(s, file, in, number, p)) return;
    std::string line;
    bool banner = false, ended = false;
    for (int i = 1; i <= st.nb_data_files; ++i) {
        // The count starts again for each data file and runs on through all its blocks, so the
        // same place in the list is picked each time.
        int count = 0;
        while (!ended) {
            if (!Seq_Line(in, line, number)) {
                ended = true;
                break;
            }
            const std::string t = Seq_Left(line);
            if (t.empty()) continue;
            if (t.find("PROGRAM VALDRIS") != std::string::npos) {
                // A banner after the first one closes this data file. The line is already used up
                // and `banner` stays true, so the next turn starts inside the next file's output
                // and stops at the banner after it.
                if (banner) break;
                banner = true;
            }
            if (!t.starts_with("Distances less than")) continue;
            if (!Seq_Line(in, line, number)) {
                ended = true;
                break;
            }
            while (true) {
                if (!Seq_Line(in, line, number)) {
                    ended = true;
                    break;
                }
                if (Seq_Left(line).starts_with("==========")) break;
                // Columns 16 and 32 must hold the brackets around the two atoms; other lines are
                // not counted.
                if (line.size() < 32 || line[15] != '(' || line[31] != ')') continue;
                if (++count != st.current_distance) continue;
                float y = 0, sig = 0;
                if (!get_value_esd(Columns(line, 34, 46), y, sig))
                    return Seq_Bad_Line(s, file, number, "no distance(esd) in columns 34-46");
                st.Y_Of(p)[std::size_t(i - 1)] = y;
                st.sigY[std::size_t(p - 1)][std::size_t(i - 1)] = sig;
            }
        }
        // Set even when the file ended early: the remaining data files still get their X while
        // their Y and sigma stay as the slot held them.
        st.X_Of(p)[std::size_t(i - 1)] = float(i);
    }
    in.close();
    const int c = st.current_distance;
    // A number outside the list gives an empty name rather than an index past its end.
    const std::string name =
        c >= 1 && std::size_t(c) <= st.distance_labels.size() ? st.distance_labels[std::size_t(c - 1)] : "";
    Finish_Curve(s, p, name, st.seq_dis_loaded);
    st.main_title = p == 1 ? "dist_" + Trim(name) : std::string();
    st.y_legend = "distance (\u00c5)";
}

// A step past either end puts the number back to the first or last distance and returns without
// reading or drawing.
void plot_next_dist(Session& s, int step) {
    Spectrel_Params& st = s.st;
    st.current_distance += step;
    if (st.current_distance <= 0) {
        st.current_distance = 1;
        return;
    }
    if (st.current_distance > st.nb_distances) {
        st.current_distance = st.nb_distances;
        return;
    }
    // The reader fills slot nb_patterns, so setting it to 1 makes the next distance take the place
    // of the curve in slot 1 instead of adding another.
    st.nb_patterns = 1;
    read_seq_dis_file(s);
    Call(s, "dessin");
}

}  // namespace Spectrel
