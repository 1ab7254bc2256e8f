// The run of one job: the scattering-factor file, the input file, the
// listing, the engine's set-up in its fixed order, the job, the outputs and
// the end line with the processor time.
#include <algorithm>
#include <limits>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "math/command_line.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "math/fixed_format.hpp"
#include "math/process.hpp"
#include "math/random_deviates.hpp"
#include "messages_console/messages_console.hpp"
#include "strativ/keywords.hpp"
#include "strativ/list_input.hpp"
#include "strativ/strativ_job.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
namespace MC = LTCX_Messages_Console;

namespace {

// Printed in three places: by the command-line reader, by STRATIV_MAIN for more than three words,
// and by Steps when a CIF name lacks its two numbers. The last two return exit code 2.
constexpr std::string_view Usage =
    "Usage: strativ [--no-wait] [file.stvx | file.cif n_layer_types layer_thickness]";

// Cuts blanks at the end only; leading blanks and tabs stay. A string of blanks comes back empty,
// which callers use as the test for "nothing given".
std::string Trim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The folder comes from KORVEL first. A variable that is set but blank counts as not set, because
// it is trimmed before the test for empty.
std::string Sfc_Path() {
    const char* env = std::getenv("KORVEL");
    std::string dir = env ? Trim(env) : std::string();
    // Without the variable: the current folder's own file, else the one of
    // the build's or the install's data folder.
    if (dir.empty()) {
        // The error_code form does not throw: a folder that cannot be examined counts as one
        // without the file, and the data folder is asked for instead.
        std::error_code ec;
        if (!std::filesystem::exists("data.sfc", ec)) dir = LTCX_Process::Suite_Data_Folder();
    }
    // Still empty means either that the file lies in the current folder or that no data folder was
    // found. The bare name serves both, and Steps reports a file that is missing.
    if (dir.empty()) return "data.sfc";
    // A folder given with its closing separator gets no second one; both kinds of slash are
    // accepted on every platform.
    if (dir.back() == '\\' || dir.back() == '/') return dir + "data.sfc";
    return dir + char(std::filesystem::path::preferred_separator) + "data.sfc";
}

// Counting noise of a simulated pattern: the job's stream, seeded from the
// clock unless the job (a test) gives the seed.
void Seed_Noise(const Strativ_Job& job) {
    // Must run before the first Poisson deviate is drawn.
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // Without a given seed the two numbers are the low 31 bits of the clock's count and the 31
    // bits above them; the mask keeps both from being negative. With a given seed the second
    // number is fixed, so the pair depends on noise_seed alone and a test can repeat its counts.
    const int seed[2] = {job.noise_seed.value_or(int(now & 0x7fffffff)),
                         job.noise_seed ? 7 : int((now >> 31) & 0x7fffffff)};
    LTCX_Random_Deviates::Random_Set_Seed(seed);
}

// One run, with the listing it writes; every end goes through End.
class Run {
  public:
    // The console stream is taken from the job here, so the job must have its console set before a
    // Run is built.
    Run(Strativ_Job& j) : job(j), out(j.Console()) {}

    // Turns a Fatal_Error into exit code 1, after committing what the listing holds so far.
    // Program_Finished is caught one level up, in STRATIV_MAIN.
    int Main(std::span<const std::string> args) {
        try {
            return Steps(args);
        } catch (const MC::Fatal_Error&) {
            if (listing) listing->Commit();
            return 1;
        }
    }

  private:
    int Steps(std::span<const std::string> args);
    [[noreturn]] void End(bool completed);
    [[noreturn]] void Stop(int code) {
        // The listing not written is no normal end either.
        if (listing && !listing->Commit()) {
            out << " => ERROR writing the listing: " << listing->Error() << '\n';
            code = 1;
        }
        MC::Finish_Program(code);
    }
    // Before Steps has created the listing, the line goes to the console only, so this can be
    // called at any stage of the run.
    void Both(const std::string& line) {
        out << line << '\n';
        if (listing) listing->Stream() << line << '\n';
    }
    // A whole output file through Output_File; false with a message, and
    // the run then ends abnormally (a result not written is no success).
    template <class F>
    bool Write_File(const std::string& name, F&& write) {
        // The writer is called only when the file could be opened, and Commit only when it is
        // still good after writing. A failure clears job.run_ok here, so even a caller that
        // ignores the result gets the abnormal end line.
        LTCX_Files::Output_File file(LTCX_Files::To_Path(name));
        if (file) write(file.Stream());
        if (!file || !file.Commit()) {
            out << " => ERROR writing " << name << ": " << file.Error() << '\n';
            job.run_ok = false;
            return false;
        }
        return true;
    }
    std::string Output_Name(std::string_view extension, bool& ok);
    void Read_Observed();
    void Run_Simulation();
    void Run_Refinement();

