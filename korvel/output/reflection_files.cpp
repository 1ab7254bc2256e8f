// The per-reflection files of the final pass: the Fourier file (channel 9),
// the reflection file (10), the reflection list of a profile-matching phase
// (16), the .sav file (11), the extracted-intensity list and the observed
// F2 of magnetic phases in BSFA.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "single_crystal/mem_files.hpp"
#include "state/cycle_access.hpp"
#include "state/data_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_mag.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

bool Hkl_File(int hkl) { return hkl != 0 && hkl != 10; }

// The fields of the lists that free-format readers take (the suite's
// Fourier program, kv2k's reflection reader, a user's tools): a field keeps
// its width where the value leaves a blank before it, else it is a blank
// and the whole value, so that a large intensity never runs into the
// column before it. The lists read by their columns keep Fmt_F: the SHELX
// reflection file (Fou 2), the integrated intensities (Hkl 4), whose
// format line kv2k reads them with, and the maximum-entropy data.
std::string F(double x, int w, int d) { return LTCX_Format::Fmt_F_Wide(x, w, d); }
std::string I(long long n, int w) { return LTCX_Format::Fmt_I_Wide(n, w); }
// An intensity or F^2 of a free-format list: `d` decimals from 1 up, and
// five significant figures below, so that the values of a small unit (an
// F^2 of 1.8E-4) come back; one of no size is 0 with `d` decimals.
std::string Figures(double x, int w, int d) { return LTCX_Format::Fmt_F_Figures(x, w, d, 5); }
// The lists read by their columns: a value too wide for its decimals gives
// up decimals and keeps its columns; one below 1 keeps five figures in
// them (an F^2 of 1.8E-4 in F14.4 as 0.00018000, not 0.0002).
std::string Columns(double x, int w, int d) { return LTCX_String_Utilities::Fixed_Field_Text(x, w, d, 5); }
// The observed-data layout of the reflection file in format 1; a pattern of
// observed data read in for a calculation (Job 4) keeps it for its lines too.
bool Observed_Layout(int job) { return std::abs(job) < 2 || job == 4; }

int Phase_Reflections(const Job_State& job, int ph, int n) {
    const auto& refl = job.work.refl;
    int nref = 0, count = 0;
    for (int j = 1; j <= NPHT; ++j) nref += job.data.NREF(j, n);
    nref = std::min<int>(nref, int(refl.IREFS.extent[0]));
    for (int r = 1; r <= nref; ++r) {
        const std::int64_t code = refl.IREFS(std::size_t(r - 1), std::size_t(n - 1));
        const Reflection_Identity id = Unpack_IREFS(code);
        if ((code >= 0 ? id.phase : 8 + id.phase) == ph) ++count;
    }
    return count;
}

void Vector_Lines(const Job_State& job, int ph, std::ostream& out, int gap) {
    const auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
    for (std::size_t j = 0; j < kv.size(); ++j) {
        out << Fmt_I(long(j + 1), 3) << std::string(std::size_t(gap), ' ');
        for (int c = 0; c < 3; ++c) out << Fmt_F(kv[j][std::size_t(c)], 10, 5);
        out << '\n';
    }
}

// The structure-factor values of the Fourier file.
struct Fourier_Values {
    float A = 0.0f, B = 0.0f, Fc = 0.0f, F = 0.0f, sigma = 0.0f;
};

Fourier_Values Fourier_Of(const Job_State& job, int ph, int n, int r, const Reflection_Result& res) {
    const auto& refl = job.work.refl;
    const std::size_t rr = std::size_t(r - 1), nn = std::size_t(n - 1);
    const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
    // Divided as the atom files divide their occupancies: only by a
    // normalisation above 1 (the F of a half-occupied first atom are no
    // twice those of the run).
    const float pn = Occupancy_Scale_Of_Files(job.output.PN[std::size_t(ph - 1)]);
    const float rf = res.rf != 0.0f ? res.rf : 1.0f;
    Fourier_Values v;
    // Values a phase does not form are written as 0, never as those of an
    // earlier reflection.
    if (jbt == 2 || jbt == 3) {
        v.Fc = std::sqrt(std::max(0.0f, refl.FF(rr, nn) / rf)) / pn;
        v.F = v.Fc;
    } else if (job.int_data.At(n, ph).Itypdata == 2) {
        v.A = refl.ASFA(rr, nn);
        v.B = refl.BSFA(rr, nn);
        v.Fc = std::sqrt(v.A * v.A + v.B * v.B);
        if (job.patt.pattern[nn].Fou == 6) v.sigma = refl.BETI(rr, nn);
    } else {
        v.A = refl.ASFA(rr, nn) / pn;
        v.B = refl.BSFA(rr, nn) / pn;
        if (std::fabs(v.A) < 1.0e-5f) v.A = 0.0f;
        if (std::fabs(v.B) < 1.0e-5f) v.B = 0.0f;
        v.Fc = std::sqrt(v.A * v.A + v.B * v.B);
        v.F = v.Fc / rf;
        v.sigma = res.sig_aux * v.Fc;
    }
    if (v.sigma < 0.01f && v.F < 0.01f) v.sigma = 1.0f;
    return v;
}

