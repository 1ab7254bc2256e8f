// The vectors of refinable parameters, the code registry and the clearing
// of the codes of structure objects.
#include <algorithm>

#include "magnetic/magnetic_k_structures.hpp"
#include "molecules/molecules.hpp"
#include "refinement_codes/refinement_codes.hpp"

namespace LTCX_Refcodes {

namespace {

// Hands f the code and multiplier of each of the atom's 11 refinable fields (3 coordinates, Biso,
// occupancy, 6 anisotropic terms) by reference, so one walk serves to read, renumber or clear.
// Registered_Codes, Remove_Refined_Param and Clear_Atom go through here, so a new refinable field
// has to be added to this walk or its codes go stale when an entry is removed.
template <class F> void For_Atom_Codes(LTCX_Atom_Lists::Atom_Type& a, F&& f) {
    for (int i = 0; i < 3; ++i) f(a.X_Code[i], a.X_Mult[i]);
    f(a.Biso_Code, a.Biso_Mult);
    f(a.Occ_Code, a.Occ_Mult);
    for (int i = 0; i < 6; ++i) f(a.Aniso_Code[std::size_t(i)], a.Aniso_Mult[std::size_t(i)]);
}

// Every code of the slots in use (1 .. N_Vk) of a magnetic atom.
template <class F> void For_Magnetic_Codes(LTCX_Atom_Lists::Magnetic_Atom_Type& a, F&& f) {
    // The clamp keeps a negative or too large N_Vk from indexing outside the slot arrays. Each
    // slot gives 3 + 3 + 1 + 12 = 19 calls, so N_Vk = 2 makes 38 and N_Vk = 0 none.
    const int slots = std::clamp(a.N_Vk, 0, LTCX_Atom_Lists::Magnetic_Atom_Type::Max_Components);
    for (std::size_t s = 0; s < std::size_t(slots); ++s) {
        for (int i = 0; i < 3; ++i) f(a.SkR_Code[s][i], a.SkR_Mult[s][i]);
        for (int i = 0; i < 3; ++i) f(a.SkI_Code[s][i], a.SkI_Mult[s][i]);
        f(a.Mag_Phase_Code[s], a.Mag_Phase_Mult[s]);
        for (std::size_t j = 0; j < 12; ++j) f(a.Basis_Coef_Code[s][j], a.Basis_Coef_Mult[s][j]);
    }
}

// The second population of a domain is visited only with Chirality set: 3 domains give 3 calls
// without it and 6 with it.
template <class F> void For_Domain_Codes(LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& d, F&& f) {
    const int n = std::clamp(d.Num_Domains, 0, LTCX_Magnetic_Symmetry::Magnetic_Domain_Type::Max_Domains);
    for (std::size_t i = 0; i < std::size_t(n); ++i)
        for (std::size_t j = 0; j < (d.Chirality ? 2u : 1u); ++j) f(d.Pop_Code[i][j], d.Pop_Mult[i][j]);
}

// The molecule's own 27 codes (centre, orientation, T, L, S), then those of
// its atoms.
template <class F> void For_Molecule_Codes(LTCX_Molecules::Molecule_Type& m, F&& f) {
    // In the molecule record the _Numbers arrays hold the integer codes and the _Codes arrays the
    // float multipliers, the reverse of what the names suggest beside X_Code and X_Mult. Swapping
    // the two arguments would break every caller of f.
    for (int i = 0; i < 3; ++i) f(m.Centre_Numbers[std::size_t(i)], m.Centre_Codes[std::size_t(i)]);
    for (int i = 0; i < 3; ++i) f(m.Orientation_Numbers[std::size_t(i)], m.Orientation_Codes[std::size_t(i)]);
    for (std::size_t i = 0; i < 6; ++i) f(m.T_Numbers[i], m.T_Codes[i]);
    for (std::size_t i = 0; i < 6; ++i) f(m.L_Numbers[i], m.L_Codes[i]);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) f(m.S_Numbers[i][j], m.S_Codes[i][j]);
    // Each per-atom array is taken as far as it holds entries.
    const std::size_t atoms = std::size_t(std::max(m.N_Atoms, 0));
    // The limit is the smallest of the atom count and the two array sizes: N_Atoms = 5 with arrays
    // of 3 entries visits 3 atoms, and an empty array none.
    auto upto = [atoms](const auto& a, const auto& b) { return std::min({atoms, a.size(), b.size()}); };
    for (std::size_t k = 0; k < upto(m.Atom_Coord_Numbers, m.Atom_Coord_Codes); ++k)
        for (std::size_t i = 0; i < 3; ++i) f(m.Atom_Coord_Numbers[k][i], m.Atom_Coord_Codes[k][i]);
    for (std::size_t k = 0; k < upto(m.Atom_Biso_Number, m.Atom_Biso_Code); ++k)
        f(m.Atom_Biso_Number[k], m.Atom_Biso_Code[k]);
    for (std::size_t k = 0; k < upto(m.Atom_Occ_Number, m.Atom_Occ_Code); ++k)
        f(m.Atom_Occ_Number[k], m.Atom_Occ_Code[k]);
}

// Every code of the registered molecules and crystals, each molecule once
// (one registered alone may also stand in a registered crystal).
template <class F> void For_Crystal_Objects(F&& f) {
    // Molecules are told apart by address, not by content. A second visit would do harm in a
    // removal: with n = 3, code 5 would drop to 4 and then to 3 instead of stopping at 4.
    std::vector<const LTCX_Molecules::Molecule_Type*> seen;
    auto molecule = [&](LTCX_Molecules::Molecule_Type& m) {
        if (std::find(seen.begin(), seen.end(), &m) != seen.end()) return;
        seen.push_back(&m);
        For_Molecule_Codes(m, f);
    };
    for (auto* c : Vectors.Coded_Crystals) {
        for (int k = 0; k < std::min<int>(c->N_Free, int(c->Free_Atoms.size())); ++k)
            For_Atom_Codes(c->Free_Atoms[std::size_t(k)], f);
        for (int k = 0; k < std::min<int>(c->N_Mol, int(c->Molecules.size())); ++k)
            molecule(c->Molecules[std::size_t(k)]);
    }
    // Runs after the crystals, with the same seen list, so a molecule already reached through its
    // crystal is skipped here.
    for (auto* m : Vectors.Coded_Molecules) molecule(*m);
}

// Code n gone: holders of n lose it, higher codes move down one.
void Close_Gap(int& code, float& mult, int n) {
    // Removing n = 3 turns codes 2, 3, 5 into 2, 0, 4. Only the holder of n loses its multiplier;
    // a lowered code keeps its own, because it still follows the same parameter. Code 0 matches
    // neither branch, since n is at least 1.
    if (code == n) {
        code = 0;
        mult = 0.0f;
    } else if (code > n) {
        --code;
    }
}

// Resizes all seven parallel vectors together, so that one index is valid in each of them, and
// records the size in Max_Refined. Existing entries keep their values and new ones start at zero
// or empty. Num_Refined is left to the caller.
void Grow(int n) {
    Refinable_Vectors& v = Vectors;
    const std::size_t size = std::size_t(std::max(n, 0));
    v.Refined_Value.resize(size, 0.0f);
    v.Refined_Name.resize(size);
    v.Refined_Limits.resize(size, {0.0f, 0.0f, 0.0f});
    v.Refined_Condition.resize(size, 0);
    v.Refined_Object.resize(size, 0);
    v.Refined_Shift.resize(size, 0.0f);
    v.Refined_Sigma.resize(size, 0.0f);
    v.Max_Refined = int(size);
}

}  // namespace

