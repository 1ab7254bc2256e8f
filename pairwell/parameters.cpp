// The refinable parameters of the job that are not atom parameters, and the
// cell setter the refinement moves the phases with.
#include <algorithm>
#include <cstdio>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace {
// Pads to at least two digits, so 3 gives "03" while 100 stays "100".
std::string Two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}
}  // namespace

// Rebuilds the whole list from the job's current values. Every Code goes back to 0 and every
// Multiplier to 1, so refinement codes must be assigned after this call, not before.
void Init_NonAtomic_Params(Job& job) {
    auto& list = job.NA_Params;
    // Three entries per pattern, and eleven per phase: the fraction, two deltas, six cell
    // constants, Size and Sharpf. Two patterns and one phase make 17.
    list.Par.assign(std::size_t(3 * job.N_Patterns + 11 * job.N_Phases), {});
    list.Num_Parameters = int(list.Par.size());
    auto set = [&](int e, float v, const std::string& name) {
        auto& q = list.Par[std::size_t(e)];
        q.Value = v;
        q.Name = name;
        q.Multiplier = 1.0f;
        q.Code = 0;
    };
    for (int k = 0; k < job.N_Patterns; ++k) {
        const auto& pat = job.Patterns[std::size_t(k)];
        set(NA_Pattern_Entry(job, k, NA_Scalef), pat.Scalef, "Scalef_" + Two(k + 1));
        set(NA_Pattern_Entry(job, k, NA_Qdamp), pat.Qdamp, "Qdamp_" + Two(k + 1));
        set(NA_Pattern_Entry(job, k, NA_Qbroad), pat.Qbroad, "Qbroad_" + Two(k + 1));
    }
    // With several phases the last fraction is what the others leave of 1: after 0.3 and 0.5 it is
    // listed as 0.2, whatever its own xfract holds. A single phase keeps its xfract.
    float others = 0.0f;
    for (int p = 0; p + 1 < job.N_Phases; ++p) others += job.Phases[std::size_t(p)].xfract;
    static const char* cell_names[6] = {"Cell-a_", "Cell-b_", "Cell-c_", "Cell-alpha_", "Cell-beta_", "Cell-gamma_"};
    for (int p = 0; p < job.N_Phases; ++p) {
        const auto& ph = job.Phases[std::size_t(p)];
        const auto& c = job.Cells[std::size_t(p)];
        const std::string nn = Two(p + 1);
        set(NA_Phase_Entry(job, p, NA_xfract), p + 1 == job.N_Phases && p > 0 ? 1.0f - others : ph.xfract, "xfract_" + nn);
        set(NA_Phase_Entry(job, p, NA_delta1), ph.delta1, "delta1_" + nn);
        set(NA_Phase_Entry(job, p, NA_delta2), ph.delta2, "delta2_" + nn);
        for (int q = 0; q < 6; ++q)
            set(NA_Phase_Entry(job, p, NA_Cell + q), q < 3 ? c.lengths[std::size_t(q)] : c.angles[std::size_t(q - 3)],
                cell_names[q] + nn);
        set(NA_Phase_Entry(job, p, NA_Size), ph.Size, "Size_" + nn);
        set(NA_Phase_Entry(job, p, NA_Sharpf), ph.Sharpf, "Sharpf_" + nn);
    }
}

// Takes the highest code in use, not the number of coded parameters: codes 1, 2, 2 give 2, since a
// shared code is one variable, and 0 adds nothing.
void Count_Refined(Job& job) {
    int n = 0;
    for (const auto& q : job.NA_Params.Par) n = std::max(n, q.Code);
    for (const auto& list : job.Asym_Atoms)
        for (const auto& a : list.Atom) {
            for (int c : a.X_Code) n = std::max(n, c);
            for (int c : a.Aniso_Code) n = std::max(n, c);
            n = std::max({n, a.Occ_Code, a.Biso_Code});
        }
    job.N_Refined = n;
}

// Turns occupancies into refined variables by dividing out each atom's multiplier: Occ 0.5 with
// multiplier 0.25 gives 2. The limits are rescaled in place, so a second call without resetting
// them would divide them again.
void Set_Occupancy_Parameters(Job& job) {
    auto& V = LTCX_Refcodes::Vectors;
    std::vector<char> done(std::size_t(std::max(V.Num_Refined, 0)), 0);
    for (int p = 0; p < job.N_Phases; ++p)
        for (auto& a : job.Asym_Atoms[std::size_t(p)].Atom) {
            if (a.Occ_Code <= 0) continue;
            // Set before the test for a shared code, because each coded atom needs its own
            // multiplier even when another atom supplies the value.
            a.Occ_Mult = Occupancy_Multiplier(a, job.SpGs[std::size_t(p)]);
            const std::size_t e = std::size_t(a.Occ_Code - 1);
            // The first atom of a shared code gives the value, as it is the free one.
            if (e >= done.size() || done[e]) continue;
            done[e] = 1;
            V.Refined_Value[e] = a.Occ / a.Occ_Mult;
            for (float& l : V.Refined_Limits[e]) l /= a.Occ_Mult;
        }
}

void Set_Phase_Cell(Job& job, int p, const std::array<float, 3>& lengths, const std::array<float, 3>& angles) {
    Cell_Type& cell = job.Cells[std::size_t(p)];
    // Read before the cell is overwritten below, as the density rescaling needs the old volume.
    const double v0 = cell.volume;
    const auto n = job.Phases[std::size_t(p)].Supcel;
    // Both cells are worked out on copies, so if either is rejected the job keeps its old pair,
    // still consistent with each other.
    Cell_Type c = cell, s = job.Super_Cells[std::size_t(p)];
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, c, cell.frame_code)) return;
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({lengths[0] * float(n[0]), lengths[1] * float(n[1]), lengths[2] * float(n[2])},
                                                angles, s, cell.frame_code))
        return;
    cell = c;
    job.Super_Cells[std::size_t(p)] = s;
    // Keeps density times volume constant: 0.08 at volume 100 becomes 0.064 at 125.
    if (v0 > 0.0 && c.volume > 0.0f)
        job.Phases[std::size_t(p)].Rho0 = float(double(job.Phases[std::size_t(p)].Rho0) * v0 / double(c.volume));
}

}  // namespace Pairwell