// The phase of reflection r formed again from the final atoms, for the
// maximum-entropy data (left in FHASEN with ASFA and BSFA).
void Final_Phase(Job_State& job, int ph, int n, int r, const std::array<float, 3>& H, float d) {
    const int nat = job.phase.phase[std::size_t(ph - 1)].Nat;
    if (nat <= 0 || d <= 0.0f) return;
    Stfac_Workspace ws;
    Size_Stfac_Workspace(ws, nat, MAX_MAG_OPERATORS);
    const Object_Form_Factors objects(job);
    Stfac_Args a = Phase_Args(job, n, ph);
    a.IREF = r;
    a.HKL = H;
    a.SS = 0.25f / (d * d);
    a.work = &ws;
    a.special = &objects;
    float F2 = job.work.refl.FF(std::size_t(r - 1), std::size_t(n - 1));
    STFAC_CRYSTAL(job, a, F2);
}

void Fourier_Line(Job_State& job, int ph, int n, int r, const Reflection_Result& res, const Reflection_Identity& id,
                  const std::array<float, 3>& H, float d) {
    const int fou = job.patt.pattern[std::size_t(n - 1)].Fou;
    if (fou == 0 || fou == 5 || fou < -6 || fou > 7 || fou == -5) return;
    if (fou == 6) Final_Phase(job, ph, n, r, H, d);
    const auto& refl = job.work.refl;
    const std::size_t rr = std::size_t(r - 1), nn = std::size_t(n - 1);
    const Fourier_Values v = Fourier_Of(job, ph, n, r, res);
    const float phi = refl.FHASEN(rr, nn);
    const bool shelx = std::abs(fou) == 2;  // SHELX reads its HKLF file by columns
    const int wi = fou == 1 || fou == -1 ? 5 : 4;
    std::string line = shelx ? Fmt_I(id.h, wi) + Fmt_I(id.k, wi) + Fmt_I(id.l, wi) : I(id.h, wi) + I(id.k, wi) + I(id.l, wi);
    switch (fou) {
    case 1: line += F(res.Fcalc, 10, 4) + F(phi, 10, 4) + F(res.Fobs, 10, 4) + F(res.sFobs, 10, 4); break;
    case -1: line += F(v.Fc, 10, 4) + F(phi, 10, 4) + F(v.F, 10, 4) + F(v.sigma, 10, 4); break;
    case 2: job.output.SHELX_ROWS.push_back({line, res.Fobs, res.sFobs}); return;
    case 7: line += F(res.Fobs, 8, 2) + F(res.sFobs, 8, 2); break;  // Superflip reads free format
    case -2: job.output.SHELX_ROWS.push_back({line, v.F, v.sigma}); return;
    case 3:
    case -3: {
        const float d = refl.REFS(rr, 3, nn);
        line += F(v.A, 12, 4) + F(v.B, 12, 4) + F(v.F, 12, 4) + F(d > 0.0f ? 0.5f / d : 0.0f, 8, 5);
        break;
    }
    case 4:
    case -4:
    case -6: line += F(v.F, 12, 4) + F(v.Fc, 12, 4) + F(phi * 57.29578f, 12, 4); break;
    case 6: {
        float c = v.F * std::cos(phi), s = v.F * std::sin(phi);
        if (std::fabs(c) < 1.0e-4f) c = 0.0f;
        if (std::fabs(s) < 1.0e-4f) s = 0.0f;
        line += F(c, 12, 4) + F(s, 12, 4) + F(v.sigma, 12, 4);
        // The same values go to the maximum-entropy data set of the phase.
        if (job.run.files.Is_Open(Mem_Data_Channel(ph)))
            job.run.files.Out(Mem_Data_Channel(ph)) << Fmt_I(id.h, 4) << Fmt_I(id.k, 4) << Fmt_I(id.l, 4)
                                                    << Columns(c, 14, 6) << Columns(s, 14, 6) << Columns(v.sigma, 14, 6) << '\n';
        break;
    }
    default: return;
    }
    job.run.files.Out(9) << line << '\n';
}

