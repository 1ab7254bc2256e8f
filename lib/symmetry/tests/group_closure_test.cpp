/*
 * Checks the closure of a group from generators written as coordinate texts. Close_Texts reads the
 * texts into matrices and translations, has Get_SO_from_Gener replace them by the reduced set, and
 * returns a copy. The tests compare that copy with worked cases, feed in generators that must be
 * refused, and match 230 table entries against the groups of their Hall symbols. Errors and
 * lattice state are globals, so they have to be checked before the next call overwrites them.
 */
#include "symmetry/group_closure.hpp"

#include <gtest/gtest.h>

#include <set>

#include "math/fixed_text.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "test_operations.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

struct Closed : Group_Frame {
    int num_centring = 0;
    std::vector<Symmetry_Operator_Type> ops;
    std::vector<Vec3<float>> centring;
};

// The arrays carry generators in and operators out, so their room is set by the closed group and
// not by the number of texts.
Closed Close_Texts(const std::vector<std::string>& texts) {
    std::vector<Mat3<int>> rot(64);
    std::vector<Vec3<float>> tr(64);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        Read_Xsym(texts[k], 1, rot[k], tr[k]);
        // Separates reading from closing: in the refusal tests a text must still read cleanly, so
        // the error seen afterwards comes from the closure. It also needs the flag of an earlier
        // refusal to be cleared by then.
        EXPECT_FALSE(ERR_Symm) << texts[k];
    }
    Closed c;
    // Goes in as the number of generators and comes back as the number of operators, which bounds
    // the copy below.
    c.num_ops = static_cast<int>(texts.size());
    Get_SO_from_Gener(c, rot, tr, &c.num_centring, &c.centring);
    for (int k = 0; k < c.num_ops; ++k) c.ops.push_back({rot[k], tr[k]});
    return c;
}

std::vector<std::string> Split(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // With <= the empty piece after a trailing ';' is visited and dropped; end = size then moves
    // start past the size and ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        const auto item = LTCX_Text::Stripped(list.substr(start, end - start));
        if (!item.empty()) out.emplace_back(item);
        start = end + 1;
    }
    return out;
}


}  // namespace

