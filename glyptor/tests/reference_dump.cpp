// Values for the reference comparisons (gemmi, cctbx): for each settings
// record named on the command line (or all with "all"), its Hall symbol,
// operators, special Wyckoff multiplicities, the orbit of a general point
// and the absences to |h| 8; then the metrics of a few cells.
#include <array>
#include <cstdio>
#include <string>

#include "crystal/cell.hpp"
#include "crystal/reflections.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace Sym = LTCX_Crystallographic_Symmetry;
namespace Tab = LTCX_Symmetry_Tables;

// Only blanks are cut, at both ends; a string of nothing but blanks comes back empty.
static std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

static void Group(int record, bool absences) {
    // Records count from 1, so record 14 reads Spgr_Info[13].
    const std::string hall = Trim(Tab::Spgr_Info[std::size_t(record - 1)].Hall_Symbol);
    Sym::Space_Group_Type g;
    Sym::Set_SpaceGroup(hall, g, {}, std::nullopt, "HAL");
    std::printf("group %d|%s|%s\n", record, hall.c_str(), Sym::ERR_Symm ? "error" : "ok");
    // A record that cannot be built still leaves its group line, marked "error", but no values,
    // since g holds no finished group to list.
    if (Sym::ERR_Symm) return;
    for (int i = 0; i < g.Multiplicity && i < int(g.SymopSymb.size()); ++i)
        std::printf("op %s\n", Trim(g.SymopSymb[std::size_t(i)]).c_str());
    // Letters follow the order of the table: j = 0 prints a, j = 3 prints d.
    for (int j = 0; j < g.Wyckoff.Num_Orbits; ++j)
        std::printf("wyckoff %c %d\n", char('a' + j), g.Wyckoff.Orbits[std::size_t(j)].Multiplicity);
    std::array<LTCX_Math::Vec3<float>, 192> orbit{};
    int mult = 0;
    Sym::Get_Orbit({0.1234f, 0.2345f, 0.3456f}, g, mult, orbit);
    // Only the first mult places of the 192 hold positions of this orbit.
    for (int i = 0; i < mult; ++i) std::printf("orbit %.5f %.5f %.5f\n", orbit[i][0], orbit[i][1], orbit[i][2]);
    if (!absences) return;
    // The word stands even when nothing is absent, so a group without absences still has its line.
    // The loops try 17 x 17 x 17 = 4913 index triples, 0,0,0 among them.
    std::string line = "absent";
    for (int h = -8; h <= 8; ++h)
        for (int k = -8; k <= 8; ++k)
            for (int l = -8; l <= 8; ++l)
                if (LTCX_Reflections_Utilities::Hkl_Absenti({h, k, l}, g))
                    line += " " + std::to_string(h) + "," + std::to_string(k) + "," + std::to_string(l);
    std::printf("%s\n", line.c_str());
}

int main(int argc, char** argv) {
    // The table has to be filled before "all" asks for its size or Group reads a record.
    Tab::Set_Spgr_Info();
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "all") {
            for (int r = 1; r <= int(Tab::Spgr_Info.size()); ++r) Group(r, true);
        } else if (arg == "cells") {
            // Three edges, then three angles: cubic, tetragonal, hexagonal, rhombohedral,
            // orthorhombic, monoclinic and triclinic, so that each kind of metric is met once.
            const float cells[][6] = {{5, 5, 5, 90, 90, 90},        {4, 4, 7, 90, 90, 90},  {3, 3, 5, 90, 90, 120},
                                      {6, 6, 6, 80, 80, 80},        {5, 6, 7, 90, 90, 90},  {5, 6, 7, 90, 100, 90},
                                      {5.1f, 6.2f, 7.3f, 81, 97, 103}};
            for (const auto& c : cells) {
                LTCX_Crystal_Metrics::Cell_Type cell;
                LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, 'A');
                std::printf("cell %g %g %g %g %g %g\n", c[0], c[1], c[2], c[3], c[4], c[5]);
                // Seven significant digits are about what a float carries; more would only show
                // rounding noise.
                std::printf("recip %.7g %.7g %.7g %.7g %.7g %.7g\n", cell.rlengths[0], cell.rlengths[1], cell.rlengths[2],
                            cell.rangles[0], cell.rangles[1], cell.rangles[2]);
                std::printf("volumes %.7g %.7g\n", cell.volume, cell.rvolume);
                // Each line holds row i of the three matrices side by side, so a cell gives three
                // such lines.
                for (int i = 0; i < 3; ++i)
                    std::printf("gd %.7g %.7g %.7g gr %.7g %.7g %.7g orth %.7g %.7g %.7g\n", cell.GD[i][0], cell.GD[i][1],
                                cell.GD[i][2], cell.GR[i][0], cell.GR[i][1], cell.GR[i][2], cell.Cr_Orth_cel[i][0],
                                cell.Cr_Orth_cel[i][1], cell.Cr_Orth_cel[i][2]);
            }
        } else {
            // A record named by its number is listed without the absences, which only "all"
            // prints.
            Group(std::stoi(arg), false);
        }
    }
    return 0;
}
