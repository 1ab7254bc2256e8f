// The unique reflections of the Laue phases, the assignment of every Laue
// observation to its generated reflection, and the wavelength histogram.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/laue_data.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "state/run_files.hpp"

namespace Korvel {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

// Gives each pattern its own file. Pattern 1 keeps the name, and for pattern 2
// exp_wavelength_histogram.dat becomes exp_wavelength_histogram_2.dat. From pattern 2 on any
// directory in the name is dropped.
std::string Laue_File_Name(const std::string& name, int p) {
    if (p <= 1) return name;
    const std::filesystem::path f(name);
    return f.stem().string() + "_" + std::to_string(p) + f.extension().string();
}

void CHECK_LAUE_PATTERN(Job_State& job, int p) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
    const std::string where = " of Laue pattern " + std::to_string(p);
    // The Chebyshev variable divides by the band's width.
    if ((pf.Inc_Spect == 1 || pf.Det_Eff == 1) && !(pf.Lambda_max > pf.Lambda_min))
        STOP_WARNING(job, " Lambda_max must exceed Lambda_min" + where, true);
    for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph) {
        // A phase that does not contribute to this pattern may have any structure type, so it is
        // not tested.
        if (job.phase.In_Pattern(ph, p).Contribution == 0) continue;
        const Stfac_Codes& c = job.stfac.phase[std::size_t(ph - 1)];
        const int aj = std::abs(c.Jbt);
        if (aj == 2 || aj == 3) continue;   // profile matching: no structure factors
        if (!Stfac_Served(Stfac_Caller::Laue, c)) {
            // Where a place is recorded for the phase codes it is written first, as the stop
            // message names only the type, the phase and the pattern.
            if (const std::string& at = job.run.Phase_Codes_Place[std::size_t(ph - 1)]; !at.empty()) WRITE_MESSAGE(job, at);
            STOP_WARNING(job, " No structure-factor routine serves the structure type Jbt =" + Fmt_I(c.Jbt, 4) +
                                  " of phase " + std::to_string(ph) + where, true);
        }
    }
    if (pf.Abs_Model != 0 && !job.int_data.laue.Abs_Warned) {
        job.int_data.laue.Abs_Warned = true;
        WRITE_MESSAGE(job, " => WARNING: the absorption model (Abs_Model) of the Laue patterns is read but not applied");
    }
}

