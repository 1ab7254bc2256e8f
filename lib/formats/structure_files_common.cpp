#include "formats/structure_files_common.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "crystal/distances.hpp"
#include "formats/element_tables.hpp"
#include "math/string_numbers.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "symmetry/space_group_builder.hpp"

namespace LTCX_Structure_Files::Detail {

using LTCX_Error::Set_Error;
using LTCX_Text::Trimmed;

std::string Where(std::string_view file_name, int line) {
    const std::string_view name = Strip(file_name);
    if (name.empty() && line <= 0) return {};
    std::string out = " (";
    out += name;
    if (line > 0) {
        if (!name.empty()) out += ", ";
        out += "line " + std::to_string(line);
    }
    return out + ")";
}

bool Report(std::string_view text, std::string_view file_name, int line) {
    return Set_Error(ERR_Files, ERR_Files_Mess, std::string(text) + Where(file_name, line));
}

bool Report_Too_Many_Atoms(int max_atoms, std::string_view file_name, int line) {
    return Report(" => Too many atoms: the file holds more than " + std::to_string(max_atoms) +
                      ", the most that can be taken",
                  file_name, line);
}

bool Fractional_Position(const LTCX_Math::Vec3<float>& x, std::string_view label, std::string_view file_name,
                         int line) {
    if (LTCX_Distances_Angles::Is_Fractional_Position(x)) return true;
    return Report(" Coordinates of atom " + std::string(Strip(label)) + " are no fractions of a cell (beyond " +
                      std::to_string(int(LTCX_Distances_Angles::Max_Fractional_Coordinate)) + " cells)",
                  file_name, line);
}

namespace {

// The box an image grid covers along each axis, as Image_Grid::Along
// places a reduced coordinate in it: start, width, the limits of the box
// itself within the widened one, and 1 where the place wraps (0 along an
// axis the box spans whole).
struct Box_Frame {
    float start[3], width[3], inner_low[3], inner_high[3], wrap[3];
};

// The images of x under the n operators (rows by entries, as Image_Grid
// holds them) brought into the cell, in vector lanes: y - floor(y) by the
// nearest whole number (the sum with 1.5 2^23), lowered by one where it
// lies above y; the place of each along the widened box, and where each
// lies (1: in the widened box, 3: in the box itself too, 0: beyond it).
// Coordinates are fractions of a few cells (the readers refuse others).
// Its selects are taken in vector lanes only where a comparison may be made
// ahead of its need (the exception flags are never read): the same values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif
__attribute__((target_clones("avx2", "default")))
void Box_Images(const float* __restrict rows, std::size_t n, const LTCX_Math::Vec3<float>& x, const Box_Frame& box,
                float* __restrict out, float* __restrict place, std::int32_t* __restrict where) {
    constexpr float Round = 12582912.0f;
    const float x0 = x[0], x1 = x[1], x2 = x[2];
    for (std::size_t m = 0; m < n; ++m) where[m] = 3;
    for (int i = 0; i < 3; ++i) {
        const float *a = rows + std::size_t(3 * i) * n, *b = a + n, *c = b + n, *t = rows + std::size_t(9 + i) * n;
        float *o = out + std::size_t(i) * n, *p = place + std::size_t(i) * n;
        const float start = box.start[i], width = box.width[i], low = box.inner_low[i], high = box.inner_high[i],
                    wrap = box.wrap[i];
#pragma omp simd
        for (std::size_t m = 0; m < n; ++m) {
            const float y = a[m] * x0 + b[m] * x1 + c[m] * x2 + t[m];
            const float r = (y + Round) - Round;
            const float f = r - float(r > y);
            const float v = y - f;
            float s = v - start;
            s = s + wrap * (float(s < 0.0f) - float(s >= 1.0f));
            o[m] = v;
            p[m] = s;
            const std::int32_t kept = (s >= 0.0f) & (s <= width), inside = (s >= low) & (s <= high);
            where[m] &= kept * (1 + 2 * inside);
        }
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// The images of every atom near a box of the cell that holds an
// asymmetric unit (the group's Asym_Unit), in a grid over that box widened
// by the tolerance, and one image of each atom inside the box itself: an
// image of atom j within the tolerance of an image of atom k inside the box
// lies in the widened box, in the image's grid box or one beside it. Along
// an axis the box spans whole, the grid wraps. Whether every atom has an
// image inside the box (else the box holds no asymmetric unit for it) is
// told.
class Image_Grid {
public:
    struct Image {
        int atom;
        LTCX_Math::Vec3<float> y;  // reduced into the cell
    };
    Image_Grid(std::span<const Atom_Type> atoms, const Cell_Type& cell, const Space_Group_Type& spg, bool whole_cell);
    bool Every_Atom_Inside() const { return every_atom_inside_; }
    // The first image of atom k inside the box.
    const LTCX_Math::Vec3<float>& Inside(std::size_t k) const { return inside_[k]; }
    // Calls f(image) for every image of the widened box in the grid boxes
    // within the tolerance of y (an image inside the box), by atom within
    // each grid box, up to atom `below`.
    template <class F>
    void Near(const LTCX_Math::Vec3<float>& y, int below, F&& f) const;

private:
    // The place of a reduced coordinate along axis m in the widened box
    // (0 .. width_), or -1 outside it.
    float Along(float c, int m) const {
        if (periodic_[m]) return c;
        // c and the start lie within -1 .. 1.
        float s = c - start_[m];
        s += s < 0.0f ? 1.0f : s >= 1.0f ? -1.0f : 0.0f;
        return s <= width_[m] ? s : -1.0f;
    }
    int Box(float s, int m) const { return std::clamp(int(s * scale_[m]), 0, side_[m] - 1); }
    std::size_t Key(int i, int j, int k) const {
        return (std::size_t(i) * std::size_t(side_[1]) + std::size_t(j)) * std::size_t(side_[2]) + std::size_t(k);
    }

    bool periodic_[3];
    float start_[3], width_[3], inner_[3][2], scale_[3], reach_[3];
    int side_[3];
    std::vector<std::uint32_t> start_of_box_;
    std::vector<Image> images_;
    std::vector<LTCX_Math::Vec3<float>> inside_;
    bool every_atom_inside_ = true;
};

Image_Grid::Image_Grid(std::span<const Atom_Type> atoms, const Cell_Type& cell, const Space_Group_Type& spg,
                       bool whole_cell) {
    using LTCX_Math::Vec3;
    const std::size_t n = atoms.size();
    const int nops = std::min<int>(std::max(spg.Multiplicity, 1), int(spg.SymOp.size()));
    double region = 1.0;
    for (int m = 0; m < 3; ++m) {
        float lo = spg.Asym_Unit[std::size_t(m)][0], len = spg.Asym_Unit[std::size_t(m)][1] - lo;
        if (whole_cell || !(len > 0.0f && len < 1.0f - 1.0e-6f) || !std::isfinite(lo)) lo = 0.0f, len = 1.0f;
        // The tolerance as a fraction along the axis.
        const float tol = LTCX_Crystal_Metrics::Image_Merge_Tolerance * cell.rlengths[std::size_t(m)] * 1.0001f;
        periodic_[m] = len >= 1.0f || len + 2.0f * tol >= 1.0f;
        start_[m] = periodic_[m] ? 0.0f : lo - tol;
        width_[m] = periodic_[m] ? 1.0f : len + 2.0f * tol;
        inner_[m][0] = periodic_[m] ? -1.0f : tol;
        inner_[m][1] = periodic_[m] ? 2.0f : tol + len;
        region *= width_[m];
    }
    // Every image: those of the widened box into the grid, those inside
    // the box itself listed by atom.
    // The operators by entries (rows[e * lanes + m]: entry e of operator m),
    // widened to whole vector lanes by copies of the first.
    const std::size_t no = std::size_t(nops), lanes = (no + 7) / 8 * 8;
    std::vector<float> rows(12 * lanes), images(3 * lanes), at(3 * lanes);
    std::vector<std::int32_t> where(lanes);
    for (std::size_t m = 0; m < lanes; ++m)
        for (int r = 0; r < 3; ++r) {
            const auto& op = spg.SymOp[m < no ? m : 0];
            for (int c = 0; c < 3; ++c) rows[std::size_t(3 * r + c) * lanes + m] = float(op.Rotation[r][c]);
            rows[std::size_t(9 + r) * lanes + m] = op.Translation[r];
        }
    Box_Frame frame;
    for (int m = 0; m < 3; ++m) {
        frame.start[m] = periodic_[m] ? 0.0f : start_[m];
        frame.width[m] = width_[m];
        frame.inner_low[m] = inner_[m][0];
        frame.inner_high[m] = inner_[m][1];
        frame.wrap[m] = periodic_[m] ? 0.0f : 1.0f;
    }
    std::vector<std::array<float, 3>> places;  // of each image of the grid, along the widened box
    const std::size_t expected = std::size_t(double(n) * double(no) * std::min(region * 1.25, 1.0)) + 16;
    images_.reserve(expected);
    places.reserve(expected);
    inside_.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        bool found = false;
        Box_Images(rows.data(), lanes, atoms[j].X, frame, images.data(), at.data(), where.data());
        for (std::size_t op = 0; op < no; ++op) {
            if (where[op] == 0) continue;
            const Vec3<float> y{images[op], images[lanes + op], images[2 * lanes + op]};
            images_.push_back({int(j), y});
            places.push_back({at[op], at[lanes + op], at[2 * lanes + op]});
            if (where[op] == 3 && !found) inside_[j] = y, found = true;
        }
        every_atom_inside_ = every_atom_inside_ && found;
    }
    // About one image a grid box, between 0.05 A and the box itself wide.
    const double volume = (cell.volume > 0.0f ? double(cell.volume) : 1.0) * region;
    const float width = float(std::max(std::cbrt(volume / double(std::max<std::size_t>(images_.size(), 1))), 0.05));
    for (int m = 0; m < 3; ++m)
        side_[m] = std::clamp(int(width_[m] / (width * std::max(cell.rlengths[std::size_t(m)], 1.0e-6f))), 1, 1024);
    while (std::size_t(side_[0]) * std::size_t(side_[1]) * std::size_t(side_[2]) > 4 * images_.size() + 64) {
        int& widest = *std::max_element(side_, side_ + 3);
        widest = std::max(1, widest / 2);
    }
    for (int m = 0; m < 3; ++m) {
        scale_[m] = float(side_[m]) / width_[m];
        reach_[m] = LTCX_Crystal_Metrics::Image_Merge_Tolerance * cell.rlengths[std::size_t(m)] * 1.0001f * scale_[m];
    }
    // Counted out into one array by grid box, atoms in order within each.
    const std::size_t boxes = std::size_t(side_[0]) * std::size_t(side_[1]) * std::size_t(side_[2]);
    start_of_box_.assign(boxes + 1, 0);
    std::vector<std::uint32_t> box_of(images_.size());
    for (std::size_t e = 0; e < images_.size(); ++e) {
        box_of[e] = std::uint32_t(Key(Box(places[e][0], 0), Box(places[e][1], 1), Box(places[e][2], 2)));
        ++start_of_box_[box_of[e] + 1];
    }
    for (std::size_t b = 0; b < boxes; ++b) start_of_box_[b + 1] += start_of_box_[b];
    std::vector<Image> sorted(images_.size());
    std::vector<std::uint32_t> fill(start_of_box_.begin(), start_of_box_.end() - 1);
    for (std::size_t e = 0; e < images_.size(); ++e) sorted[fill[box_of[e]]++] = images_[e];
    images_.swap(sorted);
}

template <class F>
void Image_Grid::Near(const LTCX_Math::Vec3<float>& y, int below, F&& f) const {
    int from[3], to[3], b[3];
    for (int m = 0; m < 3; ++m) {
        const float s = Along(y[m], m), u = s * scale_[m];
        b[m] = Box(s, m);
        const float at = u - float(b[m]);
        from[m] = at < reach_[m] ? -1 : 0;
        to[m] = at > 1.0f - reach_[m] ? 1 : 0;
    }
    const auto wrap = [&](int v, int m) { return v < 0 ? (periodic_[m] ? v + side_[m] : -1) : v >= side_[m] ? (periodic_[m] ? v - side_[m] : -1) : v; };
    for (int di = from[0]; di <= to[0]; ++di) {
        const int i = wrap(b[0] + di, 0);
        if (i < 0) continue;
        for (int dj = from[1]; dj <= to[1]; ++dj) {
            const int j = wrap(b[1] + dj, 1);
            if (j < 0) continue;
            for (int dk = from[2]; dk <= to[2]; ++dk) {
                const int k = wrap(b[2] + dk, 2);
                if (k < 0) continue;
                const std::size_t box = Key(i, j, k);
                for (std::uint32_t e = start_of_box_[box]; e < start_of_box_[box + 1] && images_[e].atom < below; ++e)
                    f(images_[e]);
            }
        }
    }
}

}  // namespace

bool Atoms_On_Distinct_Places(std::span<const Atom_Type> atoms, std::span<const int> lines, const Cell_Type& cell,
                              const Space_Group_Type& spg, std::string_view file_name) {
    const std::size_t n = atoms.size();
    if (n < 2) return true;
    const float multip = float(std::max(spg.Multiplicity, 1));
    // The operators are isometries of the cell: atom k stands within the
    // tolerance of an image of atom j when an image of k inside the box of
    // an asymmetric unit stands as near an image of j. A group whose box
    // leaves an atom without an image in it is searched over the whole cell.
    Image_Grid grid(atoms, cell, spg, false);
    if (!grid.Every_Atom_Inside()) grid = Image_Grid(atoms, cell, spg, true);
    // An atom's species: its scattering symbol without blanks, in any case.
    std::vector<int> species(n);
    {
        std::vector<std::string> names;
        for (std::size_t j = 0; j < n; ++j) {
            const std::string_view s = Strip(atoms[j].Scatt_Symbol);
            std::size_t k = 0;
            while (k < names.size() && !Equal_No_Case(names[k], s)) ++k;
            if (k == names.size()) names.emplace_back(s);
            species[j] = int(k);
        }
    }
    // A file whose occupancies are relative (Pairwell's: in proportion to
    // the site multiplicities, any scale) has atoms beyond a whole site of
    // their own: its fullest site is taken as whole. In units of the general
    // position no atom exceeds its site and the scale is 1.
    double site_scale = -1.0;
    const auto scale = [&] {
        if (site_scale < 0.0) {
            site_scale = 1.0;
            for (const Atom_Type& a : atoms) {
                const int m = a.Mult > 0 ? a.Mult : LTCX_Crystallographic_Symmetry::Get_Multip_Pos(a.X, spg);
                if (m > 0 && std::isfinite(a.Occ)) site_scale = std::max(site_scale, double(a.Occ) * multip / m);
            }
        }
        return site_scale;
    };
    std::vector<int> near;
    for (std::size_t k = 1; k < n; ++k) {
        const Atom_Type& atom = atoms[k];
        near.clear();
        // One image of k in the box: an image of j near k has its image as
        // near that one.
        const LTCX_Math::Vec3<float>& mine = grid.Inside(k);
        grid.Near(mine, int(k), [&](const Image_Grid::Image& other) {
            if (species[std::size_t(other.atom)] == species[k] && LTCX_Crystal_Metrics::Same_Image(cell, other.y, mine))
                near.push_back(other.atom);
        });
        if (near.empty()) continue;
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        // Occupancies in units of the general position: the whole site is
        // its multiplicity over the general one (times the scale of a file
        // of relative occupancies).
        const int mult = atom.Mult > 0 ? atom.Mult : LTCX_Crystallographic_Symmetry::Get_Multip_Pos(atom.X, spg);
        double filled = atom.Occ;
        for (int j : near) filled += atoms[std::size_t(j)].Occ;
        if (filled <= double(mult) / multip * scale() * 1.01) continue;
        const std::size_t first = std::size_t(near.front());
        const int first_line = first < lines.size() ? lines[first] : 0;
        return Report(" The atom " + std::string(Strip(atom.Label)) + " stands on the place of atom " +
                          std::string(Strip(atoms[first].Label)) + " of the same species" +
                          (first_line > 0 ? " (line " + std::to_string(first_line) + ")" : std::string()) +
                          " and fills it beyond the whole site: an atom written twice is no structure",
                      file_name, k < lines.size() ? lines[k] : 0);
    }
    return true;
}

bool Cell_Length_In_Range(float length, std::string_view name, std::string_view file_name, int line) {
    if (length >= Min_Cell_Length && length <= Max_Cell_Length) return true;
    return Report(" Bad cell parameters: the cell length " + std::string(name) +
                      " must lie between 0.1 and 10000 angstroms",
                  file_name, line);
}

bool Atom_Values_In_Range(const Atom_Type& atom, std::string_view file_name, int line) {
    const std::string label(Strip(atom.Label));
    if (!(std::fabs(atom.Biso) <= Max_Biso))
        return Report(" The Biso of atom " + label + " must lie within +/-1000 A^2", file_name, line);
    if (!(std::fabs(atom.Occ) <= Max_Atom_Value))
        return Report(" The occupancy of atom " + label + " must lie within +/-1000", file_name, line);
    if (!(std::fabs(atom.Moment) <= Max_Atom_Value) || !(std::fabs(atom.Charge) <= Max_Atom_Value))
        return Report(" The moment and charge of atom " + label + " must lie within +/-1000", file_name, line);
    return true;
}

namespace {
inline bool Blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string_view Strip(std::string_view line) {
    std::size_t i = 0, n = line.size();
    while (i < n && (Blank(line[i]) || line[i] == '\r')) ++i;
    while (n > i && (Blank(line[n - 1]) || line[n - 1] == '\r')) --n;
    return line.substr(i, n - i);
}

std::string_view First_Word(std::string_view line, std::string_view* rest) {
    line = Strip(line);
    std::size_t j = 0;
    while (j < line.size() && !Blank(line[j])) ++j;
    if (rest) *rest = Strip(line.substr(j));
    return line.substr(0, j);
}

void Split_Words(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && (Blank(line[i]) || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && !Blank(line[j]) && line[j] != '\r') ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
}

std::string Chem_Symbol_Of(std::string_view word) { return LTCX_Element_Tables::Leading_Element(Strip(word)); }

std::string Check_Label_Element(std::string_view label, std::string& element, std::string_view formula) {
    const std::string_view l = Strip(label);
    const auto small = [](char c) { return c >= 'a' && c <= 'z'; };
    if (element.empty() || l.size() <= element.size() || !small(l[element.size()])) return {};
    bool any = false, oxygen = false;
    for (std::size_t i = 0; i < formula.size();) {
        // Each word of the formula begins with its element: "Fe", "O2.25", "Cl.5", "(O".
        while (i < formula.size() && (formula[i] == ' ' || formula[i] == '\t' || formula[i] == '(')) ++i;
        std::size_t j = i;
        while (j < formula.size() && formula[j] != ' ' && formula[j] != '\t') ++j;
        if (j > i && formula[i] >= 'A' && formula[i] <= 'Z') {
            const std::size_t n = j > i + 1 && small(formula[i + 1]) ? 2 : 1;
            if (formula.substr(i, n) == element) return {};
            if (formula.substr(i, n) == "O") oxygen = true;
            any = true;
        }
        i = j;
    }
    if (!any) return {};
    if (element == "W" && oxygen && l[1] == 'a') {  // "Wat", "Wa1": water
        element = "O";
        return {};
    }
    return "the label " + std::string(l) + " (and no _atom_site_type_symbol) reads as " + element +
           ", which the formula '" + std::string(Strip(formula)) +
           "' does not hold: the atom's _atom_site_type_symbol names its element";
}

namespace {
// GetNum_Std and GetNum split on blanks only: tabs become blanks.
std::string_view Detabbed(std::string_view text, std::string& buffer) {
    if (text.find('\t') == std::string_view::npos) return text;
    buffer.assign(text);
    for (char& c : buffer)
        if (c == '\t') c = ' ';
    return buffer;
}
}  // namespace

int Numbers_Std(std::string_view text, std::span<float> values, std::span<float> sigmas) {
    thread_local std::string buffer;
    int count = 0;
    LTCX_String_Utilities::GetNum_Std(Detabbed(text, buffer), values, sigmas, count);
    return count;
}

int Numbers(std::string_view text, std::span<float> values, std::span<int> ints) {
    thread_local std::string buffer;
    int count = 0;
    LTCX_String_Utilities::GetNum(Detabbed(text, buffer), values, ints, count);
    return count;
}

bool One_Value_Std(std::string_view word, float& value, float& sigma) {
    float v[2], s[2];
    int count = 0;
    LTCX_String_Utilities::GetNum_Std(word, v, s, count);
    if (count != 1 || LTCX_String_Utilities::ERR_String || !std::isfinite(v[0]) || !std::isfinite(s[0]))
        return false;
    value = v[0];
    sigma = s[0];
    return true;
}

bool Build_Cell(const LTCX_Math::Vec3<float>& lengths, const LTCX_Math::Vec3<float>& angles,
                std::optional<char> frame, const LTCX_Math::Vec3<float>* length_sigmas,
                const LTCX_Math::Vec3<float>* angle_sigmas, Cell_Type& cell, std::string_view file_name,
                int line) {
    for (int i = 0; i < 3; ++i) {
        if (!(lengths[i] > 0.0f) || !std::isfinite(lengths[i]))
            return Report(" Bad cell parameters: cell lengths must be positive", file_name, line);
        if (!Cell_Length_In_Range(lengths[i], std::string(1, "abc"[i]), file_name, line)) return false;
        if (!(angles[i] >= 0.0f && angles[i] < 180.0f))
            return Report(" Bad cell parameters: cell angles must lie between 0 and 180 degrees", file_name,
                          line);
    }
    LTCX_Crystal_Metrics::Init_Err_Crys();
    const bool ok =
        LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, cell, frame, length_sigmas, angle_sigmas);
    if (!ok || LTCX_Crystal_Metrics::ERR_Crys)
        return Report(Trimmed(LTCX_Crystal_Metrics::ERR_Crys_Mess), file_name, line);
    if (!(cell.volume > 0.0f) || !std::isfinite(cell.volume))
        return Report(" Bad cell parameters: the angles give no cell volume", file_name, line);
    return true;
}

bool Build_Group(std::string_view symbol, Space_Group_Type& spg, std::span<const std::string> gens,
                 int n_gens, std::string_view mode, std::string_view file_name, int line) {
    namespace Sym = LTCX_Crystallographic_Symmetry;
    if (mode.empty())
        Sym::Set_SpaceGroup(symbol, spg);
    else
        Sym::Set_SpaceGroup(symbol, spg, gens, n_gens, mode);
    if (Sym::ERR_Symm || spg.Multiplicity < 1) {
        std::string text =
            Sym::ERR_Symm ? std::string(Trimmed(Sym::ERR_Symm_Mess)) : " Space group not built";
        if (!Strip(symbol).empty()) text += " [" + std::string(Strip(symbol)) + "]";
        return Report(text, file_name, line);
    }
    return true;
}

bool Cell_Allowed_By_Group(const Cell_Type& cell, const Space_Group_Type& spg, std::string_view file_name, int line) {
    constexpr double rad = 0.017453292519943295;
    const double l[3] = {cell.lengths[0], cell.lengths[1], cell.lengths[2]};
    const double c[3] = {std::cos(cell.angles[0] * rad), std::cos(cell.angles[1] * rad), std::cos(cell.angles[2] * rad)};
    const double g[3][3] = {{l[0] * l[0], l[0] * l[1] * c[2], l[0] * l[2] * c[1]},
                            {l[0] * l[1] * c[2], l[1] * l[1], l[1] * l[2] * c[0]},
                            {l[0] * l[2] * c[1], l[1] * l[2] * c[0], l[2] * l[2]}};
    const double tolerance = 0.01 * std::max({g[0][0], g[1][1], g[2][2]});
    for (const auto& op : spg.SymOp) {
        const auto& r = op.Rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) {
                double m = 0.0;  // (R^T G R)_ij
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) m += double(r[p][i]) * g[p][q] * double(r[q][j]);
                if (std::fabs(m - g[i][j]) > tolerance) {
                    char text[120];
                    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.3f %.3f %.3f", double(cell.lengths[0]),
                                  double(cell.lengths[1]), double(cell.lengths[2]), double(cell.angles[0]),
                                  double(cell.angles[1]), double(cell.angles[2]));
                    std::string_view symbol = Trimmed(spg.HM_Symbol);
                    if (symbol.empty() || Equal_No_Case(symbol, "Unknown")) symbol = Trimmed(spg.Hall_Symbol);
                    const std::string group = symbol.empty() || Equal_No_Case(symbol, "Unknown")
                                                  ? std::string("of the file's operators")
                                                  : std::string(symbol);
                    return Report(" The cell " + std::string(text) + " is not a cell of the group " + group + " (" +
                                      std::string(Trimmed(spg.Crystal_System)) +
                                      "): its operators do not keep the cell's metric",
                                  file_name, line);
                }
            }
    }
    return true;
}

