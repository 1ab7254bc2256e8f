#include "bond_valence/bvs_maps.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bond_valence/bvel_tables.hpp"
#include "math/fixed_format.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_BVS_Energy_Calc;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

struct Ion {
    const char* label;
    const char* symbol;
    float charge;
    std::array<float, 3> x{};
};

Atoms_Conf_List Conf(std::initializer_list<Ion> ions, bool energy = true) {
    Atoms_Conf_List conf;
    LTCX_Atom_Lists::Allocate_Atoms_Conf_List(int(ions.size()), conf);
    std::size_t k = 0;
    for (const Ion& ion : ions) {
        Atom_Type& a = conf.Atom[k++];
        a.Label = ion.label;
        a.Chem_Symbol = ion.symbol;
        a.Scatt_Symbol = ion.symbol;
        a.Charge = ion.charge;
        a.Mult = 1;
        a.Occ = 1.0f;
        a.X = ion.x;
    }
    Init_Err_BVS();
    Set_Species_Table(conf, std::nullopt, std::nullopt, energy);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    return conf;
}

int Species(const Atoms_Conf_List& c, std::string_view s) {
    for (int k = 0; k < c.N_Species; ++k)
        if (c.Species[std::size_t(k)] == s) return k;
    ADD_FAILURE() << "no species " << s;
    return 0;
}

Cell_Type Cubic(float a) {
    Cell_Type cell;
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, cell));
    return cell;
}

Space_Group_Type Group(const char* symbol) {
    Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
    return g;
}

std::string Temp(const std::string& name) {
    return LTCX_Testing::Scratch_Path(name).string();
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Pair_Values {
    float nc, r0, cutoff, d0, rmin, alpha;
    int ref;
};

void Expect_Pair(const Atoms_Conf_List& c, std::string_view cat, std::string_view an, const Pair_Values& v,
                 float tol = 1.0e-4f) {
    const std::size_t i = std::size_t(Species(c, cat)), j = std::size_t(Species(c, an));
    for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}}) {
        EXPECT_NEAR(BVEL_Nc(a, b), v.nc, tol) << cat << "-" << an;
        EXPECT_NEAR(BVEL_R0(a, b), v.r0, tol) << cat << "-" << an;
        EXPECT_NEAR(BVEL_Cutoff(a, b), v.cutoff, tol) << cat << "-" << an;
        EXPECT_NEAR(BVEL_D0(a, b), v.d0, tol) << cat << "-" << an;
        EXPECT_NEAR(BVEL_Rmin(a, b), v.rmin, tol) << cat << "-" << an;
        EXPECT_NEAR(BVEL_Alpha(a, b), v.alpha, tol) << cat << "-" << an;
        EXPECT_EQ(Pair_Ref(a, b), v.ref) << cat << "-" << an;
    }
}

}  // namespace

// ------------------------------------------------------------ oxide table

TEST(BVELOxideTable, PrintedRowsAndAmmonium) {
    using namespace LTCX_BV_Tables;
    Set_BVEL_Oxide_Table();
    ASSERT_EQ(BVEL_Oxide_Table.size(), 132u);
    EXPECT_EQ(Find_BVEL_Oxide_Row("H+1"), 1);
    EXPECT_EQ(Find_BVEL_Oxide_Row("MG+2"), 11);
    EXPECT_EQ(Find_BVEL_Oxide_Row("W+6"), 132);
    // Ammonium is NH+1 as a species, NH4+1 as the row key.
    EXPECT_EQ(Find_BVEL_Oxide_Row("NH+1"), 9);
    EXPECT_EQ(Find_BVEL_Oxide_Row("NH4+1"), 9);
    EXPECT_EQ(Find_BVEL_Oxide_Row("XX+1"), 0);
    const auto& cs = BVEL_Oxide_Table[110];
    EXPECT_EQ(cs.Symb, "CS+1");
    EXPECT_FLOAT_EQ(cs.Nc, 11.79f);
    EXPECT_FLOAT_EQ(cs.Rmin, 3.13121f);
    EXPECT_FLOAT_EQ(cs.D0, 0.23307f);
    for (const auto& r : BVEL_Oxide_Table) EXPECT_EQ(r.Ref_Num, 33) << r.Symb;
    Remove_BVEL_Oxide_Table();
    EXPECT_TRUE(BVEL_Oxide_Table.empty());
}

