// WRITE_OUT: the run set-up driver, with the data-file, title and
// run-condition lines of each pattern and its numerical-profile and
// correction files.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "codes/codes.hpp"
#include "cycle/point_kernels.hpp"
#include "data/data.hpp"
#include "math/data_lines.hpp"
#include "formats/element_tables.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/number_text.hpp"
#include "math/profile_finger.hpp"
#include "resolution/resolution.hpp"
#include "setup/listing.hpp"
#include "setup/option_texts.hpp"
#include "setup/setup.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/structure_factors.hpp"

namespace Korvel {

using LTCX_Lines::Data_Lines;

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// These numbers find and close the streams. The openings below pass 20 and 21 to OPEN_RUN_FILE
// instead, so the two sets are not interchangeable.
constexpr int Profile_Channel = 24, Correction_Channel = 25;
// The largest factor of an intensity-correction table: a relative
// correction, never millions of times the intensity.
constexpr float Max_Correction_Factor = 1.0e6f;

using Setup_Listing::Both;
using Setup_Listing::Both_Lines;
using Setup_Listing::Out;
using Setup_Listing::Out_Lines;
using Setup_Listing::Sum;

// Reads the failure state kept in job.run rather than a return value, so it has to be called
// directly after each OPEN_RUN_FILE, before anything asks for the stream.
void Stop_On_Open_Error(Job_State& job) {
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

// Gives an empty name when the channel is not found, so callers can build their messages without
// testing for null first.
std::string Channel_Name(Job_State& job, int channel) {
    Run_Channel* c = job.run.files.Find(channel);
    return c ? c->Name() : std::string();
}

// The job.shell arrays are indexed by the pattern number itself, while the pattern vectors of
// job.patt and job.setup use n - 1. Mixing the two picks the neighbouring pattern's entry.
bool Integrated(const Job_State& job, int n) { return job.shell.INTEGRATED_DATA[std::size_t(n)]; }

// A failed read of an auxiliary file: closes it and stops with the file and line.
[[noreturn]] void Stop_Reading(Job_State& job, int channel, const std::string& what, const Data_Lines& r,
                               Data_Lines::Status s) {
    // The text is completed, position included, before the channel is closed, because the reader r
    // works on that channel's stream.
    const std::string text = what + (s == Data_Lines::Status::end_of_file ? ": the file ends early" : ": not a number") +
                             r.Where();
    CLOSE_RUN_FILE(job, channel);
    STOP_WARNING(job, text, true);
    throw Run_Stop(text);   // STOP_WARNING with the stop flag does not return
}

}  // namespace

// A title that begins with exactly "COMM" loses those four letters: "COMM Quartz" is listed from
// the text after them. The test is case-sensitive, so "Comm Quartz" is kept whole. A title shorter
// than four characters is simply compared as it is and fails the test.
std::string Title_Line(const std::string& title) {
    const std::string_view t = title;
    if (t.substr(0, 4) == "COMM") return " => Title:" + std::string(LTCX_Text::Trimmed(t.substr(std::min<std::size_t>(4, t.size()))));
    return " => Title:" + std::string(Trimmed(t));
}

void WRITE_DATA_FILE_LINES(Job_State& job) {
    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        std::string name = std::string(Trimmed(job.shell.CODEFIL[std::size_t(n)])) +
                           std::string(Trimmed(job.shell.DATA_EXT[std::size_t(n)]));
        if (name.empty()) name = " ";
        // The lead-in takes 19 of the 39 padded columns, so names of up to 20 characters keep the
        // contribution column aligned from pattern to pattern.
        std::string line = " => DAT file code: " + name;
        // The contribution text starts at column 40; a longer name pushes it
        // on rather than losing its end.
        line = LTCX_Text::Padded_Text(line, 39) + " -> Relative contribution:" +
               Fmt_F(job.setup.pattern[std::size_t(n - 1)].Relative_Contribution, 7, 4);
        Both(job, std::string(Trimmed(line)));
    }
}

void WRITE_TITLE_LINE(Job_State& job) { Sum(job, Title_Line(job.kvc.Title)); }

