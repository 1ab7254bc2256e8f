// Codes of magnetic domain populations and magnetic atoms: the instruction
// cases, values back in both frames (against numpy's conversion) and the
// listing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "magnetic/magnetic_k_structures.hpp"
#include "refcodes_fixtures.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;
using LTCX_Atom_Lists::Magnetic_Atom_List_Type;
using LTCX_Magnetic_Symmetry::Magnetic_Domain_Type;

namespace {

// Fe1 with one Fourier coefficient, Fe2 with two (its working slot is the second).
Magnetic_Atom_List_Type Magnetic_Atoms() {
    // Both atoms get both slots filled with the same numbers, although Fe1 counts one coefficient
    // (N_Vk = 1). A code landing in the wrong slot therefore shows up by its index and not by a
    // missing value. SkR starts at {1, 2, 3} in the first slot and {2, 2, 3} in the second.
    Magnetic_Atom_List_Type list;
    for (int k = 1; k <= 2; ++k) {
        LTCX_Atom_Lists::Magnetic_Atom_Type a;
        a.Label = "Fe" + std::to_string(k);
        a.N_Vk = k;
        for (std::size_t s = 0; s < 2; ++s) {
            a.SkR[s] = {1.0f + float(s), 2.0f, 3.0f};
            a.SkI[s] = {0.5f, 0.25f, 0.125f};
            // The spherical triple is set on its own, not converted from SkR, so a test can tell
            // which form a name reads: Rphi_ must give 30, not the 2.0 held by the second
            // component.
            a.Spher_SkR[s] = {3.5f, 30.0f, 60.0f};
            a.Spher_SkI[s] = {0.6f, 20.0f, 10.0f};
            a.Mag_Phase[s] = 0.1f;
            // The twelve coefficients run from 0.01 to 0.12, so no two of a slot are equal.
            for (std::size_t j = 0; j < 12; ++j) a.Basis_Coef[s][j] = 0.01f * float(j + 1);
        }
        list.Atom.push_back(a);
    }
    list.N_Atoms = 2;
    return list;
}

// First populations are 0.3, 0.4 and 0.5 and each second one is 0.2. The "b" labels are filled in
// even when chirality is false; what decides whether the second population may be used is the
// flag, not the label.
Magnetic_Domain_Type Domains(bool chirality = false) {
    Magnetic_Domain_Type d;
    d.Num_Domains = 3;
    d.Chirality = chirality;
    for (std::size_t i = 0; i < 3; ++i) {
        d.Domain_Label[i] = {"dom" + std::to_string(i + 1), "dom" + std::to_string(i + 1) + "b"};
        d.Population[i] = {0.3f + 0.1f * float(i), 0.2f};
    }
    return d;
}

// Atoms and domains of one test case. The codes written here refer to entries of the shared
// Vectors, so a new case goes with a call to Fresh(); otherwise its numbering would continue from
// the entries of the case before.
struct Magnetic_Case {
    Magnetic_Atom_List_Type atoms = Magnetic_Atoms();
    Magnetic_Domain_Type domains = Domains();
    // May be called several times on one case: later instructions then work on the codes left by
    // the earlier ones. The range passed on is 1-based and includes the last line.
    void Read(std::initializer_list<std::string> lines) {
        const auto f = Lines(lines);
        Read_RefCodes_Magnetic(f, 1, f.nlines, atoms, domains);
    }
};

// Codes count from 1 while the arrays of Vectors count from 0. n must be at least 1, since 0 would
// wrap to a huge index in the unsigned cast.
std::string Name(int n) { return Vectors.Refined_Name[std::size_t(n - 1)]; }

}  // namespace

