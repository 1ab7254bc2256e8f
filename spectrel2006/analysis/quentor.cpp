// The embedded time-of-flight peak fit (Quentor) of slot 1: the fit
// points, LM_Der with its convergence questions, the report file and the
// final listing, the fitted curve with its peaks, the write-back into the
// fit selection and the .pik file.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"

namespace Spectrel2006 {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_Message_Windows::Show_Info_Message;
using LTCX_Message_Windows::Write_Info_Window;
using LTCX_String_Utilities::SetNum_Std;

namespace {

constexpr int G = Quentor_Globals;

const char* const Global_Report_Labels[G] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                                             " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
const char* const Global_Info_Labels[G] = {"     Global-Alpha  : ", "     Global-Beta   : ", "        Sig-2      : ",
                                           "        Sig-1      : ", "        Sig-0      : ", "  Eta (PV-function): "};

// Banner and input of the fit, up to the count of refined parameters.
void Report_Start(std::ostream& o, const S_State& s, const Diffraction_Pattern& d, const LSQ_State_Vector& v, int nb,
                  int np) {
    const Fit_Selection& f = s.fit;
    o << " " << '\n'
      << "            ------------------------------------ " << '\n'
      << "                  --- PROGRAM: Quentor ---" << '\n'
      << "                 (version 4.0 June - 2015) " << '\n'
      << "            ------------------------------------ " << '\n';
    std::string title = d.title;
    title.resize(180, ' ');
    o << '\n' << " => TITLE: " << title << '\n';
    o << '\n' << " => TOF range, peaks and cycles read " << '\n';
    o << " => TOF(init)       : " << LTCX_Format::Fmt_F_Wide(f.x_ini, 14, 3) << '\n';
    o << " => TOF(fin )       : " << LTCX_Format::Fmt_F_Wide(f.x_fin, 14, 3) << '\n';
    o << " => Number of peaks : " << Fmt_I(np, 5) << '\n';
    o << " => Number of background points : " << Fmt_I(nb, 5) << '\n';
    o << " => Number of cycles: " << Fmt_I(f.Fit_Conditions.maxfun, 5) << '\n';
    o << '\n' << " => Global parameters          Flag" << '\n';
    for (int k = 0; k < G; ++k)
        o << Global_Report_Labels[k] << LTCX_Format::Fmt_F_Figures(v.pv[std::size_t(k)], 14, 6) << Fmt_I(v.code[std::size_t(k)], 3) << '\n';
    o << '\n' << " => Background parameters" << '\n' << "      Scatt. Variable     Background  Flag" << '\n';
    for (int k = 0; k < nb; ++k)
        o << LTCX_Format::Fmt_F_Wide(f.Fit_Background[std::size_t(k)].x, 18, 4) << LTCX_Format::Fmt_F_Figures(v.pv[std::size_t(G + k)], 18, 4)
          << Fmt_I(v.code[std::size_t(G + k)], 4) << '\n';
    o << '\n'
      << "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags" << '\n'
      << '\n';
    for (int j = 0; j < np; ++j) {
        const std::size_t b = std::size_t(G + nb + 6 * j);
        // Position, intensity, then the sigma^2, alpha, beta and eta shifts.
        o << LTCX_Format::Fmt_F_Figures(v.pv[b], 14, 6) << LTCX_Format::Fmt_F_Figures(v.pv[b + 1], 14, 2);
        for (int q = 2; q < 6; ++q) o << LTCX_Format::Fmt_F_Figures(v.pv[b + std::size_t(q)], 14, 6);
        o << Fmt_X(5);
        for (int q = 0; q < 6; ++q) o << Fmt_I(v.code[b + std::size_t(q)], 2);
        o << '\n';
    }
    o << '\n' << " => Total number of refined parameters: " << Fmt_I(f.Fit_Conditions.nfree, 4) << '\n' << '\n';
}

}  // namespace

void Write_Quentor_Report(Kit& kit, S_State& s) {
    Fit_Selection& f = s.fit;
    const LSQ_State_Vector& v = f.Fit_State;
    f.Fit_Integrated = true;
    auto put = [&](const std::string& line) { Write_Info_Window(kit, s.messages, Trim_Right(line)); };
    put("  ----------------------------------------");
    put("  Final parameters and Standard Deviations");
    put("  ----------------------------------------");
    put("  ");
    put("  Global Profile Parameters:  ");
    for (int k = 0; k < G; ++k)
        put(Global_Info_Labels[k] + SetNum_Std(v.pv[std::size_t(k)], v.spv[std::size_t(k)]));
    put(" ");
    put("  Background Parameters:");
    put("        TOF        Background ");
    const int nb = f.Fit_Background_Count;
    for (int k = 0; k < nb; ++k)
        put(LTCX_Format::Fmt_F_Wide(f.Fit_Background[std::size_t(k)].x, 14, 4) + "   " +
            SetNum_Std(v.pv[std::size_t(G + k)], v.spv[std::size_t(G + k)]));
    // The fitted peaks only: the vector holds no others.
    const int np = std::max(0, (v.np - G - nb) / 6);
    const float scale = Intensity_Scale(v, G + nb, 6, np);
    if (scale != 1.0f) {
        put(" ");
        put("  Scale factor applied to all integrated intensities:" + LTCX_Format::Fmt_F_Figures(scale, 12, 7));
        put(" ");
    }
    put(" ");
    put("  Reflection Parameters:");
    put("         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha        Shift-beta         "
        "Shift-eta");
    for (int j = 0; j < np; ++j) {
        const std::size_t b = std::size_t(G + nb + 6 * j);
        std::string line = Field18(SetNum_Std(v.pv[b], v.spv[b])) +
                           Field18(SetNum_Std(v.pv[b + 1] * scale, v.spv[b + 1] * scale));
        for (std::size_t q = 2; q < 6; ++q) line += Field18(SetNum_Std(v.pv[b + q], v.spv[b + q]));
        put(line);
    }
}

void Run_Quentor(Kit& kit, S_State& s, bool& error) {
    Fit_Selection& f = s.fit;
    Peak_Fit_Work& w = s.peakfit;
    Profile_Store& st = s.store;
    auto& c = f.Fit_Conditions;
    LSQ_State_Vector& v = f.Fit_State;
    error = false;
    if (st.nperfiles < 1) return;
    Diffraction_Pattern& d = st.Data(1);
    Profile_Info& pi = st.Info(1);

    // 1. A fresh start of the least-squares records and of the iteration
    // lines, whatever an earlier fit or a .pik left there.
    w.Fit_Chi2 = 0.0f;
    c.reached = false;
    c.corrmax = 70;
    c.tol = 1.0e-5f;
    Reset_Fit_Counters(s);
    const std::string eol = s.config.OS_Tag.substr(0, 4) == "WIND" ? "\r\n" : "\n";

    // 2, 3. The peaks in use and the background ends pinned to the range.
    const int np = Selected_Peaks(f);
    const int nb = f.Fit_Background_Count;
    if (nb >= 1) {
        f.Fit_Background[0].x = f.x_ini;
        f.Fit_Background[std::size_t(nb - 1)].x = f.x_fin;
    }
    w.Nbac = nb;
    w.xb.resize(std::size_t(nb));
    for (int k = 0; k < nb; ++k) w.xb[std::size_t(k)] = f.Fit_Background[std::size_t(k)].x;
    w.Dtt1 = f.Fit_D2TOF;

    // 4, 5. The report replaces its target only once complete.
    const std::string base = Fit_Base_Name(pi.file_name);
    const std::string report_name = base + "_pf.out";
    LTCX_Files::Output_File report(LTCX_Files::To_Path(report_name));
    std::ostream& o = report.Stream();
    v.np = Quentor_Param_Count(nb, np);
    c.nfree = 0;
    for (int k = 0; k < v.np; ++k)
        if (v.code[std::size_t(k)] != 0) ++c.nfree;
    Report_Start(o, s, d, v, nb, np);
    auto commit_report = [&] {
        if (!report.Commit()) Show_Error_Message(kit, s.messages, "Error writing file " + report_name + ": " + report.Error());
    };

    // 6, 7. Fit points strictly inside the range.
    int m = 0;
    for (std::size_t i = 0; i < d.x.size(); ++i)
        if (f.x_ini < d.x[i] && d.x[i] < f.x_fin) ++m;
    if (!Allocate_Fit_Points(w, std::size_t(m))) {
        Show_Error_Message(kit, s.messages, "Error allocating Space for TOF Fitting Procedure!");
        error = true;
        commit_report();
        return;
    }
    // 8. Each point weighted by its variance; one that has none usable
    // would put an infinite weight into the fit, which then stops here.
    m = 0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        if (!(f.x_ini < d.x[i] && d.x[i] < f.x_fin)) continue;
        const float sg = i < d.sigma.size() ? d.sigma[i] : 0.0f;
        const float var = d.sigma_is_variance ? sg : sg * sg;
        const float y = i < d.y.size() ? d.y[i] : 0.0f;
        if (!(var > 0.0f) || !std::isfinite(var) || !std::isfinite(y) || !std::isfinite(1.0f / var)) {
            Show_Error_Message(kit, s.messages,
                               "The point at TOF " + Trim(Fmt_F(d.x[i], 14, 3)) + " (number " + std::to_string(i + 1) +
                                   ") has no positive variance: the fit is stopped");
            error = true;
            commit_report();
            return;
        }
        w.x[std::size_t(m)] = d.x[i];
        w.y[std::size_t(m)] = y;
        w.sigma[std::size_t(m)] = std::sqrt(var);
        w.weight[std::size_t(m)] = 1.0f / var;
        ++m;
    }
    if (v.deriv.size() < std::size_t(v.np)) v.deriv.resize(std::size_t(v.np));

