// Identities, derivatives, the update after moves, the radiation rule, the
// species tables and records, and the listing of the structure-factor module.
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include <omp.h>

#include "strfac_test_support.hpp"

namespace {

using namespace Strfac_Test;
namespace ET = LTCX_Element_Tables;

// The tests read the built-in tables themselves; the module leaves a table
// present when it found it present.
class Tables_Present : public ::testing::Environment {
public:
    // GoogleTest runs this before the first test, so tests can index the tables directly and call
    // the Find functions without setting anything up.
    void SetUp() override {
        ET::Set_Element_Table();
        ET::Set_Xray_Form_Table();
        ET::Set_Anomalous_Table();
    }
};
// The variable exists to make the registration happen during static initialisation, before the
// tests are run. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const tables_present = ::testing::AddGlobalTestEnvironment(new Tables_Present);

// Alpha-quartz in P 32 2 1 (acentric, f'' at Cu breaks Friedel's law); the O
// atom anisotropic.
Atom_List_Type Quartz() {
    Atom_Type si = Make_Atom("Si", 0.4697f, 0.0f, 0.0f, 0.6f, 0.5f);
    Atom_Type o = Make_Atom("O", 0.4133f, 0.2672f, 0.1188f, 1.1f, 1.0f);
    Make_Aniso(o, {0.010f, 0.008f, 0.006f, 0.002f, -0.001f, 0.0015f});
    return Make_List({si, o});
}

// A P -1 structure (inversion at the origin) with betas and an isotropic atom.
Atom_List_Type Triclinic() {
    Atom_Type fe = Make_Atom("Fe", 0.1213f, 0.3318f, 0.2104f, 0.3f, 1.0f);
    Make_Aniso(fe, {0.0061f, 0.0042f, 0.0035f, 0.0011f, -0.0007f, 0.0004f});
    Atom_Type o = Make_Atom("O", 0.3822f, 0.1411f, 0.4307f, 0.5f, 0.8f);
    Make_Aniso(o, {0.0102f, 0.0071f, 0.0064f, -0.0021f, 0.0013f, 0.0009f});
    Atom_Type c = Make_Atom("C", 0.7251f, 0.6034f, 0.0817f, 0.9f, 1.0f);
    return Make_List({fe, o, c});
}

// Calls Calc_StrFactor without derivatives and reports an error as a test failure. It uses EXPECT
// because a fatal ASSERT cannot stand in a function that returns a value; after a failure the
// caller therefore goes on with the returned value.
float Sf2(const Structure_Factor_Tables& tables, const char* mode, const char* rad, std::array<int, 3> h,
          float s2, const Atom_List_Type& atoms, const Space_Group_Type& g,
          std::complex<float>* fc = nullptr) {
    const StrFactor_Value v = Calc_StrFactor(tables, mode, rad, h, s2, atoms, g);
    EXPECT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
    if (fc) *fc = v.fc;
    return v.sf2;
}

// ---- identities ----------------------------------------------------------------

TEST(OneReflection, InversionAtOriginGivesRealFAndEqualModes) {
    Structure_Factor_Tables tables;
    const Atom_List_Type atoms = Triclinic();
    const Space_Group_Type g = Make_Group("P -1");
    // The identities below depend on where the inversion lies, so the test stops if the group
    // record has another code.
    ASSERT_EQ(g.Centre_Code, 2);
    for (const char* rad : {"NUC", "XRA", "ELE"}) {
        Set_Scattering_Tables(tables, atoms, rad);
        for (auto h : {std::array<int, 3>{1, 2, 3}, {-2, 1, 0}, {3, -1, 2}}) {
            std::complex<float> f;
            const float s = Sf2(tables, "S", rad, h, 0.04f, atoms, g, &f);
            // Compared exactly: the sine terms of an atom and its inverted mate cancel, and not
            // even a rounding residue may remain. No wavelength was given, so there is no f'' to
            // make F complex.
            EXPECT_EQ(f.imag(), 0.0f) << rad;
            EXPECT_FLOAT_EQ(s, f.real() * f.real()) << rad;
            // Mode P averages the two Friedel mates, which are equal here, so it must return the
            // value of mode S.
            EXPECT_FLOAT_EQ(Sf2(tables, "P", rad, h, 0.04f, atoms, g), s) << rad;
        }
    }
}

TEST(OneReflection, LatticeCentringMultipliesByTheLatticePoints) {
    Structure_Factor_Tables tables;
    // I 2 2 2 against the same record with its centring removed: F doubles.
    const Atom_List_Type atoms = Quartz();
    Space_Group_Type ic = Make_Group("I 2 2 2");
    ASSERT_EQ(ic.Num_Lattice, 2);
    Space_Group_Type reduced = ic;
    // Only the lattice count is lowered and the symmetry operators stay, so the two records differ
    // by the centring factor alone.
    reduced.Num_Lattice = 1;
    // The species tables do not depend on the group, so one setup serves both records.
    Set_Scattering_Tables(tables, atoms, "XRA", 1.5406f);
    for (auto h : {std::array<int, 3>{1, 1, 0}, {2, 1, 1}, {3, 2, 1}}) {
        const float full = Sf2(tables, "S", "X", h, 0.05f, atoms, ic);
        // F grows by the 2 lattice points, hence |F| squared by 4.
        EXPECT_NEAR(full, 4.0f * Sf2(tables, "S", "X", h, 0.05f, atoms, reduced), 1e-5f * full);
    }
}

TEST(OneReflection, PowderIsTheMeanOfTheFriedelMatesWhichFppSplits) {
    Structure_Factor_Tables tables;
    const Atom_List_Type atoms = Quartz();
    const Space_Group_Type g = Make_Group("P 32 2 1");
    Set_Scattering_Tables(tables, atoms, "XRA", 1.5406f);
    // Without a sizeable f'' the mates would agree and the rest of the test would show nothing.
    ASSERT_GT(tables.AFPP[0], 0.1f);
    int split = 0;
    for (auto h : {std::array<int, 3>{1, 0, 1}, {2, 1, 3}, {1, 2, -2}, {3, 0, 2}}) {
        const std::array<int, 3> m{-h[0], -h[1], -h[2]};
        const float plus = Sf2(tables, "S", "X", h, 0.06f, atoms, g),
                    minus = Sf2(tables, "S", "X", m, 0.06f, atoms, g);
        // The mode is given in lower case on purpose of coverage: p must act as P does.
        EXPECT_NEAR(Sf2(tables, "p", "X", h, 0.06f, atoms, g), 0.5f * (plus + minus), 1e-5f * plus);
        // Adds 1 when the mates differ by more than 0.1 %. Symmetry can make the mates of a
        // particular reflection equal, so one split among the four is enough.
        split += std::abs(plus - minus) > 1e-3f * plus;
    }
    EXPECT_GT(split, 0);
    // Without f'' the mates agree.
    Set_Scattering_Tables(tables, atoms, "XRA");
    // The tables were set again without a wavelength just above, which removes f''; the other
    // inputs are as in the loop.
    EXPECT_NEAR(Sf2(tables, "S", "X", {2, 1, 3}, 0.06f, atoms, g),
                Sf2(tables, "S", "X", {-2, -1, -3}, 0.06f, atoms, g), 1e-3f);
}

TEST(OneReflection, AddedSpeciesRecordGivesTheSameXrayF) {
    Structure_Factor_Tables tables;
    // The groups cover three ways of summing: no inversion, inversion at the origin, and F d -3 m
    // in origin choice 1, which is centred and has its inversion away from the origin.
    for (const char* symbol : {"P 32 2 1", "P -1", "F d -3 m:1"}) {
        Atom_List_Type atoms = std::string(symbol) == "P -1" ? Triclinic() : Quartz();
        const Space_Group_Type g = Make_Group(symbol);
        Added_Scattering_Type record;
        bool ok = false;
        std::string message;
        // Writes species numbers into the atoms, so the list is not const and the record belongs
        // with this very list. It has to come before StrFactor_Added_Species.
        Set_Species_Scattering(atoms, record, ok, message, 1.5406f);
        ASSERT_TRUE(ok) << message;
        Set_Scattering_Tables(tables, atoms, "XRA", 1.5406f);
        for (auto h : {std::array<int, 3>{1, 0, 1}, {2, -1, 3}, {0, 2, 2}}) {
            std::complex<float> f, fn, fx, fe;
            Sf2(tables, "S", "X", h, 0.05f, atoms, g, &f);
            // One call returns the neutron, X-ray and electron F, in that order, from a single
            // record. The indices go in as floats here, unlike in Calc_StrFactor.
            StrFactor_Added_Species({float(h[0]), float(h[1]), float(h[2])}, 0.05f, atoms, g, record, fn, fx, fe);
            EXPECT_NEAR(std::abs(fx - f), 0.0f, 1e-5f * std::abs(f) + 1e-5f) << symbol;
            // The neutron factor with the tabulated Fermi lengths.
            Set_Scattering_Tables(tables, atoms, "NUC");
            std::complex<float> n;
            Sf2(tables, "S", "N", h, 0.05f, atoms, g, &n);
            EXPECT_NEAR(std::abs(fn - n), 0.0f, 1e-5f * std::abs(n) + 1e-6f) << symbol;
            // The tables hold one radiation at a time, so they go back to X-rays before the next h
            // starts with its X-ray sum.
            Set_Scattering_Tables(tables, atoms, "XRA", 1.5406f);
        }
    }
}

TEST(OneReflection, OtherRadiationLetterKeepsOnlyTheFppPart) {
    Structure_Factor_Tables tables;
    const Atom_List_Type atoms = Quartz();
    const Space_Group_Type g = Make_Group("P 32 2 1");
    Set_Scattering_Tables(tables, atoms, "XRA", 1.5406f);
    std::complex<float> f;
    // Q stands for none of the radiations the tests use, yet the call is no error: the f'' term is
    // still added, which gives a nonzero F.
    Sf2(tables, "S", "Q", {1, 0, 1}, 0.05f, atoms, g, &f);
    EXPECT_NE(f, std::complex<float>{});
    Set_Scattering_Tables(tables, atoms, "XRA");  // no f''
    // With f'' gone as well no term is left, so the result is exactly 0.
    EXPECT_EQ(Sf2(tables, "S", "Q", {1, 0, 1}, 0.05f, atoms, g), 0.0f);
}

// ---- derivatives ---------------------------------------------------------------------

// Every parameter of every atom gets a code: shared codes, multipliers -1,
// 0.5 and 0 among them. Moving code c by d moves each of its parameters by
// d times the sign of its multiplier (the sign the derivatives carry).
struct Coded {
    // The atoms with their codes, and the highest code given out, which is the length a derivative
    // vector needs.
    Atom_List_Type atoms;
    int codes = 0;
};
// Each atom takes 3 + 1 + 1 + 6 = 11 codes, so Quartz gets 22 and Triclinic 33. As 11 is no
// multiple of the 4 multipliers, the cycle starts elsewhere on each atom: at 1 on the first and at
// 0 on the second.
Coded With_Codes(Atom_List_Type atoms) {
    Coded c;
    int code = 0;
    const float mults[] = {1.0f, -1.0f, 0.5f, 0.0f};
    int m = 0;
    for (Atom_Type& a : atoms.Atom) {
        for (int k = 0; k < 3; ++k) a.X_Code[std::size_t(k)] = ++code, a.X_Mult[std::size_t(k)] = mults[m++ % 4];
        a.Biso_Code = ++code, a.Biso_Mult = mults[m++ % 4];
        a.Occ_Code = ++code, a.Occ_Mult = mults[m++ % 4];
        for (int k = 0; k < 6; ++k) a.Aniso_Code[std::size_t(k)] = ++code, a.Aniso_Mult[std::size_t(k)] = mults[m++ % 4];
    }
    // The y of the first atom shares the code of the x of the last.
    atoms.Atom.front().X_Code[1] = atoms.Atom.back().X_Code[0];
    c.atoms = atoms;
    c.codes = code;
    return c;
}

// Shifts all parameters that carry the code, so a shared code moves them together as the analytic
// derivative assumes.
void Move(Atom_List_Type& atoms, int code, float d) {
    auto step = [&](int c, float mult, float& v) {
        // Only the sign of the multiplier counts. For d = 0.002 a multiplier of -1 gives -0.002,
        // while 1, 0.5 and 0 all give +0.002.
        if (c == code) v += mult < 0.0f ? -d : d;
    };
    for (Atom_Type& a : atoms.Atom) {
        for (int k = 0; k < 3; ++k) step(a.X_Code[std::size_t(k)], a.X_Mult[std::size_t(k)], a.X[std::size_t(k)]);
        step(a.Biso_Code, a.Biso_Mult, a.Biso);
        step(a.Occ_Code, a.Occ_Mult, a.Occ);
        for (int k = 0; k < 6; ++k) step(a.Aniso_Code[std::size_t(k)], a.Aniso_Mult[std::size_t(k)], a.Aniso[std::size_t(k)]);
    }
}

// Betas are a few thousandths and are multiplied by products of indices, so they need a step ten
// times smaller than coordinates, B and occupancy. One beta with the code is enough to choose the
// small step.
float Step_Of(const Atom_List_Type& atoms, int code) {
    for (const Atom_Type& a : atoms.Atom)
        for (int k = 0; k < 6; ++k)
            if (a.Aniso_Code[std::size_t(k)] == code) return 2e-4f;
    return 2e-3f;
}

// Compares three results for each code: the derivative from Calc_StrFactor, a numerical one from
// shifted atoms, and the one StrFactor_From_Tables forms from list tables. Codes of parameters
// that an atom does not use are checked in the same way.
void Check_Derivatives(Structure_Factor_Tables& tables, const char* mode, const char* rad,
                       Atom_List_Type atoms, const char* symbol, std::optional<float> lambda) {
    const Coded c = With_Codes(std::move(atoms));
    const Space_Group_Type g = Make_Group(symbol);
    const float s2 = 0.09f;
    for (auto h : {std::array<int, 3>{1, 2, -1}, {2, 1, 3}}) {
        // Set anew for each h, because INIT_CALC_STRFACTORS at the end of the previous round
        // worked on the same tables record.
        Set_Scattering_Tables(tables, c.atoms, rad, lambda);
        // Must start at zero, as the routine adds its derivatives to what the vector holds.
        std::vector<float> deriv(std::size_t(c.codes), 0.0f);
        const float sf2 = Calc_StrFactor(tables, mode, rad, h, s2, c.atoms, g, deriv).sf2;
        ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
        float largest = 0;
        for (float d : deriv) largest = std::max(largest, std::abs(d));
        for (int code = 1; code <= c.codes; ++code) {
            // Central differences at d and d/2, extrapolated (error of order d^4).
            auto central = [&](float d) {
                Atom_List_Type up = c.atoms, down = c.atoms;
                Move(up, code, d);
                Move(down, code, -d);
                // The cast makes the subtraction run in double. The two values still carry
                // single-precision rounding, so the step cannot be made arbitrarily small.
                return (double(Sf2(tables, mode, rad, h, s2, up, g)) -
                        Sf2(tables, mode, rad, h, s2, down, g)) /
                       (2.0 * d);
            };
            const float d = Step_Of(c.atoms, code);
            // Halving d quarters the leading error, and this combination cancels it. With a true
            // value of 10 and errors of 0.4 at d and 0.1 at d/2: (4 * 10.1 - 10.4) / 3 = 10.
            const double numeric = (4.0 * central(0.5f * d) - central(d)) / 3.0;
            // Codes count from 1 and vector elements from 0.
            const float analytic = deriv[std::size_t(code - 1)];
            // The three terms allow for a relative error, for derivatives that are small beside
            // the largest one, and for the rounding of the differences, which grows with |F|
            // squared.
            EXPECT_NEAR(analytic, numeric, 2e-3 * std::abs(numeric) + 2e-4 * largest + 1e-6 * sf2)
                << mode << " " << rad << " " << symbol << " code " << code;
        }
        // The tables give the same derivatives.
        Refl_List_Type list = Make_Reflections({Make_Reflection(h[0], h[1], h[2], std::sqrt(s2))});
        INIT_CALC_STRFACTORS(tables, list, c.atoms, g, rad, lambda);
        std::vector<float> from_tables(std::size_t(c.codes), 0.0f);
        // The 1 is the reflection number, counted from 1, in the one-entry list built above.
        const float sf2_tables = StrFactor_From_Tables(tables, mode, rad, 1, s2, c.atoms, g, from_tables).sf2;
        ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
        EXPECT_NEAR(sf2_tables, sf2, 1e-5f * sf2);
        for (int code = 1; code <= c.codes; ++code)
            EXPECT_NEAR(from_tables[std::size_t(code - 1)], deriv[std::size_t(code - 1)], 1e-4f * largest)
                << "tables, code " << code;
    }
}

TEST(Derivatives, MatchCentralDifferencesInBothModes) {
    Structure_Factor_Tables tables;
    for (const char* mode : {"S", "P"}) {
        Check_Derivatives(tables, mode, "XRA", Quartz(), "P 32 2 1", 1.5406f);
        Check_Derivatives(tables, mode, "NUC", Quartz(), "P 32 2 1", std::nullopt);
        Check_Derivatives(tables, mode, "XRA", Triclinic(), "P -1", 1.5406f);
        // The coordinates of the P -1 structure are simply reused here; any atoms will do, as the
        // derivative identity holds in every group.
        Check_Derivatives(tables, mode, "ELE", Triclinic(), "P 1 21/c 1", std::nullopt);
    }
}

// The contribution of an atom is proportional to its occupancy, so at 0 the contribution vanishes
// but its derivative does not. Getting the derivative by dividing the contribution by the
// occupancy would give 0/0.
TEST(Derivatives, EmptySiteKeepsItsOccupancyDerivative) {
    Structure_Factor_Tables tables;
    Atom_List_Type atoms = Quartz();
    atoms.Atom[1].Occ = 0.0f;
    atoms.Atom[1].Occ_Code = 1;
    atoms.Atom[1].Occ_Mult = 1.0f;
    const Space_Group_Type g = Make_Group("P 32 2 1");
    Set_Scattering_Tables(tables, atoms, "XRA", 1.5406f);
    for (const char* mode : {"S", "P"}) {
        std::vector<float> deriv(1, 0.0f);
        Calc_StrFactor(tables, mode, "X", {2, 1, 1}, 0.05f, atoms, g, deriv);
        Atom_List_Type up = atoms, down = atoms;
        up.Atom[1].Occ = 1e-3f;
        // A negative occupancy is unphysical but is accepted by the sums, which allows a central
        // difference around 0.
        down.Atom[1].Occ = -1e-3f;
        const float numeric = (Sf2(tables, mode, "X", {2, 1, 1}, 0.05f, up, g) -
                               Sf2(tables, mode, "X", {2, 1, 1}, 0.05f, down, g)) /
                              2e-3f;
        // Stated apart from the comparison so that a NaN or infinity is reported as such.
        EXPECT_TRUE(std::isfinite(deriv[0]));
        EXPECT_NEAR(deriv[0], numeric, 1e-2f * std::abs(numeric) + 1e-3f) << mode;
    }
}

TEST(Derivatives, AddToTheVectorAndRefuseCodesBeyondIt) {
    Structure_Factor_Tables tables;
    const Coded c = With_Codes(Quartz());
    const Space_Group_Type g = Make_Group("P 32 2 1");
    Set_Scattering_Tables(tables, c.atoms, "XRA");
    // One vector takes a single call and the other two calls without being cleared in between, so
    // it must end at double the values.
    std::vector<float> once(std::size_t(c.codes), 0.0f), twice(std::size_t(c.codes), 0.0f);
    Calc_StrFactor(tables, "S", "X", {1, 1, 1}, 0.04f, c.atoms, g, once);
    Calc_StrFactor(tables, "S", "X", {1, 1, 1}, 0.04f, c.atoms, g, twice);
    Calc_StrFactor(tables, "S", "X", {1, 1, 1}, 0.04f, c.atoms, g, twice);
    for (int k = 0; k < c.codes; ++k) EXPECT_FLOAT_EQ(twice[std::size_t(k)], 2.0f * once[std::size_t(k)]);
    // Three elements against the 22 codes of Quartz: the call must report an error instead of
    // writing past the end.
    std::vector<float> short_vector(3, 0.0f);
    const StrFactor_Value refused = Calc_StrFactor(tables, "S", "X", {1, 1, 1}, 0.04f, c.atoms, g, short_vector);
    EXPECT_TRUE(ERR_StrFac);
    // A refused call returns zeros, so a caller has to look at ERR_StrFac to tell a refusal from
    // an extinct reflection.
    EXPECT_EQ(refused.sf2, 0.0f);
    EXPECT_EQ(refused.fc, std::complex<float>{});
}

// ---- reflection lists ---------------------------------------------------------------------

// 30 atoms (every third anisotropic) in P 21 21 21 and P 21/c, all
// reflections up to sin(theta)/lambda 0.45 of a 9 x 10 x 11 cell.
struct List_Case {
    // The atoms, the group and the reflections that belong together; the tests change the atoms
    // and leave the group alone.
    Atom_List_Type atoms;
    Space_Group_Type group;
    Refl_List_Type refl;
};
// The seed fixes the generator, but the distribution and the order in which arguments are
// evaluated may vary between compilers. The tests therefore compare results of one run with each
// other and use no stored numbers.
List_Case Random_Case(const char* symbol, std::uint32_t seed) {
    List_Case c;
    c.group = Make_Group(symbol);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const char* elements[] = {"Fe", "O", "C", "Si", "N"};
    std::vector<Atom_Type> atoms;
    for (int j = 0; j < 30; ++j) {
        Atom_Type a = Make_Atom(elements[j % 5], u(rng), u(rng), u(rng), 0.2f + u(rng), 0.5f + 0.5f * u(rng));
        // Indices 0, 3, 6 and so on are anisotropic, 10 of the 30 atoms. Tests that need an atom
        // of one kind rely on this, for instance index 3 as anisotropic and index 4 as isotropic.
        if (j % 3 == 0) Make_Aniso(a, {0.004f, 0.003f, 0.005f, 0.0005f, -0.0003f, 0.0004f});
        atoms.push_back(a);
    }
    c.atoms = Make_List(atoms);
    std::vector<Reflection_Type> refl;
    for (int h = -4; h <= 4; ++h)
        for (int k = 0; k <= 4; ++k)
            for (int l = 0; l <= 4; ++l) {
                // This is 1/(2d) for a cell with right angles: (4,4,4) gives 0.5 * sqrt(0.198 +
                // 0.160 + 0.132) = 0.35. The reflection carries the value itself, so the same list
                // can serve the monoclinic group.
                const float s = 0.5f * std::sqrt(h * h / 81.0f + k * k / 100.0f + l * l / 121.0f);
                // The lower bound drops (0,0,0) and leaves 224 of the 225 index triples.
                if (s > 0.0f && s < 0.45f) refl.push_back(Make_Reflection(h, k, l, s));
            }
    c.refl = Make_Reflections(refl);
    return c;
}

// Compares two lists reflection by reflection. The phase is left out, since A and B already fix it
// and it is unstable for weak F.
void Expect_Same_F(const Refl_List_Type& a, const Refl_List_Type& b, float rel, const std::string& what) {
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(a.NRef, b.NRef);
    float largest = 0;
    for (const auto& r : b.Ref) largest = std::max(largest, r.Fc);
    for (int i = 0; i < a.NRef; ++i) {
        const auto &x = a.Ref[std::size_t(i)], &y = b.Ref[std::size_t(i)];
        // The floor of 0.1 % of the largest Fc keeps weak reflections from demanding impossible
        // precision. With rel 1e-6 and a largest Fc of 500, no tolerance falls below 5e-7.
        const float tol = rel * std::max(y.Fc, 1e-3f * largest);
        EXPECT_NEAR(x.A, y.A, tol) << what << " " << i;
        EXPECT_NEAR(x.B, y.B, tol) << what << " " << i;
        EXPECT_NEAR(x.Fc, y.Fc, tol) << what << " " << i;
    }
}

TEST(ReflectionLists, ModifyAfterRandomMovesEqualsAFullCalculation) {
    Structure_Factor_Tables tables;
    for (const char* symbol : {"P 21 21 21", "P 1 21/c 1"}) {
        for (const char* rad : {"XRA", "NUC"}) {
            List_Case c = Random_Case(symbol, 7);
            // Fills the tables and sums that MODIFY_SF works from; without this call first the
            // update is refused.
            STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl, rad, 1.5406f);
            ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
            std::mt19937 rng(11);
            std::uniform_real_distribution<float> u(-0.05f, 0.05f);
            for (int move = 0; move < 6; ++move) {
                // Atom numbers passed to MODIFY_SF count from 1, so j runs from 1 to 30 and the
                // atom itself is at index j - 1.
                const int j = int(rng() % 30) + 1;  // both isotropic and anisotropic atoms
                Atom_Type& a = c.atoms.Atom[std::size_t(j - 1)];
                const bool positions = move % 2 == 0;
                if (positions) {
                    // Moves build up over the six rounds, because c.atoms is not reset.
                    for (float& x : a.X) x += u(rng);
                } else {
                    // Shifts B by up to 0.2 either way. The occupancy is scaled as well, so that
                    // an atom described by betas changes too.
                    a.Biso += 4.0f * u(rng);
                    a.Occ *= 0.9f;
                }
                const int changed[] = {j, j};  // listed twice: the same as once
                // The kind must match what was altered: CO for coordinates, TH for displacement
                // and occupancy. Leading blanks and lower case are used to show that both are
                // accepted. No wavelength is passed to an update.
                MODIFY_SF(tables, c.refl, c.atoms, c.group, changed, 2, positions ? " co" : "th", rad);
                ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
                // A copy takes the full calculation, so c.refl keeps the updated values for the
                // comparison. Both use one tables record, and the next update starts from what
                // this call leaves there.
                Refl_List_Type full = c.refl;
                STRUCTURE_FACTORS(tables, c.atoms, c.group, full, rad, 1.5406f);
                Expect_Same_F(c.refl, full, 1e-6f, std::string(symbol) + " " + rad);
            }
        }
    }
}