TEST(MagneticDomainCodes, VaryFixAndEqualOfPopulations) {
    Fresh();
    Magnetic_Case c;
    // Codes follow the order of the names: dom1 takes 1 and dom3 takes 2. The second line names no
    // population and adds nothing, which is why the count below is 2 and dom2 remains without a
    // code.
    c.Read({"vary magd dom1 0.2 0.8 dom3", "vary magd"});
    ASSERT_FALSE(ERR_Codes) << Message();
    ASSERT_EQ(Vectors.Num_Refined, 2);
    EXPECT_EQ(c.domains.Pop_Code[0][0], 1);
    EXPECT_EQ(c.domains.Pop_Code[2][0], 2);
    EXPECT_EQ(c.domains.Pop_Mult[0][0], 1.0f);
    // The bounds are those of populations whatever the line gives.
    EXPECT_EQ(Name(1), "dom1");
    EXPECT_EQ(Vectors.Refined_Limits[0], (std::array<float, 3>{0.0f, 1.0f, 0.01f}));
    EXPECT_EQ(Vectors.Refined_Condition[0], 1);
    EXPECT_EQ(Vectors.Refined_Object[0], 0);
    // Entry 2 belongs to dom3, whose starting population is 0.3 + 0.1 x 2.
    EXPECT_FLOAT_EQ(Vectors.Refined_Value[1], 0.5f);

    // dom2 first takes code 3. In the equa line a number belongs to the name before it, so dom2
    // follows with 0.5 and dom3, which has none, with 1. Two of the three entries go and two
    // constraints arise.
    c.Read({"vary magd dom2", "equa dom1 dom2 0.5 dom3"});
    ASSERT_FALSE(ERR_Codes) << Message();
    // dom2 (code 3) and dom3 (code 2) lose their codes; dom1 keeps 1.
    EXPECT_EQ(Vectors.Num_Refined, 1);
    EXPECT_EQ(c.domains.Pop_Code[1][0], 1);
    EXPECT_EQ(c.domains.Pop_Mult[1][0], 0.5f);
    EXPECT_EQ(c.domains.Pop_Code[2][0], 1);
    EXPECT_EQ(c.domains.Pop_Mult[2][0], 1.0f);
    EXPECT_EQ(Vectors.Num_Constraints, 2);

    // Fixing a follower fixes every population of its code.
    c.Read({"fix magd dom2"});
    // dom1 was the father and dom2 and dom3 its followers, all on code 1, so releasing that one
    // code leaves nothing refined.
    EXPECT_EQ(Vectors.Num_Refined, 0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(c.domains.Pop_Code[i][0], 0);
}

TEST(MagneticDomainCodes, ChiralPopulationsAreNamedOnTheirOwn) {
    Fresh();
    Magnetic_Case c;
    c.domains = Domains(true);
    // The first index of Pop_Code is the domain and the second the population, so dom2b is [1][1],
    // and its partner dom2 at [1][0] must stay untouched.
    c.Read({"vary magd dom2b"});
    EXPECT_EQ(c.domains.Pop_Code[1][1], 1);
    EXPECT_EQ(c.domains.Pop_Code[1][0], 0);
    // Set directly: the second population exists only with chirality.
    Set_Codes_Magnetic_Domain(4, "var", 1, 2, {0, 1, 0.01f, 1}, c.domains);
    EXPECT_FALSE(ERR_Codes);
    // Only the flag changes between the two identical calls, so the refusal comes from chirality
    // and not from the numbers passed.
    c.domains.Chirality = false;
    Set_Codes_Magnetic_Domain(4, "var", 1, 2, {0, 1, 0.01f, 1}, c.domains);
    EXPECT_EQ(Message(), "Number of domains no defined");
    // The message expected next differs from the one just checked: a later refusal replaces the
    // text of the earlier one.
    Set_Codes_Magnetic_Domain(2, "var", 1, 1, {0, 1, 0.01f, 1}, c.domains);
    EXPECT_EQ(Message(), "Option not defined");
}

TEST(MagneticDomainCodes, EqualLineErrors) {
    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"dom1", "EQUAL keyword needs two labels: dom1"},
        {"Dom1 dom2", "The name Dom1 does not fit any known code-name of Latticore"},
        {"dom1 X1", "No Latticore code-name was found for X1"},
        // A name that designates no population changes nothing.
        {"dom1 dom2 dom9", "No magnetic domain was found for dom9"},
        {"dom7 dom2", "No magnetic domain was found for dom7"},
        // dom3 already follows dom1: removing its code would fix dom1 too.
        {"dom1 dom3", "The parameter dom3 already follows dom1"},
    };
    // Each row starts from the same state: dom1 has code 1, dom2 has code 2 and dom3 follows dom1,
    // giving two refined entries.
    for (const Row& r : rows) {
        Fresh();
        Magnetic_Case c;
        c.Read({"vary magd dom1 dom2", "equa dom1 dom3"});
        ASSERT_FALSE(ERR_Codes) << Message();
        // The whole structure is compared afterwards, so a refused line must leave no partial
        // work. In "dom1 dom2 dom9" the valid dom2 comes before the unknown dom9; had it been tied
        // at once, it would have lost code 2 before the refusal.
        const auto before = c.domains;
        const int refined = Vectors.Num_Refined;
        Read_Equal_Magnetic_Domains(r.text, c.domains);
        EXPECT_TRUE(ERR_Codes) << r.text;
        EXPECT_EQ(Message(), r.message);
        EXPECT_TRUE(c.domains == before) << r.text;
        EXPECT_EQ(Vectors.Num_Refined, refined) << r.text;
    }
}

