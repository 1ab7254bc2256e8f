// The closing blocks of the control file: soft constraints after each phase,
// then limits, the Monte Carlo / annealing / single-crystal block and the
// linear restraints after the last phase.
#include "control_file/closing_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "control_file/kvc_fields.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "control_file/spr_file.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace LTCX_Format;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// A count of a phase line or job line checked against its table before any
// of its lines is read.
bool Count_Fits(Kvc_Lines& in, int count, int max, const std::string& what) {
    // Only the upper bound is tested: zero and negative counts pass, so a caller either returns
    // before it gets here or clamps the count itself before sizing or filling anything with it.
    if (count <= max) return true;
    return in.Fail({" => Too many " + what + ": " + std::to_string(count) + " (at most " + std::to_string(max) + ")"});
}

// Run-wide number of the atom of the phase whose label is `label`, 0 when none.
int Atom_Of(const Job_State& job, int phase, const std::string& label) {
    // `first` is the offset of the phase, not its first atom. Atom i of the phase has run-wide
    // number first + i and sits at index first + i - 1: with an offset of 10, the third atom is
    // number 13 at index 12.
    const int first = First_Atom_Of_Phase(job, phase);
    const int nat = job.phase.phase[std::size_t(phase - 1)].Nat;
    // Both labels go through the same six-character form, so a label read from a narrower field,
    // as in the angle lines, is compared in the same shape as the one in the table.
    const std::string key = Fixed_Text(label, 6);
    // The first match wins when a phase repeats a label. The second condition keeps the index
    // inside the atom table even if Nat runs past its end.
    for (int i = 1; i <= nat && first + i <= NATS; ++i)
        if (Fixed_Text(job.atoms.Label[std::size_t(first + i - 1)], 6) == key) return first + i;
    return 0;
}

}  // namespace

// Takes the Dis distance lines, then the Ang angle lines, then the Mom moment lines, the order in
// which the writer puts them out. The atom labels and Nat of the phase must already be in place,
// because labels are turned into atom numbers here. A failed read returns at once, and the caller
// learns of it from `in`.
void READ_KVC_SOFT_CONSTRAINTS(Job_State& job, Kvc_Lines& in, int phase) {
    const Phase_Entry& e = job.phase.phase[std::size_t(phase - 1)];
    Soft_Constraints& s = job.closing.soft[std::size_t(phase - 1)];
    // Cleared before the counts are checked, so a refused count leaves the phase without
    // constraints instead of with those of an earlier read.
    s = {};
    if (!Count_Fits(in, e.Dis, Max_Soft_Constraints, "distance constraints (Dis) in phase " + std::to_string(phase)) ||
        !Count_Fits(in, e.Ang, Max_Soft_Constraints, "angle constraints (Ang) in phase " + std::to_string(phase)) ||
        !Count_Fits(in, e.Mom, Max_Soft_Constraints, "moment constraints (Mom) in phase " + std::to_string(phase)))
        return;
    // A negative count is taken as none. Without the clamp the cast to std::size_t would turn -1
    // into an enormous size.
    s.Dist.resize(std::size_t(std::max(e.Dis, 0)));
    for (Distance_Constraint& d : s.Dist) {
        if (!in.Items("66ifffff", d.Label[0], d.Label[1], d.Op, d.T[0], d.T[1], d.T[2], d.Dist, d.Sigma)) return;
        // The threshold and the replacement differ: a sigma of 0, of 5e-9 or below zero becomes
        // 1e-5, while 2e-8 is kept as given.
        if (d.Sigma < 1.0e-8f) d.Sigma = 1.0e-5f;
        // A label not found in the phase is no read error: the constraint stays in the list with
        // atom number 0.
        for (int i = 0; i < 2; ++i) d.Atom[std::size_t(i)] = Atom_Of(job, phase, d.Label[std::size_t(i)]);
    }
    s.Ang.resize(std::size_t(std::max(e.Ang, 0)));
    for (Angle_Constraint& a : s.Ang) {
        if (!in.Items("444iiffffffff", a.Label[0], a.Label[1], a.Label[2], a.Op2, a.Op3, a.T2[0], a.T2[1], a.T2[2], a.T3[0],
                      a.T3[1], a.T3[2], a.Angle, a.Sigma))
            return;
        // The same rule as for distances with larger numbers: below 1e-7 the sigma becomes 1e-4.
        if (a.Sigma < 1.0e-7f) a.Sigma = 1.0e-4f;
        for (int i = 0; i < 3; ++i) a.Atom[std::size_t(i)] = Atom_Of(job, phase, a.Label[std::size_t(i)]);
    }
    // Moment constraints keep their label as text, and no atom number is looked up for them here.
    s.Mom.resize(std::size_t(std::max(e.Mom, 0)));
    for (Moment_Constraint& m : s.Mom)
        if (!in.Items("6ff", m.Label, m.Moment, m.Sigma)) return;
}

