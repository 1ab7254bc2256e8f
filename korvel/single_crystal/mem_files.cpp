// The maximum-entropy hand-over of one phase: the data set header and the
// preference file. Nothing here changes what the refinement uses.
#include "single_crystal/mem_files.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_access.hpp"
#include "state/data_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

using Cycle_Access::Global;
using Cycle_Access::Phase_Param;

// Space groups by their International Tables number, the 24 that are described with two origin
// choices. Mem_Origin_Choice searches the list linearly, so the ascending order is only for
// reading.
constexpr std::array<int, 24> Two_Origin_Groups{48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                                133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};

// One fixed channel serves the preference files of all phases, so WRITE_MEM_PREF closes it before
// returning. The data files take a channel computed from the phase instead.
constexpr int Pref_Channel = 159;

// The sign of Job plays no part here: -1 and -3 count as neutrons just as 1 and 3 do.
bool Neutrons(const Pattern_Entry& pf) { return std::abs(pf.Job) == 1 || std::abs(pf.Job) == 3; }

// Forward scattering of atom i in pattern n: the X-ray coefficients (a1 +
// a2 + a3 + a4 + c) and the species' dispersion value (f' or the length).
float Forward_Scattering(const Job_State& job, int i, int n) {
    // The stored species number may carry a sign, so its magnitude is the 1-based index into the
    // pattern's species. Zero or a number beyond the table gives no scattering, not an error.
    const int s = std::abs(job.formf.ispc[Formf_Tables::Ispc_Index(i, 1, n)]);
    const auto& sp = job.formf.pattern[std::size_t(n - 1)].species;
    if (s < 1 || s > int(sp.size())) return 0.0f;
    const Species_Entry& e = sp[std::size_t(s - 1)];
    // At zero angle each Gaussian term equals its amplitude, so only the even slots of FFV enter
    // and the exponents between them are skipped.
    return e.FFV[0] + e.FFV[2] + e.FFV[4] + e.FFV[6] + e.FFV[8] + e.Dfp;
}

// Atoms of all phases lie one after another in the atom tables, so the atoms of the earlier phases
// give the offset. With 5 and 3 atoms in phases 1 and 2, phase 3 gets 8 and its atoms start at
// number 9.
int First_Atom(const Job_State& job, int phase) {
    int off = 0;
    for (int p = 1; p < phase; ++p) off += job.phase.phase[std::size_t(p - 1)].Nat;
    return off;
}

// A reflection's phase from its packed code (phases 9 to 16 negative).
int Refl_Phase(std::int64_t code) {
    // Division truncates towards zero, so the lower bits of a negative code do not disturb the
    // quotient; an arithmetic right shift would round down and could give the next phase.
    const std::int64_t q = code / (std::int64_t(1) << 27);
    // A quotient of 3 is phase 3, -1 is phase 9 and -8 is phase 16.
    return int(q < 0 ? 8 - q : q);
}

