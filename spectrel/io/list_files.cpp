// Buffer files (a list of data files loaded with one format) and
// reflection files (positions and labels drawn as tick marks).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "math/fixed_text.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Stripped;

bool Get(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The first item of a line in list-directed form: a quoted name whole, else
// the text up to a blank or a comma; empty when none.
std::string First_Item(std::string_view t) {
    // The line 'my run.dat' 2 gives my run.dat, and a.dat,2 gives a.dat. A quote that is not
    // closed gives an empty name, which ends the caller's list.
    t = Stripped(t);
    if (t.empty()) return "";
    if (t[0] == '"' || t[0] == '\'') {
        const std::size_t end = t.find(t[0], 1);
        return end == std::string_view::npos ? "" : std::string(t.substr(1, end - 1));
    }
    return std::string(t.substr(0, t.find_first_of(" ,\t")));
}

}  // namespace

void lecture_fichier_tampon(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(Stripped(st.file_name));
    if (!Open_Unit1(s, file)) return;
    std::string line;
    std::vector<std::string> names;
    bool header = true;
    // The names are read relative to the buffer file's folder.
    const std::filesystem::path folder = LTCX_Files::To_Path(file).parent_path();
    while (Get(s.unit1, line)) {
        const std::string t(Stripped(line));
        if (t.empty()) break;
        // Header lines are skipped until the first line of another kind, which is itself the first
        // file name. From there a leading "-" ends the list instead of being skipped, and a line
        // beginning TITLE is read as a name.
        if (header) {
            if (t[0] == '!' || t[0] == '#' || t[0] == '-') continue;
            if (t.starts_with("COMMENT")) {
                // Position 8 is past the word and one separator: "COMMENT Run 4" gives "Run 4". A
                // later COMMENT or TITLE line replaces the title.
                st.buffer_title = t.size() > 8 ? t.substr(8) : "";
                continue;
            }
            if (t.starts_with("TITLE")) {
                st.buffer_title = t.size() > 6 ? t.substr(6) : "";
                continue;
            }
            header = false;
        }
        if (t[0] == '-' || int(names.size()) >= st.Max_Patterns) break;
        const std::string name = First_Item(t);
        if (name.empty()) break;
        // The path operator drops the folder when the name is absolute, so absolute names keep
        // their own place.
        names.push_back((folder / LTCX_Files::To_Path(name)).string());
    }
    s.unit1.close();
    st.list_file_names = names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The table is grown but not cut: entries beyond the new list keep their old names, and
        // nb_plotted tells how many belong to it.
        if (st.data_file.size() <= i) st.data_file.resize(i + 1);
        st.data_file[i].file_name = names[i];
    }
    st.nb_plotted = int(names.size());
    st.room_for_calc = st.nb_plotted != st.Max_Patterns;
    if (names.size() == 1) st.plot_first = 1;
    st.list_read = true;
    st.read_ok = true;
}

void read_reflections_file(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(Stripped(st.file_name));
    const int k = st.nb_plotted + 1;
    if (k > st.Max_Patterns) {
        Box(s, "! No pattern slot is left for the reflections of " + file + " !", "Spectrel message: ");
        st.read_ok = false;
        return;
    }
    if (!Open_Unit1(s, file)) return;
    if (!lecture_lignes_commentaires(s, s.unit1, file)) return;
    std::vector<float> x;
    std::vector<std::string> labels;
    // Held at 0 or above, because a negative limit would turn into a huge unsigned count.
    const std::size_t limit = std::size_t(std::max(0, std::min(st.Max_Points, st.Max_Refl)));
    std::string line;
    int number = 0;
    // The line numbers of the messages count the comment lines too.
    {
        // After two comment lines number is 2, so the first line read below counts as 3. The seek
        // back to this place resumes reading where the comment scan stopped.
        const std::streampos at = s.unit1.tellg();
        s.unit1.clear();
        s.unit1.seekg(s.unit1_start);
        while (s.unit1.tellg() < at && Get(s.unit1, line)) ++number;
        s.unit1.clear();
        s.unit1.seekg(at);
    }
    bool cut = false;
    while (Get(s.unit1, line)) {
        ++number;
        const std::string t(Stripped(line));
        if (t.empty()) continue;
        // Tested after the skip of blank lines, so blank lines at the end of a file that just fits
        // raise no warning.
        if (x.size() >= limit) {
            cut = true;
            break;
        }
        // "12.5 1 0 0" gives the position 12.5 and the label "1 0 0"; a line without a blank gets
        // an empty label, which keeps x and labels the same length.
        const std::size_t blank = t.find(' ');
        const std::string first = t.substr(0, blank);
        double v = 0.0;
        if (!LTCX_Lines::List_Value(first, v) || !LTCX_Narrow::Fits<float>(v)) {
            // One bad line refuses the whole file, before H_ref or the slot is written.
            Read_Error(s, file, "! The position is not a number (line " + std::to_string(number) + ") !");
            s.unit1.close();
            return;
        }
        x.push_back(float(v));
        labels.emplace_back(blank == std::string::npos ? std::string() : std::string(Stripped(t.substr(blank))));
    }
    s.unit1.close();
    if (cut)
        Box(s, "! Only the first " + std::to_string(limit) + " reflections of " + file + " are shown !",
            "Spectrel message: ");
    if (st.H_ref.size() < labels.size()) st.H_ref.resize(labels.size());
    for (std::size_t j = 0; j < labels.size(); ++j) st.H_ref[j].hkl_label = labels[j];
    // The zeros are counted from labels because x is moved in this same call, and C++ fixes no
    // order for evaluating the arguments.
    Set_Slot(s, k, std::move(x), std::vector<float>(labels.size(), 0.0f));
    st.read_ok = true;
    st.refl_file_read = true, st.hkl_indices_shown = true, st.show_reflection_positions = false;
}

void open_reflections_file(Session& s) {
    Spectrel_Params& st = s.st;
    const LTCX_UI::File_Choice c =
        s.kit.Select_Open_File({"Select a data file:", "Reflection file|*.txt|", "", st.working_directory});
    if (!c.confirmed) return;
    Split_Path(s, c.path);
    // read_reflections_file takes its path from file_name, so this comes first. When the reading
    // fails the name stays set and nothing is redrawn.
    st.file_name = c.path;
    read_reflections_file(s);
    if (!st.read_ok) return;
    Call(s, "dessin");
    modification_menus(s);
}

}  // namespace Spectrel