struct Line_Values {
    float L = 0, S = 0, corr = 0, F2 = 0, sF2 = 0, Fs = 0, x0 = 0, H = 0, d = 0, Q = 0;
    int mult = 0, ivk = 0;
    std::array<float, 3> HH{};
};

Line_Values Values_Of(const Job_State& job, int ph, int n, int r, const Reflection_Result& res,
                      const Reflection_Identity& id) {
    const auto& refl = job.work.refl;
    const std::size_t rr = std::size_t(r - 1), nn = std::size_t(n - 1);
    Line_Values v;
    v.L = refl.REFS(rr, 2, nn);
    v.S = job.phase_params.value[Phase_Params::Index(ph, Phase_Params::Scale, n)];
    v.corr = refl.CORR(rr, nn);
    v.F2 = refl.FF(rr, nn);
    const float den = v.L * v.S * v.corr;
    v.sF2 = den != 0.0f ? res.sIobs / den : 0.0f;
    v.Fs = std::sqrt(std::fabs(v.F2));
    v.H = refl.REFS(rr, 0, nn);
    v.x0 = refl.REFS(rr, 1, nn);
    v.d = refl.REFS(rr, 3, nn);
    v.Q = v.d != 0.0f ? 6.2831855f / v.d : 0.0f;
    v.mult = refl.MLT(rr, nn);
    v.ivk = refl.IHKL(rr, nn);
    v.HH = {float(id.h), float(id.k), float(id.l)};
    const auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
    if (v.ivk > 0 && std::size_t(v.ivk) <= kv.size())
        for (int j = 0; j < 3; ++j) v.HH[std::size_t(j)] += kv[std::size_t(v.ivk - 1)][std::size_t(j)];
    return v;
}

std::string HKL(const Reflection_Identity& id, int w) { return I(id.h, w) + I(id.k, w) + I(id.l, w); }

void Reflection_Line(Job_State& job, int ph, int n, int r, const Reflection_Result& res, const Reflection_Identity& id,
                     const Line_Values& v) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const int hkl = pf.Hkl;
    if (!Hkl_File(hkl)) return;
    const bool vectors = job.phase.phase[std::size_t(ph - 1)].Nvk != 0;
    const auto& refl = job.work.refl;
    const std::size_t rr = std::size_t(r - 1), nn = std::size_t(n - 1);
    std::string line;
    if (hkl == 1 && Observed_Layout(pf.Job)) {
        // Every code: the observed-data layout.
        const bool tof = pf.Uni == 1;
        if (!vectors) {
            line = I(id.code, 3) + HKL(id, 4) + I(v.mult, 6) + F(v.d, 10, 6) + F(v.x0, 10, 3);
            line += tof ? F(v.H, 10, 3) + Figures(res.Iobs, 9, 1) + Figures(res.Icalc, 9, 1) +
                              Figures(res.Iobs - res.Icalc, 9, 1)
                        : F(v.H, 10, 6) + Figures(res.Iobs, 12, 1) + Figures(res.Icalc, 12, 1) +
                              Figures(res.Iobs - res.Icalc, 12, 1);
        } else {
            line = I(v.ivk, 3);
            for (float h : v.HH) line += F(h, 8, 4);
            line += I(v.mult, 8) + F(v.d, 9, 5) + F(v.x0, 10, 3);
            line += (tof ? F(v.H, 10, 3) : F(v.H, 10, 6)) + Figures(res.Iobs, 9, 2) + Figures(res.Icalc, 9, 2);
        }
    } else {
        if (id.code != 1) return;
        switch (hkl) {
        case 1:
            line = HKL(id, 4) + I(v.mult, 5) + Figures(res.Icalc, 13, 2) + Figures(v.Fs, 12, 4) + F(v.x0, 12, 4) +
                   F(v.d, 10, 6) + F(v.Q, 10, 6);
            break;
        case 2:
            line = HKL(id, 4) + I(v.mult, 8) + F(v.d > 0.0f ? 0.5f / v.d : 0.0f, 10, 5) + F(v.x0, 10, 4) +
                   F(v.H, 10, 5) + Figures(v.F2, 12, 3) + Figures(v.sF2, 12, 3);
            break;
        case -2: line = HKL(id, 4) + F(v.H, 15, 6) + Figures(v.F2, 15, 4); break;
        case 3:
        case -3:
            line = HKL(id, 4) + I(v.mult, 8) + F(refl.ASFA(rr, nn), 12, 4) + F(refl.BSFA(rr, nn), 12, 4) +
                   F(v.x0, 12, 4) + Figures(res.Icalc, 16, 4) + I(refl.ICOD(rr, nn), 5);
            break;
        case 4:
            // Read back by its format line: the columns stay, a large value
            // giving up decimals rather than filling them with asterisks.
            line = Fmt_I(id.h, 4) + Fmt_I(id.k, 4) + Fmt_I(id.l, 4) + (vectors ? Fmt_I(v.ivk, 4) : std::string()) +
                   Columns(v.F2, 14, 4) + Columns(v.sF2, 14, 4) + "   1";
            break;
        case 5:
            line = HKL(id, 4) + (vectors ? I(v.ivk, 4) : std::string()) + I(v.mult, 5) + Figures(v.Fs, 14, 5) +
                   F(v.x0, 14, 4) + F(v.d, 14, vectors ? 5 : 6) + F(v.Q, 14, vectors ? 5 : 6) +
                   Figures(v.F2, 14, 5);
            break;
        default: return;
        }
    }
    job.run.files.Out(10) << line << '\n';
}

