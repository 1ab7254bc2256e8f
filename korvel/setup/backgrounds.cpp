// Steps 21 and 22 of the set-up: the additional background profiles and the
// initial background of every profile pattern.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "cycle/point_kernels.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/listing.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "state/fatal.hpp"
#include "state/free_numbers.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Lines::Data_Lines;

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// Read_Background_File looks up, reads and closes the channel by this constant, while its
// OPEN_RUN_FILE call passes 12 as a literal, so the two numbers have to change together.
constexpr int Background_Channel = 12;

// Global value k of pattern n.
float& Global(Job_State& job, int k, int n) { return job.globals.value[Pattern_Globals::Index(k, n)]; }

// Copies N consecutive global values of pattern n into an array for the kernels: first 14 with N =
// 12 gives values 14 to 25.
template <std::size_t N>
std::array<float, N> Globals_From(Job_State& job, int first, int n) {
    std::array<float, N> a{};
    for (std::size_t k = 0; k < N; ++k) a[k] = Global(job, first + int(k), n);
    return a;
}

// The throw is what keeps the [[noreturn]] promise: control leaves by exception even when
// STOP_WARNING comes back, so callers need no return after it.
[[noreturn]] void Stop_With(Job_State& job, const std::string& message, const std::string& stop) {
    WRITE_MESSAGE(job, message);
    STOP_WARNING(job, stop, true);
    throw Run_Stop(stop);
}

// Fills bk, one value per profile point, from the background file of pattern n. CONST_STEP selects
// the layout: 1 means a plain run of values over any number of lines, anything else means one line
// per point with a position and a value. A file that is too short or unreadable ends the run
// through Stop_With.
void Read_Background_File(Job_State& job, int n, std::span<float> bk) {
    OPEN_RUN_FILE(job, 12, n, 1);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
    Run_Channel* ch = job.run.files.Find(Background_Channel);
    Data_Lines r(job.run.files.In(Background_Channel), ch ? ch->Name() : std::string());
    // A decimal comma ("12 1,5") would split one value in two.
    r.Refuse_Decimal_Commas(true);
    // Its points enter the fit: a refinement that fails with them names it.
    if (ch) job.kvc_places.Note_Data_File(ch->Name());
    // The channel is closed here because Stop_With leaves by exception, and the close at the end
    // of the method would not be reached.
    const auto fail = [&](const std::string& what) {
        CLOSE_RUN_FILE(job, Background_Channel);
        Stop_With(job, " => " + what + r.Where(), " End of file *.BAC ");
    };
    if (!r.Skip()) fail("The background file ends before its first line");
    if (job.setup.pattern[std::size_t(n - 1)].CONST_STEP == 1) {
        // The values of each line are counted: when the file ends short, a
        // line that holds fewer than the lines before it is where the
        // values were lost (a line cut short), not the file's end.
        int line = 0, in_line = 0, per_line = 0, short_line = 0, short_count = 0;
        const auto line_done = [&] {
            if (line == 0) return;
            if (per_line == 0) per_line = in_line;
            else if (in_line < per_line && short_line == 0) short_line = line, short_count = in_line;
        };
        r.New_Read();
        for (float& v : bk) {
            const auto s = r.Next(v);
            if (s == Data_Lines::Status::end_of_file) {
                // The last line has had no successor to close its count, so it is closed here
                // before short_line is tested. A short line is reported only on this path; when
                // every point gets its value it does no harm.
                line_done();
                if (short_line != 0) {
                    CLOSE_RUN_FILE(job, Background_Channel);
                    Stop_With(job,
                              " => The background file ends before the last point: its line " +
                                  std::to_string(short_line) + " holds " + std::to_string(short_count) + " of the " +
                                  std::to_string(per_line) + " values of its lines (a line cut short) (" + r.File() +
                                  ", line " + std::to_string(short_line) + ")",
                              " End of file *.BAC ");
                }
                fail("The background file ends before the last point");
            }
            if (s == Data_Lines::Status::bad_number) fail("Error reading the background file: not a number");
            // Next hands out values without regard to line ends, so a change of line number is the
            // sign that the previous line is complete.
            if (r.Line_Number() != line) {
                line_done();
                line = r.Line_Number(), in_line = 0;
            }
            ++in_line;
        }
    } else {
        // Line i of values is point i: blank lines and comments hold no
        // point, and a file that ends early stops the run (its last points
        // would keep a background of 0).
        std::string line;
        std::size_t i = 0;
        // Reading stops as soon as bk is full, so lines after the last point are not looked at.
        while (i < bk.size() && r.Get(line)) {
            const std::string_view s = LTCX_Text::Trimmed(line);
            if (s.empty() || s.front() == '!') continue;
            float v[2];
            if (!Read_Free(s, std::span<float>(v, 2)))
                fail("Error reading the background file: two numbers expected");
            // A third value is the start of another point (a line end lost
            // joins two points): read as one it would shift every point after
            // it, and the file would end one short far below the damage.
            LTCX_Lines::Text_List words(s);
            std::string_view word;
            // A third word is accepted only as the start of a comment: "10.5 230 ! note" passes,
            // "10.5 230 10.6" stops the run.
            if (words.Next_Word(word) && words.Next_Word(word) && words.Next_Word(word) && word.front() != '!')
                fail("Error reading the background file: two numbers expected, the line holds more");
            // Points are matched by order alone: the position v[0] is read but not compared with
            // the profile, so the third line with values fills bk[2] whatever its position says.
            bk[i++] = v[1];
        }
        if (i < bk.size())
            fail("The background file ends after " + std::to_string(i) + " of the " + std::to_string(bk.size()) +
                 " points");
    }
    CLOSE_RUN_FILE(job, Background_Channel);
}

