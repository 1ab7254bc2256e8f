// The map half of the document: the binary map fourier writes (through
// fourier_core's one reader), the LCF density map converted into such a
// file, the text map of one layer, and the plotted map over the limits.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/structure_records.hpp"
#include "formats/structure_frame.hpp"
#include "fourier/binary_map.hpp"
#include "jorren/jorren.hpp"
#include "maps/maps_calculations.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"

namespace Jorren {

using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

// Builds the name shown in messages. Empty names, names starting with a slash or backslash and
// names with a drive letter such as "C:" stay as they are. Otherwise the given folder goes in
// front, with a separator only if it lacks one: "data" and "a.map" give "data/a.map", and so does
// "data/".
std::string Given_Name(const Jorren_State& s, const std::string& name) {
    const std::string& folder = s.session.given_folder;
    if (folder.empty() || name.empty() || name[0] == '/' || name[0] == '\\' ||
        (name.size() > 1 && name[1] == ':'))
        return name;
    return folder + (folder.back() == '/' || folder.back() == '\\' ? "" : std::string(1, s.settings.path_separator)) +
           name;
}

// The extension is passed without its dot: "run.inp" with "bin" gives "run.bin".
std::string Replace_Extension(std::string_view name, std::string_view ext) {
    return LTCX_String_Utilities::Without_Extension(name) + "." + std::string(ext);
}

// Sizes both arrays from nx, ny and nz and fills them with zeros. The plotted map has one more
// point along each axis for the closing face: a 2 x 3 x 4 grid takes 24 and 60 values. On failure
// error_flag is set without a message, so the caller has to supply the text.
bool Allocate_Map_Arrays(Jorren_State& s) {
    Fourier_Map& m = s.map;
    // The leading 1LL makes the product 64 bits wide; 2048 * 2048 * 2048 would already overflow an
    // int.
    const long long n = 1LL * m.nx * m.ny * m.nz;
    const long long e = 1LL * (m.nx + 1) * (m.ny + 1) * (m.nz + 1);
    if (m.nx < 1 || m.ny < 1 || m.nz < 1 || n > (1LL << 30)) {
        s.session.error_flag = true;
        return false;
    }
    m.rho.assign(std::size_t(n), 0.0f);
    m.plot_map.assign(std::size_t(e), 0.0f);
    return true;
}

// Fills plot_map from rho over the limits in the plot state, always on (nx + 1)(ny + 1)(nz + 1)
// points however narrow the limits are. It returns nothing, so callers look at error_flag. With no
// density loaded it does nothing.
void Build_Plot_Map(Jorren_State& s) {
    Fourier_Map& m = s.map;
    Plot_State& p = s.plot;
    if (m.rho.empty()) return;
    LTCX_Maps_Calculations::Map_Limits limits{};
    bool whole = true;
    for (int a = 0; a < 3; ++a) {
        limits[std::size_t(a)] = {p.limit_min[std::size_t(a)], p.limit_max[std::size_t(a)]};
        // All three axes must run from 0 to 1 within the tolerance; a single axis ending at 0.5
        // keeps the limits as given.
        whole = whole && std::fabs(p.limit_min[std::size_t(a)]) <= Tolerance &&
                std::fabs(p.limit_max[std::size_t(a)] - 1.0f) <= Tolerance;
    }
    // Within the tolerance of the whole cell the map is a periodic copy.
    if (whole) limits = {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    const LTCX_Math::Vec3<int> ngrid{m.nx, m.ny, m.nz};
    m.plot_map.resize(std::size_t(m.nx + 1) * std::size_t(m.ny + 1) * std::size_t(m.nz + 1));
    if (!LTCX_Maps_Calculations::LOAD_EXTENDEDMAP(m.rho, ngrid, limits, m.plot_map)) {
        Show_Error_Message(s, Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
        return;
    }
    // The grid has at least one point per axis, so plot_map is not empty and both iterators can be
    // read.
    const auto [lo, hi] = std::minmax_element(m.plot_map.begin(), m.plot_map.end());
    m.plot_map_min = *lo;
    m.plot_map_max = *hi;
    // The flags are ordered by view and not by angle: the x-y section is skewed by the third
    // angle, y-z by the first and z-x by the second. This is the order Write_Ascii_Section uses
    // for view directions 1, 2 and 3.
    if (std::fabs(m.cell.angles[2] - 90.0f) > Tolerance) m.oblique[0] = true;
    if (std::fabs(m.cell.angles[0] - 90.0f) > Tolerance) m.oblique[1] = true;
    if (std::fabs(m.cell.angles[1] - 90.0f) > Tolerance) m.oblique[2] = true;
}

// Reads everything into local variables first, so a file that cannot be read leaves the current
// map as it was. Only then are the header values copied into the document, the arrays sized and
// the plotted map built.
bool Read_Binary_Map_File(Jorren_State& s, const std::string& path) {
    std::ifstream in(LTCX_Files::To_Path(path), std::ios::binary);
    if (!in) {
        Show_Error_Message(s, "Error opening the binary file (" + Given_Name(s, path) + ")");
        return false;
    }
    Fourier::Binary_Map_Header h;
    std::vector<float> rho;
    LTCX_Atom_Lists::Atom_List_Type merged;
    std::string message;
    if (!Fourier::Read_Binary_Map(in, h, rho, merged, message)) {
        Show_Error_Message(s, message + " (" + Given_Name(s, path) + ")");
        return false;
    }
    Fourier_Map& m = s.map;
    m.title = std::string(Trimmed(h.title));
    m.version = h.release;
    m.cell = h.cell;
    m.space_group = h.spg;
    m.group_symbol = std::string(Trimmed(h.spg.HM_Symbol));
    // With peaks in the file the merged list is shown; with none, the header's own atoms are
    // taken.
    m.atoms = h.npeaks > 0 ? merged : h.atoms;
    // The map of a run belongs to the input it was run on.
    if (s.session.file_kind != Kind_Input) m.input_name = h.input_name;
    // A header without a name falls back to the path just read, so bin_name is set either way.
    m.bin_name = h.binary_name.empty() ? path : h.binary_name;
    m.reflections_file = h.refl_name;
    m.atoms_file = h.atom_name;
    m.columns = h.columns;
    m.list_mode = h.list_state;
    m.dist_min = h.dmin;
    m.dist_max = h.dmax;
    m.angle_dist_max = h.angle_limit;
    m.f000_value = h.f000;
    m.scale = h.scale;
    m.synthesis = h.kind;
    m.s_min = h.smin;
    m.s_max = h.smax;
    m.sigma_cut = h.sigma_factor;
    m.n_peaks = h.npeaks;
    m.nx = h.ngrid[0];
    m.ny = h.ngrid[1];
    m.nz = h.ngrid[2];
    m.rho_min = h.rho_min;
    m.rho_max = h.rho_max;
    m.rho_mean = h.average;
    m.rho_sigma = h.sigma;
    // Has to come before Build_Plot_Map, which takes its range from these limits.
    for (std::size_t a = 0; a < 3; ++a) {
        s.plot.limit_min[a] = h.limits[a][0];
        s.plot.limit_max[a] = h.limits[a][1];
        s.plot.limit_step[a] = h.steps[int(a)];
    }
    // Checks the grid and sizes the arrays before the density is moved in. The other way round,
    // the zero fill would wipe the values just read.
    if (!Allocate_Map_Arrays(s)) {
        Show_Error_Message(s, "Error reading the binary file...(Grid size of FFT...)");
        return false;
    }
    m.rho = std::move(rho);
    Build_Plot_Map(s);
    // Build_Plot_Map reports through the flag, and map_loaded is set only once it has passed.
    if (s.session.error_flag) return false;
    m.map_loaded = true;
    return true;
}

namespace {

// A whole word as a number.
bool Float_Word(const std::string& w, float& x) { return LTCX_Lines::List_Value(w, x); }
// Accepts a word only if strtol used all of it: "12" passes, "12x" and "1.5" do not. errno is
// cleared first because strtol leaves an old value standing on success, and a number out of range
// shows up only there.
bool Int_Word(const std::string& w, long& x) {
    char* end = nullptr;
    errno = 0;
    x = std::strtol(w.c_str(), &end, 10);
    return end != w.c_str() && *end == '\0' && errno == 0;
}

// One text line of a map file: tabs as blanks, no carriage return.
std::string Clean(std::string line) {
    for (char& c : line)
        if (c == '\t' || c == '\r') c = ' ';
    return line;
}

// Every number of the rest of the stream (free format), up to `count`;
// false on a word that is no number or too few values.
bool Read_Values(std::istream& in, std::vector<float>& v, std::size_t count, int& line_no) {
    v.clear();
    LTCX_Lines::Reserve_Claimed(count, v);  // a count from the file's head
    std::string line;
    while (v.size() < count && LTCX_Lines::Get_Line(in, line)) {
        ++line_no;
        line = Clean(line);
        for (char& c : line)
            if (c == ',') c = ' ';
        std::istringstream words(line);
        for (std::string w; v.size() < count && words >> w;) {
            float x = 0.0f;
            // Words that read as infinity or not-a-number are refused too, as they would spoil the
            // minimum, maximum and mean.
            if (!Float_Word(w, x) || !std::isfinite(x)) return false;
            v.push_back(x);
        }
    }
    return v.size() == count;
}

std::string At_Line(const std::string& file, int line) {
    return " (" + file + ", line " + std::to_string(line) + ")";
}

bool Write_Map_File(Jorren_State& s, const Fourier::Binary_Map_Header& h, const std::vector<float>& rho) {
    LTCX_Files::Output_File out(LTCX_Files::To_Path(s.map.bin_name));
    // The order matters: Commit is reached only if the stream opened and the whole map was
    // written.
    if (!out || !Fourier::Write_Binary_Map_Stream(out.Stream(), h, rho, nullptr) || !out.Commit()) {
        Show_Error_Message(s, "Opening the Binary File");
        return false;
    }
    return true;
}

}  // namespace

// Converts and does not load: the result is a binary map under m.bin_name, which the caller must
// have set and then reads with Read_Binary_Map_File. The text is opened twice, first by the
// structure reader for cell, space group and atoms, then here for grid and density.
bool Read_Density_Map(Jorren_State& s) {
    Fourier_Map& m = s.map;
    const std::string& file = m.map_file_name;
    const std::string given = Given_Name(s, file);
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    // Resets the reader's error state, so the test after the call speaks of this file alone.
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Readn_set_Xtal_Structure(file, cell, spg, atoms, "LCF");
    if (LTCX_Structure_Files::ERR_Files) {
        Show_Error_Message(s, Trimmed(LTCX_Structure_Files::ERR_Files_Mess));
        return false;
    }
    std::ifstream in(LTCX_Files::To_Path(file));
    if (!in) {
        Show_Error_Message(s, "Opening the Ascii File (" + given + ")");
        return false;
    }
    std::string line;
    int line_no = 0;
    std::string title;
    // The first line is passed over; the second is the title.
    if (LTCX_Lines::Get_Line(in, line)) ++line_no;
    if (LTCX_Lines::Get_Line(in, line)) {
        ++line_no;
        title = std::string(Trimmed(Clean(line)));
    }
    bool grid_found = false;
    while (LTCX_Lines::Get_Line(in, line)) {
        ++line_no;
        const std::string cleaned = Clean(line);
        const std::string_view st = Stripped(cleaned);
        // Leading blanks are allowed before GRID. The rest of that line is kept, because the grid
        // numbers follow the keyword directly.
        if (st.substr(0, 4) == "GRID") {
            grid_found = true;
            line = std::string(st.substr(4));
            break;
        }
    }
    if (!grid_found) {
        Show_Error_Message(s, "Opening the Ascii File in MAP format (no GRID line)" + At_Line(given, line_no));
        return false;
    }
    std::istringstream gw(Clean(line));
    // All nine numbers must be there, but only the first three, the points along each axis, are
    // used below.
    std::array<long, 9> g{};
    int got = 0;
    for (std::string w; got < 9 && gw >> w; ++got) {
        long v = 0;
        // A bad word stops the loop before got is raised, so the count stays under nine and the
        // error follows.
        if (!Int_Word(w, v) || v < -(1L << 30) || v > (1L << 30)) break;
        g[std::size_t(got)] = v;
    }
    if (got < 9) {
        Show_Error_Message(s, "Opening the Ascii File in MAP format (Grid Dimensions)" + At_Line(given, line_no));
        return false;
    }
    // The bound of 2^20 per axis is tested before the product is formed: it keeps that at 2^60 or
    // less, which fits a 64-bit long.
    if (g[0] <= 0 || g[1] <= 0 || g[2] <= 0 || g[0] > (1L << 20) || g[1] > (1L << 20) || g[2] > (1L << 20) ||
        g[0] * g[1] * g[2] > (1L << 30)) {
        Show_Error_Message(s, "Opening the Ascii File in MAP format (Grid Dimensions)" + At_Line(given, line_no));
        return false;
    }
    // The keyword must start in the first column of the very next line. The counter has not moved
    // yet, hence line_no + 1 in the message.
    if (!LTCX_Lines::Get_Line(in, line) || Clean(line).substr(0, 11) != "DENSITY_MAP") {
        Show_Error_Message(s, "Keyword DENSITY_MAP not provided!" + At_Line(given, line_no + 1));
        return false;
    }
    ++line_no;
    const int nx = int(g[0]), ny = int(g[1]), nz = int(g[2]);
    std::vector<float> rho;
    if (!Read_Values(in, rho, std::size_t(nx) * std::size_t(ny) * std::size_t(nz), line_no)) {
        Show_Error_Message(s, "Error reading the Ascii File in MAP format (data)" + At_Line(given, line_no));
        return false;
    }
    // Up to this point only local variables were filled, so a faulty file has not touched these
    // fields. A converted map has no input or reflections file behind it, and both names are
    // emptied.
    m.input_name.clear();
    m.reflections_file.clear();
    m.synthesis = 1;
    m.f000_value = 0.0f;
    m.scale = 1.0f;
    m.title = title;
    Fourier::Binary_Map_Header h;
    h.title = title;
    h.release = std::string(Version);
    h.cell = cell;
    h.spg = spg;
    h.atoms = atoms;
    // Stored in the header because Read_Binary_Map_File takes the document's binary name back from
    // there.
    h.binary_name = m.bin_name;
    h.atom_name = m.atoms_file;
    h.columns = m.columns;
    h.list_state = m.list_mode;
    h.dmin = m.dist_min;
    h.dmax = m.dist_max;
    h.angle_limit = m.angle_dist_max;
    h.f000 = 0.0f;
    h.scale = 1.0f;
    h.kind = 1;
    h.smin = m.s_min;
    h.smax = m.s_max;
    h.sigma_factor = m.sigma_cut;
    // With zero peaks the later read takes the header's atoms instead of the merged list.
    h.npeaks = 0;
    h.ngrid = {nx, ny, nz};
    if (!LTCX_Maps_Calculations::Map_Statistics(rho, h.ngrid, h.rho_max, h.rho_min, h.average, h.sigma)) {
        Show_Error_Message(s, Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
        return false;
    }
    // A converted map covers one whole cell, and a step is one cell divided by the points: 50
    // points give 0.02.
    h.limits = {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    h.steps = {1.0f / float(nx), 1.0f / float(ny), 1.0f / float(nz)};
    return Write_Map_File(s, h, rho);
}

// Writes the layer now in view as title, cell and lines of two coordinates and a value, the layout
// Read_Ascii_Map reads back. Without a plotted map it returns false and shows no message.
bool Write_Ascii_Section(Jorren_State& s) {
    const Fourier_Map& m = s.map;
    const Plot_State& p = s.plot;
    if (m.plot_map.empty()) return false;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(m.map_file_name));
    if (!out) {
        Show_Error_Message(s, "Opening the Ascii File: " + out.Path_And_Reason());
        return false;
    }
    using LTCX_Format::Fmt_F;
    std::ostream& o = out.Stream();
    o << m.title << '\n' << "CELL ";
    for (int a = 0; a < 3; ++a) o << LTCX_Format::Fmt_F_Wide(m.cell.lengths[a], 12, 5);
    for (int a = 0; a < 3; ++a) o << LTCX_Format::Fmt_F_Wide(m.cell.angles[a], 12, 5);
    o << '\n';
    const int mx = m.nx + 1, my = m.ny + 1, mz = m.nz + 1;
    // Indices count from 1 and x runs fastest. With mx = 3 and my = 4, at(2, 1, 1) is element 1,
    // at(1, 2, 1) element 3 and at(1, 1, 2) element 12. The layer numbers must therefore lie
    // between 1 and the size of their axis.
    auto at = [&](int i, int j, int k) { return m.plot_map[std::size_t(i - 1 + mx * (j - 1 + my * (k - 1)))]; };
    // Axes of the section by view direction: (x, y) at layer z, (y, z) at x, (z, x) at y.
    const int d = p.view_direction;
    const int ni = d == 1 ? mx : d == 2 ? my : mz;
    const int nj = d == 1 ? my : d == 2 ? mz : mx;
    // Picks the axes whose limits and steps give the two printed coordinates; they must match the
    // sizes ni and nj chosen above for the same direction.
    const int hor = d == 1 ? 0 : d == 2 ? 1 : 2, ver = d == 1 ? 1 : d == 2 ? 2 : 0;
    for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j) {
            // In the third view i counts along z and j along x, which is why they change places in
            // the call.
            const float v = d == 1 ? at(i, j, p.layer_z) : d == 2 ? at(p.layer_x, i, j) : at(j, p.layer_y, i);
            // A coordinate is the lower limit plus whole steps: from 0 with step 0.02, i = 11
            // prints 0.2000.
            o << Fmt_F(p.limit_min[std::size_t(hor)] + float(i - 1) * p.limit_step[std::size_t(hor)], 10, 4)
              << Fmt_F(p.limit_min[std::size_t(ver)] + float(j - 1) * p.limit_step[std::size_t(ver)], 10, 4) << "   "
              << Fmt_F(v, 15, 3) << '\n';
        }
    // The file counts as written only after Commit succeeds, so its failure is reported like a
    // failed open.
    if (!out.Commit()) {
        Show_Error_Message(s, "Opening the Ascii File: " + out.Path_And_Reason());
        return false;
    }
    return true;
}

// Reads a section back and recovers its grid from the points, since the text holds no sizes. The
// document is changed only after all lines have been read and the grid has been found regular.
bool Read_Ascii_Map(Jorren_State& s) {
    Fourier_Map& m = s.map;
    const std::string& file = m.map_file_name;
    const std::string given = Given_Name(s, file);
    std::ifstream in(LTCX_Files::To_Path(file));
    if (!in) {
        Show_Error_Message(s, "Opening the Ascii File (" + given + ")");
        return false;
    }
    std::string line;
    int line_no = 0;
    // Takes line_no by reference, so the message names the line reached at the time of the call.
    // It returns false to let callers report and leave in one statement.
    auto fail = [&](std::string_view what) {
        Show_Error_Message(s, std::string(what) + At_Line(given, line_no));
        return false;
    };
    if (!LTCX_Lines::Get_Line(in, line)) return fail("Error reading the Ascii File (title)");
    ++line_no;
    const std::string title(Trimmed(Clean(line)));
    if (!LTCX_Lines::Get_Line(in, line)) return fail("Error reading the Ascii File (CELL)");
    ++line_no;
    std::string cl = Clean(line);
    if (Stripped(cl).substr(0, 4) != "CELL") return fail("Error reading the Ascii File (CELL)");
    std::vector<float> c;
    {
        std::istringstream one(std::string(Stripped(cl).substr(4)));
        // The values come from a line already counted, so the count made by Read_Values is thrown
        // away.
        int dummy = 0;
        if (!Read_Values(one, c, 6, dummy)) return fail("Error reading the Ascii File (CELL)");
    }
    LTCX_Crystal_Metrics::Cell_Type cell;
    // Written as a negated comparison so that a volume that is not a number is refused as well.
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell) ||
        !(cell.volume > 0.0f))
        return fail("Error reading the Ascii File (CELL)");
    // Lines "u v value" with u the outer index: count the points of the first u.
    std::vector<std::array<float, 3>> pts;
    while (LTCX_Lines::Get_Line(in, line)) {
        ++line_no;
        const std::string t = Clean(line);
        if (Stripped(t).empty()) continue;
        std::istringstream w(t);
        std::vector<float> v;
        int dummy = 0;
        if (!Read_Values(w, v, 3, dummy)) return fail("Error reading the Ascii File (data)");
        pts.push_back({v[0], v[1], v[2]});
        // Bounds the memory a long file can claim: 2^24 is 16777216 points.
        if (pts.size() > (1u << 24)) return fail("Error reading the Ascii File (too many points)");
    }
    if (pts.size() < 4) return fail("Error reading the Ascii File (data)");
    // Points of the first row share their first number, so the run of equal values gives the row
    // length. 231 points whose first 21 agree make nj = 21 and ni = 11. Exact comparison works
    // because equal text reads as equal numbers. A rest in the division, or fewer than two rows or
    // columns, is refused.
    std::size_t nj = 1;
    while (nj < pts.size() && pts[nj][0] == pts[0][0]) ++nj;
    if (nj < 2 || pts.size() % nj != 0 || pts.size() / nj < 2) return fail("Error reading the Ascii File (data)");
    const std::size_t ni = pts.size() / nj;
    // The section holds its closing row and column; the map is the rest.
    m.title = title;
    m.cell = cell;
    // 11 by 21 points become a grid of 10 by 20. The first column is held as x and the second as
    // y, in a single layer.
    m.nx = int(ni) - 1;
    m.ny = int(nj) - 1;
    m.nz = 1;
    m.atoms = {};
    m.n_peaks = 0;
    m.input_name.clear();
    if (!Allocate_Map_Arrays(s)) return fail("Error reading the Ascii File (data)");
    // The text runs fastest in its second column and rho in x, so the indices are exchanged. With
    // nx = 10 and nj = 21, the point i = 2, j = 3 is read from pts[45] and stored in rho[32].
    for (std::size_t i = 0; i + 1 < ni; ++i)
        for (std::size_t j = 0; j + 1 < nj; ++j) m.rho[i + std::size_t(m.nx) * j] = pts[i * nj + j][2];
    const LTCX_Math::Vec3<int> ngrid{m.nx, m.ny, m.nz};
    LTCX_Maps_Calculations::Map_Statistics(m.rho, ngrid, m.rho_max, m.rho_min, m.rho_mean, m.rho_sigma);
    const float u0 = pts[0][0], v0 = pts[0][1];
    // Steps come from the first two rows and the first two points; all later points are taken to
    // be evenly spaced.
    const float du = pts[nj][0] - u0, dv = pts[1][1] - v0;
    s.plot.limit_min = {u0, v0, 0.0f};
    s.plot.limit_max = {u0 + du * float(m.nx), v0 + dv * float(m.ny), 1.0f};
    s.plot.limit_step = {du, dv, 1.0f};
    // The plotted map is the section as written, the layer repeated above it.
    const std::size_t mx = ni, my = nj;
    // Two layers, because a plotted map has nz + 1 of them and nz is 1 here. The second starts mx
    // * my values after the first.
    m.plot_map.assign(mx * my * 2, 0.0f);
    for (std::size_t i = 0; i < ni; ++i)
        for (std::size_t j = 0; j < nj; ++j) m.plot_map[i + mx * j] = m.plot_map[i + mx * (j + my)] = pts[i * nj + j][2];
    const auto [lo, hi] = std::minmax_element(m.plot_map.begin(), m.plot_map.end());
    m.plot_map_min = *lo;
    m.plot_map_max = *hi;
    m.map_loaded = true;
    return true;
}

// Brings each kind of document to a loaded map: an input file is run first, an LCF map is
// converted, and both then go through the binary reader like a binary file; the text section is
// read directly. Menus are opened only at the end, so any failure leaves them as they were.
bool Load_Map_Results(Jorren_State& s) {
    Fourier_Map& m = s.map;
    Session_State& ss = s.session;
    switch (ss.file_kind) {
        case Kind_Input:
            Run_Fourier(s);
            // Both are needed: a run can end without an error and still have produced no map.
            if (ss.error_flag || !ss.calculations_done) return false;
            m.bin_name = Replace_Extension(m.input_name, "bin");
            break;
        case Kind_Binary:
            break;
        case Kind_Text_Map:
            // The reset precedes the read, which puts the file's own limits into the plot state;
            // afterwards it would discard them. The binary branch below keeps the same order.
            Reset_Plot_State(s);
            if (!Read_Ascii_Map(s)) return false;
            break;
        case Kind_LCF_Map:
            // Set before the conversion, as Read_Density_Map writes to this name and the binary
            // reader then opens it.
            m.bin_name = Replace_Extension(m.map_file_name, "bin");
            if (!Read_Density_Map(s)) return false;
            break;
        default:
            return false;
    }
    if (ss.file_kind != Kind_Text_Map) {
        Reset_Plot_State(s);
        if (!Read_Binary_Map_File(s, m.bin_name)) return false;
    }
    LTCX_UI::Kit& k = s.kit;
    k.Set_Menu_Enabled(Cmd_Fourier_Program, ss.file_kind != Kind_Input);
    k.Set_Menu_Enabled(Cmd_Plot, true);
    Enable_Edit_And_Calculations(s, true);
    k.Set_Menu_Enabled(Cmd_Save, true);
    k.Set_Menu_Enabled(Cmd_Print_File, true);
    return true;
}

}  // namespace Jorren