// A value of the extracted intensities and profile-matching files with its
// deviation, both positive in any unit of the intensities: a value of no
// size (or below zero) becomes 5E-4 of its deviation, a deviation of no size
// twice the value (0.001 and 0.002 without either).
struct Positive_Value {
    double value, sigma;
    Positive_Value(double v, double s)
        : value(v > 0.0 ? v : s > 0.0 ? 5.0e-4 * s : 0.001), sigma(s > 0.0 ? s : 2.0 * value) {}
};

// One entry of the extracted-intensity list.
void Add_Extracted_Entry(Job_State& job, int ph, int n, int r, const Reflection_Result& res, const Line_Values& v) {
    const int jvi = job.phase.phase[std::size_t(ph - 1)].Jvi;
    const float rf = res.rf != 0.0f ? res.rf : 1.0f;
    const Positive_Value p(v.F2 / rf, v.sF2);
    const float val = float(p.value), sig = float(p.sigma);
    float f = 0.0f, s = 0.0f;
    if (job.phase.In_Pattern(ph, n).Jtyp == -1) {
        f = val;
        s = sig;
    } else if (jvi == -11) {
        f = std::sqrt(val);
        s = 0.5f * sig / f;
    } else if (jvi == 12 || jvi == -12) {
        f = float(v.mult) * val;
        s = float(v.mult) * sig;
    } else {
        const Positive_Value q(res.Icalc0 / rf, res.sIobs);
        f = float(q.value);
        s = float(q.sigma);
    }
    job.output.EXTRACTED.push_back({r, f, s});
}

void Profile_Matching_Lines(Job_State& job, int ph, int n, int r, const Reflection_Result& res,
                            const Reflection_Identity& id, const Line_Values& v) {
    const auto& phase = job.phase.phase[std::size_t(ph - 1)];
    if (std::abs(phase.Jvi) == 11 || std::abs(phase.Jvi) == 12) Add_Extracted_Entry(job, ph, n, r, res, v);
    // The next run starts from these values (free format): a value below 1
    // keeps five figures, so that intensities of a small unit come back;
    // one of no size becomes a part of its deviation.
    const auto figures = [](double x, int w = 15) { return Figures(x, w, 3); };
    const Positive_Value p(res.V, res.sV);
    std::string line = HKL(id, 4) + (phase.Nvk != 0 ? I(v.ivk, 4) : std::string()) + I(v.mult, 5) + figures(p.value) +
                       figures(p.sigma) + " " + F(v.x0, 12, 4) + " " + F(v.H, 12, 4);
    job.run.files.Out(16) << line << '\n';
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    if (job.kvc.Rpa == 2 && v.x0 >= pf.Plot_Low && v.x0 <= pf.Plot_High)
        job.run.files.Out(11) << HKL(id, 4) << I(v.mult, 4)
                              << figures(Positive_Value(res.Iobs, res.sIobs).value, 14)
                              << F(v.x0, 12, 4) << F(v.d, 12, 6) << '\n';
}

}  // namespace

