// The parameter limits read from the control file, the internal cell limits
// made from them, and the settings of the Monte Carlo search or annealing.
#include <algorithm>
#include <string>

#include "math/fixed_format.hpp"
#include "setup/listing.hpp"
#include "setup/local_axes.hpp"
#include "setup/setup.hpp"
#include "state/closing_blocks.hpp"
#include "state/cycle_access.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Limit lines number parameters from 1 while the array is read from 0, so parameter 3 reads a(2).
// A number below 1 or beyond the array's size gives 0.0 instead of an access outside it.
float Held(const Work_Array<float>& a, int number) {
    return number >= 1 && std::size_t(number) <= a.size() ? a(std::size_t(number - 1)) : 0.0f;
}

void Write_Search(Job_State& job, std::ostream& out) {
    const Search_Params& s = job.closing.search;
    const auto scale_line = "     The scale factor will be calculated automatically\n";
    // Cry chooses the block: 2 prints this one and returns, 3 goes on to the annealing lines, and
    // other values print nothing.
    if (job.kvc.Cry == 2) {
        out << "\n  => A number of " << Fmt_I(s.Nconfg, 7) << " random configurations will be tested on "
            << Fmt_I(s.Num_Ref, 4) << " observations\n";
        out << "     The best " << Fmt_I(s.Nsolu, 3) << " solutions will be printed\n";
        if (s.Nscalef != 0) out << scale_line;
        return;
    }
    if (job.kvc.Cry != 3) return;
    out << "\n  => SIMULATED ANNELING PARAMETERS    \n\n";
    out << "  => The Initial temperature for SA is    :" << Fmt_F(s.T_ini, 9, 5) << '\n';
    out << "  => The annealing parameter        is    :" << Fmt_F(s.Anneal, 9, 3) << '\n';
    // The sign is kept in Accept_Negative apart from the size in Accept, so it is put back for the
    // listing: 5 with the flag set prints as -5.00000.
    out << "  => The minimun accepted conf.(%)  is    :"
        << Fmt_F(s.Accept_Negative ? -s.Accept : s.Accept, 9, 5) << '\n';
    out << "  => The maximum number of temperatures is:" << Fmt_I(s.NumTemps, 9) << '\n';
    out << (s.InitConf == 0 ? "  => The initial configuration is selected at random\n"
                            : "  => The initial configuration is read from KVC file\n");
    out << "  => A number of " << Fmt_I(s.Nconfg, 7) << " cycles/temperature will be performed on "
        << Fmt_I(s.Num_Ref, 4) << " observations\n";
    out << "  => A number of " << Fmt_I(s.NumThCyc, 7)
        << " thermalization cycles will be performed before taking averages\n";
    out << "     The best " << Fmt_I(s.Nsolu, 3) << " solutions will be printed\n";
    if (s.ISwap != 0) out << "  => Swaping of coordinates are allowed in this SAn run\n";
    if (s.Var_Real_Imag != 0) {
        out << " => Coefficients allowed to switch Real/Imaginary:";
        // The cap lists at most Max_Real_Imag_Coeff coefficients, even when Var_Real_Imag is
        // larger.
        for (int i = 0; i < std::min(s.Var_Real_Imag, Max_Real_Imag_Coeff); ++i)
            out << Fmt_I(s.Real_Imag_Coeff[std::size_t(i)], 4);
        out << '\n';
    }
    out << (s.Nscalef != 0 ? scale_line : "     The scale factor is fixed (or in the parameter set)\n");
    out << (s.NAlgor == 0 ? "     The Corana Algorithm is selected (variable steps)\n"
                          : "     The steps in parameter space are fixed by user\n");
}

}  // namespace

// More than a listing: when limits were read, the call to CELL_LIMITS_TO_METRIC may alter the
// stored limits, so leaving this routine out of a silent run would lose that step too.
void WRITE_LIMITS_AND_SEARCH(Job_State& job) {
    std::ostream& out = Setup_Listing::Out(job);
    const auto& limits = job.closing.limits;
    const auto& pa = job.work.param;
    if (!limits.empty()) {
        out << "\n => The following parameter limits have been read:\n\n";
        for (const Limit_Line& l : limits)
            out << "  -> Parameter no.: " << Fmt_I(l.Number, 4)
                << " Limits: " << Fmt_F(Held(pa.VLIM1, l.Number), 10, 4)
                << Fmt_F(Held(pa.VLIM2, l.Number), 10, 4)
                << " Step for SA & BoundaryCond: " << Fmt_F(l.Step, 10, 4) << Fmt_I(l.Bound_Cond, 5) << '\n';
        bool changed = false;
        // The first list has to be out before this call, because the second one prints VLIM1 and
        // VLIM2 from the same arrays, with the values the conversion left there.
        CELL_LIMITS_TO_METRIC(job, changed);
        // Each limit is matched against parameter slots 6 to 11 of each phase in each pattern, so
        // a parameter shared by two slots gets two lines. The test Number >= 1 stops a limit
        // numbered 0 from matching a slot whose number is 0.
        if (changed)
            for (int n = 1; n <= job.dims.NumPATT; ++n)
                for (int ph = 1; ph <= job.kvc.Nph; ++ph)
                    for (const Limit_Line& l : limits)
                        for (int s = 6; s <= 11; ++s)
                            if (l.Number >= 1 && l.Number == Cycle_Access::Phase_Param_Number(job, ph, s, n))
                                out << "  -> Modified internal limit for cell parameter no.: "
                                    << Fmt_I(l.Number, 4)
                                    << " Limits: " << Fmt_F(Held(pa.VLIM1, l.Number), 12, 5)
                                    << Fmt_F(Held(pa.VLIM2, l.Number), 12, 5) << '\n';
    }
    Write_Search(job, out);
}

}  // namespace Korvel