// Fills the one job-wide numerical profile table from the file opened for pattern n. The file
// holds the point and angle counts, then the angles, then one record per point. A failure closes
// the channel before the run stops.
void READ_NUMERICAL_PROFILE(Job_State& job, int n) {
    OPEN_RUN_FILE(job, 20, n, 1);
    Stop_On_Open_Error(job);
    Data_Lines r(job.run.files.In(Profile_Channel), Channel_Name(job, Profile_Channel));
    const std::string what = " => Error reading the numerical profile file";
    Numerical_Profiles& p = job.setup.profiles;
    // The whole table is cleared first, so a shorter file leaves no values of an earlier one
    // behind. It also means that a second call replaces the first table instead of adding to it.
    p = Numerical_Profiles{};
    if (!r.Skip()) Stop_Reading(job, Profile_Channel, what, r, Data_Lines::Status::end_of_file);
    int np = 0, nc = 0;
    r.New_Read();
    if (auto s = r.Next(np); s != Data_Lines::Status::ok) Stop_Reading(job, Profile_Channel, what, r, s);
    if (auto s = r.Next(nc); s != Data_Lines::Status::ok) Stop_Reading(job, Profile_Channel, what, r, s);
    // The column count bounds the writes to NP_ANGLES and to the shape arrays, so it is checked
    // before the first angle is stored.
    if (nc < 0 || nc > INPR) {
        CLOSE_RUN_FILE(job, Profile_Channel);
        STOP_WARNING(job, " => Too many columns in numerical profile! (at most " + std::to_string(INPR) + ")" + r.Where(),
                     true);
    }
    // The shape is taken between neighbouring abscissae and angles, found by
    // bisection: a table whose abscissae or angles do not ascend has no
    // shape between them.
    const auto ascending = [&](const char* which, float before, float at) {
        // Equal neighbours pass and a falling value stops the run: after 0.5, another 0.5 is
        // accepted and 0.4 is refused.
        if (!(at < before)) return;
        CLOSE_RUN_FILE(job, Profile_Channel);
        STOP_WARNING(job, std::string(" => The ") + which + " of the numerical profile must ascend" + r.Where(), true);
    };
    // There is no New_Read here: the angles continue the read that began with the two counts.
    for (int j = 0; j < nc; ++j) {
        if (auto s = r.Next(p.NP_ANGLES[std::size_t(j)]); s != Data_Lines::Status::ok)
            Stop_Reading(job, Profile_Channel, what, r, s);
        if (j > 0) ascending("angles", p.NP_ANGLES[std::size_t(j - 1)], p.NP_ANGLES[std::size_t(j)]);
    }
    // Checked before the first abscissa is stored, since np bounds the writes to NP_X and the
    // shape rows. A negative np passes, makes the loop below run zero times and is stored as 0
    // points.
    if (np > NPR) {
        CLOSE_RUN_FILE(job, Profile_Channel);
        STOP_WARNING(job, " => Too many points in numerical profile!", true);
    }
    for (int i = 0; i < np; ++i) {
        r.New_Read();
        if (auto s = r.Next(p.NP_X[std::size_t(i)]); s != Data_Lines::Status::ok)
            Stop_Reading(job, Profile_Channel, what, r, s);
        if (i > 0) ascending("abscissae", p.NP_X[std::size_t(i - 1)], p.NP_X[std::size_t(i)]);
        // Each angle contributes two numbers, one for Shape and one for Shape_Pair2, so a record
        // has 1 + 2*nc values. With nc = 2 that is the abscissa, then a pair for the first angle,
        // then a pair for the second: five numbers.
        for (int j = 0; j < nc; ++j) {
            auto s = r.Next(p.Shape[std::size_t(j)][std::size_t(i)]);
            if (s == Data_Lines::Status::ok) s = r.Next(p.Shape_Pair2[std::size_t(j)][std::size_t(i)]);
            if (s != Data_Lines::Status::ok) Stop_Reading(job, Profile_Channel, what, r, s);
        }
    }
    // The counts are stored last, when every value they cover has been read.
    p.NP_NPTS = std::max(np, 0);
    p.NP_NANG = nc;
    CLOSE_RUN_FILE(job, Profile_Channel);
}

