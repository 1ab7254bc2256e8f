// The intensity files written at the end of a run, in the reader's layout.
#include "single_crystal/int_file_writer.hpp"

#include <cmath>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/mem_files.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
// Read back by the columns of its format: a large value gives up decimals.
using LTCX_String_Utilities::Fixed_Field_Text;

// Both indices are 1-based. Job state is only read, and every line appended ends in a newline, so
// a caller can add its own heading directly after the returned text.
std::string Int_File_Head(const Job_State& job, int n, int k) {
    const Int_Phase_Data& d = job.int_data.At(n, k);
    const Phase_Entry& pe = job.phase.phase[std::size_t(k - 1)];
    const auto& kvec = job.crystal.phase[std::size_t(k - 1)].Kvec;
    std::string t = std::string(LTCX_Text::Trimmed(job.kvc.Title)) + "\n";
    // The reader takes its columns from this line, so it must agree with the field widths of the
    // reflection lines: the fourth i4 is the vector number, written only when Nvk is not 0.
    t += pe.Nvk != 0 ? "(4i4,2f13.4,i3,4f8.4)\n" : "(3i4,2f13.4,i3,4f8.4)\n";
    if (d.UB_mat == 1) {
        t += "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat \n" + Fmt_F(d.Lambda, 8, 4) + Fmt_I(d.Itypdata, 8) +
             Fmt_I(d.iPow, 8) + Fmt_F(job.int_data.polarp, 10, 5) + Fmt_F(job.int_data.polarm, 10, 5) + Fmt_I(1, 5) +
             "\n";
        for (int i = 0; i < 3; ++i)
            t += Fmt_F(d.UB[i][0], 9, 4) + Fmt_F(d.UB[i][1], 9, 4) + Fmt_F(d.UB[i][2], 9, 4) + "\n";
    } else {
        t += "!  Lambda  Itypdata  iPow \n" + Fmt_F(d.Lambda, 8, 4) + Fmt_I(d.Itypdata, 8) + Fmt_I(d.iPow, 8) + "\n";
    }
    if (pe.Nvk != 0) {
        // With the sign flag "Y" the count goes out negative and no vectors follow: Nvk = 2 gives
        // -2 alone, otherwise 2 and then the lines numbered 1 and 2.
        const bool negative = pe.Nvk_Sign == "Y";
        t += Fmt_I(negative ? -pe.Nvk : pe.Nvk, 5) + "\n";
        for (int v = 1; !negative && v <= pe.Nvk && std::size_t(v) <= kvec.size(); ++v)
            t += Fmt_I(v, 5) + Fmt_F(kvec[std::size_t(v - 1)][0], 10, 5) + Fmt_F(kvec[std::size_t(v - 1)][1], 10, 5) +
                 Fmt_F(kvec[std::size_t(v - 1)][2], 10, 5) + "\n";
    }
    return t;
}

// The order here is phase, then pattern, the reverse of Int_File_Head; both are int, so a swap
// compiles silently. The Gcalc column is read from FOBS, so the values to be written must be there
// before the call.
void WRITE_SIM_INT_FILE(Job_State& job, int k, int n) {
    const Int_Phase_Data& d = job.int_data.At(n, k);
    const Phase_Entry& pe = job.phase.phase[std::size_t(k - 1)];
    const auto& kvec = job.crystal.phase[std::size_t(k - 1)].Kvec;
    const auto& R = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    const Int_Slots sl = Intint_Slots(job, n, k);
    std::string t = Int_File_Head(job, n, k);
    t += pe.Nvk != 0 ? "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n"
                     : "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n";
    // Every reflection of the phase's own slots; a flipping ratio needs a
    // direction with 0 < q < 1.
    for (int i = 0; i < sl.count && sl.top - i >= 1; ++i) {
        // Slots are 1-based and run downwards: top 10 with count 3 visits slots 10, 9, 8, which
        // are rows 9, 8, 7. The loop's lower bound keeps this unsigned value from wrapping.
        const std::size_t row = std::size_t(sl.top - i - 1);
        const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(row, col));
        const float gam = R.GAM(row, col);
        // Written as a negated range so that a NaN is skipped too, along with exactly 0 and 1.
        if (d.Itypdata == 2 && !(gam > 0.0f && gam < 1.0f)) continue;
        t += Fmt_I(id.h, 4) + Fmt_I(id.k, 4) + Fmt_I(id.l, 4);
        if (pe.Nvk != 0) {
            const int ivk = R.IHKL(row, col);
            t += Fmt_I(ivk, 4) + Fixed_Field_Text(R.FOBS(row, col), 13, 4, 5) + Fmt_F(0.1, 13, 4) + Fmt_I(1, 3) +
                 Fmt_F(R.CORR(row, col), 8, 4) + Fmt_F(gam, 8, 4) + "    ";
            // A vector number outside the list leaves v at zero, so the position printed is the
            // plain indices; h = 1 with a component of 0.5 prints 1.5.
            std::array<float, 3> v{};
            if (ivk > 0 && std::size_t(ivk) <= kvec.size()) v = {kvec[std::size_t(ivk - 1)][0], kvec[std::size_t(ivk - 1)][1], kvec[std::size_t(ivk - 1)][2]};
            t += Fmt_F(id.h + v[0], 9, 4) + Fmt_F(id.k + v[1], 9, 4) + Fmt_F(id.l + v[2], 9, 4);
        } else {
            t += Fixed_Field_Text(R.FOBS(row, col), 13, 4, 5) + Fmt_F(0.1, 13, 4) + Fmt_I(1, 3) + Fmt_F(R.CORR(row, col), 8, 4) +
                 Fmt_F(gam, 8, 4);
        }
        t += "\n";
    }
    const std::string name = std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) + ".int";
    // The text is complete before this single call, so nothing is output while the reflections are
    // still being gathered.
    Write_Run_Output(job, name, t);
}

}  // namespace Korvel
