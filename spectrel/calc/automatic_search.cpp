// The automatic peak and background search on the plotted range of the
// current pattern (of the difference curve of a profile): the points of
// the frame's X range searched, background.xy and peak.aps written in the
// working folder, the findings shown as one more pattern and in their
// windows, and the fitting job prepared from the peaks.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "spectrel/calc/peak_search.hpp"
#include "spectrel/dialogs/plot_values.hpp"
#include "spectrel/mouse/mouse_state.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

namespace {

// Copies the points of one pattern that lie in the plotted X range, runs the peak kernel on the
// copy and publishes the findings. st.backgr_shown, set by the caller, decides whether the run
// ends with the background points or goes on to the peaks. Findings leave as text files, as a new
// pattern from New_Slot, through the mouse state and, for peaks, as the fitting job kept in
// Search_Values. For a profile the searched heights carry an offset, which must come off before
// heights are written to a file or peaks are stored.
constexpr int Green = 32768;
const char* const Search_Title = "Spectrel message: Automatic peaks search procedure:";
const char* const Results_Title = "Spectrel message: Automatic peaks search results:";

// Grows v to at least n entries and never shrinks it; fill goes only into the added entries.
// Pattern numbers start at 1, so n entries make index n - 1 valid.
template <class T>
void Fit(std::vector<T>& v, int n, T fill = T()) {
    if (int(v.size()) < n) v.resize(std::size_t(n), fill);
}

// One more loaded pattern for the findings: its slot sized with its records.
int New_Slot(Spectrel_Params& st) {
    const int p = ++st.nb_patterns;
    Fit(st.pattern, p), Fit(st.set_pattern, p), Fit(st.trace_pattern, p, false), Fit(st.data_file, p);
    Fit(st.wavelength, p, 0.0), Fit(st.sigma, p, 0), Fit(st.sigY, p), Fit(st.pattern_file_names, p);
    st.X_Of(p), st.Y_Of(p);
    // Both flags are set outright because Fit leaves existing entries alone: a slot used before
    // could still carry its old values.
    st.sigma[std::size_t(p - 1)] = 0;
    st.trace_pattern[std::size_t(p - 1)] = true;
    return p;
}

std::filesystem::path In_Working_Folder(const Spectrel_Params& st, const char* name) {
    return LTCX_Files::To_Path(st.working_directory) / name;
}

// Strips spaces and tabs only; a string of nothing else comes back empty.
std::string Trimmed(std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    std::size_t b = 0;
    while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
    return t.substr(b);
}

void Stop(Session& s) { s.st.peaks_shown = s.plot.peak_list_mode = s.st.backgr_shown = false; }

// background.xy: 0 written, 1 not opened, 2 not written whole (`where`:
// the file's whole path and the system's reason).
int Write_Background(const Session& s, int ps, const std::vector<float>& bx, const std::vector<float>& by, float offset,
                     std::string& where) {
    const Spectrel_Params& st = s.st;
    LTCX_Files::Output_File out(In_Working_Folder(st, "background.xy"));
    where = out.Path_And_Reason();
    if (!out) return 1;
    const Data_File_Features& d = st.data_file[std::size_t(ps - 1)];
    std::ostream& o = out.Stream();
    o << "! Data file: " << Trimmed(d.path_name.empty() ? d.file_name : d.path_name) << '\n';
    o << "! Format:    " << Fmt_I(d.format, 4) << '\n';
    o << "! position      background_value\n";
    // The offset comes off here, so the file of a profile holds heights on the scale of the
    // difference curve. by needs at least as many entries as bx.
    for (std::size_t k = 0; k < bx.size(); ++k)
        o << Fmt_F_Wide(bx[k], 15, 5) << Fmt_F_Wide(by[k] - offset, 15, 5) << '\n';
    // Success is known only after Commit, so path and reason are read again: the text taken at
    // opening cannot tell of a later write failure.
    const bool written = out.Commit();
    where = out.Path_And_Reason();
    return written ? 0 : 2;
}

// Uses the return codes of Write_Background. It takes the offset off values that are still raised,
// so it must run before automatic_search lowers them in place; otherwise the offset would be
// subtracted twice.
int Write_Peaks(const Session& s, int ps, const Search_Found& f, float offset, std::string& where) {
    const Spectrel_Params& st = s.st;
    LTCX_Files::Output_File out(In_Working_Folder(st, "peak.aps"));
    where = out.Path_And_Reason();
    if (!out) return 1;
    std::ostream& o = out.Stream();
    o << "! " << Trimmed(st.data_file[std::size_t(ps - 1)].file_name) << '\n';
    o << "! peak_position   peak_intensity   background\n";
    for (std::size_t k = 0; k < f.position.size(); ++k)
        o << Fmt_F_Wide(f.position[k], 15, 5) << Fmt_F_Wide(f.intensity[k] - offset, 15, 5)
          << Fmt_F_Wide(f.background[k] - offset, 15, 5) << '\n';
    const bool written = out.Commit();
    where = out.Path_And_Reason();
    return written ? 0 : 2;
}

}  // namespace