void WRITE_KVC_SOFT_CONSTRAINTS(const Job_State& job, std::ostream& out, int phase) {
    // The list sizes decide what is written, not the counts Dis, Ang and Mom of the phase line; an
    // empty list leaves out its heading too.
    const Soft_Constraints& s = job.closing.soft[std::size_t(phase - 1)];
    if (!s.Dist.empty()) out << "! Soft distance constraints:\n";
    for (const Distance_Constraint& d : s.Dist) {
        out << Fixed_Text(d.Label[0], 6) << ' ' << Fixed_Text(d.Label[1], 6) << ' ' << Kvc_I(d.Op, 3);
        for (float x : {d.T[0], d.T[1], d.T[2], d.Dist, d.Sigma}) out << ' ' << Kvc_F(x, 10, 5);
        out << '\n';
    }
    if (!s.Ang.empty()) out << "! Soft angle constraints:\n";
    for (const Angle_Constraint& a : s.Ang) {
        for (const std::string& l : a.Label) out << Fixed_Text(l, 4) << ' ';
        out << Kvc_I(a.Op2, 3) << Kvc_I(a.Op3, 4);
        // Writes the two translation vectors one after the other, each set off by a blank, in the
        // order the reader fills T2 and T3.
        for (const auto* t : {&a.T2, &a.T3}) {
            out << ' ';
            for (float x : *t) out << Kvc_F(x, 7, 4);
        }
        out << Kvc_F(a.Angle, 7, 2) << Kvc_F(a.Sigma, 5, 2) << '\n';
    }
    if (!s.Mom.empty()) out << "! Soft moment constraints:\n";
    for (const Moment_Constraint& m : s.Mom)
        out << Fixed_Text(m.Label, 6) << Kvc_F(m.Moment, 8, 3) << Kvc_F(m.Sigma, 8, 5) << '\n';
}

