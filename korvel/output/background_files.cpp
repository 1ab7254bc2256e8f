// The background, difference and simulated-pattern files of a pattern
// (.bac by Ppl 2, 3, 4; .sim with counting noise).
#include <cmath>
#include <string>

#include "cycle/cycle.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/random_deviates.hpp"
#include "output/pending_writers.hpp"
#include "output/profile_layouts.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

// The values are read back by free-format readers (kv2k's background
// file, the plotters): a value wider than its field takes the columns it
// needs after a blank, and a small one keeps its figures.
using LTCX_Format::Fmt_F_Figures;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Put_Count;

namespace {

// Names are written in their full field, trailing blanks included.
std::string Full_Name(const std::string& s) { return LTCX_Text::Padded_Text(s, File_Name_Length); }

// Opens by code and stops on a failure before anything is written. The code may differ from the
// channel: -12 opens the file that is written and closed as 12.
void Open_Channel(Job_State& job, int code, int n) {
    OPEN_RUN_FILE(job, code, n, 1);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

void Close_Channel(Job_State& job, int channel) {
    CLOSE_RUN_FILE(job, channel);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

}  // namespace

// Builds the whole file as text in one of three layouts: the XYDATA table for Ppl 4, a header with
// bare intensities for a constant step, or pairs of position and value. Positions are written with
// zero subtracted.
std::string Background_File_Text(const Job_State& job, int n, float zero) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const std::size_t col = std::size_t(n - 1);
    const int npts = job.setup.pattern[col].NPTS;
    const bool const_step = job.setup.pattern[col].CONST_STEP == 1;
    const auto& P = job.work.point;
    auto X = [&](int i) { return P.TXV(std::size_t(i - 1), col); };
    auto b = [&](int i) { return BACKGROUND_AT_POINT(job, i, n); };
    // Observed minus background minus calculated: 120, 20 and 90 give 10.
    auto diff = [&](int i) { return P.Y(std::size_t(i - 1), col) - b(i) - P.YC(std::size_t(i - 1), col); };
    std::string s;
    if (pf.Ppl == 4) {
        s += "XYDATA\nZero-corrected difference pattern + background of:" + Full_Name(job.shell.CODEFIL[0]) + '\n';
        s += "INTER   1.0  1.0  0" + Fmt_F_Wide(pf.Step, 14, 6) + '\n';
        s += "TEMP  " + Fmt_F_Wide(job.setup.pattern[col].SAMPLE_TEMP, 12, 4) + '\n';
        s += "2Theta/TOF/E(KeV)     Intensity         Sigma\n" + std::string(45, '-') + '\n';
        for (int i = 1; i <= npts; ++i) {
            s += Fmt_F_Figures(X(i) - zero, 17, 4);
            // The background stays in here, as the title line says: the same 120 and 90 give 30.
            // The third column is the square root of the variance.
            s += Fmt_F_Figures(P.Y(std::size_t(i - 1), col) - P.YC(std::size_t(i - 1), col), 14, 2);
            s += Fmt_F_Figures(std::sqrt(P.VAR(std::size_t(i - 1), col)), 14, 2);
            s += '\n';
        }
        return s;
    }
    const bool background = pf.Ppl == 2;
    // With a constant step the positions are not written; start, step and end in the header stand
    // for them.
    if (const_step) {
        s += Fmt_F_Wide(pf.Thmin - zero, 16, 6) + Fmt_F_Wide(pf.Step, 16, 6) + Fmt_F_Wide(pf.Thmax - zero, 16, 6);
        s += background ? "  Background of: " + Full_Name(job.shell.CODEFIL[std::size_t(n)])
                        : "  Difference of: " + Full_Name(job.shell.CODEFIL[0]);
        s += '\n';
        for (int i = 1; i <= npts; ++i) {
            Put_Count(s, background ? b(i) : diff(i), 8);
            // Ten values to a line, with the last line closed even if short: 25 points give lines
            // of 10, 10 and 5, and 20 points leave no empty line.
            if (i % 10 == 0 || i == npts) s += '\n';
        }
        return s;
    }
    s += background ? "!  Background of: " + Full_Name(job.shell.CODEFIL[std::size_t(n)])
                    : "!  Difference pattern for : " + Full_Name(job.shell.CODEFIL[0]);
    s += '\n';
    for (int i = 1; i <= npts; ++i) {
        s += Fmt_F_Figures(X(i) - zero, 14, 4);
        s += Fmt_F_Figures(background ? b(i) : diff(i), 14, 4);
        s += '\n';
    }
    return s;
}

void WRITE_BACKGROUND_FILES(Job_State& job, int n, float zero) {
    const int ppl = job.patt.pattern[std::size_t(n - 1)].Ppl;
    if (ppl < 2 || ppl > 4) return;
    const std::string text = Background_File_Text(job, n, zero);   // complete before the file is opened
    Open_Channel(job, -12, n);
    job.run.files.Out(12) << text;
    Close_Channel(job, 12);
}

// Replaces each observed value in place by a Poisson deviate with that value as its mean, so 400
// scatters by about 20. A second call would add noise to the noise. Negative values count as 0.
void ADD_COUNTING_NOISE(Job_State& job, int n) {
    const auto& seed = job.output.NOISE_SEED;
    SET_RANDOM_SEED(job, seed);
    if (seed[0] == 0)
        job.run.files.Out(7) << " => Seed of the counting noise: " << job.run.random_seed[0] << ' '
                             << job.run.random_seed[1] << '\n';
    const std::size_t col = std::size_t(n - 1);
    for (int i = 1; i <= job.setup.pattern[col].NPTS; ++i) {
        float& y = job.work.point.Y(std::size_t(i - 1), col);
        y = float(LTCX_Random_Deviates::Poisson_Deviate(std::max(y, 0.0f)));
    }
}

// Takes Y as it stands, so the noise must already be in it. The layout is a header with start,
// step, end and title, then eight values to a line.
std::string Simulated_File_Text(const Job_State& job, int n) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const std::size_t col = std::size_t(n - 1);
    const std::string title = LTCX_Text::Fixed_Text(job.kvc.Title, 150);
    // The title is padded to 150 characters; without a leading COMM 146 remain.
    std::string s = Fmt_F_Wide(pf.Thmin, 16, 6) + Fmt_F_Wide(pf.Step, 16, 6) + Fmt_F_Wide(pf.Thmax, 16, 6) + "  " +
                    (title.compare(0, 4, "COMM") == 0 ? title.substr(4, 146) : title) + '\n';
    const int npts = job.setup.pattern[col].NPTS;
    for (int i = 1; i <= npts; ++i) {
        Put_Count(s, job.work.point.Y(std::size_t(i - 1), col), 10);
        if (i % 8 == 0 || i == npts) s += '\n';
    }
    return s;
}

// The noise goes into Y first and the text is built from it afterwards; the other order would
// write the pattern without noise. Y keeps the noisy values after the call. With Dum 0 nothing is
// changed or written.
void WRITE_SIMULATED_NOISE(Job_State& job, int n) {
    if (job.kvc.Dum == 0) return;
    ADD_COUNTING_NOISE(job, n);
    const std::string text = Simulated_File_Text(job, n);
    Open_Channel(job, 14, n);
    job.run.files.Out(14) << text;
    Close_Channel(job, 14);
}

}  // namespace Korvel
