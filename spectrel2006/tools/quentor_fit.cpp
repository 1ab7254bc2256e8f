// Runs the embedded time-of-flight fit on a pattern file (a title line,
// then x, y, sigma) from a start file, as the fit command would after its
// dialog, and prints the outcome for the reference checks:
//   chi2 C / nobs M / nfree N / seconds T / reached R, then
//   "param NAME VALUE SD" for each refined parameter in vector order.
// With "model" in front the start values are evaluated at every x of the
// pattern instead ("x ycalc" lines) and nothing is fitted.
// Start file lines:
//   globals ALPHA BETA SIG2 SIG1 SIG0 ETA CODE*6
//   dtt1 D
//   range XINI XFIN
//   cycles N
//   bkg X Y CODE
//   peak POS INTENSITY SHIFT_SIG2 SHIFT_ALPHA SHIFT_BETA SHIFT_ETA CODE*6
// Usage: spectrel2006_quentor_fit [model] PATTERN START [REPEAT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "spectrel2006/analysis/peak_fit.hpp"
#include "math/line_ends.hpp"
#include "spectrel2006/tools/fit_pattern.hpp"
#include "ui/recording_kit.hpp"

namespace {

bool Load_Start(const char* path, Spectrel2006::Fit_Selection& f) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line, key;
    f.Fit_Background_Count = 0;
    f.Fit_Peak_Count = 0;
    while (LTCX_Lines::Get_Line(in, line)) {
        std::istringstream ls(line);
        if (!(ls >> key)) continue;
        if (key == "globals") {
            for (float& v : f.Fit_Shape) ls >> v;
            for (int& c : f.Fit_Shape_Refine) ls >> c;
        } else if (key == "dtt1") {
            ls >> f.Fit_D2TOF;
        } else if (key == "range") {
            ls >> f.x_ini >> f.x_fin;
        } else if (key == "cycles") {
            ls >> f.Fit_Cycles;
        } else if (key == "bkg") {
            const std::size_t k = std::size_t(f.Fit_Background_Count++);
            ls >> f.Fit_Background[k].x >> f.Fit_Background[k].y >> f.Fit_Background_Refine[k];
        } else if (key == "peak") {
            Spectrel2006::Fit_Peak& p = f.Fit_Peaks[std::size_t(f.Fit_Peak_Count++)];
            p = Spectrel2006::Fit_Peak{};
            ls >> p.position >> p.intensity >> p.shift_width >> p.shift_alpha >> p.shift_beta >> p.shift_eta;
            for (int& c : p.refine) ls >> c;
        }
        if (ls.fail()) return false;
    }
    f.Picked_Background_Count = f.Fit_Background_Count;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Spectrel2006;
    const bool model = argc > 1 && std::string(argv[1]) == "model";
    if (model) ++argv, --argc;
    if (argc < 3) {
        std::fprintf(stderr, "usage: spectrel2006_quentor_fit [model] PATTERN START [REPEAT]\n");
        return 2;
    }
    const int repeat = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    double seconds = 0;
    S_State s;
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    for (int r = 0; r < repeat; ++r) {
        s.store.nperfiles = 1;
        Init_Profile_Data(s.store.Data(1));
        Init_Profile_Info(s.store.Info(1));
        if (!Spectrel2006::Tools::Load_Pattern(argv[1], "TOF", s.store.Data(1))) {
            std::fprintf(stderr, "%s: no points\n", argv[1]);
            return 1;
        }
        s.store.Info(1).file_name = "quentor_check.dat";
        s.store.Info(1).profile_kind = "DATA";
        if (!Load_Start(argv[2], s.fit)) {
            std::fprintf(stderr, "%s: bad start line\n", argv[2]);
            return 1;
        }
        Fill_Quentor_State(s);
        if (model) {
            Peak_Fit_Work& w = s.peakfit;
            LSQ_State_Vector& v = s.fit.Fit_State;
            w.Nbac = s.fit.Fit_Background_Count;
            w.xb.clear();
            for (int k = 0; k < w.Nbac; ++k) w.xb.push_back(s.fit.Fit_Background[std::size_t(k)].x);
            w.Dtt1 = s.fit.Fit_D2TOF;
            const Diffraction_Pattern& d = s.store.Data(1);
            Allocate_Fit_Points(w, d.x.size());
            v.deriv.resize(std::size_t(v.np));
            for (std::size_t i = 0; i < d.x.size(); ++i) {
                float yc = 0;
                Quentor_Model(w, int(i) + 1, d.x[i], yc, v, false);
                std::printf("%.9g %.9g\n", double(d.x[i]), double(yc));
            }
            return 0;
        }
        bool error = false;
        kit.calls.clear();
        const auto t0 = std::chrono::steady_clock::now();
        Run_Quentor(kit, s, error);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (error) {
            std::fprintf(stderr, "the fit stopped\n");
            return 1;
        }
    }
    const LSQ_State_Vector& v = s.fit.Fit_State;
    std::printf("chi2 %.9g\nnobs %d\nnfree %d\nseconds %.6f\nreached %d\n", double(s.peakfit.Fit_Chi2), s.peakfit.nobs,
                s.fit.Fit_Conditions.nfree, seconds / repeat, int(s.fit.Fit_Conditions.reached));
    for (int k = 0; k < v.np; ++k)
        if (v.code[std::size_t(k)] != 0)
            std::printf("param %s %.9g %.9g\n", v.nampar[std::size_t(k)].c_str(), double(v.pv[std::size_t(k)]),
                        double(v.spv[std::size_t(k)]));
    return 0;
}