// --------------------------------------------------------- Set_BVEL_Table

TEST(SetBVELTable, SourcesAndGaps) {
    // Zero species: message, earlier matrices untouched.
    auto lio = Conf({{"Li1", "Li", 1}, {"O1", "O", -2}});
    Set_BVEL_Table(lio);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    Expect_Pair(lio, "LI+1", "O-2", {5.021f, 1.17096f, 5.5f, 0.98816f, 1.94001f, 1.937984f, 33});
    Atoms_Conf_List empty;
    Set_BVEL_Table(empty);
    EXPECT_TRUE(ERR_BVS);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)),
              " The number of different species is zero, tables cannot be set");
    EXPECT_EQ(BVEL_D0.rows(), 2u);

    // Only anions: allocated, all zero, no error.
    auto anions = Conf({{"O1", "O", -2}, {"F1", "F", -1}});
    Set_BVEL_Table(anions);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_EQ(BVEL_D0.rows(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(BVEL_D0(i, j), 0.0f);

    // FE+3 with O-2 and F-1: the anion message without lines; with lines
    // that do not name FE+3-F-1, record 40 for O-2 and 0 for F-1.
    auto fe = Conf({{"Fe1", "Fe", 3}, {"O1", "O", -2}, {"F1", "F", -1}});
    Set_BVEL_Table(fe);
    EXPECT_TRUE(ERR_BVS);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)), " Anion not found on the internal list: F-1");
    const std::vector<std::string> none = {"   "};
    Set_BVEL_Table(fe, 1, none);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    Expect_Pair(fe, "FE+3", "O-2", {5.733f, 1.7084f, 5.0f, 1.66681f, 1.86647f, 2.380952f, 33});
    Expect_Pair(fe, "FE+3", "F-1", {0, 0, 0, 0, 0, 0, 0});

    // H+1: cutoff 4.0 from the oxide table, 4.5 on the derived source.
    auto h = Conf({{"H1", "H", 1}, {"O1", "O", -2}});
    Set_BVEL_Table(h);
    EXPECT_FLOAT_EQ(BVEL_Cutoff(0, 1), 4.0f);
    Set_BVEL_Table(h, std::nullopt, {}, true);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_FLOAT_EQ(BVEL_Cutoff(0, 1), 4.5f);

    // The derived source reproduces the oxide row of MG+2.
    auto mg = Conf({{"Mg1", "Mg", 2}, {"O1", "O", -2}});
    Set_BVEL_Table(mg, std::nullopt, {}, true);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    Expect_Pair(mg, "MG+2", "O-2", {5.897f, 1.48398f, 5.5f, 1.57554f, 1.95627f, 1.953125f, 33});

    // A soft slot with Nc 0 (AG+1 with SE-2) gets 6.0.
    auto ag = Conf({{"Ag1", "Ag", 1}, {"Se1", "Se", -2}});
    Set_BVEL_Table(ag, std::nullopt, {}, true);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_FLOAT_EQ(BVEL_Nc(0, 1), 6.0f);
}

