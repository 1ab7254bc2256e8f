// The points picked on the plot (background, selected points), the peak
// search's list and one whole slot, saved as small text files; the lists
// are appended to: the old lines and the new ones go out together.
#include <cmath>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/export_parts.hpp"
#include "ui/saves.hpp"

namespace Spectrel {

namespace {

using namespace Export_Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
// The points of the lists that other programs read (kv2k, Tabrell,
// Strativ) keep every figure of their floats.
constexpr auto Field = LTCX_String_Utilities::Float_Field_Text;

// Lives as long as the session: the names are offered again in the next dialog. The last_ values
// carry a conversion from one point to the next, and `reference` keeps the pattern used for the
// last selected points.
struct List_Names {
    std::string peaks, background, pic, xy_data;
    float last_d = 0, last_q = 0, last_stl = 0, last_x = 0;
    int reference = 0;
};
// Created on first use under a fixed key. The cast is unchecked, so nothing but a List_Names may
// be stored under that key.
List_Names& Names_Of(Session& s) {
    auto& slot = s.dialog_tables["point list names"];
    if (!slot) slot = std::make_shared<List_Names>();
    return *static_cast<List_Names*>(slot.get());
}

// The save dialog of a list; the name is remembered for the next one.
bool Ask(Session& s, std::string& name, const std::string& title, const std::string& filter, std::string_view extension) {
    // A cancelled dialog returns false and leaves `name` as it was. On success selected_file and
    // working_directory are set too, and the callers use them in their messages and file headers.
    LTCX_UI::File_Request r{title, filter, name, s.st.working_directory};
    const std::string chosen = LTCX_UI::Choose_Save_Name(s.kit, r, "Spectrel message:", [&](const std::string& path) {
        return Trim(path).empty() ? std::string() : Add_Extension(Trim(path), extension);
    });
    if (chosen.empty()) return false;
    name = chosen;
    Split_Name(name, s.st.selected_file, s.st.working_directory);
    return true;
}
// The old content of an appended list, then the new lines, renamed over it.
bool Append(Session& s, const std::string& path, const std::string& lines) {
    // A file that does not exist yet gives an empty old text, so the first save creates it. The
    // inner block closes the input before the output is opened, because the same path is about to
    // be replaced.
    std::string old;
    {
        std::ifstream in(LTCX_Files::To_Path(path), std::ios::binary);
        if (in) {
            std::ostringstream o;
            o << in.rdbuf();
            old = o.str();
        }
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) out.Stream() << old << lines;
    // Until Commit succeeds the new content does not take the place of the old. Failure shows its
    // own box, so callers only need the result to decide whether to keep their points.
    if (out && out.Commit()) return true;
    Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
    return false;
}
bool Yes(Session& s, const std::string& text, const std::string& caption) {
    LTCX_UI::Message_Box b{text, caption, LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1};
    const LTCX_UI::Answer a = s.kit.Show_Message_Box(b);
    s.st.message_answer = a == LTCX_UI::Answer::No ? 7 : 6;
    // Every answer except No counts as yes, and message_answer follows the same rule with 6 for
    // yes and 7 for no.
    return a != LTCX_UI::Answer::No;
}
// Picked points occupy the last counted slot, which lies one further when a calculated curve is
// present. It depends on nb_patterns, so it must be worked out before the `drop` of the callers
// lowers that count.
int Point_Slot(const Spectrel_Params& st) { return st.nb_patterns + (st.calc_curve ? 1 : 0); }
std::string Line(const std::string& t) { return Trim(t) + "\n"; }

}  // namespace

// Answering No discards the points, while a cancelled name or a failed write keeps them for
// another try. After a successful save they are discarded as well.
void save_background_points(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.nb_backgr == 0) return;
    // The points count as a pattern of their own, so removing them also lowers nb_patterns, though
    // not below 0. Point mode ends only if it is the one for background points.
    auto drop = [&st] {
        st.nb_patterns = std::max(0, st.nb_patterns - 1);
        st.nb_backgr = 0;
        if (st.point_mode == 1) st.point_mode = 0;
    };
    if (!Yes(s, "Save background points ?", "")) return drop();
    List_Names& n = Names_Of(s);
    if (!Ask(s, n.background, "", "Save as background file (*.BGR)|*.BGR; *.BF|", ".BGR")) return;  // points kept
    const int k = Point_Slot(st);
    const std::vector<float>& X = Column(st.X, k);
    const std::vector<float>& Y = Column(st.Y, k);
    // The shorter column sets the count, so an unequal pair is not read past its end.
    const int npt = int(std::min(X.size(), Y.size()));
    const Data_File_Features& f = File_Of(st, First_Plotted(st));
    // The heading goes out with each save, so a file appended to several times holds one heading
    // per block, each with its own count.
    std::string t = "! Data file : " + Trim(f.file_name) + "\n! Format:    " + Fmt_I(f.format, 4) +
                    "\n! Number of background points: " + Fmt_I(npt, 6) + "\n! background:  positions   intensity: \n!" +
                    std::string(38, '-') + "\n";
    for (int i = 0; i < npt; ++i) t += "  " + Field(X[std::size_t(i)], 15, 5) + "  " + Field(Y[std::size_t(i)], 15, 5) + "\n";
    if (!Append(s, n.background, t)) return;
    st.message_text = " The " + Trim(st.selected_file) + " has been created: it contains " + Fmt_I(npt, 5) + " background points";
    Box(s, st.message_text, "Spectrel message:");
    drop();
    if (Yes(s, "Edit background points file ?", "")) Call(s, "edition_fichier", n.background);
}