TEST(ReflectionLists, ModifyRefusesOtherTablesAndAtomsOutsideTheList) {
    Structure_Factor_Tables tables;
    List_Case c = Random_Case("P 21 21 21", 3);
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl, "XRA");
    const Refl_List_Type before = c.refl;
    // The numbers just outside the valid range 1 to 30.
    const int outside[] = {0, 31};
    for (int bad : outside) {
        const int changed[] = {bad};
        // The atom really moves, so an update that was wrongly carried out would show in the list.
        c.atoms.Atom[0].X[0] += 0.1f;
        MODIFY_SF(tables, c.refl, c.atoms, c.group, changed, 1);
        EXPECT_TRUE(ERR_StrFac) << bad;
        // Exact equality: a refusal must come before the first reflection is written.
        EXPECT_EQ(c.refl.Ref, before.Ref);
    }
    const int one[] = {1};
    // The atom number is valid here; the disagreement between the requested radiation and that of
    // the tables is the sole reason to refuse.
    MODIFY_SF(tables, c.refl, c.atoms, c.group, one, 1, "CO", "NUC");  // tables are X-rays
    EXPECT_TRUE(ERR_StrFac);
    Refl_List_Type shorter = c.refl;
    // The count and the vector are shortened together, so the list is consistent in itself but no
    // longer the one the tables were built for.
    shorter.NRef -= 1;
    shorter.Ref.pop_back();
    MODIFY_SF(tables, shorter, c.atoms, c.group, one, 1);
    EXPECT_TRUE(ERR_StrFac);
    MODIFY_SF(tables, c.refl, c.atoms, c.group, one, 1, "CO", "xenon");
    EXPECT_TRUE(ERR_StrFac);
    EXPECT_EQ(c.refl.Ref, before.Ref);
    // Tables set up for the one-reflection routines only: refused too.
    Init_Structure_Factors(tables, c.refl, c.atoms, c.group);
    MODIFY_SF(tables, c.refl, c.atoms, c.group, one, 1);
    EXPECT_TRUE(ERR_StrFac);
}