    // Held by reference: the job belongs to the caller and must outlive the Run.
    Strativ_Job& job;
    std::ostream& out;
    // Null until Steps has found the output name. Both, Stop and Main test for that;
    // Run_Refinement uses it directly, since it runs only after the listing exists.
    std::unique_ptr<LTCX_Files::Output_File> listing;
    // Processor time at the start of the work, set in Steps; End reports the difference.
    std::clock_t t_start = 0;
};

// The normal end needs both a completed run and job.run_ok. A step may therefore clear run_ok and
// return, and the run still ends with the abnormal line and exit code 1.
void Run::End(bool completed) {
    Both(completed && job.run_ok ? " => STRATIV ended normally...."
                                 : " => STRATIV was terminated abnormally!");
    // std::clock counts processor time, not time on the wall, so waiting for the disk or the user
    // hardly adds to it.
    const double elapsed = double(std::clock() - t_start) / CLOCKS_PER_SEC;
    // The cast drops the fraction: 125.5 seconds are 2.0917 minutes, giving 2 minutes, and the
    // remaining 0.0917 minutes give 5.5 seconds.
    const int minutes = int(elapsed / 60.0);
    const double seconds = (elapsed / 60.0 - minutes) * 60.0;
    Both(" => Total CPU-time: " + Fmt_I(minutes, 4) + " minutes and " + Fmt_F(seconds, 8, 4) + " seconds");
    Stop(completed && job.run_ok ? 0 : 1);
}

// Gives the name for an output with this extension, its dot included. With replace_files the name
// is asked for anew; otherwise the stem of the listing's name is reused, so that the outputs of
// one run belong together.
std::string Run::Output_Name(std::string_view extension, bool& ok) {
    std::string name;
    if (job.calc.replace_files) {
        ok = GET_OUT_FILENAME(Output_Base(job), name, extension, true);
        // A name found never clears an earlier failure: the .kvw written
        // after a failed calculation made the run end "normally".
        if (!ok) job.run_ok = false;
    } else {
        name = Trim(job.out_stem) + std::string(extension);
        ok = true;
    }
    return name;
}

// Loads the observed points into job.data.observed_pattern and, where the input leaves it open,
// derives the calculation grid from them. It returns only when there are more usable points than
// free parameters; the faults found on the way end the run through End(false).
void Run::Read_Observed() {
    Calc_Settings& c = job.calc;
    Observed_Data& d = job.data;
    namespace DP = LTCX_Diffraction_Patterns;
    // The files the input names are taken from its own folder (and kept as
    // written, for the input written back).
    const auto beside = [&](const std::string& name) { return LTCX_Files::Beside_Job(job.input_file, name); };
    out << " => Reading Pattern file=" << d.pattern_file << '\n';
    // A file the job names that is missing or does not read ends the run: a
    // refinement against no points (or on no background) would end
    // "normally" with a fit of nothing.
    const auto read = [&](const std::string& what, const std::string& name, int line, auto&& reader) {
        // The path beside the job file is what gets opened; the name as written stays untouched in
        // the job.
        const std::string path = beside(name);
        const std::string where = Input_Where(job, line);
        // A folder of that name fails this test too, and so does a path that cannot be examined:
        // the error goes into ec instead of being thrown.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(LTCX_Files::To_Path(path), ec)) {
            out << " => ERROR: the " << what << " " << LTCX_Files::Whole_Path(path) << where << " does not exist\n";
            job.run_ok = false;
            End(false);
        }
        // The error flag is shared by the pattern readers, so it is cleared before each read;
        // otherwise a failure left from earlier would be blamed on this file.
        DP::Init_Err_Patterns();
        reader(path);
        if (DP::ERR_Patterns) {
            out << Trim(DP::ERR_Patterns_Mess) << '\n'
                << " => ERROR: the " << what << " " << path << where << " cannot be read\n";
            job.run_ok = false;
            End(false);
        }
    };
    // Two kinds of data: one powder pattern over 2theta, or several streak files over l that are
    // joined into one pattern below.
    if (!d.exp_streak) {
        read("observed pattern file", d.pattern_file, d.pattern_file_line,
             [&](const std::string& path) { DP::Read_Pattern(path, d.observed_pattern, d.pattern_format); });
        // All three at zero means that the input set no angular range, and the pattern's own range
        // is taken. A range given in the input is left alone.
        if (c.th2_min <= 1.0e-7 && c.th2_max <= 1.0e-7 && c.d_theta <= 1.0e-7) {
            const DP::Diffraction_Pattern& p = d.observed_pattern;
            // The points themselves are preferred to the limits in the header, which serve only
            // when no x values are stored.
            const float first = p.x.empty() ? p.x_min : p.x.front(),
                        last = p.x.empty() ? p.x_max : p.x.back();
            // The angles of the pattern are the engine's grid: beyond 180
            // degrees or without a step there is none.
            if (!(first >= 0.0f && last > first && last <= 180.0f && p.step > 0.0f)) {
                // The whole condition is negated rather than each part reversed, so that a NaN
                // limit or step, which fails every comparison, also ends here.
                out << " => ERROR in " << d.pattern_file << ": the pattern runs from " << first << " to " << last
                    << " degrees 2theta by " << p.step << "; it must lie within 0 and 180 degrees with a positive step\n";
                job.run_ok = false;
                End(false);
            }
            const Input_Extras& ex = job.extras;
            // An empty string means no fault. The cell and wavelength are checked against the last
            // angle, in radians, before the grid is accepted.
            if (const std::string fault = Powder_Reach_Fault(job.input.cell_a, job.input.cell_b, job.input.cell_c,
                                                             job.input.lambda, last * job.model.deg2rad);
                !fault.empty()) {
                out << " => ERROR: " << fault << Input_Where(job, ex.cell_line) << '\n';
                job.run_ok = false;
                End(false);
            }
            // These three stay in degrees 2theta; the fields th2_min, th2_max and d_theta set
            // below are in radians.
            c.thmin_sp = first, c.step_sp = p.step, c.thmax_sp = last;
            // Both ends count as points: 10 to 90 degrees by 0.02 gives 4000 steps and 4001
            // points. Rounding, not truncation, is needed because the float step may make the
            // quotient come out as 3999.9999.
            c.n_points = p.step > 0 ? int(std::lround((double(last) - first) / p.step + 1.0)) : p.npts;
            c.th2_min = first * job.model.deg2rad;
            c.th2_max = last * job.model.deg2rad;
            // Half the step, since the pattern steps in 2theta and this is a step in theta: 0.02
            // degrees becomes 0.01 degrees, or about 1.745e-4 radians.
            c.d_theta = 0.5 * p.step * job.model.deg2rad;
        }
    } else {
        // The streaks are read one by one and kept apart until their total is known; only then is
        // the joined pattern allocated.
        std::vector<DP::Diffraction_Pattern> streaks(std::size_t(c.n_streaks));
        int total = 0;
        for (int i = 0; i < c.n_streaks; ++i) {
            const std::size_t s = std::size_t(i);
            // A streak without a recorded input line passes 0 for it.
            read("observed streak file", d.streak_file[s], s < d.streak_file_line.size() ? d.streak_file_line[s] : 0,
                 [&](const std::string& path) { DP::Read_Pattern(path, streaks[s], d.pattern_format); });
            const DP::Diffraction_Pattern& p = streaks[std::size_t(i)];
            c.l0_streak[std::size_t(i)] = p.x.empty() ? 0.0f : p.x.front();
            c.l1_streak[std::size_t(i)] = p.x.empty() ? 0.0f : p.x.back();
            c.dl_streak[std::size_t(i)] = p.step;
            // Starts count from 1: streaks of 100 and 50 points begin at 1 and 101. Run_Refinement
            // relies on this when it cuts the joined pattern apart again.
            c.streak_start[std::size_t(i)] = 1 + total;
            // The room left is compared before the points are added, so the running total never
            // passes Max_Spectrum. The negated range test also catches limits that are NaN.
            if ((!(std::fabs(c.l0_streak[std::size_t(i)]) <= Max_L && std::fabs(c.l1_streak[std::size_t(i)]) <= Max_L) ||
                 p.npts > Max_Spectrum - total)) {
                out << " => ERROR in " << d.streak_file[std::size_t(i)] << ": the streak runs from l = "
                    << c.l0_streak[std::size_t(i)] << " to " << c.l1_streak[std::size_t(i)] << " in " << p.npts
                    << " points; the streaks must lie within l = -2000 and 2000 and hold at most " << Max_Spectrum
                    << " points together\n";
                job.run_ok = false;
                End(false);
            }
            total += p.npts;
        }
        // The entry after the last streak holds the total itself, 150 in the example of 100 and 50
        // points, and not the next start 151. The array needs n_streaks + 1 entries.
        c.streak_start[std::size_t(c.n_streaks)] = total;
        c.n_points = total;
        DP::Diffraction_Pattern& all = d.observed_pattern;
        // Everything from an earlier pattern is dropped first, so that a job used again keeps no
        // old points or header values.
        all = DP::Diffraction_Pattern{};
        if (total > 0) {
            DP::Allocate_Diffraction_Pattern(all, total);
            // k runs on through all the streaks while q starts again in each, which puts the
            // points in file order, matching streak_start.
            std::size_t k = 0;
            for (const DP::Diffraction_Pattern& p : streaks)
                for (int q = 0; q < p.npts; ++q, ++k) {
                    all.x[k] = p.x[std::size_t(q)];
                    all.y[k] = p.y[std::size_t(q)];
                    all.sigma[k] = p.sigma[std::size_t(q)];
                }
        }
    }
    if (job.input.bgr_interp) {
        out << " => Reading Background file=" << d.bgr_file << '\n';
        // Read after the pattern, because the reader is handed observed_pattern to work on.
        read("background file", d.bgr_file, d.bgr_file_line,
             [&](const std::string& path) { DP::READ_BACKGROUND_FILE(path, d.bgr_mode, d.observed_pattern); });
    }
    if (job.input.n_bgr_patterns > 0) {
        if (!READ_BGR_PATTERNS(job)) {
            job.run_ok = false;
            End(false);
        }
    }
    // The points the fit compares, outside the excluded regions: fewer than
    // the refined parameters leave chi2 and R without a value.
    const DP::Diffraction_Pattern& p = d.observed_pattern;
    // Counts the points that take part in the fit. A point inside several overlapping regions is
    // left out once, as the inner loop stops at the first region that holds it; both limits of a
    // region belong to it.
    int used = 0;
    for (int i = 0; i < p.npts && i < int(p.x.size()); ++i) {
        bool excluded = false;
        for (int r = 0; r < d.n_excluded && !excluded; ++r)
            excluded = d.excluded_low[std::size_t(r)] <= p.x[std::size_t(i)] && p.x[std::size_t(i)] <= d.excluded_high[std::size_t(r)];
        if (!excluded) ++used;
    }
    // Equality is refused as well: 5 free parameters need at least 6 points, or no degree of
    // freedom is left.
    if (used <= job.tables.n_free) {
        out << " => ERROR: " << used << " observed points outside the excluded regions"
            << (d.n_excluded > 0 ? Input_Where(job, d.excluded_line) : std::string()) << " for "
            << job.tables.n_free << " refined parameters\n";
        job.run_ok = false;
        End(false);
    }
}

