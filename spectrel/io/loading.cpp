// The loading frame: a data file chosen by format number is opened, its
// comment lines read, handed to the reader of its number and loaded into
// the next free slots with labels, legends and defaults; a failed read
// gives the slots back.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "math/fixed_text.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Stripped;

std::string Lower(std::string_view t) {
    std::string r(t);
    lower_case(r);
    return r;
}

// The extension after the last ".", lower case ("" when none).
std::string Extension(std::string_view name) {
    // A dot counts only when it follows the last folder separator. "run.1/scan" has its dot at 3
    // and its separator at 5, so it has no extension, while "run.1/scan.UXD" gives "uxd".
    const std::size_t dot = name.rfind('.');
    const std::size_t sep = name.find_last_of("\\/");
    if (dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot)) return "";
    return Lower(LTCX_Text::Trimmed(name.substr(dot + 1)));
}

// Slots are numbered from 1, so a vector must hold at least `slot` elements before [slot - 1] is
// used. It grows and never shrinks, and the fill goes to new elements alone: Fit(v, 3, 0) on a
// vector holding {7} gives {7, 0, 0}.
template <class T>
void Fit(std::vector<T>& v, int slot, T fill = T()) {
    if (int(v.size()) < slot) v.resize(std::size_t(slot), fill);
}

std::string Slot_Number(int n) { return std::to_string(n); }

std::string Bare_Name(const std::string& path) {
    std::string name, folder;
    get_name_directory(path, name, folder);
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The reader of a format and the INSTRM code the frame gives its slot
// (-1: the reader's own), by the table of data formats.
struct Reader_Row {
    int format;
    const char* reader;
    int kv_format;
};
// Formats without a row here (9, 13, 15, 51 to 53, 56 and 58) have their own branches in
// lecture_fichier, because their reader depends on the extension, takes an argument or fills
// several slots. The format number and the code differ in places: format 10 gives 11 and format 11
// gives 12.
constexpr Reader_Row Readers[] = {
    {1, "lecture_fichier_format1", -1},  {2, "lecture_fichier_instrm0", 0},  {3, "lecture_fichier_instrm1", 1},
    {4, "lecture_fichier_instrm3", 3},   {5, "lecture_fichier_instrm4", 4},  {6, "lecture_fichier_instrm5", 5},
    {7, "lecture_fichier_instrm6", 6},   {8, "lecture_fichier_instrm8", 8},  {10, "lecture_fichier_instrm11", 11},
    {11, "read_gsas", 12},               {12, "data_cpi", -1},               {14, "lecture_fichier_instrm14", -1},
    {16, "lecture_fichier_format1", -1}, {54, "data_tz5_tz8", -1},           {55, "read_tz0", -1},
    {57, "read_tza", -1},
};

// The handle is reset even when the window is no longer loaded, so a second call does nothing.
void Destroy_Reading_Box(Session& s) {
    if (s.menus.reading_box != LTCX_UI::No_Window && s.kit.Modeless_Loaded(s.menus.reading_box))
        s.kit.Modeless_Unload(s.menus.reading_box);
    s.menus.reading_box = LTCX_UI::No_Window;
}

// Runs a reader of the table; one not built yet reads nothing.
void Run_Reader(Session& s, std::string_view name, std::string_view argument = {}) {
    // The caller sets read_ok to true before the reader runs, so a name missing from the routines
    // has to lower it here; otherwise an unread file would pass as loaded.
    const bool built = s.routines.find(name) != s.routines.end();
    Call(s, name, argument);
    if (!built) s.st.read_ok = false;
}

}  // namespace

// With no pattern counted yet this still gives 1, so [slot - 1] stays a valid index for code that
// runs before the first count, such as the header lines.
int Current_Slot(const Spectrel_Params& st) { return std::max(st.nb_patterns, 1); }