TEST(ReflectionLists, AtomsThatAreNotNumbersAreRefused) {
    Structure_Factor_Tables tables;
    List_Case c = Random_Case("P 21 21 21", 4);
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl);
    const Refl_List_Type before = c.refl;
    // Puts a bad value into a coordinate, an occupancy and a beta in turn, each time in a fresh
    // copy of the good atoms.
    for (int field = 0; field < 3; ++field) {
        Atom_List_Type bad = c.atoms;
        // The beta goes to index 3, which Random_Case makes anisotropic; index 4 is isotropic.
        float& v = field == 0 ? bad.Atom[4].X[1] : field == 1 ? bad.Atom[4].Occ : bad.Atom[3].Aniso[2];
        v = field == 2 ? INFINITY : NAN;
        // Atom 5 is index 4. In the third round the bad atom is number 4, which is not listed as
        // changed, and the update must still be refused.
        const int five[] = {5};
        MODIFY_SF(tables, c.refl, bad, c.group, five, 1);
        EXPECT_TRUE(ERR_StrFac);
        STRUCTURE_FACTORS(tables, bad, c.group, c.refl);
        EXPECT_TRUE(ERR_StrFac);
        // The message has to name the routine that was called and go on to the atom.
        EXPECT_NE(ERR_StrFac_Mess.find("STRUCTURE_FACTORS: atom "), std::string::npos);
        EXPECT_EQ(c.refl.Ref, before.Ref);
        // The one-reflection routine needs its own species tables, and it must refuse the same
        // atoms by returning 0 with the error set.
        Set_Scattering_Tables(tables, bad, "NUC");
        const float sf2 = Calc_StrFactor(tables, "S", "N", {1, 2, 3}, 0.05f, bad, c.group).sf2;
        EXPECT_TRUE(ERR_StrFac);
        EXPECT_EQ(sf2, 0.0f);
    }
}