// Calculates the pattern for the chosen calc_type and writes the .dat file for streaks and
// powders. A failure is left in job.run_ok and the method returns; Steps goes on to End, which
// reads it.
void Run::Run_Simulation() {
    Calc_Settings& c = job.calc;
    out << " => Start simulation\n";
    const auto& raw = job.engine.raw_spectrum;
    const auto& broad = job.engine.broad_spectrum;
    // A point beyond the end of the spectrum reads as zero, so n_points may exceed the stored
    // length without reading outside the vector.
    auto value = [](const std::vector<double>& v, int i) {
        return std::size_t(i) < v.size() ? v[std::size_t(i)] : 0.0;
    };
    if (c.calc_type == Streak) {
        out << " => Calculating intensity along a streak\n";
        CALC_STREAK(job, job.input_file, job.out_file, job.run_ok);
        // A streak whose broadening failed is not written: the file would
        // hold zeros where the intensities should be.
        if (!job.run_ok) return;
        std::vector<float> pattern(std::size_t(std::max(c.n_points, 0)));
        for (int i = 0; i < c.n_points; ++i) {
            if (c.logarithm) {
                // The unbroadened spectrum is taken only on the logarithmic scale and only when
                // asked for.
                const double intensity = c.unbroaden ? value(raw, i) : value(broad, i);
                // The floor joins the curve without a jump: log10(1.0e-7) + 20 is 13, the value
                // given to smaller intensities. It also keeps zero and negative intensities away
                // from the logarithm.
                pattern[std::size_t(i)] = intensity < 1.0e-7 ? 13.0f : float(std::log10(intensity) + 20.0);
            } else {
                pattern[std::size_t(i)] = float(1.0e5 * value(broad, i));
            }
        }
        bool ok = true;
        const std::string name = Output_Name(".dat", ok);
        out << " => Writing the STREAK calculated pattern file: " << name << '\n';
        Write_File(name, [&](std::ostream& f) {
            // The heading names the first streak only; empty index lists print as 0.
            const int h = c.h_streak.empty() ? 0 : c.h_streak[0], k = c.k_streak.empty() ? 0 : c.k_streak[0];
            f << "! Title:  Streak: (" << Fmt_I(h, 3) << "," << Fmt_I(k, 3) << " )  " << Trim(job.input.title)
              << '\n'
              << "! Legend_X  Reciprocal Lattice Units (r.l.u.)\n"
              << "! Legend_Y  Log(Intensity) (arb. units)\n"
              << "! Scattering variable: r.l.u.\n"
              << "! " << name << "     h = " << Fmt_I(h, 4) << "  k = " << Fmt_I(k, 4) << '\n';
            if (!c.l0_streak.empty())
                f << Fmt_F(c.l0_streak[0], 10, 4) << Fmt_F(c.dl_streak[0], 10, 4)
                  << Fmt_F(c.l1_streak[0], 10, 4) << '\n';
            for (int i = 0; i < c.n_points; ++i) {
                f << Fmt_F(pattern[std::size_t(i)], 16, 5);
                // Eight values to a line, and the last line is closed even when short: 20 points
                // make lines of 8, 8 and 4. With 16 points both conditions hold at the last one
                // and give a single line end.
                if (i % 8 == 7 || i + 1 == c.n_points) f << '\n';
            }
        });
    } else if (c.calc_type == Powder) {
        out << " => Calculating powder diffraction pattern\n";
        GOSPEC(job, job.input_file, job.out_file, job.run_ok);
        if (!job.run_ok) return;
        // Seeded after the calculation and just before the counts are drawn, so that they start
        // from the head of the stream.
        Seed_Noise(job);
        std::vector<int> counts(std::size_t(std::max(c.n_points, 0)));
        for (int i = 0; i < c.n_points; ++i) {
            // The expected count of the point: a flat background plus the scaled intensity.
            const double mean = double(job.input.Bckg_Level) + double(job.input.Scale_Factor) * value(broad, i);
            // Counts are integers: a mean beyond them would be written as
            // the largest one at every point.
            if (!(mean < 2147483647.0)) {
                // The test is negated so that a NaN mean is reported here too. The return comes
                // before the output file is opened, so no partial pattern is written.
                Both(" => ERROR: the simulated counts reach " + Fmt_G(mean, 12, 4) +
                     "; the SCALEF and BCKG_LEVEL of the POWDER line must keep them below 2147483647" +
                     Input_Where(job, job.extras.powder_line));
                job.run_ok = false;
                return;
            }
            counts[std::size_t(i)] = LTCX_Random_Deviates::Poisson_Deviate(float(mean));
        }
        bool ok = true;
        const std::string name = Output_Name(".dat", ok);
        out << " => Writing the calculated Powder Pattern file: " << name << '\n';
        const bool written = Write_File(name, [&](std::ostream& f) {
            f << "! " << name << '\n'
              << Fmt_F(c.thmin_sp, 12, 4) << Fmt_F(c.step_sp, 12, 4) << Fmt_F(c.thmax_sp, 12, 4) << '\n';
            for (int i = 0; i < c.n_points; ++i) {
                f << Fmt_F(counts[std::size_t(i)], 14, 2);
                if (i % 8 == 7 || i + 1 == c.n_points) f << '\n';
            }
        });
        job.run_ok = job.run_ok && written;
    } else if (c.calc_type == SADP) {
        // No file is written here for this type; its success comes back through job.run_ok.
        CALC_SADP(job, job.input_file, job.out_file, job.run_ok);
    } else {
        out << " => Unknown function type.\n";
        job.run_ok = false;
    }
}

