// The constant-wavelength fitting run: a job from a file, from the peak
// search or from the dialog put into the model, its listing, the points
// of the shown pattern in the fitted range with their weights, the
// Marquardt fit as long as the user asks, and the outputs of the fit.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/profile_finger.hpp"
#include "optimization/peak_limits.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/calc/peak_search.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/text/text.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
namespace LSQ = LTCX_Optimization_LSQ;

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

std::int16_t Flag(int code) { return std::int16_t(code != 0 ? 1 : 0); }

// The points of a pattern by increasing x with their sigmas (sqrt(y), or 1
// where that is not above 1.0e-5, when the pattern has none).
void Sorted_Points(const Spectrel_Params& st, int p, std::vector<float>& x, std::vector<float>& y,
                   std::vector<float>& e) {
    const std::vector<float>&X = st.X[std::size_t(p - 1)], &Y = st.Y[std::size_t(p - 1)];
    const std::size_t n = std::min(X.size(), Y.size());
    const bool sig = p <= int(st.sigma.size()) && st.sigma[std::size_t(p - 1)] && p <= int(st.sigY.size()) &&
                     st.sigY[std::size_t(p - 1)].size() >= n;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return X[a] < X[b]; });
    x.resize(n), y.resize(n), e.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = order[i];
        x[i] = X[k], y[i] = Y[k];
        const float r = std::sqrt(std::max(Y[k], 0.0f));
        e[i] = sig ? st.sigY[std::size_t(p - 1)][k] : (r > 1.0e-5f ? r : 1.0f);
    }
}

// The data file a fit works on, and the name of its result files: the
// file up to its last "." (132 characters), else `plain` in the working
// folder.
std::string Fit_Data(const Spectrel_Params& st) {
    return Trim(st.fit_data_file.empty() ? st.file_name : st.fit_data_file);
}
std::string Job_Name(const Spectrel_Params& st, const std::string& data, const char* plain) {
    const std::size_t dot = data.find_last_of('.'), sep = data.find_last_of("/\\");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return data.substr(0, dot);
    return (LTCX_Files::To_Path(st.working_directory) / plain).string();
}

// A job from a file fits its data file: read when nothing is loaded.
void Read_Fit_Data(Session& s, const std::string& data) {
    Spectrel_Params& st = s.st;
    if (!st.fit_from_file || st.nb_patterns >= 1 || data.empty()) return;
    st.file_name = data, st.format_number = st.fit_format;
    st.read_ok = false;
    Call(s, "lecture_fichier");
    if (st.read_ok && st.current_pattern < 1) st.current_pattern = 1;
}

// The values and codes of a job in the model's parameter vector: the
// globals, the background heights (their positions beside) and the peaks.
template <int Globals, int Per_Peak, class Model, class Job>
void Fill_Vector(Model& m, const Job& j, int nb, int np) {
    LSQ::LSQ_State_Vector& v = m.vs;
    std::fill(v.pv.begin(), v.pv.end(), 0.0f);
    std::fill(v.spv.begin(), v.spv.end(), 0.0f);
    std::fill(v.code.begin(), v.code.end(), std::int16_t(0));
    auto put = [&v](int at, const Pik_Parameter& q) {
        v.pv[std::size_t(at)] = float(q.value), v.code[std::size_t(at)] = Flag(q.code);
    };
    for (int k = 0; k < Globals; ++k) put(k, j.global[k]);
    for (int i = 0; i < nb; ++i) {
        m.bg_pos[std::size_t(i)] = float(j.bg_pos[std::size_t(i)]);
        put(Globals + i, j.bg[std::size_t(i)]);
    }
    for (int k = 0; k < np; ++k)
        for (int q = 0; q < Per_Peak; ++q) put(Globals + nb + Per_Peak * k + q, j.peaks[std::size_t(k)].p[q]);
}

// The points of the shown pattern inside [lo, hi] (sorted by x) with their
// weights 1/sigma^2; the range becomes that of the points taken.
struct Fit_Points {
    std::vector<float> xx, fobs, wf, fcalc;
    int nobs = 0;
};
bool Select_Points(const Spectrel_Params& st, float& lo, float& hi, Fit_Points& f) {
    const int p = std::max(1, std::min(st.current_pattern, int(std::min(st.X.size(), st.Y.size()))));
    std::vector<float> X, Y, E;
    if (p <= int(st.X.size()) && p <= int(st.Y.size())) Sorted_Points(st, p, X, Y, E);
    if (lo > hi) std::swap(lo, hi);
    const std::size_t i0 = std::size_t(std::lower_bound(X.begin(), X.end(), lo) - X.begin());
    const std::size_t i1 = std::size_t(std::upper_bound(X.begin(), X.end(), hi) - X.begin());
    f.nobs = int(i1 > i0 ? i1 - i0 : 0);
    if (f.nobs < 1) return false;
    f.xx.assign(X.begin() + std::ptrdiff_t(i0), X.begin() + std::ptrdiff_t(i1));
    f.fobs.assign(Y.begin() + std::ptrdiff_t(i0), Y.begin() + std::ptrdiff_t(i1));
    f.wf.assign(std::size_t(f.nobs), 1.0f);
    f.fcalc.assign(std::size_t(f.nobs), 0.0f);
    for (int i = 0; i < f.nobs; ++i) {
        const float e = E[i0 + std::size_t(i)];
        if (e > 0) f.wf[std::size_t(i)] = 1.0f / (e * e);
    }
    lo = f.xx.front(), hi = f.xx.back();
    return true;
}