// Reflections of the phase in the pattern's profile list, of type 1 and
// outside every excluded region.
int Powder_Nref1(const Job_State& job, int phase, int n) {
    // Repeats the position corrections for each reflection, because the excluded regions are
    // compared with the corrected position x and not with the stored x0.
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const auto& R = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    // The list holds the reflections of all phases of the pattern together, so its length is the
    // sum over the phase slots, held within the rows that IREFS has.
    int total = 0;
    for (int j = 1; j <= NPHT; ++j) total += job.data.NREF(j, n);
    total = std::min<int>(total, int(R.IREFS.extent[0]));
    const float zero = Global(job, Global_Slot::Zero, n), sycos = Global(job, Global_Slot::SyCos, n),
                sysin = Global(job, Global_Slot::SySin, n);
    const float quad = Global(job, Global_Slot::Dtt2, n);
    const float zph = Phase_Param(job, phase, Phase_Slot::Ph_Zero, n),
                cph = Phase_Param(job, phase, Phase_Slot::Ph_SyCos, n),
                sph = Phase_Param(job, phase, Phase_Slot::Ph_SySin, n);
    // Chooses the angle of the cosine correction below: the full x0 when true, half of it when
    // false. For x0 = 60 degrees the factor is 0.5 or about 0.866.
    const bool cos2 = pf.Job == 1 || pf.Job == 3 || pf.Ilo == 3 || pf.Ilo == -2;
    const int npr = job.phase.In_Pattern(phase, n).Npr;
    constexpr float deg = 57.2958f;
    int count = 0;
    for (int r = 0; r < total; ++r) {
        const std::int64_t code = R.IREFS(std::size_t(r), col);
        if (Refl_Phase(code) != phase) continue;
        // Bits 24 to 26 hold the reflection type. The magnitude is taken first because the sign of
        // the code belongs to the phase number.
        if (((std::llabs(code) >> 24) & 7) != 1) continue;
        const float x0 = R.REFS(std::size_t(r), 1, col), s4 = R.REFS(std::size_t(r), 3, col);
        float x = x0 + zero;
        // For Uni = 1 a crossover profile drops even the zero shift and keeps x0, while other
        // profiles add the quadratic term to the shifted position.
        if (pf.Uni == 1) {
            x = Profile_Of(npr).rise_decay == Rise_Decay::Crossover ? x0 : x + quad * s4 * s4;
        } else if (pf.Uni == 2) {
            // Without the test a reflection with s4 = 0 would divide by zero; it keeps the zero
            // shift alone.
            if (s4 != 0.0f) x += quad / (s4 * s4);
        } else {
            // x0 is in degrees here, hence the division by deg. Pattern and phase corrections add
            // up before they are applied.
            const float t = cos2 ? std::cos(x0 / deg) : std::cos(0.5f * x0 / deg);
            x += (sysin + sph) * std::sin(x0 / deg) + zph + (sycos + cph) * t;
        }
        // Both limits of a region belong to it, so a reflection exactly on a limit is left out.
        // The clamp keeps a negative or too large Nex inside the table of IEXCL regions.
        bool excluded = false;
        for (int e = 0; e < std::clamp(pf.Nex, 0, IEXCL) && !excluded; ++e)
            excluded = pf.Exc_Low[std::size_t(e)] <= x && x <= pf.Exc_High[std::size_t(e)];
        if (!excluded) ++count;
    }
    return count;
}

bool Open_New(Job_State& job, int channel, const std::string& name) { return Open_Run_Output(job, channel, name); }

}  // namespace

// The number alone decides: 227 gives 2, 62 gives 1.
int Mem_Origin_Choice(int number) {
    return std::find(Two_Origin_Groups.begin(), Two_Origin_Groups.end(), number) != Two_Origin_Groups.end() ? 2 : 1;
}

// The result is a multiple of 4, capped at 128. An edge of 2.53 gives 4 * 25 = 100; from about
// 3.15 upwards the cap applies.
int Mem_Grid_Divisions(float a) {
    const long v = 4 * std::lround(10.0 * double(a));
    return v >= 128 ? 128 : int(v);
}

// The prefix is matched in capitals only. A title shorter than four characters is compared whole,
// so it needs no length check.
std::string Shown_Title(std::string_view title) {
    if (title.substr(0, 4) == "COMM") title.remove_prefix(4);
    return std::string(LTCX_Text::Trimmed(title));
}

// The data file and the preference file must share this stem, since the preference file names the
// data file by it.
std::string Mem_Stem(const Job_State& job, int phase) {
    return std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) + "_dys_" + Fmt_I(phase, 2, 2);
}

// Sums the scattering of the whole cell, keeping positive and negative contributions apart. The
// species labels are gathered once each, in the order their first atoms appear.
Phase_Scattering_Totals PHASE_SCATTERING_TOTALS(const Job_State& job, int phase, int n) {
    Phase_Scattering_Totals t;
    const float norm = Occupancy_Scale_Of_Files(job.setup.phase[std::size_t(phase - 1)].OccScale);
    const int multiplicity = job.crystal.phase[std::size_t(phase - 1)].SpG.Multiplicity;
    const int first = First_Atom(job, phase), nat = job.phase.phase[std::size_t(phase - 1)].Nat;
    const auto& sp = job.formf.pattern[std::size_t(n - 1)].species;
    for (int i = first + 1; i <= first + nat && i <= NATS; ++i) {
        const double occ = job.atoms.value[Atom_Tables::Index(i, 5)];
        // Turns the stored occupancy into atoms per cell: 0.5 with multiplicity 8 and norm 1 gives
        // 4 atoms. With f0 = -3 they add -12 to the negative total.
        const double ni = occ * multiplicity / norm;
        const double f0 = Forward_Scattering(job, i, n);
        (f0 > 0.0 ? t.positive : t.negative) += ni * f0;
        const int s = std::abs(job.formf.ispc[Formf_Tables::Ispc_Index(i, 1, n)]);
        // An atom without a valid species has already added zero above, so only its label is
        // skipped.
        if (s < 1 || s > int(sp.size())) continue;
        const std::string label(LTCX_Text::Trimmed(sp[std::size_t(s - 1)].SYMB));
        if (std::find(t.species.begin(), t.species.end(), label) == t.species.end()) t.species.push_back(label);
    }
    return t;
}