namespace {

// The free values within the domains of the values they move: every
// stacking probability and every occupancy within 0 and 1. A value follows
// its free parameter with its multiplier (a row's probabilities move
// together, 1 and -1): the parameter's box is where all of them stay in.
LTCX_Optimization_LSQ::LSQ_Limits Domain_Limits(const Strativ_Job& job) {
    // Builds one interval per free parameter and hands the fit a function that fills in the
    // bounds. Parameters that move neither an alpha nor an Occ value keep infinite limits.
    const STACK_INPUT& in = job.input;
    const std::size_t n = std::size_t(std::max(job.tables.n_free, 0));
    constexpr float Inf = std::numeric_limits<float>::infinity();
    std::vector<float> lo(n, -Inf), hi(n, Inf);
    for (int k = 0; k < in.n_refined; ++k) {
        const std::string& name = job.tables.ref_name[std::size_t(k)];
        if (name.rfind("alpha", 0) != 0 && name.rfind("Occ", 0) != 0) continue;
        // The input counts free parameters from 1, the vectors from 0.
        const std::size_t p = std::size_t(in.ref_number[std::size_t(k)] - 1);
        const float m = in.ref_multiplier[std::size_t(k)], v = in.ref_value[std::size_t(k)], x = in.free_value[p];
        // A zero multiplier means the value does not follow the parameter: it sets no limit, and
        // dividing by it must be avoided.
        if (p >= n || m == 0.0f) continue;
        // The value follows as v + m * (q - x) for a parameter q; a and b are the q at which it
        // reaches 0 and 1. With x = 0.3, a value 0.3 with multiplier 1 gives 0 and 1, while a
        // value 0.5 with multiplier -1 gives 0.8 and -0.2.
        const float a = x + (0.0f - v) / m, b = x + (1.0f - v) / m;
        // A negative multiplier swaps the two ends, hence min and max. The box is the overlap over
        // all values tied to the parameter: in the example 0 to 1 and -0.2 to 0.8 leave 0 to 0.8.
        lo[p] = std::max(lo[p], std::min(a, b));
        hi[p] = std::min(hi[p], std::max(a, b));
    }
    LTCX_Optimization_LSQ::LSQ_Limits l;
    // lo and hi are captured by copy because the function outlives this one. The box is constant,
    // so the current parameters go unused, and only as many bounds are copied as both sides hold.
    l.lm.box = [lo, hi](std::span<const float>, std::span<float> lower, std::span<float> upper) {
        std::copy(lo.begin(), lo.begin() + std::ptrdiff_t(std::min(lo.size(), lower.size())), lower.begin());
        std::copy(hi.begin(), hi.begin() + std::ptrdiff_t(std::min(hi.size(), upper.size())), upper.begin());
    };
    return l;
}

}  // namespace

