// The set-up of a phase in each pattern it contributes to: its working
// widths and tensor, its reflections and their listing, the plotting range,
// the anomalous-dispersion wavelength and the scattering tables.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cycle/cw_general.hpp"
#include "cycle/point_kernels.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/listing.hpp"
#include "setup/setup.hpp"
#include "single_crystal/single_crystal.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/structure_factors.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Reads one value of the flat parameter table. The numbers k used by SETUP_PHASE_PATTERN follow
// the layout that Phase_Params::Index defines, so the two must change together.
float Param(const Job_State& job, int ph, int k, int n) { return job.phase_params.value[Phase_Params::Index(ph, k, n)]; }

// A pattern beyond the end of the table counts as not in use. The cast also covers n = 0, because
// -1 becomes a huge unsigned number and fails the size test before the element is read.
bool Pattern_In_Use(const Job_State& job, int n) {
    return std::size_t(n - 1) < job.codes.Pattern_Use.size() && job.codes.Pattern_Use[std::size_t(n - 1)] == 1;
}

// The atom-table number of the first atom of a phase.
int First_Atom(const Job_State& job, int ph) {
    // The atoms of all phases lie one after another in a single table, numbered from 1. With 4 and
    // 6 atoms in the first two phases, the third starts at 1 + 4 + 6 = 11.
    int a = 1;
    for (int q = 1; q < ph; ++q) a += job.phase.phase[std::size_t(q - 1)].Nat;
    return a;
}

// The comparison is exact after trimming, so case matters and a longer name that merely begins
// with one of these does not match.
bool Density_Model(std::string_view species) {
    const std::string s(LTCX_Text::Trimmed(species));
    for (const char* m : {"MULT", "DIPO", "QUAD", "HXAP", "DISP", "MPOL"})
        if (s == m) return true;
    return false;
}

// Prints a starting table for each atom of the phase whose species is one of the density models
// and skips the rest. The limit NATS stops the walk at the end of the atom table even if the phase
// claims more atoms.
void Initial_Magnetic_Form_Factors(Job_State& job, int ph, int n) {
    std::ostream& out = Setup_Listing::Out(job);
    const int first = First_Atom(job, ph);
    const int nat = job.phase.phase[std::size_t(ph - 1)].Nat;
    for (int a = first; a < first + nat && a <= NATS; ++a) {
        const std::string& species = job.atoms.Species[std::size_t(a - 1)];
        if (!Density_Model(species)) continue;
        out << "\n => Initial magnetic form-factor for atom: " << LTCX_Text::Fixed_Text(job.atoms.Label[std::size_t(a - 1)], 6)
            << "  " << species << '\n'
            << "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): \n\n";
        // MPOL atoms are evaluated through MAG_FORMF, which also takes the magnetic species; the
        // other models go through FORMF_MODEL along the one fixed direction (1, 0, 0). The output
        // variable second is required by both calls but not printed.
        const bool mpol = LTCX_Text::Trimmed(species) == "MPOL";
        for (int i = 1; i <= 100; ++i) {
            // The routines take the square of sinTheta/Lambda, not the value itself: for i = 50, s
            // is 0.5 and s2 is 0.25.
            const float s = 0.01f * float(i), s2 = s * s;
            float f = 0.0f, second = 0.0f;
            if (mpol)
                MAG_FORMF(job, n, Magnetic_Species(job, a, n), a, s2, f, second);
            else
                FORMF_MODEL(job, n, a, s2, {1.0f, 0.0f, 0.0f}, f, second);
            out << Fmt_F(f, 12, 5);
            // Breaks the 100 values into ten lines of ten.
            if (i % 10 == 0) out << '\n';
        }
    }
}

}  // namespace

