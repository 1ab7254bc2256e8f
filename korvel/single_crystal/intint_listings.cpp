// The final call's documentation of an integrated-intensity phase: the
// reflection table of the listing, the bad-reflection list of the run, the
// sorted reflection list (.prf), the flipping-ratio list, the Fourier and
// maximum-entropy records, the merges; in a simulation the .int file.
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numeric>
#include <ostream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "single_crystal/int_file_writer.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/intint_context.hpp"
#include "single_crystal/listing_vectors.hpp"
#include "single_crystal/mem_files.hpp"
#include "single_crystal/merge.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

namespace {

// These are channel numbers, as taken by Out, Is_Open and CLOSE_RUN_FILE. OPEN_RUN_FILE counts
// files differently: 11 goes with Profile (17) and 8 with Flip_List (10), so the constants must
// not be passed to it.
constexpr int Listing = 7, Fourier = 9, Flip_List = 10, Profile = 17, Bad_Channel = 36;
// Degrees per radian. Phases are multiplied by it when stored and divided by it again before each
// cosine or sine.
constexpr float Rad = 57.29578f;

// One Fourier record: |F|calc, |F|obs, phase (degrees), A, B, s, hkl, sigma(|F|).
struct Fourier_Entry {
    // PH is in degrees. FO can be negative for flipping ratios with |Fou| 6, where it takes the
    // signed ALFI, while FC is always a modulus.
    float FC = 0, FO = 0, PH = 0, A = 0, B = 0, S = 0, SIG = 0;
    std::array<int, 3> hkl{};
};

// One line of the .prf list, held back because the list is ordered by s and the rows arrive in
// listing order. The fourth index is ivk, and calc is FF for flipping ratios, otherwise the
// calculated total of the group.
struct Sorted_Entry {
    float s = 0, obs = 0, calc = 0, sigma = 0, ds = 0;
    std::array<int, 4> hkli{};
    std::string text;
};

std::string Hkl3(const std::array<int, 3>& h, int w) { return Fmt_I(h[0], w) + Fmt_I(h[1], w) + Fmt_I(h[2], w); }

// At most 60 characters of the extra text are kept. The joined text is a temporary, so the result
// has to be a string of its own, made before that temporary dies.
std::string Info_Text(const std::string& extra) {
    return std::string(LTCX_Text::Trimmed("  " + extra.substr(0, std::min<std::size_t>(extra.size(), 60))));
}

}  // namespace

// The head is written only by the call that finds the channel closed; later calls just get the
// stream. Any caller may therefore come first, and the blocks of all phases follow one head.
std::ostream& Open_Bad_List(Job_State& job) {
    if (!job.run.files.Is_Open(Bad_Channel)) {
        const std::string code(LTCX_Text::Trimmed(job.shell.CODEFIL[0]));
        const std::string name = code + "_bad_refl.hkl";
        Open_Run_Output(job, Bad_Channel, name);
        job.run.files.Out(Bad_Channel) << "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)\n"
                                          "  ------------------------------------------------------------\n"
                                       << "  => KVC-file:" << LTCX_Files::Named_From(name, code + ".kvc") << '\n';
    }
    return job.run.files.Out(Bad_Channel);
}