// Fits the free parameters, carries their shifts over to the values tied to them and writes the
// profile and the refined input. The refined files are reached only when the fit itself succeeded;
// the failures before that leave through End(false).
void Run::Run_Refinement() {
    STACK_INPUT& in = job.input;
    Calc_Settings& c = job.calc;
    // A probability that cannot move without breaking its row's sum holds
    // the fit where it starts: said, and no fit (the tolerance test called
    // such a run converged, its Chi2 59.6 where the fit with the row's
    // other probability following gave 1.04).
    if (const std::string why = Row_Sum_Moved(job); !why.empty()) {
        Both(" => " + why);
        Both(" => The refinement failed: nothing was fitted");
        End(false);
    }
    out << " => Start Levenberg-Marquardt refinement\n";
    const int n_free = job.tables.n_free;
    // The parameters at the start of the fit; free_value must hold at least n_free entries.
    job.refine.x_last.assign(in.free_value.begin(), in.free_value.begin() + n_free);
    LTCX_Optimization_LSQ::LSQ_Module_State lsq;
    float chi2 = 0.0f;
    std::string info;
    // Adapts MODEL_FUNCTION to the signature the fit expects. The job is captured by reference, so
    // each evaluation works on, and may change, the same job.
    const LTCX_Optimization_LSQ::Lmdif_Function<float> model = [&](int m, int n, std::span<const float> x,
                                                                   std::span<float> fvec, int& iflag) {
        MODEL_FUNCTION(job, m, n, x, fvec, iflag);
    };
    // Kept because LM_DIF may raise maxfun in place; the comparison after the fit shows whether it
    // did.
    const int asked = c.lsq_conditions.maxfun;
    LTCX_Optimization_LSQ::LSQ_Limits limits = Domain_Limits(job);
    LTCX_Optimization_LSQ::LM_DIF(lsq, model, job.data.observed_pattern.npts, c.lsq_conditions, c.lsq_state,
                                  {chi2, info}, nullptr, &limits);
    // A count below five calls per free parameter is raised by the fit:
    // said, with the count it took.
    if (c.lsq_conditions.maxfun != asked)
        Both(" => MAXFUN " + std::to_string(asked) + " is below 5 times the " + std::to_string(n_free) +
             " free parameters: the fit was allowed " + std::to_string(c.lsq_conditions.maxfun) + " function calls");
    LTCX_Optimization_LSQ::Info_LSQ_LM_VS(lsq, chi2, out, c.lsq_conditions, c.lsq_state);
    LTCX_Optimization_LSQ::Info_LSQ_LM_VS(lsq, chi2, listing->Stream(), c.lsq_conditions, c.lsq_state);
    // Tested before the fit's own verdict, so that a model that could not be calculated is
    // reported as such and not as a poor fit.
    if (job.refine.evaluation_failed) {
        Both(" => The refinement was stopped: the model could not be calculated");
        End(false);
    }
    out << " => " << Trim(info) << '\n';
    // A fit that failed (a parameter without effect, a start no step
    // improved) writes no refined file.
    if (c.lsq_conditions.failed) {
        Both(" => The refinement failed: " + Trim(info));
        End(false);
    }
    // Each refined value moves by its multiplier times the shift of its parameter. If the
    // parameter goes from 0.30 to 0.35, a value 0.70 with multiplier -1 becomes 0.65. This relies
    // on free_value still holding the starting values.
    for (int k = 0; k < in.n_refined; ++k) {
        const int p = in.ref_number[std::size_t(k)] - 1;
        const float shift = c.lsq_state.pv[std::size_t(p)] - in.free_value[std::size_t(p)];
        in.ref_value[std::size_t(k)] += in.ref_multiplier[std::size_t(k)] * shift;
    }
    // Must come before the files are written, since they are made from the job.
    APPLY_REFINED_VALUES(job, in.ref_value);
    bool ok = true;
    const std::string name = Output_Name(".prf", ok);
    if (job.run_ok) {
        out << " => Writing the PRF file: " << name << '\n';
        // A streak fit gives one profile block per streak, its own points.
        const auto write_prf = [&](std::ostream& f) {
            const auto& all = job.data.observed_pattern;
            if (!job.data.exp_streak) return WRITE_STACK_PRF(job, f, all);
            for (int g = 0; g < c.n_streaks; ++g) {
                // Turns the starts counted from 1 into a range from 0 that excludes its end: for
                // streaks of 100 and 50 points, 0 to 100 and 100 to 150. The last streak ends at
                // npts, because the closing entry of streak_start is not a next start.
                const int first = c.streak_start[std::size_t(g)] - 1;
                const int last = g + 1 == c.n_streaks ? all.npts : c.streak_start[std::size_t(g) + 1] - 1;
                LTCX_Diffraction_Patterns::Diffraction_Pattern one;
                one.title = all.title;
                one.npts = std::max(last - first, 0);
                // Cuts one streak's points out of a joined column. A column shorter than the
                // pattern is filled up with zeros, so all the columns of the block have the same
                // length.
                auto part = [&](const std::vector<float>& v) {
                    std::vector<float> out;
                    for (int i = first; i < last; ++i) out.push_back(std::size_t(i) < v.size() ? v[std::size_t(i)] : 0.0f);
                    return out;
                };
                one.x = part(all.x), one.y = part(all.y), one.ycalc = part(all.ycalc), one.bgr = part(all.bgr);
                // The minimum is taken anew from this streak's points, as the block is written
                // like a pattern of its own.
                one.y_min = one.y.empty() ? 0.0f : *std::min_element(one.y.begin(), one.y.end());
                WRITE_STACK_PRF(job, f, one);
            }
        };
        if (!Write_File(name, write_prf)) job.run_ok = false;
        std::string code = job.job_code;
        if (const std::size_t at = code.find("_new"); at != std::string::npos) code.erase(at);
        const std::string stvx = Trim(code) + "_new.stvx";
        // An input of this name is kept as .old before the refined file
        // replaces it.
        std::error_code ec;
        // Compares the files themselves, so another spelling of the same path is recognised. If
        // the refined file does not exist yet, the call gives false and there is nothing to keep.
        if (std::filesystem::equivalent(LTCX_Files::To_Path(stvx), LTCX_Files::To_Path(job.input_file), ec)) {
            std::string error;
            // When the old input cannot be kept, the run ends here, before anything is written
            // over it.
            if (!LTCX_Files::Keep_Previous(LTCX_Files::To_Path(job.input_file), error)) {
                Both(" => ERROR: the input file cannot be kept as " + job.input_file + ".old: " + error);
                End(false);
            }
            out << " => The input file is kept as " << job.input_file << ".old\n";
        }
        out << " => Writing the STVX file: " << stvx << '\n';
        if (!Write_File(stvx, [&](std::ostream& f) { WRITE_INPUT_FILE(job, f); })) job.run_ok = false;
    } else {
        out << " => The output file .prf cannot be created\n";
        out << " => The output file .stvx cannot be created\n";
    }
}

