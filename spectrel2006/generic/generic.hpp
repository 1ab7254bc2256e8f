// The generic-graphics window: its store, the readers of generic data files
// (.gdf) and of sequential-refinement result files (.seq), the window with
// its own menu, toolbar and loop, and the drawing of its curve kinds.
#pragma once

#include <array>
#include <optional>
#include <span>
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
    // Pie sectors pulled out of the disc (a pie data line's fourth word
    // "explode").
    std::array<bool, Max_Generic_Curves> exploded{};
    // rows x curves, column k for curve k + 1 stored whole: element (i, k)
    // at k * rows + i, so a curve is drawn from its column without a copy.
    int rows = 0, columns = 0;
    std::vector<float> x, y, s;
    std::vector<std::string> lines;  // the last file read
    // The window drawn into (its size keeps the polar plot and the pie round).
    LTCX_UI::Window_Id window = LTCX_UI::Main_Window;
    std::size_t Cell(int i, int k) const { return std::size_t(k) * std::size_t(rows) + std::size_t(i); }
    float X(int i, int k) const { return x[Cell(i, k)]; }
    float Y(int i, int k) const { return y[Cell(i, k)]; }
    float S(int i, int k) const { return s[Cell(i, k)]; }
    // The first n values of column k.
    std::span<const float> X_Column(int k, int n) const { return {x.data() + Cell(0, k), std::size_t(n)}; }
    std::span<const float> Y_Column(int k, int n) const { return {y.data() + Cell(0, k), std::size_t(n)}; }
    std::span<const float> S_Column(int k, int n) const { return {s.data() + Cell(0, k), std::size_t(n)}; }
};

// Back to an empty store of plot type "polyl" (the arrays are kept).
void Reset_Generic_Store(Generic_Store& g);
// A .gdf file into the store: status 0 when read whole; otherwise 1, the
// failure shown naming the file and line, and the store emptied, so that
// no drawing sees counts its arrays do not hold.
void Read_Gdf_File(Kit& kit, S_State& s, Generic_Store& g, const std::string& path, int& status);

// What a .seq file read leaves for the reload: the block table (first and
// last line, from 1), the phases, the quantity names and the ticks of the
// selection dialog (1 ticked).
struct Seq_State {
    std::vector<std::pair<int, int>> blocks;
    int phases = 0;
    std::vector<std::string> names;
    std::vector<int> x_tick, y_tick, error_tick, marker_tick, legend_tick;
    void Clear() { *this = Seq_State{}; }
};

// The open window: its kit id, its store and the .seq state.
struct Generic_Window {
    LTCX_UI::Window_Id win = LTCX_UI::No_Window;
    Generic_Store g;
    Seq_State seq;
};

// A .seq file into the store through dialog 175 (read_file false: the
// lines and choices of the last read shown again); status 0 when curves
// were built, 1 on a failure (shown) or Cancel.
void Read_Seq_File(Kit& kit, S_State& s, Generic_Window& w, const std::string& path, bool read_file,
                   int& status);

// The window: opened, looped in until closed (absent: the empty banner;
// true: the file selector at once; false: nothing drawn).
void GenericGraphics_Main(Kit& kit, S_State& s, std::optional<bool> open_now = std::nullopt);
// Its steps, for callers that drive the window themselves: the window
// opened with its menu and toolbar on a reset store, and its loop, which
// returns when the window is gone.
void Open_Generic_Window(Kit& kit, S_State& s, Generic_Window& w);
void Generic_Loop(Kit& kit, S_State& s, Generic_Window& w);
// A command of the window's menu or toolbar: status 0 done, 1 an open or
// reload failed, -1 the window closed by Exit.
void GenericGraphics_Command(Kit& kit, S_State& s, Generic_Window& w, int command, int& status);
void Open_Generic_File(Kit& kit, S_State& s, Generic_Window& w, int& status);
// kind "ps", "svg" or "emf" (not written on this platform).
void Export_Generic_Graphics(Kit& kit, S_State& s, Generic_Window& w, std::string_view kind);
void Print_Generic_Graphics(Kit& kit, S_State& s, Generic_Window& w);
void Redraw_Generic_Graphics(Kit& kit, const S_State& s, const Generic_Store& g);
void Draw_Generic_Empty(Kit& kit, const S_State& s);

// The curve kinds, drawn into the selected target on (0, 0)-(1, 1).
void Draw_Generic_XY(Kit& kit, const S_State& s, const Generic_Store& g);
void Draw_Generic_Histogram(Kit& kit, const S_State& s, const Generic_Store& g);
void Draw_Generic_Polar(Kit& kit, const S_State& s, const Generic_Store& g);
void Draw_Generic_PieChart(Kit& kit, const S_State& s, const Generic_Store& g);

}  // namespace Spectrel2006