// Chooses where the reflections of a phase come from: a calculation job builds its list, an Irf of
// 0 or -1 generates it, and the other legal values read a file. With_Kvc_Places wraps the calls
// together with the input items they depend on.
void REFLECTION_SOURCE(Job_State& job, int ph, int n) {
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
    const int maxr = job.dims.MaxREFLX;
    if (job.kvc.Cry == 4) {
        // A calculation job reads no intensity file: its single-crystal block
        // gives the wavelength and the kind of data of the list it builds.
        const Sxtal_Calc_Params& sx = job.closing.sxtal;
        Int_Phase_Data& d = job.int_data.At(1, ph);
        d.Lambda = sx.Lambda;
        d.Itypdata = sx.itypd;
        d.iPow = sx.ipow;
        d.UB_mat = sx.UB_Given ? 1 : 0;
        for (std::size_t i = 0; i < 3; ++i) d.UB[i] = {sx.UB[i][0], sx.UB[i][1], sx.UB[i][2]};
        // Zero stands for "not given" here, so a polarisation already held in int_data is kept.
        if (sx.Polarp != 0.0f) job.int_data.polarp = sx.Polarp;
        if (sx.Polarm != 0.0f) job.int_data.polarm = sx.Polarm;
        // The orientation matrix is handed over only when the input gave one. The return that
        // follows means Irf is not looked at in a calculation job.
        GENERATE_HKL_DRANGE(job, maxr, ph, sx.UB_Given ? std::optional<Metric3>(sx.UB) : std::nullopt);
        return;
    }
    const int irf = pp.Irf;
    if (irf == 0 || irf == -1) {
        // A pattern not in use returns before the messages, so the log names only the work that is
        // really done.
        if (!Pattern_In_Use(job, n)) return;
        WRITE_MESSAGE_VALUES(job, "Generating reflections for pattern: ", n, 0.0f, 1);
        WRITE_MESSAGE_VALUES(job, "                      Phase number: ", ph, 0.0f, 1);
        // The reflections come from the wavelengths, the range and the cell.
        With_Kvc_Places(job, {{Kvc_Item::Instrument, n, 0, "the wavelengths or the instrument"},
                              {Kvc_Item::Range, n, 0, "the range"},
                              {Kvc_Item::Cell, ph, n, "the cell"}},
                        [&] { GENERATE_HKL_LAUE(job, n, maxr, ph); });
    } else if (std::abs(irf) == 2 || std::abs(irf) == 3 || irf == 1) {
        // The value 1 is accepted only when positive, since -1 has already been taken by the
        // branch above; 2 and 3 are accepted with either sign.
        if (!Pattern_In_Use(job, n)) return;
        WRITE_MESSAGE_VALUES(job, " Reading reflections for pattern: ", n, 0.0f, 1);
        WRITE_MESSAGE_VALUES(job, "                    Phase number: ", ph, 0.0f, 1);
        With_Kvc_Places(job, {{Kvc_Item::Phase_Pattern, ph, n, "Irf, the reflections read"}},
                        [&] { READ_REFLECTIONS(job, n, maxr, ph); });
    } else if (std::abs(irf) == 4) {
        // The job line says what the file holds and how it is read.
        With_Kvc_Places(job, {{Kvc_Item::Job, n, 0, "the kind of data"}}, [&] {
            // A Uni of 10 selects the reader for Laue intensities; every other unit uses the
            // ordinary integrated-intensity file.
            if (job.patt.pattern[std::size_t(n - 1)].Uni == 10)
                READ_LAUE_INTENS(job, n, ph);
            else
                READ_INT_FILE(job, n, ph);
        });
    } else {
        WRITE_KVC_PLACE(job, Kvc_Item::Phase_Pattern, ph, n, "Irf");
        STOP_WARNING(job, " Illegal IRF value ", true);
    }
}