// The start values within the limits of the fit: each value moved onto its
// limit said in the listing and its window; false, said in a box, when the
// values give a peak no positive width whatever the fit moves.
bool Start_Within(Session& s, LSQ::LSQ_Limits& limits, LSQ::LSQ_State_Vector& vs, std::ostream& o, const char* title) {
    std::vector<std::string> moved;
    const bool feasible = LSQ::Enter_Limits(limits, vs, moved);
    for (const std::string& l : moved) {
        o << l << '\n';
        s.kit.Append_Line(Quenta_Jobs_Of(s).listing_window, l);
    }
    if (!feasible)
        Box(s, " A peak has no positive width (or, in time of flight, no positive decay) with these start values, "
               "whatever the values refined: no fit is made ",
            title);
    return feasible;
}

// The peaks the fit emptied, named in the listing and its window.
void Name_Empty_Peaks(Session& s, const LSQ::LSQ_State_Vector& vs, int first, int stride, std::ostream& o) {
    for (int k : LSQ::Empty_Peaks(vs, first, stride)) {
        const std::string l =
            " => Peak " + std::to_string(k) + " has no intensity left (0, its limit): it adds nothing to the fit";
        o << l << '\n';
        s.kit.Append_Line(Quenta_Jobs_Of(s).listing_window, l);
    }
}

// The fit, again from its values as long as the user asks, within the
// limits of its parameters; the fitted range joins the excluded regions on
// convergence when there is room. The chi-square of the last fit (that of
// the values it leaves).
// The range a fit covers and the title of its messages.
struct Fit_Range {
    float lo = 0, hi = 0;
    const char* title = "";
};

template <class Job, class Sub>
float Fit_Loop(Session& s, Job& m, const LSQ::Curfit_Model_V1& model, Fit_Points& f, std::ostream& o,
               const Fit_Range& range, LSQ::LSQ_Limits& limits, Sub&& sub) {
    const float lo = range.lo, hi = range.hi;
    const char* const title = range.title;
    Spectrel_Params& st = s.st;
    LSQ::LSQ_Module_State lsq;
    const bool batch = st.command_file_mode;
    float chi2 = 0;
    for (;;) {
        std::vector<std::string> lines(std::size_t(m.cond.maxfun + 2));
        Marquardt_Fit_V1(lsq, model, {f.xx, f.fobs, f.wf, f.fcalc, f.nobs}, m.cond, m.vs, chi2, {o, &lines},
                         &limits);
        for (const std::string& l : lines) {
            if (Trim(l).empty()) break;
            s.kit.Append_Line(Quenta_Jobs_Of(s).listing_window, Trim(l));
        }
        sub();
        if (m.cond.reached) {
            if (!batch) Box(s, " Convergence Reached! ", title);
            Log(s, " => Profile fitting:  Convergence Reached !");
            Log(s, "");
            if (!s.fitter.interactive_fit_open) {
                if (int(st.excluded.size()) < 10)
                    st.excluded.push_back({lo, hi});
                else
                    Box(s, " No room for the fitted range among the 10 excluded regions !", title);
            }
            st.hide_excluded = false;
            return chi2;
        }
        const LTCX_UI::Answer a = s.kit.Show_Message_Box(
            {"Continue ?", "Profile fitting", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1});
        if (a != LTCX_UI::Answer::Yes) return chi2;
    }
}

// The fit's listing put in place; a failure is told with the file's whole
// path and the system's reason.
void Close_Listing(Session& s, LTCX_Files::Output_File& out) {
    if (!out.Commit()) Box(s, "! " + out.Error() + " !", "Spectrel message: ");
}

// A result file that accumulates rows over fits starts with its header; an
// existing one is left to the rows that follow.
bool Start_File(Session& s, const std::string& name, const std::vector<std::string>& header) {
    const std::filesystem::path p = LTCX_Files::To_Path(name);
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return true;
    LTCX_Files::Output_File out(p);
    if (out)
        for (const std::string& l : header) out.Stream() << l << '\n';
    if (out && out.Commit()) return true;
    Box(s, "! Error creating the " + p.string() + " file: " + out.Error() + " !", "Spectrel message: ");
    return false;
}