TEST(MagneticAtomCodes, OptionWordsAndCodeNames) {
    Fresh();
    Magnetic_Case c;
    // One line holds two option groups, each with its own atom: the real parts of Fe1 take codes 1
    // to 3, the imaginary parts of Fe2 take 4 to 6.
    c.Read({"vary rxyz Fe1 ixyz Fe2"});
    ASSERT_FALSE(ERR_Codes) << Message();
    ASSERT_EQ(Vectors.Num_Refined, 6);
    EXPECT_EQ(c.atoms.Atom[0].SkR_Code[0], (LTCX_Math::Vec3<int>{1, 2, 3}));
    // Fe2 works on its second slot.
    EXPECT_EQ(c.atoms.Atom[1].SkI_Code[1], (LTCX_Math::Vec3<int>{4, 5, 6}));
    EXPECT_EQ(c.atoms.Atom[1].SkI_Code[0], (LTCX_Math::Vec3<int>{0, 0, 0}));
    EXPECT_EQ(Name(1), "Rx_Fe1");
    EXPECT_EQ(Name(6), "Iz_Fe2");
    // For atom parameters the object is the 1-based atom number, here Fe2; populations give 0
    // instead.
    EXPECT_EQ(Vectors.Refined_Object[5], 2);

    Fresh();
    Magnetic_Case d;
    d.Read({"vary Rx_Fe1 -5 5 0.1 MagPh_Fe1", "vary Rm_Fe1", "vary Rphi_Fe2"});
    ASSERT_FALSE(ERR_Codes) << Message();
    // Four names give three entries: Rx_Fe1 is 1, MagPh_Fe1 is 2, Rm_Fe1 adds none and Rphi_Fe2 is
    // 3.
    ASSERT_EQ(Vectors.Num_Refined, 3);
    EXPECT_EQ(Vectors.Refined_Limits[0], (std::array<float, 3>{-5.0f, 5.0f, 0.1f}));
    // The numbers -5 5 0.1 belong to the name in front of them, so MagPh_Fe1, which comes after,
    // gets zero limits.
    EXPECT_EQ(Vectors.Refined_Limits[1], (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    // Rm_ shares the code of Rx_; Rphi_ alone gives an entry of the spherical value.
    EXPECT_EQ(Name(3), "Rphi_Fe2");
    // 30 is the second element of the spherical triple in Fe2's second slot.
    EXPECT_FLOAT_EQ(Vectors.Refined_Value[2], 30.0f);

    // mxyz varies all six; a word with '_' after the option letters is none.
    Fresh();
    Magnetic_Case e;
    e.Read({"vary mxyz Fe2"});
    EXPECT_EQ(Vectors.Num_Refined, 6);
    // The same n and groups serve both calls. Words before the first option word form a group of
    // their own, hence three groups in the first text; the second text must then yield exactly
    // one, so the splitter has to replace the old content and not append to it.
    int n = 0;
    std::vector<std::string> groups;
    Split_Magnetic_Option_Groups("Rxyz_1 Magd_A rxyz Fe1 magd dom1", n, groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"Rxyz_1 Magd_A", "rxyz Fe1", "magd dom1"}));
    Split_Magnetic_Option_Groups("mxyz Fe1", n, groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"mxyz Fe1"}));
}

