// Random instruction scripts over the atoms of two phases and a list of
// non-atomic parameters: after every line the codes held by all objects are
// exactly 1 .. Num_Refined, and every entry is named after, and numbered
// for, an object field that holds it.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "refcodes_fixtures.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "molecules/molecules.hpp"
#include "refinement_codes/refcodes_internal.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;

namespace {

// Bundles the two things Read_RefCodes_Atoms needs for one phase. The member order matters,
// because the scripts fill it by position with the atoms first and the group second.
struct Phase {
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Crystallographic_Symmetry::Space_Group_Type group;
};

// Every field holding code n, as (name, object number).
void Holders(const LTCX_Atom_Lists::Atom_List_Type& atoms, std::vector<std::set<std::pair<std::string, int>>>& h,
             std::set<int>& held, std::string& bad) {
    // Expects h to have Num_Refined + 1 sets, so that a code is its own index. Findings are
    // appended to held and bad, so calls for several phases add up.
    for (int k = 0; k < atoms.N_Atoms; ++k) {
        const auto& a = atoms.Atom[std::size_t(k)];
        for (const auto& f : Detail::Fields(a)) {
            const int c = *f.code;
            // Code 0 marks a field that is not refined, so it belongs to no entry.
            if (c == 0) continue;
            // The range test has to come before h is indexed. A code of Num_Refined + 1 would
            // reach past the last set, so it goes into the message instead.
            if (c < 0 || c > Vectors.Num_Refined) {
                bad += " code " + std::to_string(c) + " of " + a.Label;
                continue;
            }
            held.insert(c);
            // f.name counts from 1 while Atom_Code_Names is indexed from 0. The trimmed prefix and
            // the label give the entry name: "X_" and "O1" make "X_O1", stored with the atom
            // number k + 1. O1 is atom 1 in both phases, so a holder in either phase satisfies the
            // entry.
            h[std::size_t(c)].insert(
                {std::string(LTCX_Text::Trimmed(Atom_Code_Names[std::size_t(f.name - 1)])) + a.Label, k + 1});
        }
    }
}

// Returns an empty string when everything agrees, otherwise all complaints joined. The holders of
// both phases and of the list are gathered first, since one entry may be held in any of them.
std::string Check(const std::vector<Phase>& phases, const NonAtomic_Parameter_List_Type& list) {
    std::vector<std::set<std::pair<std::string, int>>> h(std::size_t(Vectors.Num_Refined + 1));
    std::set<int> held;
    std::string bad;
    for (const Phase& p : phases) Holders(p.atoms, h, held, bad);
    for (int k = 0; k < list.Num_Parameters; ++k) {
        const int c = list.Par[std::size_t(k)].Code;
        if (c == 0) continue;
        if (c < 0 || c > Vectors.Num_Refined) {
            bad += " code " + std::to_string(c) + " of " + list.Par[std::size_t(k)].Name;
            continue;
        }
        held.insert(c);
        // A list parameter is recorded under its full Name, without a prefix, and numbered from 1
        // like the atoms.
        h[std::size_t(c)].insert({list.Par[std::size_t(k)].Name, k + 1});
    }
    for (int n = 1; n <= Vectors.Num_Refined; ++n) {
        // No code lies above Num_Refined and none in 1 .. Num_Refined may be absent, so the
        // numbering has no gaps. With codes 1 and 3 held and Num_Refined at 3, entry 2 is reported
        // here.
        if (!held.count(n)) bad += " entry " + std::to_string(n) + " held by nothing";
        // Codes start at 1 and the Vectors arrays at 0, so code 3 finds its name and object at
        // index 2.
        const std::pair<std::string, int> own{Vectors.Refined_Name[std::size_t(n - 1)],
                                              Vectors.Refined_Object[std::size_t(n - 1)]};
        // A code that is still in use fails as well if none of its holders has the name and number
        // the entry carries. An entry without holders was reported just above and is not reported
        // twice.
        if (held.count(n) && !h[std::size_t(n)].count(own))
            bad += " entry " + std::to_string(n) + " " + own.first + " held only by others";
    }
    return bad;
}

}  // namespace