// Both arrays are taken over by move, and the point count comes from x alone. Passing two empty
// vectors clears a slot, which is how a failed load gives it back.
void Set_Slot(Session& s, int slot, std::vector<float> x, std::vector<float> y) {
    Spectrel_Params& st = s.st;
    Fit(st.nombre_de_points, slot, 0);
    // The count must be taken before the next line moves x away.
    st.nombre_de_points[std::size_t(slot - 1)] = int(x.size());
    st.X_Of(slot) = std::move(x);
    st.Y_Of(slot) = std::move(y);
}

// io_status is raised just for the call that reports the error and lowered again after it. The
// result is always false, so a reader can report and leave in one return statement.
bool Read_Error(Session& s, const std::string& file, const std::string& text) {
    s.st.io_status = 1;
    gestion_des_erreurs(s, file, &text);
    s.st.io_status = 0;
    s.st.read_ok = false;
    return false;
}

void Refuse_File(Session& s, const std::string& text) {
    s.st.read_ok = false;
    Box(s, text, "Spectrel message: " + std::string(Stripped(s.st.file_name)), true);
    if (s.st.log_file_on) write_log_file(s, " => " + text), write_log_file(s, " ");
}

// Consumes the header up to the first line that is neither blank nor starts with "!" or "#", then
// puts the stream back at the start of that line so that the reader gets it as its first one. Each
// skipped line goes through get_header_info. Reaching the end without a data line counts as a
// failed read.
bool lecture_lignes_commentaires(Session& s, std::istream& in, const std::string& file) {
    Spectrel_Params& st = s.st;
    std::string line;
    for (;;) {
        // The position is noted before each read, since whether a line is data is known only once
        // it has been consumed.
        const std::streampos at = in.tellg();
        if (!LTCX_Lines::Get_Line(in, line)) {
            if (in.bad()) {
                return Read_Error(s, file, "Error reading comment line");
            }
            Box(s, std::string(Stripped(file)) + " file contains no data !!", "Spectrel message: ");
            st.read_ok = false;
            return false;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string_view t = Stripped(line);
        if (!t.empty() && t[0] != '!' && t[0] != '#') {
            // A seek does nothing on a stream whose fail bit is set, so the state is cleared
            // first.
            in.clear();
            in.seekg(at);
            return true;
        }
        get_header_info(s, line);
    }
}

// Picks the diffractometer name and the wavelengths out of a header line and stores them for the
// current slot, so the slot must be counted before the header is read. Keywords are looked for in
// an upper case copy, but values come from the line itself and keep their case. A line naming both
// is used for the diffractometer only.
void get_header_info(Session& s, std::string_view line) {
    Spectrel_Params& st = s.st;
    const int slot = Current_Slot(st);
    const std::string upper = u_case(line);
    // Gives the index just after the first ":", or after the first "=" when there is no ":". With
    // neither, the fallback is cut to the line length so that substr stays in range:
    // "!DIFFRACTOMETER D1A" is read from index 15 and gives "D1A".
    auto after = [&](std::size_t fallback) {
        std::size_t k = line.find(':');
        if (k == std::string_view::npos) k = line.find('=');
        return k == std::string_view::npos ? (line.size() > fallback ? fallback : line.size()) : k + 1;
    };
    if (upper.find("DIFFRACTOMETER") != std::string::npos) {
        Fit(st.diffractometer, slot);
        st.diffractometer[std::size_t(slot - 1)] = std::string(LTCX_Text::Trimmed(line.substr(after(15))));
        return;
    }
    if (upper.find("WAVE") == std::string::npos) return;
    std::size_t k = line.find(':');
    if (k == std::string_view::npos) k = line.find('=');
    if (k == std::string_view::npos) return;
    std::string rest(line.substr(k + 1));
    std::replace(rest.begin(), rest.end(), ',', ' ');
    std::vector<double> v;
    {
        LTCX_Lines::Text_List list(rest);
        // Reading stops at the first item that is not a number or does not fit a float; the values
        // before it are kept.
        for (double x = 0.0; list.Next(x) && LTCX_Narrow::Fits<float>(x);) v.push_back(x);
    }
    if (v.empty()) return;
    Fit(st.wavelength, slot, 0.0);
    st.wavelength[std::size_t(slot - 1)] = v[0];
    // Only whole fields count: "1.5406 1.5444" (two) sets no default.
    std::string words = rest;
    // The flag is put back after the fields are counted, so a header line leaves it as it was.
    const bool ok = st.file_read_ok;
    const int n = nombre_de_colonnes(s, words);
    st.file_read_ok = ok;
    if (n == 1) st.default_wavelength = v[0];
    if (n == 3 && v.size() >= 3) st.default_wavelength = v[0], st.default_wavelength2 = v[1], st.default_intensity_ratio = v[2];
    // This runs whatever the number of fields. "WAVE: 0" stores 0 for the slot and as the default,
    // and the default is then replaced here; the slot's own 0 is replaced by that default at the
    // end of lecture_fichier.
    if (st.default_wavelength < 1e-6) st.default_wavelength = 1.540598, st.default_wavelength2 = 1.54439, st.default_intensity_ratio = 0.5;
}

// Only reports and lowers read_ok; the caller must return at once. The microstructure readers stop
// at the first point over the limit and so pass Max_Points + 1, not the true size of the file.
void increase_maxpoints(Session& s, int npts) {
    // The file that holds more points is named in the title.
    Box(s, "! NPTS = " + std::to_string(npts) + ". Please increase MaxPoints in \"Spectrel.set\" file !",
        "Spectrel message: " + std::string(Stripped(s.st.file_name)));
    if (s.st.log_file_on) {
        write_log_file(s, " => ! Increase MaxPoints in \"Spectrel.set\" file to plot all data points !");
        write_log_file(s, " ");
    }
    s.st.read_ok = false;
}

void info_erroneous_format(Session& s) {
    Box(s, "! Erroneous format!", "Spectrel message: " + std::string(Stripped(s.st.file_name)));
    s.st.read_ok = false;
}

// Must run after the points are stored, because it looks at the first X. Fixed legends stop it
// altogether; a legend set by the user protects the X text only, so the data kind flags and the Y
// legend are still updated.
void definition_legendes(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.fixed_legends) return;
    // The X space is decided on the first X of the file just loaded.
    const int slot = Current_Slot(st);
    // A 2 Theta in degrees cannot pass 180, so a first X of, say, 5000 is taken as a time of
    // flight and overrides the other kinds. A smaller first X leaves the flags as they are.
    if (slot <= int(st.X.size()) && !st.X[std::size_t(slot - 1)].empty() && st.X[std::size_t(slot - 1)][0] > 180)
        st.tof_data = true, st.cw_data = false, st.energy_data = false;
    if (!st.user_x_legend) {
        if (st.tof_data)
            st.x_legend = "t.o.f. (microsec.)";
        else if (st.energy_data)
            st.x_legend = "Energy (Kev)";
        else if (st.sxtal_data && st.sxtal_vs_stl)
            st.x_legend = "sinTheta / lambda (\u00C5-1)";
        else if (st.sxtal_data)
            st.x_legend = "F2obs";
        else
            st.x_legend = "2 Theta (deg.)";
    }
    if (st.fwhm_curve || st.irf_curve)
        st.y_legend = "FWHM";
    else if (st.sxtal_data && !st.sxtal_vs_stl)
        st.y_legend = "F2calc";
    else
        st.y_legend = st.data_cps ? "Intensity (arb. units /s)" : "Intensity (arb. units)";
}