TEST(SetBVELTable, UserEnergyLines) {
    auto lio = Conf({{"Li1", "Li", 1}, {"O1", "O", -2}, {"F1", "F", -1}});
    // The gap at F-1 applies the lines; the user's LI+1-O-2 line then wins
    // over the table row, although the row is stored after nothing else.
    const std::vector<std::string> lines = {"o-2 li+1 5 1.17 5.5 0.99 1.94 1.94",
                                            "LI+1 F-1 4 1.1 5.0 0.5 1.8 2.0"};
    Set_BVEL_Table(lio, 2, lines);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    Expect_Pair(lio, "LI+1", "O-2", {5, 1.17f, 5.5f, 0.99f, 1.94f, 1.94f, 0});
    Expect_Pair(lio, "LI+1", "F-1", {4, 1.1f, 5.0f, 0.5f, 1.8f, 2.0f, 0});

    // A gap met before a table row (AG+2 is no row) still lets the user's
    // LI+1-O-2 line win over the row stored after it.
    auto ag_li = Conf({{"Ag1", "Ag", 2}, {"Li1", "Li", 1}, {"O1", "O", -2}});
    const std::vector<std::string> both = {"AG+2 O-2 6 2.0 5.0 1.0 2.0 2.0", lines[0]};
    Set_BVEL_Table(ag_li, 2, both);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    Expect_Pair(ag_li, "AG+2", "O-2", {6, 2.0f, 5.0f, 1.0f, 2.0f, 2.0f, 0});
    Expect_Pair(ag_li, "LI+1", "O-2", {5, 1.17f, 5.5f, 0.99f, 1.94f, 1.94f, 0});

    // Without a gap the lines are never applied.
    auto only_o = Conf({{"Li1", "Li", 1}, {"O1", "O", -2}});
    Set_BVEL_Table(only_o, 1, lines);
    Expect_Pair(only_o, "LI+1", "O-2", {5.021f, 1.17096f, 5.5f, 0.98816f, 1.94001f, 1.937984f, 33});

    struct Case {
        const char* line;
        const char* message;
    };
    for (const Case& c :
         {Case{"LI+1 F-1 4 1.1 5.0 0.5 1.8",
               "Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} parameters must be provided"},
          Case{"O-2 F-1 4 1.1 5.0 0.5 1.8 2.0", "One of the given cations is not found in the atom list"},
          Case{"NA+1 F-1 4 1.1 5.0 0.5 1.8 2.0",
               "The given Cation or Anion cannot be found in the atom list"},
          Case{"LI+1 F-1 4 1.1 5.0 x 1.8 2.0",
               "Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} are not numbers in: LI+1 F-1 4 1.1 5.0 x 1.8 "
               "2.0"}}) {
        const std::vector<std::string> bad = {"", c.line};
        Set_BVEL_Table(lio, 2, bad);
        EXPECT_TRUE(ERR_BVS) << c.line;
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)), c.message);
    }
    // The next call starts clean.
    Set_BVEL_Table(only_o);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
}

TEST(SetBVELTable, UserBondValenceLinesOnTheDerivedSource) {
    auto kn = Conf({{"K1", "K", 1}, {"N1", "N", -3}});
    // K+1-N-3 has no soft parameters.
    Set_BVEL_Table(kn, std::nullopt, {}, true);
    EXPECT_TRUE(ERR_BVS);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)),
              " Bond-Valence parameters not found for pair: K+1-N-3");

    // Rmin = 2.1 (0.9185 + 0.2285 |0.07328 - 0.197|) - 0.4 ln(1/6) = 2.70492;
    // D0 = 14.4 x 0.4^2 x 1 x 3 / (2 x 2.70492 x sqrt(4 x 2)) = 0.45173.
    const std::vector<std::string> lines = {"K+1 N-3 2.1 0.4 6"};
    Set_BVEL_Table(kn, std::nullopt, lines, true, 1);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    Expect_Pair(kn, "K+1", "N-3", {6.0f, 2.1f, 4.5f, 0.45173f, 2.70492f, 2.5f, 0});

    // A line is taken for the pair its two species name, not for a symbol
    // inside another one (C+4 is not TC+4); C+4-CL-1 has no soft parameters.
    auto ctc = Conf({{"C1", "C", 4}, {"Tc1", "Tc", 4}, {"Cl1", "Cl", -1}});
    const std::vector<std::string> tc_only = {"TC+4 CL-1 2.0 0.4 6"};
    Set_BVEL_Table(ctc, std::nullopt, tc_only, true, 1);
    EXPECT_TRUE(ERR_BVS);
    EXPECT_NE(std::string(ERR_BVS_Mess).find("there's no pair: C+4-CL-1"), std::string::npos) << ERR_BVS_Mess;

    struct Case {
        const char* line;
        const char* start;
    };
    for (const Case& c : {Case{"K+1 N-3 2.1 0 6", "The softness b of a bond-valence line must be positive"},
                          Case{"K+1 N-3 2.1 abc 6", "A bond-valence line needs the numbers R0, b and Nc"},
                          Case{"K+1 N-3 2.1 0.4", "A bond-valence line needs the numbers R0, b and Nc"}}) {
        const std::vector<std::string> bad = {c.line};
        Set_BVEL_Table(kn, std::nullopt, bad, true, 1);
        EXPECT_TRUE(ERR_BVS) << c.line;
        EXPECT_EQ(std::string(ERR_BVS_Mess).rfind(c.start, 0), 0u) << ERR_BVS_Mess;
        EXPECT_NE(std::string(ERR_BVS_Mess).find(c.line), std::string::npos) << ERR_BVS_Mess;
    }
}

