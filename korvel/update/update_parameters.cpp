/*
 * Runs one parameter update from start to end: it decides what this cycle lists, walks the phases
 * and then the patterns, and closes with the agreement factors and the background filter. One
 * Update_Cycle is passed by reference through the group blocks, so the flags, recorded parameters
 * and out-of-limits count they share last for exactly one call. Phase_Head turns the codes of a
 * phase into the switches that choose its blocks. Listing flags govern the text alone; the group
 * blocks are called on unlisted cycles too. The order matters, since the closing steps work on
 * what the groups have left.
 */
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "cycle/phase_r_factors.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

// Cuts or fills with blanks to exactly w characters, which keeps the fixed columns of the listing
// and keyword lines whatever the length of a name.
std::string Padded(const std::string& s, std::size_t w) {
    std::string t = s.substr(0, std::min(s.size(), w));
    t.resize(w, ' ');
    return t;
}

// Pattern numbers count from 1; the range is tested before the table is read, and any use code
// other than 1 counts as unused.
bool Used(const Job_State& job, int n) {
    const auto& use = job.codes.Pattern_Use;
    return n >= 1 && std::size_t(n) <= use.size() && use[std::size_t(n - 1)] == 1;
}

// Derives the block switches from Jbt, mostly by its absolute value; where the sign matters, jbt
// itself is tested. The offset is the number of atoms in all earlier phases, so the phase's own
// atoms start at offset + 1.
Update_Phase Phase_Head(const Job_State& job, int p, int offset) {
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt, isy = job.stfac.phase[std::size_t(p - 1)].Isy;
    const int ajbt = std::abs(jbt);
    Update_Phase ph;
    ph.phase = p;
    ph.atom_offset = offset;
    // Only the coordinate along the layer axis is scaled, by that cell length: z = 0.26 with c =
    // 20 is listed as 5.2. Any other axis code leaves all factors at 1.
    if (f.Layer_Axis >= 1 && f.Layer_Axis <= 3)
        ph.display[f.Layer_Axis - 1] = job.crystal.phase[std::size_t(p - 1)].Cell.lengths[std::size_t(f.Layer_Axis - 1)];
    // Code 10 of either sign needs Isy 2 to count here, 7 counts with either sign, and 6 only when
    // negative.
    const bool magnetic_group = (ajbt == 10 && isy == 2) || jbt == -6 || ajbt == 7;
    ph.magnetic_type = ajbt == 1 || ajbt == 5 || magnetic_group || ((ajbt == 10 || ajbt == 15) && f.MagMat != 0);
    ph.modulated = ajbt == 15 && f.DepMat != 0;
    ph.structure = ajbt != 2 && ajbt != 3;
    // Jbt -6 is left out because its answer depends on the atoms: the loop below sets the flag
    // when slot 12 of an atom exceeds 1.
    ph.spherical_moment = jbt < 0 && ph.magnetic_type && jbt != -6;
    if (ph.magnetic_type) {
        const auto& atoms = job.atoms;
        // Atom numbers count from 1, and the NATS bound keeps the scan inside the atom tables.
        for (int i = offset + 1; i <= offset + f.Nat && i <= NATS; ++i) {
            if (jbt == -6 && atoms.value[Atom_Tables::Index(i, 12)] > 1.0f) ph.spherical_moment = true;
            if (atoms.N_t[std::size_t(i - 1)] == 3) {
                ph.nt3 = true;
                break;
            }
        }
    }
    return ph;
}

}  // namespace