// The headers of the .IRF and .RST files of a constant-wavelength run and
// whether its .IPC file was there before.
void Start_Cw_Result_Files(Session& s, const std::string& base, const std::string& data) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    const Cw_Diffraction_Pv& m = fs.cw;
    const bool two_theta = st.X_space == 1;
    if (fs.create_irf_file)
        Start_File(s, base + "_PF.IRF",
                   {"! Resolution function (IRESO=8) : 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L",
                    "     " + Fmt_I(m.nb_peaks, 3) + "      ! <<== include number of points in the following list"});
    if (two_theta) {
        std::vector<std::string> h = {"! Spectrel profile fitting results:",
                                      "!   data file: " + LTCX_Files::To_Path(data).filename().string()};
        // The d-spacing column goes with a known wavelength, as in the rows.
        if (st.default_wavelength > 0) {
            h.push_back("!    wave (A): " + std::string("  ") + LTCX_Format::Fmt_F_Wide(st.default_wavelength, 10, 5) + "  " +
                        LTCX_Format::Fmt_F_Wide(st.default_wavelength2, 10, 5) + "  " +
                        LTCX_Format::Fmt_F_Wide(st.default_intensity_ratio, 10, 5));
            h.push_back("!");
            h.push_back("!   2theta(deg.) sig_2th        d(A)   Intensity     sig_int         FWHM    FWHM_sig         "
                        "ETA     ETA_sig");
            h.push_back("!" + std::string(114, '-'));
        } else {
            h.push_back("!");
            h.push_back("!   2theta(deg.) sig_2th    Intensity     sig_int         FWHM    FWHM_sig         ETA     "
                        "ETA_sig");
            h.push_back("!" + std::string(103, '-'));
        }
        Start_File(s, base + "_PF.RST", h);
    }
    if (fs.create_ipc_file && fs.irf.irf_loaded && two_theta) {
        std::error_code ec;
        fs.ipc_file_existed = std::filesystem::exists(LTCX_Files::To_Path(base + "_PF.IPC"), ec);
    }
}

// The job as the listing shows it: wavelengths, globals with the profile
// formulas, background points and peaks.
void List_Cw_Job(std::ostream& o, const Cw_Diffraction_Pv& m) {
    const auto& v = m.vs;
    auto line = [&](const char* label, int k) {
        o << label << LTCX_Format::Fmt_F_Figures(v.pv[std::size_t(k)], 14, 6) << Fmt_I(v.code[std::size_t(k)], 3) << '\n';
    };
    o << " => Wave (A)               :" << LTCX_Format::Fmt_F_Wide(m.lambda1, 14, 6) << LTCX_Format::Fmt_F_Wide(m.lambda2, 14, 6) << "\n";
    o << "\n => Global parameters                 Flag\n";
    line(" => Kalph2/Kalph1 ratio    :", 0);
    line(" => Asymmetry parameter S_L:", 1);
    line(" => Asymmetry parameter D_L:", 2);
    o << "\n      Profile Parameters for Pseudo-Voigt\n        pV(x) = ETA* L(x) + (1-ETA)* G(x)\n"
         "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT\n    ETA  = Eta0 + X * 2T \n\n";
    const char* const labels[6] = {" => Parameter  U           :", " => Parameter  V           :",
                                   " => Parameter  W           :", " => Parameter  Z           :",
                                   " => Parameter Eta0         :", " => Parameter  X           :"};
    for (int k = 0; k < 6; ++k) line(labels[k], 3 + k);
    o << "\n => Background parameters\n      Scatt. Variable     Background  Flag\n";
    for (int i = 0; i < m.nb_bg; ++i)
        o << LTCX_Format::Fmt_F_Wide(m.bg_pos[std::size_t(i)], 18, 4) << LTCX_Format::Fmt_F_Figures(v.pv[std::size_t(Cw_Globals + i)], 18, 4)
          << Fmt_I(v.code[std::size_t(Cw_Globals + i)], 4) << '\n';
    o << "\n      Position      Intensity      D-Gamma         D-Eta          Flags\n\n";
    for (int k = 0; k < m.nb_peaks; ++k) {
        const std::size_t j = std::size_t(Cw_Globals + m.nb_bg + 4 * k);
        o << LTCX_Format::Fmt_F_Figures(v.pv[j], 14, 6) << LTCX_Format::Fmt_F_Figures(v.pv[j + 1], 14, 2) << LTCX_Format::Fmt_F_Figures(v.pv[j + 2], 14, 6)
          << LTCX_Format::Fmt_F_Figures(v.pv[j + 3], 14, 6) << "     ";
        for (std::size_t q = 0; q < 4; ++q) o << Fmt_I(v.code[j + q], 3);
        o << '\n';
    }
}