// The bounds first and last are row numbers counted from 1 within the pattern's column, across all
// its phases. An empty range, an unallocated table or a pattern outside the table ends the routine
// without output.
void WRITE_REFLECTION_LIST(Job_State& job, int ph, int n, int first, int last) {
    const auto& ra = job.work.refl;
    if (last < first || !ra.IREFS.allocated || std::size_t(n) > ra.IREFS.extent[1]) return;
    std::ostream& out = Setup_Listing::Out(job);
    const bool pv = Profile_Of(job.phase.In_Pattern(ph, n).Npr).shape == Peak_Shape::Tch_Pseudo_Voigt;
    const bool kvec = job.phase.phase[std::size_t(ph - 1)].Nvk > 0;
    const char* head =
        !pv ? (!kvec ? "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta"
                     : "(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta")
            : (!kvec ? "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA "
                     : "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA ");
    const std::size_t rows = ra.IREFS.extent[0];
    // The arrays are stored column by column, one column per pattern. With 1000 rows, pattern 2
    // starts at element 1000.
    const std::size_t col = rows * std::size_t(n - 1);
    last = std::min<int>(last, int(rows));
    const auto refs = [&](int r, int k) {
        // Six columns per pattern, counted from 1. With 1000 rows, r = 3, k = 2 and n = 2 give 2 +
        // 1000 * (1 + 6) = 7002.
        return ra.REFS.data[std::size_t(r - 1) + rows * (std::size_t(k - 1) + 6 * std::size_t(n - 1))];
    };
    for (int r = first; r <= last; ++r) {
        // The heading is tied to the row number in the pattern, so it falls at rows 1, 61, 121 and
        // so on, wherever first lies.
        if ((r - 1) % 60 == 0) out << head << "\n\n";
        const std::size_t i = col + std::size_t(r - 1);
        // The sign of the packed word is not part of the indices and is dropped before unpacking.
        const Reflection_Identity id = Unpack_IREFS(std::llabs(ra.IREFS.data[i]));
        out << ' ' << Fmt_I(r, 4) << Fmt_I(id.code, 4) << "   " << Fmt_I(id.h, 4) << Fmt_I(id.k, 4) << Fmt_I(id.l, 4);
        // Without an IHKL table the vector number is listed as 0.
        const int mult = ra.MLT.data[i], ivk = ra.IHKL.allocated ? ra.IHKL.data[i] : 0;
        if (kvec)
            out << (pv ? Fmt_I(ivk, 5) + Fmt_I(mult, 6) : Fmt_I(ivk, 6) + Fmt_I(mult, 5));
        else
            out << Fmt_I(mult, 6);
        out << Fmt_F(refs(r, 1), 12, 3) << Fmt_F(refs(r, 2), 12, 3);
        if (pv)
            out << Fmt_F(refs(r, 3), 14, 4) << Fmt_F(ra.HALFL.data[i], 8, 3) << Fmt_F(ra.HALFG.data[i], 8, 3)
                << Fmt_F(ra.GAM.data[i], 8, 3);
        else {
            // Column 4 of a 2theta pattern still holds sin^2(theta) here:
            // the d-spacing column takes d from the phase's metric.
            const float q = Reflection_Vector(job, ph, n, r, {id.h, id.k, id.l}).Q;
            // Q is 1/d^2, so 0.25 gives a d of 2. When Q is not positive the stored column is
            // printed instead, which avoids a division by zero.
            for (int k = 3; k <= 6; ++k) out << Fmt_F(k == 4 && q > 0.0f ? 1.0f / std::sqrt(q) : refs(r, k), 14, 4);
        }
        out << '\n';
    }
}

// Trims the plotting range to the data range less any excluded region that covers one of its ends.
// For data from 5 to 120 with a first region 0 to 10 and a last region 110 to 130, lo becomes 10
// and hi becomes 110.
void CLIP_PLOT_RANGE(Job_State& job, int n) {
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const float thmin = p.Thmin, thmax = p.Thmax;
    float lo = thmin, hi = thmax;
    // Clamping the count keeps the index of the last region inside the table. Only the first and
    // last regions are examined, so the result relies on their order; regions in between never
    // move an end.
    const int nex = std::clamp(p.Nex, 0, IEXCL);
    if (nex > 0) {
        if (p.Exc_Low[0] <= thmin && thmin < p.Exc_High[0]) lo = p.Exc_High[0];
        const std::size_t e = std::size_t(nex - 1);
        if (p.Exc_Low[e] < thmax && thmax <= p.Exc_High[e]) hi = p.Exc_Low[e];
    }
    // A plotting range narrower than one hundredth of Thmax counts as not given and is replaced as
    // a whole. For a Thmax of 120 the threshold is 1.2, and two zeros or a reversed pair also fall
    // under it.
    if (0.01f * thmax > p.Plot_High - p.Plot_Low) {
        p.Plot_Low = lo;
        p.Plot_High = hi;
    }
    // A usable range is still pulled in, each end on its own, so that it never reaches past lo or
    // hi.
    if (p.Plot_Low <= 0.0f || p.Plot_Low < lo) p.Plot_Low = lo;
    if (p.Plot_High <= 0.0f || p.Plot_High > hi) p.Plot_High = hi;
}

