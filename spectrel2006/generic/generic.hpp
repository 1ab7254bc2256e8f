// The store of the generic-graphics window and the reader of its generic
// data files (.gdf).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

inline constexpr int Max_Generic_Curves = 40;

struct Generic_Store {
    std::string plot_type = "polyl";  // five letters
    int curve_count = 0;
    std::array<int, Max_Generic_Curves> point_count{};
    std::array<std::string, Max_Generic_Curves> legend;
    std::array<bool, Max_Generic_Curves> legend_flag{}, error_flag{}, marker_flag{}, scatter_flag{};
    std::string title, legend_x, legend_y, file_name;
    // rows x curves, column k for curve k + 1: element (i, k) at i * columns + k
    int rows = 0, columns = 0;
    std::vector<float> x, y, s;
    std::vector<std::string> lines;  // the last file read
    float X(int i, int k) const { return x[std::size_t(i) * std::size_t(columns) + std::size_t(k)]; }
    float Y(int i, int k) const { return y[std::size_t(i) * std::size_t(columns) + std::size_t(k)]; }
    float S(int i, int k) const { return s[std::size_t(i) * std::size_t(columns) + std::size_t(k)]; }
};

// Back to an empty store of plot type "polyl" (the arrays are kept).
void Reset_Generic_Store(Generic_Store& g);
// A .gdf file into the store: status 0 when read whole; otherwise 1, the
// failure shown naming the file and line, and the store emptied, so that
// no drawing sees counts its arrays do not hold.
void Read_Gdf_File(Kit& kit, S_State& s, Generic_Store& g, const std::string& path, int& status);

}  // namespace Spectrel2006