// Runs the job from the file name to the end line. The order matters: the input decides the output
// names, the observed data may set the grid, and the engine's set-up must be complete before a
// simulation or fit starts.
int Run::Steps(std::span<const std::string> args) {
    STACK_MODEL& m = job.model;
    m.pi = 3.141592653589793, m.pi2 = 6.283185307179586;
    m.deg2rad = 0.017453292519943295, m.rad2deg = 57.29577951308232;
    job.run_ok = true;
    job.sfc_path = Sfc_Path();
    const bool given = !args.empty();
    if (given) job.input_file = args[0];
    WRITE_BANNER(out);

    // A CIF file becomes a template input file; nothing is calculated.
    const std::string ext = LTCX_String_Utilities::File_Extension(job.input_file);
    // Only a name given on the command line takes this path; a name typed at the prompt is asked
    // for later and is treated as an input file.
    if (given && ext == ".cif") {
        int n_layers = 0;
        float thickness = 0.0f;
        // The count is tested first, so args[1] and args[2] are read only when they exist.
        if (args.size() < 3 || !Read_List(args[1], n_layers) || !Read_List(args[2], thickness)) {
            out << Usage << '\n';
            return 2;
        }
        if (!CIF_TO_INPUT_TEMPLATE(job, job.input_file, n_layers, thickness)) return 1;
        out << " => Structure input file is read: " << job.input_file << '\n';
        // Needed before writing, so that the template is made from a job whose model matches the
        // structure just read.
        TRANSFER_INPUT_TO_MODEL(job);
        const std::string name = LTCX_String_Utilities::Without_Extension(job.input_file) + ".stvx";
        if (Write_File(name, [&](std::ostream& f) { WRITE_INPUT_FILE(job, f); }))
            out << " => Strativ input file is written: " << name << '\n';
        Stop(0);
    }
    if (!given) {
        out << " => Enter the complete name of the structure input file: " << std::flush;
        std::string line;
        // End of input and a blank line are treated alike. There is no listing yet, so Stop only
        // sets the exit code.
        if (!LTCX_Lines::Get_Line(*MC::Console().in, line) || Trim(line).empty()) {
            out << "\n => No input file given\n";
            Stop(1);
        }
        job.input_file = std::string(LTCX_Text::Stripped(line));
    }

    // Started once the file name is known; CIF conversion and the prompt lie outside the reported
    // time.
    t_start = std::clock();
    std::error_code ec;
    // Checked before the input is read, so a wrong installation is reported before any output file
    // is created.
    if (!std::filesystem::is_regular_file(LTCX_Files::To_Path(job.sfc_path), ec)) {
        out << " => ERROR: the scattering factor file " << job.sfc_path << " does not exist";
        // Without KORVEL: where the data folder was looked for.
        const char* env = std::getenv("KORVEL");
        if (env == nullptr || Trim(env).empty())
            out << " in this folder, and " << LTCX_Process::Suite_Data_Places();
        out << " (KORVEL names the folder that holds it)\n";
        Stop(1);
    }
    // The code is the name less its own extension, so that x.300K.stvx and
    // x.10K.stvx keep their outputs apart.
    job.job_code = LTCX_String_Utilities::Without_Extension(job.input_file);
    // "_new" of a file this program wrote; a folder named so is no such mark.
    if (const std::size_t at = job.input_file.find("_new", File_Name_Start(job.input_file));
        at != std::string::npos && at < job.job_code.size())
        job.job_code.erase(at);

    // The result is only kept for now: the listing's name depends on replace_files, which belongs
    // to the job's settings, and errors are reported once the listing exists.
    const bool input_ok = READ_INPUT_FILE(job, job.input_file);

    std::string message;
    const bool named = job.calc.replace_files
                           ? GET_OUT_FILENAME(Output_Base(job), job.out_file, ".out", true)
                           : GET_OUT_FILENAME(Output_Base(job), job.out_file, ".out", false, &message);
    if (!named) {
        out << " => " << message << '\n';
        Stop(1);
    }
    // Removes the four characters of ".out"; Output_Name puts the other extensions on this stem.
    job.out_stem = job.out_file.substr(0, job.out_file.size() - 4);
    listing = std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(job.out_file));
    if (!*listing) {
        out << " => ERROR: the listing " << job.out_file << " cannot be created: " << listing->Error()
            << '\n';
        // Dropped before Stop, which would otherwise try to commit the listing that could not be
        // created and report it a second time.
        listing.reset();
        Stop(1);
    }
    WRITE_BANNER(listing->Stream());
    // A plain pointer into the stream this Run owns: it is valid only as long as the Run lives.
    job.listing = &listing->Stream();

    // A read error stops at once, without the end line and time. Input that was read but found
    // unusable goes through End(false) further down, after the transfer to the model.
    if (job.read_error) {
        out << " => ERROR in " << job.input_file << ": " << Trim(job.error_message) << '\n';
        Stop(1);
    }
    out << " => Structure input file read in\n";
    TRANSFER_INPUT_TO_MODEL(job);
    if (!input_ok) End(false);

    job.run_ok = READ_SFC_FILE(job);

    Refinement_State& rf = job.refine;
    // Sets the flags that tell the model which parts change during the fit, by the beginning of
    // each refined name. A name can set several: one that starts with "alpha" sets
    // refine_transitions, refine_alpha and refine_structure.
    for (int k = 0; k < job.input.n_refined; ++k) {
        const std::string& name = job.tables.ref_name[std::size_t(k)];
        auto starts = [&](std::string_view w) { return name.compare(0, w.size(), w) == 0; };
        if (starts("t") || starts("alpha")) rf.refine_transitions = 1;
        if (starts("cell")) rf.refine_cell = 1;
        if (starts("alpha")) rf.refine_alpha = 1;
        if (starts("num")) rf.refine_layers = 1;
        if (starts("Biso")) rf.refine_biso = 1;
        // Uncertainty factors and layer widths enter the set-up and the
        // spectrum, occupancies the spectrum: without these their changes
        // would never reach the pattern.
        if (starts("FW_") || starts("diameter_")) rf.refine_transitions = 1;
        if (starts("t") || starts("alpha") || starts("num") || starts("Biso") || starts("pos") ||
            starts("cell") || starts("Occ") || starts("FW_") || starts("diameter_"))
            rf.refine_structure = 1;
    }

    // Comes before the size check below, because reading the data may set n_points.
    if (job.calc.opt_mode != Simulation) Read_Observed();
    // The engine's spectra hold Max_Spectrum points.
    if (job.calc.n_points > Max_Spectrum) {
        Both(" => ERROR: the observed data have " + std::to_string(job.calc.n_points) + " points; at most " +
             std::to_string(Max_Spectrum) + " can be calculated");
        job.run_ok = false;
        End(false);
    }

    // -1 asks for the symmetry to be worked out from the model; any other number is taken as given
    // and checked by CHK_SYM.
    if (m.point_group_no == -1) {
        m.symmetry_given = false;
        m.point_group_no = GET_SYM(job, job.run_ok);
        if (!job.run_ok) End(false);
        out << " => Diffraction point symmetry is " << LTCX_Text::Fixed_Text(m.point_group, 12) << '\n';
        // The tolerance is printed as its inverse: 0.01 reads as one part in 100.
        if (m.point_group_no != 1)
            out << "    to within a tolerance of one part in "
                << Fmt_I(std::lround(1.0 / m.symm_tolerance), 6) << '\n';
    } else {
        m.symmetry_given = true;
        CHK_SYM(job, job.run_ok);
    }
    if (!job.run_ok) End(false);
    job.run_ok = GET_G(job);
    if (!job.run_ok) End(false);
    // Called only for random stacking, after GET_G has succeeded.
    if (m.random_stacking) {
        job.run_ok = GETLAY(job);
        if (!job.run_ok) End(false);
    }
    SET_RECIP_METRIC(job);
    INIT_TRANS_FACTORS(job);
    OPTIMZ(job, job.input_file, job.run_ok);
    if (!job.run_ok) End(false);
    // DUMP and the overlap check come before PRESCALE_POSITIONS, so both see the job as it was
    // before that step.
    DUMP(job, job.input_file, listing->Stream());
    CHECK_ATOM_OVERLAP(job);
    PRESCALE_POSITIONS(job);

    if (job.calc.opt_mode == Simulation)
        Run_Simulation();
    else if (job.calc.opt_mode == LMA)
        Run_Refinement();
    else
        out << " => Problems reading mode \n", job.run_ok = false;

    // The percentages are those left in the refinement state by the run above, the main phase
    // first and then one line per background pattern.
    if (job.input.n_bgr_patterns > 0) {
        Both(" => Percentage area of Main Phase: " + Fmt_F(rf.main_area_pct, 8, 3) + " %");
        for (int i = 0; i < job.input.n_bgr_patterns; ++i)
            Both("        \"       \"    of Phase #" + Fmt_I(i + 1, 2) + ": " +
                 Fmt_F(rf.bgr_area_pct[std::size_t(i)], 8, 3) + " %");
    }
    // Also reached after a simulation that returned with run_ok cleared; the file is then written,
    // and the end line still says abnormal.
    if (job.extras.kvw_seq) {
        bool ok = true;
        const std::string name = Output_Name(".kvw", ok);
        out << " => Writing KVW and VESTA files of code: " << job.job_code << '\n';
        Write_File(name, [&](std::ostream& f) { WRITE_STACK_KVW(job, f); });
    }
    // True says only that the steps were gone through; run_ok decides the exit code. End does not
    // return, so no value is needed after it.
    End(true);
}

}  // namespace

