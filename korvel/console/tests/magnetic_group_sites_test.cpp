// The sites of a phase given by its magnetic space group, when the group
// has anti-translations (lattice translations combined with time reversal):
// each site counts its images in the magnetic cell once. The group here is
// -1 with the anti-translation (1/2, 1/2, 1/2) in the tetragonal cell of
// MnF2, four operators in all. By hand: an atom on the inversion centre at
// the origin has the images 0 and (1/2, 1/2, 1/2): 2; a general position has
// x, -x, x + t, -x + t: 4, a whole site; (1/4, 1/4, 1/4) lies on a primed
// inversion centre (-x = x + t): 2. The set-up listed twice these (the
// anti-translations counted once among the operators and again as
// centrings), so every site fraction came out half of what it is.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "console/tests/route_files.hpp"
#include "console/tests/routes_job.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// The phase: the magnetic group's lines and three atoms.
std::string Anti_Centred_Phase() {
    std::string fixture = Route_Fixture("shubnikov");
    const std::size_t group = fixture.find("P1  number:1.1"), atoms = fixture.find("!Atom");
    EXPECT_NE(group, std::string::npos);
    EXPECT_NE(atoms, std::string::npos);
    const std::string lines =
        "P_I-1  number:2.7     <--Magnetic Space group symbol (BNS symbol & number)\n"
        "! Nsym   Cen  N_Clat N_Ant\n"
        "     2     1     0     1\n"
        "! Anti-Centring vectors\n"
        "  0.50000  0.50000  0.50000\n"
        "! Symmetry operators\n"
        "  1 x,y,z,+1\n"
        "  2 -x,-y,-z,+1\n"
        "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc\n"
        "Mn1    MMN2      1  0    0.00000   0.00000   0.00000   0.60000   0.50000    1    0\n"
        "                          0.00      0.00      0.00      0.00      0.00\n"
        "   1.50000   0.50000   4.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
        "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
        "F1     F         0  0    0.30500   0.30500   0.00000   0.75000   1.00000    0    0\n"
        "                          0.00      0.00      0.00      0.00      0.00\n"
        "O1     O         0  0    0.25000   0.25000   0.25000   0.75000   0.50000    0    0\n"
        "                          0.00      0.00      0.00      0.00      0.00\n";
    const std::size_t end = fixture.find("!-------> Profile", atoms);
    fixture.replace(group, (end == std::string::npos ? fixture.size() : end) - group, lines);
    // Three atoms in place of six.
    const std::size_t nat = fixture.find("   6   0   0 0.0 0.0 1.0  10");
    EXPECT_NE(nat, std::string::npos);
    fixture.replace(nat, 4, "   3");
    return fixture;
}

TEST(MagneticGroupSites, AntiTranslationsCountEachImageOnce) {
    Two_Threads threads;
    Temp_Folder dir{"magnetic_group_sites"};
    std::ofstream("anti.kvc") << Route_Control_File(Anti_Centred_Phase(), Constant_Wavelength, true);
    const Route_Run r = Run_Route("anti");
    ASSERT_EQ(r.exit, 0) << r.console;
    std::ifstream in("anti.out");
    std::stringstream out;
    out << in.rdbuf();
    const std::string listing = out.str();
    // The last field of each atom's line in the list of initial parameters.
    const std::map<std::string, int> expected{{"Mn1", 2}, {"F1", 4}, {"O1", 2}};
    std::map<std::string, int> mult;
    std::istringstream lines(listing.substr(listing.find(" => Initial parameters ==>")));
    std::string line;
    while (std::getline(lines, line) && mult.size() < expected.size()) {
        std::istringstream words(line);
        std::string label, last, w;
        words >> label;
        if (!expected.count(label)) continue;
        while (words >> w) last = w;
        mult[label] = std::stoi(last);
    }
    EXPECT_EQ(mult, expected) << listing.substr(listing.find(" => Initial parameters ==>"), 2000);
    // The content of the cell: each site full (Mn1 and O1 given 2/4, F1 1).
    EXPECT_NE(listing.find("       2.0000 MMN2 +   4.0000 F    +   2.0000 O"), std::string::npos)
        << listing.substr(listing.find(" => The chemical content"), 200);
}

}  // namespace
}  // namespace Korvel
