/*
 * Checks how a raw list of magnetic operators is completed into a full group record, and how sites
 * behave in such groups: moment constraints, stabilisers, orbits and multiplicities. Most tests
 * write operators as short texts, turn them into a record, complete it and hand it to the site
 * functions; the others take their operators from the database or from an ordinary space group.
 * Operators are compared as keys reduced modulo the lattice, so neither list order nor whole-cell
 * translations matter. Errors arrive through the global flag ERR_MagSym, which several tests clear
 * before provoking the next one.
 */
#include "magnetic/magnetic_operators.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/math_3d.hpp"
#include "math/norms.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Magnetic_Symmetry;
namespace DB = LTCX_Magnetic_Database;
using LTCX_Math::Mat3;

namespace {

// KORVEL points at the repository's data folder for the whole test program
// (set where the database tests are).

// An operator modulo the lattice: rotation, translation in 24ths, time reversal.
using Op_Key = std::tuple<Mat3<int>, std::array<int, 3>, int>;

// Two operators that differ by whole cells get the same key. Rounding to 24ths absorbs float
// error, and a phase that is not negative counts as +1.
Op_Key Key(const Mat3<int>& r, const Vec3<float>& t, float phase) {
    std::array<int, 3> q{};
    // The second modulo brings negative remainders into 0..23: -0.5 gives -12, then 12, the same
    // as +0.5.
    for (int i = 0; i < 3; ++i) q[i] = ((int(std::lround(t[i] * 24.0f)) % 24) + 24) % 24;
    return {r, q, phase < 0 ? -1 : 1};
}

// A multiset keeps repeats, so comparing two groups also fails when one of them holds an operator
// twice. Multip, not the length of the vectors, sets how many operators are read.
std::multiset<Op_Key> Op_Set(const Magnetic_Space_Group_Type& g) {
    std::multiset<Op_Key> s;
    for (int k = 0; k < g.Multip; ++k)
        s.insert(Key(g.SymOp[k].Rotation, g.SymOp[k].Translation, g.MSymOp[k].Phase));
    return s;
}

// A raw operator list as a file gives it: "x,y,z,+1" texts, the moment
// matrix det(R) R times the time reversal.
Magnetic_Space_Group_Type Raw_Group(const std::vector<std::string>& texts) {
    Magnetic_Space_Group_Type g;
    for (const auto& t : texts) {
        // The coordinate text has commas of its own, so the cut is at the last one: "x,y,z,+1"
        // gives "x,y,z" and "+1".
        const auto comma = t.rfind(',');
        Symmetry_Operator_Type so;
        LTCX_Crystallographic_Symmetry::Read_Xsym(t.substr(0, comma), 1, so.Rotation, so.Translation);
        const int time = std::stoi(t.substr(comma + 1));
        // Moments are axial vectors, hence the determinant. For "x,y,-z,-1" it is -1, and times
        // the time reversal -1 that makes +1: the moment matrix is diag(1,1,-1), so the mirror m'
        // keeps mx and my and reverses mz.
        const int d = LTCX_Math_3D::Determ_A_I(so.Rotation);
        Magnetic_Operator_Type mo;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mo.Rotation[i][j] = time * d * so.Rotation[i][j];
        mo.Phase = float(time);
        g.SymOp.push_back(so);
        g.MSymOp.push_back(mo);
        g.SymopSymb.push_back(t.substr(0, comma));
        // Left empty on purpose of the format: the completion writes the moment texts, which the
        // tests read afterwards.
        g.MSymopSymb.push_back("");
    }
    g.Multip = int(texts.size());
    return g;
}

// Uses EXPECT because a function that returns a value cannot hold a GoogleTest ASSERT. After a
// failed completion the test is marked failed but still goes on with the group returned.
Magnetic_Space_Group_Type Completed(const std::vector<std::string>& texts) {
    Magnetic_Space_Group_Type g = Raw_Group(texts);
    Complete_Magnetic_Space_Group(g);
    EXPECT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    return g;
}

// The operator (-1, 2c) is one of the group's when c is an inversion centre.
bool Is_Centre(const Magnetic_Space_Group_Type& g, const Vec3<float>& c) {
    const Mat3<int> minus{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    // The operator sends x to 2c - x and so leaves c in place: c = (1/4,0,0) needs the translation
    // (1/2,0,0). The phase 1 means that an inversion combined with time reversal does not count.
    return Op_Set(g).count(Key(minus, {2 * c[0], 2 * c[1], 2 * c[2]}, 1)) > 0;
}

}  // namespace

TEST(CompleteMagneticGroup, EveryDatabaseGroupComesBackFromItsShuffledOperators) {
    DB::Read_Magnetic_Data();
    ASSERT_FALSE(DB::ERR_MagDB) << DB::ERR_MagDB_Mess;
    std::mt19937 rng(26);
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n) {
        Magnetic_Space_Group_Type db;
        // The first true asks for mx,my,mz texts, the second keeps the database tables loaded for
        // the rounds that follow.
        Set_Magnetic_Space_Group(std::to_string(n), "", db, std::nullopt, true, true);
        ASSERT_FALSE(ERR_MagSym) << n;
        // The raw list a file would give: any order, translations off by
        // whole cells, no texts of ours.
        Magnetic_Space_Group_Type g;
        std::vector<int> perm(db.Multip);
        for (int k = 0; k < db.Multip; ++k) perm[k] = k;
        std::shuffle(perm.begin(), perm.end(), rng);
        for (int k : perm) {
            Symmetry_Operator_Type so = db.SymOp[k];
            // Operator 1 moves one cell along y, operator 4 one cell along x, and so on. Operator
            // 0, the identity, keeps its zero translation.
            if (k % 3 == 1) so.Translation[k % 2] += 1.0f;
            g.SymOp.push_back(so);
            g.MSymOp.push_back(db.MSymOp[k]);
        }
        g.SymopSymb.assign(db.Multip, "");
        g.MSymopSymb.assign(db.Multip, "");
        g.Multip = db.Multip;
        Complete_Magnetic_Space_Group(g);
        ASSERT_FALSE(ERR_MagSym) << db.BNS_Symbol << ": " << ERR_MagSym_Mess;
        SCOPED_TRACE(db.BNS_Symbol);
        EXPECT_EQ(g.Multip, db.Multip);
        EXPECT_EQ(g.MagType, db.MagType);
        EXPECT_EQ(g.Num_Lat, db.Num_Lat);
        EXPECT_EQ(g.Num_aLat, db.Num_aLat);
        // Centred from the operators themselves: the database builder looks
        // at the listed operators only, and misses an inversion at the origin
        // that a centring brings (Ccca: -x+1/2,-y+1/2,-z with C).
        const Mat3<int> minus{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
        int centred = 1;
        // An inversion without time reversal anywhere first lowers the value to 0; the check after
        // the loop then raises it to 2 if one sits at the origin. That order matters, because a
        // centred cell can hold both kinds.
        for (const auto& k : Op_Set(db))
            if (std::get<0>(k) == minus && std::get<2>(k) > 0 && centred == 1) centred = 0;
        if (Op_Set(db).count(Key(minus, {0, 0, 0}, 1))) centred = 2;
        EXPECT_EQ(g.Centred, centred);
        // The one difference allowed is an inversion at the origin that the completion finds and
        // the database record places elsewhere.
        if (g.Centred != db.Centred) {
            EXPECT_TRUE(g.Centred == 2 && db.Centred == 0);
        }
        // A cell has several inversion centres, and the two records may name different ones. Each
        // is therefore tested against the operators instead of against the other.
        if (g.Centred == 0) {
            EXPECT_TRUE(Is_Centre(g, g.Centre_At));
            EXPECT_TRUE(Is_Centre(g, db.Centre_At));
        }
        EXPECT_EQ(Op_Set(g), Op_Set(db));
        // Identity first, without time reversal; texts of the operators.
        EXPECT_EQ(g.SymopSymb[0], "x,y,z");
        EXPECT_EQ(g.MSymopSymb[0], "mx,my,mz");
        EXPECT_EQ(g.MSymOp[0].Phase, 1.0f);
        // NumOps counts operators after the inversion at the origin, the time reversal of a grey
        // group and both kinds of lattice translation have been divided out.
        EXPECT_EQ(g.NumOps * (g.Centred == 2 ? 2 : 1) * (g.MagType == 2 ? 2 : 1) * (g.Num_Lat + g.Num_aLat),
                  g.Multip);
        // Samples one operator in seven. The coordinate text carries no time reversal, so both
        // keys are given 1.
        for (int k = 0; k < g.Multip; k += 7) {
            Mat3<int> r;
            Vec3<float> t;
            LTCX_Crystallographic_Symmetry::Read_Xsym(g.SymopSymb[k], 1, r, t);
            EXPECT_EQ(Key(r, t, 1), Key(g.SymOp[k].Rotation, g.SymOp[k].Translation, 1)) << g.SymopSymb[k];
        }
        // EXPECT failures do not end the loop, so this stops at the first group that fails.
        if (HasFailure()) return;
    }
}

TEST(CompleteMagneticGroup, CentringsAntiTranslationsAndCentres) {
    // C-centred, anti-translations (0,0,1/2) and (1/2,1/2,1/2), -1 at the origin.
    std::vector<std::string> ops;
    // Each entry is a translation with its time reversal. "1/2,1/2,0,+1" is split into 1/2, 1/2, 0
    // and +1 and yields "x+1/2,y+1/2,z+0,+1" and its inverted partner "-x+1/2,-y+1/2,-z+0,+1".
    for (const char* t : {"0,0,0,+1", "1/2,1/2,0,+1", "0,0,1/2,-1", "1/2,1/2,1/2,-1"}) {
        const std::string s(t);
        const auto c = s.rfind(',');
        const std::string v = s.substr(0, c), time = s.substr(c + 1);
        const std::string a = v.substr(0, v.find(',')), rest = v.substr(v.find(',') + 1);
        const std::string b = rest.substr(0, rest.find(',')), z = rest.substr(rest.find(',') + 1);
        ops.push_back("x+" + a + ",y+" + b + ",z+" + z + "," + time);
        ops.push_back("-x+" + a + ",-y+" + b + ",-z+" + z + "," + time);
    }
    // Puts the identity last, so the completion has to find it rather than take the first
    // operator.
    std::reverse(ops.begin(), ops.end());
    auto g = Completed(ops);
    // One reduced operator, times two for the inversion, times two centrings plus two
    // anti-translations.
    EXPECT_EQ(g.Multip, 8);
    EXPECT_EQ(g.MagType, 4);
    EXPECT_EQ(g.Num_Lat, 2);
    EXPECT_EQ(g.Num_aLat, 2);
    EXPECT_EQ(g.Latt_trans[0], (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(g.Latt_trans[1], (Vec3<float>{0.5f, 0.5f, 0}));
    EXPECT_EQ(g.Centred, 2);
    EXPECT_EQ(g.NumOps, 1);
    EXPECT_EQ(g.SymopSymb[1], "-x,-y,-z");

    // An inversion at (1/2,0,0) stays in the reduced set, centre at (1/4,0,0).
    g = Completed({"-x+1/2,-y,-z,+1", "x,y,z,+1"});
    EXPECT_EQ(g.Centred, 0);
    EXPECT_EQ(g.Centrosymmetry, "Centric (-1 not at origin)");
    EXPECT_EQ(g.Centre_At, (Vec3<float>{0.25f, 0, 0}));
    EXPECT_EQ(g.NumOps, 2);

    // -1' at the origin goes second; acentric.
    g = Completed({"x,y,-z,+1", "-x,-y,z,-1", "-x,-y,-z,-1", "x,y,z,+1"});
    EXPECT_EQ(g.SymopSymb[1], "-x,-y,-z");
    EXPECT_EQ(g.MSymopSymb[1], "-mx,-my,-mz");
    // Half of the operators carry time reversal and none of those is a pure translation, which
    // makes the group type 3.
    EXPECT_EQ(g.MagType, 3);
    EXPECT_EQ(g.Centred, 1);
    EXPECT_EQ(g.Centrosymmetry, "Acentric");
}

TEST(CompleteMagneticGroup, GreyGroupsDoNotDependOnTheOrderOfTheirOperators) {
    const std::vector<std::string> ops = {"x,y,z,-1", "-x,-y,-z,-1", "x,y,z,+1", "-x,-y,-z,+1"};
    // Must start sorted: next_permutation then runs through the 24 orders and returns false after
    // the last.
    std::vector<int> p = {0, 1, 2, 3};
    do {
        std::vector<std::string> shuffled;
        for (int k : p) shuffled.push_back(ops[k]);
        const auto g = Completed(shuffled);
        EXPECT_EQ(g.MagType, 2);
        EXPECT_EQ(g.Num_Lat, 1);
        // Time reversal alone has a zero translation and is not counted as an anti-translation.
        EXPECT_EQ(g.Num_aLat, 0);
        EXPECT_EQ(g.Centred, 2);
        EXPECT_EQ(g.MSymOp[0].Phase, 1.0f);
        EXPECT_EQ(g.MSymopSymb[0], "mx,my,mz");
        EXPECT_EQ(Op_Set(g), Op_Set(Raw_Group(ops)));
    } while (std::next_permutation(p.begin(), p.end()));
}

TEST(CompleteMagneticGroup, ListsThatAreNoGroupAreReported) {
    struct Case {
        std::vector<std::string> ops;
        const char* message;
    };
    // In the first list x,y,z occurs only with time reversal, so there is no identity. The second
    // has two centrings and a twofold axis but lacks their product -x+1/2,-y+1/2,z: two operators
    // times two centrings make 4, against 3 listed.
    for (const Case& c :
         {Case{{"-x,-y,z,+1", "x,y,z,-1"}, "The identity operator is not provided in the mCIF file"},
          Case{{"x,y,z,+1", "x+1/2,y+1/2,z,+1", "-x,-y,z,+1"},
               " Warning! Multip=   3 Calculated Multip:    4"}}) {
        auto g = Raw_Group(c.ops);
        Complete_Magnetic_Space_Group(g);
        EXPECT_TRUE(ERR_MagSym);
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_MagSym_Mess), c.message);
    }
    Magnetic_Space_Group_Type empty;
    Complete_Magnetic_Space_Group(empty);
    EXPECT_TRUE(ERR_MagSym);
}

TEST(IsLatticeVector, IntegerOrListedModuloIntegers) {
    const std::vector<Vec3<float>> list = {{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}};
    int idx = -1;
    EXPECT_TRUE(Is_Lattice_Vector({1, -2, 0}, list, idx));
    EXPECT_EQ(idx, 0);
    EXPECT_TRUE(Is_Lattice_Vector({0, -0.5f, 1.5f}, list, idx));
    // The index is 0 for an integer vector and otherwise the place in the list counted from one.
    // Here (0,-0.5,1.5) minus the second entry is (0,-1,1), which is whole.
    EXPECT_EQ(idx, 2);
    EXPECT_FALSE(Is_Lattice_Vector({0.5f, 0, 0}, list, idx));
}

namespace {

Vec3<float> Times(const Mat3<int>& m, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += float(m[i][j]) * v[j];
    return r;
}

}  // namespace

TEST(MomentConstraints, SitesOfTypicalGroups) {
    Magnetic_Space_Group_Type grey_cubic;
    Set_Magnetic_Space_Group("Pm-3m1'", "", grey_cubic, std::nullopt, true, true);
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    ASSERT_EQ(grey_cubic.Multip, 96);
    struct Case {
        const char* what;
        Magnetic_Space_Group_Type g;
        Vec3<float> x;
        // A code is ten times a parameter number plus a multiplier, with a sign: 21 is parameter 2
        // times 1, -21 its negative, and 32 twice parameter 3. Zero means the component is fixed.
        Vec3<float> codes;  // from the starting codes 1, 2, 3, last code 1
    };
    const std::vector<Case> cases = {
        {"general position", Completed({"x,y,z,+1"}), {0.1f, 0.2f, 0.3f}, {21, 31, 41}},
        {"2 along c", Completed({"x,y,z,+1", "-x,-y,z,+1"}), {0, 0, 0.3f}, {0, 0, 41}},
        {"2' along c", Completed({"x,y,z,+1", "-x,-y,z,-1"}), {0, 1, 0.3f}, {21, 31, 0}},
        {"-1' at the origin", Completed({"x,y,z,+1", "-x,-y,-z,-1"}), {0, 0, 0}, {0, 0, 0}},
        {"m' normal to c", Completed({"x,y,z,+1", "x,y,-z,-1"}), {0.1f, 0.2f, 0}, {21, 31, 0}},
        {"4 along c",
         Completed({"x,y,z,+1", "-y,x,z,+1", "-x,-y,z,+1", "y,-x,z,+1"}),
         {0.5f, 0.5f, 0.1f},
         {0, 0, 41}},
        // (17, 7, 5) -> (7, 17, -5): the second component follows the first.
        {"2 along [110]", Completed({"x,y,z,+1", "y,x,-z,+1"}), {0.3f, 0.3f, 0}, {21, 21, 0}},
        // Hexagonal axes: m1 = 2 m2 on the axis [210].
        {"2 along [210]", Completed({"x,y,z,+1", "x,x-y,-z,+1"}), {0.4f, 0.2f, 0}, {32, 31, 0}},
        {"3 along [111]", Completed({"x,y,z,+1", "z,x,y,+1", "y,z,x,+1"}), {0.2f, 0.2f, 0.2f}, {21, 21, 21}},
        // The third component opposite to the first two.
        {"3 along [11-1]",
         Completed({"x,y,z,+1", "-z,x,-y,+1", "y,-z,-x,+1"}),
         {0.2f, 0.2f, -0.2f},
         {21, 21, -21}},
        {"m-3m1' at the origin", grey_cubic, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& g = c.g;
        Vec3<float> moment{1.3f, -0.7f, 2.1f};
        Vec3<float> codes{1, 2, 3};
        int last = 1;
        std::ostringstream report;
        ASSERT_TRUE(Get_Moment_Constraints(c.x, moment, g, last, codes, nullptr, &report));
        EXPECT_EQ(codes, c.codes);
        // Each of the three nonzero starting codes uses up a number, 2 to 4, even if symmetry then
        // ties or removes its component. Gaps such as (0, 0, 41) are therefore normal.
        EXPECT_EQ(last, 4);
        EXPECT_NE(report.str().find("     Codes on Moments     : "), std::string::npos);

        // Invariant under every operator of the stabiliser; as many free
        // parameters as the invariant subspace has dimensions (the trace of
        // the averaged moment matrices, a projector).
        std::vector<int> ops(g.Multip);
        std::vector<Vec3<float>> tr(g.Multip);
        int order = 0;
        ASSERT_TRUE(Get_Magnetic_Stabilizer(LTCX_Math_General::Modulo_Lat(c.x), g, order, ops, tr));
        float trace = 0;
        for (int j = 0; j < order; ++j) {
            // Operator numbers in a stabiliser count from one.
            const auto& m = g.MSymOp[ops[j] - 1].Rotation;
            // For the twofold axis along c the traces are 3 and -1; their sum 2 over the order 2
            // gives one free component.
            trace += float(m[0][0] + m[1][1] + m[2][2]);
            const Vec3<float> image = Times(m, moment);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(image[i], moment[i], 1e-5) << "operator " << ops[j];
        }
        std::set<int> free;
        for (float code : codes)
            if (code != 0) free.insert(int(std::abs(code)) / 10);
        EXPECT_EQ(int(free.size()), int(std::lround(trace / float(order))));

        int count = 0;
        std::vector<Vec3<float>> orbit(g.Multip);
        ASSERT_TRUE(Get_Magnetic_Position_Orbit(c.x, g, count, orbit));
        // Orbit length times stabiliser order is the group order. The site on the fourfold axis
        // has one position and four operators that keep it modulo the lattice.
        EXPECT_EQ(count * order, g.Multip);
    }
}

TEST(MomentConstraints, CodesSignsAndUnrefinedMoments) {
    const auto p1 = Completed({"x,y,z,+1"});
    Vec3<float> moment{1, 2, 3}, codes{-21, 0, 0.5f};
    int last = 2;
    ASSERT_TRUE(Get_Moment_Constraints({0.1f, 0.2f, 0.3f}, moment, p1, last, codes));
    // The code -21 already names parameter 2 and stays, zero stays unrefined, and 0.5 names no
    // parameter, so it gets the next number, 3.
    EXPECT_EQ(codes, (Vec3<float>{-21, 0, 31}));  // a multiplier of 0.5 comes back as 1
    EXPECT_EQ(last, 3);
    codes = {0, 0, 0};
    ASSERT_TRUE(Get_Moment_Constraints({0.1f, 0.2f, 0.3f}, moment, p1, last, codes));
    EXPECT_EQ(codes, (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(last, 3);
    EXPECT_EQ(moment, (Vec3<float>{1, 2, 3}));
}

TEST(MomentConstraints, StabilizerOfTheCallerIsChecked) {
    const auto g = Completed({"x,y,z,+1", "-x,-y,z,+1", "x,y,-z,+1", "-x,-y,-z,+1"});
    const Vec3<float> x{0, 0, 0.3f};
    // Right: the same as computed here.
    const std::vector<int> ops = {1, 2};
    const std::vector<Vec3<float>> tr = {{0, 0, 0}, {0, 0, 0}};
    Magnetic_Stabilizer_Ref s{2, ops, tr};
    Vec3<float> moment{1, 1, 1}, codes{1, 2, 3};
    int last = 0;
    ASSERT_TRUE(Get_Moment_Constraints(x, moment, g, last, codes, &s));
    EXPECT_EQ(codes, (Vec3<float>{0, 0, 31}));
    struct Bad {
        int order;
        std::vector<int> ops;
    };
    // In turn: operator 9 of a group of four, operator 0 although numbers start at one, an order
    // longer than the list, and the mirror x,y,-z, which sends z = 0.3 to -0.3 and so does not
    // keep the site.
    for (const Bad& b : {Bad{2, {1, 9}}, Bad{2, {1, 0}}, Bad{3, {1, 2}}, Bad{2, {1, 3}}}) {
        Init_Err_MagSym();
        Magnetic_Stabilizer_Ref bad{b.order, b.ops, tr};
        moment = {1, 1, 1};
        codes = {1, 2, 3};
        EXPECT_FALSE(Get_Moment_Constraints(x, moment, g, last, codes, &bad));
        EXPECT_TRUE(ERR_MagSym);
        // A refused stabiliser must leave both codes and moment as the caller gave them.
        EXPECT_EQ(codes, (Vec3<float>{1, 2, 3}));
        EXPECT_EQ(moment, (Vec3<float>{1, 1, 1}));
    }
}

TEST(MagneticOrbit, MomentsFollowTheOperatorsAndRoomIsChecked) {
    const auto g = Completed({"x,y,z,+1", "-x,-y,-z,-1", "x+1/2,y+1/2,z,+1", "-x+1/2,-y+1/2,-z,-1"});
    std::vector<Vec3<float>> orbit(4), moments(4);
    std::vector<int> ops(4);
    int count = 0;
    ASSERT_TRUE(Get_Magnetic_Orbit({0.1f, 0.2f, 0.3f}, {1, 2, 3}, g, count, orbit, moments, ops));
    ASSERT_EQ(count, 4);
    for (int k = 0; k < count; ++k) {
        // Inversion leaves an axial vector unchanged, so in this group the moment matrices are
        // plus or minus the identity and the phase alone gives the sign.
        const float s = g.MSymOp[ops[k] - 1].Phase;
        EXPECT_EQ(moments[k], (Vec3<float>{s * 1, s * 2, s * 3}));
    }
    // A site on the centre: two positions per cell.
    ASSERT_TRUE(Get_Magnetic_Position_Orbit({0, 0, 0}, g, count, orbit));
    EXPECT_EQ(count, 2);
    // The caller's lists too short: reported, nothing written beyond them.
    std::vector<Vec3<float>> small(3);
    Init_Err_MagSym();
    EXPECT_FALSE(Get_Magnetic_Position_Orbit({0.1f, 0.2f, 0.3f}, g, count, small));
    EXPECT_TRUE(ERR_MagSym);
    // The origin is kept by the identity and by -1', one more than these lists can hold.
    std::vector<int> one(1);
    std::vector<Vec3<float>> one_t(1);
    int order = 0;
    Init_Err_MagSym();
    EXPECT_FALSE(Get_Magnetic_Stabilizer({0, 0, 0}, g, order, one, one_t));
    EXPECT_TRUE(ERR_MagSym);
}

// A site of the grey group I 4/m1' between half and one tolerance off the
// origin (the fourfold's image within 0.001, the inversion's 0.0016 away):
// on the position 2a or off it on 8h, never between, its stabiliser (time
// reversals counted) the rest of the group's order, and the orbit and the
// multiplicity the same number.
TEST(MagneticSites, NearASpecialPositionTheOrbitTimesTheStabiliserIsTheGroup) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type i4m;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("I 4/m", i4m);
    std::vector<std::string> texts;
    for (const char* t : {",+1", ",-1"})
        for (int k = 0; k < i4m.Multiplicity; ++k)
            texts.push_back(LTCX_Crystallographic_Symmetry::Get_SymSymb(i4m.SymOp[std::size_t(k)]) + t);
    // The sixteen operators of I 4/m, body centring included, are listed once with and once
    // without time reversal.
    const auto g = Completed(texts);
    ASSERT_EQ(g.Multip, 32);
    // At 0.0006 the fourfold image differs by 0.0006 in a coordinate but the inverted one by
    // 0.0012. Judging operators one by one against 0.001 would keep a set that is no group, and
    // the product below would not come out.
    for (const float x : {0.0f, 0.0006f, 0.0009f, 0.0011f}) {
        SCOPED_TRACE(x);
        const int m = Get_Magnetic_Site_Multiplicity({x, 0, 0}, g);
        EXPECT_TRUE(m == 2 || m == 8) << m;
        std::vector<int> ops(g.Multip);
        std::vector<Vec3<float>> tr(g.Multip);
        int order = 0;
        ASSERT_TRUE(Get_Magnetic_Stabilizer({x, 0, 0}, g, order, ops, tr));
        EXPECT_EQ(m * order, g.Multip);
        int count = 0;
        std::vector<Vec3<float>> orbit(g.Multip), moments(g.Multip);
        ASSERT_TRUE(Get_Magnetic_Orbit({x, 0, 0}, {0, 0, 1}, g, count, orbit, moments));
        EXPECT_EQ(count, m);
    }
}