TEST(MagneticAtomCodes, EveryCodeNameVariesFixesAndTies) {
    // Runs through the table of code names, with i counting from 1. The entries are trimmed before
    // an atom label is joined to them, since a blank in between would split the name into two
    // words.
    for (int i = 1; i <= N_Magnetic_Code_Names; ++i) {
        const std::string name(LTCX_Text::Trimmed(Magnetic_Code_Names[std::size_t(i - 1)]));
        Fresh();
        Magnetic_Case c;
        c.Read({"vary " + name + "Fe1", "vary " + name + "Fe2"});
        ASSERT_FALSE(ERR_Codes) << name << ": " << Message();
        ASSERT_EQ(Vectors.Num_Refined, 2) << name;
        EXPECT_EQ(Name(1), name + "Fe1");
        // The repeated vary line adds no entry, as Fe1 already has its code. It is needed because
        // an equa line must have a fix or vary line before it in the same read to know which kind
        // it ties. Fe2 then gives up its own code, taking the count from 2 to 1.
        c.Read({"vary " + name + "Fe1", "equa " + name + "Fe1 " + name + "Fe2 -2"});
        ASSERT_FALSE(ERR_Codes) << name << ": " << Message();
        EXPECT_EQ(Vectors.Num_Refined, 1) << name;
        // Fe2 is a follower here, so fixing it must also release Fe1, the father on the same code.
        c.Read({"fix " + name + "Fe2"});
        EXPECT_FALSE(ERR_Codes) << name << ": " << Message();
        EXPECT_EQ(Vectors.Num_Refined, 0) << name;
        // Compares with a list of zeros of equal length: every registered code must be back at 0,
        // whatever the number of registered parameters.
        EXPECT_TRUE(Registered_Codes() == std::vector<int>(Registered_Codes().size(), 0)) << name;
    }
}

TEST(MagneticAtomCodes, InstructionErrors) {
    struct Row {
        std::vector<std::string> lines;
        const char* message;
    };
    const Row rows[] = {
        {{"vary Fe1"}, "Option not defined"},
        {{"vary Rq_Fe1"}, "Code-name not found for Rq_Fe1"},
        {{"vary rxyz Fe9"}, " Atom label not found for Fe9"},
        {{"vary rxyz 1 2 3 4 5"}, "Only numbers in 1 2 3 4 5"},
        {{"vary rxyz Fe1", "equa Rx_Fe1"}, "EQUAL keyword needs two labels: Rx_Fe1"},
        {{"vary rxyz Fe1", "equa Ry_Fe2 Rx_Fe1"}, "No refinable parameter was selected for Ry_Fe2"},
        {{"vary rxyz Fe1", "equa Rx_Fe1 Fe2"}, "No Latticore code-name was found for Fe2"},
        {{"vary rxyz Fe1", "equa Rx_Fe1 Rm_Fe1"}, "The parameter Rm_Fe1 already follows Rx_Fe1"},
        // Which kind an equa line ties is known only after a fix or vary line.
        {{"equa Rx_Fe1 Rx_Fe2"},
         "An EQUAL line needs a fix or vary line before it: line 1 of test.cfl: equa Rx_Fe1 Rx_Fe2"},
    };
    for (const Row& r : rows) {
        Fresh();
        Magnetic_Case c;
        // The rows keep their lines in a vector, so an empty set is built first and its lines are
        // put in afterwards. line and nlines must be set together, because nlines is the end of
        // the range that is read.
        const auto f = Lines({});
        auto lines = f;
        lines.line = r.lines;
        lines.nlines = int(r.lines.size());
        Read_RefCodes_Magnetic(lines, 1, lines.nlines, c.atoms, c.domains);
        EXPECT_TRUE(ERR_Codes) << r.lines.back();
        // The expected text is trimmed because some messages in the table start with a blank.
        EXPECT_EQ(Message(), LTCX_Text::Trimmed(r.message));
        // Every refusal names its line: the last one given is the bad one.
        EXPECT_NE(Whole_Message().find("line " + std::to_string(r.lines.size()) + " of test.cfl"), std::string::npos)
            << Whole_Message();
    }
    // An atom without Fourier coefficients has no working slot.
    Fresh();
    Magnetic_Case c;
    // N_Vk gives the working slot counted from 1, so 2 means index 1 and 0 leaves no slot to
    // index. The call must refuse before it touches the arrays.
    c.atoms.Atom[0].N_Vk = 0;
    Set_Codes_Magnetic(1, "var", 1, 0, {0, 0, 0, 0}, c.atoms);
    EXPECT_EQ(Message(), "The magnetic atom Fe1 has no Fourier coefficients");
    // The domain routine accepts option 4 for populations, but the atom routine has no parameter
    // of that kind, even when fixing.
    Set_Codes_Magnetic(4, "fix", 2, 0, {0, 0, 0, 0}, c.atoms);
    EXPECT_EQ(Message(), "Incompatible information for this type of variable");
}