TEST(GetSOFromGener, SplitsCentringInversionAndReducedSet) {
    struct Case {
        std::vector<std::string> gens;
        // num_ops counts the reduced set without centring or inverted copies; centre is 1 for no
        // inversion, 2 for one at the origin, 0 for one elsewhere. num_gen leaves out pure
        // translations, inversions and repeated rotations.
        int num_ops, centre, ibravl, num_gen;
        const char *bravais, *lattice;
        Vec3<float> coord;
    };
    // An inversion with translation t fixes t/2, so "-x+1/2,-y,-z" has its centre at x = 0.25.
    const Case cases[] = {
        {{"-x,-y,z"}, 2, 1, 1, 1, "mP", "P", {0, 0, 0}},
        {{"-x,-y,z", "-x,y,-z"}, 4, 1, 1, 2, "oP", "P", {0, 0, 0}},
        {{"-x,-y,z", "-x,y,-z", "-x,-y,-z"}, 4, 2, 1, 2, "oP", "P", {0, 0, 0}},
        {{"-x+1/2,-y,-z"}, 1, 0, 1, 0, "aP", "P", {0.25f, 0, 0}},
        {{"x+1/2,y+1/2,z", "-x,-y,z"}, 2, 1, 4, 1, "mC", "C", {0, 0, 0}},
        {{"x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "-x,-y,z"}, 2, 1, 7, 1, "mF", "F", {0, 0, 0}},
        {{"x+1/3,y+1/3,z"}, 1, 1, 8, 0, "aZ", "Z", {0, 0, 0}},
        {{"-x,-y,z", "-x+1/2,-y,z"}, 2, 1, 8, 1, "mZ", "Z", {0, 0, 0}},
        {{"-x,-y,z", "x,y,-z"}, 2, 2, 1, 2, "mP", "P", {0, 0, 0}},
        // Same rotation: the centring is the difference of the translations.
        {{"-y,x+1/2,z+1/4", "-y+1/2,x,z+3/4"}, 4, 1, 5, 1, "tI", "I", {0, 0, 0}},
        // A fourfold rotation and a -4 of the other sense give the inversion.
        {{"-y,x,z", "-y,x,-z"}, 4, 2, 1, 2, "tP", "P", {0, 0, 0}},
        // m-3m given without its inversion: 48 operators, 24 in the reduced set.
        {{"-y,x,z", "z,x,y", "x,y,-z"}, 24, 2, 1, 3, "cP", "P", {0, 0, 0}},
        // F d -3 m, origin at -3m: the inversion at (1/8,1/8,1/8).
        {{"x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "-y+1/4,x+1/4,z+1/4", "z,x,y", "-x+1/4,-y+1/4,-z+1/4"},
         24,
         0,
         7,
         2,
         "cF",
         "F",
         {0.125f, 0.125f, 0.125f}},
    };
    for (const auto& c : cases) {
        const auto r = Close_Texts(c.gens);
        const std::string name = c.gens[0] + " ...";
        EXPECT_FALSE(ERR_Symm) << name << Trimmed(ERR_Symm_Mess);
        EXPECT_EQ(r.num_ops, c.num_ops) << name;
        EXPECT_EQ(r.centre_code, c.centre) << name;
        EXPECT_EQ(r.ibravl, c.ibravl) << name;
        EXPECT_EQ(r.num_gen, c.num_gen) << name;
        EXPECT_EQ(r.bravais, c.bravais) << name;
        EXPECT_EQ(r.lattice_symbol, c.lattice) << name;
        EXPECT_EQ(Lat_Ch, c.lattice) << name;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.centre_coord[i], c.coord[i]) << name;
        ASSERT_FALSE(r.ops.empty());
        EXPECT_EQ(Get_SymSymb(r.ops[0]), "x,y,z");
        // The reduced set is disjoint from its inverted half.
        std::set<std::string> rotations;
        for (const auto& op : r.ops) {
            Mat3<int> minus;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) minus[i][j] = -op.Rotation[i][j];
            // Looking up -R before inserting R is enough in one pass: of a pair R and -R, the
            // later one finds the earlier. Zero translations make the texts compare rotations
            // alone.
            EXPECT_FALSE(rotations.contains(Get_SymSymbI(minus, {0, 0, 0}))) << name;
            rotations.insert(Get_SymSymbI(op.Rotation, {0, 0, 0}));
        }
    }
    const auto f = Close_Texts({"x,y+1/2,z+1/2", "x+1/2,y,z+1/2"});
    // The sum of the two generators, (1/2,1/2,0), is the third vector; the zero vector is not
    // counted.
    EXPECT_EQ(f.num_centring, 3);
    const auto z = Close_Texts({"x+1/3,y+1/3,z"});
    ASSERT_EQ(z.centring.size(), 2u);
    // Nlat does count the zero vector: 0, 1/3 and 2/3 along x and y.
    EXPECT_EQ(Nlat, 3);
}

TEST(GetSOFromGener, RefusesWhatItCannotClose) {
    Close_Texts({"2x,y,z"});  // not a rotation
    EXPECT_TRUE(ERR_Symm);
    // A shear has the determinant 1 and trace 3 of the identity, but its powers never return to
    // it.
    std::vector<Mat3<int>> rot = {{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}};
    std::vector<Vec3<float>> tr(1);
    Group_Frame f;
    f.num_ops = 1;
    Get_SO_from_Gener(f, rot, tr);
    EXPECT_TRUE(ERR_Symm);
    // A translation of 1/16 cannot be held exactly.
    rot = {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
    // 0.0625 * 24 = 1.5, which is no whole number of 24ths.
    tr = {{0.0625f, 0, 0}};
    f.num_ops = 1;
    Get_SO_from_Gener(f, rot, tr);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Generator translation is not a multiple of 1/24: -x+1/16,-y,z");
    // A centring of 1/12 along x with a cubic group is too large a group.
    Close_Texts({"x+1/12,y,z", "z,x,y", "-y,x,z", "-x,-y,-z"});
    EXPECT_TRUE(ERR_Symm);
    // The trace and determinant of -3 without its order.
    Close_Texts({"y,x-y,z"});
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Generator is not a crystallographic operator: y,x-y,z");
    // Two reflections of order 2 whose product is of no finite order: the
    // products grow geometrically, and the closure stops on its limits
    // rather than on an integer overflow.
    Close_Texts({"y,x,z", "-x,3x+y,z"});
    EXPECT_TRUE(ERR_Symm);
    // Entries beyond the bound, given as matrices.
    rot = {{{{1, 0, 0}, {0, 2147483647, 0}, {0, 0, 1}}}};
    tr = {{0, 0, 0}};
    f.num_ops = 1;
    Get_SO_from_Gener(f, rot, tr);
    EXPECT_TRUE(ERR_Symm);
}

TEST(GetSOFromGener, GeneratorTableGivesTheGroupsOfTheStandardRows) {
    using namespace LTCX_Symmetry_Tables;
    Set_Spgr_Info();
    Set_IT_Gen();
    for (int it = 1; it <= 230; ++it) {
        std::string gen;
        Get_Generators(std::to_string(it), gen);
        ASSERT_FALSE(ERR_SymTables);
        // Keeps its own centring vectors, since the Hall call below replaces Lat_Tr and Nlat.
        const auto c = Close_Texts(Split(Trimmed(gen)));
        ASSERT_FALSE(ERR_Symm) << it << Trimmed(ERR_Symm_Mess);
        // The standard row: the first of the number, or its second origin.
        int row = 0;
        for (int n = 1; n <= Num_Spgr_Info && !row; ++n)
            if (Spgr_Info[n - 1].IT_Number == it)
                row = Trimmed(Spgr_Info[n - 1].HM_Symbol).find(':') == std::string_view::npos ? n : n + 1;
        const auto h = Get_SO_from_Hall(Trimmed(Spgr_Info[row - 1].Hall_Symbol));
        // Skips the zero vector at the front, to match the centring list of the closure.
        const auto hall_centring = std::vector<Vec3<float>>(Lat_Tr.begin() + 1, Lat_Tr.begin() + Nlat);
        EXPECT_EQ(c.num_ops, static_cast<int>(h.Ops.size())) << it;
        EXPECT_EQ(c.centre_code, h.Centre_Code) << it;
        EXPECT_EQ(c.ibravl, h.Ibravl) << it;
        EXPECT_EQ(c.bravais, h.Bravais) << it;
        EXPECT_EQ(c.crystal_code, h.Crystal_Code) << it;
        // Reduced sets can differ in order or in which of R and -R they hold, so the expanded
        // groups are compared.
        EXPECT_EQ(*Test_Symmetry::Full_Group(c.ops, c.centre_code, c.centre_coord, c.centring),
                  *Test_Symmetry::Full_Group(h.Ops, h.Centre_Code, h.Centre_Coord, hall_centring))
            << it;
    }
}
