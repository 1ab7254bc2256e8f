// Microstructure plots: the refinement program's .mic, the plotter's own
// .whp and .ass and the fitter's .ipc files, one point a reflection, in
// the Williamson-Hall form (d*, beta*) or the size-strain form
// (beta*/d*^2, (beta*/d*)^2); the change of form and the .whp/.ass writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"
#include "ui/saves.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Trimmed;

// Each index takes at least three places, so 1 1 0 becomes "(  1  1  0)". The writer below drops
// the first and last character to get the bare indices.
std::string Label(int h, int k, int l) {
    char t[48];
    std::snprintf(t, sizeof t, "(%3d%3d%3d)", h, k, l);
    return t;
}

// The legends of a form, from the settings' axis titles.
void Legends(Spectrel_Params& st, bool whp) {
    // A settings title that matches once trimmed is returned as it is stored, with its own blanks;
    // without a match the built-in text is used.
    auto title = [&](const char* text) {
        for (const std::string& a : st.axis_title)
            if (Trimmed(a) == text) return a;
        return std::string(text);
    };
    st.x_legend = title(whp ? "d* (A-1)" : "beta* / d*2 (A)");
    st.y_legend = title(whp ? "Beta* x1000 (A-1)" : "(beta* / d*)2");
}

// Points gathered while a file is read. x and y grow together, and refl is either empty or as long
// as they are. The readers move it into the session only after the last line has been accepted, so
// a refused file leaves H_ref as it was.
struct Mic_Points {
    std::vector<float> x, y;
    std::vector<Reflection> refl;
    void Add(float xv, float yv) { x.push_back(xv), y.push_back(yv); }
    void Add_Indices(double h, double k, double l) {
        Reflection r;
        r.h = int(h), r.k = int(k), r.l = int(l);
        r.hkl_label = Label(r.h, r.k, r.l);
        refl.push_back(std::move(r));
    }
};

// Both results need the old pair, hence the copies. With d* = 0.5 and beta* = 2, x becomes 2 /
// 0.25 = 8 and y becomes 4 squared = 16. d* must not be 0; the .mic and .ipc readers stop at
// values below 1e-6 before calling this.
void To_Ass(float& x, float& y) {
    const float d = x, b = y;
    x = b / (d * d), y = (b / d) * (b / d);
}

}  // namespace

void lecture_fichier_kvmic(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    Mic_Points m;
    // A negative limit would turn into a huge unsigned number, so it is raised to 0 first.
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    for (std::size_t i = 0; i < u.lines.size(); ++i) {
        const std::string& l = u.lines[i];
        double v[9] = {}, hkl[3] = {};
        if (!Fixed_Field(l, 0, 10, 4, v[0])) return (void)u.Error(s, "!! Erroneous KVMIC format !!", i);
        if (v[0] < 1.0e-6) break;  // a blank line before the summary ends the reflections
        bool ok = true;
        for (int k = 1; k < 9 && ok; ++k) ok = Fixed_Field(l, std::size_t(10 * k), 10, 4, v[k]);
        // The indices stand in three fields of six characters from offset 110, so the last one
        // ends at 110 + 12 + 6 = 128, the length required below.
        for (int k = 0; k < 3 && ok; ++k) ok = Fixed_Field(l, std::size_t(110 + 6 * k), 6, 0, hkl[k]);
        // A line cut before its indices would read its missing fields as zeros.
        if (!ok || LTCX_Text::Len_Trim(l) < 128) return (void)u.Error(s, "!! Erroneous KVMIC format !!", i);
        // Tested before the point is added: exactly Max_Points points are accepted and the next
        // one refuses the file.
        if (m.x.size() >= max_points) return increase_maxpoints(s, st.Max_Points + 1);
        float x = float(v[0]), y = float(v[7]);
        if (st.ass_plot) To_Ass(x, y);
        m.Add(x, y);
        m.Add_Indices(hkl[0], hkl[1], hkl[2]);
    }
    st.H_ref = std::move(m.refl);
    st.mic_hkl = true;
    Set_Slot(s, Current_Slot(st), std::move(m.x), std::move(m.y));
    st.read_ok = true;
}