void Allocate_RefCodes_Vectors(int n) {
    // Replacing the whole structure also empties the registry, but the objects that were in it
    // keep the codes they hold. Those numbers no longer name entries; Clear_RefCodes_Objects
    // resets them.
    Vectors = Refinable_Vectors{};
    Grow(n);
}

void Remove_Refined_Param(int n) {
    Refinable_Vectors& v = Vectors;
    // Past this test Num_Refined is at least 1, so the index last below cannot wrap round.
    if (n < 1 || n > v.Num_Refined) return;
    for (auto* list : Vectors.Coded_Atom_Lists)
        for (int k = 0; k < std::min<int>(list->N_Atoms, int(list->Atom.size())); ++k)
            For_Atom_Codes(list->Atom[std::size_t(k)], [n](int& c, float& m) { Close_Gap(c, m, n); });
    for (auto* list : Vectors.Coded_NonAtomic_Lists)
        for (int k = 0; k < std::min<int>(list->Num_Parameters, int(list->Par.size())); ++k)
            Close_Gap(list->Par[std::size_t(k)].Code, list->Par[std::size_t(k)].Multiplier, n);
    for (auto* list : Vectors.Coded_Magnetic_Lists)
        for (int k = 0; k < std::min<int>(list->N_Atoms, int(list->Atom.size())); ++k)
            For_Magnetic_Codes(list->Atom[std::size_t(k)], [n](int& c, float& m) { Close_Gap(c, m, n); });
    for (auto* d : Vectors.Coded_Domains) For_Domain_Codes(*d, [n](int& c, float& m) { Close_Gap(c, m, n); });
    // Crystals and lone molecules share one call because the check against double visits lasts
    // only for that call.
    For_Crystal_Objects([n](int& c, float& x) { Close_Gap(c, x, n); });
    // With Num_Refined = 4 and n = 2, from is 1 and last is 3: entries 3 and 4 move down to places
    // 2 and 3, and element 3 is blanked. When n is the last entry the loop does nothing and only
    // the blanking remains.
    const std::size_t from = std::size_t(n - 1), last = std::size_t(v.Num_Refined - 1);
    for (std::size_t k = from; k < last; ++k) {
        v.Refined_Value[k] = v.Refined_Value[k + 1];
        v.Refined_Name[k] = std::move(v.Refined_Name[k + 1]);
        v.Refined_Limits[k] = v.Refined_Limits[k + 1];
        v.Refined_Condition[k] = v.Refined_Condition[k + 1];
        v.Refined_Object[k] = v.Refined_Object[k + 1];
    }
    v.Refined_Value[last] = 0.0f;
    // The name here may have been moved from in the loop; clear() gives it a known state again.
    v.Refined_Name[last].clear();
    v.Refined_Limits[last] = {0.0f, 0.0f, 0.0f};
    v.Refined_Condition[last] = 0;
    v.Refined_Object[last] = 0;
    // The count drops but the vectors keep their size, so the freed place is used by the next
    // append.
    --v.Num_Refined;
}

