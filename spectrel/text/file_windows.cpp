// The windows about the loaded files: the information window (one line a
// pattern) and the "Filenames" list.
#include <numeric>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/text/text.hpp"
#include "math/string_utilities.hpp"
#include "math/fixed_text.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Brings t to exactly n characters: a shorter text is filled with blanks, a longer one loses its
// end. The columns after it depend on this width.
std::string Cut(std::string t, std::size_t n) {
    t.resize(n, ' ');
    return t;
}

// Entries count from 1, so entry 2 reads table[1]. Zero, a negative entry or one past the table
// gives an empty text instead of a read out of bounds.
std::string Label(const std::vector<std::string>& table, int entry) {
    return entry >= 1 && std::size_t(entry) <= table.size() ? table[std::size_t(entry - 1)] : std::string();
}

}  // namespace

// Rebuilds the window on each call, so the rows always match the patterns loaded now. The title is
// kept in the mouse state: when X_space lies outside 1 to 5 it is not set again and the last one
// is used.
void display_file_infos(Session& s) {
    Spectrel_Params& st = s.st;
    Mouse_State& m = s.plot.mouse;
    Close_Text_Window(s, m.file_infos_window);
    // The first entry is empty because space 1 has whole titles of its own below. Time of flight
    // data with X_space 3 gives "Time of flight data: plot in d(A) space".
    static const char* spaces[5] = {"", "Q(A-1)", "d(A)", "sinTheta/lambda (A-1)", "1/d (A-1)"};
    const int x = st.X_space;
    if (x >= 1 && x <= 5) {
        const char* kind = st.cw_data ? "Constant wavelength data: plot in "
                           : st.tof_data ? "Time of flight data: plot in "
                           : st.energy_data ? "Energy dispersive data: plot in "
                                            : nullptr;
        if (!kind)
            m.file_infos_title = "Data file infos:";
        else if (x == 1)
            m.file_infos_title = st.cw_data ? "Constant wavelength data: plot in 2theta (deg.) space:"
                                 : st.tof_data ? "Time of flight data: plot in t.o.f. (microsec.) space:"
                                               : "Energy dispersive data: plot in energy (KeV) space:";
        else
            m.file_infos_title = std::string(kind) + spaces[x - 1] + " space";
    }
    m.file_infos_window = Text_Window(s, m.file_infos_title, 0.1, 0.0, 0.8, 0.15);
    const LTCX_UI::Window_Id w = m.file_infos_window;
    s.kit.Append_Line(w, Cut("      File_name     data_format             points           Ymin             Ymax"
                             "             Xmin             Xmax",
                             256));
    s.kit.Append_Line(w, "   ");
    // Only plain data files get the extra last column, the sum of all the pattern's Y values.
    const bool plain = !st.profile_loaded && !st.plot_file_loaded && !st.raw_data;
    for (int i = 1; i <= st.nb_patterns; ++i) {
        // A pattern without a record gets default features, so its row is still written.
        const Data_File_Features f = std::size_t(i) <= st.data_file.size() ? st.data_file[std::size_t(i - 1)]
                                                                            : Data_File_Features{};
        const int fmt = f.format;
        // Each family of files numbers its formats from its own base, taken off here to give an
        // entry counted from 1. A profile of format 101 gives 101 - 99 = 2, the second label. The
        // flags are tested in order, the profile first.
        const std::string label = st.profile_loaded          ? Label(st.prof_fit_file, fmt - 99)
                                  : st.plot_file_loaded ? Label(st.MIC_file, fmt - 200)
                                  : st.raw_data                ? Label(st.spectrel_raw_data_file, fmt - 50)
                                                               : Label(st.spectrel_data_file, fmt);
        // The file's name whole: a longer one pushes its row on.
        const std::string name = LTCX_Text::Padded_Text(LTCX_Files::File_Name_Here(f.file_name), 12);
        // Limits not yet worked out for pattern i read as 0.
        auto at = [&](const std::vector<float>& v) { return std::size_t(i) <= v.size() ? v[std::size_t(i - 1)] : 0.0f; };
        std::string line = " " + Fmt_I(i, 3) + "  " + name + "  " + Cut(label, 22) + "  " + Fmt_I(Points(s, i), 6);
        for (float v : {at(st.Ymin_of), at(st.Ymax_of), at(st.Xmin_of), at(st.Xmax_of)}) line += "  " + Fmt_F(v, 15, 5);
        if (plain) {
            const std::vector<float>& y = Ys(s, i);
            // The start value 0.0 makes the sum run in double; a float start would lose digits
            // over many points.
            line += "  " + Fmt_F(std::accumulate(y.begin(), y.end(), 0.0), 15, 5);
        }
        s.kit.Append_Line(w, line);
    }
}

// The old window is closed before the switch is tested, so a call with the switch off removes the
// list.
void write_filenames_in_a_window(Session& s) {
    Mouse_State& m = s.plot.mouse;
    Close_Text_Window(s, m.file_names_window);
    if (!s.st.file_names_window) return;
    m.file_names_window = Text_Window(s, "Filenames", 0.01, 0.01, 0.35, 0.3);
    for (const char* l : {" ", "> List of data filenames :", " "}) s.kit.Append_Line(m.file_names_window, l);
    for (int i = 1; i <= s.st.nb_patterns; ++i) {
        std::string name = std::size_t(i) <= s.st.data_file.size() ? s.st.data_file[std::size_t(i - 1)].file_name : "";
        // For a name of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0: the
        // whole text is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        // The first file's line in red, the others in black.
        s.kit.Set_Line_Colour(m.file_names_window, i == 1 ? LTCX_UI::Colour{255, 0, 0} : LTCX_UI::Colour{0, 0, 0});
        s.kit.Append_Line(m.file_names_window, Fmt_I(i, 6) + ". " + name);
    }
}

}  // namespace Spectrel