// The data file of a job set up on screen: the one a shown result profile
// was made from (its second and third lines), the scan file last chosen
// for data of the TZA reader, else the shown pattern's own. False, with a
// message, when a result profile does not say which file it came from.
bool Cw_Fit_Source(Session& s, const std::string& base) {
    Spectrel_Params& st = s.st;
    if (st.fit_from_file) return true;
    if (st.qtf_loaded) {
        const std::filesystem::path q = LTCX_Files::To_Path(base + "_PF.QTF");
        std::ifstream in(q);
        std::string l1, l2, l3;
        const auto after = [](const std::string& l) {
            const std::size_t c = l.find(':');
            return c == std::string::npos ? std::string() : Trim(l.substr(c + 1));
        };
        int format = 0;
        const bool ok = LTCX_Lines::Get_Line(in, l1) && LTCX_Lines::Get_Line(in, l2) && LTCX_Lines::Get_Line(in, l3) &&
                        !after(l2).empty() && LTCX_Lines::List_Value(after(l3), format);
        if (!ok) {
            Box(s, "! " + q.string() + ": no data file named on its lines 2 and 3 !", "Spectrel message: ");
            return false;
        }
        st.fit_data_file = st.file_name = after(l2);
        st.fit_format = st.format_number = format;
        st.read_ok = false;
        Call(s, "lecture_fichier");
        if (!st.read_ok) return false;
        if (st.current_pattern < 1) st.current_pattern = 1;
        return true;
    }
    const int p = st.current_pattern;
    const int format = p >= 1 && p <= int(st.KV_format.size()) ? st.KV_format[std::size_t(p - 1)] : st.format_number;
    if (format == 57 && !Trim(st.selected_file).empty()) st.fit_data_file = Trim(st.selected_file), st.fit_format = 57;
    return true;
}

void Listing_Window(Session& s, const char* title, const std::string& job_title) {
    LTCX_UI::Window_Id& w = Quenta_Jobs_Of(s).listing_window;
    if (w == LTCX_UI::No_Window) w = Text_Window(s, title, 0.0, 0.5, 0.5, 0.45);
    s.kit.Append_Line(w, " TITLE: " + job_title);
}

}  // namespace

void Load_Cw_Job(Cw_Diffraction_Pv& m, const Cw_Pik_Job& j) {
    const int nb = std::min<int>(int(j.bg.size()), Cw_Max_Background);
    const int np = std::min<int>(int(j.peaks.size()), Cw_Max_Peaks);
    set_nampar(m, nb, np);
    Fill_Vector<Cw_Globals, 4>(m, j, nb, np);
    m.fit_mode = j.jobt >= 1 && j.jobt <= 4 ? j.jobt : 2;
    m.lambda1 = float(j.lambda1), m.lambda2 = float(j.lambda2);
    m.lambda_ratio = j.lambda1 > 0 && (m.fit_mode == 1 || m.fit_mode == 3) ? float(j.lambda2 / j.lambda1) : 1.0f;
    m.Ang_init = float(j.ang_init), m.Ang_fin = float(j.ang_fin), m.Percent = float(j.percent);
    m.Ncyc = j.ncyc, m.Inte = j.inte, m.Inst = j.inst, m.Jobt = m.fit_mode, m.Cont = j.cont, m.Weight = j.weight;
    m.Corr = j.corr;
    m.title = j.title;
    m.cond.constr = m.cond.constr || j.constr != 0;
    m.cond.corrmax = j.corr, m.cond.maxfun = j.ncyc, m.cond.weighting = j.weight, m.cond.boxp = float(j.percent);
}

Cw_Pik_Job Cw_Job_Of(const Prepared_Cw_Job& p) {
    Cw_Pik_Job j;
    j.ang_init = p.ang_init, j.ang_fin = p.ang_fin;
    for (int k = 0; k < 9; ++k) j.global[k] = {p.params[k], p.param_codes[k]};
    for (std::size_t i = 0; i < p.bg_pos.size(); ++i) j.bg_pos.push_back(p.bg_pos[i]), j.bg.push_back({p.bg_height[i], 0});
    for (const auto& q : p.peaks)
        j.peaks.push_back({{{q.position, q.position_code},
                            {q.intensity, q.intensity_code},
                            {q.width_shift, q.width_code},
                            {q.mixing_shift, q.mixing_code}}});
    j.nbac = int(j.bg.size()), j.npeak = int(j.peaks.size());
    j.jobt = p.fit_mode, j.lambda1 = p.lambda1, j.lambda2 = p.lambda2;
    j.inte = p.inte, j.cont = p.cont, j.ncyc = 20;
    return j;
}

