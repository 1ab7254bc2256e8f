// Writes the files of the structure writers for the comparisons with
// independent CIF and SHELX readers, with structures.json describing what
// was written (cell, sites with site occupancies and U, operators).
//   writer_dump DIR
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "symmetry/orbits.hpp"

#include "crystal/distances.hpp"
#include "formats/grid_export.hpp"
#include "formats/structure_writers.hpp"
#include "writer_structures.hpp"

using namespace LTCX_Structure_Files;

namespace {

// Nine significant digits are enough to get any float back exactly: 0.1f is written as
// 0.100000001, where the stream's default of six digits would give 0.1 and lose the difference.
std::string Num(double v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// Takes any type with size() and an index, so cells, positions and tensors share it. An empty
// container gives "[]".
template <class T> std::string List(const T& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + Num(v[i]);
    return out + "]";
}

}  // namespace

// Each section writes its files to DIR and adds a matching entry to one JSON string, which goes to
// disk at the very end. A run stopped by a reported error therefore returns 1 without writing
// structures.json. DIR must exist beforehand, as nothing here creates it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: writer_dump DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    // The JSON is joined by hand with no escaping, so names, groups and operators put into it must
    // hold no quote or backslash.
    std::string json = "{\"structures\": [";
    // Puts a comma before every entry but the first; it has to be set to true again before each
    // later list that uses it.
    bool first = true;
    for (const auto& s : Writer_Structures::All()) {
        Write_CIF_Template(dir + "/" + s.name + ".cif", 2, s.name, s.cell, s.spg, s.atoms);
        // The kind 0 and 1 files get no entry in the JSON; a reader has to find them by the _k0
        // and _k1 in their names.
        if (s.name == "triclinic" || s.name == "monoclinic")
            for (int kind : {0, 1})
                Write_CIF_Template(dir + "/" + s.name + "_k" + std::to_string(kind) + ".cif", kind, s.name, s.cell,
                                   s.spg, s.atoms);
        // The geometry text goes into a CIF of its own for the readers.
        std::ostringstream geom;
        // A data_ line has to come before any CIF item, so it goes into the stream ahead of the
        // geometry text.
        geom << "data_geometry_" << s.name << "\n";
        LTCX_Distances_Angles::Restraint_Options o;
        // The options hold a pointer to the local stream, which must stay alive until the call
        // below has filled it.
        o.Cif = &geom;
        LTCX_Distances_Angles::Calc_Distances_Angles_Sigma(3.2f, 3.2f, s.cell, s.spg, s.atoms, nullptr, o);
        std::ofstream(dir + "/geom_" + s.name + ".cif") << geom.str();
        if (ERR_Files) {
            std::cerr << ERR_Files_Mess << "\n";
            return 1;
        }
        json += std::string(first ? "" : ",") + "\n {\"name\": \"" + s.name + "\", \"cell\": " + List(s.cell.lengths) +
                ", \"angles\": " + List(s.cell.angles) + ", \"multip\": " + std::to_string(s.spg.Multiplicity) +
                ", \"sites\": [";
        for (std::size_t k = 0; k < s.sites.size(); ++k) {
            // Sites and atoms are parallel lists matched by index. Position, occupancy and B are
            // taken from the site description rather than from the atom handed to the writer, so
            // the comparison has the values as given.
            const auto& t = s.sites[k];
            const auto& a = s.atoms.Atom[k];
            std::array<float, 6> u{};
            bool aniso = a.Thermal_Kind == "aniso";
            // Betas depend on the cell and are converted to U first; other tensors are copied as
            // they are. An isotropic atom keeps six zeros, so "u" has meaning only when "aniso" is
            // true.
            if (aniso) u = a.Aniso_Kind == "beta" ? LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso, s.cell) : a.Aniso;
            // The divisor is 8 pi^2, which turns B into U: a B of 0.4 gives 0.005066.
            json += std::string(k ? ", " : "") + "{\"label\": \"" + t.label + "\", \"x\": " + List(t.x) +
                    ", \"occ\": " + Num(t.occ) + ", \"uiso\": " + Num(t.biso / 78.9568352087) +
                    ", \"aniso\": " + (aniso ? "true" : "false") + ", \"u\": " + List(u) + "}";
        }
        json += "]}";
        first = false;
    }
    json += "],\n \"shelx\": [";
    first = true;
    int n_shelx = 0;
    for (const char* group : {"P 21/c", "C c", "F m -3 m", "I a -3", "R -3 c"}) {
        // This monoclinic cell suits the first two groups. The next two lines replace it with a
        // hexagonal or cubic one before anything is written, since the lengths and angles must
        // agree with the group's symmetry.
        auto s = Writer_Structures::Build({"s", group, {7.1f, 8.2f, 9.3f}, {90, 101.5f, 90}, {}, {}, {}});
        if (std::string(group) == "R -3 c") LTCX_Crystal_Metrics::Set_Crystal_Cell({4.76f, 4.76f, 12.99f}, {90, 90, 120}, s.cell);
        if (group[0] == 'F' || group[0] == 'I') LTCX_Crystal_Metrics::Set_Crystal_Cell({6.1f, 6.1f, 6.1f}, {90, 90, 90}, s.cell);
        // Files are numbered because group symbols hold blanks and slashes; the "group" entry in
        // the JSON tells which is which.
        const std::string file = "shelx_" + std::to_string(n_shelx++) + ".ins";
        Write_SHELX_Template(dir + "/" + file, 0, group, 0.71073f, 4, s.cell, s.spg, s.atoms);
        if (ERR_Files) {
            std::cerr << ERR_Files_Mess << "\n";
            return 1;
        }
        json += std::string(first ? "" : ",") + "\n {\"file\": \"" + file + "\", \"group\": \"" + group +
                "\", \"cell\": " + List(s.cell.lengths) + ", \"angles\": " + List(s.cell.angles) + ", \"ops\": [";
        for (int k = 0; k < s.spg.Multiplicity; ++k)
            json += std::string(k ? ", " : "") + "\"" + s.spg.SymopSymb[std::size_t(k)] + "\"";
        json += "]}";
        first = false;
    }
    // Groups of two origins and of hexagonal axes, written as CIF: a reader
    // must find the setting the coordinates refer to.
    json += "],\n \"settings\": [";
    first = true;
    {
        using V = LTCX_Math::Vec3<float>;
        const V z{};
        // The two diamond entries are one structure in two settings: Si at 1/8 1/8 1/8 with one
        // origin is Si at 0 0 0 with the other. A reader that takes the wrong origin finds 16
        // atoms in the cell instead of 8.
        const std::vector<Writer_Structures::Structure> settings = {
            Writer_Structures::Build({"diamond", "F d -3 m", {5.4307f, 5.4307f, 5.4307f}, {90, 90, 90}, z, z,
                                      {{"Si1", "Si", {0.125f, 0.125f, 0.125f}, z, 1.0f, 0.0f, 0.4f, "none", {}, {}}}}),
            Writer_Structures::Build({"diamond_o1", "F d -3 m:1", {5.4307f, 5.4307f, 5.4307f}, {90, 90, 90}, z, z,
                                      {{"Si1", "Si", z, z, 1.0f, 0.0f, 0.4f, "none", {}, {}}}}),
            Writer_Structures::Build({"corundum", "R -3 c", {4.759f, 4.759f, 12.991f}, {90, 90, 120}, z, z,
                                      {{"Al1", "Al", {0.0f, 0.0f, 0.3523f}, z, 1.0f, 0.0f, 0.3f, "none", {}, {}},
                                       {"O1", "O", {0.3064f, 0.0f, 0.25f}, z, 1.0f, 0.0f, 0.35f, "none", {}, {}}}}),
            Writer_Structures::Build({"nmm", "P 4/n m m", {4.0f, 4.0f, 6.0f}, {90, 90, 90}, z, z,
                                      {{"Fe1", "Fe", {0.75f, 0.25f, 0.0f}, z, 1.0f, 0.0f, 0.4f, "none", {}, {}}}})};
        for (const auto& s : settings) {
            const std::string file = "setting_" + s.name + ".cif";
            Write_CIF_Template(dir + "/" + file, 2, s.name, s.cell, s.spg, s.atoms);
            if (ERR_Files) {
                std::cerr << ERR_Files_Mess << "\n";
                return 1;
            }
            int total = 0;
            // The multiplicities add up to the atoms in one cell: for corundum 12 Al and 18 O give
            // 30.
            for (const auto& a : s.atoms.Atom) total += a.Mult;
            json += std::string(first ? "" : ",") + "\n {\"file\": \"" + file + "\", \"in_cell\": " +
                    std::to_string(total) + ", \"ops\": [";
            for (int k = 0; k < s.spg.Multiplicity; ++k)
                json += std::string(k ? ", " : "") + "\"" + s.spg.SymopSymb[std::size_t(k)] + "\"";
            json += "]}";
            first = false;
        }
    }
    json += "],\n \"grids\": [";
    // A 3 x 4 x 5 grid over part of a triclinic cell, and every structure as a PDB file.
    {
        // Picked by position, so the order of All() matters here. The structure is copied, as the
        // list itself is gone after this statement.
        const auto s = Writer_Structures::All()[2];
        std::vector<float> v(60);
        // The 60 values rise from -3.0 to 26.5 in steps of 0.5. No two are equal, so a swapped
        // axis order shows up, and each is exact in float.
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = 0.5f * float(k) - 3.0f;
        // The limits go in as pairs for each axis: 0.1 to 0.7, -0.2 to 0.6, 0 to 1. The JSON below
        // repeats them as literals regrouped into "from" and "to", so both places must be changed
        // together.
        LTCX_Grid_Export::Write_VTS_File({v, 3, 4, 5}, s.cell, {0.1f, 0.7f, -0.2f, 0.6f, 0.0f, 1.0f}, dir + "/grid");
        LTCX_Grid_Export::Write_Grid_File({v, 3, 4, 5}, s.cell, "Bond Valence Map", dir + "/grid", "P");
        json += "{\"name\": \"grid\", \"n\": [3, 4, 5], \"from\": [0.1, -0.2, 0.0], \"to\": [0.7, 0.6, 1.0], "
                "\"cell\": " + List(s.cell.lengths) + ", \"angles\": " + List(s.cell.angles) + ", \"values\": " +
                List(v) + "}";
    }
    json += "],\n \"pdb\": [";
    first = true;
    for (const auto& s : Writer_Structures::All()) {
        LTCX_Grid_Export::Write_PDB_File(s.cell, s.spg, s.atoms, dir + "/" + s.name);
        // The grid and PDB export has its own error flag and message, separate from ERR_Files.
        if (LTCX_Grid_Export::ERR_Grid_Export) {
            std::cerr << LTCX_Grid_Export::ERR_Grid_Export_Mess << "\n";
            return 1;
        }
        int total = 0;
        // An orbit has at most one point per operator, so this size fits every atom and the buffer
        // can be reused. Only the count m is used afterwards.
        std::vector<LTCX_Math::Vec3<float>> orb(std::size_t(s.spg.Multiplicity));
        for (const auto& a : s.atoms.Atom) {
            int m = 0;
            LTCX_Crystallographic_Symmetry::Get_Orbit(a.X, s.spg, m, orb);
            total += m;
        }
        json += std::string(first ? "" : ",") + "\n {\"file\": \"" + s.name + ".pdb\", \"symbol\": \"" +
                s.spg.HM_Symbol + "\", \"cell\": " + List(s.cell.lengths) + ", \"angles\": " +
                List(s.cell.angles) + ", \"atoms\": " + std::to_string(total) + "}";
        first = false;
    }
    json += "]}\n";
    std::ofstream(dir + "/structures.json") << json;
    return 0;
}