void UPDATE_PARAMETERS(Job_State& job, int cycle, int state) {
    auto& files = job.run.files;
    std::ostream& out = files.Out(7);
    std::ostream& sum = files.Out(8);
    std::ostream& rpa = files.Out(2);
    const auto& k = job.kvc;
    const int npar = job.codes.NUM_LSQ_PARAMS;
    const int npatt = job.dims.NumPATT;

    Update_Cycle uc;
    uc.cycle = cycle;
    // Convergence ends the run early, so cycle 3 of 10 with state 123 is summarised just as cycle
    // 10 would be.
    uc.summary_flag = cycle == k.NCY || state == 123;
    // A summarised cycle is also listed, whatever Sho says; Sho 0 lists the others too.
    uc.list_flag = uc.summary_flag || k.Sho == 0;
    // Sized by the larger of the two counts plus one, so a parameter number counted from 1 can
    // index it directly, up to the last.
    uc.recorded.assign(std::size_t(std::max(job.dims.MaxPARAM, npar)) + 1, 0);
    auto& labels = uc.method_label;
    labels.assign(std::size_t(npatt), "L.S.");
    if (k.Nre != 0 && npar > 0)
        std::fill_n(job.work.param.IANA.data.begin(), std::min<std::size_t>(std::size_t(npar), job.work.param.IANA.size()), 0);
    for (int n = 1; n <= npatt; ++n)
        if (Used(job, n) && job.patt.pattern[std::size_t(n - 1)].Iwg == 1) labels[std::size_t(n - 1)] = "M.L.";

    if (uc.list_flag) out << ' ' << std::string(120, '+') << "\n\n => CYCLE No.: " << Fmt_I(cycle, 4) << '\n';
    if (state == 123) {
        WRITE_MESSAGE(job, " ");
        WRITE_MESSAGE_VALUES(job, " Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
        out << " =>  Convergence reached at this CYCLE !!!!\n =>  Parameter shifts set to zero\n";
    }
    if (uc.summary_flag)
        sum << "\n ==> RESULTS OF REFINEMENT:\n\n\n => No. of fitted parameters: " << Fmt_I(npar, 4) << "\n\n";
    // The factors are computed before any group block of this call is entered.
    if (k.Cry == 0)
        for (int n = 1; n <= npatt; ++n)
            if (Used(job, n) && job.patt.pattern[std::size_t(n - 1)].Int == 0) CALC_R_FACTORS(job, n);

    // Phases, in order; an idle phase is skipped entirely.
    int offset = 0;
    // With no phase handled all_structure stays true, so any_handled is needed to tell that case
    // from a run of structures.
    bool any_handled = false, all_structure = true;
    for (int p = 1; p <= k.Nph; ++p) {
        const auto& f = job.phase.phase[std::size_t(p - 1)];
        const int nat = f.Nat;
        // The atoms of an idle phase still occupy the tables, so the offset must advance. With 2,
        // 1 and 1 atoms and phase 2 idle, phase 3 gets offset 3 and its atom is number 4.
        if (job.codes.Phase_Excluded[std::size_t(p - 1)]) {
            offset += nat;
            continue;
        }
        const Update_Phase ph = Phase_Head(job, p, offset);
        any_handled = true;
        all_structure = all_structure && ph.structure;
        if (uc.list_flag) {
            const std::string dash = ' ' + std::string(87, '-');
            out << dash << "\n => Phase " << Fmt_I(p, 2) << " Name: " << Padded(f.Name, 70) << '\n' << dash << '\n';
        }
        if (uc.summary_flag) {
            const std::string dash(78, '-');
            sum << '\n' << dash << "\n => Phase No. " << Fmt_I(p, 2) << ' ' << Padded(f.Name, 40)
                << Padded(Phase_Group_Label(job, p), 20) << '\n' << dash << "\n\n";
            for (int n = 1; n <= npatt; ++n) {
                if (!Used(job, n) || job.phase.In_Pattern(p, n).Contribution == 0) continue;
                const auto& pf = job.patt.pattern[std::size_t(n - 1)];
                // A doublet pattern counts each reflection once per wavelength.
                const char* tail = std::fabs(pf.Lambda2 - pf.Lambda1) > 1.0e-6f ? "/2" : "  ";
                sum << " =>  No. of reflections for pattern#: " << Fmt_I(n, 3) << ":" << Fmt_I(job.data.NREF(p, n), 6)
                    << tail << "\n\n";
            }
            if (k.Rpa > 0) {
                // Two digits, so phases 10 to 16 are not starred.
                rpa << "PHAS" << (p < 10 ? Fmt_I(p, 1) : Fmt_I(p, 2)) << ' ' << Padded(f.Name, 30) << '\n'
                    << "SPGR " << Padded(Phase_Group_Label(job, p), 20) << '\n'
                    << "NATM " << Fmt_I(nat, 4) << '\n'
                    << "COND " << Fmt_I(job.stfac.phase[std::size_t(p - 1)].Jbt, 4)
                    << Fmt_I(job.codes.Atom_Level[std::size_t(p - 1)], 4) << Fmt_I(f.Str, 4) << Fmt_I(f.Furth, 4)
                    << '\n';
            }
        }
        // Called outside the structure test, because a profile-matching phase may hold atoms as
        // well.
        if (nat > 0) UPDATE_ATOMS(job, uc, ph);
        if (ph.structure) {
            const int level = job.codes.Atom_Level[std::size_t(p - 1)];
            if (ph.modulated) UPDATE_MODULATION(job, uc, ph);
            // Level 3 runs both this block and the form factors, level 1 this one alone; a
            // magnetic phase with an atom of N_t 3 needs it at any level.
            if (level == 1 || level == 3 || ph.nt3) UPDATE_ANISOTROPIC(job, uc, ph);
            if (level == 3) UPDATE_FORM_FACTORS(job, uc, ph);
        }
        if (f.Dis != 0 || f.Ang != 0) LIST_RESTRAINTS(job, uc, ph);
        if (ph.magnetic_type) MAG_WRITE(job, uc, ph);
        for (int n = 1; n <= npatt; ++n)
            if (Used(job, n) && job.phase.In_Pattern(p, n).Contribution != 0) NEW_PROFILE_PARAMETERS(job, uc, n, p);
        offset += nat;
    }

    // Global parameters belong to a pattern, not a phase, so they are moved once per used pattern
    // after the phase loop. Kind 10 is let through even when Int is not 0.
    for (int n = 1; n <= npatt; ++n) {
        if (!Used(job, n)) continue;
        const auto& pf = job.patt.pattern[std::size_t(n - 1)];
        if (pf.Int == 0 || pf.Uni == 10) UPDATE_GLOBAL_PARAMETERS(job, uc, n);
    }
    if (k.NLI > 0) UPDATE_LINEAR_RESTRAINTS(job, uc);
    // Must follow the whole phase loop, since the profile block of any phase may have marked a
    // parameter as repaired.
    HALVE_REPAIRED_MULTIPLIERS(job, uc);

    const float chi2 = job.cycle.CHI2;   // the reduced Chi2 of the cycle, not the weighted sum
    const std::string chi_text = " => Global user-weigthed Chi2 (Bragg contrib.): ";
    if (uc.list_flag) {
        // The condition on Nre matches the one under which IANA was cleared at the start.
        if (k.Nre != 0 && uc.out_of_limits_count > 0)
            WRITE_OUT_OF_LIMITS(job, uc.summary_flag, uc.out_of_limits_count, npar);
        out << '\n' << chi_text << Fmt_G(chi2, 10, 3) << '\n';
    }
    if (uc.summary_flag) sum << '\n' << chi_text << Fmt_G(chi2, 10, 3) << '\n';
    WRITE_MESSAGE_VALUES(job, chi_text, 0, chi2, 2);
    // Profile matching refreshes its intensities through the phase agreement:
    // only a run of structure phases alone may skip it.
    // The end of a run (state 123) lists the agreement of the intensities it
    // holds and writes: a second share-out from the same profile took the
    // ratio of the last cycle twice (a weak reflection from 1.9 to 1.4E6).
    if (!(k.Opt != 0 && any_handled && all_structure)) PHASE_R_FACTORS(job, uc.list_flag, cycle, state == 123 ? Matching_Carry::None : Matching_Carry::Step);
    if (k.Cry == 0)
        for (int n = 1; n <= npatt; ++n) {
            const auto& pf = job.patt.pattern[std::size_t(n - 1)];
            // The filter applies to Nba -2, stored as size 2 and sign -1, and runs on unlisted
            // cycles too. Its length argument is four times the rounded window plus the point
            // count: window 0 and 4 points give 16.
            if (Used(job, n) && pf.Int == 0 && pf.Nba == 2 && pf.Nba_Sign < 0)
                FILTER_BACKGROUND(job, n, 4 * (int(std::lround(pf.Fourier_Window)) + job.setup.pattern[std::size_t(n - 1)].NPTS));
        }
}

}  // namespace Korvel
