// The global-search lines, the global linear restraints, and the first
// lines of the symmetry and results files.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/listing.hpp"
#include "setup/setup.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

// A value wider than its field takes the columns it needs; a small sigma
// keeps its figures.
using LTCX_Format::Fmt_F_Figures;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// Channel numbers in job.run.files; the results channel is used both to write and to look up the
// file's own name.
constexpr int Symmetry_Channel = 3, Results_Channel = 2;

using Setup_Listing::Both;

// Integers each in `w` columns followed by `gap` blanks.
std::string Counts(std::initializer_list<int> v, int w, int gap) {
    // With w 5 and gap 3 each number takes eight columns, so 20 becomes three blanks, "20" and
    // three more blanks.
    std::string s;
    for (int x : v) s += Fmt_I(x, w) + std::string(std::size_t(gap), ' ');
    return s;
}

// An index outside the table gives 0 instead of reading past it; the restraint listing relies on
// this for numbers decoded from a restraint value.
float Current_Value(const Job_State& job, int i) {
    const auto& v = job.work.param.VALX;
    return i >= 0 && std::size_t(i) < v.size() ? v(std::size_t(i)) : 0.0f;
}

}  // namespace

void WRITE_MONTECARLO_LINE(Job_State& job) {
    Both(job, " => Montecarlo search for a number of " + Fmt_I(job.kvc.Nre, 3) + " parameters");
}

void WRITE_ANNEALING_LINE(Job_State& job) {
    Both(job, " => Simulated Annealing for a number of " + Fmt_I(job.kvc.Nre, 3) + " parameters");
}

void WRITE_LINEAR_RESTRAINTS(Job_State& job) {
    std::ostream& out = Setup_Listing::Out(job);
    const auto& rs = job.closing.restraints;
    out << "\n ==>  GLOBAL LINEAR RESTRAINTS\n\n";
    out << " =>  A set of " << Fmt_I(job.kvc.NLI, 2) << " linear restraints have been provided:\n";
    // A negative NLI is raised to 0 before the cast, which would otherwise turn it into a huge
    // count. The smaller of the stated and the stored number is listed.
    const std::size_t nlin = std::min(rs.size(), std::size_t(std::max(job.kvc.NLI, 0)));
    for (std::size_t k = 0; k < nlin; ++k) {
        const Linear_Restraint& r = rs[k];
        // The clamp keeps the loop inside the coefficient and parameter arrays. The heading line
        // still prints the count as it was given.
        const int nt = std::clamp(r.N, 0, Max_Restraint_Terms);
        out << "    Restraint named: \"" << Trimmed(r.Id) << "\" with " << Fmt_I(r.N, 3) << " coefficients\n";
        std::string eq;
        for (int t = 0; t < nt; ++t)
            eq +=
                Fmt_F_Wide(r.Coeff[std::size_t(t)], 8, 4) + " * Par(" + Fmt_I(r.Param[std::size_t(t)], 3) + ") +";
        // The last "+" and the blank after it become "->".
        eq = std::string(Trimmed(eq));
        // A restraint without terms leaves eq empty, and size() - 1 would then wrap; the
        // right-hand side is printed alone.
        if (!eq.empty()) eq = eq.substr(0, eq.size() - 1) + "->";
        // Value has two meanings. Up to 1.0E6 it is the constant on the right-hand side; above
        // that it is 1.0E6 plus a parameter number, and the restraint is tied to that parameter.
        if (r.Value <= 1.0e6f) {
            out << eq << Fmt_F_Wide(r.Value, 10, 5) << "+/-" << Fmt_F_Figures(r.Sigma, 10, 5) << '\n';
        } else {
            // 1000012 gives parameter 12, whose current value is then printed. The subtraction is
            // done in double and rounded, so the number is not cut down to the one below.
            const int i = int(std::lround(double(r.Value) - 1.0e6));
            out << eq << " Par(" << Fmt_I(i, 4) << ") =" << Fmt_F_Wide(Current_Value(job, i), 10, 5) << "+/-"
                << Fmt_F_Figures(r.Sigma, 10, 5) << '\n';
        }
    }
}

