// The peak search and the background interpolation on the points of a
// file (x y a line), for the reference checks:
//   spectrel_search_dump peaks <file>            -> "peak x" lines, "background x y" lines
//   spectrel_search_dump background <kind> <bx,by,...> <file>  -> interpolated y a line
//   spectrel_search_dump fit <U> <V> <W> <file of x y sigma>
//        the Cu search's prepared job fitted with U, V, W fixed at the
//        values given, as the dialog would start it
//        -> "peak position sigma area sigma" lines, "chi2 value"
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "spectrel/calc/peak_search.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "ui/recording_kit.hpp"

namespace {

int Fit(const float uvw[3], const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& e,
        const std::string& file) {
    using namespace Spectrel;
    Search_Settings c;
    c.kind = 2;  // copper: the Kalpha2 companions are left out of the peaks
    Search_Work w;
    Search_Found f;
    Search_Peaks_Kernel(x, y, c, false, w, f);
    Prepared_Cw_Job job;
    Prepare_Cw_Job(job, f, x.front(), x.back(), c.kind);
    Cw_Pik_Job j = Cw_Job_Of(job);
    for (int k = 0; k < 3; ++k) j.global[3 + k] = {uvw[k], 0};
    j.global[7] = {0.5, 1};
    for (auto& b : j.bg) b.code = 1;
    for (auto& p : j.peaks) p.p[0].code = p.p[1].code = 1;
    j.ncyc = 60;
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    Spectrel_Params& st = s.st;
    st.X = {x}, st.Y = {y}, st.sigY = {e}, st.sigma = {1};
    st.nb_patterns = st.nb_plotted = st.current_pattern = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    st.fit_data_file = file + ".fit";
    st.command_file_mode = true;
    Load_Cw_Job(s.fitter.cw, j);
    for (int k = 0; k < 20; ++k) kit.box_answers.push_back(LTCX_UI::Answer::No);
    if (!cwl_profile_fitting(s)) return 1;
    const Cw_Diffraction_Pv& m = s.fitter.cw;
    for (int k = 0; k < m.nb_peaks; ++k) {
        const std::size_t a = std::size_t(Cw_Globals + m.nb_bg + 4 * k);
        std::cout << "peak " << m.vs.pv[a] << ' ' << m.vs.spv[a] << ' ' << m.vs.pv[a + 1] << ' ' << m.vs.spv[a + 1]
                  << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fit" && argc == 6) {
        std::ifstream in(argv[5]);
        std::vector<float> x, y, e;
        for (float a, b, c; in >> a >> b >> c;) x.push_back(a), y.push_back(b), e.push_back(c);
        const float uvw[3] = {std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr),
                              std::strtof(argv[4], nullptr)};
        std::cout.precision(9);
        return Fit(uvw, x, y, e, argv[5]);
    }
    if (!((mode == "peaks" && argc == 3) || (mode == "background" && argc == 5))) {
        std::cerr << "usage: spectrel_search_dump peaks <file> | background <1|2> <bx,by,...> <file>\n";
        return 2;
    }
    std::ifstream in(argv[argc - 1]);
    std::vector<float> x, y;
    for (float a, b; in >> a >> b;) x.push_back(a), y.push_back(b);
    std::cout.precision(9);
    if (mode == "peaks") {
        Spectrel::Search_Settings c;
        Spectrel::Search_Work w;
        Spectrel::Search_Found f;
        Spectrel::Search_Peaks_Kernel(x, y, c, false, w, f);
        for (float p : f.position) std::cout << "peak " << p << '\n';
        for (std::size_t k = 0; k < f.bg_x.size(); ++k) std::cout << "background " << f.bg_x[k] << ' ' << f.bg_y[k] << '\n';
        return 0;
    }
    std::vector<float> bx, by;
    std::stringstream list(argv[3]);
    for (std::string a, b; std::getline(list, a, ',') && std::getline(list, b, ',');)
        bx.push_back(std::strtof(a.c_str(), nullptr)), by.push_back(std::strtof(b.c_str(), nullptr));
    std::vector<float> out(x.size());
    Spectrel::Interpolate_Background(bx, by, std::atoi(argv[2]), x, out);
    for (float v : out) std::cout << v << '\n';
    return 0;
}