    // 9, 10. The fit, continued while the user asks for it.
    LTCX_Optimization_LSQ::LSQ_Limits limits = Quentor_Limits(w, v);
    bool started = true;
    const std::string text = Fit_With_Continuation(kit, s, m, Quentor_Fcn, limits, started);
    if (!started) {
        error = true;
        return;
    }
    // The curve from the final values: the last evaluation inside the fit
    // may have been a step it turned down.
    if (m >= 1 && !w.Nonfinite && v.np >= 1)
        for (int i = 1; i <= m; ++i) Quentor_Model(w, i, w.x[std::size_t(i - 1)], w.ycalc[std::size_t(i - 1)], v, false);

    // 11. The result; a fit that met no number stops before publishing.
    const std::string head = text.substr(0, std::min<std::size_t>(26, text.size()));
    const std::string tail = text.size() > 30 ? Trim(text.substr(30, 226)) : std::string();
    const std::vector<std::string> empty = Empty_Peak_Lines(v, G + nb, 6);
    std::string final_msg = head + Trim_Right(eol) + tail + Trim_Right(eol);
    for (const std::string& l : empty) final_msg += l + Trim_Right(eol);
    final_msg += " => Final   Chi2:" + LTCX_Format::Fmt_F_Figures(w.Fit_Chi2, 15, 5);
    Show_Info_Message(kit, s.messages, final_msg);
    if (w.Nonfinite || !std::isfinite(w.Fit_Chi2) || final_msg.find("NaN") != std::string::npos) {
        Show_Info_Message(kit, s.messages,
                          "NaN has been detected, the initial parameters are surely wrong! Re-start with less peaks "
                          "or new parameters ....");
        return;
    }