void save_peak_search_results(Session& s) {
    Spectrel_Params& st = s.st;
    List_Names& n = Names_Of(s);
    const bool prn = st.prn_output;
    if (!Ask(s, n.peaks, "", prn ? "Save results of peak search (*.PRN)|*.PRN|" : "Save results of peak search (*.APS)|*.APS|",
             prn ? ".prn" : ".aps"))
        return;
    std::string t;
    // The .prn form holds bare columns without a heading.
    if (!prn) {
        const std::string label = Trim(File_Of(st, First_Plotted(st)).label);
        t = "! data file: " + label + "\n! Results of the automatic peaks search:  position   intensity    background\n!" +
            std::string(76, '-') + "\n";
    }
    for (const auto& p : st.peak_list)
        t += std::string(10, ' ') + "  " + Field(p.position, 15, 5) + "  " + Field(p.intensity, 15, 5) + "  " +
             Field(p.background, 15, 5) + "\n";
    // The result is not needed: the peak list is kept either way and Append reports a failure
    // itself.
    Append(s, n.peaks, t);
}

// Writes each point with its position converted to the other scales where the wavelength or the
// constant of the reference pattern allows it. As with the background points, No discards them and
// a cancelled name keeps them.
void save_selected_points(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.nb_selected == 0) return;
    auto drop = [&st] {
        st.nb_patterns = std::max(0, st.nb_patterns - 1);
        st.nb_selected = 0;
        if (st.point_mode == 2) st.point_mode = 0;
    };
    if (!Yes(s, "Save selected points ?", "Spectrel message: ")) return drop();
    List_Names& n = Names_Of(s);
    // The first plotted pattern supplies wavelength and constant; with none plotted the one used
    // last time serves, and failing that pattern 1.
    int r = 0;
    for (int k = 1; k <= st.nb_patterns && k <= int(st.trace_pattern.size()); ++k)
        if (st.trace_pattern[std::size_t(k - 1)]) { r = k; break; }
    if (r == 0) r = n.reference ? n.reference : 1;
    n.reference = r;
    const float wl = r <= int(st.wavelength.size()) ? float(st.wavelength[std::size_t(r - 1)]) : float(st.default_wavelength);
    // Without an entry the constant is 0, which lies below eps for a positive eps and so switches
    // off the tof and energy conversions.
    const float c1 = r <= int(st.p1.size()) ? st.p1[std::size_t(r - 1)] : 0.0f;
    // A cancelled name keeps the points for another try.
    if (!Ask(s, n.pic, "", "Save selected points (.PIC)|*.PIC|", ".PIC")) return;
    const float eps = float(st.eps), pi = 3.14159265f;
    const int space = st.X_space;
    const bool two_theta = !st.tof_data && !st.energy_data, tof = st.tof_data;
    // In the measured space nothing can be converted without a usable wavelength or constant, so
    // only position and intensity are written. The same flag chooses the title and the values,
    // which keeps the columns in step.
    const bool short_titles = space == 1 && (two_theta ? wl < eps : c1 < eps);
    const char* measured_title = two_theta ? "2Theta(deg.)" : tof ? "tof(micrsec)" : "Energy(Kev) ";
    std::string title;
    if (space == 1) {
        const std::string first = two_theta ? "#     2Theta(deg.)" : tof ? "#    tof(micrsec.)" : "#    Energy (KeV) ";
        title = short_titles ? first + (two_theta || tof ? "   intensity" : "   intensity")
                             : first + "        d(\xC5)       Q(\xC5-1)      sinTh/l    intensity";
        if (!two_theta && short_titles) title = first + "   intensity";
    } else if (space == 2) {
        title = std::string("#          Q(\xC5-1)        d(\xC5)      sinTh/l ") + measured_title + " intensity";
    } else if (space == 3) {
        title = std::string("#            d(\xC5)      Q(\xC5-1)      sinTh/l ") + measured_title + " intensity";
    } else {
        title = std::string("#         sinTh/l      Q(\xC5-1)") + (space == 5 ? "       1/d(\xC5) " : "         d(\xC5) ") +
                measured_title + " intensity";
    }
    std::string t;
    if (space == 1 && two_theta && wl >= eps)
        t += "#\n# Wave (A):   " + Fmt_F(st.default_wavelength, 10, 5) + "  " + Fmt_F(st.default_wavelength2, 10, 5) + "  " +
             Fmt_F(st.default_intensity_ratio, 10, 5) + "\n#\n";
    t += LTCX_Text::Fixed_Text(title, 128) + "\n#" + std::string(80, '-') + "\n";
    const int k = Point_Slot(st);
    const std::vector<float>& X = Column(st.X, k);
    const std::vector<float>& Y = Column(st.Y, k);
    const int npt = int(std::min(X.size(), Y.size()));
    // Goes back from d to the measured scale. In 2Theta a wavelength of 2 and d of 2 give a sine
    // of 0.5 and so 60 degrees; a sine of 1 or more has no usable arcsine and gives 180.
    auto measured = [&](float d) {
        if (two_theta) {
            const float sn = wl / (2 * d);
            return sn >= 1 ? 180.0f : 2 * std::asin(sn) * 180.0f / pi;
        }
        return tof ? c1 * d : c1 / d;
    };
    for (int i = 0; i < npt; ++i) {
        const float x = X[std::size_t(i)], y = Y[std::size_t(i)];
        // References into the session's names, not locals: a point that cannot be converted is
        // written with the values of the point before it.
        float& d = n.last_d;
        float& q = n.last_q;
        float& stl = n.last_stl;
        std::vector<float> v;
        if (space == 1) {
            if (two_theta && wl >= eps) {
                // Dividing by 360 turns degrees into radians and halves the angle in one step. For
                // 60 degrees and a wavelength of 2 the sine is 0.5, d is 2, stl 0.25 and q about
                // 3.14159.
                const float sn = std::sin(x * pi / 360.0f);
                d = wl / (2 * sn), stl = sn / wl, q = 4 * pi * stl;
            } else if (!two_theta && c1 >= eps) {
                // With tof d grows with x, with energy it falls, hence the two quotients. q and
                // stl then follow from d alone.
                d = tof ? x / c1 : c1 / x, q = 2 * pi / d, stl = q / (4 * pi);
            }
            v = short_titles ? std::vector<float>{x, y} : std::vector<float>{x, d, q, stl, y};
        } else if (space == 2 || space == 3) {
            // A position near 0 would divide by zero, so d, q, stl and the measured value stay as
            // the previous point left them.
            if (std::fabs(x) > eps) {
                if (space == 2) d = 2 * pi / x, q = x, stl = 1 / (2 * d);
                else d = x, q = 2 * pi / x, stl = 1 / (2 * x);
                n.last_x = measured(d);
            }
            const bool conv = two_theta || c1 >= eps;
            if (space == 2) v = conv ? std::vector<float>{q, d, stl, n.last_x, y} : std::vector<float>{q, y};
            else v = conv ? std::vector<float>{d, q, stl, n.last_x, y} : std::vector<float>{d, y};
        } else {
            if (space == 5) d = 1 / x, q = 2 * pi * x, stl = x;
            else d = 1 / (2 * x), q = 4 * pi * x, stl = x;
            v = {x, q, space == 5 ? 1 / d : d};
            if (two_theta || c1 >= eps) v.push_back(measured(d));
            v.push_back(y);
        }
        std::string l = " " + Fmt_I(i + 1, 3);
        for (float e : v) l += " " + Fmt_F_Wide(e, 15, 5);
        t += Line(l);
    }
    // The points are given up only after the file is written.
    if (Append(s, n.pic, t)) drop();
}