// Fills the correction table of pattern n in one of two layouts, chosen by the pattern's Cor: 1 is
// a list of angle and factor pairs that ends with the file, 2 is a three-value header followed by
// coefficients. Another value of Cor reads no table values and just closes the file again.
void READ_CORRECTION_FILE(Job_State& job, int n) {
    OPEN_RUN_FILE(job, 21, n, 1);
    Stop_On_Open_Error(job);
    Data_Lines r(job.run.files.In(Correction_Channel), Channel_Name(job, Correction_Channel));
    // Its factors enter the fit: a refinement that fails with them names it.
    job.kvc_places.Note_Data_File(Channel_Name(job, Correction_Channel));
    const std::string what = " => Error reading the intensity-correction file";
    Correction_Table& c = job.setup.correction[std::size_t(n - 1)];
    const int icorr = job.patt.pattern[std::size_t(n - 1)].Cor;
    r.Skip();
    if (icorr == 1) {
        // The count starts at 0 and grows by one after a pair has passed both checks, so it never
        // covers a refused pair. At most NPRC pairs are taken.
        c.NUM_CORR_COEF() = 0;
        for (int i = 1; i <= NPRC; ++i) {
            r.New_Read();
            float a = 0.0f, b = 0.0f;
            auto s = r.Next(a);
            // The end of the file is the normal end of the list when it comes in place of an
            // angle. After an angle has been read, a missing factor is an error, which is why b is
            // tested separately.
            if (s == Data_Lines::Status::end_of_file) break;
            if (s == Data_Lines::Status::ok) s = r.Next(b);
            if (s != Data_Lines::Status::ok) Stop_Reading(job, Correction_Channel, what, r, s);
            // A factor multiplies the intensities computed at its angle: one
            // of 0 or below, or beyond any relative correction, is a value
            // no instrument gives, and the fit would fail far from here.
            if (!(b > 0.0f && b <= Max_Correction_Factor)) {
                CLOSE_RUN_FILE(job, Correction_Channel);
                STOP_WARNING(job,
                             " => The factor " + LTCX_String_Utilities::Whole_Real_Text(b) +
                                 " of the intensity-correction file is no correction: it must be above 0 and at most " +
                                 "1000000" + r.Where(),
                             true);
            }
            // The factor is taken between neighbouring angles of the table.
            if (i > 1 && a < c.CORR_SIGMA(i - 1)) {
                CLOSE_RUN_FILE(job, Correction_Channel);
                STOP_WARNING(job, " => The angles of the intensity-correction file must ascend" + r.Where(), true);
            }
            c.CORR_SIGMA(i) = a;
            c.CORR_COEF(i) = b;
            ++c.NUM_CORR_COEF();
        }
    } else if (icorr == 2) {
        r.New_Read();
        for (int k = 0; k < 3; ++k)
            if (auto s = r.Next(c.Header[std::size_t(k)]); s != Data_Lines::Status::ok)
                Stop_Reading(job, Correction_Channel, what, r, s);
        // The count is taken after the header has been read and is checked before any coefficient
        // is stored, because it bounds the 1-based writes below.
        const int m = c.NUM_CORR_COEF();
        if (m < 0 || m > NPRC) {
            CLOSE_RUN_FILE(job, Correction_Channel);
            STOP_WARNING(job, " => Too many coefficients in the intensity-correction file! (at most " +
                                  std::to_string(NPRC) + ")" + r.Where(),
                         true);
        }
        // Function 1 has a plain run of m coefficients, all taken in one read.
        if (c.CORR_FUNCTION() == 1) {
            r.New_Read();
            for (int i = 1; i <= m; ++i)
                if (auto s = r.Next(c.CORR_COEF(i)); s != Data_Lines::Status::ok)
                    Stop_Reading(job, Correction_Channel, what, r, s);
        } else if (c.CORR_FUNCTION() == 2) {
            // Function 2 has pairs in the order coefficient, then sigma. This is the reverse of
            // the Cor 1 layout, where the value for CORR_SIGMA comes first.
            r.Skip();
            r.New_Read();
            for (int i = 1; i <= m; ++i) {
                auto s = r.Next(c.CORR_COEF(i));
                if (s == Data_Lines::Status::ok) s = r.Next(c.CORR_SIGMA(i));
                if (s != Data_Lines::Status::ok) Stop_Reading(job, Correction_Channel, what, r, s);
            }
        }
    }
    CLOSE_RUN_FILE(job, Correction_Channel);
}