// ------------------------------------------------------------ energy map

namespace {

// Li+1 (the test ion, left out of the frame), Mg+2 at the origin and O-2
// 2.5 A along a in a 20 A cubic cell, radii set by hand.
Atoms_Conf_List Line_Frame(float o_x = 0.125f) {
    auto c = Conf({{"Li1", "Li", 1, {0.5f, 0.5f, 0.5f}}, {"Mg1", "Mg", 2}, {"O1", "O", -2, {o_x, 0, 0}}});
    c.Radius[std::size_t(Species(c, "LI+1"))] = 0.9f;
    c.Radius[std::size_t(Species(c, "MG+2"))] = 0.86f;
    c.Radius[std::size_t(Species(c, "O-2"))] = 1.26f;
    Set_BVEL_Table(c);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    return c;
}

}  // namespace

TEST(CalcMapBVEL, EnergyAlongALineMatchesTheFormulas) {
    const auto c = Line_Frame();
    const auto cell = Cubic(20);
    const auto g = Group("P 1");
    // E at x = i/16: Morse to O-2 (LI+1-O-2: D0 0.98816, Rmin 1.94001,
    // alpha 1.937984) plus 14.3996448 x 2/sqrt(1 x 3) x (erfc(d/rho)/d -
    // erfc(8/rho)/8) to Mg+2, rho = 0.74 (0.9 + 0.86), over every image
    // within 8 A, d at least 1e-4 A, principal quantum numbers 1 (Li)
    // and 3 (Mg) of the softBV ion data; numpy and scipy.special.erfc.
    const double want[16] = {166257.81554976985,      9.129550560029763,
                             1736.1642498189406,      6.8061794579484625,
                             -0.554864850569275,      -0.05833279017566972,
                             -0.005245918285711663,   -0.00046588440240880004,
                             -4.132902225108069e-05,  0.0,
                             8.408614853950528e-16,   3.054819565403197e-11,
                             -4.1140840394462986e-05, -0.0002591641683216896,
                             0.03888280011311784,     2.2652450321091697};
    std::vector<float> E;
    BVEL_Window w{0.06f};
    Calc_Map_BVEL(c, g, cell, {Temp("line"), {16, 1, 1}, "li+1", 8.0f}, &w, std::nullopt, &E);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    ASSERT_EQ(E.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(E[std::size_t(i)], want[i], 2e-5 * std::abs(want[i]) + 2e-6) << i;
    EXPECT_NEAR(w.Emin, want[4], 1e-5);
    EXPECT_EQ(w.Npix, 1);
    EXPECT_NEAR(w.Volume, 20.0f / 16 * 20 * 20, 1e-3);
    // Points up to 0.0452 eV: i = 4 to 14.
    BVEL_Window wide{0.6f};
    Calc_Map_BVEL(c, g, cell, {Temp("line"), {16, 1, 1}, "LI+1", 8.0f}, &wide);
    EXPECT_EQ(wide.Npix, 11);
    EXPECT_TRUE(std::filesystem::exists(Temp("line_bvel.pgrid")));
    EXPECT_FALSE(std::filesystem::exists(Temp("line.map")));  // no Density_Output, no map
}

TEST(CalcMapBVEL, ImageAtTheCutoffCountsOneBeyondDoesNot) {
    // O-2 at x = 0.5: the points x = 0.25 and 0.75 lie exactly 5 A away.
    const auto c = Line_Frame(0.5f);
    const auto cell = Cubic(20);
    const auto g = Group("P 1");
    std::vector<float> at, beyond;
    Calc_Map_BVEL(c, g, cell, {Temp("edge"), {4, 1, 1}, "LI+1", 5.0f}, nullptr, false, &at);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    // 0.98816 ((exp(1.937984 (1.94001 - 5)) - 1)^2 - 1)
    const double morse5 = 0.98816 * (std::pow(std::exp(1.937984 * (1.94001 - 5.0)) - 1.0, 2) - 1.0);
    EXPECT_NEAR(at[1], morse5, 1e-6);
    EXPECT_NEAR(at[3], morse5, 1e-6);
    // The point list shows both terms at x = 0.25 (the shifted Coulomb
    // term of Mg+2, 5 A away, is 0 there).
    const std::string map = Read(Temp("edge.map"));
    EXPECT_NE(map.find("   0.25000   0.00000   0.00000     -0.005246           2\n"), std::string::npos)
        << map;
    // The pair block of LI+1-O-2 (oxide row 2) and the grid head.
    EXPECT_NE(map.find("   Type  1: LI+1 with type  3: O-2 \n"
                       "    D0  =  0.98816       Rmin =  1.94001  Alpha =  1.93798\n"
                       "  Av. Coord.=  5.02100    R0  =  1.17096   R-cutoff =  5.50000   => Reference: Adams"),
              std::string::npos)
        << map;
    EXPECT_NE(map.find("GRID      4     1     1     0     3     0     0     0     0\n"
                       "    X         Y         Z        Energy(eV)   #Contr.Terms\n"),
              std::string::npos);
    Calc_Map_BVEL(c, g, cell, {Temp("edge"), {4, 1, 1}, "LI+1", 4.9999f}, nullptr, std::nullopt, &beyond);
    EXPECT_EQ(beyond[1], 0.0f);
    EXPECT_EQ(beyond[3], 0.0f);
}

TEST(CalcMapBVEL, WindowOnAnEmptyFrameAndThreadCounts) {
    // Only test-ion atoms: every value 0, Delta 0 keeps all 64 points, whose
    // cells fill the unit cell.
    auto c = Conf({{"Li1", "Li", 1}, {"Li2", "Li", 1, {0.5f, 0.5f, 0.5f}}});
    Set_BVEL_Table(c);
    const auto cell = Cubic(5);
    BVEL_Window w{0.0f};
    std::vector<float> E;
    Calc_Map_BVEL(c, Group("P 1"), cell, {Temp("empty"), {4, 4, 4}, "LI+1", 6.0f}, &w, std::nullopt, &E);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_EQ(w.Emin, 0.0f);
    EXPECT_EQ(w.Npix, 64);
    EXPECT_NEAR(w.Volume, 125.0f, 1e-3);

    // The same grid on one thread and on several.
    const auto line = Line_Frame(0.3f);
    std::vector<float> one, many;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    Calc_Map_BVEL(line, Group("P 1"), Cubic(20), {Temp("t"), {6, 5, 7}, "LI+1", 8.0f}, nullptr, std::nullopt,
                  &one);
    omp_set_num_threads(4);
    Calc_Map_BVEL(line, Group("P 1"), Cubic(20), {Temp("t"), {6, 5, 7}, "LI+1", 8.0f}, nullptr, std::nullopt,
                  &many);
    omp_set_num_threads(threads);
    EXPECT_EQ(one, many);
}

TEST(CalcMapBVEL, RefusedInputs) {
    auto c = Line_Frame();
    const auto cell = Cubic(20);
    const auto g = Group("P 1");
    std::vector<float> E{1.0f};
    Calc_Map_BVEL(c, g, cell, {Temp("x"), {4, 4, 4}, "O-2 ", 8.0f}, nullptr, std::nullopt, &E);
    // O-2 is in the species table: it is a valid test ion.
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    Calc_Map_BVEL(c, g, cell, {Temp("x"), {4, 4, 4}, "NA+1", 8.0f}, nullptr, std::nullopt, &E);
    EXPECT_TRUE(ERR_BVS);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)),
              "The point atom NA+1 is not in the Species Table");
    EXPECT_TRUE(E.empty());
    // A stale error does not end the next call.
    Calc_Map_BVEL(c, g, cell, {Temp("x"), {4, 4, 4}, "LI+1", 8.0f});
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    // A species without principal quantum number and a same-sign frame.
    c.Species[std::size_t(Species(c, "MG+2"))] = "QQ+2";
    Calc_Map_BVEL(c, g, cell, {Temp("x"), {4, 4, 4}, "LI+1", 8.0f});
    EXPECT_TRUE(ERR_BVS);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)),
              "No principal quantum number for species QQ+2: the Coulomb term cannot be formed");
    // A map that cannot be written is reported.
    c = Line_Frame();
    Calc_Map_BVEL(c, g, cell, {Temp("no/such/dir/x"), {4, 4, 4}, "LI+1", 8.0f}, nullptr, true);
    EXPECT_TRUE(ERR_BVS);
    EXPECT_EQ(std::string(ERR_BVS_Mess).rfind("Cannot create the map file", 0), 0u) << ERR_BVS_Mess;
}