TEST(ReflectionLists, NoChangeKindAndZeroOccupancy) {
    Structure_Factor_Tables tables;
    List_Case c = Random_Case("P 1 21/c 1", 5);
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl);
    const Refl_List_Type before = c.refl;
    // A count of 0 is a valid call that leaves every reflection as it was.
    MODIFY_SF(tables, c.refl, c.atoms, c.group, {}, 0);
    EXPECT_EQ(c.refl.Ref, before.Ref);
    const int two[] = {2};
    c.atoms.Atom[1].X[2] += 0.2f;
    // XY is neither CO nor TH: the shift of z by 0.2 stays out of the tables and the reflections
    // do not move.
    MODIFY_SF(tables, c.refl, c.atoms, c.group, two, 1, "XY");  // no table changes
    EXPECT_EQ(c.refl.Ref, before.Ref);
    // An empty site adds nothing: the list without the atom.
    c.atoms.Atom[1].Occ = 0.0f;
    // The z in the tables is still the old one, since the call above updated nothing. That does
    // not matter, because with occupancy 0 the atom contributes nothing wherever it lies.
    MODIFY_SF(tables, c.refl, c.atoms, c.group, two, 1, "TH");
    List_Case without = c;
    without.atoms.Atom.erase(without.atoms.Atom.begin() + 1);
    // N_Atoms is kept apart from the vector and has to follow the erase by hand.
    without.atoms.N_Atoms = 29;
    STRUCTURE_FACTORS(tables, without.atoms, without.group, without.refl);
    Expect_Same_F(c.refl, without.refl, 1e-5f, "occupancy 0");
}