bool Build_Group_In_Cell(std::string_view symbol, const Cell_Type& cell, Space_Group_Type& spg,
                         std::string_view file_name, int line) {
    std::string resolved, why;
    if (!LTCX_Crystallographic_Symmetry::Symbol_For_Cell(symbol, cell.lengths, cell.angles, resolved, why))
        return Report(why, file_name, line);
    return Build_Group(resolved, spg, {}, 0, {}, file_name, line);
}

bool LCF_Phase_Range(std::span<const std::string> lines, int nlines, int iphase, std::string_view file_name,
                     int& first, int& last) {
    nlines = std::min<int>(nlines, int(lines.size()));
    if (nlines <= 0) return Report(" The LCF file holds no lines", file_name, 0);
    // Phase k runs from its PHASE_ line to the next one, both included.
    std::vector<int> starts;
    for (int i = 1; i <= nlines; ++i)
        if (Starts_No_Case(Strip(lines[std::size_t(i - 1)]), "phase_")) starts.push_back(i);
    const int n_phases = starts.empty() ? 1 : int(starts.size());
    if (iphase < 1 || iphase > n_phases)
        return Report(" Phase " + std::to_string(iphase) + " asked for, but the file holds " +
                          std::to_string(n_phases) + (n_phases == 1 ? " phase" : " phases"),
                      file_name, 0);
    first = starts.empty() ? 1 : starts[std::size_t(iphase - 1)];
    last = starts.empty() || iphase == n_phases ? nlines : starts[std::size_t(iphase)];
    return true;
}

bool Read_Located_File(std::string_view filename, File_Lines_Type& file) {
    const std::string name(Trimmed(filename));
    Get_File_Lines(name, file);
    if (!ERR_Files) return true;
    Init_Err_Files();
    return Set_Error(ERR_Files, ERR_Files_Mess, "No lines were readen for " + name + " !!");
}

void Aniso_To_Betas(Atom_Type& atom, const Cell_Type& cell) {
    using LTCX_Crystal_Metrics::Convert_B_Betas;
    using LTCX_Crystal_Metrics::Convert_U_Betas;
    if (atom.Aniso_Kind == "u_ij") {
        atom.Aniso = Convert_U_Betas(atom.Aniso, cell);
        atom.Aniso_Sigma = Convert_U_Betas(atom.Aniso_Sigma, cell);
    } else if (atom.Aniso_Kind == "b_ij") {
        atom.Aniso = Convert_B_Betas(atom.Aniso, cell);
        atom.Aniso_Sigma = Convert_B_Betas(atom.Aniso_Sigma, cell);
    }
    atom.Aniso_Kind = "beta";
}

}  // namespace LTCX_Structure_Files::Detail
