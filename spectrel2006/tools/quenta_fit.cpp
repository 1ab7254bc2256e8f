// Runs the embedded constant-wavelength fit on a pattern file (a title
// line, then x, y, sigma) from a start file, as the fit command would
// after its dialog, and prints the outcome for the reference checks:
//   chi2 C / nobs M / nfree N / seconds T, then "param NAME VALUE SD" for
// each refined parameter in vector order.
// Start file lines (any order but bkg and peak in their own order):
//   lambda L1 L2 RATIO CODE
//   asym S_L D_L CODE CODE
//   shape U V W Z ETA0 X CODE*6
//   range XINI XFIN
//   cycles N
//   bkg X Y CODE
//   peak POS INTENSITY SHIFT_FWHM SHIFT_ETA CODE*4
// Usage: spectrel2006_quenta_fit PATTERN START [REPEAT]
#include <chrono>
#include <cstdio>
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
        if (key == "lambda") {
            ls >> f.Fit_Lambda[0] >> f.Fit_Lambda[1] >> f.Fit_Ka_Ratio >> f.Fit_Ka_Ratio_Refine;
        } else if (key == "asym") {
            ls >> f.Fit_Asym[0] >> f.Fit_Asym[1] >> f.Fit_Asym_Refine[0] >> f.Fit_Asym_Refine[1];
        } else if (key == "shape") {
            for (float& v : f.Fit_Shape) ls >> v;
            for (int& c : f.Fit_Shape_Refine) ls >> c;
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
            ls >> p.position >> p.intensity >> p.shift_width >> p.shift_eta;
            for (int q = 0; q < 4; ++q) ls >> p.refine[std::size_t(q)];
        }
        if (ls.fail()) return false;
    }
    f.Picked_Background_Count = f.Fit_Background_Count;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Spectrel2006;
    if (argc < 3) {
        std::fprintf(stderr, "usage: spectrel2006_quenta_fit PATTERN START [REPEAT]\n");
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
        if (!Spectrel2006::Tools::Load_Pattern(argv[1], "2theta", s.store.Data(1))) {
            std::fprintf(stderr, "%s: no points\n", argv[1]);
            return 1;
        }
        s.store.Info(1).file_name = "quenta_check.dat";
        s.store.Info(1).profile_kind = "DATA";
        if (!Load_Start(argv[2], s.fit)) {
            std::fprintf(stderr, "%s: bad start line\n", argv[2]);
            return 1;
        }
        Fill_Quenta_State(s);
        int status = 0;
        kit.calls.clear();
        const auto t0 = std::chrono::steady_clock::now();
        Run_Quenta(kit, s, status);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