int Append_Refined_Param(float value, std::string_view name, const Refinement_Limits& limits, int object) {
    Refinable_Vectors& v = Vectors;
    const int n = v.Num_Refined + 1;
    // Doubling keeps reallocations rare: from empty the capacity goes 16, 32, 64, and from 10 it
    // goes to 20. Growing may move the storage, so references to elements should not be held
    // across an append.
    if (n > v.Max_Refined) Grow(std::max({n, 2 * v.Max_Refined, 16}));
    const std::size_t k = std::size_t(n - 1);
    v.Refined_Value[k] = value;
    // The cut to 20 characters comes before the trimming, so leading blanks count towards the 20.
    v.Refined_Name[k] = std::string(LTCX_Text::Trimmed(name.substr(0, std::min<std::size_t>(name.size(), 20))));
    v.Refined_Limits[k] = {limits.lower, limits.upper, limits.step};
    v.Refined_Condition[k] = limits.condition;
    v.Refined_Object[k] = object;
    v.Num_Refined = n;
    return n;
}

void Register_Codes(LTCX_Atom_Lists::Atom_List_Type& atoms) {
    // An object is entered once, by address. A duplicate would make a removal lower its codes
    // twice. The registry stores a bare pointer and takes no ownership.
    if (std::find(Vectors.Coded_Atom_Lists.begin(), Vectors.Coded_Atom_Lists.end(), &atoms) == Vectors.Coded_Atom_Lists.end())
        Vectors.Coded_Atom_Lists.push_back(&atoms);
}

void Register_Codes(NonAtomic_Parameter_List_Type& list) {
    if (std::find(Vectors.Coded_NonAtomic_Lists.begin(), Vectors.Coded_NonAtomic_Lists.end(), &list) == Vectors.Coded_NonAtomic_Lists.end())
        Vectors.Coded_NonAtomic_Lists.push_back(&list);
}

void Register_Codes(LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms) {
    auto& v = Vectors.Coded_Magnetic_Lists;
    if (std::find(v.begin(), v.end(), &atoms) == v.end()) v.push_back(&atoms);
}

void Register_Codes(LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& domains) {
    auto& v = Vectors.Coded_Domains;
    if (std::find(v.begin(), v.end(), &domains) == v.end()) v.push_back(&domains);
}

void Register_Codes(LTCX_Molecules::Molecule_Type& molecule) {
    auto& v = Vectors.Coded_Molecules;
    if (std::find(v.begin(), v.end(), &molecule) == v.end()) v.push_back(&molecule);
}

void Register_Codes(LTCX_Molecules::Molecular_Crystal_Type& crystal) {
    auto& v = Vectors.Coded_Crystals;
    if (std::find(v.begin(), v.end(), &crystal) == v.end()) v.push_back(&crystal);
}