// Returns the channel still open, with the file ending at the reflection column titles, so that
// the caller can append the rows and close it. Zero means the file could not be opened.
int WRITE_MEM_DATA(Job_State& job, int phase, int n) {
    const int ch = Mem_Data_Channel(phase);
    if (!Open_New(job, ch, Mem_Stem(job, phase) + ".mem")) return 0;
    std::ostream& f = job.run.files.Out(ch);
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const auto& g = job.crystal.phase[std::size_t(phase - 1)].SpG;
    f << "# Title ( up to 70 character )\n" << Shown_Title(job.kvc.Title) << '\n';
    f << "#        a         b         c     alpha      beta     gamma\n";
    const std::array<float, 6> cell = Cycle_Access::Direct_Cell(job, phase, n);
    for (float c : cell) f << Fmt_F(c, 10, 5);
    f << "\n# P.O. correction (not necessary for NEUTRON)\n"
         "# March-Dollase function: add the letter P at the end of the line when it is used\n"
         "# IPTYP : -1 = No Correction, 0 = Plate Like, 1 = Needle Like\n"
         "#          POP1           POP2  IPTYP  JPH  JPK  JPL\n"
         "      0.0000000      0.0000000     -1    0    0    0     P\n"
         "# SPG  ORG   NX   NY   NZ    <- Only standard settings are admissible\n";
    f << Fmt_I(g.IT_Number, 5) << Fmt_I(Mem_Origin_Choice(g.IT_Number), 5) << Fmt_I(Mem_Grid_Divisions(cell[0]), 5)
      << Fmt_I(Mem_Grid_Divisions(cell[1]), 5) << Fmt_I(Mem_Grid_Divisions(cell[2]), 5) << '\n';
    // Neutron data need both totals; for X-rays only the positive one is written, rounded to a
    // whole number of electrons.
    const Phase_Scattering_Totals totals = PHASE_SCATTERING_TOTALS(job, phase, n);
    const double P = totals.positive, N = totals.negative;
    if (Neutrons(pf)) {
        f << "# Total scattering amplitude in 1e-8 cm (for neutrons)\n# positive     negative      lambda\n"
          << Fmt_F(P, 10, 3) << Fmt_F(N, 10, 3) << Fmt_F(0.001, 10, 3) << '\n';
    } else {
        f << "# Total number of electrons per unit cell (for Xrays)\n# F(000)      lambda\n"
          << Fmt_I(std::lround(P), 10) << Fmt_F(0.001, 10, 3) << '\n';
    }
    // The count stands ahead of the reflections, so it must be known before any row is written.
    // With |Irf| = 4 it is the number of observations read; otherwise the profile list is counted.
    const int nref1 = std::abs(job.phase.In_Pattern(phase, n).Irf) == 4 ? job.int_data.At(n, phase).Nref
                                                                        : Powder_Nref1(job, phase, n);
    f << "# NREF1\n" << Fmt_I(nref1, 7) << "\n#  h   k   l      Fo(R)          Fo(I)        sigma(F)\n";
    return ch;
}