// Gathers the background points of pattern n from two places, positions from the pattern entry and
// heights from the global values, where point 1 sits in slot Bck_0. At most IBACP points are
// taken.
Background_Points Points_Of(Job_State& job, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    Background_Points pts;
    const int nb = std::min(p.Nba, IBACP);
    for (int j = 1; j <= nb; ++j) {
        pts.pos.push_back(p.Bkg_Pos[std::size_t(j - 1)]);
        pts.height.push_back(Global(job, Global_Slot::Bck_0 - 1 + j, n));
    }
    return pts;
}

// The point appended at the end of the range stays in the pattern's tables.
void Keep_Appended(Job_State& job, int n, const Background_Points& pts) {
    // The count before the append, which is also the zero-based index of the new point: with three
    // points and one appended, nb is 3 and the position goes to Bkg_Pos[3].
    const int nb = int(pts.pos.size()) - 1;
    Global(job, Global_Slot::Bck(nb), n) = pts.height.back();
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    if (nb < IBACP) p.Bkg_Pos[std::size_t(nb)] = pts.pos.back();
}

}  // namespace

// A code that is not blank decides the name alone: "glass" gives "glass.bac". With a blank code,
// data file "sample" and j = 2 give "sample_2.bac".
std::string Add_Back_File_Name(const std::string& code, const std::string& data_file, int j) {
    const std::string_view c = Trimmed(code);
    if (!c.empty()) return std::string(c) + ".bac";
    return std::string(Trimmed(data_file)) + "_" + std::to_string(j) + ".bac";
}

// Reads up to ten additional profiles of pattern n into the shared table t(i, j, n) and lists them
// with their coefficients and codes. INITIAL_BACKGROUND adds them to the background, so for a
// pattern that uses them this has to run first.
void READ_ADD_BACK_PROFILES(Job_State& job, int n) {
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const int m = std::clamp(p.Nadd_Back, 0, 10);
    Add_Back_Profiles& t = job.setup.add_back;
    // The table is laid out once, on the first call that finds it empty, and then serves all
    // patterns. NPTS and Nadd_Back of every pattern must therefore be final before that call, or a
    // later pattern could index past its share.
    if (t.value.empty()) {
        // Sized for this job's largest pattern and profile count.
        int maxp = 0, maxj = 0;
        for (int k = 1; k <= job.npatt; ++k) {
            maxp = std::max(maxp, job.setup.pattern[std::size_t(k - 1)].NPTS);
            maxj = std::max(maxj, job.patt.pattern[std::size_t(k - 1)].Nadd_Back);
        }
        t.max_points = std::max(maxp, 0);
        t.max_profiles = std::clamp(maxj, 0, 10);
        t.npatt = job.npatt;
        t.value.assign(std::size_t(t.max_points) * std::size_t(t.max_profiles) * std::size_t(t.npatt), 0.0f);
        job.run.ARRAY_MEMORY += std::int64_t(4) * std::int64_t(t.value.size());
    }
    const std::string data = std::string(Trimmed(job.shell.CODEFIL[std::size_t(n)]));
    std::vector<std::string> names;
    for (int j = 1; j <= m; ++j) {
        const std::string name = Add_Back_File_Name(p.Back_Profile_Codes[std::size_t(j - 1)], data, j);
        names.push_back(name);
        std::ifstream in(LTCX_Files::To_Path(name));
        if (!in) Stop_With(job, " Error opening the file: " + name, " Error opening additional background file: " + name);
        Data_Lines r(in, name);
        // With Ins equal to 10 six lines are skipped and each point has a line of its own, whose
        // second number is kept; a bad line is reported and the run goes on. Otherwise one line is
        // skipped, the values follow as a plain run, and the first failure stops the run.
        if (p.Ins == 10) {
            for (int k = 0; k < 6; ++k) r.Skip();
            std::string line;
            for (int i = 1; i <= npts; ++i) {
                float v[2];
                if (r.Get(line) && Read_Free(line, std::span<float>(v, 2)))
                    t(i, j, n) = v[1];
                else  // the point stays 0; the message names where the file failed it
                    WRITE_MESSAGE(job, " Read background has been nullified at point: " + Fmt_I(i, 6) + r.Where());
            }
        } else {
            r.Skip();
            r.New_Read();
            for (int i = 1; i <= npts; ++i)
                if (r.Next(t(i, j, n)) != Data_Lines::Status::ok) {
                    const std::string text = " Error reading background profile in the file: " + name;
                    Stop_With(job, text + r.Where(), text);
                }
        }
    }
    std::ostream& out = Setup_Listing::Out(job);
    out << "\n => Additional background profiles read : " << Fmt_I(m, 2) << '\n'
        << "    Coefficients of the linear combination and codes : \n";
    for (int j = 1; j <= m; ++j) out << Fmt_F(Global(job, Global_Slot::Bck_Profile(j), n), 12, 4);
    out << '\n';
    for (int j = 1; j <= m; ++j)
        out << Fmt_F(job.globals.code[Pattern_Globals::Index(Global_Slot::Bck_Profile(j), n)], 12, 4);
    out << "\n\n";
    for (int j = 1; j <= m; ++j)
        out << "    Background profile #" << j << " read from file: " << names[std::size_t(j - 1)] << '\n';
    out << " \n";
}