// Rebuilds the reflection lists of all Laue phases. The order matters: the patterns are checked
// before the band or the kernels are used, and the lists must be complete before
// LAUE_WAVELENGTH_HISTOGRAM looks observations up in them.
void SET_LAUE_WAVELENGTHS(Job_State& job) {
    Laue_Data& L = job.int_data.laue;
    const int nph = std::min(job.kvc.Nph, NPHT);
    L.LAUE_PHASE.fill(0);
    L.column.fill(0);
    L.gen.clear();
    L.KR.assign(std::size_t(job.npatt), {});
    // The limits start reversed so that the first Laue pattern sets both. They then widen to cover
    // every contributing Laue pattern, and all phases are generated over this common range.
    float stl_max = 0.0f, stl_min = 50.0f;
    for (int m = 1; m <= nph; ++m)
        for (int p = 1; p <= job.npatt && p <= int(job.patt.pattern.size()); ++p) {
            const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
            if (pf.Uni != 10 || job.phase.In_Pattern(m, p).Contribution == 0) continue;
            L.LAUE_PHASE[std::size_t(m - 1)] = 1;
            stl_max = std::max(stl_max, pf.Thmax);
            stl_min = std::min(stl_min, pf.Thmin);
        }
    for (int p = 1; p <= int(job.patt.pattern.size()); ++p)
        if (job.patt.pattern[std::size_t(p - 1)].Uni == 10) CHECK_LAUE_PATTERN(job, p);
    // The list grows until every unique reflection of the range is in it.
    std::vector<LTCX_Reflections_Utilities::Reflect_Type> work;
    for (int m = 1; m <= nph; ++m) {
        if (!L.LAUE_PHASE[std::size_t(m - 1)]) continue;
        const Phase_Crystal_Entry& crys = job.crystal.phase[std::size_t(m - 1)];
        int room = std::max(64, LTCX_Reflections_Utilities::Get_Maxnumref(stl_max, crys.Cell.volume, stl_min,
                                                                            std::max(1, crys.SpG.Multiplicity)));
        int num = 0;
        // A list that exactly fills the room may have been cut short, so it is accepted only when
        // num is below room. With room for 64 and 64 returned, the search is repeated with 128.
        for (;;) {
            work.assign(std::size_t(room), {});
            bool ok = true;
            LTCX_Reflections_Utilities::Hkl_Uni_Reflect(crys.Cell, crys.SpG, true, {stl_min, stl_max, 'S'}, num, work, {}, &ok);
            if (ok && num < room) break;
            room *= 2;
        }
        ++L.N_LAUE_PHASES;
        // Column numbers count from 1 and 0 means no list. The number is taken before g is
        // appended, so the present size plus 1 is the place g will get.
        L.column[std::size_t(m - 1)] = int(L.gen.size()) + 1;
        Laue_Generated g;
        for (int j = 0; j < num; ++j) {
            const auto& r = work[std::size_t(j)];
            g.hkl.push_back({r.H[0], r.H[1], r.H[2]});
            g.stl.push_back(r.SinTh_Lda);
        }
        // These arrays run parallel to hkl and stl. In measured, 0 stands for a reflection not
        // observed; in first_slot, 0 stands for no slot yet.
        g.f2.assign(std::size_t(num), 0.0f);
        g.kidx.assign(std::size_t(num), 0);
        g.measured.assign(std::size_t(num), 0);
        g.first_slot.assign(std::size_t(num), 0);
        L.gen.push_back(std::move(g));
    }
    // The report arrays hold the observations of the largest Laue phase block.
    int largest = 0;
    // Laue_Cycle restarts its observation count for each phase, so room for the largest single
    // block is enough.
    for (int p = 1; p <= int(job.patt.pattern.size()); ++p)
        if (job.patt.pattern[std::size_t(p - 1)].Uni == 10)
            for (int ph = 1; ph <= nph; ++ph) largest = std::max(largest, job.int_data.At(p, ph).Nref);
    L.Size_Report(largest);
    L.LAUE_NOBS = 0;
    for (int p = 1; p <= int(job.patt.pattern.size()); ++p)
        if (job.patt.pattern[std::size_t(p - 1)].Uni == 10) LAUE_WAVELENGTH_HISTOGRAM(job, p);
}