// Puts the first pattern back from the copy that lecture_fichier keeps in saved_first, without
// reading the file again. The copy is left intact, so this can be repeated.
void numfetch_file_features(Session& s) {
    Spectrel_Params& st = s.st;
    const auto& sv = st.saved_first;
    st.nb_patterns = 1;
    if (!st.scan_mode) st.plot_first = 1;
    st.nb_plotted = st.plot_first;
    Set_Slot(s, 1, sv.x, sv.y);
    if (st.sigY.empty()) st.sigY.resize(1);
    st.sigY[0] = sv.sigma;
    st.read_ok = true;
    Fit(st.data_file, 1);
    st.data_file[0].file_name = sv.file_name;
    st.data_file[0].label = Bare_Name(sv.file_name);
    std::string name, folder;
    get_name_directory(sv.file_name, name, folder);
    if (!folder.empty()) st.working_directory = folder;
    // The data kind has to be restored before definition_legendes, which picks the X legend from
    // these flags.
    st.cw_data = sv.cw, st.tof_data = sv.tof, st.energy_data = false;
    st.X_space = 1;
    st.raw_data = true;
    definition_legendes(s);
    st.main_title = sv.main_title;
}

// The order matters: a slot is counted, the header read into it, the reader run, and labels,
// legends and wavelengths set only once read_ok has survived. Every failure after the slot is
// counted goes through give_back. With list_read the caller has already counted the slot, so the
// counters are left alone.
void lecture_fichier(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(Stripped(st.file_name));
    if (!Open_Unit1(s, file)) return;
    const int f = st.format_number;
    const int patterns_before = st.nb_patterns, plotted_before = st.nb_plotted;
    auto give_back = [&] {
        if (st.list_read) {
            // The caller keeps the slots read before this one.
            if (st.nb_patterns >= 1 && st.nb_patterns <= int(st.X.size())) Set_Slot(s, st.nb_patterns, {}, {});
            st.read_ok = false;
            return;
        }
        // A reader may have raised the count before it failed. With 2 patterns before and 5 now,
        // slots 3, 4 and 5 are emptied and the count goes back to 2. The size test keeps slots
        // that have no storage from being touched.
        for (int p = patterns_before + 1; p <= std::max(st.nb_patterns, patterns_before + 1); ++p)
            if (p <= int(st.X.size())) Set_Slot(s, p, {}, {});
        st.nb_patterns = patterns_before, st.nb_plotted = plotted_before;
        st.read_ok = false;
    };
    // A new file always takes the next free slot; none is left: refused.
    if (!st.list_read) {
        if (st.nb_patterns >= st.Max_Patterns) {
            Box(s, "!! Max_Patterns = " + std::to_string(st.Max_Patterns) + " in Spectrel.set !!", "Spectrel Warning!");
            st.read_ok = false;
            return;
        }
        ++st.nb_patterns, ++st.nb_plotted;
        if (st.nb_plotted == 1 && !st.scan_mode) st.plot_first = 1;
        st.room_for_calc = st.nb_patterns + 2 != st.Max_Patterns;
    }
    // Held fixed from here on, since readers can change nb_patterns and Current_Slot with it.
    const int slot = Current_Slot(st);
    // The sigma and label steps below test these flags, so a value left by the previous file would
    // mislabel this one.
    st.multi_column_xy = st.philips_multi_scans = false;
    Fit(st.data_file, slot);
    st.data_file[std::size_t(slot - 1)].file_name = file;
    st.data_file[std::size_t(slot - 1)].format = f;
    Fit(st.pattern_file_names, slot);
    st.pattern_file_names[std::size_t(slot - 1)] = file;
    st.calc_curve = false;

    const std::string ext = Extension(file);
    st.udf = st.csv = st.jcp = st.xrdml = st.txt = st.asc = st.uxd = st.dql = false;
    if (f == 9 || f == 13 || f == 15) {
        st.udf = ext == "udf", st.csv = ext == "csv", st.jcp = ext == "jcp", st.xrdml = ext == "xrdml";
        st.txt = ext == "txt", st.asc = ext == "asc", st.uxd = ext == "uxd", st.dql = ext == "dql";
        // Each of the three formats takes its own extensions, and 13 also takes a name without
        // one, read by data_old_philips. "scan.csv" under format 9 sets csv but is not taken, so
        // the slot is given back before any reader runs.
        const bool taken = f == 9 ? (st.uxd || st.dql)
                         : f == 15 ? (st.txt || st.asc)
                                   : (st.udf || st.csv || st.jcp || st.xrdml || ext.empty());
        if (!taken) {
            Box(s, "Extension and data file format not compatible", "Spectrel warning: ");
            give_back();
            return;
        }
    }
    if (!st.jcp && !lecture_lignes_commentaires(s, s.unit1, file)) {
        give_back();
        return;
    }
    if (!st.command_line_mode) create_reading_data_box(s, "read");
    Fit(st.raw_sigma, slot, 0);
    Fit(st.sigma, slot, 0);
    Fit(st.KV_format, slot, 0);
    st.raw_sigma[std::size_t(slot - 1)] = 0;

    // Readers report failure by lowering this flag, so it must be true before they start.
    st.read_ok = true;
    const Reader_Row* row = nullptr;
    for (const Reader_Row& r : Readers)
        if (r.format == f) row = &r;
    // A reader that made the program anew (a multi-scan file) may leave
    // fewer slots than the one counted here.
    auto kv = [&](int code) { Slot_Entry(st.KV_format, slot) = code; };
    if (row) {
        Run_Reader(s, row->reader);
        if (row->kv_format >= 0) kv(row->kv_format);
        st.raw_data = f != 16;
        // The reader of format 57 may move the current slot, so the slot is asked for again
        // instead of using the one noted before the read.
        Slot_Entry(st.sigma, f == 57 ? Current_Slot(st) : slot) = 1;
        // The reader may have made more slots than the table holds.
        if (st.multi_column_xy)
            for (int p = slot; p <= st.nb_patterns; ++p) Slot_Entry(st.sigma, p) = 0;
        if (f == 14) st.isis_data_loaded = true;
        if (f == 57) st.scan_mode = st.fixed_legends = true;
    } else if (f == 9) {
        st.uxd_file = st.uxd, st.dql_file = st.dql;
        if (st.uxd) Run_Reader(s, "data_socabim", "single"), kv(9);
        else Run_Reader(s, "data_baxs_dql");
        st.raw_data = true, st.sigma[std::size_t(slot - 1)] = 1;
    } else if (f == 13) {
        Run_Reader(s, st.udf ? "data_panalytical_udf" : st.jcp ? "data_panalytical_jcp" : st.csv ? "data_panalytical_csv"
                       : st.xrdml ? "data_panalytical_xrdml" : "data_old_philips",
                   st.xrdml ? "single" : "");
        st.raw_data = true, st.sigma[std::size_t(slot - 1)] = 1, kv(13);
    } else if (f == 15) {
        Run_Reader(s, st.txt ? "data_rigaku_txt" : "data_rigaku_asc");
        st.raw_data = true, st.sigma[std::size_t(slot - 1)] = 1;
    } else if (f == 56 || f == 58) {
        // These formats skip the extension test above, so the flag is set by hand; the labels
        // below depend on it.
        if (f == 56) st.uxd_file = true; else st.xrdml = true;
        Run_Reader(s, f == 56 ? "data_socabim" : "data_panalytical_xrdml", "multi");
        kv(f == 56 ? 9 : 13);
        st.raw_data = true, st.sigma[std::size_t(slot - 1)] = 1;
    } else if (f >= 51 && f <= 53) {
        // Every detector a slot from slot 1; the readers make room for them
        // once the whole file has read.
        if (f == 52) {
            // The reader tries 50 detectors, falls back to 20 when the line of shifts holds fewer,
            // and writes the number it used back here.
            int detectors = 50;
            st.read_ok = true;
            read_tz1(s, detectors);
        } else {
            Run_Reader(s, f == 51 ? "data_esrf_multi_analysers" : "read_tz9");
        }
        st.raw_data = false;
        if (st.read_ok) {
            st.nb_plotted = st.nb_patterns;
            for (int p = 1; p <= st.nb_patterns; ++p) Slot_Entry(st.sigma, p) = 0;
        }
    } else {
        st.read_ok = false;  // no reader for this number
    }
    // Closed before the result is tested, so both outcomes release the file.
    s.unit1.close();
    if (!st.read_ok) {
        st.uxd_file = st.xrdml = false;
        give_back();
        Destroy_Reading_Box(s);
        return;
    }

    // Labels, the number of a slot written as it is.
    auto label = [&](int p, std::string text) {
        Fit(st.data_file, p);
        st.data_file[std::size_t(p - 1)].label = std::move(text);
    };
    if (f == 13 && st.philips_multi_scans) {
        for (int p = slot; p <= st.nb_patterns; ++p) label(p, "scan_#" + Slot_Number(p));
    } else if (f == 14) {
        for (int p = slot; p <= st.nb_patterns; ++p) label(p, "BANK_" + Slot_Number(p));
    } else if (f >= 51 && f <= 53) {
        for (int p = 1; p <= st.nb_patterns; ++p) label(p, (f == 51 ? "analyser_" : "counter_") + Slot_Number(p));
    } else if (f == 11) {
        // The banks of a GSAS file: those the reader labelled keep it, the
        // last one as its slot.
        for (int p = slot; p <= st.nb_patterns; ++p) {
            const bool labelled = !Slot_Entry(st.data_file, p).label.empty();
            if (!labelled) label(p, Bare_Name(file));
            else if (p == st.nb_patterns) label(p, "BANK_" + Slot_Number(p));
        }
    } else if (st.multi_column_xy) {
        for (int p = slot; p <= st.nb_patterns; ++p) {
            char t[32];
            // Column 1 of the file is X, so the first slot filled is column 2: with slot 3,
            // pattern 5 is labelled column 4.
            std::snprintf(t, sizeof t, "column %2d", p - slot + 2);
            label(p, t);
            Fit(st.data_file, p);
            st.data_file[std::size_t(p - 1)].file_name = file, st.data_file[std::size_t(p - 1)].format = f;
        }
    } else if ((f == 58 && st.xrdml) || (f == 56 && st.uxd_file)) {
        for (int p = 1; p <= st.nb_patterns; ++p) label(p, "scan_#" + Slot_Number(p));
    } else if (!st.scan_mode && !st.keep_labels) {
        label(slot, Bare_Name(file));
    }
    if (!st.keep_labels) definition_legendes(s);

    for (int p = slot; p <= st.nb_patterns; ++p) {
        Fit(st.wavelength, p, 0.0);
        // A slot whose header gave no usable wavelength takes the default.
        if (st.wavelength[std::size_t(p - 1)] < 1e-6) st.wavelength[std::size_t(p - 1)] = st.default_wavelength;
    }
    // Every slot is compared with slot 1. 1.5406 and 1.5410 differ by 0.0004 and count as the
    // same; 1.5406 and 1.5444 differ by 0.0038, which makes the common wavelength 0.
    st.same_wavelength = true;
    for (int p = 2; p <= st.nb_patterns; ++p)
        if (std::fabs(st.wavelength[std::size_t(p - 1)] - st.wavelength[0]) >= 0.001) st.same_wavelength = false;
    st.common_wavelength = st.same_wavelength ? st.wavelength[0] : 0.0;

    // A lone pattern is copied so that numfetch_file_features can bring it back later.
    if (!st.scan_mode && st.nb_patterns == 1) {
        auto& sv = st.saved_first;
        sv.x = st.X_Of(1), sv.y = st.Y_Of(1);
        sv.sigma = st.sigY.empty() ? std::vector<float>() : st.sigY[0];
        sv.cw = st.cw_data, sv.tof = st.tof_data, sv.main_title = st.main_title;
        if (st.plot_first != 0) sv.format = st.data_file[0].format, sv.file_name = st.data_file[0].file_name;
        sv.selected_name = std::string(Stripped(st.selected_file));
    }
    // With a sigma column a slot, the reader's column 1 goes to the slot's.
    if (!st.scan_mode && st.sigma_arrays && Slot_Entry(st.sigma, slot) == 1 && slot > 1 && f != 14 && f != 11 &&
        int(st.sigY.size()) >= slot) {
        // The new column must leave entry 0 before the next line gives that entry back the sigma
        // saved for slot 1.
        st.sigY[std::size_t(slot - 1)] = st.sigY[0];
        st.sigY[0] = st.saved_first.sigma;
    }
    if (!st.command_line_mode) create_reading_data_box(s, "process");
}

}  // namespace Spectrel
