// The last checks of the set-up before the cycles: holes in the numbering,
// zero variances, the room of the point arrays and the starting scale of
// intensity phases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "math/fixed_format.hpp"
#include "setup/listing.hpp"
#include "codes/param_names.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "single_crystal/int_data.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

bool Integrated(const Job_State& job, int n) { return job.shell.INTEGRATED_DATA[std::size_t(n)]; }

// A pattern whose points were read from a data file (not generated).
bool Observed(const Job_State& job, int n) {
    const int j = job.patt.pattern[std::size_t(n - 1)].Job;
    return std::abs(j) <= 1 || j == 4;
}

int Patterns(const Job_State& job) { return std::clamp(job.dims.NumPATT, 0, job.npatt); }
int Phases(const Job_State& job) { return std::clamp(job.kvc.Nph, 0, NPHT); }

}  // namespace

std::string Dropped_Code_Text(const Job_State& job, int number) {
    for (const Dropped_Code& d : job.codes.Dropped_Codes) {
        if (d.number != number) continue;
        if (d.atom <= 0) return d.why;
        const int jbt = job.stfac.phase[std::size_t(std::clamp(d.phase, 1, NPHT) - 1)].Jbt;
        return " => Parameter " + std::to_string(number) + " is the code " +
               std::string(LTCX_Text::Stripped(Fmt_F(d.code, 10, 2))) + " of " +
               std::string(LTCX_Text::Stripped(ATOM_PARAM_NAME(job, d.atom, d.slot, d.phase))) +
               ": a profile-matching phase (Jbt " + std::to_string(jbt) + ") refines no atom (code it 0)";
    }
    return "";
}

void REPAIR_ZERO_VARIANCES(Job_State& job, int n) {
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    auto y = Point_Column(job.work.point.Y, n, npts);
    auto var = Point_Column(job.work.point.VAR, n, npts);
    auto x = Point_Column(job.work.point.TXV, n, npts);
    std::ostream& out = Setup_Listing::Out(job);
    const std::size_t m = std::min({y.size(), var.size(), x.size()});
    for (std::size_t i = 0; i < m; ++i) {
        // A variance of no size: zero counts (a NaN is repaired too). A
        // small one is the variance of counts on a small scale, kept.
        if (!(var[i] > 0.0f)) {
            out << " => Zero counts at step no." << Fmt_I(static_cast<long long>(i + 1), 7) << " at 2theta/TOF/E(KeV): "
                << Fmt_F(x[i], 14, 4) << "  Intensity fixed to 1.0 and variance to 1E6\n";
            y[i] = 1.0f;
            var[i] = 1.0e6f;
        }
    }
}

void RESCALE_INTENSITY_PHASES(Job_State& job, int n, std::span<const float> ratio, std::span<const float> fitted) {
    const int nphase = std::min<int>(Phases(job), int(ratio.size()));
    const bool refined = job.codes.NUM_LSQ_PARAMS != 0;
    const auto off = [](float r) { return 100.0f * std::abs(r - 1.0f) > 50.0f; };
    const auto number = [](float v) { return std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_G(v, 14, 6))); };
    int first_atom = 1;
    for (int ph = 1; ph <= nphase; ++ph) {
        const int nat = job.phase.phase[std::size_t(ph - 1)].Nat;
        const int atoms_from = first_atom;
        first_atom += nat;
        const float sums = ratio[std::size_t(ph - 1)];
        float r = sums;
        std::string measure = "";
        if (std::size_t(ph) <= fitted.size()) {
            // Either measure alone misleads: the sums of a model missing
            // the weak reflections (3.3 for a scale a run had refined), the
            // weighted fit of a start whose positions are 0.01 off (0.087
            // where the sums agreed to 6 %).
            const float f = fitted[std::size_t(ph - 1)];
            if (!off(f) || (f > 1.0f) != (sums > 1.0f)) continue;
            r = std::fabs(std::log(f)) < std::fabs(std::log(sums)) ? f : sums;
            measure = " by their sums, " + number(sums) + ", and by the fit under the refinement's weights, " +
                      number(f);
        }
        if (job.phase.In_Pattern(ph, n).Irf != 4 || !off(r)) continue;
        const int jbt = job.stfac.phase[std::size_t(ph - 1)].Jbt;
        const bool scale_refined = job.phase_params.number[Phase_Params::Index(ph, Phase_Params::Scale, n)] != 0;
        // Never in silence: the user's value is replaced.
        const auto say = [&](const std::string& what, float was, float now) {
            const std::string line = " => Start of phase " + std::to_string(ph) + " in pattern " + std::to_string(n) +
                                     ": the observed intensities are " + number(r) +
                                     " times the calculated ones (more than 50 % off" + measure + "): " + what + " " +
                                     number(was) + " as read, " + number(now) + " as used";
            WRITE_MESSAGE(job, line);
            Setup_Listing::Out(job) << line << '\n';
        };
        if (!scale_refined && refined) {
            // Fixed scale: the moments carry the level.
            if (jbt != 1 && jbt != 10 && jbt != -1 && jbt != -10) continue;
            const float f = std::sqrt(r);
            for (int a = atoms_from; a < atoms_from + nat && a <= NATS; ++a) {
                const int nt = job.atoms.N_t[std::size_t(a - 1)];
                if (nt != 1 && nt != 3) continue;
                for (int k = 6; k <= 11; ++k) {
                    if (jbt < 0 && k != 6 && k != 9) continue;   // spherical: the two moduli
                    const std::size_t i = Atom_Tables::Index(a, k);
                    if (job.atoms.number[i] == 0) continue;
                    const float was = job.atoms.value[i];
                    job.atoms.value[i] *= f;
                    say("the scale is fixed, a moment of " + std::string(LTCX_Text::Trimmed(job.atoms.Label[std::size_t(a - 1)])) +
                            " carries the level:",
                        was, job.atoms.value[i]);
                }
            }
        } else if (std::abs(jbt) != 1) {
            // The scale factor and the domain fractions.
            for (std::size_t s = 1; s < SCALE_CODE_TABLE.size(); ++s) {
                const std::size_t i = Phase_Params::Index(ph, SCALE_CODE_TABLE[s], n);
                if (job.phase_params.number[i] == 0) continue;
                const float was = job.phase_params.value[i];
                job.phase_params.value[i] *= r;
                say(s == 1 ? "the scale factor" : "a domain fraction", was, job.phase_params.value[i]);
            }
        }
    }
}