// Counts the observed wavelengths of pattern p and, in the same pass, finds the generated
// reflection of each observation. The result in KR is what the cycle and the scale estimate use to
// reach F2.
void LAUE_WAVELENGTH_HISTOGRAM(Job_State& job, int p) {
    Laue_Data& L = job.int_data.laue;
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
    const std::size_t col = std::size_t(p - 1);
    const auto& R = job.work.refl;
    // The band is cut into 99 steps, so the edge with i = 99 falls on Lambda_max. A band from 0.80
    // to 2.78 has steps of 0.02, and the edge with i = 10 is at 1.00.
    const float step = (pf.Lambda_max - pf.Lambda_min) / 99.0f;
    for (int i = 0; i < Laue_Data::Hist_Bins; ++i) L.HIST_LAMBDA[std::size_t(i)] = pf.Lambda_min + float(i) * step;
    L.HIST_COUNT.fill(0);
    if (L.KR.size() < std::size_t(job.npatt)) L.KR.resize(std::size_t(job.npatt));
    // Zero means not assigned, so an observation skipped below is also skipped by the cycle.
    L.KR[col].assign(std::size_t(job.dims.MaxREFLX), 0);
    int skipped = 0;
    for (int phi = 1; phi <= std::min(job.kvc.Nph, NPHT); ++phi) {
        if (std::abs(job.phase.In_Pattern(phi, p).Irf) != 4 && job.kvc.Cry != 4) continue;
        const Int_Slots sl = Intint_Slots(job, p, phi);
        const int ngen = L.Ngen(phi);
        if (sl.count <= 0) continue;
        const int k = L.column[std::size_t(phi - 1)];
        Laue_Generated* g = k > 0 ? &L.gen[std::size_t(k - 1)] : nullptr;
        const auto& spg = job.crystal.phase[std::size_t(phi - 1)].SpG;
        const float delta = pf.Delta_SinTL;
        int assigned = 0, unassigned = 0;
        for (int slot = sl.top; slot > sl.top - sl.count; --slot) {
            const std::size_t i = std::size_t(slot - 1);
            const int b = LTCX_Math_General::Locate_R(L.HIST_LAMBDA, Laue_Data::Hist_Bins, R.REFS(i, 4, col));
            // The clamp puts wavelengths outside the band into the first or last bin. The count is
            // taken before any observation is skipped, so satellites and excluded ones are in the
            // histogram too.
            ++L.HIST_COUNT[std::size_t(std::clamp(b, 1, Laue_Data::Hist_Bins) - 1)];
            // Satellites and observations of another phase have no generated reflection here.
            if (R.IHKL(i, col) != 0 || R.Code_ph(i, col) != phi) {
                ++skipped;
                continue;
            }
            if (!g || ngen == 0) continue;
            const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(i, col));
            const float s = R.REFS(i, 3, col);
            // The candidates are the generated reflections within delta of the observed
            // sin(theta)/lambda: for s = 0.300 and delta = 0.002, those from about 0.298 to 0.302.
            // The interval search relies on stl being in ascending order.
            const int j0 = std::max(1, LTCX_Math_General::Locate_R(g->stl, ngen, s - delta));
            // One row past the last one below s + d, so that a reflection lying
            // exactly at the observed sin(theta)/lambda is a candidate too.
            const int j1 = std::min(ngen, LTCX_Math_General::Locate_R(g->stl, ngen, s + delta) + 1);
            int found = 0;
            // Several reflections can lie in the window, so the indices decide: the first one
            // equivalent to the observed hkl under the space group is taken, and the search ends
            // there.
            for (int j = j0; j <= j1 && !found; ++j) {
                const auto& gh = g->hkl[std::size_t(j - 1)];
                if (LTCX_Reflections_Utilities::Hkl_Equivi({id.h, id.k, id.l}, {gh[0], gh[1], gh[2]}, spg, true)) found = j;
            }
            L.KR[col][i] = found;
            if (found) {
                ++assigned;
                // The mark makes Generated_F2 compute this reflection; several observations may
                // set it.
                g->measured[std::size_t(found - 1)] = -1;
                // The slot the kernels see: an included observation where there is one.
                int& first = g->first_slot[std::size_t(found - 1)];
                if (first == 0 || (R.ICOD(std::size_t(first - 1), col) == 0 && R.ICOD(i, col) != 0)) first = slot;
            } else {
                ++unassigned;
            }
        }
        // A phase without generated reflections has nothing to report, and the percentage below
        // would divide by zero.
        if (ngen == 0) continue;
        const int nm = int(std::count(g->measured.begin(), g->measured.end(), 0));
        WRITE_MESSAGE(job, " => Unasigned    reflections: " + std::to_string(unassigned));
        WRITE_MESSAGE(job, " => Asigned      reflections: " + std::to_string(assigned));
        WRITE_MESSAGE(job, " => Non measured reflections: " + std::to_string(nm));
        WRITE_MESSAGE(job, " => Non measured reflections% " + Fmt_G(100.0 * nm / ngen, 14, 6));
    }
    if (skipped > 0)
        WRITE_MESSAGE(job, " => WARNING: " + std::to_string(skipped) + " satellite or other-phase observations of Laue pattern " +
                               std::to_string(p) + " have no generated reflection and are not refined");
    LTCX_Files::Output_File f(LTCX_Files::To_Path(Beside_The_Job(job, Laue_File_Name("exp_wavelength_histogram.dat", p))));
    std::ostream& o = f.Stream();
    o << Fmt_G(pf.Lambda_min, 14, 6) << Fmt_G(step, 14, 6) << Fmt_G(pf.Lambda_max, 14, 6)
      << "  !  Histogram of observed wavelengths\n";
    // Ten counts to a line.
    for (int i = 0; i < Laue_Data::Hist_Bins; ++i) o << Fmt_I(L.HIST_COUNT[std::size_t(i)], 8) << ((i + 1) % 10 == 0 ? "\n" : "");
    Commit_Run_Output(job, f);
}

}  // namespace Korvel