// Creates the values on first use and returns the same object afterwards, so findings and job last
// between commands. The cast is not checked at run time: the key "search values" must hold no
// other type.
Search_Values& Search_Of(Session& s) {
    auto& slot = s.dialog_tables["search values"];
    if (!slot) slot = std::make_shared<Search_Values>();
    return *static_cast<Search_Values*>(slot.get());
}

// The count is read back from the job after the call, not taken from j, so it follows the real
// length of the list.
void fitter_put_peak(Session& s, int j, float x, float y) {
    Search_Values& sv = Search_Of(s);
    Put_Job_Peak(sv.job, j, x, y);
    sv.fit_nb_peaks = int(sv.job.peaks.size());
}

void automatic_search(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    Search_Values& sv = Search_Of(s);
    // The shell's peak-list switch is the plot's too (the point windows read it).
    g.peak_list_mode = st.peaks_shown;
    const bool background_only = st.backgr_shown;
    st.peak_list.clear();
    // Withdrawn first, so that a run that ends early does not leave the job of the preceding
    // search marked ready.
    sv.job.ready = false;

    // 1. The searched points: the difference curve of a profile, else the
    // current pattern, inside the frame's X range.
    const bool profile = st.prf_file_loaded && st.nb_patterns >= 3;
    // A current_pattern of 0 becomes 1, because ps - 1 is used as an index.
    const int ps = profile ? 3 : std::max(1, st.current_pattern);
    Fit(st.data_file, ps);
    const std::vector<float>&X = st.X_Of(ps), &Y = st.Y_Of(ps);
    const std::size_t n = std::min(X.size(), Y.size());
    // The frame may run from high to low X, so the limits are ordered before the test; points on
    // either limit are included.
    const double lo = std::min(g.x_first_grad, g.x_last_grad), hi = std::max(g.x_first_grad, g.x_last_grad);
    std::vector<float> xd, yd;
    xd.reserve(n), yd.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (lo <= X[i] && X[i] <= hi) xd.push_back(X[i]), yd.push_back(Y[i]);

    // 2. The difference curve raised above zero for the search.
    float offset = 0.0f;
    // The offset is the lowest height of pattern 1 plus zero_difference_offset: with 120 and 30 it
    // is 150, and a difference of -40 is searched as 110. When test is on, points in excluded
    // regions cannot set the minimum. Point numbers start at 1 for test_zone_exclue, hence i + 1.
    if (profile) {
        const bool test = st.nb_excluded != 0 && !Draw::Plot_In_Excluded(s);
        float ymin = 1.0e9f;
        const std::vector<float>& y1 = st.Y_Of(1);
        for (std::size_t i = 0; i < y1.size(); ++i)
            if (!(test && test_zone_exclue(s, int(i) + 1, 1))) ymin = std::min(ymin, y1[i]);
        offset = ymin + float(g.zero_difference_offset);
        for (float& v : yd) v += offset;
    }
    // 4. d spacing runs downwards: the search wants increasing X.
    if (st.X_space == 3 && !xd.empty()) classement_par_ordre_croissant(xd, yd, int(xd.size()));

    // 5-7. The kernel.
    Search_Settings c;
    c.peak_threshold = float(st.peak_threshold), c.shoulder_threshold = float(st.shoulder_threshold);
    c.background_threshold = float(st.background_threshold);
    c.kind = sv.search_kind, c.smoothing = Dialog_Values_Of(s).smoothing_iterations;
    c.background_only = background_only;
    // f refers to the stored findings, so the kernel's results, and the later subtraction of the
    // offset from them, stay in the session.
    Search_Found& f = sv.found;
    Search_Peaks_Kernel(xd, yd, c, profile, sv.work, f);
    if (!f.enough_background) {
        Box(s,
            "! Not enough data points to determine correctly background points !\n"
            "   ==> Increase number of data points or change the background threshold",
            std::string("Spectrel message: ") +
                (background_only ? "Background points search procedure" : "Peak search procedure:"));
        // The peak list is already empty; the count must follow it, or the number from an earlier
        // search would remain.
        st.nb_peaks = 0;
        Stop(s);
        return;
    }

    // 8. background.xy and the point window.
    std::string where;
    if (const int w = Write_Background(s, ps, f.bg_x, f.bg_y, offset, where); w != 0) {
        Box(s, (w == 1 ? " Problem opening the 'background.xy' file: please check file properties."
                       : " Problem writing in the 'background.xy' file: please check file properties !") +
                   std::string(" ") + where,
            Search_Title);
        Stop(s);
        return;
    }
    const int nbg = int(f.bg_x.size());
    // These copies keep the offset, unlike the heights written to background.xy.
    m.background_X = f.bg_x, m.background_Y = f.bg_y;
    write_background_window(s, nbg);

    // 9. Background only: the points (as searched, raised for a profile)
    // become the last pattern.
    if (background_only) {
        // The calculated curve lives in the slot after the loaded patterns, which New_Slot is
        // about to take, so it is switched off first. The peak branch does the same.
        st.calc_curve = false;
        const int p = New_Slot(st);
        st.X_Of(p) = f.bg_x, st.Y_Of(p) = f.bg_y;
        Data_File_Features& d = st.data_file[std::size_t(p - 1)];
        d.format = 1, d.file_name = "background";
        st.pattern[std::size_t(p - 1)] = st.set_pattern[std::size_t(p - 1)] = Pattern_Features{Green, 5, 3.0f, 1, 1};
        st.nb_backgr = nbg;
        return;
    }

    // 10. The peaks left after the intensity check and the doublets.
    for (const float x : f.negative_background) {
        // The window is opened for the first such peak and reused for the others.
        if (m.peaks_window == LTCX_UI::No_Window) {
            m.peaks_window = Text_Window(s, "Automatic peaks search results: ", 0.6, 0.05, 0.4, 0.3);
            s.kit.Append_Line(m.peaks_window, " ");
        }
        s.kit.Append_Line(m.peaks_window, "  X= " + Fmt_F(x, 15, 5) + " :   >> negative background value !");
    }
    const int npeaks = int(f.position.size());
    if (npeaks > 0) {
        if (const int w = Write_Peaks(s, ps, f, offset, where); w != 0) {
            Box(s, (w == 1 ? " Problem opening the 'peak.aps' file: please check the file properties."
                           : " Problem writing in the 'peak.aps' file. Please check the file properties !") +
                       std::string(" ") + where,
                Search_Title);
            Stop(s);
            return;
        }
        st.calc_curve = false;
        const int p = New_Slot(st);
        std::vector<float>&px = st.X_Of(p), &py = st.Y_Of(p);
        px.clear(), py.clear();
        for (int k = 0; k < npeaks; ++k) {
            // From here the findings, the peak list, the new pattern and the job share heights
            // without the offset: a raised peak of 170 with an offset of 150 becomes 20. Without a
            // profile the offset is 0 and nothing changes.
            f.intensity[std::size_t(k)] -= offset, f.background[std::size_t(k)] -= offset;
            st.peak_list.push_back({f.position[std::size_t(k)], f.intensity[std::size_t(k)], f.background[std::size_t(k)]});
            px.push_back(f.position[std::size_t(k)]), py.push_back(f.intensity[std::size_t(k)]);
        }
        Data_File_Features& d = st.data_file[std::size_t(p - 1)];
        d.format = 1, d.file_name = "peaks.aps";
        d.path_name = In_Working_Folder(st, "peak.aps").string();
        st.pattern[std::size_t(p - 1)] = st.set_pattern[std::size_t(p - 1)] = Pattern_Features{Green, 1, 0.0f, 4, 1};
        // Set here as well as at the end, because the branch for more than 100 peaks returns
        // before the last lines.
        st.nb_peaks = npeaks;
        write_peaks_window(s, npeaks);
        Box(s, Fmt_I(npeaks, 3) + " peaks have been found", Results_Title);
        // Exactly 100 peaks still get a job. With 101 the file, the pattern and the list stay, but
        // no job is prepared and command 612 is disabled.
        if (npeaks > 100) {
            Box(s, "! Number of peaks is greater than 100: automatic fit will not be allowed !", "Spectrel Warning !");
            s.kit.Set_Menu_Enabled(612, false);
            s.kit.Set_Toolbar_Button(612, LTCX_UI::Button_State::Greyed, "Profile peaks fitting");
            return;
        }
        // front and back need a non-empty xd; this line is reached only when peaks were found. In
        // d spacing the earlier sort makes them the lower and the upper limit.
        Prepare_Cw_Job(sv.job, f, xd.front(), xd.back(), sv.search_kind);
        sv.fit_nb_peaks = npeaks;
    } else {
        Box(s, " ! No peak detected !", Results_Title);
        st.calc_curve = false;
        st.peaks_shown = g.peak_list_mode = false;
        // This also closes a window that the negative background lines may just have opened.
        Close_Text_Window(s, m.peaks_window);
    }
    // An empty search arrives here too and sets both counts to 0.
    m.nb_selected_points = npeaks;
    st.nb_peaks = npeaks;
}

}  // namespace Spectrel