// The result profile of the jobs of a file read on a clean plot and shown.
void Show_Result_Profile(Session& s, const std::string& path, int format) {
    Spectrel_Params& st = s.st;
    st.nb_patterns = st.nb_plotted = 0;
    s.plot.x_grad_auto = s.plot.y_grad_auto = true;
    st.file_name = path, st.format_number = format;
    st.profile_loaded = true;
    if (format == 101) st.prf_file_loaded = true;
    if (format >= Format_Qtf && format <= 106) st.profile_kind[format - Format_Qtf] = true;
    st.read_ok = false;
    Call(s, "lecture_rietveld_file");
    if (!st.read_ok) return;
    s.plot.zoom_active = s.plot.focus_active = false;
    init_grad(s);
    Call(s, "dessin");
    s.kit.Set_Menu_Enabled(613, true);
}

bool cwl_profile_fitting(Session& s) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Cw_Diffraction_Pv& m = fs.cw;
    m.cond.reached = false;
    // The job name: the data file up to its last "." ("spx" in the working
    // folder when it has none).
    const std::string data = Fit_Data(st);
    m.base_name = Job_Name(st, data, "spx");
    Log(s, "");
    Log(s, " > fit_file_name : " + data);
    Log(s, " > file_code     : " + m.base_name);

    Start_Cw_Result_Files(s, m.base_name, data);

    // The listing.
    LTCX_Files::Output_File out(LTCX_Files::To_Path(m.base_name + "_PF.OUT"));
    std::ostream& o = out.Stream();
    const std::string dashes = std::string(12, ' ') + std::string(36, '-');
    const int p = std::max(1, st.current_pattern);
    const std::string title = Trim(m.title.empty() ? Bare_Name(st, p) : m.title);
    o << "\n\n" << dashes << "\n                  --- PROGRAM: QUENTA ---\n                 (version 3.0 October 1998) \n"
      << dashes << "\n\n => TITLE: " << title << "\n\n => 2Theta range, peaks and cycles read \n"
      << " => 2Theta(init)    : " << LTCX_Format::Fmt_F_Wide(m.Ang_init, 12, 6) << "\n => 2Theta(fin )    : " << LTCX_Format::Fmt_F_Wide(m.Ang_fin, 12, 6)
      << "\n => Number of peaks : " << Fmt_I(m.nb_peaks, 5) << "\n => Number of background points : "
      << Fmt_I(m.nb_bg, 5) << "\n => Number of cycles: " << Fmt_I(m.Ncyc, 5) << "\n";
    Listing_Window(s, "L.S. refinement of CWL data: ", title);
    s.kit.Append_Line(Quenta_Jobs_Of(s).listing_window, "");

    // A job of one wavelength has no Kalpha2 ratio; the free parameters.
    set_nampar(m, m.nb_bg, m.nb_peaks);
    if (m.fit_mode == 2 || m.fit_mode == 4) m.vs.pv[0] = 0, m.vs.code[0] = 0;
    m.cond.nfree = 0;
    for (int k = 0; k < m.vs.np; ++k) m.cond.nfree += m.vs.code[std::size_t(k)] != 0;
    List_Cw_Job(o, m);
    o << "\n => Total number of refined parameters: " << Fmt_I(m.cond.nfree, 4) << "\n\n";
    if (m.fit_mode == 3 || m.fit_mode == 4) {
        Close_Listing(s, out);
        cwl_profile_simulation(s);
        return true;
    }
    if (!Cw_Fit_Source(s, m.base_name)) {
        Close_Listing(s, out);
        return false;
    }
    Read_Fit_Data(s, data);
    Fit_Points f;
    const bool have_points = Select_Points(st, m.Ang_init, m.Ang_fin, f);
    if (!have_points || m.cond.nfree < 1) {
        Close_Listing(s, out);
        Box(s, !have_points ? " No data point in the fitted range !" : " No parameter to refine !",
            "Spectrel message: profile fitting ");
        return false;
    }
    if (m.nb_bg >= 1) m.bg_pos[0] = std::min(m.bg_pos[0], m.Ang_init);
    if (m.nb_bg >= 2) m.bg_pos[std::size_t(m.nb_bg - 1)] = std::max(m.bg_pos[std::size_t(m.nb_bg - 1)], m.Ang_fin);
    m.cond.maxfun = m.Ncyc > 0 ? m.Ncyc : 20;
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    const char* const fit_title = "Spectrel message: profile fitting ";
    LSQ::LSQ_Limits limits =
        LSQ::Cw_Peak_Limits(m.vs, m.nb_bg, m.fit_mode == 1 || m.fit_mode == 3, m.lambda_ratio, f.xx);
    if (!Start_Within(s, limits, m.vs, o, fit_title)) {
        Close_Listing(s, out);
        return false;
    }
    std::vector<float> sub;
    const float chi2 = Fit_Loop(s, m, Cw_Model(m), f, o, {m.Ang_init, m.Ang_fin, fit_title}, limits, [&] {
        if (m.nb_peaks > 15) return sub.clear();
        sub.assign(std::size_t(f.nobs) * std::size_t(m.nb_peaks), 0.0f);
        cwl_sub_profile(m, f.xx, m.nb_peaks, sub);
    });
    Name_Empty_Peaks(s, m.vs, Cw_Globals + m.nb_bg, 4, o);
    const bool batch = st.command_file_mode;
    Close_Listing(s, out);
    // A fit whose sum is not a number has nothing to show. One of a
    // pattern without noise (a simulation, a model's own profile) ends at a
    // chi2 near 0: a fit as good as any, its result written.
    if (!std::isfinite(chi2)) return false;
    int nref = m.cond.nfree;
    cwl_output_files(s, f.xx, f.fobs, f.fcalc, m.Inst, chi2);
    cwl_qtf_output_window(s, chi2, f.fobs, f.fcalc, f.wf, nref);
    if (fs.create_irf_file) Log(s, " Create IRF file  : ");
    if (m.Cont != 1 && !st.fit_from_file && !st.peaks_shown && !batch) {
        cwl_fit_final_plot(s, f.xx, f.fobs, f.fcalc, sub, 0);
    }
    return true;
}