// -------------------------------------------------------------- BVS map

namespace {

Atoms_Conf_List MgO_Frame() {
    auto c = Conf({{"Mg1", "Mg", 2}, {"O1", "O", -2, {0.5f, 0.5f, 0.5f}}}, false);
    Set_BVS_Table(c);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    return c;
}

std::vector<std::string> Position_Lines(const std::string& map) {
    std::vector<std::string> out;
    std::istringstream in(map);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '#') out.push_back(line);
    return out;
}

}  // namespace

TEST(CalcMapBVS, MgOSumAtTheMgSitesAndFavourablePositions) {
    const auto c = MgO_Frame();
    const auto cell = Cubic(4.212f);
    const auto g = Group("F m -3 m");
    std::vector<float> B;
    Calc_Map_BVS(c, g, cell, {Temp("mgo"), {8, 8, 8}, "MG+2", 3.0f}, std::nullopt, nullptr, &B);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    // Six O-2 at a/2: 6 exp((1.693 - 2.106)/0.37) = 1.965 (Brown and Altermatt).
    const double bvs = 6.0 * std::exp((1.693 - 4.212 / 2) / 0.37);
    EXPECT_NEAR(B[0], bvs, 1e-4);
    EXPECT_NEAR(B[0], 1.965, 5e-4);
    const std::string map = Read(Temp("mgo.map"));
    EXPECT_EQ(map.rfind("BVS Map Calculations using Valdris Program\n"
                        "BVS Map for species MG+2\n"
                        "CELL       4.2120      4.2120      4.2120     90.000  90.000  90.000\n"
                        "SPGR  F m -3 m\n"
                        " => Global distance cutoff:    3.0000 angstroms\n",
                        0),
              0u)
        << map;
    EXPECT_NE(map.find("GRID      8     8     8     0     7     0     7     0     7\nDENSITY_MAP\n"),
              std::string::npos);
    // The four Mg sites, each once, in grid order (equal deviations).
    const auto sites = Position_Lines(map);
    ASSERT_EQ(sites.size(), 4u) << map;
    EXPECT_EQ(sites[0], "#   1  Position: (   0.00000   0.00000   0.00000)  Valence:    1.965");
    EXPECT_EQ(sites[1], "#   2  Position: (   0.50000   0.50000   0.00000)  Valence:    1.965");
    EXPECT_EQ(sites[2], "#   3  Position: (   0.50000   0.00000   0.50000)  Valence:    1.965");
    EXPECT_EQ(sites[3], "#   4  Position: (   0.00000   0.50000   0.50000)  Valence:    1.965");

    // On a finer grid candidates around the origin also stand below the
    // upper cell faces; measured through the lattice they are one site.
    Calc_Map_BVS(c, g, cell, {Temp("mgo32"), {32, 32, 32}, "MG+2", 3.0f});
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_EQ(Position_Lines(Read(Temp("mgo32.map"))).size(), 4u);
}