// Saves slot k, counted from 1. Unlike the lists above it replaces the file rather than appending,
// so it asks before touching an existing one.
void save_as_sup_file(Session& s, int k) {
    Spectrel_Params& st = s.st;
    List_Names& n = Names_Of(s);
    if (!Ask(s, n.xy_data, "Select a file name to save the data:", "Save data in a file (XY format)|*.*|", ".XY")) return;
    if (!Replace_Allowed(s, n.xy_data)) return;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(n.xy_data));
    if (!out) return Box(s, "! Cannot write " + n.xy_data + " : " + out.Error() + " !", "! Problem !", true);
    std::ostream& w = out.Stream();
    // Title aside, the names written here are those Ask has just stored, so the heading describes
    // the new file and not the source of the data.
    w << "! " << Trim(st.plot_title) << "\n!\n! Saved as Sup. File in Spectrel\n! Saved in Directory: "
      << Trim(st.working_directory) << "\n! File: " << Trim(st.selected_file) << "\n!" << std::string(80, '-') << '\n';
    const std::vector<float>& X = Column(st.X, k);
    const std::vector<float>& Y = Column(st.Y, k);
    const std::vector<float>& S = Column(st.sigY, k);
    // The third column needs both the pattern's sigma mark and loaded sigma arrays. If the sigma
    // column is shorter than the data, the points beyond its end get two columns only.
    const bool sig = k <= int(st.sigma.size()) && st.sigma[std::size_t(k - 1)] == 1 && st.sigma_arrays;
    for (std::size_t i = 0; i < std::min(X.size(), Y.size()); ++i) {
        w << std::string(10, ' ') << "  " << Field(X[i], 15, 5) << "  " << Field(Y[i], 15, 5);
        if (sig && i < S.size()) w << "  " << Field(S[i], 15, 5);
        w << '\n';
    }
    if (!out.Commit()) return Box(s, "! Cannot write " + n.xy_data + " : " + out.Error() + " !", "! Problem !", true);
    Box(s, "The " + Trim(st.selected_file) + " has been created", "Spectrel message:");
}

}  // namespace Spectrel