void WRITE_HKL_PHASE_HEAD(Job_State& job, int ph, int n) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const auto& phase = job.phase.phase[std::size_t(ph - 1)];
    const int nvk = phase.Nvk;
    job.output.EXTRACTED.clear();
    const auto& data = job.data.pattern[std::size_t(n - 1)];
    const std::array<float, 6> cell = Cycle_Access::Direct_Cell(job, ph, n);
    const std::string sg = Phase_Group_Label(job, ph);
    if (pf.Fou != 0 && std::abs(pf.Fou) != 7) {
        const std::string head = " Phase No.: " + Fmt_I(ph, 3) + ' ' + LTCX_Text::Fixed_Text(phase.Name, 30);
        if (std::abs(pf.Fou) == 2)
            job.output.SHELX_ROWS.push_back({head, 0.0f, 0.0f, true});
        else
            job.run.files.Out(9) << head << '\n';
    }
    if (Hkl_File(pf.Hkl)) {
        std::ostream& out = job.run.files.Out(10);
        if (pf.Hkl == -2) {
            out << ">  h   k   l          Fwhm         F2 \n";
        } else {
            out << " Pattern#" << Fmt_I(n, 3) << " Phase No.:" << Fmt_I(ph, 3) << ' ' << LTCX_Text::Fixed_Text(phase.Name, 15) << ' '
                << Fmt_I(Phase_Reflections(job, ph, n), 6) << " reflections, N&T: " << Fmt_I(data.NUMOR, 8)
                << Fmt_F(data.TSAMP, 8, 2) << "    (The # of eff. reflections may be lower)\n";
            out << "!  SPGR: " << sg << ";  CELL: ";
            for (float c : cell) out << Fmt_F(c, 12, 5);
            out << '\n';
            switch (pf.Hkl) {
            case 1:
                out << (Observed_Layout(pf.Job)
                            ? " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic\n"
                            : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )\n");
                break;
            case 2: out << "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2\n"; break;
            case 3:
            case -3: out << "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code\n"; break;
            case 4:
                // The format of the lines that follow, so that the file reads
                // back with its own header.
                out << (nvk == 0 ? "(3i4,2f14.4,i4,3f8.4)\n" : "(4i4,2f14.4,i4,3f8.0)\n");
                out << Fmt_F(pf.Lambda1, 8, 4) << "   0   0\n";
                if (nvk != 0) {
                    out << Fmt_I(nvk, 4) << '\n';
                    Vector_Lines(job, ph, out, 0);
                }
                break;
            case 5:
                if (nvk == 0) {
                    out << "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:"
                        << Fmt_F(phase.ATZ, 15, 4) << '\n';
                } else {
                    out << "   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2\n";
                    out << " Number of propagation vectors:" << Fmt_I(nvk, 3) << '\n';
                    Vector_Lines(job, ph, out, 2);
                }
                break;
            default: break;
            }
        }
    }
    if (std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt) == 2 && job.run.files.Is_Open(16)) {
        std::ostream& out = job.run.files.Out(16);
        out << " Pattern#" << Fmt_I(n, 3) << " Phase No.: " << Fmt_I(ph, 3) << ' ' << LTCX_Text::Fixed_Text(phase.Name, 20)
            << " Lambda: " << Fmt_F(pf.Lambda1, 9, 6) << " CELL: ";
        for (float c : cell) out << Fmt_F(c, 10, 4);
        out << '\n'
            << Fmt_I(Phase_Reflections(job, ph, n), 8) << Fmt_I(data.NUMOR, 8) << Fmt_F(data.TSAMP, 8, 2) << "  SPGr: " << sg
            << "  <-- The number of effective reflections may be lower\n";
        if (nvk != 0) {
            out << " Number of propagation vectors:" << Fmt_I(nvk, 3) << '\n';
            Vector_Lines(job, ph, out, 2);
        }
    }
}