// The first line that is not blank fixes the layout, either X Y or X Y h k l. Later lines may hold
// more values but not fewer. The values are stored as written, without To_Ass, whatever plot form
// is active.
void lecture_fichier_whp_ass(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    Mic_Points m;
    std::vector<double> v;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < u.lines.size(); ++i) {
        if (Trimmed(u.lines[i]).empty()) continue;
        if (!Free_Values(u.lines[i], v)) return (void)u.Error(s, " Error reading X Y [h k l]", i);
        if (columns == 0) {
            if (v.size() != 2 && v.size() != 5) {
                Box(s, "!! Erroneous format !!", "Spectrel message: ");
                st.read_ok = false;
                return;
            }
            columns = v.size();
        }
        if (v.size() < columns) return (void)u.Error(s, " Error reading X Y [h k l]", i);
        if (int(m.x.size()) >= st.Max_Points) return increase_maxpoints(s, st.Max_Points + 1);
        m.Add(float(v[0]), float(v[1]));
        if (columns == 5) m.Add_Indices(v[2], v[3], v[4]);
    }
    if (m.x.empty()) return (void)u.Error(s, " Error reading X Y [h k l]", u.lines.size());
    st.mic_hkl = columns == 5;
    // A two-column file leaves the old H_ref in place; mic_hkl is false then, which keeps the
    // writer from using it.
    if (st.mic_hkl) st.H_ref = std::move(m.refl);
    Set_Slot(s, Current_Slot(st), std::move(m.x), std::move(m.y));
    st.read_ok = true;
}

// Here a blank line ends the points, whereas the .whp/.ass reader skips it.
void lecture_fichier_ipc(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    Mic_Points m;
    std::vector<double> v;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < u.lines.size(); ++i) {
        if (Trimmed(u.lines[i]).empty()) break;
        if (!Free_Values(u.lines[i], v)) return (void)u.Error(s, "!! Erroneous IPC format !!", i);
        // Only a first line of exactly 22 values is taken to carry indices, in the last three. Any
        // other count sets the minimum at 19, so a line of 20 values is read without them.
        if (columns == 0) columns = v.size() == 22 ? 22 : 19;
        if (v.size() < columns) return (void)u.Error(s, "!! Erroneous IPC format !!", i);
        // Comes after the size test, which guarantees that v[1] and v[14] exist.
        if (v[1] < 1.0e-6) break;
        if (int(m.x.size()) >= st.Max_Points) return increase_maxpoints(s, st.Max_Points + 1);
        float x = float(v[1]), y = float(v[14]);
        if (st.ass_plot) To_Ass(x, y);
        m.Add(x, y);
        if (columns == 22) m.Add_Indices(v[19], v[20], v[21]);
    }
    if (m.x.empty()) return (void)u.Error(s, "Problem !", 0);
    st.mic_hkl = columns == 22;
    if (st.mic_hkl) st.H_ref = std::move(m.refl);
    Set_Slot(s, Current_Slot(st), std::move(m.x), std::move(m.y));
    st.read_ok = true;
}

// Follows the same course as lecture_fichier for the reflection files: count a slot, read the
// header, run the reader, then set label and legends. Format 201 goes to the .mic reader, 204 to
// the .ipc reader and any other number to the .whp/.ass reader.
void lecture_mic_file(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(Trimmed(st.file_name));
    if (!Open_Unit1(s, file)) return;
    if (!st.list_read) {
        if (st.nb_patterns >= st.Max_Patterns) {
            Box(s, "!! Max_Patterns = " + std::to_string(st.Max_Patterns) + " in Spectrel.set !!", "Spectrel Warning!");
            st.read_ok = false;
            return;
        }
        ++st.nb_patterns, ++st.nb_plotted;
        if (st.nb_plotted == 1) st.plot_first = 1;
        st.room_for_calc = st.nb_patterns != st.Max_Patterns;
    }
    const int slot = Current_Slot(st);
    Slot_Entry(st.data_file, slot).file_name = file;
    st.data_file[std::size_t(slot - 1)].format = st.format_number;
    Slot_Entry(st.MIC_Format_Fichier, slot) = st.format_number;
    st.calc_curve = false;
    if (!st.command_line_mode) create_reading_data_box(s, "read");
    st.read_ok = lecture_lignes_commentaires(s, s.unit1, file);
    if (st.read_ok) {
        if (st.format_number == 201) lecture_fichier_kvmic(s);
        else if (st.format_number == 204) lecture_fichier_ipc(s);
        else lecture_fichier_whp_ass(s);
    }
    Slot_Entry(st.sigma, slot) = 0;
    st.raw_data = false;
    st.X_space = 0;
    s.unit1.close();
    if (!st.read_ok) {
        // When a list is being read the caller owns the counters, so only a slot counted here is
        // emptied and given back.
        if (!st.list_read) {
            Set_Slot(s, slot, {}, {});
            --st.nb_patterns, --st.nb_plotted;
        }
        return;
    }
    std::string name, folder;
    get_name_directory(file, name, folder);
    if (!folder.empty()) st.working_directory = folder;
    const std::size_t slash = name.find_last_of('/');
    st.data_file[std::size_t(slot - 1)].label = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!st.fixed_legends) {
        // Formats 202 and 203 fix the form by themselves; the others follow the plot flags, as
        // their readers did when converting.
        const int f = st.format_number;
        if (f == 202 || f == 203) Legends(st, f == 202);
        else if (st.whp_plot || st.ass_plot) Legends(st, st.whp_plot);
    }
    if (!st.command_line_mode) create_reading_data_box(s, "process");
}

