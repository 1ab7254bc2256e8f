// Runs one map routine on inputs written by the reference scripts and prints
// what it gives, one line of numbers per result:
//   maps_probe mesh MAP nx ny nz mode level...          counts, then x y z type
//   maps_probe contour GRID ni nj level...              x1 y1 x2 y2 level-number
//   maps_probe section MAP nx ny nz code plane u0 u1 v0 v1 pu pv
//   maps_probe extended MAP nx ny nz x0 x1 y0 y1 z0 z1
//   maps_probe bilinear TEXT     (lines t u f00 f01 f10 f11)
//   maps_probe trilinear TEXT    (lines x y z and the eight corners)
//   maps_probe refine IMAP nx ny nz i j k
//   maps_probe peaks MAP nx ny nz SYMBOL a b c alpha beta gamma wanted absolute
//   maps_probe stats MAP nx ny nz
// MAP is raw float32 values x fastest, IMAP raw int32, GRID raw float32 with
// the first index fastest (node (i, j) at x = i - 1, y = j - 1).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "maps/maps_calculations.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace LTCX_Maps_Calculations;

template <class T>
std::vector<T> Read_Raw(const std::string& path, std::size_t n) {
    std::vector<T> v(n);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(n * sizeof(T)));
    if (!in) {
        std::cerr << "cannot read " << n << " values from " << path << "\n";
        std::exit(2);
    }
    return v;
}

void Put(std::initializer_list<double> values) {
    bool first = true;
    for (double v : values) {
        std::printf(first ? "%.9g" : " %.9g", v);
        first = false;
    }
    std::printf("\n");
}

int Fail() {
    std::cerr << "failed: " << ERR_Maps_Mess << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() < 2) return 2;
    const std::string& what = a[0];
    auto I = [&](std::size_t k) { return std::stoi(a.at(k)); };
    auto F = [&](std::size_t k) { return std::stof(a.at(k)); };
    if (what == "bilinear" || what == "trilinear") {
        std::ifstream in(a[1]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::vector<float> v;
            float x;
            while (s >> x) v.push_back(x);
            if (what == "bilinear" && v.size() == 6) Put({Bilinear_Interpolation(v[0], v[1], v[2], v[3], v[4], v[5])});
            if (what == "trilinear" && v.size() == 11)
                Put({Trilinear_Interpolation(v[0], v[1], v[2], {v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]})});
        }
        return 0;
    }
    if (what == "contour") {
        const int ni = I(2), nj = I(3);
        const std::size_t rows = std::size_t(ni), cols = std::size_t(nj);
        const std::vector<float> raw = Read_Raw<float>(a[1], rows * cols);
        Matrix<float> d(rows, cols);
        std::copy(raw.begin(), raw.end(), d.data());
        std::vector<float> x(rows), y(cols), levels;
        for (int i = 0; i < ni; ++i) x[std::size_t(i)] = float(i);
        for (int j = 0; j < nj; ++j) y[std::size_t(j)] = float(j);
        for (std::size_t k = 4; k < a.size(); ++k) levels.push_back(F(k));
        Matrix<float> points(3, Max_Points);
        int n = 0;
        if (!Contour_Lines(d, {1, ni, 1, nj}, x, y, levels, int(levels.size()), n, points)) return Fail();
        for (int p = 0; p < n; p += 2)
            Put({points(0, p), points(1, p), points(0, p + 1), points(1, p + 1), points(2, p)});
        return 0;
    }
    const Vec3<int> n{I(2), I(3), I(4)};
    const std::size_t size = std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]);
    if (what == "refine") {
        const std::vector<int> map = Read_Raw<int>(a[1], size);
        const Vec3<float> p = Refine_Peak_Position(map, n, I(5), I(6), I(7));
        Put({p[0], p[1], p[2]});
        return 0;
    }
    const std::vector<float> rho = Read_Raw<float>(a[1], size);
    if (what == "mesh") {
        std::vector<float> levels;
        for (std::size_t k = 6; k < a.size(); ++k) levels.push_back(F(k));
        std::vector<int> counts(levels.size());
        Matrix<float> points(4, Max_Points);
        if (!Calculate_Mesh(rho, n, int(levels.size()), levels, a.at(5), counts, points)) return Fail();
        int total = 0;
        for (std::size_t k = 0; k < counts.size(); ++k) {
            std::printf(k ? " %d" : "%d", counts[k]);
            total += counts[k];
        }
        std::printf("\n");
        for (int p = 0; p < total; ++p) Put({points(0, p), points(1, p), points(2, p), points(3, p)});
        return 0;
    }
    if (what == "section") {
        const std::array<int, 2> points{I(11), I(12)};
        const std::size_t pu = std::size_t(points[0]), pv = std::size_t(points[1]);
        Matrix<float> s(pu, pv);
        if (!Map_Section(rho, n, I(5), I(6), {{{F(7), F(8)}, {F(9), F(10)}}}, points, s)) return Fail();
        for (float v : std::span<const float>(s.data(), s.size())) Put({v});
        return 0;
    }
    if (what == "extended") {
        std::vector<float> ext(std::size_t(n[0] + 1) * std::size_t(n[1] + 1) * std::size_t(n[2] + 1));
        if (!LOAD_EXTENDEDMAP(rho, n, {{{F(5), F(6)}, {F(7), F(8)}, {F(9), F(10)}}}, ext)) return Fail();
        for (float v : ext) Put({v});
        return 0;
    }
    if (what == "peaks") {
        LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(a.at(5), spg);
        LTCX_Crystal_Metrics::Cell_Type cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({F(6), F(7), F(8)}, {F(9), F(10), F(11)}, cell);
        int wanted = I(12);
        Matrix<float> peaks(4, std::size_t(wanted));
        if (!SEARCH_PEAKS(rho, n, spg, cell, wanted, peaks, I(13) != 0)) return Fail();
        for (int p = 0; p < wanted; ++p) Put({peaks(0, p), peaks(1, p), peaks(2, p), peaks(3, p)});
        return 0;
    }
    if (what == "stats") {
        float mx = 0, mn = 0, mean = 0, sd = 0;
        if (!Map_Statistics(rho, n, mx, mn, mean, sd)) return Fail();
        Put({mx, mn, mean, sd});
        return 0;
    }
    return 2;
}