void WRITE_IO_OPTIONS_HEADER(Job_State& job) {
    Setup_Listing::Out(job) << "\n ==> INPUT/OUTPUT OPTIONS:\n\n";
    const Run_Scalars& k = job.kvc;
    // The 10 is the length of that prefix. substr throws when the text is shorter, so a change to
    // the prefix in Title_Line has to be matched here.
    std::string title = Title_Line(k.Title).substr(10);  // the title after " => Title:"
    LTCX_Text::Adjust_Left(title);
    title = std::string(Trimmed(title));
    // Stands before the test of Rpa because the symmetry file gets its title even when no results
    // file is asked for.
    if (k.Sym == 1) job.run.files.Out(Symmetry_Channel) << ' ' << title << '\n';
    if (k.Rpa <= 0) return;

    std::ostream& r = job.run.files.Out(Results_Channel);
    const int npatt = job.dims.NumPATT;
    const auto& pat = job.patt.pattern;
    // The files as seen from the .rpa's own folder, the same from any start folder.
    const Run_Channel* rpa = job.run.files.Find(Results_Channel);
    // Without an entry for the results channel there is no folder to refer to, and the path is
    // written unchanged.
    const auto named = [rpa](const std::string& path) { return rpa ? LTCX_Files::Named_From(rpa->Name(), path) : path; };
    r << "TITL " << title << '\n';
    // Slot 0 of CODEFIL is the control file; the data files follow in slots 1 to npatt, which is
    // why the loop below counts from 1.
    r << "FILES => KVC-file : " << named(std::string(Trimmed(job.shell.CODEFIL[0]))) << '\n';
    // Twenty names on the first line, twenty-one on each further one.
    r << "FILES => DAT-files: ";
    for (int n = 1, on_line = 0; n <= npatt; ++n) {
        if (on_line == (n <= 20 ? 20 : 21)) {
            r << '\n';
            on_line = 0;
        }
        const std::string name = std::string(Trimmed(job.shell.CODEFIL[std::size_t(n)])) +
                                 std::string(Trimmed(job.shell.DATA_EXT[std::size_t(n)]));
        // The path is rewritten first and padded afterwards, so the padding to 512 columns applies
        // to the name as it is printed.
        r << LTCX_Text::Padded_Text(named(name), 512);
        ++on_line;
    }
    r << '\n';
    r << "DATE & TIME " << LTCX_Text::Fixed_Text(job.run.RUN_DATE_TEXT, 70) << '\n';
    r << "REM   NPHASE    IDUM   IASG    NRELL   ICRYG \n";
    r << "GLB1 " << Counts({k.Nph, k.Dum, k.Ias, k.Nre, k.Cry}, 5, 3) << '\n';
    r << "REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI\n";
    for (int n = 0; n < npatt; ++n) {
        // The pattern table starts at 0, unlike CODEFIL. Nba is stored without its sign, which is
        // put back for the record: 6 with a sign of -1 is written as -6.
        const Pattern_Entry& p = pat[std::size_t(n)];
        r << "GLB1 " << Counts({p.Job, p.Npr, p.Nba * p.Nba_Sign, p.Nex, p.Nsc, p.Nor}, 5, 3) << '\n';
    }
    r << "REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR \n";
    for (int n = 0; n < npatt; ++n) {
        const Pattern_Entry& p = pat[std::size_t(n)];
        r << "GLB2 " << Counts({p.Iwg, p.Ilo, p.Res, p.Ste, p.Uni, p.Cor}, 5, 3) << '\n';
    }
    r << "REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF\n";
    for (int n = 0; n < npatt; ++n) {
        const Pattern_Entry& p = pat[std::size_t(n)];
        // Mat, Kvc and NLI belong to the whole run and are repeated in the row of every pattern;
        // the other columns are the pattern's own.
        r << "OUT1 " << Counts({p.Ipr, p.Ppl, p.Ioc, k.Mat, k.Kvc, p.Ls1, p.Ls2, p.Ls3, k.NLI, p.Prf}, 4, 2)
          << '\n';
    }
    r << "REM   instr  JCIL  JSY  jlkh  jfou ISHOR ianaly\n";
    for (int n = 0; n < npatt; ++n) {
        const Pattern_Entry& p = pat[std::size_t(n)];
        r << "OUT2 " << Counts({p.Ins, k.Rpa, k.Sym, p.Hkl, p.Fou, k.Sho, p.Ana}, 4, 2) << '\n';
    }
    // From here the keys OUT1 and OUT2 come a second time with other columns, so a reader has to
    // go by the REM line above a record and not by its key alone. This OUT1 holds run-wide values
    // and is written once, outside any pattern loop.
    r << "REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR \n";
    r << "OUT1 " << Counts({k.Mat, k.Kvc, k.NLI, k.Rpa, k.Sym, k.Sho}, 4, 2) << '\n';
    r << "REM    IOT   IPL   IPC  LST1  LST2  LST3  \n";
    for (int n = 0; n < npatt; ++n) {
        const Pattern_Entry& p = pat[std::size_t(n)];
        r << "OUT2 " << Counts({p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3}, 4, 2) << '\n';
    }
    r << "REM  PL_PRF INSTR  JLKH JFOU  IANALY\n";
    // The pattern options not covered by the second OUT2 table; the order of the list must follow
    // the headings in the REM line.
    for (int n = 0; n < npatt; ++n) {
        const Pattern_Entry& p = pat[std::size_t(n)];
        r << "OUT3 " << Counts({p.Prf, p.Ins, p.Hkl, p.Fou, p.Ana}, 4, 2) << '\n';
    }
}

}  // namespace Korvel