int Phase_Anomalous_Index(const Job_State& job, int ph, int n) {
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
    const int jtyp = std::abs(pp.Jtyp);
    // Intensity data carry their own wavelength.
    if ((jtyp == 0 || jtyp == 2 || jtyp == 4) && std::abs(pp.Irf) == 4)
        return Anomalous_Index(job.int_data.At(n, ph).Lambda);
    // The index prepared for the pattern serves all other cases and is capped at 5.
    return std::min(job.setup.pattern[std::size_t(n - 1)].Anomalous_Index, 5);
}

// The order of the steps matters: the widths and tensor are set before the reflections are
// fetched, and the wavelength index, the row range and the scaling by multiplicity come after. The
// widths are kept per pattern, so each phase overwrites those of the one before.
void SETUP_PHASE_PATTERN(Job_State& job, int ph, int n) {
    Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
    // 1-2. Widths (the lambda-2 triplet repeats U, V, W until the profile
    // block says that its own are given) and the tensor.
    sp.UVW = {Param(job, ph, 3, n), Param(job, ph, 4, n), Param(job, ph, 5, n)};
    sp.UVW2 = sp.UVW;
    // Other shapes leave X and Y of the pattern as they were.
    if (Profile_Of(pp.Npr).shape == Peak_Shape::Tch_Pseudo_Voigt) {
        sp.X = Param(job, ph, 15, n);
        sp.Y = Param(job, ph, 16, n);
    }
    // There is one Run_Tensor for the whole job, replaced at each call. Parameters 6 to 8 fill the
    // diagonal and 9 to 11 the elements 23, 13 and 12; the lower triangle is not written here.
    auto& t = job.setup.Run_Tensor;
    t[0][0] = Param(job, ph, 6, n), t[1][1] = Param(job, ph, 7, n), t[2][2] = Param(job, ph, 8, n);
    t[1][2] = Param(job, ph, 9, n), t[0][2] = Param(job, ph, 10, n), t[0][1] = Param(job, ph, 11, n);
    // 3-5
    REFLECTION_SOURCE(job, ph, n);
    CLIP_PLOT_RANGE(job, n);
    const int jtyp = std::abs(pp.Jtyp);
    // Must follow REFLECTION_SOURCE, since for intensity data the index is looked up from a
    // wavelength held in int_data, which that call can set.
    const int w = Phase_Anomalous_Index(job, ph, n);
    // 6-7
    const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
    const int nat = job.phase.phase[std::size_t(ph - 1)].Nat;
    const int nsc = std::abs(job.patt.pattern[std::size_t(n - 1)].Nsc);
    // Profile matching needs scattering factors only with a Jbt of 2 and atoms present. With a Jbt
    // of 3, or of 2 without atoms, neither routine is called.
    if (jbt == 2 && nat > 0) MATCHING_SCATT_FACTORS(job, n, ph, nsc, w, jtyp, true);
    else if (jbt != 3 && jbt != 2) SET_SCATT_FACTORS(job, n, ph, nat, nsc, w, jtyp);
    Initial_Magnetic_Form_Factors(job, ph, n);
    // 8-10
    int first = 1;
    // Rows of earlier phases come first in the pattern's column. With 120 and 80 reflections,
    // phase 2 occupies rows 121 to 200.
    for (int q = 1; q < ph; ++q) first += job.data.NREF(q, n);
    const int last = first - 1 + job.data.NREF(ph, n);
    // Any value but 0 asks for the list, as the listing of the options says.
    if (job.patt.pattern[std::size_t(n - 1)].Ls1 != 0) WRITE_REFLECTION_LIST(job, ph, n, first, last);
    auto& ra = job.work.refl;
    if (!ra.REFS.allocated || !ra.MLT.allocated || std::size_t(n) > ra.REFS.extent[2]) return;
    const std::size_t rows = ra.REFS.extent[0];
    // Multiplies column 3 of REFS, offset 2 from zero, by the multiplicity in place. A second pass
    // over the same rows would apply the factor twice, so it must run once per set of fetched
    // reflections.
    for (int r = first; r <= std::min<int>(last, int(rows)); ++r)
        ra.REFS.data[std::size_t(r - 1) + rows * (2 + 6 * std::size_t(n - 1))] *=
            float(ra.MLT.data[std::size_t(r - 1) + rows * std::size_t(n - 1)]);
}

}  // namespace Korvel