TEST(CalcMapBVS, WindowVolumeAndErrors) {
    const auto c = MgO_Frame();
    const auto cell = Cubic(4.212f);
    const auto g = Group("F m -3 m");
    // Deviation 0.035 at the four Mg sites: only they are kept with Delta 0.05.
    float volume = -1;
    std::vector<float> B;
    ERR_BVS = true;  // a stale error does not end the call
    Calc_Map_BVS(c, g, cell, {Temp("win"), {8, 8, 8}, "MG+2", 3.0f}, 0.05f, &volume, &B);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_NEAR(volume, 4 * std::pow(4.212 / 8, 3), 1e-4);
    EXPECT_EQ(std::count_if(B.begin(), B.end(), [](float b) { return b != 0.0f; }), 4);
    EXPECT_TRUE(std::filesystem::exists(Temp("win_bvs.pgrid")));

    Calc_Map_BVS(c, g, cell, {Temp("no/such/dir/win"), {8, 8, 8}, "MG+2", 3.0f});
    EXPECT_TRUE(ERR_BVS);
    EXPECT_EQ(std::string(ERR_BVS_Mess).rfind("Cannot create the map file", 0), 0u) << ERR_BVS_Mess;
    Calc_Map_BVS(c, g, cell, {Temp("x"), {8, 8, 8}, "O-1", 3.0f});
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)),
              "The point atom O-1 is not in the Species Table");
}