    // 12 to 15. The listing and the end of the report.
    if (w.Console) *w.Console << " => " << head << '\n' << " => " << tail << '\n';
    Write_Quentor_Report(kit, s);
    const std::string chi_line = " => Final   Chi2:" + LTCX_Format::Fmt_F_Figures(w.Fit_Chi2, 15, 5);
    if (w.Console) *w.Console << chi_line << '\n';
    for (const std::string& l : empty) o << l << '\n';
    o << chi_line << '\n';
    LTCX_Optimization_LSQ::Info_LSQ_Output(w.lsq, w.Fit_Chi2, 0.0f, {m, w.x, w.y, w.ycalc, w.weight}, o, c,
                                           v);
    commit_report();

    // 16 to 18. The curve, the layout and the ticks of slot 1.
    double ymin = 0.0, ymax = 0.0;
    Publish_Fitted_Slot(s, G + nb, 6, np, ymin, ymax);
    const double dy = ymax - ymin;
    Find_PRF_Active(st);

    // 19. Draw slot 1 over the range.
    plot_graph2d(kit, s, 1, f.x_ini, f.x_fin, ymin - 0.3 * dy, ymax + 0.05 * dy);

    // 20. The result becomes the start of the next fit.
    for (int k = 0; k < G; ++k) f.Fit_Shape[std::size_t(k)] = v.pv[std::size_t(k)];
    f.Fit_Done = true;
    for (int k = 0; k < nb; ++k) f.Fit_Background[std::size_t(k)].y = v.pv[std::size_t(G + k)];
    if (nb >= 1) {
        f.bkg_ini = v.pv[std::size_t(G)];
        f.bkg_fin = v.pv[std::size_t(G + nb - 1)];
    }
    {
        int j = 0;
        for (int t = 0; t < f.Fit_Peak_Count && j < np; ++t) {
            Fit_Peak& pk = f.Fit_Peaks[std::size_t(t)];
            if (pk.selected < 1) continue;
            const std::size_t b = std::size_t(G + nb + 6 * j++);
            pk.position = v.pv[b];
            pk.intensity = v.pv[b + 1];
            pk.shift_width = v.pv[b + 2];
            pk.shift_alpha = v.pv[b + 3];
            pk.shift_beta = v.pv[b + 4];
            pk.shift_eta = v.pv[b + 5];
        }
    }

    // 21. The .pik that reproduces the fit, under a name not yet taken.
    std::string why;
    const std::string pik = Pik_File_Name_TOF(base);
    if (!Write_Pik_TOF(s, v, np, LTCX_Files::To_Path(pik), why))
        Show_Error_Message(kit, s.messages, "Error writing file " + pik + ": " + why);
    w.weight.clear();
}

}  // namespace Spectrel2006