void cwl_quenta_procedure(Session& s, std::string_view text) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Search_Values& sv = Search_Of(s);
    if (st.peaks_shown || st.fit_from_file) {
        if (st.peaks_shown && sv.job.ready && sv.fit_nb_peaks >= 3) {
            // Peaks added by mouse may pass what the model holds: none is
            // left out in silence.
            if (sv.job.peaks.size() > std::size_t(Cw_Max_Peaks))
                return Box(s, "! Number of peaks is greater than " + std::to_string(Cw_Max_Peaks) +
                                  ": automatic fit will not be allowed !",
                           "Spectrel Warning !");
            if (fs.irf.instrument_choice == 0) Call(s, "dialog_box_diffractometer");
            if (fs.irf.instrument_choice == 0) return;
            Load_Cw_Job(fs.cw, Cw_Job_Of(sv.job));
            if (fs.cw.Ncyc == 0) fs.cw.Ncyc = 20;
            Quenta_Jobs_Of(s).failed = !cwl_profile_fitting(s);
            return;
        }
        Call(s, "cwl_profile_fitting_start");
        if (!st.dialog_ok) {
            st.peaks_shown = false;
            return;
        }
        if (Quenta_Jobs_Of(s).failed) return;
        const std::string data = Trim(st.file_name);
        Show_Result_Profile(s, LTCX_String_Utilities::File_Extension(data).empty()
                                   ? (LTCX_Files::To_Path(st.working_directory) / "spx_PF.QTF").string()
                                   : Data_Base_Name(data) + "_PF.QTF",
                            Format_Qtf);
        return;
    }
    // A job set up on screen: the dialog until it asks for a fit, for
    // peaks on screen, or is cancelled.
    const bool single = text == "fit_auto_single_peak";
    fs.dialog_item_count = 10 * fs.cw.nb_peaks + 55;
    // A new job on screen asks for a resolution file; one of widths by
    // formula starts every peak at the common width.
    if (text.empty() && Trim(fs.irf.irf_file_name).empty() && !fs.interactive_fit_open) {
        st.dialog_ok = false;
        Call(s, "select_irf_file", "fit");
        if (st.dialog_ok && fs.irf.ireso != 4 && fs.irf.ireso != 8)
            for (int k = 0; k < fs.cw.nb_peaks; ++k) fs.cw.vs.pv[std::size_t(Cw_Globals + fs.cw.nb_bg + 4 * k + 2)] = 0;
    }
    for (;;) {
        if (single) {
            // One peak, 99 cycles, the background, Eta0 and the peak refined.
            Cw_Diffraction_Pv& m = fs.cw;
            set_nampar(m, 2, 1);
            Quenta_Jobs_Of(s).fit_nb_peaks = 1;
            m.Ncyc = 99;
            m.vs.pv[7] = 1.0e-5f;
            for (int k : {7, 9, 10, 11, 12, 13}) m.vs.code[std::size_t(k)] = 1;
            fs.create_ipc_file = fs.create_irf_file = false;
            fs.fit_requested = true, fs.dialog_again = false;
        } else {
            Call(s, "cwl_dialog_box_quenta_parameters");
        }
        if (fs.picking_active) {
            s.menus.status_fields[0].text = "Mouse: Left: select intensity / Right: Valid & cancel";
            set_status_bar(s);
            return;
        }
        if (fs.cw.nb_peaks > 0 && fs.fit_requested) {
            Quenta_Jobs_Of(s).failed = !cwl_profile_fitting(s);
            if (st.command_file_mode) return;
            fs.fit_requested = false;
            fs.interactive_fit_open = true;
            break;
        }
        if (!fs.dialog_again && !fs.fit_requested) {
            fs.interactive_fit_open = false;
            Quenta_Jobs_Of(s).fit_nb_peaks = 0;
            break;
        }
        if (single) break;
    }
    s.kit.Set_Menu_Enabled(613, true);
    init_grad(s);
    Call(s, "dessin");
}