void FINAL_SETUP_CHECKS(Job_State& job) {
    const int npatt = Patterns(job), nphase = Phases(job);
    const int n_params = job.codes.NUM_LSQ_PARAMS;
    bool calculation = false;
    for (int n = 1; n <= npatt; ++n) calculation = calculation || std::abs(job.patt.pattern[std::size_t(n - 1)].Job) > 1;

    // A job with a calculated pattern has no normal matrix to check.
    if (std::abs(job.kvc.Cry) < 2 && !calculation) {
        job.setup.Refined_Atom_Params.fill(0);
        if (n_params > 0) {
            const Hole_Result holes = Find_Holes(job, n_params);
            for (int ph = 1; ph <= nphase; ++ph)
                job.setup.Refined_Atom_Params[std::size_t(ph - 1)] = holes.atom_params[std::size_t(ph - 1)];
            bool unexplained = false;
            for (const int k : holes.missing) {
                WRITE_MESSAGE_VALUES(job, " => Hole in the matrix!, missing element:", k, 0.0f, 1);
                Setup_Listing::Out(job) << " => Hole in the matrix!, element " << Fmt_I(k, 3)
                                        << "in the Normal matrix is missing\n";
                // A code the user gave that the set-up replaced or dropped:
                // named, with what became of it.
                const std::string tied = Dropped_Code_Text(job, k);
                if (tied.empty()) unexplained = true;
                else {
                    WRITE_MESSAGE(job, tied);
                    Setup_Listing::Out(job) << tied << '\n';
                }
            }
            // Which file the count of refined parameters and the codes come from.
            if (unexplained)
                WRITE_MESSAGE(job, " => No code of the control file " +
                                       std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) +
                                       ".kvc refines them: its number of refined parameters and its codes differ");
            else if (!holes.missing.empty() && !job.kvc_places.File_Place().empty())
                WRITE_MESSAGE(job, job.kvc_places.File_Place());
            if (!holes.missing.empty()) STOP_WARNING(job, " Hole(s) in the Normal Matrix ", true);
            // A code the set-up replaced or dropped whose number other
            // parameters still refine leaves no hole: it is said all the
            // same (a cubic gamma coded with a's number was refined as a
            // and written back uncoded without a word).
            for (const Dropped_Code& d : job.codes.Dropped_Codes) {
                if (d.why.empty() || d.number > n_params) continue;
                WRITE_MESSAGE(job, d.why);
                Setup_Listing::Out(job) << d.why << '\n';
            }
        }
    }
    if (job.kvc.Cry == 0)
        for (int n = 1; n <= npatt; ++n)
            if (!Integrated(job, n) && Observed(job, n) && job.setup.pattern[std::size_t(n - 1)].NPTS > 0)
                REPAIR_ZERO_VARIANCES(job, n);

    bool domains = false;
    for (int ph = 1; ph <= nphase; ++ph) domains = domains || job.phase.phase[std::size_t(ph - 1)].N_Domains != 0;
    bool rescale = false;   // never reset inside the loop
    std::array<float, NPHT> ratio{};
    for (int n = 1; n <= npatt; ++n) {
        if (!Observed(job, n)) continue;
        int observations = 0, reflections = 0;
        for (int ph = 1; ph <= nphase; ++ph) {
            observations += job.int_data.At(n, ph).Nobs;
            reflections += job.data.NREF(ph, n);
            Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
            pp.Irf_Start = pp.Irf;
            if (std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt) == 2) pp.Irf = 2;
            if (pp.Irf == 4 && job.kvc.Cry != 4) rescale = true;
        }
        if (job.setup.pattern[std::size_t(n - 1)].NPTS >= job.dims.MaxPOINT - observations - reflections) {
            WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
            STOP_WARNING(job, " Too many reflections or too many points! ", true);
        }
        if (rescale && !domains && job.dims.NumPATT < 2 && job.patt.pattern[std::size_t(n - 1)].Uni != 10) {
            // Judged by both the ratio of the sums and the factor that fits
            // under the refinement's weights (see RESCALE_INTENSITY_PHASES).
            std::array<float, NPHT> sums{};
            ratio.fill(0.0f);
            CALC_INTINT_PATT(job, n, sums, ratio);
            RESCALE_INTENSITY_PHASES(job, n, sums, ratio);
        }
    }
}

}  // namespace Korvel