TEST(MapFile, GeneralNumberForm) {
    struct Case {
        double v;
        const char* text;
    };
    for (const Case& c : {Case{0.5, "   0.50000    "}, Case{12.345, "    12.345    "},
                          Case{123456.0, "   0.12346E+06"}, Case{1.0e-7, "   0.10000E-06"}})
        EXPECT_EQ(LTCX_Format::Fmt_G(c.v, 14, 5), c.text) << c.v;
}

TEST(CalcMapBVEL, ManyTermsAndGridFileFailure) {
    // One O-2 per 2 A cell and a 40 A cutoff: the point at the origin meets
    // every lattice point n with |n| <= 20, more than a 16-bit counter holds.
    auto c = Conf({{"Li1", "Li", 1, {0.5f, 0.5f, 0.5f}}, {"O1", "O", -2}});
    Set_BVEL_Table(c);
    const auto cell = Cubic(2);
    const auto g = Group("P 1");
    long want = 0;
    for (int x = -20; x <= 20; ++x)
        for (int y = -20; y <= 20; ++y)
            for (int z = -20; z <= 20; ++z) want += x * x + y * y + z * z <= 400;
    ASSERT_GT(want, 32767);
    Calc_Map_BVEL(c, g, cell, {Temp("many"), {1, 1, 1}, "LI+1", 40.0f}, nullptr, false);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    const std::string map = Read(Temp("many.map"));
    const std::string tail = LTCX_Format::Fmt_I(want, 12) + "\n";
    ASSERT_GE(map.size(), tail.size());
    EXPECT_EQ(map.substr(map.size() - tail.size()), tail) << map.substr(map.size() - 80);

    // Without a map file the grid file is the first write; its failure is
    // reported too.
    Calc_Map_BVEL(c, g, cell, {Temp("no/such/dir/many"), {1, 1, 1}, "LI+1", 4.0f});
    EXPECT_TRUE(ERR_BVS);
    EXPECT_FALSE(std::string(LTCX_Text::Trimmed(ERR_BVS_Mess)).empty());
}

