/*
 * These tests check how an atom list becomes a species table, how that table selects bond-valence
 * parameters, and how both feed the printed sums and the cost terms. Results pass through
 * namespace-level state: the parameter matrices, the coordination tables and the error flag with
 * its message, so a test inherits whatever the previous one left there. The order of calls
 * matters: Set_Species_Table numbers the species, Set_BVS_Table sizes and fills the matrices from
 * them, user lines then overwrite single pairs, and the sums also need neighbours, taken from a
 * distance search or filled in by hand.
 */
#include "bond_valence/bvs_energy_calc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystal/distances.hpp"
#include "formats/element_tables.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/ascii.hpp"

using namespace LTCX_BVS_Energy_Calc;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Distances_Angles::Coord_Tables;

namespace {

// One atom site of a test list. With the defaults of multiplicity 1 and occupancy 1, a test names
// only label, symbol and charge unless site weights matter to it.
struct Ion {
    const char* label;
    const char* symbol;
    float charge;
    int mult = 1;
    float occ = 1.0f;
};

// Fills only the input fields of each atom. Species numbers, radii and site weights exist only
// after Set_Species_Table has run on the result.
Atoms_Conf_List Conf(std::initializer_list<Ion> ions) {
    Atoms_Conf_List conf;
    LTCX_Atom_Lists::Allocate_Atoms_Conf_List(int(ions.size()), conf);
    std::size_t k = 0;
    for (const Ion& ion : ions) {
        Atom_Type& a = conf.Atom[k++];
        a.Label = ion.label;
        a.Chem_Symbol = ion.symbol;
        a.Charge = ion.charge;
        a.Mult = ion.mult;
        a.Occ = ion.occ;
    }
    return conf;
}

// Coordination tables filled by hand: neighbours[i] lists (atom, distance).
void Set_Neighbours(const std::vector<std::vector<std::pair<int, float>>>& neighbours) {
    auto& ct = Coord_Tables;
    // The reset has to come first: the maximum taken below starts from the Max_Coord it leaves,
    // and neighbours of an earlier test must not survive.
    ct = {};
    ct.Num_Atoms = int(neighbours.size());
    for (const auto& n : neighbours) ct.Max_Coord = std::max(ct.Max_Coord, int(n.size()));
    // Each atom gets as many slots as the longest row needs. Rows of 6 and 3 neighbours give
    // Max_Coord 6 and 12 slots, of which the second atom leaves three unused.
    const std::size_t slots = neighbours.size() * std::size_t(ct.Max_Coord);
    ct.Neighbour_Count.assign(neighbours.size(), 0);
    ct.Neighbour_Atom.assign(slots, 0);
    ct.Neighbour_Dist.assign(slots, 0.0f);
    // Sigmas start at zero; a test that wants them must write them after this call, which would
    // wipe earlier ones.
    ct.Neighbour_Sigma.assign(slots, 0.0f);
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        // The count tells how many slots of the row are filled, so the zeros in the unused ones
        // are not taken for neighbours.
        ct.Neighbour_Count[i] = int(neighbours[i].size());
        for (std::size_t k = 0; k < neighbours[i].size(); ++k) {
            // slot() takes the neighbour and atom numbers counted from 1, hence the added ones.
            // The stored atom number is also counted from 1: a neighbour given as 2 means
            // conf.Atom[1].
            ct.Neighbour_Atom[ct.slot(int(k) + 1, int(i) + 1)] = neighbours[i][k].first;
            ct.Neighbour_Dist[ct.slot(int(k) + 1, int(i) + 1)] = neighbours[i][k].second;
        }
    }
}

// Repeat(2, 2.106f, 6) stands for six contacts to the second atom at 2.106 A, one coordination
// shell in a single row.
std::vector<std::pair<int, float>> Repeat(int atom, float d, int n) {
    return std::vector<std::pair<int, float>>(std::size_t(n), {atom, d});
}

// A file that cannot be opened gives an empty string, so a check that some text is absent proves
// something only next to one that finds other text in the same file.
std::string Read_File(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value printed at the end of the report line that starts with `head`.
double Value_After(const std::string& text, const std::string& head) {
    const std::size_t at = text.find(head);
    // NAN compares false with everything, so an absent heading fails the EXPECT_NEAR that uses it
    // instead of ending the test with an exception.
    if (at == std::string::npos) return NAN;
    // stod skips leading blanks and stops at the first character that is not part of a number, so
    // "1.965(  0)" reads as 1.965.
    return std::stod(text.substr(at + head.size()));
}

// Gives a test its own working directory, because the summary files are written relative to the
// current one. The working directory belongs to the whole process, so tests using this cannot run
// side by side in threads. Declare it before the first call that writes.
struct Temp_Dir {
    std::filesystem::path path, old;
    Temp_Dir() {
        // The name holds the running test's name, and current_test_info() is null outside a test,
        // so an object of this type can only be built while a test runs.
        path = LTCX_Testing::Process_Scratch() /
               ("bvs_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an earlier run under the same name would otherwise satisfy the checks for
        // new ones.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        // Has to be read before the switch below, since the destructor returns to it.
        old = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~Temp_Dir() {
        // The process leaves the directory before it is removed; some platforms refuse to delete
        // the current directory, and later tests need a valid one.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(path);
    }
};

// Rock salt MgO in F m -3 m, Occ as the suite keeps it (site occupancy x
// Mult / Multip), neighbours from the distance search.
Atoms_Conf_List MgO(float a) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, cell));
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F m -3 m", g);
    // The site occupancies below divide by 192, so the group must really have that multiplicity:
    // 48 point operations times 4 lattice points of the F cell.
    EXPECT_EQ(g.Multiplicity, 192);
    // 4/192 means a full site. Scaled by 192/4 in Set_Species_Table it becomes 1, so each ion
    // weighs 4 and the cell holds 8 atoms.
    Atoms_Conf_List conf = Conf({{"Mg1", "Mg", 2.0f, 4, 4.0f / 192}, {"O1", "O", -2.0f, 4, 4.0f / 192}});
    conf.Atom[1].X = {0.5f, 0.5f, 0.5f};
    LTCX_Atom_Lists::Atom_List_Type list;
    list.N_Atoms = 2;
    list.Atom = conf.Atom;
    // For a near 4.2 A the 3.2 A search takes in the 6 unlike ions at a/2 and the 12 like ions at
    // a/sqrt(2), about 2.98 A, but not the next unlike shell at about 3.65 A.
    LTCX_Distances_Angles::Calc_Distances_Angles(3.2f, 0.0f, cell, g, list);
    // Clears an error left by an earlier test, so the check below speaks for this set-up alone.
    Init_Err_BVS();
    Set_Species_Table(conf, 192);
    Set_BVS_Table(conf);
    EXPECT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    return conf;
}

}  // namespace