void WRITE_HKL_REFLECTION(Job_State& job, int ph, int n, int r, const Reflection_Result& res) {
    const std::size_t rr = std::size_t(r - 1), nn = std::size_t(n - 1);
    auto& refl = job.work.refl;
    const Reflection_Identity id = Unpack_IREFS(refl.IREFS(rr, nn));
    const Line_Values v = Values_Of(job, ph, n, r, res, id);
    if (id.code == 1) Fourier_Line(job, ph, n, r, res, id, v.HH, v.d);
    Reflection_Line(job, ph, n, r, res, id, v);
    // A magnetic phase: BSFA takes the observed F2 that the magnetic
    // structure-factor file reads.
    const int irf = job.phase.In_Pattern(ph, n).Irf;
    if (job.stfac.phase[std::size_t(ph - 1)].Isy != 0 && irf <= 0 && irf != -4) {
        const float den = v.L * v.S * v.corr;
        refl.BSFA(rr, nn) = den != 0.0f ? res.Iobs / den : 0.0f;
    }
    if (std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt) == 2 && id.code == 1)
        Profile_Matching_Lines(job, ph, n, r, res, id, v);
}

void WRITE_MATCHING_LINE(Job_State& job, int ph, int n, int r, const Reflection_Result& res) {
    const Reflection_Identity id = Unpack_IREFS(job.work.refl.IREFS(std::size_t(r - 1), std::size_t(n - 1)));
    if (std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt) == 2 && id.code == 1)
        Profile_Matching_Lines(job, ph, n, r, res, id, Values_Of(job, ph, n, r, res, id));
}

void WRITE_SHELX_ROWS(Job_State& job) {
    auto& rows = job.output.SHELX_ROWS;
    // The largest and the most negative value decide the scale: a power of
    // ten that brings both into F8.2 columns.
    float high = 0.0f, low = 0.0f;
    for (const auto& r : rows)
        if (!r.header)
            for (float x : {r.F, r.sigma})
                if (std::isfinite(x)) high = std::max(high, x), low = std::min(low, x);
    double scale = 1.0;
    // Fixed point only: the exponent form the field would also take holds
    // fewer figures than a scaled file.
    const auto fits = [](double x) {
        return LTCX_String_Utilities::Fixed_Field_Text(x, 8, 2).find_first_of("*E") == std::string::npos;
    };
    while (scale < 1.0e30 && !(fits(high / scale) && fits(low / scale))) scale *= 10.0;
    // Values of a small unit (the largest below 1) are brought up to
    // hundreds, so that two decimals keep their figures and the list is no
    // column of 0.00.
    const double largest = std::max(double(high), -double(low));
    if (largest > 0.0 && largest < 1.0)
        while (largest / scale < 100.0 && scale > 1.0e-30) scale /= 10.0;
    job.output.HKLF_SCALE = scale;
    // SHELX reads every line to the first 0 0 0 as a reflection: a phase's
    // heading would be one. Each phase's list ends with that line, so that
    // SHELX takes the first phase's, the one of the .ins file beside it.
    std::ostream& out = job.run.files.Out(9);
    const std::string end = Fmt_I(0, 4) + Fmt_I(0, 4) + Fmt_I(0, 4) + Columns(0.0, 8, 2) + Columns(0.0, 8, 2) + '\n';
    bool open_list = false;
    for (const auto& r : rows) {
        if (r.header) {
            if (open_list) out << end;
            open_list = false;
            continue;
        }
        out << r.head << Columns(r.F / scale, 8, 2) << Columns(r.sigma / scale, 8, 2) << '\n';
        open_list = true;
    }
    if (open_list) out << end;
    rows.clear();
}

void WRITE_HKL_PHASE_END(Job_State& job, int ph, int n) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    if (pf.Hkl == 1) job.run.files.Out(10) << "        \n";
    if (pf.Fou == 6 && job.run.files.Is_Open(Mem_Data_Channel(ph))) {
        CLOSE_RUN_FILE(job, Mem_Data_Channel(ph));
        if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
    }
}

void WRITE_SAV_HEAD(Job_State& job, int n) {
    std::ostream& out = job.run.files.Out(11);
    const auto& data = job.data.pattern[std::size_t(n - 1)];
    out << Shown_Title(job.kvc.Title) << '\n'
        << Fmt_I(job.kvc.Nph, 8) << Fmt_I(data.NUMOR, 8) << Fmt_F(data.TSAMP, 8, 2) << '\n';
}

void WRITE_SAV_END(Job_State& job, int) { job.run.files.Out(11) << " -100\n"; }

}  // namespace Korvel