// Chooses the background from Nba and its sign, fills BK for pattern n, then adds the additional
// profiles on top. The order of the tests matters: the file flag counts only when none of the
// polynomial, cosine or Chebyshev cases has matched, and interpolation between points is what
// remains.
void INITIAL_BACKGROUND(Job_State& job, int n) {
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    const int npts = sp.NPTS;
    const std::span<float> x = Point_Column(job.work.point.TXV, n, npts);
    const std::span<float> bk = Point_Column(job.work.point.BK, n, npts);
    // Without points, or with columns of different length, BK is left as it is and no additional
    // profile is added.
    if (x.empty() || bk.size() != x.size()) return;
    const int nb = p.Nba;
    const bool negative = p.Nba_Sign < 0;
    if (nb == 0 || ((nb == 1 || nb == 3) && negative)) {
        // The kinds share one block of global values from 14 on: the polynomial takes 14 to 25,
        // the Debye terms 26 to 31 and 32 to 37, the cosine series 14 to 31 and the Chebyshev
        // series 14 to 37.
        Polynomial_Background(x, p.Bkpos, Globals_From<12>(job, 14, n), bk);
        if (nb == 1) Add_Debye_Terms(x, p.Lambda1, Globals_From<6>(job, 26, n), Globals_From<6>(job, 32, n), bk);
    } else if (nb == 4 && negative) {
        // For Uni equal to 1 the factor takes Thmax to 180: with Thmax 20000 it is 0.009. Other
        // patterns use their positions unscaled.
        Cosine_Background(x, p.Uni == 1 ? 180.0f / p.Thmax : 1.0f, Globals_From<18>(job, 14, n), bk);
    } else if (nb == 5 && negative) {
        Chebyshev_Background(x, p.Thmin, p.Thmax, Globals_From<24>(job, 14, n), bk);
    } else if (sp.BACK_FROM_FILE) {
        Read_Background_File(job, n, bk);
        // The copy is taken before the additional profiles are added below, so it holds the file's
        // values alone.
        job.setup.pattern[std::size_t(n - 1)].File_Background.assign(bk.begin(), bk.end());
    } else {
        Background_Points pts = Points_Of(job, n);
        const Pattern_Range range{p.Thmin, p.Step, p.Thmax, sp.CONST_STEP == 1};
        bool appended = false;
        if (negative) {
            std::array<float, IBACP_WORK> y2{};
            appended = Spline_Background(x, range, pts, y2, bk);
        } else {
            appended = Linear_Background(x, range, pts, bk);
        }
        if (appended) Keep_Appended(job, n, pts);
    }
    if (p.MORE == 2 || p.MORE == 3) {
        const Add_Back_Profiles& t = job.setup.add_back;
        // Both counts are held to the dimensions the table was laid out with, so the index stays
        // inside it.
        const int m = std::min(std::clamp(p.Nadd_Back, 0, 10), t.max_profiles);
        const int np = std::min(npts, t.max_points);
        for (int j = 1; j <= m; ++j) {
            const float a = Global(job, Global_Slot::Bck_Profile(j), n);
            for (int i = 1; i <= np; ++i) bk[std::size_t(i - 1)] += a * t(i, j, n);
        }
    }
}

}  // namespace Korvel
