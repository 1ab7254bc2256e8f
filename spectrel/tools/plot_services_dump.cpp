// Writes what the X-space change and the spline make of fixed inputs, for
// the reference checks against numpy and scipy.
//
//   plot_services_dump xspace 2theta|tof|energy
//     for every pair of spaces (a, b): the points and plot limits after the
//     change from the measured space to a ("A"), then from a to b ("B"),
//     then back from b to a ("C")
//   plot_services_dump spline
//     knots, second derivatives and values of the spline through y = x^2 on
//     0..3 and through a fixed uneven table
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "spectrel/rendering/plot_services.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel;

const char* const Spaces[5] = {"", "q", "d", "stl", "1sd"};

std::vector<float> Measured_Values(const std::string& kind) {
    std::vector<float> x;
    if (kind == "tof")
        for (float t = 3000; t <= 30000; t += 1500) x.push_back(t);
    else if (kind == "energy")
        for (float e = 10; e <= 100; e += 5) x.push_back(e);
    else
        for (float t = 10; t <= 150; t += 7) x.push_back(t);
    return x;
}

void Load(Session& s, const std::string& kind, const std::vector<float>& x) {
    Spectrel_Params& st = s.st;
    st.nb_patterns = 2, st.calc_curve = false;
    st.trace_pattern.assign(2, true);
    st.X.assign(2, x), st.Y.assign(2, std::vector<float>(x.size(), 1.0f));
    st.wavelength.assign(2, 1.5406);
    st.p1.assign(2, kind == "tof" ? 5000.0f : 60.0f);
    st.cw_data = kind == "2theta", st.tof_data = kind == "tof", st.energy_data = kind == "energy";
    st.excluded.clear(), st.nb_excluded = 0;
    st.Xmin = x.front(), st.Xmax = x.back();
}

void Print(const char* tag, const Spectrel_Params& st) {
    std::printf("%s %.9g %.9g", tag, st.Xmin, st.Xmax);
    for (float v : st.X[0]) std::printf(" %.9g", v);
    std::printf("\n");
}

int X_Space(const std::string& kind) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    // The p1 of every pattern is known: each question is answered with it.
    s.routines["coefficient_passage"] = [](Session& ss, std::string_view) { ss.st.p1_confirmed = true; };
    const std::vector<float> x = Measured_Values(kind);
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) {
            const std::string sa = a == 0 ? kind : Spaces[a], sb = b == 0 ? kind : Spaces[b];
            Load(s, kind, x);
            if (a != 0) transf_x_space(s, kind, sa);
            std::printf("pair %s %s\n", sa.c_str(), sb.c_str());
            Print("A", s.st);
            transf_x_space(s, sa, sb);
            Print("B", s.st);
            transf_x_space(s, sb, sa);
            Print("C", s.st);
        }
    return 0;
}

void Spline_Of(const char* name, const std::vector<float>& x, const std::vector<float>& y) {
    const int n = int(x.size());
    std::vector<float> y2(x.size());
    derivee_seconde(x, y, n, y2);
    std::printf("table %s\n", name);
    for (int i = 0; i < n; ++i) std::printf("knot %.9g %.9g %.9g\n", x[i], y[i], y2[i]);
    const float lo = x.front() - 0.5f, hi = x.back() + 0.5f;
    for (int k = 0; k <= 80; ++k) {
        const float xv = lo + (hi - lo) * float(k) / 80.0f;
        float yv = 0;
        splint(x, y, n, y2, xv, yv);
        std::printf("value %.9g %.9g\n", xv, yv);
    }
}

int Spline() {
    Spline_Of("square", {0, 1, 2, 3}, {0, 1, 4, 9});
    Spline_Of("uneven", {0.0f, 0.4f, 1.5f, 1.9f, 3.2f, 4.0f, 5.5f, 6.1f},
              {1.0f, 2.5f, -0.5f, 0.75f, 3.0f, 2.0f, -1.25f, 0.5f});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "xspace") == 0) return X_Space(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "spline") == 0) return Spline();
    std::fprintf(stderr, "usage: plot_services_dump xspace 2theta|tof|energy | spline\n");
    return 2;
}