TEST(ReflectionLists, RebuildWhenTheTablesAreNotThoseOfTheCall) {
    Structure_Factor_Tables tables;
    List_Case c = Random_Case("P 21 21 21", 9);
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl, "XRA");
    // Another radiation, then another list: each call builds its own tables.
    Refl_List_Type neutrons = c.refl;
    // The record still holds X-ray tables for the same atoms and list, so the changed radiation
    // alone must cause a rebuild.
    STRUCTURE_FACTORS(tables, c.atoms, c.group, neutrons, "neutron");
    ASSERT_FALSE(ERR_StrFac);
    // Calc_StrFactor reads the species tables, so they are set for neutrons before it serves as
    // the independent check.
    Set_Scattering_Tables(tables, c.atoms, "NUC");
    for (int i : {0, 7, 20}) {
        const auto& r = neutrons.Ref[std::size_t(i)];
        std::complex<float> f;
        Sf2(tables, "S", "N", r.H, r.SinTh_Lda * r.SinTh_Lda, c.atoms, c.group, &f);
        EXPECT_NEAR(r.A, f.real(), 1e-4f * std::abs(f) + 1e-6f);
        EXPECT_NEAR(r.B, f.imag(), 1e-4f * std::abs(f) + 1e-6f);
    }
    Refl_List_Type part = c.refl;
    // The first ten reflections of the full list, so their Fc must equal those already computed
    // although the tables were made for another length.
    part.Ref.resize(10);
    part.NRef = 10;
    STRUCTURE_FACTORS(tables, c.atoms, c.group, part, "XRA");
    ASSERT_FALSE(ERR_StrFac);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(part.Ref[std::size_t(i)].Fc, c.refl.Ref[std::size_t(i)].Fc, 1e-4f);
    // A wavelength that was not in the tables.
    Refl_List_Type anomalous = c.refl;
    STRUCTURE_FACTORS(tables, c.atoms, c.group, anomalous, "XRA", 1.5406f);
    // One reflection is enough: reusing the tables without f' and f'' would reproduce the old
    // value exactly.
    EXPECT_NE(anomalous.Ref[3].Fc, c.refl.Ref[3].Fc);
}

TEST(ReflectionLists, WithoutRadiationTheXraySumsServeElectronTablesToo) {
    Structure_Factor_Tables tables;
    List_Case c = Random_Case("P 1 21/c 1", 21);
    // Electrons are named once here; the calls that follow leave the radiation out.
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl, "ELE");
    const Refl_List_Type electrons = c.refl;
    const int one[] = {1};
    // The atom has not moved, so the update must reproduce the same values exactly. An omitted
    // radiation counts as X-rays in Radiation_Of, and electron tables must be accepted under it
    // all the same.
    MODIFY_SF(tables, c.refl, c.atoms, c.group, one, 1);
    EXPECT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
    EXPECT_EQ(c.refl.Ref, electrons.Ref);
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl);
    EXPECT_EQ(c.refl.Ref, electrons.Ref);
    // Confirms that the call without a radiation kept the electron tables and did not replace them
    // with X-ray ones.
    EXPECT_EQ(tables.List_Built_For.radiation, Radiation_Kind::Electrons);
}

TEST(ReflectionLists, ResultsDoNotDependOnTheThreads) {
    Structure_Factor_Tables tables;
    List_Case c = Random_Case("P 21 21 21", 13);
    // Kept so that the setting can be restored; it is global and would otherwise carry over to
    // later tests.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    Refl_List_Type one = c.refl;
    STRUCTURE_FACTORS(tables, c.atoms, c.group, one, "XRA", 1.5406f);
    omp_set_num_threads(4);
    Refl_List_Type four = c.refl;
    // Sets the tables up again under four threads, so that the second calculation does not simply
    // read those made by one thread.
    Init_Structure_Factors(tables, c.refl, c.atoms, c.group, "XRA", 1.5406f);
    STRUCTURE_FACTORS(tables, c.atoms, c.group, four, "XRA", 1.5406f);
    omp_set_num_threads(threads);
    // Exact equality, which holds only if the order in which the terms of a sum are added is the
    // same for any number of threads.
    EXPECT_EQ(one.Ref, four.Ref);
}

// Each list keeps its own tables: computing another list between two
// updates of one neither rebuilds nor refuses them, and several threads may
// read one record at once.
TEST(ReflectionLists, EachListKeepsItsOwnTables) {
    List_Case a = Random_Case("P 21 21 21", 31), b = Random_Case("P 1 21/c 1", 32);
    // One record for each list; the two differ in group, radiation and atoms.
    Structure_Factor_Tables ta, tb;
    STRUCTURE_FACTORS(ta, a.atoms, a.group, a.refl, "XRA", 1.5406f);
    STRUCTURE_FACTORS(tb, b.atoms, b.group, b.refl, "NUC");
    ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
    const Refl_List_Type b_first = b.refl;
    a.atoms.Atom[4].X[0] += 0.03f;
    // The atom at index 4 in its numbering from 1.
    const int moved[] = {5};
    MODIFY_SF(ta, a.refl, a.atoms, a.group, moved, 1, "CO", "XRA");
    ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
    // The sums of the first list must still be valid after the second list was computed and the
    // update was made.
    EXPECT_TRUE(ta.List_Built_For.sums);
    // A separate record, so the check does not use the updated tables it is meant to judge.
    Structure_Factor_Tables fresh;
    Refl_List_Type full = a.refl;
    STRUCTURE_FACTORS(fresh, a.atoms, a.group, full, "XRA", 1.5406f);
    Expect_Same_F(a.refl, full, 1e-5f, "updated beside another list");
    STRUCTURE_FACTORS(tb, b.atoms, b.group, b.refl, "NUC");
    // The update of the first list must leave no trace in the second, down to the last bit.
    EXPECT_EQ(b.refl.Ref, b_first.Ref);

    // Prepared before the threads start, because inside the parallel loop the record is only read.
    Set_Scattering_Tables(ta, a.atoms, "XRA", 1.5406f);
    std::vector<float> serial(std::size_t(a.refl.NRef)), shared(serial.size());
    for (int i = 0; i < a.refl.NRef; ++i) {
        const auto& r = a.refl.Ref[std::size_t(i)];
        serial[std::size_t(i)] = Sf2(ta, "S", "X", r.H, r.SinTh_Lda * r.SinTh_Lda, a.atoms, a.group);
    }
#pragma omp parallel for num_threads(4) schedule(dynamic, 1)
    for (int i = 0; i < a.refl.NRef; ++i) {
        const auto& r = a.refl.Ref[std::size_t(i)];
        // Calls the routine itself and not Sf2, which keeps the test assertions out of the
        // threads. Each iteration writes only its own element.
        shared[std::size_t(i)] = Calc_StrFactor(ta, "S", "X", r.H, r.SinTh_Lda * r.SinTh_Lda, a.atoms, a.group).sf2;
    }
    EXPECT_EQ(shared, serial);
}

TEST(ReflectionLists, CentrosymmetricPhasesAndEmptyLists) {
    Structure_Factor_Tables tables;
    const Atom_List_Type atoms = Triclinic();
    const Space_Group_Type g = Make_Group("P -1");
    Refl_List_Type list = Make_Reflections({Make_Reflection(1, 0, 0, 0.1f), Make_Reflection(1, 2, -1, 0.2f),
                                            Make_Reflection(3, 1, 2, 0.35f)});
    for (const char* rad : {"NUC", "XRA"}) {
        STRUCTURE_FACTORS(tables, atoms, g, list, rad);
        for (const auto& r : list.Ref) {
            EXPECT_EQ(r.B, 0.0f) << rad;
            // A real F leaves two phases: 0 for positive A and 180 for negative A.
            EXPECT_TRUE(r.Phase == 0.0f || r.Phase == 180.0f) << rad << " " << r.Phase;
            EXPECT_FLOAT_EQ(r.Fc, std::abs(r.A));
        }
    }
    // f'' with the inversion at the origin: B is f'' times the real sums.
    STRUCTURE_FACTORS(tables, atoms, g, list, "XRA", 1.5406f);
    for (const auto& r : list.Ref) EXPECT_NE(r.B, 0.0f);
    Refl_List_Type none;
    // An empty list is valid input: the setup reports no error and marks the tables as ready.
    Init_Structure_Factors(tables, none, atoms, g);
    EXPECT_FALSE(ERR_StrFac);
    EXPECT_TRUE(tables.SF_Tables_Ready);
    // Without atoms the sums are empty, and the Fc left from the previous calculation must be
    // overwritten with 0.
    STRUCTURE_FACTORS(tables, Make_List({}), g, list, "XRA");
    for (const auto& r : list.Ref) EXPECT_EQ(r.Fc, 0.0f);
}

