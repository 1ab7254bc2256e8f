// Species of a structure, the module's constants and its error state.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bond_valence/bv_tables_data.hpp"
#include "bond_valence/bvs_energy_calc.hpp"
#include "formats/element_tables.hpp"
#include "math/fixed_text.hpp"
#include "math/sorting.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Error::Set_Error;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

// The views point into Reference_Texts and own no text. The loop reads entries 0 to 35, so that
// table must hold at least 36 of them.
const std::array<std::string_view, 36> BV_References = [] {
    std::array<std::string_view, 36> refs{};
    for (std::size_t k = 0; k < refs.size(); ++k) refs[k] = LTCX_BV_Tables::Data::Reference_Texts[k];
    return refs;
}();

// The slot is the list position plus one, which leaves 0 free to mean "not listed"; a caller
// subtracts one before indexing BV_Anion_Radii. After trimming the match is exact, letter case
// included.
int BV_Anion_Slot(std::string_view Symbol) {
    const std::string_view key = Trimmed(Symbol);
    for (std::size_t k = 0; k < BV_Anion_List.size(); ++k)
        if (BV_Anion_List[k] == key) return int(k) + 1;
    return 0;
}

namespace {

// "FE+3", "O-2": the upper-case element and the charge as sign and digit.
std::string Species_Symbol(std::string_view chem_symbol, int q) {
    // Needs a charge of 1 to 9 in size: 0 would come out as "-0" and 10 would not give a digit.
    // Set_Species_Table rejects both before it calls.
    std::string s = LTCX_String_Utilities::U_Case(Trimmed(chem_symbol));
    s += q > 0 ? '+' : '-';
    s += char('0' + std::abs(q));
    return LTCX_String_Utilities::Pack_String(s);
}

// Element part and charge of a species symbol.
void Split_Species(std::string_view symbol, std::string& element, int& charge) {
    // The symbol must contain a sign, as those built by Species_Symbol do. "O-2" has no '+', so
    // the search for '-' gives position 1: the element is "O", the digit 2, and the sign turns the
    // charge into -2.
    std::size_t at = symbol.find('+');
    if (at == std::string_view::npos) at = symbol.find('-');
    element = std::string(symbol.substr(0, at));
    charge = 0;
    if (at + 1 < symbol.size()) charge = symbol[at + 1] - '0';
    if (symbol[at] == '-') charge = -charge;
}

// Row numbers start at 1 and 0 means no row. A missing row and a tabulated radius below 0.01 both
// end as 1.0.
float Soft_Ion_Radius(std::string_view symbol) {
    const int row = LTCX_BV_Tables::Find_Atomic_Properties_Row(symbol);
    const float r = row > 0 ? LTCX_BV_Tables::Atomic_Properties_Table[std::size_t(row - 1)].Ion_Radius : 0.0f;
    return r < 0.01f ? 1.0f : r;
}

}  // namespace

