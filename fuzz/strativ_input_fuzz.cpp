// Strativ's input file reader. A file that reads keeps every count within
// its table, every layer reference and refinement number within range; a
// file that does not read says why. The echo and the refined values then
// run over what was read.
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "strativ/strativ_job.hpp"

// Splits the bytes into lines at newlines, so a carriage return stays in its line, and passes them
// to the reader through a job built in memory, with a string stream as its console. A refused
// input ends the run there. An accepted one has its counts checked before the loops that use them
// as bounds, then its geometry, the limits of the calculation chosen and the refinement list. The
// model is filled from the input last, so the later stages run only on values that passed these
// checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto job = std::make_unique<Strativ::Strativ_Job>();
    std::ostringstream console;
    job->console = &console;
    job->model.pi = 3.141592653589793, job->model.pi2 = 6.283185307179586;
    job->model.rad2deg = 57.29577951308232, job->model.deg2rad = 0.017453292519943295;
    // The lines are moved into the reader and must not be used afterwards. A refusal that leaves
    // read_error unset passes without a message.
    if (!Strativ::READ_INPUT_LINES(*job, "fuzz.stvx", std::move(lines))) {
        Korvel_Fuzz::Check(!job->read_error || !job->error_message.empty(), "a read error without a message");
        return 0;
    }
    const Strativ::STACK_INPUT& s = job->input;
    Korvel_Fuzz::Check(s.n_layers >= 1 && s.n_layers <= Strativ::Max_Layers, "layer count out of range");
    Korvel_Fuzz::Check(s.n_fund_layers >= 1 && s.n_fund_layers <= s.n_layers,
                       "fundamental layers out of range");
    // The table is indexed from 0 but its entries count from 1: with two fundamental layers, 1 and
    // 2 pass, 0 and 3 fail.
    for (int i = 0; i < s.n_layers; ++i)
        Korvel_Fuzz::Check(
            s.layer_equiv[std::size_t(i)] >= 1 && s.layer_equiv[std::size_t(i)] <= s.n_fund_layers,
            "a layer refers to no fundamental layer");
    for (int l = 0; l < s.n_fund_layers; ++l)
        Korvel_Fuzz::Check(s.layer_n_atoms[std::size_t(l)] <= Strativ::Max_Atoms, "too many atoms kept");
    if (s.explicit_specific) {
        Korvel_Fuzz::Check(s.l_cnt <= float(Strativ::Max_Sequence), "sequence longer than its table");
        // The count is a float, so the cast drops any fraction: 3.0 checks entries 0 to 2.
        for (int p = 0; p < int(s.l_cnt); ++p)
            Korvel_Fuzz::Check(s.layer_seq[std::size_t(p)] >= 1 && s.layer_seq[std::size_t(p)] <= s.n_layers,
                               "a sequence entry is no layer type");
    }
    // What reads stays within what a run can integrate.
    auto within = [](double v, double limit) { return v >= -limit && v <= limit; };
    Korvel_Fuzz::Check(s.cell_a > 0 && s.cell_a <= Strativ::Max_Cell_Length && s.cell_b > 0 &&
                           s.cell_b <= Strativ::Max_Cell_Length && s.cell_c > 0 && s.cell_c <= Strativ::Max_Cell_Length,
                       "a cell length beyond the limit");
    Korvel_Fuzz::Check(s.lambda >= Strativ::Min_Wavelength && s.lambda <= Strativ::Max_Wavelength,
                       "a wavelength beyond the limits");
    for (int l = 0; l < s.n_fund_layers; ++l)
        for (int a = 0; a < s.layer_n_atoms[std::size_t(l)]; ++a)
            for (float x : s.atom_pos[std::size_t(l)][std::size_t(a)])
                Korvel_Fuzz::Check(within(x, Strativ::Max_Fraction), "an atom position beyond the limit");
    for (int i = 0; i < s.n_layers; ++i)
        for (int j = 0; j < s.n_layers; ++j)
            for (float x : s.R_ij[std::size_t(i)][std::size_t(j)])
                Korvel_Fuzz::Check(within(x, Strativ::Max_Fraction), "a stacking vector beyond the limit");
    const Strativ::Calc_Settings& c = job->calc;
    if (c.calc_type == Strativ::Powder && c.th2_max > 0.0)
        Korvel_Fuzz::Check(Strativ::Powder_Reach_Fault(s.cell_a, s.cell_b, s.cell_c, s.lambda, c.th2_max).empty(),
                           "a powder pattern reaching beyond the rods a run can integrate");
    // Only the first streak is checked; the emptiness test must come first because element 0 is
    // read.
    if (c.calc_type == Strativ::Streak && !c.l0_streak.empty())
        Korvel_Fuzz::Check(within(c.l0_streak[0], Strativ::Max_L) && within(c.l1_streak[0], Strativ::Max_L),
                           "a streak beyond the l limit");
    Korvel_Fuzz::Check(s.n_refined >= 0 && s.n_refined <= Strativ::Max_Refined,
                       "refined list beyond its table");
    for (int k = 0; k < s.n_refined; ++k)
        Korvel_Fuzz::Check(
            s.ref_number[std::size_t(k)] >= 1 && s.ref_number[std::size_t(k)] <= job->tables.n_free,
            "a refinement number beyond the free parameters");
    // The transfer comes before the refined values are applied. Here s still refers to the job's
    // own input, so the values passed are those held there.
    Strativ::TRANSFER_INPUT_TO_MODEL(*job);
    job->sfc.n_atom_types = 1;
    Strativ::APPLY_REFINED_VALUES(*job, s.ref_value);
    std::ostringstream listing;
    Strativ::DUMP(*job, "fuzz.stvx", listing);
    return 0;
}