// Values set or shifted in one frame: the other form follows numpy's
// conversion (tools/gen_magnetic_frame_cases.py).
TEST(MagneticValuesBack, BothFramesAgreeWithNumpy) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/magnetic_frame_cases.txt");
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0;
    // Angles are compared modulo a full turn: std::remainder brings the difference into -180 to
    // 180, so 359.9995 and 0.0005 differ by 0.001 and pass, while a plain subtraction would give
    // almost 360.
    auto same_angle = [](float a, float b) {
        const float d = std::remainder(a - b, 360.0f);
        return std::fabs(d) < 2e-3f;
    };
    while (std::getline(in, line)) {
        // Blank lines and # lines hold no case and must not enter the count checked at the end.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        float m, phi, theta, x, y, z;
        is >> m >> phi >> theta >> x >> y >> z;
        ++cases;
        // Each data line is run four times, in two frames and two modes, from a new case each
        // time, because the call under test overwrites the atom.
        for (const char* frame : {"Spherical_Frame", "Crystal_Frame"}) {
            const bool spherical = std::string(frame) == "Spherical_Frame";
            for (const char* mode : {"V", "s"}) {
                Fresh();
                Magnetic_Case c;
                c.Read({"vary rxyz Fe2"});
                ASSERT_EQ(Vectors.Num_Refined, 3);
                auto& a = c.atoms.Atom[1];
                // The codes were given through rxyz, yet in the spherical frame the same three
                // entries stand for modulus, phi and theta. The frame decides which triple of the
                // atom the entries address.
                const std::array<float, 3> given = spherical ? std::array<float, 3>{m, phi, theta}
                                                             : std::array<float, 3>{x, y, z};
                // A reference into the atom, so it has to be read for the shifts before the values
                // are written back.
                auto& start = spherical ? a.Spher_SkR[1] : a.SkR[1];
                for (std::size_t i = 0; i < 3; ++i) {
                    if (mode[0] == 'V') {
                        Vectors.Refined_Value[i] = given[i];
                    } else {
                        // With shifts the target is reached from the starting value: phi starts at
                        // 30, so a target of 45 needs a shift of 15. Both modes must therefore end
                        // at the same numbers.
                        Vectors.Refined_Shift[i] = given[i] - start[i];
                    }
                    Vectors.Refined_Sigma[i] = 0.01f;
                }
                LTCX_Magnetic_Symmetry::MagSymm_k_Type mag;
                mag.Coef_Frame = frame;
                Vector_To_Magnetic_Params(c.atoms, mag, &c.domains, mode);
                ASSERT_FALSE(ERR_Codes) << Message();
                // The tolerance grows with the modulus, as float rounding does: 8e-6 up to m = 1
                // and 4e-5 at m = 5.
                const float tol = 2e-6f * std::max(1.0f, m) * 4;
                if (spherical) {
                    EXPECT_NEAR(a.SkR[1][0], x, tol) << line;
                    EXPECT_NEAR(a.SkR[1][1], y, tol) << line;
                    EXPECT_NEAR(a.SkR[1][2], z, tol) << line;
                    // The deviation is checked on the triple that was refined, not on the one
                    // derived from it.
                    EXPECT_FLOAT_EQ(a.Spher_SkR_Sigma[1][0], 0.01f);
                } else {
                    EXPECT_NEAR(a.Spher_SkR[1][0], m, tol) << line;
                    EXPECT_TRUE(same_angle(a.Spher_SkR[1][2], theta)) << line << ": " << a.Spher_SkR[1][2];
                    // An axis along z has no azimuth.
                    if (theta > 0.0f && theta < 180.0f) {
                        EXPECT_TRUE(same_angle(a.Spher_SkR[1][1], phi)) << line << ": " << a.Spher_SkR[1][1];
                    }
                    EXPECT_FLOAT_EQ(a.SkR_Sigma[1][0], 0.01f);
                }
                // The imaginary part was not refined and stays as it was.
                EXPECT_EQ(a.SkI[1], (LTCX_Math::Vec3<float>{0.5f, 0.25f, 0.125f}));
            }
        }
    }
    // A shortened or empty data file would otherwise pass without testing anything.
    EXPECT_EQ(cases, 18);
}