void Load_Tof_Job(Tof_Diffraction& m, const Tof_Pik_Job& j) {
    const int nb = std::min<int>(int(j.bg.size()), Tof_Max_Background);
    const int np = std::min<int>(int(j.peaks.size()), Tof_Max_Peaks);
    set_nampar(m, nb, np);
    Fill_Vector<Tof_Globals, 6>(m, j, nb, np);
    m.Dtt1 = float(j.dtt1);
    m.TOF_init = float(j.tof_init), m.TOF_fin = float(j.tof_fin), m.Percent = float(j.percent);
    m.Ncyc = j.ncyc, m.Inst = j.inst, m.Jobt = j.jobt, m.Cont = j.cont, m.Weight = j.weight, m.Corr = j.corr;
    m.title = j.title;
    m.cond.constr = m.cond.constr || j.constr != 0;
    m.cond.corrmax = j.corr, m.cond.maxfun = j.ncyc, m.cond.weighting = j.weight, m.cond.boxp = float(j.percent);
}

bool tof_profile_fitting(Session& s) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Tof_Diffraction& m = fs.tof;
    m.cond.reached = false;
    // The job name: the data file up to its last "."; without one the
    // result files are "_PF.OUT" ... in the working folder.
    m.base_name = Job_Name(st, Fit_Data(st), "");
    Log(s, " ");
    Log(s, " ");
    Read_Fit_Data(s, Fit_Data(st));
    Fit_Points f;
    const bool have_points = Select_Points(st, m.TOF_init, m.TOF_fin, f);
    const int p = std::max(1, st.current_pattern);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(m.base_name + "_PF.OUT"));
    std::ostream& o = out.Stream();
    const std::string dashes = std::string(12, ' ') + std::string(36, '-') + " ";
    const std::string title = Trim(m.title.empty() ? Bare_Name(st, p) : m.title);
    o << " \n \n" << dashes << "\n                  --- PROGRAM: QUENTOR ---\n                (version 0.1 January 2003) \n"
      << dashes << "\n\n => TITLE: " << title << "\n\n => TOF range, peaks and cycles read \n"
      << " => TOF(init)       : " << LTCX_Format::Fmt_F_Wide(m.TOF_init, 14, 3) << "\n => TOF(fin )       : " << LTCX_Format::Fmt_F_Wide(m.TOF_fin, 14, 3)
      << "\n => Number of peaks : " << Fmt_I(m.nb_peaks, 5) << "\n => Number of background points : "
      << Fmt_I(m.nb_bg, 5) << "\n => Number of cycles: " << Fmt_I(m.Ncyc, 5) << "\n";
    Listing_Window(s, "L.S. refinement of T.O.F. data: ", title);
    set_nampar(m, m.nb_bg, m.nb_peaks);
    m.cond.nfree = 0;
    for (int k = 0; k < m.vs.np; ++k) m.cond.nfree += m.vs.code[std::size_t(k)] != 0;
    o << "\n => Total number of refined parameters: " << Fmt_I(m.cond.nfree, 4) << "\n\n";
    if (!have_points || m.cond.nfree < 1) {
        Close_Listing(s, out);
        Box(s, !have_points ? " No data point in the fitted range !" : " No parameter to refine !",
            "Spectrel message: Profile fitting ");
        return false;
    }
    if (m.nb_bg >= 1) m.bg_pos[0] = std::min(m.bg_pos[0], m.TOF_init);
    if (m.nb_bg >= 2) m.bg_pos[std::size_t(m.nb_bg - 1)] = std::max(m.bg_pos[std::size_t(m.nb_bg - 1)], m.TOF_fin);
    m.cond.maxfun = std::max(m.Ncyc, 1);
    const char* const fit_title = "Spectrel message: Profile fitting ";
    LSQ::LSQ_Limits limits = LSQ::Tof_Peak_Limits(m.vs, m.nb_bg, m.Dtt1, f.xx);
    if (!Start_Within(s, limits, m.vs, o, fit_title)) {
        Close_Listing(s, out);
        return false;
    }
    std::vector<float> sub;
    const float chi2 = Fit_Loop(s, m, Tof_Model(m), f, o, {m.TOF_init, m.TOF_fin, fit_title}, limits, [&] {
        if (m.nb_peaks > 15) return sub.clear();
        sub.assign(std::size_t(f.nobs) * std::size_t(m.nb_peaks), 0.0f);
        tof_sub_profile_jorgensen_vondreele(m, f.xx, m.nb_peaks, sub);
    });
    Name_Empty_Peaks(s, m.vs, Tof_Globals + m.nb_bg, 6, o);
    Close_Listing(s, out);
    // As in constant wavelength: only a sum that is not a number fails.
    if (!std::isfinite(chi2)) return false;
    tof_output_files(s, f.xx, f.fobs, f.fcalc);
    tof_qtf_output_window(s, chi2, f.fobs, f.fcalc, f.wf, m.cond.nfree);
    if (m.Cont != 1 && !st.fit_from_file && !st.peaks_shown) tof_fit_final_plot(s, f.xx, f.fobs, f.fcalc, 0);
    return true;
}

