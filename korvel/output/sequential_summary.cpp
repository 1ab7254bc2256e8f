// code.seq: one block per run of a sequential series, so that R-factors,
// cell volumes, weight fractions and refined parameters can be followed
// over the series.
#include "patterns/sequential_summary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "output/result_files.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_G;

namespace {

namespace SS = LTCX_Sequential_Summary;
using SS::Value_Line;

// Sequential_Block turns the results of the finished run into one text block: counts, temperatures
// and run numbers, chi-squared, the values of each phase, then the refined parameters.
// WRITE_SEQUENTIAL_SUMMARY puts that block behind the old content of the .seq file, or starts the
// file anew when Rpa asks for it. It changes Rpa after a successful fresh start, so that later
// runs append.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

}  // namespace

std::string Sequential_Block(Job_State& job) {
    std::string s;
    const int npatt = std::min(job.dims.NumPATT, job.npatt);
    // The weight arrays below have NPHT entries and are indexed by phase, so the count must not
    // exceed that.
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    const int npar = job.codes.NUM_LSQ_PARAMS;
    s += std::string(SS::New_Refinement) + "       " +
         Trim(Trim(job.shell.CODEFIL[1]) + job.shell.DATA_EXT[1]) + '\n';
    s += SS::Count_Line(SS::Numpar, npar);
    s += SS::Count_Line(SS::N_Patt, npatt);
    s += SS::Count_Line(SS::Nphase, nph);
    // The temperature and run-number pairs, 25 a line.
    constexpr int per_line = SS::Patterns_Per_Parval_Line;
    // The test first == 1 gives one line even without patterns. With 30 patterns the loop runs for
    // first = 1 and 26, covering 25 and then 5 patterns.
    for (int first = 1; first == 1 || first <= npatt; first += per_line) {
        std::array<float, per_line> temperatures{};
        std::array<int, per_line> numors{};
        std::size_t m = 0;
        for (int n = first; n <= std::min(npatt, first + per_line - 1); ++n, ++m) {
            const auto& d = job.data.pattern[std::size_t(n - 1)];
            temperatures[m] = d.TSAMP, numors[m] = d.NUMOR;
        }
        // The spans end after m entries, so the unused zeros of a short last line are not passed
        // on.
        s += SS::Parval_Line(job.shell.SEQ_COUNT, std::span(temperatures.data(), m),
                             std::span(numors.data(), m));
    }
    s += std::string(SS::Global_Chi2) + " " + Fmt_G(job.cycle.CHI2, 17, 6) + '\n';
    // Every phase value is that of pattern 1, the weight fractions too.
    std::array<float, NPHT> W{}, sW{};
    // Without a pattern the call is skipped and the weight fractions print as zero.
    if (npatt >= 1) WEIGHT_FRACTIONS(job, 1, W, sW);
    for (int ph = 1; ph <= nph; ++ph) {
        const std::size_t k = Output_Tables::Index(ph, 1);
        const auto& o = job.output;
        s += Value_Line(ph, "         R_Bragg(%):", o.RB[k], o.RF[k]);
        // Rounding can leave a tiny negative variance, whose root would be NaN; it is taken as 0.
        s += Value_Line(ph, "   Unit_Cell_Volume:", o.VOL[k], std::sqrt(std::max(0.0f, o.VAR_VOL[k])));
        s += Value_Line(ph, "    Weight_Fraction:", W[std::size_t(ph - 1)], sW[std::size_t(ph - 1)]);
    }
    const auto& p = job.work.param;
    // Values count from 1 and names from 0: parameter 1 is VALX(1) with NAMPAR(0). The size tests
    // end the list early when a table is shorter than npar, and a missing name is left empty.
    for (int i = 1; i <= npar && std::size_t(i) < p.VALX.size() && std::size_t(i) < p.SVALX.size(); ++i) {
        const std::string name =
            std::size_t(i - 1) < p.NAMPAR.size() ? p.NAMPAR(std::size_t(i - 1)) : std::string();
        s += Value_Line(i, name, p.VALX(std::size_t(i)), p.SVALX(std::size_t(i)));
    }
    return s;
}

void WRITE_SEQUENTIAL_SUMMARY(Job_State& job) {
    const std::string name = Trim(job.shell.CODEFIL[0]) + ".seq";
    const bool fresh = job.kvc.Rpa == -5 || job.kvc.Rpa == -3;
    const auto path = LTCX_Files::To_Path(name);
    // Appending writes the old content and the new block to a copy that
    // replaces the file only when complete.
    std::string old;
    // A file that cannot be opened leaves old empty, so the series then begins with this block.
    if (!fresh) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream buf;
            buf << in.rdbuf();
            old = buf.str();
        }
    }
    LTCX_Files::Output_File file(path);
    if (file) file.Stream() << old << Sequential_Block(job);
    // Rpa changes only when the commit succeeded. After a failure it keeps its value, and the next
    // attempt is again a fresh start.
    if (Commit_Run_Output(job, file) && fresh) job.kvc.Rpa = -2;
}

}  // namespace Korvel