TEST(MagneticValuesBack, SigmasModesAndDomains) {
    Fresh();
    Magnetic_Case c;
    // Atom names and a domain group share the line: MagPh_Fe1 is entry 1, C12_Fe1 entry 2 and dom1
    // entry 3. The magd group comes last, so the equa line ties populations.
    c.Read({"vary MagPh_Fe1 C12_Fe1 magd dom1", "equa dom1 dom2 -0.5"});
    ASSERT_FALSE(ERR_Codes) << Message();
    ASSERT_EQ(Vectors.Num_Refined, 3);
    for (std::size_t i = 0; i < 3; ++i) Vectors.Refined_Value[i] = 0.8f, Vectors.Refined_Sigma[i] = 0.04f;
    LTCX_Magnetic_Symmetry::MagSymm_k_Type mag;
    Vector_To_Magnetic_Params(c.atoms, mag, &c.domains, "V");
    EXPECT_FLOAT_EQ(c.atoms.Atom[0].Mag_Phase[0], 0.8f);
    // The number in C12 counts from 1 and the array from 0, hence index 11.
    EXPECT_FLOAT_EQ(c.atoms.Atom[0].Basis_Coef[0][11], 0.8f);
    // The follower takes multiplier times value, -0.5 x 0.8; nothing clips the result to the
    // population bounds.
    EXPECT_FLOAT_EQ(c.domains.Population[1][0], -0.4f);
    // A negative tie gives a positive standard deviation.
    EXPECT_FLOAT_EQ(c.domains.Pop_Std[1][0], 0.02f);
    // Mode x: sigmas only.
    Vectors.Refined_Sigma[0] = 0.5f;
    // The value 0.8 must survive although a new deviation of 0.5 is taken over.
    Vector_To_Magnetic_Params(c.atoms, mag, &c.domains, "x");
    EXPECT_FLOAT_EQ(c.atoms.Atom[0].Mag_Phase[0], 0.8f);
    EXPECT_FLOAT_EQ(c.atoms.Atom[0].Mag_Phase_Sigma[0], 0.5f);
    // Three entries are refined, so code 9 points at none of them and the call must report it.
    c.domains.Pop_Code[2][0] = 9;
    Vector_To_Magnetic_Params(c.atoms, mag, &c.domains);
    EXPECT_EQ(Message(), "Number of Refinable parameters is wrong");
}