// Lists the conditions of pattern n and, on the way, sets Xray and BACK_FROM_FILE in its set-up
// entry. Xray is only ever raised to 1 here, so the entry must have been reset beforehand, as
// WRITE_OUT does. Single-crystal runs leave after the data-kind lines and integrated data after
// the weighting lines.
void WRITE_RUN_CONDITIONS(Job_State& job, int n) {
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    const bool integrated = Integrated(job, n);
    const int icryg = job.kvc.Cry;
    // The sign works in opposite ways: Nba 1 means a file when its sign is positive, Nba 2 or 3
    // when it is negative. For example, Nba 2 with a negative sign sets the flag, while Nba 2 with
    // a positive sign is listed further down as interpolation between 2 points.
    sp.BACK_FROM_FILE = (p.Nba == 1 && p.Nba_Sign > 0) || ((p.Nba == 2 || p.Nba == 3) && p.Nba_Sign < 0);

    Both(job, "");
    Both(job, " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:" + Fmt_I(n, 3));
    Both(job, "");
    // Pattern calculations (Job 2 and 3) match none of these branches; their lines follow below,
    // after the single-crystal return.
    if (p.Job == 0) {
        sp.Xray = 1;
        Both(job, icryg != 0 || integrated
                      ? " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"
                      : " => Global Refinement of X-ray powder diffraction data");
        if (p.Uni == 2) Both(job, " => Energy Dispersive X-ray data");
    } else if (p.Job == 1 || p.Job == -1) {
        Both(job, icryg != 0 || integrated
                      ? " => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"
                      : " => Global Refinement of neutron powder data ");
        if (p.Job < 0) Both(job, " => Neutron Time-Of-Flight data");
    } else if (p.Job == 4 || p.Job == -4) {
        Both(job, icryg != 0 ? " => Refinement/Calculation of Electron Diffraction integrated intensity data"
                             : " => Global Refinement of Electron diffraction data ");
        if (p.Job < 0) Both(job, " => Calculation of Electron Diffraction structure factors");
    }
    if (p.Cor != 0) Both(job, " => Intensities corrections in file *.cor");
    // With Cry not 0 nothing below applies, neither the geometry and weighting lines nor the check
    // of the Job value.
    if (icryg != 0) return;

    if (p.Job == 2) {
        Out(job, " => Pattern calculation, X-ray");
        sp.Xray = 1;
    }
    // Tested after both places that can set Xray, Job 0 above and Job 2 just before, so calculated
    // X-ray patterns get the geometry lines too.
    if (sp.Xray == 1) Both_Lines(job, Geometry_Text(p.Ilo));
    Both_Lines(job, Abscissa_Text(p.Uni));
    if (std::abs(p.Job) == 3) Out(job, " => Pattern calculation, Neutrons");
    // -2 names no kind of data: X-ray factors with the neutrons' Lorentz
    // factor and time-of-flight sign would be a pattern of no instrument.
    if (std::abs(p.Job) > 4 || p.Job == -2) {
        // The place of the value is written first, because the stop that follows does not return.
        // A Job of 5 ends here, while -3 passes as a neutron calculation.
        WRITE_KVC_PLACE(job, Kvc_Item::Job, n, 0, "Job");
        STOP_WARNING(job, " Invalid JOBTYP ", true);
    }
    Out(job, Title_Line(job.kvc.Title));
    Out(job, "");
    Out(job, " => Number of phases: " + Fmt_I(job.kvc.Nph, 4));
    Out(job, " => Number of excluded regions: " + Fmt_I(p.Nex, 4));
    Out(job, " => Number of scattering factors supplied: " + Fmt_I(std::abs(p.Nsc), 4));
    Out_Lines(job, Orientation_Text(p.Nor));

    const auto& w = p.Wght;   // a, b, c, d, e, f
    // The scheme number is shared by both kinds of data, but its meaning is not: Iwg 2 is unit
    // weights for a powder profile and modified variance weights for integrated intensities.
    // Values other than 1, 2 and 3 are listed as conventional weights.
    switch (p.Iwg) {
        case 1:
            Out(job, integrated ? " => Same weights for all reflections will be applied, using average variance"
                                : " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )");
            break;
        case 2:
            Out(job, integrated ? " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)"
                                : " => Unit weights will be applied");
            break;
        case 3:
            if (!integrated) {
                Out(job, " => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]");
                Out(job, "    with P = f*max(0,yobs)+(1-f)*ycal");
                Out(job, "");
                Out(job, "    User=gigen weighting coefficients:   a        b        d        f");
                // The powder formula has no c or e, so entries 2 and 4 of the six weights are left
                // out. The integrated form prints all six.
                Out(job, "    WGHT                            " + Fmt_F(w[0], 9, 4) + Fmt_F(w[1], 9, 4) + Fmt_F(w[3], 9, 4) +
                             Fmt_F(w[5], 9, 4));
            } else {
                Out(job, " => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + e*sin(theta)/Lambda ]");
                Out(job, "    with P = f*max(0,Fo^2)+(1-f)*Fc^2");
                Out(job, "    q=exp[c*(sin(theta)/lambda)^2] if c is positive");
                Out(job, "    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative");
                Out(job, "");
                Out(job, "    User=gigen weighting coefficients:   a        b        c        d        e        f");
                std::string l = "    WGHT                            ";
                for (float v : w) l += Fmt_F(v, 9, 4);
                Out(job, l);
            }
            break;
        default: Out(job, " => Conventional weights: w=1.0/Variance(yobs)");
    }
    // The asymmetry, background and peak-shape lines describe a powder profile, which integrated
    // intensities do not have.
    if (integrated) return;

    Out(job, Asymmetry_Text());
    if (p.Nba >= 2 && p.Nba_Sign > 0)
        Out(job, " => Background linearly interpolated between the " + Fmt_I(p.Nba, 4) + " points given");
    else
        Out_Lines(job, Background_Text(p.Nba, p.Nba_Sign));
    Both(job, " => The " + LTCX_Format::Fmt_I_Wide(p.Npr, 4) + "th default profile function was selected");
    // Passed to Profile_Text, which reports through it whether the chosen shape needs the
    // integration tables.
    bool needs_tables = false;
    Out_Lines(job, Profile_Text(p.Npr, p.Uni, needs_tables));
    // The ready test keeps a second pattern with such a shape from building the tables again.
    if (needs_tables && !LTCX_PowderProfiles_Finger::GL_Tables_Ready()) LTCX_PowderProfiles_Finger::Init_Prof_Val();
}

