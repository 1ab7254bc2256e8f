// Scattering powers by radiation, the pair-kind tables, and the formula
// and densities of an atom list.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/element_tables.hpp"
#include "math/fixed_format.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

// Gives each atom a scattering power and, per pattern and phase, tabulates the pair kinds with
// amplitude bi * bj over the squared mean power. Set_Scattering_Factors builds the tables and
// needs Avg_Scatt filled beforehand; Follow_Occupancies later renews densities, means and
// amplitudes in place from the current occupancies. Both take powers from Scattering_Power: Z for
// radiation 0, the Fermi length for 1, zero otherwise. Formula and densities are sums of occupancy
// times multiplicity.
float Scattering_Power(int radiation, const std::string& label) {
    std::string clean;
    int z = 0;
    // Needed for radiation 1 too, since it fills the cleaned symbol by which the Fermi length is
    // looked up.
    LTCX_Element_Tables::Get_Element_Z(label, clean, z);
    if (radiation == 0) return float(z);
    return radiation == 1 ? LTCX_Element_Tables::Get_Element_Fermi_Length(clean) : 0.0f;
}

bool Set_Scattering_Factors(Job& job, std::string& message) {
    const int npat = int(job.Patterns.size()), nph = int(job.Phases.size());
    job.Scatts.assign(std::size_t(npat), std::vector<Pair_Scatts>(std::size_t(nph)));
    for (int k = 0; k < npat; ++k)
        for (int p = 0; p < nph; ++p) {
            const auto& atoms = job.Asym_Atoms[std::size_t(p)];
            const int rad = job.Patterns[std::size_t(k)].Radiation;
            if (rad != 0 && rad != 1) {
                message = "Don't understand the radiation type";
                return false;
            }
            const auto& avgs = job.Phases[std::size_t(p)].Avg_Scatt;
            const float avg = std::size_t(k) < avgs.size() ? avgs[std::size_t(k)] : 0.0f;
            // Amp divides by the square of this mean, so a missing, zero or NaN mean stops here;
            // tables built so far stay in job.Scatts.
            if (!(std::fabs(avg) > 0.0f)) {
                message = "The mean scattering power of phase " + std::to_string(p + 1) + " in pattern " +
                          std::to_string(k + 1) + " is zero";
                return false;
            }
            Pair_Scatts& t = job.Scatts[std::size_t(k)][std::size_t(p)];
            t.nA = atoms.N_Atoms;
            // Kind is a full nA by nA index into Kinds, which holds one entry per unordered pair.
            // Two atoms give kinds 0 (0-0), 1 (0-1) and 2 (1-1), so Kind reads 0, 1, 1, 2; bi
            // belongs to the lower atom index.
            t.Kind.assign(std::size_t(t.nA * t.nA), 0);
            for (int i = 0; i < t.nA; ++i)
                for (int j = i; j < t.nA; ++j) {
                    const auto& ai = atoms.Atom[std::size_t(i)];
                    const auto& aj = atoms.Atom[std::size_t(j)];
                    Pair_Scatt s;
                    s.Label = ai.Label + "-" + aj.Label;
                    s.bi = Scattering_Power(rad, ai.Chem_Symbol.empty() ? ai.Label : ai.Chem_Symbol);
                    s.bj = Scattering_Power(rad, aj.Chem_Symbol.empty() ? aj.Label : aj.Chem_Symbol);
                    s.Amp = s.bi * s.bj / (avg * avg);
                    const int kind = int(t.Kinds.size());
                    t.Kinds.push_back(s);
                    t.Kind[std::size_t(i * t.nA + j)] = t.Kind[std::size_t(j * t.nA + i)] = kind;
                }
        }
    return true;
}

bool Occupancy_Refined(const Job& job, int p) {
    const auto& atoms = job.Asym_Atoms[std::size_t(p)].Atom;
    return std::any_of(atoms.begin(), atoms.end(), [](const LTCX_Atom_Lists::Atom_Type& a) { return a.Occ_Code > 0; });
}