// Sets the occupancies first, then the species list, the radii and the species number of each
// atom. A failure sets ERR_BVS and returns at once; what the earlier steps wrote stays in the
// list.
void Set_Species_Table(Atoms_Conf_List& Atoms_Conf, std::optional<int> Gen_Mult,
                       std::optional<float> Tolerance, bool Energy_Mode, std::optional<bool> Soft_Radii) {
    Atoms_Conf_List& conf = Atoms_Conf;
    const int n_atoms = conf.N_Atoms;
    if (n_atoms <= 0) return;
    if (std::size_t(n_atoms) > conf.Atom.size()) {
        Set_Error(ERR_BVS, ERR_BVS_Mess, " The atom list holds fewer atoms than its count");
        return;
    }
    if (Tolerance) conf.Tolerance = *Tolerance;

    // Normalised occupancies: the site occupancy (Occ x Gen_Mult / Mult)
    // over that of the fullest site, so that the file's order of the atoms
    // does not matter.
    if (Gen_Mult) {
        // With Gen_Mult 8, an atom of Mult 4 and Occ 0.5 has site occupancy 1.0, and one of Mult 8
        // and Occ 0.5 has 0.5. The fullest is then 1.0, and Free[0] becomes 1.0 and 0.5.
        const float m = float(*Gen_Mult);
        float fullest = 0.0f;
        for (int i = 0; i < n_atoms; ++i) {
            const auto& a = conf.Atom[std::size_t(i)];
            if (a.Mult < 1) {
                Set_Error(ERR_BVS, ERR_BVS_Mess,
                          " The Atom " + Fixed_Text(a.Label, 20) + "has no site multiplicity");
                return;
            }
            fullest = std::max(fullest, m * a.Occ / float(a.Mult));
        }
        if (!(fullest > 0.0f)) {
            Set_Error(ERR_BVS, ERR_BVS_Mess,
                      " All atoms have zero occupancy: the occupancies cannot be normalised");
            return;
        }
        // A second loop, because the fullest site must be known before the first atom is scaled.
        // Occupancy and sigma take the same factor, so their ratio is kept.
        for (int i = 0; i < n_atoms; ++i) {
            auto& a = conf.Atom[std::size_t(i)];
            const float g = (m / float(a.Mult)) / fullest;
            a.Free[0] = g * a.Occ;
            a.Free[1] = g * a.Occ_Sigma;
        }
    } else {
        for (int i = 0; i < n_atoms; ++i) {
            auto& a = conf.Atom[std::size_t(i)];
            a.Free[0] = a.Occ;
            a.Free[1] = a.Occ_Sigma;
        }
    }
    float total = 0.0f;
    for (int i = 0; i < n_atoms; ++i)
        total += float(conf.Atom[std::size_t(i)].Mult) * conf.Atom[std::size_t(i)].Free[0];
    conf.Total_Atoms = total;

    if (Soft_Radii && LTCX_BV_Tables::Atomic_Properties_Table.empty())
        LTCX_BV_Tables::Set_Atomic_Properties_Table();

    std::vector<std::string> cations, anions;
    std::vector<std::string> atom_species(static_cast<std::size_t>(n_atoms));
    for (int i = 0; i < n_atoms; ++i) {
        const auto& a = conf.Atom[std::size_t(i)];
        // The charge is rounded to the nearest integer, so 2.6 counts as 3, while 0.4 becomes 0
        // and is refused as no charge.
        const int q = int(std::lround(a.Charge));
        if (q == 0) {
            Set_Error(ERR_BVS, ERR_BVS_Mess, " The Atom " + Fixed_Text(a.Label, 20) + "has not charge");
            return;
        }
        // The symbol holds one charge digit.
        if (std::abs(q) > 9) {
            Set_Error(ERR_BVS, ERR_BVS_Mess,
                      " The Atom " + Fixed_Text(a.Label, 20) + "has a charge beyond 9");
            return;
        }
        std::string s = Species_Symbol(a.Chem_Symbol, q);
        auto& list = q > 0 ? cations : anions;
        if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
        atom_species[std::size_t(i)] = std::move(s);
    }
    // Sorting moves the entries, so a species number is final only after it. That is why the atoms
    // keep their symbols in atom_species and get Index in a last loop.
    LTCX_Math_General::Sort_Strings(cations);
    LTCX_Math_General::Sort_Strings(anions);

    conf.N_Cations = int(cations.size());
    conf.N_Anions = int(anions.size());
    conf.N_Species = conf.N_Cations + conf.N_Anions;
    // Cations take the numbers 1 to N_Cations and anions follow. The radius loop below and the
    // pair listings of the map files tell the two apart by this order alone.
    conf.Species = cations;
    conf.Species.insert(conf.Species.end(), anions.begin(), anions.end());
    conf.Radius.assign(std::size_t(conf.N_Species), 0.0f);

    const bool soft_radii_on = Soft_Radii.value_or(false);
    for (int k = 0; k < conf.N_Species; ++k) {
        const std::string& symbol = conf.Species[std::size_t(k)];
        std::string element;
        int v = 0;
        Split_Species(symbol, element, v);
        float r = 0.0f;
        if (k < conf.N_Cations) {
            if (!Energy_Mode)
                r = LTCX_Element_Tables::Get_Element_Oxid_States(element, v);
            else if (soft_radii_on)
                r = Soft_Ion_Radius(symbol);
            else
                r = LTCX_Element_Tables::Get_Element_Radius(element);
            if (r < 0.01f) r = 0.8f;
        } else if (const int slot = BV_Anion_Slot(symbol); slot > 0) {
            if (!Energy_Mode)
                r = BV_Anion_Radii[std::size_t(slot - 1)];
            else if (Soft_Radii)
                r = Soft_Ion_Radius(symbol);
            else
                r = LTCX_Element_Tables::Get_Element_Radius(element);
        } else {
            // An anion outside the list (C-4, N-2) still needs a radius for
            // the contact test: its ionic radius, else its covalent one.
            r = LTCX_Element_Tables::Get_Element_Ionic_Radius(element, v);
            if (r < 0.01f) r = LTCX_Element_Tables::Get_Element_Radius(element);
        }
        conf.Radius[std::size_t(k)] = r;
    }

    for (int i = 0; i < n_atoms; ++i) {
        // The search finds an entry for each atom, since its symbol went into one of the two lists
        // above. Index[0] counts from 1, so 0 can stand for an atom without a species.
        const auto at = std::find(conf.Species.begin(), conf.Species.end(), atom_species[std::size_t(i)]);
        conf.Atom[std::size_t(i)].Index[0] = int(at - conf.Species.begin()) + 1;
    }
}

void Deallocate_Atoms_Conf_List(Atoms_Conf_List& Atoms_Conf) {
    Atoms_Conf.Atom.clear();
    Atoms_Conf.Atom.shrink_to_fit();
    Atoms_Conf.N_Atoms = 0;
    Atoms_Conf.N_Species = 0;
    Atoms_Conf.N_Anions = 0;
    Atoms_Conf.N_Cations = 0;
}

}  // namespace LTCX_BVS_Energy_Calc