// Fields that are not refined add a 0, and a code shared by tied parameters appears once for each
// field holding it, so callers must expect zeros and repeats.
std::vector<int> Registered_Codes() {
    std::vector<int> codes;
    for (auto* list : Vectors.Coded_Atom_Lists)
        for (int k = 0; k < std::min<int>(list->N_Atoms, int(list->Atom.size())); ++k)
            For_Atom_Codes(list->Atom[std::size_t(k)], [&](int& c, float&) { codes.push_back(c); });
    for (auto* list : Vectors.Coded_NonAtomic_Lists)
        for (int k = 0; k < std::min<int>(list->Num_Parameters, int(list->Par.size())); ++k)
            codes.push_back(list->Par[std::size_t(k)].Code);
    for (auto* list : Vectors.Coded_Magnetic_Lists)
        for (int k = 0; k < std::min<int>(list->N_Atoms, int(list->Atom.size())); ++k)
            For_Magnetic_Codes(list->Atom[std::size_t(k)], [&](int& c, float&) { codes.push_back(c); });
    for (auto* d : Vectors.Coded_Domains) For_Domain_Codes(*d, [&](int& c, float&) { codes.push_back(c); });
    For_Crystal_Objects([&](int& c, float&) { codes.push_back(c); });
    return codes;
}

namespace {

void Clear_Atom(LTCX_Atom_Lists::Atom_Type& a) {
    For_Atom_Codes(a, [](int& c, float& m) { c = 0, m = 0.0f; });
}

// Assigns a value-initialised object of the argument's own type, so the same call serves a single
// number and a whole array.
template <class V, class C> void Zero(V& mult, C& code) {
    mult = V{};
    code = C{};
}

void Clear_Molecule(LTCX_Molecules::Molecule_Type& m) {
    For_Molecule_Codes(m, [](int& c, float& x) { c = 0, x = 0.0f; });
}

}  // namespace

void Clear_RefCodes_Objects(LTCX_Atom_Lists::Atom_List_Type* atoms,
                            LTCX_Atom_Lists::Magnetic_Atom_List_Type* magnetic_atoms,
                            LTCX_Magnetic_Symmetry::Magnetic_Domain_Type* domains,
                            LTCX_Molecules::Molecular_Crystal_Type* crystal, LTCX_Molecules::Molecule_Type* molecule,
                            NonAtomic_Parameter_List_Type* nonatomic) {
    // Only the objects passed in are changed. The parameter vectors, Num_Refined and the registry
    // stay as they are, so entries remain even when nothing refers to them any more.
    if (atoms)
        for (int k = 0; k < std::min<int>(atoms->N_Atoms, int(atoms->Atom.size())); ++k)
            Clear_Atom(atoms->Atom[std::size_t(k)]);
    if (magnetic_atoms)
        for (int k = 0; k < std::min<int>(magnetic_atoms->N_Atoms, int(magnetic_atoms->Atom.size())); ++k) {
            auto& a = magnetic_atoms->Atom[std::size_t(k)];
            // Whole arrays are reset here, not just the slots up to N_Vk that For_Magnetic_Codes
            // visits, so no code is left in an unused slot to come back if N_Vk is raised later.
            Zero(a.SkR_Mult, a.SkR_Code);
            Zero(a.SkI_Mult, a.SkI_Code);
            Zero(a.Mag_Phase_Mult, a.Mag_Phase_Code);
            Zero(a.Basis_Coef_Mult, a.Basis_Coef_Code);
        }
    // Both populations of a domain are cleared, whatever Chirality says.
    if (domains)
        for (int k = 0; k < std::min(domains->Num_Domains, int(domains->Pop_Code.size())); ++k)
            Zero(domains->Pop_Mult[std::size_t(k)], domains->Pop_Code[std::size_t(k)]);
    if (crystal) {
        for (int k = 0; k < std::min<int>(crystal->N_Free, int(crystal->Free_Atoms.size())); ++k)
            Clear_Atom(crystal->Free_Atoms[std::size_t(k)]);
        for (int k = 0; k < std::min<int>(crystal->N_Mol, int(crystal->Molecules.size())); ++k)
            Clear_Molecule(crystal->Molecules[std::size_t(k)]);
    }
    // A molecule that also stands in the given crystal is simply cleared twice, with the same
    // result.
    if (molecule) Clear_Molecule(*molecule);
    if (nonatomic)
        for (int k = 0; k < std::min<int>(nonatomic->Num_Parameters, int(nonatomic->Par.size())); ++k)
            Zero(nonatomic->Par[std::size_t(k)].Multiplier, nonatomic->Par[std::size_t(k)].Code);
}

}  // namespace LTCX_Refcodes