// ------------------------------------------------------------------ species

TEST(SetSpeciesTable, CationsThenAnionsInOrderWithSpeciesNumbers) {
    Init_Err_BVS();
    // The charge 2.6 rounds to 3 and the symbol "fe" is put in capitals, so the two iron atoms
    // become FE+3 and FE+2, two species of one element.
    auto conf = Conf({{"Fe1", "Fe", 2.6f},
                      {"O1", "O", -2.0f},
                      {"Fe2", "fe", 2.0f},
                      {"Li1", "Li", 1.0f},
                      {"Cl1", "Cl", -1.0f}});
    Set_Species_Table(conf);
    ASSERT_FALSE(ERR_BVS);
    EXPECT_EQ(conf.Species, (std::vector<std::string>{"FE+2", "FE+3", "LI+1", "CL-1", "O-2"}));
    EXPECT_EQ(conf.N_Cations, 3);
    EXPECT_EQ(conf.N_Anions, 2);
    EXPECT_EQ(conf.N_Species, 5);
    // Index[0] counts species from 1 in the sorted list: the first atom, FE+3, is number 2, and
    // O-2, the second atom, comes last as number 5.
    const int expected_species[] = {2, 5, 1, 3, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(conf.Atom[std::size_t(i)].Index[0], expected_species[i]) << i;
}

TEST(SetSpeciesTable, NoFixedLimitOnTheNumberOfSpecies) {
    // 60 distinct species, beyond the 50 an old fixed list held: every atom
    // still gets its own species.
    Atoms_Conf_List conf;
    LTCX_Atom_Lists::Allocate_Atoms_Conf_List(60, conf);
    LTCX_Element_Tables::Set_Element_Table();
    const auto elements = LTCX_Element_Tables::Element_Info;
    for (int k = 0; k < 60; ++k) {
        conf.Atom[std::size_t(k)].Label = "A" + std::to_string(k);
        // k / 2 uses each element twice and the charge below alternates with k, so 30 elements in
        // two charge states give the 60 species.
        conf.Atom[std::size_t(k)].Chem_Symbol =
            std::string(LTCX_Text::Trimmed(elements[std::size_t(k / 2)].Symb));
        conf.Atom[std::size_t(k)].Charge = k % 2 ? -1.0f : 1.0f;
    }
    Init_Err_BVS();
    Set_Species_Table(conf);
    ASSERT_FALSE(ERR_BVS);
    EXPECT_EQ(conf.N_Species, 60);
    for (int k = 0; k < 60; ++k) {
        const int s = conf.Atom[std::size_t(k)].Index[0];
        // Must stop the test on 0, because s - 1 would then wrap to a huge index in the next
        // check.
        ASSERT_GE(s, 1);
        EXPECT_EQ(conf.Species[std::size_t(s - 1)].substr(0, 1),
                  std::string(1, LTCX_Ascii::Upper(conf.Atom[std::size_t(k)].Chem_Symbol[0])));
    }
}

TEST(SetSpeciesTable, NormalisesOccupanciesByTheFullestSite) {
    struct Case {
        float occ1, occ2;
        float free1, free2, total;
    };
    // Gen_Mult 48; atom 1 on a 24-fold site, atom 2 on the general position.
    // A half-occupied first atom must not double the others.
    for (const Case c : {Case{0.5f, 1.0f, 1.0f, 1.0f, 72.0f}, Case{0.25f, 1.0f, 0.5f, 1.0f, 60.0f},
                         Case{0.0f, 0.5f, 0.0f, 1.0f, 48.0f}}) {
        Init_Err_BVS();
        // The weight is Occ x 48 / Mult divided by the largest such value. In the second case 0.25
        // x 48/24 = 0.5 and 1 x 48/48 = 1, so the weights are 0.5 and 1 and the cell holds 0.5 x
        // 24 + 48 = 60 atoms. In the third the largest value is 0.5, which lifts the second atom
        // to 1.
        auto conf = Conf({{"A", "Si", 4.0f, 24, c.occ1}, {"B", "O", -2.0f, 48, c.occ2}});
        conf.Atom[1].Occ_Sigma = 0.01f;
        Set_Species_Table(conf, 48, 25.0f);
        ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
        EXPECT_FLOAT_EQ(conf.Atom[0].Free[0], c.free1) << c.occ1;
        EXPECT_FLOAT_EQ(conf.Atom[1].Free[0], c.free2) << c.occ1;
        // The sigma is scaled by the same factor as its occupancy: in the third case 0.01 x 1/0.5
        // = 0.02.
        EXPECT_FLOAT_EQ(conf.Atom[1].Free[1], 0.01f * c.free2 / c.occ2) << c.occ1;
        EXPECT_FLOAT_EQ(conf.Total_Atoms, c.total) << c.occ1;
        EXPECT_FLOAT_EQ(conf.Tolerance, 25.0f);
    }
}

TEST(SetSpeciesTable, ReportsBadAtoms) {
    struct Case {
        Ion ion;
        std::optional<int> gen_mult;
        std::string message;
    };
    // The charge 0.4 rounds to zero and so counts as none. Zero occupancy leaves nothing to divide
    // by, a zero multiplicity would itself be a divisor, and a charge beyond 9 is refused. Labels
    // are padded to a fixed width within the messages.
    for (const auto& c :
         {Case{{"O_weird", "O", 0.4f}, std::nullopt, " The Atom O_weird             has not charge"},
          Case{{"X", "O", -2.0f, 4, 0.0f},
               48,
               " All atoms have zero occupancy: the occupancies cannot be normalised"},
          Case{{"Y", "O", -2.0f, 0, 1.0f}, 48, " The Atom Y                   has no site multiplicity"},
          Case{{"Z", "O", -12.0f}, std::nullopt, " The Atom Z                   has a charge beyond 9"}}) {
        Init_Err_BVS();
        auto conf = Conf({c.ion});
        // A marker value: if the call fails after it has begun to rebuild the list, this entry is
        // gone.
        conf.Species = {"KEEP"};
        Set_Species_Table(conf, c.gen_mult);
        EXPECT_TRUE(ERR_BVS);
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_BVS_Mess), c.message);
        // The message is a fixed field of 150 characters padded with blanks, which is why it is
        // trimmed before each comparison.
        EXPECT_EQ(ERR_BVS_Mess.size(), 150u);
        EXPECT_EQ(conf.Species, std::vector<std::string>{"KEEP"});  // species left as they were
    }
}

