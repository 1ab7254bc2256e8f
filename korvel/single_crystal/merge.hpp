// Merging of equivalent reflections: groups of equal sin(theta)/lambda that
// an equivalence test joins, their 1/sigma^2-weighted means and combined
// sigmas, the internal agreement, the .mrg report and the merged files.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace Korvel {

struct Job_State;

// One reflection to merge; a and b are carried from a group's first member
// (Fcalc and phase of a Fourier record; Icalc of a magnetic one), cod too.
struct Merge_Item {
    std::array<int, 3> hkl{};
    int ivk = 0, cod = 0;
    double F = 0.0, sigma = 1.0, s = 0.0, a = 0.0, b = 0.0;
};

struct Merge_Group {
    int ini = 0, fin = 0, neqv = 0;   // sorted positions, from 1
    std::vector<int> members;         // sorted positions in joining order
    double mean = 0.0, sigma = 0.0;
};

struct Merge_Result {
    std::vector<Merge_Item> sorted;   // the items by ascending s (stable)
    std::vector<Merge_Group> groups;
    int n_equivalent = 0;             // members of groups of two or more
    double R_internal = 0.0, R_weighted = 0.0, mean_sigma = 0.0;
};

// Groups the items: a candidate within 1e-5 in s of a group's first member
// that no group holds yet joins when `equivalent` says so. The combined
// sigma is max(sqrt(V), S/max(1, NEqv - 1)), S the members' sigmas.
Merge_Result Merge_Equivalents(std::vector<Merge_Item> items,
                               const std::function<bool(const Merge_Item&, const Merge_Item&)>& equivalent);

// The report (.mrg) of a merge: head (with `group_text` after it, the
// space group and cell of a Fourier merge), detailed treatment, final list,
// statistics. `magnetic` selects the magnetic layouts, `nvk` their
// propagation-vector columns, `kvec` the vectors added to the indices.
std::string Merge_Report(const Merge_Result& m, bool magnetic, int nvk, const std::string& group_text,
                         const std::vector<std::array<float, 3>>& kvec, double rf);

// The Fourier records of a pattern's file (h k l and Fcalc, Phase, Fobs,
// SigmaFobs, s), merged under the space group of `phase` (Friedel's law for
// neutron data); the report goes to <code>.mrg and the file named `fourier`
// is replaced by the unique list once it has been read whole. False (with
// the reason in `error`) when a file cannot be read or written.
bool MERGE_FOURIER_REFLECTIONS(Job_State& job, const std::string& fourier, int phase, std::string& error);
// The reflections of a magnetic phase in pattern n, equal when their s and
// their calculated intensities agree; writes <code>_<phase>_<pattern>.mrg
// and the merged intensity file <code>_<phase>_<pattern>_merged.int.
void MERGE_MAG_REFLECTIONS(Job_State& job, int n, int phase, float& rf);

}  // namespace Korvel