// In an oblique cell the reach of the cutoff along an axis is set by the
// spacing of the lattice planes, not by the axis length: every grid value
// equals a direct sum over a generous box of translations, and points that
// the group relates have equal values.
TEST(CalcMapBVS, ObliqueCellsMissNoNeighbour) {
    struct Case {
        const char* what;
        std::array<float, 3> lengths, angles;
    };
    for (const Case& k : {Case{"hexagonal", {3.0f, 3.0f, 4.7f}, {90, 90, 120}},
                          Case{"monoclinic", {3.1f, 4.0f, 3.4f}, {90, 118, 90}}}) {
        SCOPED_TRACE(k.what);
        auto c = Conf({{"Mg1", "Mg", 2}, {"O1", "O", -2, {0.31f, 0.12f, 0.23f}},
                       {"O2", "O", -2, {0.77f, 0.58f, 0.69f}}},
                      false);
        Set_BVS_Table(c);
        ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
        Cell_Type cell;
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell(k.lengths, k.angles, cell));
        const float cutoff = 6.0f;
        const int n = 6;
        std::vector<float> B;
        Calc_Map_BVS(c, Group("P 1"), cell, {Temp("oblique"), {n, n, n}, "MG+2", cutoff}, std::nullopt,
                     nullptr, &B);
        ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
        ASSERT_EQ(B.size(), std::size_t(n * n * n));
        // The metric tensor from the cell constants, Brown and Altermatt's
        // Mg-O parameters (R0 1.693, b 0.37), translations up to +-8.
        const double d2r = M_PI / 180.0;
        const double ca = std::cos(k.angles[0] * d2r), cb = std::cos(k.angles[1] * d2r),
                     cg = std::cos(k.angles[2] * d2r);
        const double a = k.lengths[0], b = k.lengths[1], cc = k.lengths[2];
        const double G[3][3] = {{a * a, a * b * cg, a * cc * cb},
                                {a * b * cg, b * b, b * cc * ca},
                                {a * cc * cb, b * cc * ca, cc * cc}};
        const std::array<std::array<double, 3>, 2> O = {{{0.31, 0.12, 0.23}, {0.77, 0.58, 0.69}}};
        double worst = 0;
        for (int kz = 0; kz < n; ++kz)
            for (int jy = 0; jy < n; ++jy)
                for (int ix = 0; ix < n; ++ix) {
                    const double p[3] = {double(ix) / n, double(jy) / n, double(kz) / n};
                    double sum = 0;
                    for (const auto& o : O)
                        for (int t0 = -8; t0 <= 8; ++t0)
                            for (int t1 = -8; t1 <= 8; ++t1)
                                for (int t2 = -8; t2 <= 8; ++t2) {
                                    const double v[3] = {o[0] + t0 - p[0], o[1] + t1 - p[1], o[2] + t2 - p[2]};
                                    double d2 = 0;
                                    for (int r = 0; r < 3; ++r)
                                        for (int s = 0; s < 3; ++s) d2 += v[r] * G[r][s] * v[s];
                                    const double d = std::sqrt(d2);
                                    if (d <= cutoff) sum += std::exp((1.693 - d) / 0.37);
                                }
                    const float got = B[std::size_t(ix + n * (jy + n * kz))];
                    worst = std::max(worst, std::abs(got - sum));
                    EXPECT_NEAR(got, sum, 1e-4 * sum + 1e-6) << ix << " " << jy << " " << kz;
                }
        RecordProperty(std::string("worst_") + k.what, std::to_string(worst));
    }

    // Symmetry-equivalent points of a hexagonal group: the threefold axis
    // (x, y, z) -> (-y, x - y, z) maps grid point (i, j, k) onto (-j, i - j, k).
    auto c = Conf({{"Mg1", "Mg", 2}, {"O1", "O", -2, {1.0f / 3, 2.0f / 3, 0.23f}}, {"O2", "O", -2, {0, 0, 0.5f}}},
                  false);
    Set_BVS_Table(c);
    Cell_Type hex;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({2.85f, 2.85f, 4.7f}, {90, 90, 120}, hex));
    const int n = 12;
    std::vector<float> B;
    Calc_Map_BVS(c, Group("P -3 m 1"), hex, {Temp("hexsym"), {n, n, 4}, "MG+2", 6.0f}, std::nullopt, nullptr,
                 &B);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int i2 = ((-j) % n + n) % n, j2 = ((i - j) % n + n) % n;
                const float v = B[std::size_t(i + n * (j + n * k))];
                const float w = B[std::size_t(i2 + n * (j2 + n * k))];
                EXPECT_NEAR(v, w, 1e-5f * std::abs(v) + 1e-7f) << i << " " << j << " " << k;
            }
}