namespace {

// Stores each limit twice: in closing.limits as the line gave it, for writing back, and in the
// work arrays under its parameter number, for the run. Returns false once `in` has recorded a
// failure.
bool Read_Limits(Job_State& job, Kvc_Lines& in) {
    Run_Scalars& k = job.kvc;
    auto& pa = job.work.param;
    const int max_param = job.dims.MaxPARAM;
    // Parameter number n lives at index n - 1, so n may equal the array size but not exceed it. A
    // number beyond these arrays is skipped there, though its line still stays in closing.limits.
    auto in_arrays = [&](int n) { return n >= 1 && std::size_t(n) <= pa.ILI.size() && std::size_t(n) <= pa.VLIM1.size() &&
                                         std::size_t(n) <= pa.VLIM2.size(); };
    // Runs before the early return on Nre, so a file without limit lines also drops the flags and
    // ranges left from an earlier read.
    for (int n = 1; n <= std::min(k.Num_Refined, max_param); ++n)
        if (in_arrays(n)) {
            pa.ILI(std::size_t(n - 1)) = 0;
            pa.VLIM1(std::size_t(n - 1)) = pa.VLIM2(std::size_t(n - 1)) = 0.0f;
        }
    auto& limits = job.closing.limits;
    limits.clear();
    if (k.Nre <= 0) return true;
    in.Expect("one of the Nre limit lines after the last phase (number, low, high, step, condition, name)");
    if (!Count_Fits(in, k.Nre, max_param, "limit lines (Nre)")) return false;
    limits.resize(std::size_t(k.Nre));
    for (Limit_Line& l : limits) {
        if (!in.Items("ifffi8", l.Number, l.Low, l.High, l.Step, l.Bound_Cond, l.Name)) return false;
        // The number indexes the parameter tables.
        if (l.Number < 1 || l.Number > max_param)
            return in.Fail({" => Parameter number " + std::to_string(l.Number) + " of a limit line outside 1 to " +
                            std::to_string(max_param)});
        // The sign is moved into a flag: a step of -0.05 is held as 0.05 with Negative_Step set,
        // and the writer puts the minus back.
        if (l.Step < 0.0f) {
            l.Step = -l.Step;
            l.Negative_Step = true;
        }
        const std::size_t i = std::size_t(l.Number - 1);
        // When two lines give the same number, the later one decides the range in the arrays,
        // while both lines remain in the list.
        if (in_arrays(l.Number)) {
            pa.ILI(i) = 1;
            pa.VLIM1(i) = l.Low;
            pa.VLIM2(i) = l.High;
        }
        // NAMPAR has its own bound check because in_arrays does not look at its size.
        if (i < pa.NAMPAR.size()) pa.NAMPAR(i) = std::string(Trimmed(l.Name));
    }
    return true;
}

// Limits on parameters 3, 7 and 5 give 7, not the count of 3; an empty list gives 0.
int Largest_Limit_Number(const Job_State& job) {
    int n = 0;
    for (const Limit_Line& l : job.closing.limits) n = std::max(n, l.Number);
    return n;
}

// The searches keep 1 to NSOL configurations.
bool Kept_Count_Fits(Kvc_Lines& in, int nsolu) {
    if (nsolu >= 1 && nsolu <= NSOL) return true;
    return in.Fail({" => Nsolu " + std::to_string(nsolu) + " outside 1 to " + std::to_string(NSOL) +
                    " (the configurations a search keeps)"});
}

// Cry selects the block: 2 and 3 with either sign, 4 only when positive. Any other value reads no
// line and succeeds. The writer makes the same tests, so a change to one side must be made on the
// other.
bool Read_Search_Block(Job_State& job, Kvc_Lines& in) {
    Run_Scalars& k = job.kvc;
    Search_Params& s = job.closing.search;
    if (std::abs(k.Cry) == 2) {
        // Replaces the number of refined parameters by the highest number among the limit lines,
        // which is why the limits have to be read before this block.
        k.Num_Refined = Largest_Limit_Number(job);
        in.Expect("the line of \"! Nconfg   Nsolu  Num_Ref  Nscalef\" after the last phase");
        // The fields are stored through the job's records, and `s` refers to the same search
        // block, so the checks that follow see the values just read.
        if (!in.Read_Fields(Kvc_Block::Monte_Carlo_Line, Kvc_Line::Whole, Kvc_Records_In(job, 1))) return false;
        // No configuration drawn would leave the kept list empty.
        if (s.Nconfg <= 0)
            return in.Fail({" => Nconfg " + std::to_string(s.Nconfg) + ": the search needs at least one configuration"});
        return Kept_Count_Fits(in, s.Nsolu);
    }
    if (std::abs(k.Cry) == 3) {
        k.Num_Refined = Largest_Limit_Number(job);
        in.Expect("the line of \"!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf\" after the last phase");
        if (!in.Read_Fields(Kvc_Block::Anneal_Line, Kvc_Line::Whole, Kvc_Records_In(job, 1))) return false;
        // One seed serves for the whole table: with 17 in the first entry, every later entry
        // becomes 17 as well.
        std::fill(s.Seed_Random.begin() + 1, s.Seed_Random.end(), s.Seed_Random[0]);
        // The sign is again kept apart: -0.2 becomes 0.2 with Accept_Negative set.
        if (s.Accept < 0.0f) {
            s.Accept = -s.Accept;
            s.Accept_Negative = true;
        }
        in.Expect("the line of \"! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\"");
        // NCyclM of this line is held in Nconfg, the field the Monte Carlo line also uses. With
        // NCyclM 50 and NumThCyc 10, 40 cycles are left for the statistics; equal counts would
        // leave none, hence the strict comparison below.
        if (!in.Read_Fields(Kvc_Block::Anneal_Counts, Kvc_Line::Whole, Kvc_Records_In(job, 1))) return false;
        // The statistics of a temperature are taken over NCyclM - NumThCyc cycles.
        if (s.Nconfg <= s.NumThCyc)
            return in.Fail({" => NCyclM " + std::to_string(s.Nconfg) + " must exceed the thermalisation cycles NumThCyc " +
                            std::to_string(s.NumThCyc)});
        if (!Kept_Count_Fits(in, s.Nsolu)) return false;
        // Three further integers may follow on the line: read, and not kept.
        int unused[3]{};
        // Starts from the described places of the line and appends the three extra integers, so
        // that one Place_Items call deals with the whole line.
        Kvc_Line_Places swaps = Kvc_Fields_Places(Kvc_Block::Swap_Line, Kvc_Line::Whole, Kvc_Records_In(job, 1));
        for (int& u : unused) swaps.Add({.integer = &u});
        in.Expect("the line of \"! ISwap     Var-Real/Imag\"");
        if (!in.Place_Items(swaps)) return false;
        // The coefficient line is due only under both conditions, the second taken from the first
        // phase. The writer uses the same test; if the two differed, the reader would take the
        // next block's line for coefficients.
        if (s.Var_Real_Imag != 0 && job.stfac.phase[0].Isy == -2) {
            // With a count of 3 the fill below clears the coefficients from index 3 on. A negative
            // count passes this check, and the fill then clears them all.
            if (!Count_Fits(in, s.Var_Real_Imag, Max_Real_Imag_Coeff, "real/imaginary coefficients (Var-Real/Imag)"))
                return false;
            in.Expect("the line of \"! Coefficients for Real/Imag switch\"");
            if (!in.Read_Fields(Kvc_Block::Real_Imag_Line, Kvc_Line::Whole, Kvc_Records_In(job, 1))) return false;
            // Only the first Var-Real/Imag are switches.
            std::fill(s.Real_Imag_Coeff.begin() + std::max(s.Var_Real_Imag, 0), s.Real_Imag_Coeff.end(), 0);
        }
        const int ipr = job.patt.pattern[0].Ipr;
        if (ipr == -1 || ipr == -2) {
            // The count of the search is a working value: the file keeps the user's.
            int num_ref = s.Num_Ref;
            // The swap line is behind us, so its text is withdrawn before READ_SPR runs; otherwise
            // a failure there would be reported as that line missing. The outcome is then taken
            // from in.Failed().
            in.Expect("");
            READ_SPR(job, 1, num_ref);
            return !in.Failed();
        }
        return true;
    }
    if (k.Cry == 4) {
        // A block appended to a file that a run wrote lands after its plot
        // range: the message says where the line was due.
        in.Expect("the line of \"! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\" after the last phase (before "
                  "the plot range, \"!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\", of a file a run wrote)");
        if (!in.Read_Fields(Kvc_Block::Sxtal_Line, Kvc_Line::Whole, Kvc_Records_In(job, 1))) return false;
        // UB_Given comes from the line just read, so this test cannot move above it. The row index
        // passed to Kvc_Records_In directs each line to its own row of the matrix.
        if (job.closing.sxtal.UB_Given) {
            in.Expect("a row of the UB matrix (UB_mat 1: three rows)");
            for (int row = 0; row < 3; ++row)
                if (!in.Read_Fields(Kvc_Block::UB_Row, Kvc_Line::Whole, Kvc_Records_In(job, 1, 0, row))) return false;
        }
    }
    return true;
}

// The list is emptied first, so NLI below 1 leaves no restraint from an earlier read.
bool Read_Restraints(Job_State& job, Kvc_Lines& in) {
    const int nli = job.kvc.NLI;
    auto& r = job.closing.restraints;
    r.clear();
    if (nli < 1) return true;
    in.Expect("one of the NLI linear restraints (name, terms, value, sigma, then its terms)");
    if (!Count_Fits(in, nli, Max_Linear_Restraints, "linear restraints (NLI)")) return false;
    // Built once from the total count, because every failure inside the loop opens with this same
    // line.
    const std::string failure = " Error reading the" + Fmt_I(nli, 3) + " linear restraints# ";
    r.resize(std::size_t(nli));
    for (Linear_Restraint& l : r) {
        if (!in.Items("eiff", l.Id, l.N, l.Value, l.Sigma)) return in.Fail({failure});
        // N is checked before it is used: it bounds the clearing loop below and, later, the
        // writer's loop over the terms.
        if (l.N < 0 || l.N > Max_Restraint_Terms)
            return in.Fail({failure, " => A linear restraint has " + std::to_string(l.N) + " coefficients (at most 10)"});
        auto& c = l.Coeff;
        auto& p = l.Param;
        // Ten coefficient and parameter pairs are asked for whatever N is, whereas the writer puts
        // out only N of them. The round trip therefore depends on Items accepting a line with
        // fewer values.
        if (!in.Items("fifififififififififi", c[0], p[0], c[1], p[1], c[2], p[2], c[3], p[3], c[4], p[4], c[5], p[5], c[6],
                      p[6], c[7], p[7], c[8], p[8], c[9], p[9]))
            return in.Fail({failure});
        // Whatever was read past N is dropped: with N = 2, pairs 0 and 1 stay and pairs 2 to 9
        // become zero.
        for (int i = l.N; i < Max_Restraint_Terms; ++i) {
            c[std::size_t(i)] = 0.0f;
            p[std::size_t(i)] = 0;
        }
        l.Id = std::string(Trimmed(l.Id));
    }
    return true;
}

}  // namespace