TEST(CodeRegistryProperty, RandomScriptsKeepCodesAndEntriesInStep) {
    // The fixed seed repeats the same scripts for one build. The standard fixes neither the
    // results of the distributions nor the order in which the operands of + are evaluated, so
    // another toolchain may produce other lines.
    std::mt19937 rng(20261219);
    // Both bounds of the distribution are included, hence size() - 1. The vector must not be
    // empty, or that subtraction would wrap around.
    auto pick = [&](const std::vector<std::string>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    // The options end in a blank and the factors below begin with one, so the pieces can be joined
    // directly and an empty choice leaves nothing behind.
    const std::vector<std::string> options{"", "xyz ", "occ ", "biso ", "bani ", "all "};
    const std::vector<std::string> names{"X_", "Y_", "Z_", "B_", "Occ_", "B11_", "B22_", "B33_", "B12_", "B23_", "Bns_"};
    const std::vector<std::string> factors{"", " 0.5", " -1", " 2"};
    const std::vector<std::string> globals{"cell", "scalefs", "bkg", "all", "Scalef", "eta", "uvw", "Up 0 1",
                                           "Cell-a", "bkg1 bkg2"};
    const std::vector<std::string> crystals{"", "Cubic", "Tetragonal", "Monoclinic b", "Triclinic"};
    int lines = 0, most = 0, constraints = 0;
    for (int script = 0; script < 150; ++script) {
        std::vector<Phase> phases(2);
        // In P 4/m m m symmetry restricts some of these sites: Fe2 at the origin has no free
        // coordinate, N4 on the fourfold axis only z, and O1 with x = y lies on a diagonal mirror.
        // C3 is in a general position.
        phases[0] = {Atoms({{"O1", {0.2f, 0.2f, 0.3f}}, {"Fe2", {0, 0, 0}}, {"C3", {0.1f, 0.25f, 0.4f}},
                            {"N4", {0.5f, 0.5f, 0.2f}}}),
                     Group("P 4/m m m")};
        // In P 1 every coordinate is free. Both phases and the list share the one Vectors, so a
        // line for one phase must leave the codes of the others valid.
        phases[1] = {Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"S2", {0.4f, 0.1f, 0.7f}}}), Group("P 1")};
        NonAtomic_Parameter_List_Type list;
        for (const char* n : {"Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Up", "Vp",
                              "Wp", "bkg1", "bkg2", "eta", "beta0"})
            list.Par.push_back({1.0f, 0.0f, 0, 0.0f, n});
        // The count is separate from the vector size and Check loops up to it, so it has to be set
        // after the last push_back.
        list.Num_Parameters = int(list.Par.size());
        // Vectors outlives the script. Entries left from the previous one would be held by
        // nothing, because the new objects start with code 0.
        Fresh(4);
        for (int step = 0; step < 40; ++step, ++lines) {
            std::string line;
            // Of ten equally likely kinds, 0 to 2 vary, 3 to 5 fix, 6 and 7 equate, 8 is gvary and
            // 9 is gfix.
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            if (kind >= 8) {
                line = std::string(kind == 8 ? "gvary " : "gfix ") + pick(globals);
                Read_RefCodes_NonAtomic(Lines({line}), 1, 1, list, pick(crystals));
            } else {
                // Taken by reference, because the codes read from the line must stay in the phase
                // for later steps.
                Phase& p = phases[std::size_t(std::uniform_int_distribution<int>(0, 1)(rng))];
                std::vector<std::string> labels;
                // Labels come from the chosen phase, so S2 is named only in lines for the second
                // one.
                for (const auto& a : p.atoms.Atom) labels.push_back(a.Label);
                if (kind >= 6) {
                    // A line may read "equa X_O1 Y_C3 0.5", and kind 7 adds one more target
                    // without a factor. Draws are independent, so a parameter can also be equated
                    // to itself.
                    line = "equa " + pick(names) + pick(labels) + " " + pick(names) + pick(labels) + pick(factors);
                    if (kind == 7) line += " " + pick(names) + pick(labels);
                } else {
                    line = std::string(kind < 3 ? "vary " : "fix ") + pick(options);
                    // With no words the line is a bare verb, perhaps with an option. Otherwise
                    // each word is a whole atom such as "O1" or a single parameter such as "B_O1",
                    // with even odds.
                    const int words = std::uniform_int_distribution<int>(0, 2)(rng);
                    for (int w = 0; w < words; ++w)
                        line += (std::bernoulli_distribution(0.5)(rng) ? pick(names) : "") + pick(labels) + " ";
                }
                Read_RefCodes_Atoms(Lines({line}), 1, 1, p.atoms, p.group);
            }
            const std::string bad = Check(phases, list);
            // A fatal assertion, since later lines would build on a broken state. The state
            // depends on all earlier lines of the script, not only on the one printed.
            ASSERT_EQ(bad, "") << "script " << script << " line " << step << ": " << line;
            // The peak is kept because fix lines can lower the count again before the script ends.
            most = std::max(most, Vectors.Num_Refined);
        }
        constraints += Vectors.Num_Constraints;
    }
    EXPECT_EQ(lines, 6000);
    // The scripts do reach many codes and relations.
    EXPECT_GT(most, 20);
    // Check also passes when nothing is refined, so these two bounds keep the test from succeeding
    // on idle scripts.
    EXPECT_GT(constraints, 100);
}