TEST(ReflectionLists, CentringFactorsInTheTables) {
    Structure_Factor_Tables tables;
    // One atom of one species, so entry 0 of each table is the one of sodium.
    const Atom_List_Type atoms = Make_List({Make_Atom("Na", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f)});
    const Space_Group_Type g = Make_Group("F m -3 m");
    Refl_List_Type list = Make_Reflections({Make_Reflection(2, 0, 0, 0.2f)});
    Init_Structure_Factors(tables, list, atoms, g, "XRA", 1.5406f);
    const float af0 = tables.AF0(0, 0), afpp = tables.AFPP[0];
    // Both functions return a row number that counts from 1, hence the - 1 where the tables are
    // indexed below.
    const int row = ET::Find_Xray_Form_Row("na"), anom = ET::Find_Anomalous_Row("na");
    // The factor 8 is 4 lattice points of F times 2 for the inversion. AF0 holds the form factor
    // at 0.2 plus f', both multiplied by it. Index 2 is the third wavelength column, the nearest
    // to 1.5406.
    EXPECT_NEAR(af0, 8.0f * (ET::Xray_Form_Factor(ET::Xray_Form_Coef[std::size_t(row - 1)], 0.2f) +
                             ET::Anomalous_Coef[std::size_t(anom - 1)].Dfp[2]), 1e-4f);
    EXPECT_FLOAT_EQ(afpp, 8.0f * ET::Anomalous_Coef[std::size_t(anom - 1)].Dfpp[2]);
    Init_Structure_Factors(tables, list, atoms, g, "  neu");
    // For neutrons AFP holds the Fermi length, with the same factor of 8.
    EXPECT_FLOAT_EQ(tables.AFP[0], 8.0f * ET::Get_Element_Fermi_Length("NA"));
    INIT_CALC_STRFACTORS(tables, list, Make_List({Make_Atom("Na", 0, 0, 0, 0.0f, 0.5f)}), g, "NUC");
    // With B = 0 the exponential is 1 and the entry is the bare occupancy. It is exactly 0.5, so
    // the factor 8 is not applied here.
    EXPECT_EQ(tables.Occ_DW(0, 0), 0.5f);
}

// ---- the radiation rule ---------------------------------------------------------------------

TEST(Radiation, OneRuleForEveryRoutine) {
    Structure_Factor_Tables tables;
    struct Case {
        const char* text;
        Radiation_Kind kind;
    };
    // The cases show the rule: leading blanks and case are ignored and three letters decide. A
    // lone X is unknown here, although Calc_StrFactor is called with single letters elsewhere in
    // these tests.
    for (auto c : {Case{"XRA", Radiation_Kind::Xrays}, Case{" xray", Radiation_Kind::Xrays},
                   Case{"ele", Radiation_Kind::Electrons}, Case{"  Electrons", Radiation_Kind::Electrons},
                   Case{"NUC", Radiation_Kind::Neutrons}, Case{"neutron", Radiation_Kind::Neutrons},
                   Case{"NEU", Radiation_Kind::Neutrons}, Case{"Nuc", Radiation_Kind::Neutrons},
                   Case{"X", Radiation_Kind::Unknown}, Case{"gamma", Radiation_Kind::Unknown},
                   Case{"", Radiation_Kind::Unknown}})
        EXPECT_EQ(Radiation_Of(c.text), c.kind) << c.text;
    // Leaving the radiation out is not the same as giving an unknown text: it selects X-rays.
    EXPECT_EQ(Radiation_Of(std::nullopt), Radiation_Kind::Xrays);

    // An unknown code builds nothing, anywhere.
    List_Case c = Random_Case("P 21 21 21", 1);
    // A valid calculation comes first, so the refused calls have results they could spoil.
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl, "neutron");
    const Refl_List_Type before = c.refl;
    const List_Record record = tables.List_Built_For;
    STRUCTURE_FACTORS(tables, c.atoms, c.group, c.refl, "gamma");
    EXPECT_TRUE(ERR_StrFac);
    EXPECT_EQ(c.refl.Ref, before.Ref);
    Init_Structure_Factors(tables, c.refl, c.atoms, c.group, "gamma");
    EXPECT_TRUE(ERR_StrFac);
    // The refused setup must also clear the built mark, or the neutron tables could be taken for
    // the ones just asked for.
    EXPECT_FALSE(tables.List_Built_For.built);
    (void)record;
    Set_Scattering_Tables(tables, c.atoms, "gamma");
    EXPECT_TRUE(ERR_StrFac);
    EXPECT_FALSE(tables.Species_Built_For.built);
    // The radiation letter and the atoms are valid, so the refusal comes from the species tables
    // that the failed setup left unbuilt.
    const float sf2 = Calc_StrFactor(tables, "S", "N", {1, 0, 0}, 0.01f, c.atoms, c.group).sf2;
    EXPECT_TRUE(ERR_StrFac);  // nothing was set up
    EXPECT_EQ(sf2, 0.0f);
}

TEST(Radiation, ElectronsAtZeroAngleTakeTheNeutralLimit) {
    Structure_Factor_Tables tables;
    const Atom_List_Type atoms = Make_List({Make_Atom("O", 0, 0, 0, 0.0f, 1.0f)});
    // One atom at the origin with B = 0 and occupancy 1 in P 1: the phase and displacement factors
    // are 1, and F is the scattering factor itself.
    const Space_Group_Type g = Make_Group("P 1");
    const auto& o = ET::Xray_Form_Coef[std::size_t(ET::Find_Xray_Form_Row("o") - 1)];
    // The electron factor is 0.023934 * (Z - f) / s^2. Near s = 0 each Gaussian a * exp(-b s^2)
    // falls by a * b * s^2, so for a neutral atom the quotient tends to 0.023934 times the sum of
    // a * b.
    float ab = 0;
    for (int m = 0; m < 4; ++m) ab += o.a[std::size_t(m)] * o.b[std::size_t(m)];
    Set_Scattering_Tables(tables, atoms, "ELE");
    std::complex<float> f;
    Sf2(tables, "S", "E", {0, 0, 0}, 0.0f, atoms, g, &f);
    EXPECT_NEAR(f.real(), 0.023934f * ab, 1e-5f);
    // One reflection at the limit and one off it, so a list must switch between the two formulas.
    Refl_List_Type list = Make_Reflections({Make_Reflection(0, 0, 0, 0.0f), Make_Reflection(1, 0, 0, 0.5f)});
    STRUCTURE_FACTORS(tables, atoms, g, list, "ELE");
    ASSERT_FALSE(ERR_StrFac);
    EXPECT_NEAR(list.Ref[0].Fc, 0.023934f * ab, 1e-5f);
    // The general formula at s = 0.5, with Z = 8 and s^2 = 0.25.
    EXPECT_NEAR(list.Ref[1].Fc, 0.023934f * (8.0f - ET::Xray_Form_Factor(o, 0.5f)) / 0.25f, 1e-5f);
    // An ion has no limit: refused.
    Atom_List_Type ion = atoms;
    // For an ion Z - f tends to its charge, here 8 - 10 = -2, and not to 0, so the division by s^2
    // diverges.
    ion.Atom[0].Scatt_Symbol = "O-2";
    STRUCTURE_FACTORS(tables, ion, g, list, "ELE");
    EXPECT_TRUE(ERR_StrFac);
    Set_Scattering_Tables(tables, ion, "ELE");
    // The refusal depends on the angle as well as on the ion, which is why the call uses (0,0,0)
    // with s^2 = 0.
    Calc_StrFactor(tables, "S", "E", {0, 0, 0}, 0.0f, ion, g);
    EXPECT_TRUE(ERR_StrFac);
}

// ---- species tables -------------------------------------------------------------------------