void READ_KVC_CLOSING(Job_State& job, Kvc_Lines& in) {
    // The order is fixed by the file and by the search block's use of the limits; && stops at the
    // first failure, so no later block reads from a misplaced line.
    const bool read = Read_Limits(job, in) && Read_Search_Block(job, in) && Read_Restraints(job, in);
    // The message of a failure keeps what was due; the readers after these
    // blocks say their own.
    if (read) in.Expect("");
}

void WRITE_KVC_CLOSING(Job_State& job, std::ostream& out) {
    const Run_Scalars& k = job.kvc;
    const Closing_Blocks& cb = job.closing;
    // Also true for Cry 4. When it is false, the limit lines get 0 for both step and boundary
    // condition, whatever the list holds.
    const bool search = std::abs(k.Cry) >= 3;
    if (!cb.limits.empty()) {
        out << (search ? "! Limits for selected parameters (+ steps & BoundCond for SA):\n" : "! Limits for selected parameters :\n");
        // The limits as the run holds them (the set-up may have set those of cell parameters).
        const auto& pa = job.work.param;
        for (const Limit_Line& l : cb.limits) {
            // For a number of 0 the subtraction wraps to a huge index; `held` is then false and
            // the line's own Low and High are written.
            const std::size_t i = std::size_t(l.Number - 1);
            const bool held = l.Number >= 1 && i < pa.VLIM1.size() && i < pa.VLIM2.size();
            float low = held ? pa.VLIM1(i) : l.Low, high = held ? pa.VLIM2(i) : l.High;
            COPY_CELL_LIMITS(job, l.Number, low, high);   // the user's cell limits, not the internal ones
            // The lower bound of 0.001 keeps a digit in the four decimals of the field. A step of
            // -0.00001 would otherwise print as zero, and the reader's test for a negative step
            // would no longer see the sign.
            const float step = !search ? 0.0f : l.Negative_Step ? -std::max(l.Step, 0.001f) : l.Step;
            out << Kvc_I(l.Number, 4) << Kvc_F(low, 12, 4) << Kvc_F(high, 12, 4) << Kvc_F(step, 12, 4)
                << Kvc_I(search ? l.Bound_Cond : 0, 4) << Fmt_X(2) << l.Name << '\n';
        }
    }
    const Search_Params& s = cb.search;
    const Kvc_Held records = Kvc_Records_In(job, 1);
    if (std::abs(k.Cry) == 2) {
        Write_Kvc_Block(out, Kvc_Block::Monte_Carlo_Line, records);
    } else if (std::abs(k.Cry) == 3) {
        // The seed is written, and named in the head, only when given.
        out << Kvc_Head(Kvc_Block::Anneal_Line, Kvc_Line::Whole) << (s.Seed_Random[0] != 0 ? "  Seed_Random\n" : "\n");
        // The false suppresses the block's own head, which has just been written by hand with the
        // optional seed name.
        Write_Kvc_Block(out, Kvc_Block::Anneal_Line, records, false);
        Write_Kvc_Block(out, Kvc_Block::Anneal_Counts, records);
        Write_Kvc_Block(out, Kvc_Block::Swap_Line, records);
        if (s.Var_Real_Imag != 0 && job.stfac.phase[0].Isy == -2) Write_Kvc_Block(out, Kvc_Block::Real_Imag_Line, records);
    } else if (k.Cry == 4) {
        out << "! Parameters for Single X-tal calculations\n";
        Write_Kvc_Block(out, Kvc_Block::Sxtal_Line, records);
        // The head stands above the first row only, through row == 0.
        if (cb.sxtal.UB_Given)
            for (int row = 0; row < 3; ++row) Write_Kvc_Block(out, Kvc_Block::UB_Row, Kvc_Records_In(job, 1, 0, row), row == 0);
    }
    if (cb.restraints.empty()) return;
    out << "!  Set of " << Fmt_I(int(cb.restraints.size()), 2) << " linear restraints:\n"
        << "!  Identifier, number of coeff., value, sigma / List of coeff & Parameters \n";
    const auto& valx = job.work.param.VALX;
    for (const Linear_Restraint& l : cb.restraints) {
        // `obs` appears only in the text after the arrow. The value field keeps l.Value, so a
        // restraint that refers to a parameter still does so after the file is rewritten.
        float obs = l.Value;
        // A value above 1e6 names a parameter whose current value is the target.
        if (l.Value > 1.0e6f) {
            const long n = std::lround(l.Value - 1.0e6f);
            if (n >= 0 && std::size_t(n) < valx.size()) obs = valx(std::size_t(n));
        }
        out << Fixed_Text(l.Id, 14) << Kvc_I(l.N, 3) << Kvc_F(l.Value, 14, 5) << Kvc_F(l.Sigma, 14, 5)
            << "  -> Current Obs/Calc values: " << Kvc_F(obs, 12, 5) << " / " << Kvc_F(l.Calc, 12, 5) << '\n';
        for (int i = 0; i < l.N; ++i)
            out << Kvc_F(l.Coeff[std::size_t(i)], 8, 4) << Kvc_I(l.Param[std::size_t(i)], 3) << ' ';
        // A restraint of no coefficient keeps one zero term: the reader
        // refuses an empty coefficient line.
        if (l.N == 0) out << Kvc_F(0.0f, 8, 4) << Kvc_I(0, 3) << ' ';
        out << '\n';
    }
}

bool COPY_CELL_LIMITS(const Job_State& job, int number, float& low, float& high) {
    // Refused before the search, so an entry whose Number is 0 can never match.
    if (number < 1) return false;
    // Number, Low and High share the index of the six cell parameters, and the first match is
    // used. Without one, low and high keep what the caller put in them, which lets the limits
    // writer ignore the result.
    for (const User_Cell_Limits& u : job.setup.user_cell_limits)
        for (std::size_t s = 0; s < 6; ++s)
            if (u.Number[s] == number) {
                low = u.Low[s];
                high = u.High[s];
                return true;
            }
    return false;
}

}  // namespace Korvel