namespace {

// The bad-reflection list of the run: opened with its head by the first
// phase that needs it, each phase adding its block.
void Bad_List_Block(Job_State& job, int n, int k) {
    Open_Bad_List(job) << "  => Pattern:" << Fmt_I(n, 3) << "  Phase:" << Fmt_I(k, 3) << "  "
                       << LTCX_Text::Trimmed(job.phase.phase[std::size_t(k - 1)].Name) << '\n'
                       << "  => F2cal= scale*Corr*F2\n"
                          "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   \n";
}

// The tests must select the same layouts as the row branches of INTINT_LISTINGS, or the columns no
// longer stand under their titles. Flipping data with |iPow| 2 skip the first case and take the
// integrated-intensity headings. |Fou| 6 adds the four titles from Mag(Obs) to Sol.(-), which
// match the four extra values of the row.
std::string Table_Heading(const Int_Phase_Data& d, int fou) {
    const std::string ms = "    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz";
    const std::string miv = "         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz";
    if (d.Itypdata == 2 && std::abs(d.iPow) != 2) {
        if (std::abs(fou) == 6)
            return " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm, Mag(Obs) in uB:\n"
                   "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)      Mag(A)      Mag(B)"
                   "   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb  q2=sin^2(alpha)  Mag(Obs)     Sig(Mag)      Sol.(+)        Sol.(-)\n";
        return " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:\n"
               "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)"
               "      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)\n";
    }
    if (d.iPow == 2)
        return " => Ical= scale*j*LP*Corr*F2  (C.W.)\n"
               "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)"
               "      Dif/sig        F2cal(Nuc+Mag)        jLP     Sinthet/lamb" + ms + miv + "\n";
    if (d.iPow == -2)
        return " => Ical=  j*F2  (T.O.F.)\n"
               "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)"
               "      Dif/sig        F2cal(Nuc+Mag)        j      Sinthet/lamb" + ms + miv + "\n";
    // Serves every remaining iPow, 1 included. With iPow 1 the observed values stand on a second
    // line under the same titles.
    return " => F2cal= scale*Corr*F2\n"
           "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)"
           "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr" + ms + miv + "\n";
}

// Six fields of 12 characters, real and imaginary parts alternating over x, y and z as in the
// RMsFx, IMsFx headings.
std::string Six(const std::array<float, 6>& v) {
    std::string s;
    for (float x : v) s += Fmt_F(x, 12, 5);
    return s;
}

}  // namespace

