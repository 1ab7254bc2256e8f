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

bool Atoms_On_Distinct_Places(std::span<const Atom_Type> atoms, std::span<const int> lines, const Cell_Type& cell,
                              const Space_Group_Type& spg, std::string_view file_name) {
    using LTCX_Math::Vec3;
    const std::size_t n = atoms.size();
    if (n < 2) return true;
    const int nops = std::min<int>(std::max(spg.Multiplicity, 1), int(spg.SymOp.size()));
    const float multip = float(std::max(spg.Multiplicity, 1));
    // Every image of every atom in a grid of boxes across each family of
    // planes, so that an atom is compared with the images in its box and
    // the 26 around it only. The boxes are counted out into one array
    // (images in atom order within a box), so that finding a box costs one
    // look-up, and their width follows the density of images (about one a
    // box, between 0.05 and 1 A, far above the tolerance of an image), so
    // that large structures stay linear however densely they are packed. A
    // grid of many more boxes than images (a few atoms in a large cell) is
    // coarsened: wider boxes still hold every image within the tolerance.
    const std::size_t images = n * std::size_t(nops);
    const double volume = cell.volume > 0.0f ? double(cell.volume) : 1.0;
    const float width = float(std::clamp(std::cbrt(volume / double(images)), 0.05, 1.0));
    int side[3];
    for (int m = 0; m < 3; ++m)
        side[m] = std::clamp(int(1.0f / (width * std::max(cell.rlengths[m], 1.0e-6f))), 1, 1024);
    const auto boxes = [&] { return std::size_t(side[0]) * std::size_t(side[1]) * std::size_t(side[2]); };
    while (boxes() > 4 * images + 64) {
        int& widest = *std::max_element(side, side + 3);
        widest = std::max(1, widest / 2);
    }
    const auto reduced = [](float c) { return c - std::floor(c); };
    const auto box_of = [&](const Vec3<float>& x, int m) {
        return std::clamp(int(reduced(x[m]) * float(side[m])), 0, side[m] - 1);
    };
    const auto key = [&](int i, int j, int k) {
        const auto wrap = [](int v, int s) { return ((v % s) + s) % s; };
        return (std::size_t(wrap(i, side[0])) * std::size_t(side[1]) + std::size_t(wrap(j, side[1]))) *
                   std::size_t(side[2]) +
               std::size_t(wrap(k, side[2]));
    };
    const auto image = [&](std::size_t j, int m) {
        return m == 0 ? atoms[j].X : LTCX_Crystallographic_Symmetry::ApplySO(spg.SymOp[std::size_t(m)], atoms[j].X);
    };
    struct Entry {
        int atom;
        Vec3<float> x;
    };
    std::vector<std::size_t> box_of_image(images);
    std::vector<std::uint32_t> start(boxes() + 1, 0);
    for (std::size_t j = 0, e = 0; j < n; ++j)
        for (int m = 0; m < nops; ++m, ++e) {
            const Vec3<float> y = image(j, m);
            box_of_image[e] = key(box_of(y, 0), box_of(y, 1), box_of(y, 2));
            ++start[box_of_image[e] + 1];
        }
    for (std::size_t b = 0; b + 1 < start.size(); ++b) start[b + 1] += start[b];
    std::vector<Entry> entries(images);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t j = 0, e = 0; j < n; ++j)
            for (int m = 0; m < nops; ++m, ++e) entries[fill[box_of_image[e]]++] = {int(j), image(j, m)};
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
        const int b0 = box_of(atom.X, 0), b1 = box_of(atom.X, 1), b2 = box_of(atom.X, 2);
        // The 27 boxes around, each once (a grid of one or two boxes a side
        // wraps onto itself).
        std::array<std::size_t, 27> around;
        int na = 0;
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                for (int dk = -1; dk <= 1; ++dk) around[std::size_t(na++)] = key(b0 + di, b1 + dj, b2 + dk);
        std::sort(around.begin(), around.end());
        const auto last = std::unique(around.begin(), around.end());
        for (auto box = around.begin(); box != last; ++box)
            for (std::uint32_t e = start[*box]; e < start[*box + 1] && entries[e].atom < int(k); ++e)
                if (LTCX_Crystal_Metrics::Same_Image(cell, entries[e].x, atom.X) &&
                    Equal_No_Case(Strip(atoms[std::size_t(entries[e].atom)].Scatt_Symbol), Strip(atom.Scatt_Symbol)))
                    near.push_back(entries[e].atom);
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