void WRITE_MEM_PREF(Job_State& job, int phase, int n) {
    if (!Open_New(job, Pref_Channel, Mem_Stem(job, phase) + ".prf")) return;
    std::ostream& f = job.run.files.Out(Pref_Channel);
    // The files of the MEM run, named from the folder of this file, where
    // the MEM program is started.
    const std::string stem = LTCX_Files::Named_From(Mem_Stem(job, phase) + ".prf", Mem_Stem(job, phase));
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    // Stays 0 for Job 0 and 2 without looking at the atoms: there Dfp is the dispersion term f',
    // which can be negative without a negative scattering length.
    int type = 0;
    if (pf.Job != 0 && pf.Job != 2) {
        const int first = First_Atom(job, phase), nat = job.phase.phase[std::size_t(phase - 1)].Nat;
        const auto& sp = job.formf.pattern[std::size_t(n - 1)].species;
        for (int i = first + 1; i <= first + nat && i <= NATS; ++i) {
            const int s = std::abs(job.formf.ispc[Formf_Tables::Ispc_Index(i, 1, n)]);
            // One atom of the phase with a negative value is enough, whatever its occupancy.
            if (s >= 1 && s <= int(sp.size()) && sp[std::size_t(s - 1)].Dfp < 0.0f) type = 1;
        }
    }
    // Only the stem and the type depend on the job; the other settings are constants.
    f << "$PREFERENCES\n \n"
         "# The name of the MEM data set file (*.fos, *.mem, *.fcf, *.BayMEM) or condition file (*.prf).\n"
      << stem << ".mem\n" << stem << ".out\n" << stem << ".pgrid\n" << stem << ".fba\n" << stem << "_eps.raw\n"
      << " \n"
         "# The type of the MEM data set file.\n"
         "# 0. (a) X-ray diffraction data or (b) neutron diffraction data of a compound\n"
         "#    containing no element with a negative bc value.\n"
         "# 1. Neutron diffraction data of a compound containing at least one element\n"
         "#    with a negative bc value.\n"
      << Fmt_I(type, 2) << '\n'
      << " \n"
         "# From which densities will you start?\n"
         "# 0. Uniform densities.\n"
         "# 1. Restart from densities recorded in the 3D densities file (*.pgrid).\n"
         " 0\n"
         " \n"
         "# Optimization algorithm.\n"
         "# 0. 0th order single-pixel approximation (ZSPA).\n"
         "# 1. The Limited-memory BFGS algorithm (L-BFGS).\n"
         "# 2. The Cambridge algorithm (Obsolete).\n"
         " 1\n"
         " \n"
         "# Will you use the G-constraint?.\n"
         "# (This option is a dummy to keep backward compatibility with PRIMA.)\n"
         " 1\n"
         "\n"
         "# Which initial Lagrangian multiplier will you use (LM_type)?\n"
         "# 0. The value written in this file.\n"
         "# 1. The value calculated by Dysnomia.\n"
         "# 2. The value written in the MEM data set file.\n"
         " 1\n"
         " \n"
         "# The initial Lagrangian multiplier, lambda (dummy if LM_type = 1 or 2), and\n"
         "# A parameter x to impose weighting factors on the basis of\n"
         "# lattice-plane spacing.\n"
         "0.001 0\n"
         " \n"
         "# The coefficient, t, to adjust the Lagrangian multiplier.\n"
      << Fmt_F(0.05, 8, 3) << '\n'
      << " \n"
         "# The coefficient, E, to adjust estimated standard uncertainty of\n"
         "# structure factors. Generally lower than 1 !\n"
         " 1\n"
         " \n"
         "# Will you save a feedback data file?\n"
         "# 0. Yes (output only individual F data).\n"
         "# 1. Yes (output all the F data including those for grouped reflections\n"
         "#    and estimated for unobserved reflections).\n"
         "# 2. No.\n"
         " 2\n"
         " \n"
         "# Will you save a e(GAUSS) distribution data file?\n"
         "# 0. Yes (raw data file, * eps.raw).\n"
         "# 1. No.\n"
         " 1\n"
         " \n"
         "# Maximum number of cycles (may be few thousands!).\n"
         "2000\n"
         " \n"
         "# Save output files (dummy)\n"
         " 1\n"
         "\n"
         "# Fractions of lambda for generalized constraints.\n"
         "# (8 parameters; l_2, l_4, l_6, l_8, l_10, l_12, l_14, l_16)\n"
         "  1  0  0  0  0  0  0  0\n"
         " \n"
         "# Which prior densities will you use?\n"
         "# 0. Uniform densities.\n"
         "# 1. Densities recorded in the 3D densities file (*_prior.pgrid).\n"
         " 0\n";
    // The error flag is read after the closing, so that the file is no longer open when the run is
    // stopped with the message.
    CLOSE_RUN_FILE(job, Pref_Channel);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

}  // namespace Korvel