TEST(SetSpeciesTable, EmptyListAndDeallocation) {
    Init_Err_BVS();
    Atoms_Conf_List conf;
    // An empty list returns early without an error, so even the tolerance passed in the call, 30,
    // must not replace this 5.
    conf.Tolerance = 5.0f;
    conf.Species = {"X"};
    Set_Species_Table(conf, 48, 30.0f);
    EXPECT_FALSE(ERR_BVS);
    EXPECT_FLOAT_EQ(conf.Tolerance, 5.0f);
    EXPECT_EQ(conf.Species, std::vector<std::string>{"X"});

    auto full = Conf({{"Mg", "Mg", 2.0f}, {"O", "O", -2.0f}});
    Set_Species_Table(full);
    Deallocate_Atoms_Conf_List(full);
    EXPECT_EQ(full.N_Atoms + full.N_Species + full.N_Anions + full.N_Cations, 0);
    EXPECT_TRUE(full.Atom.empty());
    EXPECT_EQ(full.Species.size(), 2u);  // the species stay
}

TEST(SetSpeciesTable, RadiiByMode) {
    // The case list below reads covalent radii while it is being built, before the first pass of
    // the loop, so the element table must already be loaded.
    LTCX_Element_Tables::Set_Element_Table();
    auto covalent = [](const char* s) { return LTCX_Element_Tables::Get_Element_Radius(s); };
    // energy and soft are the last two arguments of Set_Species_Table and decide the source of the
    // radius. Without energy an O-2 takes 1.40 from the anion list; with both set it takes 1.33
    // from the ion table; with energy alone Fe+3 falls to the covalent radius.
    struct Case {
        const char* symbol;
        float charge;
        bool energy;
        std::optional<bool> soft;
        float radius;
    };
    for (const Case c : {
             Case{"O", -2, false, std::nullopt, 1.40f},  // the anion list
             Case{"Fe", 7, false, std::nullopt, 0.8f},   // a state the element table does not list
             Case{"Li", 1, true, true, 1.31f},           // the ion table
             Case{"O", -2, true, true, 1.33f},
             Case{"Fe", 3, true, std::nullopt, covalent("FE")},
             // Outside the anion list: the ionic radius, else the covalent one.
             Case{"Sb", -3, false, std::nullopt, 2.45f},
             Case{"N", -2, false, std::nullopt, covalent("N")},
         }) {
        Init_Err_BVS();
        auto conf = Conf({{"A", c.symbol, c.charge}});
        Set_Species_Table(conf, std::nullopt, std::nullopt, c.energy, c.soft);
        ASSERT_FALSE(ERR_BVS);
        EXPECT_FLOAT_EQ(conf.Radius[0], c.radius) << c.symbol << c.charge;
        EXPECT_GT(conf.Radius[0], 0.0f);
    }
}

// ---------------------------------------------------------- pair parameters