TEST(Species, SymbolsInAnyCaseAndTheNearestTubeLine) {
    Structure_Factor_Tables tables;
    // Three spellings of iron and one oxygen have to reduce to two species.
    Atom_List_Type atoms = Make_List({Make_Atom("Fe", 0, 0, 0, 0, 1), Make_Atom("Fe", 0, 0, 0, 0, 1),
                                      Make_Atom("Fe", 0, 0, 0, 0, 1), Make_Atom("O", 0, 0, 0, 0, 1)});
    atoms.Atom[1].Scatt_Symbol = "fe";
    atoms.Atom[2].Scatt_Symbol = "FE";
    const auto& fe = ET::Anomalous_Coef[std::size_t(ET::Find_Anomalous_Row("fe") - 1)];
    // The wavelength given and the column expected for it, counted from 1.
    struct Case {
        float lambda;
        int column;
    };
    // The nearest tabulated wavelength wins, even beyond the ends of the table, as for 2.5 and
    // 0.5. The last case lies midway between 2.28988 and 1.93631, at about 2.1131, and must go to
    // the first of the two columns.
    for (auto c : {Case{1.5406f, 3}, Case{0.7f, 4}, Case{2.5f, 1}, Case{0.5f, 5},
                   Case{0.5f * (2.28988f + 1.93631f), 1}}) {
        std::ostringstream report;
        Set_Scattering_Tables(tables, atoms, "XRA", c.lambda, &report);
        ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
        EXPECT_EQ(tables.Num_Species, 2);
        // Species are numbered from 1 in the order in which they first appear.
        EXPECT_EQ(tables.Atom_Species, (std::vector<int>{1, 1, 1, 2}));
        // AFP runs over atoms and not over species: index 2 is the atom spelt FE, while the two
        // species would end at index 1.
        EXPECT_EQ(tables.AFP[2], fe.Dfp[std::size_t(c.column - 1)]) << c.lambda;
        EXPECT_EQ(tables.AFPP[0], fe.Dfpp[std::size_t(c.column - 1)]) << c.lambda;
        EXPECT_NE(report.str().find("   Number of chemically different species:   2\n"), std::string::npos);
        EXPECT_NE(report.str().find("\n     Fe 11.76950"), std::string::npos);
    }
    std::ostringstream report;
    Set_Scattering_Tables(tables, atoms, "XRA", std::nullopt, &report);
    // Without a wavelength the setup still goes through, and the report tells the user that the
    // corrections were left out.
    EXPECT_NE(report.str().find("  Missed lambda, anomalous dipersion corrections not applied   \n"), std::string::npos);
    atoms.Atom[3].Scatt_Symbol = "Xx";
    Set_Scattering_Tables(tables, atoms, "XRA");
    EXPECT_TRUE(ERR_StrFac);
    // The X-ray lookup reports the symbol in lower case, whereas the Fermi length lookup in the
    // next test reports it in upper case.
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_StrFac_Mess), "The Species xx   was not found");
}

TEST(Species, NeutronLengthsAndEmptyLists) {
    Structure_Factor_Tables tables;
    std::ostringstream report;
    // Vanadium has a negative scattering length, so the report must keep the sign.
    Set_Scattering_Tables(tables, Make_List({Make_Atom("O", 0, 0, 0, 0, 1), Make_Atom("V", 0, 0, 0, 0, 1)}),
                          "NUC", std::nullopt, &report);
    ASSERT_FALSE(ERR_StrFac) << ERR_StrFac_Mess;
    EXPECT_FLOAT_EQ(tables.AFP[0], ET::Get_Element_Fermi_Length("O"));
    EXPECT_NE(report.str().find("\n     O          0.580300\n"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("\n     V         -0.038200\n"), std::string::npos) << report.str();
    Set_Scattering_Tables(tables, Make_List({Make_Atom("Xx", 0, 0, 0, 0, 1)}), "NUC");
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_StrFac_Mess), "The Fermi Length of Species XX   was not found");
    std::ostringstream empty;
    // No atoms is valid input: no error, zero species and empty tables, even with a wavelength
    // given. The vanished AFP also shows that nothing is left from the earlier setup.
    Set_Scattering_Tables(tables, Make_List({}), "XRA", 1.54f, &empty);
    EXPECT_FALSE(ERR_StrFac);
    EXPECT_TRUE(tables.AFP.empty());
    EXPECT_EQ(tables.Num_Species, 0);
    EXPECT_NE(empty.str().find("species:   0\n"), std::string::npos);
}

TEST(AddedScattering, KeywordLines) {
    // The input lines, whether they should be accepted, and the text the message should begin
    // with.
    struct Case {
        std::vector<std::string> lines;
        bool ok;
        std::string message;  // start of it
    };
    // The accepted cases cover indentation, lower-case keywords, a comment line and a comma
    // between numbers. The refused ones have 8 of the 9 coefficients, a letter inside a number, no
    // values at all, and no blank after the symbol.
    const std::vector<Case> cases = {
        {{"B_Fe 0.945 0.0", "  DELT_Fe -1.1 3.2", "b_o 0.58 0", "! comment"}, true, ""},
        {{"XCOEFF_O 3.0485 2.2868 1.5463 0.8670 13.2771 5.7011 0.3239 32.9089 0.2508"}, true, ""},
        {{"XCOEFF_O 3.0485 2.2868 1.5463 0.8670 13.2771 5.7011 0.3239 32.9089"}, false,
         "Error reading X-ray scattering coefficients on line containing: XCOEFF_O 3.0485"},
        {{"B_Fe 0.9x 0"}, false, "Error reading scattering length on line containing: B_Fe 0.9x 0"},
        {{"DELT_Fe"}, false, "Error reading anomalous scattering terms on line containing: DELT_Fe"},
        {{"B_Fe0.945,0.0"}, false, "Error reading scattering length on line containing: B_Fe0.945,0.0"},
        {{"B_Fe 0.945,0.01"}, true, ""},
    };
    for (const Case& c : cases) {
        File_Lines_Type file;
        file.line = c.lines;
        file.nlines = int(c.lines.size());
        Added_Scattering_Type record;
        // Both outputs start with wrong values, so the routine has to set them itself to pass.
        bool ok = !c.ok;
        std::string message = "x";
        Read_Added_Scattering(file, record, ok, message);
        EXPECT_EQ(ok, c.ok) << c.lines[0];
        // Only the beginning is compared, as the message goes on to quote the offending line.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.lines[0];
        if (!c.ok) {
            // A failed read leaves an empty record, without the entries that preceded the bad
            // line.
            EXPECT_EQ(record.Count, 0);
        }
    }
    File_Lines_Type file;
    // Each line makes an entry of its own, so the two Fe lines are not merged and the four lines
    // give a count of 4.
    file.line = {"B_Fe 0.945 0.0", "DELT_Fe -1.1 3.2", "b_o 0.58 0",
                 "XCOEFF_O 3.0485 2.2868 1.5463 0.8670 13.2771 5.7011 0.3239 32.9089 0.2508"};
    file.nlines = 4;
    Added_Scattering_Type r;
    bool ok = false;
    std::string message;
    Read_Added_Scattering(file, r, ok, message);
    ASSERT_TRUE(ok);
    ASSERT_EQ(r.Count, 4);
    // Symbols are padded with blanks to six characters and keep the case in which they were typed,
    // as the o in entry 2 shows.
    EXPECT_EQ(r.Symbol[0], "Fe    ");
    EXPECT_EQ(r.Symbol[2], "o     ");
    EXPECT_FLOAT_EQ(r.Fermi_Real[0], 0.945f);
    // An entry sets only what its keyword covers and the rest stays 0: entry 0 has no anomalous
    // terms and entry 1 no Fermi length.
    EXPECT_EQ(r.Anom_Real[0], 0.0f);
    EXPECT_FLOAT_EQ(r.Anom_Real[1], -1.1f);
    EXPECT_FLOAT_EQ(r.Anom_Imag[1], 3.2f);
    EXPECT_EQ(r.Fermi_Real[1], 0.0f);
    // The nine numbers are read as four a, four b and then c.
    EXPECT_EQ(r.Xray_Coef[3].a, (std::array<float, 4>{3.0485f, 2.2868f, 1.5463f, 0.8670f}));
    EXPECT_EQ(r.Xray_Coef[3].b, (std::array<float, 4>{13.2771f, 5.7011f, 0.3239f, 32.9089f}));
    EXPECT_FLOAT_EQ(r.Xray_Coef[3].c, 0.2508f);
    EXPECT_EQ(r.Xray_Coef[3].Z, 0);
    // Twenty entries are accepted, a twenty-first is refused.
    file.line.assign(20, "B_Fe 0.945 0.0");
    file.nlines = 20;
    Read_Added_Scattering(file, r, ok, message);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.Count, 20);
    file.line.push_back("DELT_O 0.1 0.2");
    file.nlines = 21;
    Read_Added_Scattering(file, r, ok, message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "The number of additional scattering factors is limited to  20 !!!");
    // Beyond the limit the whole input is refused; the first twenty entries are not kept.
    EXPECT_EQ(r.Count, 0);
}