void tof_quenta_procedure(Session& s) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Quenta_Jobs& q = Quenta_Jobs_Of(s);
    q.failed = false;
    if (st.peaks_shown || st.fit_from_file) {
        if (st.peaks_shown) {
            if (fs.irf.instrument_choice == 0) Call(s, "dialog_box_diffractometer");
            if (fs.irf.instrument_choice == 0) return;
            q.failed = !tof_profile_fitting(s);
            return;
        }
        Call(s, "tof_profile_fitting_start");
        if (!st.dialog_ok) {
            st.peaks_shown = false;
            return;
        }
        if (!q.failed) Show_Result_Profile(s, fs.tof.base_name + "_TOF.prf", 101);
        return;
    }
    Tof_Diffraction& m = fs.tof;
    fs.dialog_item_count = 14 * m.nb_peaks + 43;
    auto end = [&] {
        s.kit.Set_Menu_Enabled(613, true);
        init_grad(s);
        Call(s, "dessin");
    };
    if (!fs.interactive_fit_open) {
        Resolution_Data& r = fs.irf;
        if (Trim(r.irf_file_name).empty()) {
            const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
                {"Select an IRF file (IRESO=5):", "IRF files|*.IRF;*.irf|", "", st.working_directory});
            if (c.confirmed) r.irf_file_name = c.path;
        }
        if (Trim(r.irf_file_name).empty()) {
            fs.picking_active = fs.dialog_again = fs.fit_requested = false;
            return end();
        }
        r.ireso = 5;
        st.file_read_ok = true;
        Call(s, "read_irf_file", "yes");
        if (!st.file_read_ok) {
            st.file_read_ok = true;
            fs.picking_active = fs.dialog_again = fs.fit_requested = false;
            end();
            // Data of the ISIS reader cannot be read again from the menu.
            if (st.isis_data_loaded) s.kit.Set_Menu_Enabled(613, false);
            return;
        }
        // The picked heights as integrated intensities: times the Gaussian
        // FWHM at each peak's own d-spacing.
        for (int k = 0; k < m.nb_peaks; ++k) {
            const std::size_t at = std::size_t(Tof_Globals + m.nb_bg + 6 * k);
            const float d = m.Dtt1 != 0 ? m.vs.pv[at] / m.Dtt1 : 0.0f;
            const float sig2 = m.vs.pv[4] + m.vs.pv[3] * d * d + m.vs.pv[2] * d * d * d * d;
            m.vs.pv[at + 1] *= std::sqrt(std::max(0.0f, 8.0f * std::log(2.0f) * sig2));
        }
    }
    for (;;) {
        Call(s, "tof_dialog_box_quenta_parameters");
        if (fs.picking_active) {
            Box(s, "! This option is not currenly available !", "Spectrel message:");
            fs.picking_active = false;
            fs.fit_requested = true;
        }
        if (m.nb_peaks != 0 && fs.fit_requested) {
            q.failed = !tof_profile_fitting(s);
            fs.fit_requested = false;
            fs.interactive_fit_open = true;
            general_status_bar(s);
            break;
        }
        if (!fs.dialog_again && !fs.fit_requested) {
            fs.interactive_fit_open = false;
            q.fit_nb_peaks = 0;
            break;
        }
    }
    end();
}

void Install_Fit_Run_Routines(Session& s) {
    s.routines["cwl_quenta_procedure"] = [](Session& ss, std::string_view text) { cwl_quenta_procedure(ss, text); };
    s.routines["fit_single_peak_procedure"] = [](Session& ss, std::string_view code) {
        fit_single_peak_procedure(ss, code);
    };
    s.routines["tof_quenta_procedure"] = [](Session& ss, std::string_view) { tof_quenta_procedure(ss); };
    s.routines["tof_profile_fitting"] = [](Session& ss, std::string_view) {
        Quenta_Jobs_Of(ss).failed = !tof_profile_fitting(ss);
    };
    s.routines["cwl_profile_fitting"] = [](Session& ss, std::string_view) {
        Quenta_Jobs_Of(ss).failed = !cwl_profile_fitting(ss);
    };
}

}  // namespace Spectrel