// The whole program as a function that gives its exit code. A caller may pass its own job, to
// preset values such as noise_seed and look at the results afterwards; without one, a job is made
// that lives until the return.
int STRATIV_MAIN(std::span<const std::string> all, Strativ_Job* given_job) {
    std::ostream& out = *MC::Console().out;
    constexpr LTCX_Command_Line::Program_Line program_line{
        .program = "strativ", .usage = Usage, .version = "strativ 0.1", .no_wait = true, .keywords = All_Keywords};
    const LTCX_Command_Line::Command_Line cmd =
        LTCX_Command_Line::Read_Command_Line(all, program_line, out, out);
    // Set before the early return, so that it also holds when the command line ends the program at
    // once.
    if (cmd.no_wait) MC::Console().no_wait = true;
    if (cmd.exit_code) return *cmd.exit_code;
    // At most a file name and the two numbers that go with a CIF file.
    if (cmd.words.size() > 3) {
        out << Usage << '\n';
        return 2;
    }
    std::unique_ptr<Strativ_Job> own;
    if (!given_job) own = std::make_unique<Strativ_Job>();
    Strativ_Job& job = given_job ? *given_job : *own;
    // A console the caller has already set is kept. This must come before the Run is built, since
    // its constructor takes the stream.
    if (!job.console) job.console = &out;
    Run run(job);
    try {
        return run.Main(cmd.words);
    } catch (const MC::Program_Finished& end) {
        return end.exit_code;
    }
}

}  // namespace Strativ