// Converts the points of every slot in place, so a second call in a row would transform them
// again. The plot flags are not changed here and are left to the caller.
void change_from_whp_to_ass(Session& s) {
    Spectrel_Params& st = s.st;
    for (int p = 1; p <= st.nb_patterns; ++p) {
        auto& x = st.X_Of(p);
        auto& y = st.Y_Of(p);
        for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) To_Ass(x[i], y[i]);
    }
    Legends(st, false);
}

void change_from_ass_to_whp(Session& s) {
    Spectrel_Params& st = s.st;
    for (int p = 1; p <= st.nb_patterns; ++p) {
        auto& x = st.X_Of(p);
        auto& y = st.Y_Of(p);
        for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
            const float a = x[i], b = y[i];
            // The inverse of To_Ass: with a = 8 and b = 16, d* is 4 / 8 = 0.5 and beta* is 16 / 8
            // = 2. a and b are copied first because x[i] is overwritten before y[i] is computed.
            x[i] = std::sqrt(std::fabs(b)) / a, y[i] = b / a;
        }
    }
    Legends(st, true);
}

void save_as_mic_file(Session& s) {
    Spectrel_Params& st = s.st;
    const bool whp = st.whp_plot;
    LTCX_UI::File_Request request;
    request.title = whp ? "Save data as a file for a Williamson Hall plot" : "Save data as a file for a Average Size-Strain plot";
    request.filter = whp ? "Williamson Hall plot file|*.WHP|" : "Average Size-Strain plot file|*.ASS|";
    request.folder = st.working_directory;
    const std::string path = LTCX_UI::Choose_Save_Name(s.kit, request, "Spectrel message: ");
    if (path.empty()) return;
    get_name_directory(path, st.selected_file, st.working_directory);
    // plot_first can be 0, and slot numbers start at 1.
    const int p = std::max(st.plot_first, 1);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! " + out.Error() + " !", "Spectrel message: ");
    std::ostream& o = out.Stream();
    // The header lines start with "!", so lecture_lignes_commentaires skips them when the file is
    // loaded again.
    o << "! data file: " << Trimmed(p <= int(st.data_file.size()) ? st.data_file[std::size_t(p - 1)].label : "") << '\n';
    o << (whp ? "! beta_star (A-1) = f[d_star(A-1)]" : "! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]") << '\n';
    o << '!' << std::string(64, '-') << '\n';
    const auto& x = st.X_Of(p);
    const auto& y = st.Y_Of(p);
    // Points are written from the last to the first. The index is tested before it is lowered, so
    // the unsigned counter stops after 0 and an empty slot writes no point.
    for (std::size_t i = std::min(x.size(), y.size()); i-- > 0;) {
        o << "  " << LTCX_Format::Fmt_F(x[i], 12, 5) << "  " << LTCX_Format::Fmt_F(y[i], 12, 5);
        if (st.mic_hkl && i < st.H_ref.size()) {
            const std::string& l = st.H_ref[i].hkl_label;
            // The parentheses are cut off so that the line reads back as plain numbers, X Y h k l.
            o << "     " << (l.size() >= 2 ? l.substr(1, l.size() - 2) : l);
        }
        o << '\n';
    }
    if (!out.Commit()) Box(s, "! " + out.Error() + " !", "Spectrel message: ");
}

}  // namespace Spectrel