// Scripts mixing atoms, magnetic atoms, domains, one molecule and a
// molecular crystal: after every line the codes all objects hold are
// exactly 1 .. Num_Refined, whichever kind a removal started from.
TEST(CodeRegistryProperty, EveryFamilyKeepsTheCodesInStep) {
    std::mt19937 rng(138);
    auto pick = [&](const std::vector<std::string>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    const std::vector<std::string> atom_names{"X_", "Y_", "Occ_", "B_", "Bns_"};
    const std::vector<std::string> mag_names{"Rx_", "Ry_", "Iz_", "Rm_", "Iphi_", "MagPh_", "C1_", "C11_", "C12_"};
    const std::vector<std::string> mol_names{"X_", "Z_", "Occ_", "B_", "Xc_", "Yc_", "Theta_", "Chi_"};
    const std::vector<std::string> factors{"", " 0.5", " -1"};
    int lines = 0, most = 0;
    for (int script = 0; script < 60; ++script) {
        Fresh(4);
        auto atoms = Atoms({{"O1", {0.2f, 0.2f, 0.3f}}, {"Fe2", {0, 0, 0}}});
        const auto group = Group("P 4/m m m");
        LTCX_Atom_Lists::Magnetic_Atom_List_Type mag;
        for (int k = 1; k <= 2; ++k) {
            LTCX_Atom_Lists::Magnetic_Atom_Type a;
            a.Label = "M" + std::to_string(k);
            // M1 gets an N_Vk of 1 and M2 of 2, so both counts occur in the scripts.
            a.N_Vk = k;
            mag.Atom.push_back(a);
        }
        mag.N_Atoms = 2;
        LTCX_Magnetic_Symmetry::Magnetic_Domain_Type domains;
        domains.Num_Domains = 2;
        domains.Chirality = true;
        domains.Domain_Label = {{{"dom1", "dom1b"}, {"dom2", "dom2b"}}};
        LTCX_Molecules::Molecule_Type molecule;
        LTCX_Molecules::Init_Molecule(molecule, 2);
        molecule.Atom_Label = {"C1", "C2"};
        molecule.Atom_Coords = {{0.1f, 0.2f, 0.3f}, {0.3f, 0.1f, 0.2f}};
        LTCX_Molecules::Molecular_Crystal_Type crystal;
        crystal.Free_Atoms = Atoms({{"S1", {0.1f, 0.3f, 0.2f}}}).Atom;
        crystal.N_Free = 1;
        crystal.Crystal_SpG = Group("P 1");
        // The crystal holds two copies of the molecule, so C1 and C2 exist three times, each with
        // its own codes.
        crystal.Molecules = {molecule, molecule};
        crystal.N_Mol = 2;
        for (int step = 0; step < 50; ++step, ++lines) {
            // Kinds 3 and 4 both go to the molecular crystal, which gets twice the share of each
            // other reader.
            const int kind = std::uniform_int_distribution<int>(0, 4)(rng);
            const bool equal = std::bernoulli_distribution(0.3)(rng);
            const std::string verb = std::bernoulli_distribution(0.6)(rng) ? "vary " : "fix ";
            std::string line;
            if (kind == 0) {
                line = equal ? "equa " + pick(atom_names) + pick({"O1", "Fe2"}) + " " + pick(atom_names) +
                                   pick({"O1", "Fe2"}) + pick(factors)
                             : verb + pick({"xyz ", "all ", ""}) + pick(atom_names) + pick({"O1", "Fe2"});
                Read_RefCodes_Atoms(Lines({line}), 1, 1, atoms, group);
            } else if (kind == 1) {
                const std::string a = pick(mag_names) + pick({"M1", "M2"}), b = pick(mag_names) + pick({"M1", "M2"});
                const std::string d = pick({"dom1", "dom1b", "dom2", "dom2b"});
                // Half of the magnetic lines address domains. With equal set, a second line
                // follows that equates the parameter just varied or fixed.
                if (std::bernoulli_distribution(0.5)(rng))
                    line = verb + "magd " + d + (equal ? "\nequa " + d + " " + pick({"dom1", "dom2b"}) + pick(factors) : "");
                else
                    line = verb + pick({"rxyz ", "mxyz ", ""}) + a + (equal ? "\nequa " + a + " " + b + pick(factors) : "");
                std::vector<std::string> split;
                // Cuts the text at each newline. In "vary magd dom1\nequa dom1 dom2" the break is
                // at 14, so the next piece starts at 15. Without a further newline substr takes
                // the rest and at becomes npos, which ends the loop.
                for (std::size_t at = 0, nl; at != std::string::npos; at = nl == std::string::npos ? nl : nl + 1) {
                    nl = line.find('\n', at);
                    split.push_back(line.substr(at, nl == std::string::npos ? nl : nl - at));
                }
                auto f = Lines({});
                f.line = split;
                // nlines must match the vector, as it is also passed as the last line to read.
                f.nlines = int(split.size());
                Read_RefCodes_Magnetic(f, 1, f.nlines, mag, domains);
            } else if (kind == 2) {
                line = equal ? "equa " + pick(mol_names) + pick({"C1", "C2"}) + " " + pick(mol_names) +
                                   pick({"C1", "C2"}) + pick(factors)
                             : verb + pick({"cent", "orie", "xyz C1", "all", ""}) + " " + pick(mol_names) + "C2";
                Read_RefCodes_Molecule(Lines({line}), 1, 1, molecule, group);
            } else {
                // Names and targets are drawn independently, so pairs such as Theta_S1 occur too.
                // Listing mol twice below favours molecules over FREE by two to one.
                const std::string mol = pick({"MOL", "MOL1", "MOL2"});
                line = equal ? "equa " + pick(mol_names) + pick({"S1", "C1", "C2", mol}) + " " + pick(mol_names) +
                                   pick({"S1", "C2", mol}) + pick(factors)
                             : verb + pick({mol, mol, "FREE"}) + " " + pick({"cent", "orie", "xyz C1", "all", ""}) +
                                   " " + pick(mol_names) + pick({"C1", "S1"});
                Read_RefCodes_MolCrystal(Lines({line}), 1, 1, crystal);
            }
            std::set<int> held;
            std::string bad;
            // Names are not compared here. Codes within 1 .. Num_Refined whose distinct values
            // number Num_Refined must fill the range: codes 1, 1 and 3 give two values, which
            // fails for three entries.
            for (int c : Registered_Codes()) {
                if (c < 0 || c > Vectors.Num_Refined) bad += " code " + std::to_string(c);
                if (c > 0) held.insert(c);
            }
            if (int(held.size()) != Vectors.Num_Refined) bad += " entries held by nothing";
            ASSERT_EQ(bad, "") << "script " << script << " line " << step << ": " << line;
            most = std::max(most, Vectors.Num_Refined);
        }
    }
    EXPECT_EQ(lines, 3000);
    EXPECT_GT(most, 20);
}
