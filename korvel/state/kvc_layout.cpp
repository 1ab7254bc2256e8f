#include "state/kvc_layout.hpp"

#include <algorithm>
#include <array>

#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"

namespace Korvel {

namespace {

// The rows of the integer flags, an I4 each.
constexpr Kvc_Field Job_Flag(std::string_view name, int Run_Scalars::*m, std::string_view meaning) {
    return {.name = name, .type = Kvc_Type::Integer, .width = 4, .decimals = 0, .job_int = m, .meaning = meaning};
}
constexpr Kvc_Field Pattern_Flag(std::string_view name, int Pattern_Entry::*m, std::string_view meaning) {
    return {.name = name, .type = Kvc_Type::Integer, .width = 4, .decimals = 0, .pattern_int = m, .meaning = meaning};
}
constexpr Kvc_Field Multi_Only(Kvc_Field f) {
    f.multi_only = true;
    return f;
}
constexpr Kvc_Field Signed_By(Kvc_Field f, int Pattern_Entry::*sign) {
    f.sign = sign;
    return f;
}

constexpr Kvc_Field Job_Line_Rows[] = {
    Pattern_Flag("Job", &Pattern_Entry::Job,
                 "the radiation and the data: 0 X-ray powder, 1 or -1 neutron powder, 2 and 3 or -3 a pattern "
                 "calculated with X-rays or neutrons, 4 or -4 electrons"),
    Pattern_Flag("Npr", &Pattern_Entry::Npr, "the peak shape (the profile codes below)"),
    Job_Flag("Nph", &Run_Scalars::Nph, "the number of phases"),
    Signed_By(Pattern_Flag("Nba", &Pattern_Entry::Nba,
                           "the background: 2 or more points interpolated, -6 or less points of a spline, 0, 1, -1, "
                           "-3, -4, -5 analytical forms, -2 a Fourier-filtered background"),
              &Pattern_Entry::Nba_Sign),
    Pattern_Flag("Nex", &Pattern_Entry::Nex, "the number of excluded regions"),
    Pattern_Flag("Nsc", &Pattern_Entry::Nsc, "the number of user scattering factors (below 0: as tables)"),
    Pattern_Flag("Nor", &Pattern_Entry::Nor, "the preferred-orientation model, 0 to 3"),
    Job_Flag("Dum", &Run_Scalars::Dum,
             "2: the run stops at a cycle whose Chi2 does not fall; 3: the analysis takes a margin of Wdt; not 0: a "
             "calculated pattern is also written with counting noise"),
    Pattern_Flag("Iwg", &Pattern_Entry::Iwg,
                 "the weights: 0 1/variance, 1 the variance of the calculated profile, 2 unit weights, 3 those of "
                 "the WGHT line"),
    Pattern_Flag("Ilo", &Pattern_Entry::Ilo,
                 "the geometry and its Lorentz-polarisation factor: 0 Bragg-Brentano, 1 a flat plate and a "
                 "position-sensitive detector, 2 transmission, 3 synchrotron Debye-Scherrer, -1 none, -2 X-ray "
                 "Debye-Scherrer"),
    Job_Flag("Ias", &Run_Scalars::Ias, "1: the reflections ordered again at every cycle (a profile-matching phase sets it)"),
    Pattern_Flag("Res", &Pattern_Entry::Res, "the kind of instrument resolution file (0: none)"),
    Pattern_Flag("Ste", &Pattern_Entry::Ste, "the points of the data taken together in the reading (0 to 1000)"),
    Job_Flag("Nre", &Run_Scalars::Nre, "the number of parameter limits"),
    Job_Flag("Cry", &Run_Scalars::Cry,
             "the run mode: 0 least squares on powder patterns, 1 integrated intensities, 2 Monte Carlo, 3 "
             "simulated annealing, 4 calculation"),
    Pattern_Flag("Uni", &Pattern_Entry::Uni,
                 "the x axis: 0 2theta, 1 time of flight, 2 energy, 3 Q, 4 S, 10 single-crystal or Laue data"),
    Pattern_Flag("Cor", &Pattern_Entry::Cor, "1: intensity corrections read from the job's .cor file"),
    Job_Flag("Opt", &Run_Scalars::Opt, "1: the optimised calculation of the routine tasks where the job allows it"),
    Job_Flag("Aut", &Run_Scalars::Aut, "1: the refinement codes numbered by the program"),
    Multi_Only(Pattern_Flag("Anm", &Pattern_Entry::Anm,
                            "1 or 2: the anomalous-dispersion difference patterns, measured or simulated")),
    Multi_Only(Pattern_Flag("Int", &Pattern_Entry::Int, "not 0: the pattern holds integrated intensities")),
};

constexpr Kvc_Field Output_Flag_Rows[] = {
    Pattern_Flag("Ipr", &Pattern_Entry::Ipr,
                 "the observed and calculated profile in the listing; -1 or -2: the profile-points file (.spr)"),
    Pattern_Flag("Ppl", &Pattern_Entry::Ppl, "1 a printed plot, 2 the background file, 3 with the difference"),
    Pattern_Flag("Ioc", &Pattern_Entry::Ioc, "the integrated intensities in the listing"),
    Job_Flag("Mat", &Run_Scalars::Mat, "the correlation matrix in the listing"),
    Job_Flag("Kvc", &Run_Scalars::Kvc, "0 the control file not written, 1 written over it, 2 written to job.new"),
    Pattern_Flag("Ls1", &Pattern_Entry::Ls1, "the reflection list in the listing"),
    Pattern_Flag("Ls2", &Pattern_Entry::Ls2, "1 the corrected data in the listing; 4 or -4 the pattern plotted at each cycle"),
    Pattern_Flag("Ls3", &Pattern_Entry::Ls3, "the merged reflection list in the listing"),
    Job_Flag("NLI", &Run_Scalars::NLI, "the number of linear restraints"),
    Pattern_Flag("Prf", &Pattern_Entry::Prf, "the profile file for the plotters (3: the layout they read)"),
    Pattern_Flag("Ins", &Pattern_Entry::Ins, "the format of the data file"),
    Job_Flag("Rpa", &Run_Scalars::Rpa, "the files of the refined parameters (below 0: CIF files)"),
    Job_Flag("Sym", &Run_Scalars::Sym, "the symmetry operators in the listing"),
    Pattern_Flag("Hkl", &Pattern_Entry::Hkl, "the reflection files"),
    Pattern_Flag("Fou", &Pattern_Entry::Fou, "the Fourier files and the input of other programs"),
    Job_Flag("Sho", &Run_Scalars::Sho, "1: only the last cycle in the listing"),
    Pattern_Flag("Ana", &Pattern_Entry::Ana, "1: the analysis of the refinement at the end"),
};

// The cycle line: the count in I3 and the five reals in F5.2, a blank
// after each.
constexpr Kvc_Field Cycle_Real(std::string_view name, float Run_Scalars::*m, std::string_view meaning) {
    return {.name = name, .type = Kvc_Type::Real, .width = 5, .decimals = 2, .job_real = m, .blanks_after = 1,
            .meaning = meaning};
}
constexpr Kvc_Field Cycle_Line_Rows[] = {
    {.name = "NCY", .type = Kvc_Type::Integer, .width = 3, .decimals = 0, .job_int = &Run_Scalars::NCY, .tight = true,
     .blanks_after = 1, .meaning = "the number of cycles"},
    Cycle_Real("Eps", &Run_Scalars::Eps, "the convergence limit: every shift below Eps times its deviation"),
    Cycle_Real("R_at", &Run_Scalars::R_at, "the relaxation factor of the shifts of the atoms"),
    Cycle_Real("R_an", &Run_Scalars::R_an, "the relaxation factor of the shifts of the anisotropic parameters"),
    Cycle_Real("R_pr", &Run_Scalars::R_pr, "the relaxation factor of the shifts of the profile parameters"),
    Cycle_Real("R_gl", &Run_Scalars::R_gl, "the relaxation factor of the shifts of the global parameters"),
};

constexpr bool One_Place(const Kvc_Field& f) {
    return (f.job_int != nullptr) + (f.job_real != nullptr) + (f.pattern_int != nullptr) + (f.pattern_real != nullptr) == 1 &&
           (f.type == Kvc_Type::Integer) == (f.job_int || f.pattern_int) && (!f.multi_only || f.Per_Pattern()) &&
           (!f.sign || f.pattern_int);
}
template <std::size_t N>
constexpr bool All_One_Place(const Kvc_Field (&rows)[N]) {
    for (const Kvc_Field& f : rows)
        if (!One_Place(f)) return false;
    return true;
}
static_assert(All_One_Place(Job_Line_Rows) && All_One_Place(Output_Flag_Rows) && All_One_Place(Cycle_Line_Rows),
              "every field is held in one place, of its type");

}  // namespace

double Kvc_Field::Held(const Run_Scalars& job, const Pattern_Entry& pattern) const {
    if (job_int) return job.*job_int;
    if (job_real) return job.*job_real;
    if (pattern_real) return pattern.*pattern_real;
    return sign ? pattern.*pattern_int * pattern.*sign : pattern.*pattern_int;
}

std::span<const Kvc_Field> Kvc_Fields(Kvc_Block block) {
    switch (block) {
        case Kvc_Block::Job_Line: return Job_Line_Rows;
        case Kvc_Block::Output_Flags: return Output_Flag_Rows;
        case Kvc_Block::Cycle_Line: return Cycle_Line_Rows;
    }
    return {};
}

const Kvc_Field* Kvc_Field_Named(Kvc_Block block, std::string_view name) {
    for (const Kvc_Field& f : Kvc_Fields(block))
        if (f.name == name) return &f;
    return nullptr;
}

bool On_Line(const Kvc_Field& f, Kvc_Line line) {
    switch (line) {
        case Kvc_Line::Single: return !f.multi_only;
        case Kvc_Line::Multi_Job: return !f.Per_Pattern();
        case Kvc_Line::Multi_Pattern: return f.Per_Pattern();
    }
    return false;
}

std::string Kvc_Head(Kvc_Block block, Kvc_Line line) {
    // Each name ends in its field's last column; the first moves right by
    // one where it would start in column 1, which the '!' takes.
    std::string head;
    for (const Kvc_Field& f : Kvc_Fields(block)) {
        if (!On_Line(f, line)) continue;
        const std::size_t end = head.size() + std::size_t(f.width), name = f.name.size();
        std::size_t from = std::max(end > name ? end - name : 0, head.size());
        if (from == 0) from = 1;
        head.resize(from, ' ');
        head.append(f.name);
        head.resize(std::max(head.size(), end + std::size_t(f.blanks_after)), ' ');
    }
    while (!head.empty() && head.back() == ' ') head.pop_back();
    if (!head.empty()) head[0] = '!';
    return head;
}

Kvc_Value_Place Kvc_Place(Job_State& job, const Kvc_Field& f, int n) {
    if (f.job_int) return {&(job.kvc.*f.job_int), nullptr};
    if (f.job_real) return {nullptr, &(job.kvc.*f.job_real)};
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    if (f.pattern_int) return {&(p.*f.pattern_int), nullptr};
    return {nullptr, &(p.*f.pattern_real)};
}

}  // namespace Korvel