// Eight atoms over 4 cells, one of them half occupied, give 7.5 / 4 = 1.875 instead of 2. An
// occupancy sum of zero falls back to the count of sites.
double Occupied_Per_Cell(const Atom_List_Type& atoms, int cells) {
    const int n = atoms.N_Atoms;
    const double c = double(std::max(cells, 1)), sites = double(n) / c;
    double present = 0.0;
    for (int j = 0; j < n; ++j) present += double(atoms.Atom[std::size_t(j)].Occ);
    present /= c;
    // Full sites keep the count of sites exactly (occupancies written to a
    // few digits).
    return present > 0.0 && std::fabs(present - sites) > 1.0e-5 * sites ? present : sites;
}

void Follow_Occupancies(Job& job, int p) {
    PDF_Phase& ph = job.Phases[std::size_t(p)];
    const Atom_List_Type& atoms = job.Asym_Atoms[std::size_t(p)];
    const int multip = job.SpGs[std::size_t(p)].Multiplicity;
    // Only a negative Dns lets the densities follow the occupancies, and it does so even when the
    // formula is given.
    if (ph.Dns < 0.0f) Phase_Densities(atoms, multip, job.Cells[std::size_t(p)].volume, ph.Rho0, ph.Mass_Density);
    if (ph.Formula_Given) return;
    double sites = 0.0;
    for (const auto& a : atoms.Atom) sites += double(multip) * double(a.Occ);
    if (!(sites > 0.0)) return;
    for (int k = 0; k < job.N_Patterns && std::size_t(k) < ph.Avg_Scatt.size(); ++k) {
        const int rad = job.Patterns[std::size_t(k)].Radiation;
        // The mean is weighted by occupancy: occupancies 1 and 2 with powers 22 and 8 give 38 / 3
        // = 12.667, and the mixed pair's Amp becomes 176 / 160.4 = 1.097.
        double avg = 0.0;
        for (const auto& a : atoms.Atom)
            avg += double(multip) * double(a.Occ) / sites * double(Scattering_Power(rad, a.Chem_Symbol.empty() ? a.Label : a.Chem_Symbol));
        // Fermi lengths of opposite sign can cancel; the previous mean and amplitudes are then
        // kept, which avoids a division by zero.
        if (!(std::fabs(avg) > 0.0)) continue;
        ph.Avg_Scatt[std::size_t(k)] = float(avg);
        if (std::size_t(k) >= job.Scatts.size() || std::size_t(p) >= job.Scatts[std::size_t(k)].size()) continue;
        for (auto& s : job.Scatts[std::size_t(k)][std::size_t(p)].Kinds) s.Amp = s.bi * s.bj / (float(avg) * float(avg));
    }
}

void Formula_From_Atoms(const Atom_List_Type& atoms, int mult, std::string& formula) {
    std::vector<std::string> symbols;
    std::vector<double> amounts;
    for (const auto& a : atoms.Atom) {
        std::size_t k = 0;
        while (k < symbols.size() && symbols[k] != a.Chem_Symbol) ++k;
        if (k == symbols.size()) symbols.push_back(a.Chem_Symbol), amounts.push_back(0.0);
        amounts[k] += double(a.Occ) * double(mult);
    }
    formula.clear();
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        std::string symbol = symbols[k];
        while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
        // The amount as F10.3, left-adjusted and trimmed.
        std::string amount = LTCX_Format::Fmt_F(float(amounts[k]), 10, 3);
        amount.erase(0, amount.find_first_not_of(' ') == std::string::npos ? amount.size() : amount.find_first_not_of(' '));
        formula += symbol + amount;
    }
}

void Phase_Densities(const Atom_List_Type& atoms, int mult, float volume, float& number_density, float& mass_density) {
    double sites = 0.0, mass = 0.0;
    for (const auto& a : atoms.Atom) {
        const double amount = double(a.Occ) * double(mult);
        sites += amount;
        mass += double(LTCX_Element_Tables::Get_Element_Weight(a.Chem_Symbol)) * amount;
    }
    // The volume must be non-zero and belong to the cell in which mult counts the copies.
    number_density = float(sites / double(volume));
    mass_density = float(1.66058 * mass / double(volume));
}

}  // namespace Pairwell