// Runs the set-up in a fixed order: clear what an earlier job left, load the element tables, set
// the codes, then list and read pattern by pattern and phase by phase, and finally set the codes
// again, check and release the tables. Most steps talk to each other through job alone, so moving
// one changes what the later ones find. It returns early when either setting of the codes leaves
// an error.
void WRITE_OUT(Job_State& job) {
    const int npatt = job.dims.NumPATT;
    for (Setup_Pattern& sp : job.setup.pattern) {
        // The sample temperature is carried across the reset; every other field of the entry
        // returns to its default.
        const float t = sp.SAMPLE_TEMP;
        sp = Setup_Pattern{};
        sp.SAMPLE_TEMP = t;
    }
    // The additional profiles are sized again for this job.
    job.run.ARRAY_MEMORY -= std::int64_t(4) * std::int64_t(job.setup.add_back.value.size());
    job.setup.add_back = Add_Back_Profiles{};
    job.setup.Refined_Atom_Params.fill(0);
    // Counted again by this job's reflection readers.
    std::fill(job.data.nref.begin(), job.data.nref.end(), 0);
    // Nothing of an earlier job's cell limits or histograms is carried over.
    job.setup.user_cell_limits = {};
    for (Laue_Histogram& h : job.setup.histogram) h = Laue_Histogram{};
    job.setup.phase = {};   // the phase steps convert the tables READ_KVC just filled, once
    job.setup.Mdom_Open = false;
    // A fixed-scale profile-matching phase of an earlier job in the process
    // cleared the convergence test for that job only.
    job.cycle.CONV_TEST = true;

    // 1-2
    LTCX_Element_Tables::Set_Element_Table();
    LTCX_Element_Tables::Set_Anomalous_Table();
    LTCX_Element_Tables::Set_Xray_Form_Table();
    LTCX_Element_Tables::Set_Magnetic_Form_Tables();
    // First of two calls; the second comes after the phases have been set up. Each is followed by
    // a test of FindFMT_State.code, where a value above 0 means that the codes were refused.
    SET_PARAMETER_CODES(job);
    // A code refused: its two report lines are the run's message; the data
    // reading would clear them.
    if (LTCX_String_Utilities::FindFMT_State.code > 0) return;
    RESTORE_CODES(job);

    // 3-5
    WRITE_DATA_FILE_LINES(job);
    WRITE_TITLE_LINE(job);
    // The profile table belongs to the job, not to a pattern, so one file serves all. If patterns
    // 2 and 3 both use a numerical shape, the file is opened for pattern 2 and pattern 3 shares
    // its table.
    bool profile_read = false;
    for (int n = 1; n <= npatt; ++n) {
        const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
        if (Profile_Of(p.Npr).shape == Peak_Shape::Numerical && !profile_read) {
            READ_NUMERICAL_PROFILE(job, n);
            profile_read = true;
        }
        // The job line asked for the file: a refusal of it names that line.
        if (p.Cor != 0)
            With_Kvc_Places(job, {{Kvc_Item::Job, n, 0, "Cor, a file of intensity corrections"}},
                            [&] { READ_CORRECTION_FILE(job, n); });
        WRITE_RUN_CONDITIONS(job, n);
    }

    // 6-8
    if (job.kvc.Cry == 2) {
        WRITE_MONTECARLO_LINE(job);
        // A search needs something to vary. The place of Nre is written before the stop, which
        // ends the run.
        if (job.kvc.Nre == 0) {
            WRITE_KVC_PLACE(job, Kvc_Item::Job, 0, 0, "Nre");
            STOP_WARNING(job, "Montecarlo search for 0 parameters???", true);
        }
    }
    if (job.kvc.NLI > 0) WRITE_LINEAR_RESTRAINTS(job);
    if (job.kvc.Cry == 3) {
        WRITE_ANNEALING_LINE(job);
        if (job.kvc.Nre == 0) {
            WRITE_KVC_PLACE(job, Kvc_Item::Job, 0, 0, "Nre");
            STOP_WARNING(job, "Simulated Annealing for 0 parameters???", true);
        }
    }

    // 9-10
    if (job.kvc.Sym > 0) {
        // Opened without a pattern number, as one file for the whole run. When Sym is 1 it stays
        // open through the rest of the set-up and is closed near the end.
        OPEN_RUN_FILE(job, 3, 0, 1);
        Stop_On_Open_Error(job);
    }
    if (job.kvc.Rpa > 0) {
        OPEN_RUN_FILE(job, 4, 0, 1);
        Stop_On_Open_Error(job);
    }
    WRITE_IO_OPTIONS_HEADER(job);

    // 11-18
    for (int n = 1; n <= npatt; ++n) WRITE_OUTPUT_OPTIONS(job, n);
    for (int n = 1; n <= npatt; ++n) WRITE_DATA_FORMAT(job, n);
    bool calculation = false;
    // One calculated pattern is enough to mark the run. The sign is dropped, so Job 2, 3 and -3
    // count as calculations, while 0, 1, -1, 4 and -4 do not.
    for (int n = 1; n <= npatt; ++n) {
        const int j = std::abs(job.patt.pattern[std::size_t(n - 1)].Job);
        calculation = calculation || (j != 0 && j != 1 && j != 4);
    }
    // Set before WRITE_CYCLES so that the listing sees the forced value. With patterns of Job 0
    // and Job 2 together, the whole run gets a single cycle.
    if (npatt >= 1 && (job.kvc.Cry >= 2 || calculation)) job.kvc.NCY = 1;
    WRITE_CYCLES(job);
    for (int n = 1; n <= npatt; ++n) WRITE_LOW_ANGLE_SCALE(job, n);
    if (job.kvc.Cry == 0)
        for (int n = 1; n <= npatt; ++n)
            if (!Integrated(job, n)) WRITE_BACKGROUND_POINTS(job, n);
    for (int n = 1; n <= npatt; ++n) WRITE_SCATTERING_DATA(job, n);
    for (int n = 1; n <= npatt; ++n)
        if (job.patt.pattern[std::size_t(n - 1)].Res != 0) WRITE_IRF(job, n);
    WRITE_PARAMETER_COUNT(job);

    // 19-20
    for (int n = 1; n <= npatt; ++n) {
        const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
        if (Integrated(job, n) && p.Uni != 10) continue;
        if (p.Uni == 10) {
            WRITE_LAUE_CONDITIONS(job, n);
            continue;
        }
        WRITE_PATTERN_GLOBALS(job, n);
        // Points are generated for a calculated pattern and read for an observed one. Either way
        // they must exist before the point count is checked, and the Fourier size check comes
        // after that.
        if (p.Calculated())
            GENERATE_PATTERN_POINTS(job, n);
        else
            READ_OBSERVED_POINTS(job, n);
        if (job.shell.TEMP_FROM_FILE) READ_SAMPLE_TEMPERATURE(job, n);
        CHECK_POINT_COUNT(job, n);
        if (p.Nba == 2 && p.Nba_Sign < 0) CHECK_FOURIER_SIZE(job, n);
    }

    // 21-23
    for (int n = 1; n <= npatt; ++n) {
        // Handled in a loop of its own, so the add-back profiles of all patterns are read before
        // the first initial background is made.
        const int more = job.patt.pattern[std::size_t(n - 1)].MORE;
        if (!Integrated(job, n) && (more == 2 || more == 3)) READ_ADD_BACK_PROFILES(job, n);
    }
    for (int n = 1; n <= npatt; ++n)
        if (!Integrated(job, n)) INITIAL_BACKGROUND(job, n);
    for (int n = 1; n <= npatt; ++n) {
        const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
        // Job 2 is compared with its sign and 4 without, so time-of-flight neutrons (Job -1) and
        // neutron calculations (Job 3 or -3) get index 0, whatever their wavelength.
        const bool xray_or_electrons = p.Job == 0 || p.Job == 2 || std::abs(p.Job) == 4;
        job.setup.pattern[std::size_t(n - 1)].Anomalous_Index = xray_or_electrons ? Anomalous_Index(p.Lambda1) : 0;
    }

    // 24-25
    for (int ph = 1; ph <= job.kvc.Nph; ++ph) {
        WRITE_PHASE_SECTIONS(job, ph);
        for (int n = 1; n <= npatt; ++n) {
            // The phase sections are written once per phase, but the pattern set-up is skipped
            // where the phase contributes nothing to that pattern.
            if (job.phase.In_Pattern(ph, n).Contribution == 0) continue;
            SETUP_PHASE_PATTERN(job, ph, n);
        }
    }
    // Placed after the loops above, when each pattern has its anomalous index and each phase has
    // been through its set-up.
    SETUP_SCATTERING_DATA(job, Phase_Anomalous_Index);
    START_MATCHING_F2(job);
    // The wavelength step works on the whole job, so the first Laue pattern triggers it and the
    // loop ends there.
    for (const Pattern_Entry& p : job.patt.pattern)
        if (p.Uni == 10) {
            SET_LAUE_WAVELENGTHS(job);
            break;
        }

    // 26-31
    SET_PARAMETER_CODES(job);
    if (LTCX_String_Utilities::FindFMT_State.code > 0) {
        WRITE_MESSAGE(job, " => W A R N I N G : error after modifying codes! ");
        return;
    }
    MARK_FIXED_STRUCTURES(job);
    WRITE_LIMITS_AND_SEARCH(job);
    WRITE_REFINED_PARAMETERS(job);   // ends with " => End of preliminary calculations !"

    // 32-35: every job, a calculated pattern among them or not, gets its
    // checks (the hole test skipped then), releases the tables and has its
    // calculation modes chosen.
    FINAL_SETUP_CHECKS(job);
    if (job.kvc.Sym == 1) CLOSE_RUN_FILE(job, 3);
    // The four tables loaded at the start are released here, after the final checks, so a step
    // that looks up element data has to come before this line.
    LTCX_Element_Tables::Remove_Element_Table();
    LTCX_Element_Tables::Remove_Anomalous_Table();
    LTCX_Element_Tables::Remove_Magnetic_Form_Tables();
    LTCX_Element_Tables::Remove_Xray_Form_Table();
    SET_CALC_MODE(job);
}

}  // namespace Korvel