TEST(SetBVSTable, PairsFromTheClassicTable) {
    Init_Err_BVS();
    auto conf = Conf({{"Fe", "Fe", 3}, {"O", "O", -2}, {"Te", "Te", -2}});
    // Set_BVS_Table takes its pairs from the species found here, and its matrices are indexed by
    // position in conf.Species counted from 0, unlike Index[0].
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    ASSERT_EQ(conf.Species, (std::vector<std::string>{"FE+3", "O-2", "TE-2"}));
    // Brown and Altermatt's Fe3+-O d0, both ways; Fe3+-Te has no parameters.
    for (auto [i, j] : {std::pair{0, 1}, std::pair{1, 0}}) {
        EXPECT_FLOAT_EQ(BVS_d0(i, j), 1.759f);
        EXPECT_FLOAT_EQ(BVS_B0(i, j), 0.37f);
        EXPECT_EQ(Pair_Ref(i, j), 1);
    }
    EXPECT_FLOAT_EQ(BVS_d0(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(BVS_B0(0, 2), 0.37f);
    EXPECT_EQ(Pair_Ref(2, 0), 0);
    // Pair_Ref is an index into this list. Entry 0 serves both pairs without parameters and pairs
    // given by the user, so a 0 alone does not tell them apart; d0 does, being 0 when nothing was
    // found.
    EXPECT_EQ(BV_References[0], "Unknown  (provided by the user)");
    EXPECT_NE(BV_References[1].find("1985"), std::string_view::npos);
}

TEST(SetBVSTable, SoftTableFirstWhenAsked) {
    auto conf = Conf({{"Ag", "Ag", 1}, {"Ac", "Ac", 3}, {"O", "O", -2}, {"N", "N", -3}});
    Set_Species_Table(conf);
    ASSERT_EQ(conf.Species, (std::vector<std::string>{"AC+3", "AG+1", "N-3", "O-2"}));
    // The classic pass runs first, so the second one must replace its values: AG+1 with O-2 goes
    // from 1.842 and reference 1 to 1.78239 and reference 33.
    for (bool soft : {false, true}) {
        Set_BVS_Table(conf, std::nullopt, soft);
        ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
        // AC+3 has no soft row: the classic values whatever the switch.
        EXPECT_FLOAT_EQ(BVS_d0(0, 3), 2.24f);
        EXPECT_EQ(Pair_Ref(0, 3), 2);
        if (soft) {
            // The published softBV Ag+-O2- pair; its empty N-3 slot gets B0 0.37.
            EXPECT_FLOAT_EQ(BVS_d0(1, 3), 1.78239f);
            EXPECT_FLOAT_EQ(BVS_B0(3, 1), 0.394f);
            EXPECT_EQ(Pair_Ref(1, 3), 33);
            EXPECT_FLOAT_EQ(BVS_d0(1, 2), 0.0f);
            EXPECT_FLOAT_EQ(BVS_B0(1, 2), 0.37f);
            EXPECT_EQ(Pair_Ref(1, 2), 0);
        } else {
            EXPECT_FLOAT_EQ(BVS_d0(1, 3), 1.842f);
            EXPECT_EQ(Pair_Ref(1, 3), 1);
        }
    }
    EXPECT_TRUE(LTCX_BV_Tables::BV_Param_Table.empty());  // released at the end
    EXPECT_TRUE(LTCX_BV_Tables::Soft_BVS_Table.empty());
}

TEST(SetBVSTable, Failures) {
    struct Case {
        std::vector<Ion> ions;
        bool lines;
        std::string message;
    };
    for (const auto& c :
         {Case{{}, false, " The number of different species is zero, tables cannot be set"},
          Case{{{"Li", "Li", 3}, {"O", "O", -2}}, false, " Cation not found on the internal list: LI+3"},
          Case{{{"Fe", "Fe", 3}, {"C", "C", -4}}, false, " Anion not found on the internal list: C-4"}}) {
        Atoms_Conf_List conf;
        // Filled by hand because Conf takes an initializer list, which cannot be made from the
        // vector stored in a case.
        LTCX_Atom_Lists::Allocate_Atoms_Conf_List(int(c.ions.size()), conf);
        for (std::size_t k = 0; k < c.ions.size(); ++k) {
            conf.Atom[k].Label = c.ions[k].label;
            conf.Atom[k].Chem_Symbol = c.ions[k].symbol;
            conf.Atom[k].Charge = c.ions[k].charge;
        }
        Set_Species_Table(conf);
        // 9 is a marker. With no species Set_BVS_Table must fail before it resizes or clears the
        // matrix, so the value has to survive.
        BVS_d0.resize(1, 1, 9.0f);
        Set_BVS_Table(conf);
        EXPECT_TRUE(ERR_BVS);
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_BVS_Mess), c.message);
        if (c.ions.empty()) {
            EXPECT_FLOAT_EQ(BVS_d0(0, 0), 9.0f);  // left as they were
        }
    }
    // A stale error does not stop the next set-up.
    LTCX_Error::Set_Error(ERR_BVS, ERR_BVS_Mess, "stale");
    auto conf = Conf({{"Fe", "Fe", 3}, {"O", "O", -2}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    EXPECT_FALSE(ERR_BVS);
    EXPECT_FLOAT_EQ(BVS_d0(0, 1), 1.759f);
}

TEST(SetBVSTable, CationsOnlyOrAnionsOnly) {
    auto anions = Conf({{"O", "O", -2}, {"Cl", "Cl", -1}});
    Set_Species_Table(anions);
    Set_BVS_Table(anions);
    EXPECT_FALSE(ERR_BVS);
    // Pairs of equal sign get the default B0 as well, so no entry is left at zero for a later
    // division.
    EXPECT_FLOAT_EQ(BVS_B0(1, 0), 0.37f);
    auto cations = Conf({{"Fe", "Fe", 3}});
    Set_Species_Table(cations);
    Set_BVS_Table(cations);
    EXPECT_FALSE(ERR_BVS);
    // A cation in no table is no error once the user gave lines.
    auto missing = Conf({{"Li", "Li", 3}, {"O", "O", -2}});
    Set_Species_Table(missing);
    const std::vector<std::string> none;
    // An empty span is still a value in the optional argument. Its presence alone turns the
    // "Cation not found" error for LI+3 into a pair with d0 0 and reference 0.
    Set_BVS_Table(missing, std::span<const std::string>(none));
    EXPECT_FALSE(ERR_BVS);
    EXPECT_FLOAT_EQ(BVS_d0(0, 1), 0.0f);
    EXPECT_EQ(Pair_Ref(0, 1), 0);
}

TEST(SetBVUserPairs, LinesInEitherOrderAndCase) {
    auto conf = Conf({{"Fe", "Fe", 3}, {"Mg", "Mg", 2}, {"O", "O", -2}, {"F", "F", -1}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    ASSERT_EQ(conf.Species, (std::vector<std::string>{"FE+3", "MG+2", "F-1", "O-2"}));
    // The lines cover reversed order with small letters, a blank line that is skipped, FE+3X still
    // read as FE+3, and words after the numbers that are ignored. The pair MG+2 with O-2 comes
    // twice and the later line wins, so 1.65 and 0.38 remain.
    const std::vector<std::string> lines = {"o-2 fe+3 1.76 0.37", "",
                                            "FE+3X F-1 1.70 0.40 extra words ignored",
                                            "MG+2   O-2   1.60  0.36", "Mg+2 O-2 1.65 0.38"};
    Set_BV_User_Pairs(conf, lines);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    struct Want {
        int i, j;
        float d0, b0;
    };
    for (const Want w : {Want{0, 3, 1.76f, 0.37f}, Want{0, 2, 1.70f, 0.40f}, Want{1, 3, 1.65f, 0.38f}}) {
        // Each pair is looked up both ways round, since a line has to fill both halves of the
        // symmetric matrices whichever species it names first.
        for (auto [a, b] : {std::pair{w.i, w.j}, std::pair{w.j, w.i}}) {
            EXPECT_FLOAT_EQ(BVS_d0(a, b), w.d0);
            EXPECT_FLOAT_EQ(BVS_B0(a, b), w.b0);
            EXPECT_EQ(Pair_Ref(a, b), 0);
        }
    }
}

// B0 may be left out: the pair takes 0.37, as the tables' own pairs.
TEST(SetBVUserPairs, BZeroIsOptional) {
    auto conf = Conf({{"Fe", "Fe", 3}, {"O", "O", -2}, {"F", "F", -1}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    const std::vector<std::string> lines = {"FE+3 O-2 1.8", "f-1 fe+3 1.65 0.42"};
    Set_BV_User_Pairs(conf, lines);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    // Species 2 is F-1, species 3 O-2.
    EXPECT_FLOAT_EQ(BVS_d0(0, 2), 1.8f);
    EXPECT_FLOAT_EQ(BVS_B0(0, 2), 0.37f);
    EXPECT_FLOAT_EQ(BVS_d0(0, 1), 1.65f);
    EXPECT_FLOAT_EQ(BVS_B0(0, 1), 0.42f);
}

TEST(SetBVUserPairs, RefusedLinesStopWithTheEarlierOnesApplied) {
    auto conf = Conf({{"Fe", "Fe", 3}, {"O", "O", -2}, {"F", "F", -1}});
    Set_Species_Table(conf);
    struct Case {
        const char* line;
        const char* message;
    };
    // The second case names two species that exist but neither is a cation. In the fourth "1.8x"
    // is refused as a whole, not read as 1.8. In the last b is 0, which would be a divisor in
    // exp((d0 - d)/b).
    for (const Case c :
         {Case{"FE+3 O-2", "Cation-Anion D0,b parameters must be provided"},
          Case{"O-2 F-1 1.8 0.37", "One of the given cations is not found in the atom list"},
          Case{"CU+2 O-2 1.8 0.37", "The given Cation or Anion cannot be found in the atom list"},
          Case{"FE+3 O-2 1.8x 0.37", "Cation-Anion D0,b parameters are not numbers in: FE+3 O-2 1.8x 0.37"},
          Case{"FE+3 O-2 1.8 0", "Cation-Anion b parameter must be positive in: FE+3 O-2 1.8 0"}}) {
        // Reloading the tables in each pass undoes the line applied by the previous case, so 1.759
        // below can only mean that the third line was not reached.
        Set_BVS_Table(conf);
        const std::vector<std::string> lines = {"FE+3 F-1 1.61 0.37", c.line, "FE+3 O-2 1.99 0.37"};
        Set_BV_User_Pairs(conf, lines);
        EXPECT_TRUE(ERR_BVS) << c.line;
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_BVS_Mess), c.message);
        EXPECT_FLOAT_EQ(BVS_d0(0, 1), 1.61f) << c.line;   // F-1 is species 2: the line before applied
        EXPECT_FLOAT_EQ(BVS_d0(0, 2), 1.759f) << c.line;  // the line after not
    }
}

// -------------------------------------------------------- bond-valence sums

TEST(CalcBVS, MgOSumFromTheZachariasenFormula) {
    Temp_Dir dir;
    auto conf = MgO(4.212f);
    ASSERT_EQ(Coord_Tables.Count(1), 18);  // 6 O at a/2 and 12 Mg at a/sqrt(2)
    std::ostringstream out;
    // The caller supplies a field of 80 blanks; the result is written into it and the length stays
    // 80.
    std::string gii(80, ' ');
    Calc_BVS(conf, out, std::nullopt, "mgo", &gii);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    const std::string text = out.str();
    // 6 exp((1.693 - 2.106)/0.37) = 1.965 for both ions.
    EXPECT_NE(text.find("   Type  1: MG+2 with type  2: O-2  d0= 1.693    B0= 0.370   => Reference: "),
              std::string::npos);
    EXPECT_NE(text.find(" (Mg1 )-(O1  ) :  2.1060(   0)   0.328(  0)"), std::string::npos) << text;
    EXPECT_NE(text.find(" Coordination number:     6      Eff.Coor. number:  6.00  for atom: Mg1 "),
              std::string::npos);
    // The long run of blanks belongs to the search text and ties the match to the start of that
    // report line.
    EXPECT_NEAR(Value_After(text, "                                         Sums: "), 1.965, 0.0005);
    EXPECT_EQ(gii.size(), 80u);
    EXPECT_EQ(gii.substr(0, 22), " Normalized   GII(c): ");
    // GII(c) = 100 |1.965 - 2| with every site alike.
    EXPECT_NEAR(std::stod(gii.substr(22)), 100.0 * (2.0 - 6.0 * std::exp((1.693 - 2.106) / 0.37)), 0.006);

    const std::string summary = Read_File("mgo_sum.bvs");
    // The title is on the second line of the summary, so the comparison starts after the first
    // line break.
    EXPECT_EQ(summary.substr(summary.find('\n') + 1, 63),
              "  Title: Summary of Bond-Valence calculations for file: mgo.lcf");
    EXPECT_NE(summary.find("    Mg1       6.00  2.1060(   0)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("       2.000       1.965(  0)\n    O1        6.00  2.1060(   0)"),
              std::string::npos)
        << summary;
}

TEST(CalcBVS, HalfOccupiedNeighboursCountHalf) {
    Temp_Dir dir;
    // No general multiplicity is passed below, so the occupancy 0.5 is used as it stands. Six
    // oxygens then count as three neighbours and Mg gets 0.5 x 1.965, about 0.98.
    auto conf = Conf({{"Mg", "Mg", 2}, {"O", "O", -2, 1, 0.5f}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    Set_Neighbours({Repeat(2, 2.106f, 6), Repeat(1, 2.106f, 6)});
    std::ostringstream out;
    Calc_BVS(conf, out);
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_NE(out.str().find("Eff.Coor. number:  3.00  for atom: Mg  "), std::string::npos);
    EXPECT_NEAR(Value_After(out.str(), "                                         Sums: "), 0.5 * 1.965,
                0.0005);
    // Without a file code the summary goes to summary.bvs, and its title names no file.
    EXPECT_TRUE(std::filesystem::exists("summary.bvs"));
    EXPECT_NE(Read_File("summary.bvs").find("  Title: Summary of Bond-Valence calculations \n"),
              std::string::npos);
}

TEST(CalcBVS, GlobalInstabilityIndicesOfTwoSites) {
    // d = d0 - B0 ln 0.3 makes every bond 0.3 v.u.: Mg (mult 2) has six,
    // O (mult 4) three. r1 = -0.2 and -1.1, %dev 10 and 55, cell total 6:
    // GII_old = 100 sqrt((0.04 + 1.21)/2) = 79.06, GII_a = 100 (0.4 + 4.4)/6
    // = 80.00, GII_b = (20 + 220)/6 = 40.00, GII_c = 100 sqrt(4.92/6) = 90.55.
    Temp_Dir dir;
    auto conf = Conf({{"Mg", "Mg", 2, 2}, {"O", "O", -2, 4}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    const float d = float(1.70 - 0.35 * std::log(0.3));
    // The rows agree with the multiplicities: 2 Mg with six bonds and 4 O with three both make 12
    // bonds in the cell.
    Set_Neighbours({Repeat(2, d, 6), Repeat(1, d, 3)});
    std::ostringstream out;
    const std::vector<std::string> lines = {"MG+2 O-2 1.70 0.35"};
    Calc_BVS(conf, out, std::span<const std::string>(lines), "two");
    ASSERT_FALSE(ERR_BVS) << ERR_BVS_Mess;
    EXPECT_NE(out.str().find("   (read from external conditions)"), std::string::npos);
    const std::string summary = Read_File("two_sum.bvs");
    // The same indices go to the report and to the summary file, so both texts must carry them.
    for (const std::string& text : {out.str(), summary}) {
        EXPECT_NE(text.find("(  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =  79.06 /100"), std::string::npos)
            << text;
        EXPECT_NE(text.find("  *mult}       /N_Atoms_UCell =  80.00 /100"), std::string::npos);
        EXPECT_NE(text.find("  *mult/abs(q)}/N_Atoms_UCell =  40.00 %"), std::string::npos);
        EXPECT_NE(text.find("*mult}       /N_Atoms_UCell}=  90.55 /100"), std::string::npos);
    }
}

TEST(CalcBVS, SigmasFollowFromTheDistanceSigmas) {
    // Six bonds of 0.3 v.u. (d0 1.70, B0 0.35), each distance with sigma
    // 0.0035: sigma(s) = 0.3 x 0.0035 / 0.35 = 0.003, sigma(V) = sqrt(6) x
    // 0.003 = 0.0073, sigma of the mean distance 0.0035 / sqrt(6) = 0.00143.
    Temp_Dir dir;
    auto conf = Conf({{"Mg", "Mg", 2}, {"O", "O", -2}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    const float d = float(1.70 - 0.35 * std::log(0.3));
    Set_Neighbours({Repeat(2, d, 6), {}});
    // Has to follow Set_Neighbours, which sets the sigmas to zero. The longest row has 6 entries,
    // so the first six slots are exactly those of Mg.
    std::fill(Coord_Tables.Neighbour_Sigma.begin(), Coord_Tables.Neighbour_Sigma.begin() + 6, 0.0035f);
    std::ostringstream out;
    const std::vector<std::string> lines = {"MG+2 O-2 1.70 0.35"};
    Calc_BVS(conf, out, std::span<const std::string>(lines));
    const std::string text = out.str();
    // Sigmas are printed in units of the last decimal shown: 0.0035 beside four decimals is 35,
    // and 0.003 beside three decimals is 3. The mean distance below likewise shows 14 for 0.00143
    // and the sum 7 for 0.0073.
    EXPECT_NE(text.find(" (Mg  )-(O   ) :  2.1214(  35)   0.300(  3)"), std::string::npos) << text;
    EXPECT_NE(text.find(" Average distance  :  2.1214(  14)"), std::string::npos);
    EXPECT_NE(text.find("Sums:    1.800(  7)"), std::string::npos);
}

TEST(CalcBVS, OnlyCationAnionContactsWithinTheRadiiCount) {
    Temp_Dir dir;
    auto conf = Conf({{"Mg_centre", "Mg", 2}, {"O_far_away", "O", -2}, {"Mg2", "Mg", 2}});
    Set_Species_Table(conf, std::nullopt, 25.0f);
    Set_BVS_Table(conf);
    // One radius per species, in the order MG+2, O-2. It must be set after Set_Species_Table,
    // which writes its own radii.
    conf.Radius = {1.0f, 1.0f};  // contacts up to (1 + 1) x 1.25 = 2.5 A
    // The first contact is closer than the others but joins two cations, so it is skipped. The
    // second lies exactly on the limit and counts; the third is the next larger float and does
    // not. The other two atoms have no neighbours and draw the warning.
    Set_Neighbours({{{3, 0.5f}, {2, 2.5f}, {2, std::nextafter(2.5f, 3.0f)}}, {}, {}});
    std::ostringstream out;
    Calc_BVS(conf, out);
    const std::string text = out.str();
    // Labels are cut to 4 in the contact lines, whole in the warning.
    EXPECT_NE(text.find(" (Mg_c)-(O_fa) :  2.5000("), std::string::npos) << text;
    EXPECT_NE(text.find(" Coordination number:     1 "), std::string::npos) << text;
    EXPECT_NE(text.find("  => Warning!! atom: O_far_away           is non-coordinated\n"
                        "    Increase the tolerance factor for ionic radii"),
              std::string::npos);
    // The uncoordinated atoms stay out of the summary.
    const std::string summary = Read_File("summary.bvs");
    // Finding Mg_c also proves that the summary was read, without which the two checks for absent
    // atoms would pass on an empty text.
    EXPECT_NE(summary.find("    Mg_c    "), std::string::npos);
    EXPECT_EQ(summary.find("    O_fa    "), std::string::npos);
    EXPECT_EQ(summary.find("    Mg2     "), std::string::npos);
}

TEST(CalcBVS, RefusedUserLinesStopTheSums) {
    Temp_Dir dir;
    auto conf = MgO(4.212f);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Calc_BVS runs. A refused user line has to end the call before the summary is opened, or this
    // text would be lost.
    std::ofstream("mgo_sum.bvs") << "earlier summary\n";
    std::ostringstream out;
    const std::vector<std::string> lines = {"MG+2 O-2"};
    Calc_BVS(conf, out, std::span<const std::string>(lines), "mgo");
    EXPECT_TRUE(ERR_BVS);
    EXPECT_NE(out.str().find(" => Cation-Anion D0,b parameters must be provided"), std::string::npos);
    EXPECT_EQ(out.str().find("Sums:"), std::string::npos);
    EXPECT_EQ(Read_File("mgo_sum.bvs"), "earlier summary\n");
}

TEST(CalcBVS, SummaryFileFailuresAndEmptyCell) {
    Temp_Dir dir;
    auto conf = MgO(4.212f);
    std::ostringstream out;
    Calc_BVS(conf, out, std::nullopt, "no_such_dir/mgo");
    EXPECT_TRUE(ERR_BVS);
    EXPECT_NE(LTCX_Text::Trimmed(ERR_BVS_Mess).find(" Cannot open the summary file no_such_dir/mgo_sum.bvs"),
              std::string::npos);

    // Total_Atoms divides the cell-normalised indices. With 0 they are reported as 0.00, and the
    // error from the failed call above is cleared on the way.
    conf.Total_Atoms = 0.0f;  // no division by an empty cell
    std::ostringstream out2;
    Calc_BVS(conf, out2, std::nullopt, "empty");
    EXPECT_FALSE(ERR_BVS);
    EXPECT_NE(out2.str().find("/N_Atoms_UCell}=   0.00 /100"), std::string::npos);
    EXPECT_EQ(out2.str().find("NaN"), std::string::npos);
}

TEST(CalcBVS, MismatchedTablesAreAnErrorNotACrash) {
    Temp_Dir dir;
    auto conf = MgO(4.212f);
    // Replaces the tables MgO has just filled. Atom 7 in a list of two would be read past the end
    // if the numbers were not checked first.
    Set_Neighbours({{{7, 2.0f}}, {}});  // a neighbour the list does not have
    std::ostringstream out;
    Calc_BVS(conf, out);
    EXPECT_TRUE(ERR_BVS);
    EXPECT_NE(out.str().find(" =>  The coordination tables do not describe these atoms"), std::string::npos);
    // Both start at 1 so that the zeros expected below show that the refused call wrote them.
    float cost = 1, rep = 1;
    EXPECT_FALSE(Cost_BVS(conf, cost, &rep));
    EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(rep, 0.0f);
}

// --------------------------------------------------------------- cost terms

TEST(CostBVS, ZeroAtTheBondValenceDistance) {
    // d = 1.693 - 0.37 ln(2/6) = 2.09949: six bonds of 1/3 v.u. each. The
    // sums meet the charges to 1.0e-5, which the costs show times 100.
    auto conf = MgO(2.0f * float(1.693 - 0.37 * std::log(2.0 / 6.0)));
    // The starting values are the opposite of what is expected, so a term that is never written
    // fails its check.
    float cost = 1, rep = 0, rms = 1, coul = 1, coul_rep = 0;
    EXPECT_TRUE(Cost_BVS(conf, cost, &rep));
    // The last argument selects the root-mean-square form in place of the mean absolute deviation;
    // the null pointer leaves the repulsion out.
    EXPECT_TRUE(Cost_BVS(conf, rms, nullptr, true));
    EXPECT_TRUE(Cost_BVS_CoulombRep(conf, coul, coul_rep));
    EXPECT_NEAR(cost, 0.0f, 1e-3f);
    EXPECT_NEAR(rms, 0.0f, 1e-3f);
    EXPECT_NEAR(coul, 0.0f, 1e-3f);
    // Free[2] receives the coordination number, not the valence sum, which would be 2 here.
    EXPECT_FLOAT_EQ(conf.Atom[0].Free[2], 6.0f);
    EXPECT_GT(rep, 0.0f);  // the twelve Mg and O neighbours of the same sign
}

TEST(CostBVS, MgOAwayFromEquilibrium) {
    auto conf = MgO(4.212f);
    const double v = 6.0 * std::exp((1.693 - 2.106) / 0.37);
    float cost = 0, rms = 0;
    Cost_BVS(conf, cost);
    Cost_BVS(conf, rms, nullptr, true);
    // Both ions deviate by 2 - v on sites of weight 4, cell total 8.
    EXPECT_NEAR(cost, 100.0 * (2.0 - v), 1e-3);
    EXPECT_NEAR(rms, 100.0 * (2.0 - v), 1e-3);
}

TEST(CostBVS, ContactsWithinTheRadiiAndTolerance) {
    // Radii 1 + 1 and a tolerance of 0 (read as 20 %): contacts up to 2.4 A.
    // The bond at d0 has valence 1; the one beyond the limit would add 0.95.
    auto conf = Conf({{"Mg", "Mg", 2}, {"O", "O", -2}});
    Set_Species_Table(conf, std::nullopt, 0.0f);
    Set_BVS_Table(conf);
    const std::vector<std::string> lines = {"MG+2 O-2 2.39 0.37"};
    // The user's d0 of 2.39 equals the first distance, so that bond contributes exp(0) = 1 and Mg
    // misses its charge by exactly 1.
    Set_BV_User_Pairs(conf, lines);
    conf.Radius = {1.0f, 1.0f};
    Set_Neighbours({{{2, 2.39f}, {2, 2.41f}}, {}});
    float cost = 0, rms = 0;
    ASSERT_TRUE(Cost_BVS(conf, cost));
    Cost_BVS(conf, rms, nullptr, true);
    EXPECT_FLOAT_EQ(conf.Atom[0].Free[2], 1.0f);
    EXPECT_FLOAT_EQ(conf.Atom[1].Free[2], 0.0f);
    // Deviations -1 (Mg) and -2 (O, no contact) on a cell of 2.
    EXPECT_NEAR(cost, 100.0f * (1 + 2) / 2, 1e-4f);
    // Squaring before the mean gives the larger deviation more weight: 100 sqrt(5/2) = 158.1
    // against 150 for the plain form.
    EXPECT_NEAR(rms, 100.0f * std::sqrt((1.0f + 4.0f) / 2), 1e-3f);
}

TEST(CostBVS, RepulsionOfSameSignPairs) {
    auto conf = Conf({{"A", "Mg", 2}, {"B", "Mg", 2}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    // Both atoms are MG+2, so the list holds one species and needs one radius.
    conf.Radius = {1.0f};
    // At 0.8 (ri + rj) the steep term is 1 each way; at ri + rj the Coulomb
    // form gives qi qj / d + 1 each way.
    Set_Neighbours({{{2, 1.6f}}, {{1, 1.6f}}});
    float cost = 0, rep = 0;
    Cost_BVS(conf, cost, &rep);
    EXPECT_NEAR(rep, 2.0f, 1e-5f);
    // An unbonded ion adds |q| x w: 100 x (2 + 2) / 2.
    EXPECT_FLOAT_EQ(cost, 200.0f);
    Set_Neighbours({{{2, 2.0f}}, {{1, 2.0f}}});
    float coul = 0, coul_rep = 0;
    Cost_BVS_CoulombRep(conf, coul, coul_rep);
    EXPECT_NEAR(coul_rep, 2.0f * (4.0f / 2.0f + 1.0f), 1e-5f);
}

TEST(CostBVS, MarkedAtomsLeaveOnlyTheSteepForm) {
    auto conf = Conf({{"A", "Mg", 2}, {"B", "Mg", 2}, {"O", "O", -2}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    conf.Radius = {1.0f, 1.4f};
    Set_Neighbours({{{2, 1.6f}, {3, 2.0f}}, {{1, 1.6f}, {3, 2.0f}}, {{1, 2.0f}, {2, 2.0f}}});
    float base = 0, base_rep = 0, coul = 0, coul_rep = 0;
    Cost_BVS(conf, base, &base_rep);
    Cost_BVS_CoulombRep(conf, coul, coul_rep);
    // A non-zero Free[4] makes Cost_BVS pass over the atom as a centre, so its deviation and the
    // terms of its own row drop out. A still sees B, so only one of the two steep terms goes. The
    // Coulomb form ignores the mark.
    conf.Atom[1].Free[4] = 1.0f;
    float marked = 0, marked_rep = 0, coul2 = 0, coul_rep2 = 0;
    Cost_BVS(conf, marked, &marked_rep);
    Cost_BVS_CoulombRep(conf, coul2, coul_rep2);
    EXPECT_LT(marked, base);
    EXPECT_NEAR(marked_rep, base_rep - 1.0f, 1e-5f);  // B's own view of A is gone
    EXPECT_FLOAT_EQ(coul2, coul);
    EXPECT_FLOAT_EQ(coul_rep2, coul_rep);
}

TEST(CostBVS, CoincidentIonsAndEmptyCellStayFinite) {
    auto conf = Conf({{"A", "Mg", 2}, {"B", "Mg", 2}, {"O", "O", -2}});
    Set_Species_Table(conf);
    Set_BVS_Table(conf);
    // All distances are zero, so a Coulomb term in 1/d or a steep power of 1/d would be infinite
    // without a lower bound on d.
    Set_Neighbours({{{2, 0.0f}, {3, 0.0f}}, {{1, 0.0f}}, {{1, 0.0f}}});
    float cost = 0, rep = 0, coul = 0, coul_rep = 0;
    Cost_BVS(conf, cost, &rep);
    Cost_BVS_CoulombRep(conf, coul, coul_rep);
    for (float v : {cost, rep, coul, coul_rep}) EXPECT_TRUE(std::isfinite(v)) << v;
    // The costs are divided by the cell total; an empty cell has to give 0 rather than a division
    // by zero.
    conf.Total_Atoms = 0.0f;
    Cost_BVS(conf, cost);
    Cost_BVS_CoulombRep(conf, coul, coul_rep);
    EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(coul, 0.0f);
}
