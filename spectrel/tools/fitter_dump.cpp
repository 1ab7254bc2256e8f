// spectrel_fitter_dump: the fitter's models and relations on the numbers of
// each input line, for the reference checks. One request a line:
//   cw R ratio U V W Z Eta0 X b1 b2 npeaks (pos I dH deta)... nx x...
//        the constant-wavelength sum without asymmetry (a doublet when
//        R > 0), background points at the first and last x
//   split H eta         -> HG HL of the TCH split
//   width HG HL         -> H of the TCH relation
//   beta betaG betaL    -> the Voigt integral breadth
//   root kind target a b  (kind eta: feta with that eta; kind gau: fgau with
//        H = target and HL = a, bracket [0, b])   -> the Brent root
//   caglioti U V W Z tt -> the modified Caglioti width
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "math/pseudo_voigt.hpp"
#include "math/line_ends.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "ui/recording_kit.hpp"

using namespace Spectrel;

namespace {

void Cw(std::istringstream& in) {
    Cw_Diffraction_Pv m;
    float g[9] = {};
    float ratio = 1, b1 = 0, b2 = 0;
    in >> g[0] >> ratio;
    for (int j = 3; j < 9; ++j) in >> g[j];
    in >> b1 >> b2;
    int np = 0;
    in >> np;
    std::vector<float> peaks(static_cast<std::size_t>(4 * np));
    for (float& v : peaks) in >> v;
    int nx = 0;
    in >> nx;
    std::vector<float> x(static_cast<std::size_t>(std::max(nx, 1)));
    for (float& v : x) in >> v;
    set_nampar(m, 2, np);
    for (int j = 0; j < 9; ++j) m.vs.pv[std::size_t(j)] = g[j];
    m.bg_pos[0] = x.front(), m.bg_pos[1] = x.back();
    m.vs.pv[9] = b1, m.vs.pv[10] = b2;
    for (std::size_t k = 0; k < peaks.size(); ++k) m.vs.pv[11 + k] = peaks[k];
    m.fit_mode = g[0] > 0 ? 1 : 2;
    m.lambda_ratio = ratio;
    for (std::size_t i = 0; i < x.size(); ++i) {
        float y = 0;
        sum_pv_peaks(m, int(i) + 1, x[i], y, {}, {});
        std::printf("%.9g\n", double(y));
    }
}

}  // namespace

int main() {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    // No box waits for an answer here.
    std::string line;
    while (LTCX_Lines::Get_Line(std::cin, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "cw") {
            Cw(in);
        } else if (what == "split") {
            float h = 0, eta = 0, hg = 0, hl = 0;
            in >> h >> eta;
            const bool ok = Tch_Split(s, h, eta, hg, hl);
            std::printf("%.9g %.9g %d\n", double(hg), double(hl), ok ? 1 : 0);
        } else if (what == "width") {
            float hg = 0, hl = 0, h = 0, eta = 0;
            in >> hg >> hl;
            LTCX_Pseudo_Voigt::TCH_Width(hg, hl, h, eta);
            Tch_State t;
            t.H = h, t.HL = hl;
            std::printf("%.9g %.9g\n", double(h), double(fgau(t, hg)));
        } else if (what == "beta") {
            float bg = 0, bl = 0;
            in >> bg >> bl;
            std::printf("%.9g\n", double(calcul_beta(bg, bl)));
        } else if (what == "root") {
            std::string kind;
            float target = 0, a = 0, b = 0;
            in >> kind >> target >> a >> b;
            Tch_State t;
            bool bracketed = false;
            float r = 0;
            if (kind == "eta") {
                t.eta = target;
                r = Brent_Root([&t](float q) { return feta(t, q); }, a, b, 1.0e-6f, bracketed);
            } else {
                t.H = target, t.HL = a;
                r = Brent_Root([&t](float g) { return fgau(t, g); }, 0.0f, b, 1.0e-6f, bracketed);
            }
            std::printf("%.9g %d\n", double(r), bracketed ? 1 : 0);
        } else if (what == "caglioti") {
            Resolution_Data& r = s.fitter.irf;
            float tt = 0;
            in >> r.U >> r.V >> r.W >> r.Z >> tt;
            kit.box_answers.push_back(LTCX_UI::Answer::Ok);
            std::printf("%.9g\n", double(caglioti_formula(s, tt)));
        }
        std::fflush(stdout);
    }
    return 0;
}