TEST(SpeciesRecord, KeysNumbersAndUserValues) {
    // The first and third atoms are iron in different spellings, so the record should hold two
    // species.
    Atom_List_Type atoms = Make_List({Make_Atom("Fe", 0, 0, 0, 0, 1), Make_Atom("O", 0, 0, 0, 0, 1),
                                      Make_Atom("FE", 0, 0, 0, 0, 1)});
    atoms.Atom[0].Scatt_Symbol = "Fe1";  // no charge, three characters: its element
    atoms.Atom[2].Scatt_Symbol = "FE";
    Added_Scattering_Type rec;
    bool ok = false;
    std::string message;
    std::ostringstream report;
    Set_Species_Scattering(atoms, rec, ok, message, 1.5406f, &report);
    ASSERT_TRUE(ok) << message;
    ASSERT_EQ(rec.Count, 2);
    // The species number, counted from 1, goes into the first Index of each atom, which links the
    // atoms to the entries of the record.
    EXPECT_EQ(atoms.Atom[0].Index[0], 1);
    EXPECT_EQ(atoms.Atom[1].Index[0], 2);
    EXPECT_EQ(atoms.Atom[2].Index[0], 1);
    EXPECT_EQ(atoms.Atom[2].Chem_Symbol, "Fe");
    EXPECT_EQ(atoms.Atom[2].Atomic_Number, 26);
    EXPECT_EQ(rec.Symbol[0], "FE    ");  // the last atom of the species
    EXPECT_EQ(LTCX_Text::Trimmed(rec.Xray_Coef[0].Symb), "fe");
    EXPECT_EQ(rec.Xray_Coef[0].Z, 26);
    EXPECT_FLOAT_EQ(rec.Fermi_Real[0], ET::Get_Element_Fermi_Length("FE"));
    // Row 25, counted from 0, is iron with Z = 26, and column 2 is the one nearest to 1.5406.
    EXPECT_EQ(rec.Anom_Imag[0], ET::Anomalous_Coef[25].Dfpp[2]);
    EXPECT_NE(report.str().find("  WAVELENGTH:   1.540600 Angstroms\n"), std::string::npos);
    EXPECT_NE(report.str().find("\n  FE            fe           11.76950"), std::string::npos) << report.str();
    // An ion symbol is looked up as written: Fe3+ is not a key of the table.
    atoms.Atom[0].Scatt_Symbol = "Fe+3";
    atoms.Atom[2].Scatt_Symbol = "Fe+3";
    Set_Species_Scattering(atoms, rec, ok, message);
    ASSERT_TRUE(ok) << message;
    // The charge is part of the key, so the coefficients of the ion are taken and not those of the
    // neutral atom. The accepted form has the sign before the digit.
    EXPECT_EQ(LTCX_Text::Trimmed(rec.Xray_Coef[0].Symb), "fe+3");
    atoms.Atom[0].Scatt_Symbol = "Fe3+";
    Set_Species_Scattering(atoms, rec, ok, message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "Error: X-ray scattering form factor coefficients not found for fe3+");
    // User values above 1e-5 replace the tabulated ones.
    atoms.Atom[0].Scatt_Symbol = "Fe";
    atoms.Atom[2].Scatt_Symbol = "Fe";
    Added_Scattering_Type user;
    Allocate_Added_Scattering(2, user);
    user.Symbol = {"Fe    ", "O     "};
    // The limit is tested from both sides: 0 is below 1e-5 and keeps the tabulated length of iron,
    // while 0.00002 is above it and replaces that of oxygen.
    user.Fermi_Real = {0.0f, 0.00002f};
    user.Xray_Coef[0].b = {1, 2, 3, 4};  // a sum 0: coefficients kept
    // These a add up to 4, which is above the limit, so the user coefficients replace those of
    // oxygen.
    user.Xray_Coef[1].a = {1, 1, 1, 1};
    Set_Species_Scattering(atoms, rec, ok, message, std::nullopt, nullptr, &user);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(rec.Fermi_Real[0], ET::Get_Element_Fermi_Length("FE"));
    EXPECT_FLOAT_EQ(rec.Fermi_Real[1], 0.00002f);
    EXPECT_EQ(rec.Xray_Coef[0].b, ET::Xray_Form_Coef[std::size_t(ET::Find_Xray_Form_Row("fe") - 1)].b);
    EXPECT_EQ(rec.Xray_Coef[1].a, (std::array<float, 4>{1, 1, 1, 1}));
    // A species without a Fermi length stops the routine.
    atoms.Atom[1].Chem_Symbol = "Xx";
    Set_Species_Scattering(atoms, rec, ok, message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "The Fermi Length of Species XX   was not found");
}

// ---- listing ---------------------------------------------------------------------------------

TEST(Listing, TitlesColumnsAndTheZeroReflection) {
    // The values are chosen to be followed by hand: sin(theta)/lambda of 0.25 gives a spacing of 1
    // / (2 * 0.25) = 2.
    Reflection_Type r = Make_Reflection(1, -2, 3, 0.25f);
    r.Mult = 6;
    r.Fc = 123.456f;
    r.Phase = 90.0f;
    r.A = 0.0f;
    r.B = 123.456f;
    // Here the spacing would be 1/0, and the listing has to show something in that column.
    Reflection_Type zero = Make_Reflection(0, 0, 0, 0.0f);
    const Refl_List_Type list = Make_Reflections({r, zero});
    std::ostringstream out;
    Write_Structure_Factors(out, list);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Five heading lines and one line for each of the two reflections, which therefore stand at
    // indices 5 and 6.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    EXPECT_EQ(lines[1], "    =================================================");
    EXPECT_EQ(lines[2], "");
    const std::string& l = lines[5];
    // The fixed width makes the column positions used below meaningful; a changed field width
    // moves all columns after it.
    ASSERT_EQ(l.size(), 123u);
    EXPECT_EQ(l.substr(0, 17), "   1  -2   3    6");
    EXPECT_EQ(l.substr(31, 14), "       2.00000");
    EXPECT_EQ(l.substr(45, 14), "     123.45600");
    // The square of Fc: 123.456 * 123.456 = 15241.383936, printed with three decimals.
    EXPECT_EQ(l.substr(101, 14), "     15241.384");
    EXPECT_EQ(l.substr(115, 8), "       1");
    // A field filled with asterisks marks the infinite spacing and keeps the columns in line.
    EXPECT_EQ(lines[6].substr(31, 14), std::string(14, '*'));
    struct Case {
        const char* radiation;
        const char* title;
    };
    // The title follows the radiation rule, but an unknown code such as gamma is no error here and
    // gets the X-ray title.
    for (auto c : {Case{"NUC", "NEUTRONS"}, Case{"neu", "NEUTRONS"}, Case{" ele", "ELECTRONS"},
                   Case{"XRA", "X-RAYS"}, Case{"gamma", "X-RAYS"}}) {
        std::ostringstream o;
        Write_Structure_Factors(o, Refl_List_Type{}, c.radiation);
        const std::string text = o.str();
        EXPECT_EQ(text.substr(0, 2), "\n\n");
        EXPECT_NE(text.find(std::string("STRUCTURE FACTORS(") + c.title + ")\n"), std::string::npos) << c.radiation;
        // An empty list still prints its complete heading, and the number of line ends is the same
        // for each radiation.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << c.radiation;
    }
}

}  // namespace