// Mode 1 writes everything for phase k of pattern n (both 1-based) in one pass over the rows:
// headings, then for each row its Fourier records, its sorted entry and its listing lines, then
// the sums, the sorted list and the closing of files. The rows must come with the members of a
// group directly before the row that closes it, since only the closing row has the observation.
// Other modes reach just the simulation file at the end.
void INTINT_LISTINGS(Job_State& job, int n, int k, int mode, const std::vector<Intint_Listing_Row>& rows) {
    if (mode == 1) {
        const std::size_t col = std::size_t(n - 1);
        const Pattern_Entry& pf = job.patt.pattern[col];
        const Int_Phase_Data& d = job.int_data.At(n, k);
        const Phase_Entry& pe = job.phase.phase[std::size_t(k - 1)];
        const auto& crys = job.crystal.phase[std::size_t(k - 1)];
        const Reflection_Arrays& R = job.work.refl;
        const bool flipping = d.Itypdata == 2;
        const bool sim = job.kvc.Cry == 4;
        const int fou = pf.Fou, afou = std::abs(pf.Fou);
        std::ostream& out = job.run.files.Out(Listing);

        // 1. Files of the call and the headings.
        if (pf.Prf != 0) {
            // Opened before any heading is written, so that a failure leaves the call with nothing
            // of this phase in the listing. That return also skips the .int file of a simulation.
            OPEN_RUN_FILE(job, 11, n, -k);
            if (job.run.RUN_ERROR) {
                STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
                return;
            }
            job.run.files.Out(Profile) << Shown_Title(job.kvc.Title) << '\n'
                                       << " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv"
                                          "        Additional information            \n";
        }
        if (afou == 1 || afou == 2) {
            // The name is cut at 30 characters. For |Fou| 2 the head goes into SHELX_ROWS with its
            // last field true, which the reflection rows leave out; this tells the two kinds
            // apart.
            const std::string head = " Phase No.: " + Fmt_I(k, 3) + ' ' + LTCX_Format::Fmt_A(pe.Name, 30).substr(0, 30);
            // The SHELX file is held until its scale is known (WRITE_SHELX_ROWS).
            if (afou == 2)
                job.output.SHELX_ROWS.push_back({head, 0.0f, 0.0f, true});
            else
                job.run.files.Out(Fourier) << head << '\n';
        }
        // Channel of the maximum-entropy data set, 0 when there is none. It is tested again before
        // the stream is chosen and before the file is closed.
        int mem = 0;
        if (afou == 6) {
            mem = WRITE_MEM_DATA(job, k, n);
            WRITE_MEM_PREF(job, k, n);
        }
        out << Table_Heading(d, fou);
        const bool flip_list = flipping && pf.Hkl == 2;
        if (flip_list) {
            // The final output may have opened it for the pattern already.
            if (!job.run.files.Is_Open(Flip_List)) OPEN_RUN_FILE(job, 8, n);
            if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, false);
            job.run.files.Out(Flip_List)
                << " => Flipping Ratios (I+/I-):\n"
                   "   h   k   l   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)"
                   "      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)    Mag(Obs)  Sig(Mag)\n";
        }
        // A simulation gets no bad-reflection block. The stream is still fetched below, but it is
        // written only when sim is false.
        if (!sim) Bad_List_Block(job, n, k);
        std::ostream& bad = job.run.files.Out(Bad_Channel);
        // The largest delta/sigma must be known before this call. With a maximum of 5 the
        // threshold is 3, so a row at -3.2 is listed and one at 2.9 is not.
        const float threshold = 0.6f * job.int_data.MAX_DELTA_SIGMA;
        std::vector<Sorted_Entry> sorted;
        if (pf.Prf != 0) sorted.reserve(rows.size());
        std::vector<Fourier_Entry> fe;
        double rmag_num = 0.0, rmag_den = 0.0;

        // A group spans the rows from group_start to the closing row. If rows 4 and 5 are members
        // and row 6 closes, group_start stays 4 until row 6 is done and row 7 starts a new group.
        // A reflection on its own is a group of one.
        std::size_t group_start = 0;
        bool group_open = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Intint_Listing_Row& lr = rows[i];
            // lr.d counts from 1, the work arrays from 0.
            const std::size_t row = std::size_t(lr.d - 1);
            const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(row, col));
            const std::array<int, 3> hkl{id.h, id.k, id.l};
            const int ivk = pe.Nvk != 0 ? R.IHKL(row, col) : 0;
            const std::string h4 = Hkl3(hkl, 4) + Fmt_I(ivk, 4);
            const float s = R.REFS(row, 3, col), corr = R.CORR(row, col), ff = R.FF(row, col);
            const Magnetic_Vectors mv = Reflection_Magnetic_Vectors(R, row, col, lr.position, s, crys.Cell);
            const std::string vectors = "  " + Six(mv.Ms) + "  " + Six(mv.MiV);
            const std::string T = Info_Text(R.extraSXinfo(row, col));
            if (!group_open) group_start = i, group_open = true;
            // A member has no observation of its own, so that column stays blank. The continue
            // leaves the group open and puts off its Fourier records until the closing row, where
            // the observed total is known.
            if (lr.member) {
                if (std::abs(d.iPow) == 2)
                    out << h4 << Fmt_I(R.MLT(row, col), 6) << Fmt_X(13) << Fmt_F_Wide(lr.F2cal, 13, 4) << Fmt_F_Wide(lr.F2mag, 14, 4)
                        << Fmt_X(20) << Fmt_F_Wide(ff, 14, 4) << Fmt_F_Wide(corr, 14, 4) << Fmt_F_Wide(s, 14, 5) << vectors << "  " << T
                        << '\n';
                else
                    out << h4 << Fmt_I(R.ICOD(row, col), 6) << Fmt_X(13) << Fmt_F_Wide(lr.F2cal, 13, 4)
                        << Fmt_F_Wide(lr.F2mag, 14, 4) << Fmt_X(14) << Fmt_F_Wide(corr, 12, 5) << " Excl" << Fmt_F_Wide(s, 14, 5)
                        << Fmt_F_Wide(lr.harmonic, 14, 5) << vectors << "  " << T << '\n';
                continue;
            }
            group_open = false;
            // Both labels are five characters wide, which keeps the columns after them aligned.
            const std::string label = lr.counted ? "     " : " Excl";
            const float fobs = R.FOBS(row, col), sigm = R.SIGM(row, col);
            float ds = lr.delta_sigma;
            // For flipping ratios the difference is taken afresh from the observed and calculated
            // ratio: 1.20 against 1.14 with sigma 0.02 gives 3. The floor of 1.0e-5 keeps a zero
            // sigma from dividing by zero.
            if (flipping) ds = (fobs - ff) / std::max(sigm, 1.0e-5f);

            // 5. Fourier records of the reflection (or of its group).
            fe.clear();
            // Flipping data give exactly one record per row, made even when Fou is 0 because the
            // flipping-ratio list reads it too. FO equals FC unless |Fou| is 6.
            if (flipping) {
                Fourier_Entry e;
                e.A = R.ASFA(row, col);
                e.B = R.BSFA(row, col);
                e.FC = std::sqrt(e.A * e.A + e.B * e.B);
                e.FO = e.FC;
                e.PH = R.FHASEN(row, col) * Rad;
                e.S = s;
                e.hkl = hkl;
                e.SIG = R.BETI(row, col);
                if (afou == 6) {
                    e.FO = R.ALFI(row, col);
                    // The signs are dropped before the difference, so the factor compares sizes
                    // only.
                    rmag_num += std::abs(std::abs(R.ALFI(row, col)) - std::abs(R.ASFA(row, col)));
                    rmag_den += std::abs(R.ALFI(row, col));
                }
                fe.push_back(e);
            } else if (fou != 0) {
                // The observed total is shared out in proportion to the calculated one. With fobs
                // 81 and G 100, r is 0.9, and members with FF 64 and 36 get FC 8 and 6, FO 7.2 and
                // 5.4. If G is not positive, r is 1 and FO equals FC.
                const double G = lr.group;
                // A negative observed total has no modulus: its records carry |F|obs 0.
                const double r = G > 0.0 ? std::sqrt(std::max(0.0, double(fobs) / G)) : 1.0;
                // The closing row i belongs to its group, hence the inclusive bound. Rows with
                // code 0 give no record.
                for (std::size_t m = group_start; m <= i; ++m) {
                    const std::size_t mr = std::size_t(rows[m].d - 1);
                    const int code = R.ICOD(mr, col);
                    if (code == 0) continue;
                    const Reflection_Identity mid = Unpack_Int_Reflection(R.IREFS(mr, col));
                    Fourier_Entry e;
                    // FF below zero would make the root NaN; it counts as zero.
                    e.FC = std::sqrt(std::max(0.0f, R.FF(mr, col)));
                    e.FO = float(e.FC * r);
                    e.PH = R.FHASEN(mr, col) * Rad;
                    e.A = R.ASFA(mr, col);
                    e.B = R.BSFA(mr, col);
                    e.S = R.REFS(mr, 3, col);
                    e.hkl = {mid.h, mid.k, mid.l};
                    // Sigma never falls below a thousandth of FO: for FO 7.2 the least value is
                    // 0.0072.
                    e.SIG = float(std::max(0.001 * e.FO, Sigma_F_Of_Member(e.FC, fobs, sigm, G)));
                    fe.push_back(e);
                }
            }
            const std::string T9 = "    " + label;
            std::ostream& fo = job.run.files.Out(Fourier);
            // Only case 6 writes to this stream, and |Fou| 6 is also the only setting for which
            // mem is assigned.
            std::ostream& ds_out = job.run.files.Out(mem > 0 ? mem : -1);
            // The test of fou keeps the record of flipping data out of the Fourier file when no
            // Fourier output is asked for.
            for (std::size_t q = 0; fou != 0 && q < fe.size(); ++q) {
                const Fourier_Entry& e = fe[q];
                const float c = std::cos(e.PH / Rad), sn = std::sin(e.PH / Rad);
                switch (afou) {
                    case 1: fo << Hkl3(e.hkl, 5) << Fmt_F(e.FC, 10, 4) << Fmt_F(e.PH, 10, 4) << Fmt_F(e.FO, 10, 4)
                               << Fmt_F(e.SIG, 10, 4) << '\n'; break;
                    case 2: job.output.SHELX_ROWS.push_back({Hkl3(e.hkl, 4), e.FO, e.SIG}); break;
                    case 3: fo << Hkl3(e.hkl, 4) << Fmt_F(e.A, 10, 4) << Fmt_F(e.B, 10, 4) << Fmt_F(e.FO, 10, 4)
                               << Fmt_F(e.S, 8, 5) << '\n'; break;
                    case 4: fo << Hkl3(e.hkl, 4) << Fmt_F(e.FO, 12, 4) << Fmt_F(e.FC, 12, 4) << Fmt_F(e.PH, 12, 4) << T9
                               << '\n'; break;
                    // For flipping ratios FO is a copy of FC here, so a constant sigma is written;
                    // 1.0e-6 is the smallest value that six decimals still show as nonzero.
                    case 5: fo << Hkl3(e.hkl, 4) << Fmt_F(e.FC, 14, 6) << Fmt_F(e.PH, 14, 6) << Fmt_F(e.FO, 14, 6)
                               << Fmt_F(flipping ? 1.0e-6f : e.SIG, 14, 6) << Fmt_F(e.S, 14, 6) << T9 << '\n'; break;
                    case 6: {
                        // A positive Fou gives the observed amplitude, a negative one the
                        // difference. FO 7.2 and FC 8 with phase 60 degrees give -0.8, written as
                        // the parts -0.4 and -0.692820.
                        const float f = fou > 0 ? e.FO : e.FO - e.FC;
                        const std::string both = Hkl3(e.hkl, 4) + Fmt_F(f * c, 14, 6) + Fmt_F(f * sn, 14, 6) +
                                                 Fmt_F(e.SIG, 14, 6) + T9 + "\n";
                        if (!flipping) {
                            fo << both;
                            ds_out << both;
                        } else if (fou > 0) {
                            fo << Hkl3(e.hkl, 4) << Fmt_F(e.FO * c, 14, 6) << Fmt_F(e.SIG, 14, 6) << T9 << '\n';
                            // The data set keeps its column for the imaginary part, filled with
                            // zero, while the Fourier file has the real part alone.
                            ds_out << Hkl3(e.hkl, 4) << Fmt_F(e.FO * c, 14, 6) << Fmt_F(0.0, 14, 6) << Fmt_F(e.SIG, 14, 6)
                                   << T9 << '\n';
                        } else {
                            // With a negative Fou the two files differ: the Fourier file takes FO,
                            // FC and the phase separately, the data set the difference in its two
                            // parts.
                            fo << Hkl3(e.hkl, 4) << Fmt_F(e.FO, 14, 6) << Fmt_F(e.FC, 14, 6) << Fmt_F(e.PH, 14, 6)
                               << Fmt_F(e.SIG, 14, 6) << T9 << '\n';
                            ds_out << both;
                        }
                        break;
                    }
                    default: break;
                }
            }

            // 6. The sorted list takes the counted reflections.
            if (pf.Prf != 0 && lr.counted)
                sorted.push_back({s, fobs, flipping ? ff : lr.group, sigm, ds, {hkl[0], hkl[1], hkl[2], ivk}, T});

            // 4. The listing lines.
            const std::string cod = Fmt_I(R.ICOD(row, col), 6);
            if (flipping && std::abs(d.iPow) != 2) {
                std::string ten;
                for (float v : {fobs, ff, ds, R.GGI(row, col), R.CCI(row, col), 0.269542f * R.ASFA(row, col),
                                0.269542f * R.BSFA(row, col), R.HALFL(row, col), R.HALFG(row, col), corr})
                    ten += Fmt_F_Wide(v, 12, 4);
                out << h4 << cod << ten << label << Fmt_F_Wide(s, 14, 5) << Fmt_F_Wide(R.GAM(row, col), 14, 5);
                if (afou == 6) {
                    const float ph = R.FHASEN(row, col) * Rad;
                    // Aux_Arr can hold fewer reflections than the other arrays, so the row is
                    // checked against its extent and 0 is printed beyond it.
                    const float a1 = row < R.Aux_Arr.extent[1] ? R.Aux_Arr(0, row) : 0.0f;
                    const float a2 = row < R.Aux_Arr.extent[1] ? R.Aux_Arr(1, row) : 0.0f;
                    out << Fmt_F_Wide(R.ALFI(row, col) * std::cos(ph / Rad), 14, 5) << Fmt_F_Wide(R.BETI(row, col), 14, 5)
                        << Fmt_F_Wide(a1, 14, 5) << Fmt_F_Wide(a2, 14, 5);
                }
                out << '\n';
                if (flip_list) {
                    // fe holds its one record here because flip_list implies flipping, so front()
                    // is valid for any Fou.
                    const Fourier_Entry& e = fe.front();
                    job.run.files.Out(Flip_List) << Hkl3(hkl, 4) << cod << ten << label << Fmt_F_Wide(s, 14, 5)
                                                 << Fmt_F_Wide(R.GAM(row, col), 14, 5)
                                                 << Fmt_F_Wide(e.FO * std::cos(e.PH / Rad), 14, 5) << Fmt_F_Wide(e.SIG, 14, 5)
                                                 << '\n';
                }
            } else if (d.iPow == 1) {
                // Two lines: first the closing reflection's own calculated values, laid out like a
                // member row, then the observed and calculated totals of the group with their
                // delta/sigma. The continue passes over the bad-reflection test.
                out << h4 << cod << Fmt_X(13) << Fmt_F_Wide(lr.F2cal, 13, 4) << Fmt_F_Wide(lr.F2mag, 14, 4) << Fmt_X(14)
                    << Fmt_F_Wide(corr, 12, 5) << label << Fmt_F_Wide(s, 14, 5) << Fmt_F_Wide(lr.harmonic, 14, 5) << vectors << '\n'
                    << Fmt_X(22) << Fmt_F_Wide(fobs, 13, 4) << Fmt_F_Wide(lr.group, 13, 4) << Fmt_X(14) << Fmt_F_Wide(ds, 14, 4) << '\n';
                continue;
            } else if (std::abs(d.iPow) == 2) {
                out << h4 << Fmt_I(R.MLT(row, col), 6) << Fmt_X(13) << Fmt_F_Wide(lr.F2cal, 13, 4) << Fmt_F_Wide(lr.F2mag, 14, 4)
                    << Fmt_X(20) << Fmt_F_Wide(ff, 14, 4) << Fmt_F_Wide(corr, 14, 4) << Fmt_F_Wide(s, 14, 5) << vectors << '\n'
                    << Fmt_X(22) << Fmt_F_Wide(fobs, 13, 4) << Fmt_F_Wide(lr.group, 13, 4) << Fmt_X(14) << Fmt_F_Wide(ds, 14, 4) << label
                    << '\n';
                continue;
            } else {
                out << h4 << cod << Fmt_F_Wide(fobs, 13, 4) << Fmt_F_Wide(lr.group, 13, 4) << Fmt_F_Wide(lr.F2mag, 14, 4)
                    << Fmt_F_Wide(ds, 14, 4) << Fmt_F_Wide(corr, 12, 5) << label << Fmt_F_Wide(s, 14, 5) << Fmt_F_Wide(lr.harmonic, 14, 5)
                    << vectors << '\n';
            }
            if (!sim && std::abs(ds) > threshold)
                bad << h4 << cod << Fmt_F_Wide(fobs, 13, 4) << Fmt_F_Wide(lr.F2cal, 13, 4) << Fmt_F_Wide(ds, 14, 4) << '\n';
        }
        if (flipping && afou == 6) {
            // Observed moments 2.0 and -1.0 against calculated 1.8 and -1.1 give 100 x 0.3 / 3.0 =
            // 10. Without any observed moment the factor is 0, not a division by zero.
            const double rmag = rmag_den > 0.0 ? 100.0 * rmag_num / rmag_den : 0.0;
            const std::string line = " =>    R_Mag-factor      = 100 x      Sum(||Fmag(obs)|-|Fmag(cal)||)/Sum(|Fmag(obs)|)    =" +
                                     LTCX_Format::Fmt_G(rmag, 11, 4) + "\n";
            job.run.files.Out(8) << line;
            out << line;
            WRITE_MESSAGE_VALUES(job, " =>    R_Mag-factor(%)   : ", 0, float(rmag), 2);
        }

        // 6. The sorted list by sin(theta)/lambda.
        if (pf.Prf != 0) {
            // The stable sort leaves reflections of equal s in the order of the listing.
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const Sorted_Entry& a, const Sorted_Entry& b) { return a.s < b.s; });
            std::ostream& prf = job.run.files.Out(Profile);
            // Ratios need more decimals than intensities.
            const int dec = flipping ? 6 : 2;
            // Columns read by blanks: an intensity of a large unit widens its
            // field, never stars.
            for (const Sorted_Entry& e : sorted)
                prf << Fmt_F(e.s, 12, 5) << Fmt_F_Wide(e.obs, 12, dec) << Fmt_F_Wide(e.calc, 12, dec)
                    << Fmt_F_Wide(e.sigma, 12, dec) << Fmt_F_Wide(e.ds, 12, dec) << Fmt_I(e.hkli[0], 4) << Fmt_I(e.hkli[1], 4) << Fmt_I(e.hkli[2], 4)
                    << Fmt_I(e.hkli[3], 5) << e.text << '\n';
        }

        // 7. End of the call: each data set is complete here; the Fourier
        // file with the last phase, merged first for Fou 5.
        if (mem > 0) CLOSE_RUN_FILE(job, mem);
        // The phases of a pattern share the Fourier channel, so it stays open until k reaches Nph;
        // the last phase has to be called last.
        const bool last = k == job.kvc.Nph;
        if (last && afou == 6) CLOSE_RUN_FILE(job, Fourier);
        // The sign counts here: Fou -5 is not merged.
        if (last && fou == 5 && job.run.files.Is_Open(Fourier)) {
            // The name is copied while the channel is still open, as Find looks it up there. The
            // file is closed before the merge, which works on it by name and needs all records
            // written out.
            const std::string name = job.run.files.Find(Fourier)->Name();
            CLOSE_RUN_FILE(job, Fourier);
            std::string error;
            if (!job.run.RUN_ERROR && !MERGE_FOURIER_REFLECTIONS(job, name, 1, error)) STOP_WARNING(job, error, false);
        }
        if (pf.Prf != 0) CLOSE_RUN_FILE(job, Profile);
        if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
        const int jbt = std::abs(job.stfac.phase[std::size_t(k - 1)].Jbt);
        if ((jbt == 1 || jbt == 5) && pe.Mag_Merge) {
            float rf = 0.0f;
            MERGE_MAG_REFLECTIONS(job, n, k, rf);
        }
    }
    // Stands outside the mode test, so a simulation reaches it in other modes as well.
    if (job.kvc.Cry == 4) WRITE_SIM_INT_FILE(job, k, n);
}

}  // namespace Korvel
