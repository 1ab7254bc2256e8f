// The run driver: command line, listing, the calculation run and its files.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "formats/structure_writers.hpp"
#include "math/command_line.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/job_files.hpp"
#include "math/number_text.hpp"
#include "messages_console/messages_console.hpp"
#include "pairwell/keywords.hpp"
#include "pairwell/output.hpp"
#include "pairwell/pairwell_job.hpp"
#include "math/ascii.hpp"

namespace Pairwell {

namespace {

void Write_Banner(std::ostream& out) {
    out << "\n\n"
        << "                      ------ PROGRAM: Pairwell  ------\n"
        << "                    ---- Version 0.7 October 2016 ----\n"
        << "    **********************************************************************\n"
        << "    *       Refinement of PDF patterns from *.LCF and *.GR  files        *\n"
        << "    *              with Restraints on distances and angles               *\n"
        << "    **********************************************************************\n\n";
}

// The closing wait: the end of the input, or the console's no-wait mode, ends it.
void Press_Enter() {
    // The wait depends on shared console state: Pairwell_Main sets no_wait from the command line
    // before anything here can ask for Enter.
    auto& console = LTCX_Messages_Console::Console();
    if (console.no_wait) return;
    std::cout << " => Press <enter> to finish " << std::flush;
    std::string line;
    // A null input stream skips the read, and getline also returns at the end of the input, so a
    // closed input cannot hang the run here.
    if (console.in) std::getline(*console.in, line);
    std::cout << std::endl;
}

// Removes trailing blanks and nothing else: newlines and leading blanks stay, so "no file  "
// becomes "no file". The argument is a copy, so the caller's message keeps its padding.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Ends a failed run: the message, the closing line, the wait for Enter, exit 1.
int End_Run(const std::string& message, const char* closing, std::ostream* listing) {
    std::cout << "\n => " << Trimmed(message) << "\n" << closing << "\n" << std::endl;
    // With a listing the caller commits it before the closing wait.
    if (listing) *listing << " => " << Trimmed(message) << "\n" << closing << "\n";
    else Press_Enter();
    // The fixed 1 lets a caller report and leave in one expression, as in
    // finish(Stop_Program(message, &lst)).
    return 1;
}
// Stop_Program and Abort_Program differ in the closing line alone. Pass nullptr as long as no
// listing is open: End_Run then does the closing wait itself, because finish does not exist yet at
// that point of the run.
int Stop_Program(const std::string& message, std::ostream* listing) {
    return End_Run(message, " => Program terminated! ", listing);
}
int Abort_Program(const std::string& message, std::ostream* listing) {
    return End_Run(message, " => Pairwell aborted! ", listing);
}

}  // namespace

// Picks the unit from the rounded seconds, so the limits are not sharp: 59.4 s rounds to 59 and
// stays in seconds, 59.6 s rounds to 60 and prints as 0.99 minutes. Exactly 3600 s is still 60
// minutes, and hours begin at 3601. The unit starts with a blank because the formats put it
// straight after the number.
void Get_Time_Unit(double seconds, double& factor, std::string& unit) {
    const long n = std::lround(seconds);
    if (n < 60) factor = 1.0, unit = " seconds";
    else if (n > 3600) factor = 1.0 / 3600.0, unit = " hours";
    else factor = 1.0 / 60.0, unit = " minutes";
}

// The format must take a double and then a C string, in that order, since snprintf cannot check it
// here. With "%10.2f%-8s", 90 s gives 1.50 padded to ten characters, then " minutes". Number and
// unit together are cut at 63 characters; the leading text has no such limit.
std::string Time_Text(const char* text, double t, const char* format) {
    double f = 1.0;
    std::string unit;
    Get_Time_Unit(t, f, unit);
    char buf[64];
    std::snprintf(buf, sizeof buf, format, t * f, unit.c_str());
    return text + std::string(buf);
}

namespace {
// Measures from a std::clock value taken earlier. The ticks must be divided by CLOCKS_PER_SEC
// before Time_Text, which expects seconds.
std::string Time_Line(const char* text, std::clock_t start, const char* format) {
    return Time_Text(text, double(std::clock() - start) / CLOCKS_PER_SEC, format);
}
}  // namespace

namespace {
// Each phase's restraints with their targets and the values of the final
// model, and their costs.
void Write_Restraint_Tables(Job& job, std::ostream& lst) {
    for (int p = 0; p < job.N_Phases; ++p) {
        if (!job.Phases[std::size_t(p)].Has_Restraints) continue;
        // A phase that Restraint_First does not reach starts at index 0 for its distances, angles
        // and torsions.
        const std::array<int, 3> first =
            std::size_t(p) < job.Restraint_First.size() ? job.Restraint_First[std::size_t(p)] : std::array<int, 3>{};
        const std::array<int, 3> count = {job.N_Dist_Restraints[std::size_t(p)], job.N_Angle_Restraints[std::size_t(p)],
                                          job.N_Torsion_Restraints[std::size_t(p)]};
        // One buffer serves the three kinds in turn, so it is sized for the longest: counts of 12,
        // 30 and 0 give 30 elements. The 1 in the list keeps it from being empty.
        std::vector<float> scratch(std::size_t(std::max({count[0], count[1], count[2], 1})));
        std::span<float> f(scratch);
        float cost = 0.0f;
        // The two indices are an inclusive range: a first of 10 with a count of 4 covers 10 to 13.
        // A count of 0 would put the end before the start, hence the test before each call.
        if (count[0] > 0) Distance_Restraint_Terms(job, p, first[0], first[0] + count[0] - 1, 0, &f, &cost, nullptr);
        if (count[1] > 0) Angle_Restraint_Terms(job, p, first[1], first[1] + count[1] - 1, 0, &f, &cost, nullptr);
        if (count[2] > 0) Torsion_Restraint_Terms(job, p, first[2], first[2] + count[2] - 1, 0, &f, &cost, nullptr);
        // The table writer is handed the ranges, not the scratch values or the cost, which are
        // dropped at the end of the loop body.
        LTCX_Refcodes::Write_Restraint_Costs(job.Asym_Atoms[std::size_t(p)], &lst, first, count);
    }
}
}  // namespace

// Writes the calculated curve as columns of R, G and sigma. An empty name falls back to the data
// file's name with "_gr.dat" in place of its extension. R and G_Calc must hold at least Npts
// values, as they are indexed without a check.
bool Write_GR_Calc(const PDF_Pattern& pat, const std::string& name_in, std::string& message) {
    const std::string name = name_in.empty() ? Without_Extension(pat.Data_File) + "_gr.dat" : name_in;
    LTCX_Files::Output_File file(name);
    if (!Opened(file, name, message)) return false;
    auto& out = file.Stream();
    char buf[96];
    std::snprintf(buf, sizeof buf, "NPOINTS: %6d\n", pat.Npts);
    out << "XYDATA\nTITLE Calculated PDF(r) for ''\nScattering variable: Distance\n# R           Gcalc(R)\n" << buf
        << "Legend_X    Distance\nLegend_Y      G(R)\n";
    // Every field whole, at least one blank between fields.
    for (int k = 0; k < pat.Npts; ++k) {
        // A calculated pattern may have no sigmas; the column is then filled with 0 so that each
        // row keeps three fields.
        const double sig = std::size_t(k) < pat.Sigma.size() ? double(pat.Sigma[std::size_t(k)]) : 0.0;
        std::snprintf(buf, sizeof buf, "  %12.5f %13.6f %13.6f\n", double(pat.R[std::size_t(k)]),
                      double(pat.G_Calc[std::size_t(k)]), sig);
        out << buf;
    }
    // The result is that of the commit, not of the writes above, so a caller learns here whether
    // the file is in place.
    return Committed(file, name, message);
}

// Writes observed and calculated curves side by side. A name that already holds ".prf" is used as
// it stands, otherwise the ending is added: "rutile" becomes "rutile.prf". R must hold Npts
// values; the other columns may be shorter.
bool Write_GR_Prf(const Job& job, const PDF_Pattern& pat, const std::string& name_in, std::string& message) {
    const std::string name = name_in.find(".prf") != std::string::npos ? name_in : name_in + ".prf";
    LTCX_Files::Output_File file(name);
    if (!Opened(file, name, message)) return false;
    auto& out = file.Stream();
    char buf[128];
    // Files named as seen from the profile's own folder.
    out << "Title: Observed-Calculated PDF(r) for " << LTCX_Files::Named_From(name, pat.Data_File) << "\n"
        << "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n";
    // There is one such line per phase, so the length of the header varies with the job and
    // NPOINTS has no fixed line number.
    for (const auto& ph : job.Phases)
        out << "Pairs file for phase '" << ph.Title << "' : " << LTCX_Files::Named_From(name, ph.Pair_File) << "\n";
    std::snprintf(buf, sizeof buf, "NPOINTS: %6d\n", pat.Npts);
    out << buf << "Legend_X    Distance(Angstroms)\nLegend_Y      G(R)\n";
    for (int k = 0; k < pat.Npts; ++k) {
        // Reads a column at row k and gives 0 past its end, so a pattern without sigmas or
        // observed values can still be written.
        const auto at = [k](const std::vector<float>& v) { return std::size_t(k) < v.size() ? double(v[std::size_t(k)]) : 0.0; };
        std::snprintf(buf, sizeof buf, "  %10.5f %12.6f %12.6f %12.6f\n", double(pat.R[std::size_t(k)]), at(pat.G_Obs),
                      at(pat.Sigma), at(pat.G_Calc));
        out << buf;
    }
    return Committed(file, name, message);
}

namespace {

// The nanocrystal sizes of the phases, to the listing.
void Write_Size_Report(const Job& job, std::ostream& lst) {
    // A first pass over the phases decides on the heading, so a job without sizes adds nothing to
    // the listing.
    bool any = false;
    for (const auto& ph : job.Phases) any = any || ph.Size > 0.1f;
    if (any)
        lst << "\n\n   INFORMATION ABOUT SIZE OF NANOCRYSTALS FOR THE DIFFERENT PHASES\n"
            << "   ===============================================================\n";
    for (std::size_t k = 0; k < job.Phases.size(); ++k) {
        const PDF_Phase& ph = job.Phases[k];
        // Skipped phases still count in the numbering: if the second phase alone has a size, it is
        // reported as phase 2.
        if (ph.Size < 0.1f) continue;
        // The average diameter is D times (order + 1) and the width is D times the square root of
        // (order + 1), written below as f / sf. With D = 20 and order 3, f is 4 and sf is 2,
        // giving a diameter of 80 and a width of 40. The deviations scale by the same factors, the
        // order being taken as exact.
        const float f = float(ph.Size_Order + 1), sf = std::sqrt(f);
        const auto text = [](float v, float s) {
            return std::string(LTCX_Text::Stripped(LTCX_String_Utilities::SetNum_Std(v, s)));
        };
        lst << " => Phase number " << LTCX_Format::Fmt_I(long(k) + 1, 3) << "\n"
            << "         Refined  D-value: " << text(ph.Size, ph.Size_Std) << " Angstroms\n"
            << "         Average diameter: " << text(ph.Size * f, ph.Size_Std * f) << " Angstroms\n"
            << "    Width of distribution: " << text(ph.Size * f / sf, ph.Size_Std * f / sf) << " Angstroms\n\n\n";
    }
}

// The pairs that take the sharpening factor, chosen once per run by the
// mode of each phase (with the report when a phase asks for it).
bool Choose_Sharpened(Job& job, const std::string& out_code, std::string& message) {
    // Gathers the wishes of the phases: one phase with sharpening on is enough for the choice to
    // be made, and one that asks for the report turns it on for the whole call. The modes hold an
    // entry for each phase, sharpened or not, so that their index stays the phase index.
    bool sharp = false, report = false;
    std::vector<int> modes;
    for (const auto& ph : job.Phases) {
        sharp = sharp || ph.Sharp_On;
        report = report || ph.Write_Dist_Sharp;
        modes.push_back(ph.Dist_Mode);
    }
    // Without any sharpened phase the short circuit returns true and touches nothing. False
    // therefore means that the choice was tried and failed, with the reason in message.
    return !sharp || Write_Sharpened_Distances(job, modes, out_code, report, LTCX_Refcodes::Restraints, message);
}

// The observed data, the instructions and the fit. Returns the exit code
// when the run ends here (a failure, or the refinement done and its files
// written), -1 when it goes on as a calculation compared with the data.
int Refinement_Run(Job& job, const std::string& code, const std::string& out_code, bool numbered, bool& refine,
                   std::string& message) {
    // The caller must have set job.Listing; it is dereferenced here without a test.
    std::ostream& lst = *job.Listing;
    auto say = [&](const std::string& text, bool blank_before = false) {
        std::cout << text << std::endl;
        lst << (blank_before ? "\n" : "") << text << "\n";
    };
    // The format is compared through an upper-case copy, so p.Data_Format keeps its spelling for
    // Read_Observed_Pattern, and here it affects nothing but the progress text. The first pattern
    // that cannot be read ends the run.
    for (int i = 0; i < job.N_Patterns; ++i) {
        PDF_Pattern& p = job.Patterns[std::size_t(i)];
        std::string fmt = p.Data_Format;
        LTCX_Ascii::To_Upper(fmt);
        std::cout << (fmt == "PDFGUI"    ? " => Reading the data G(r) (PDF_GUI format) file "
                      : fmt == "XYSIGMA" ? " => Reading the data G(r) (XYSIGMA) file "
                                         : " => Reading the data G(r) (ascii format) file ")
                  << p.Data_File << std::endl;
        if (!Read_Observed_Pattern(p, message, &std::cout)) {
            say(" => " + message);
            return Abort_Program("Error reading the PDF experimental data file: " +
                                     (p.Data_File.empty() ? "none is named for " + p.Block : p.Data_File),
                                 &lst);
        }
        std::cout << " => Data is limited to range: " << LTCX_Format::Fmt_F(p.Rmin, 8, 3) << LTCX_Format::Fmt_F(p.Rmax, 8, 3)
                  << " for refinement" << std::endl;
    }
    LTCX_Optimization_LSQ::LSQ_Conditions c;
    const bool ok = Read_Refinement_Instructions(job, c, message, &lst);
    // A false result has two meanings, told apart by the message: with text it is an error that
    // ends the run, without text there is nothing to refine and the run goes on as a calculation.
    if (!ok && !message.empty()) return Stop_Program(message, &lst);
    if (!ok) {
        std::cout << " => NO parameter to refine!, putting refinement=.false." << std::endl;
        lst << "\n => NO parameter to refine!, Just a calculation will be performed to compare with experiment ...\n";
        refine = false;
        // The observed patterns read above stay in the job; on -1 Pairwell_Main keeps their grid
        // instead of making its own.
        return -1;
    }
    for (int i = 0; i < job.N_Patterns; ++i)
        if (!job.Pattern_Active[std::size_t(i)]) {
            // Zero points take the pattern out of the sum np below and out of the profiles written
            // at the end. This has to come before Observation_Count.
            job.Patterns[std::size_t(i)].Npts = 0;
            say(" => Refinement of G(r) not applied because PATT_NOACTIVE directive has been found for pattern:" +
                    LTCX_Format::Fmt_I(i + 1, 2), true);
        }
    int np = 0;
    for (const auto& p : job.Patterns) np += p.Npts;
    if (np == 0) lst << " => Refinement to be performed ONLY on RESTRAINTS\n";
    for (int k = 0; k < job.N_Phases; ++k) {
        auto& ph = job.Phases[std::size_t(k)];
        if (!ph.Has_Restraints) continue;
        // The directives work by setting the counts to zero, so they too must be applied before
        // the observations are counted.
        if (ph.NoRest_Dist) {
            job.N_Dist_Restraints[std::size_t(k)] = 0;
            say(" => Distance restraints not applied because NOREST_DIST directive has been found for phase:" +
                    LTCX_Format::Fmt_I(k + 1, 2), true);
        }
        if (ph.NoRest_Angl) {
            job.N_Angle_Restraints[std::size_t(k)] = 0;
            say(" => Angle restraints not applied because NOREST_ANGL directive has been found for phase:" +
                    LTCX_Format::Fmt_I(k + 1, 2), true);
        }
        // Clearing the flag makes Write_Restraint_Tables pass over the phase altogether.
        if (ph.NoRest_Dist && ph.NoRest_Angl) {
            ph.Has_Restraints = false;
            say(" => No restraints are applied because NOREST_DIST+NOREST_ANGL directives have been found for phase:" +
                    LTCX_Format::Fmt_I(k + 1, 2), true);
        }
    }
    // The restraints are what is left of the observations after the G(r) points: 2000 observations
    // with 1951 points leave 49.
    const int m = Observation_Count(job), restraints = m - np;
    std::cout << " => Total number of restraints: " << LTCX_Format::Fmt_I(restraints, 6) << std::endl;
    // JUST_CALC counts as zero free parameters, whatever the instructions freed, so the later
    // tests on n treat it as a run without a fit.
    const int n = job.Just_Calc ? 0 : c.nfree;
    say(" => Total number of free parameters: " + LTCX_Format::Fmt_I(n, 4), true);
    if (!Choose_Sharpened(job, out_code, message)) return Stop_Program(message, &lst);
    float chi2 = 0.0f;
    if (job.Just_Calc) {
        std::cout << " => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided" << std::endl;
    } else if (n == 0) {
        std::cout << " => Levenberg-Marquardt Fit not applied because there are no free parameters" << std::endl;
    } else {
        // The fit needs more observations than parameters: 10 of each leave no degree of freedom
        // and stop the run before the first iteration.
        if (m - n <= 0) return Stop_Program("No degrees of freedom: " + std::to_string(m) + " observations for " +
                                                std::to_string(n) + " free parameters", &lst);
        // The fit works on copies of the first n values in the shared refinement vectors. They go
        // back there after a pass that succeeded, so a failed pass leaves the shared values of the
        // pass before.
        auto& V = LTCX_Refcodes::Vectors;
        std::vector<float> v(V.Refined_Value.begin(), V.Refined_Value.begin() + n), sv(std::size_t(n), 0.0f);
        std::vector<std::string> names(V.Refined_Name.begin(), V.Refined_Name.begin() + n);
        LTCX_Optimization_LSQ::LSQ_Module_State st;
        st.Free_Names = names;   // the fit's messages name its parameters
        job.Fit = Job::Fit_State{};
        job.N_Refined = n;
        // A start far above a usual chi2 lets the first pass count as an improvement.
        float best = 1.0e9f;
        std::string info;
        // Each pass restarts the whole least-squares procedure from the v that the previous pass
        // left. The exit test stands at the end, so one pass runs even if Global_Iterations is 0.
        for (int k = 1;; ++k) {
            const std::string head = " => Applying Levenberg-Marquardt Fit procedure to" + LTCX_Format::Fmt_I(np, 6) +
                                     " G(r) points and " + LTCX_Format::Fmt_I(restraints, 6) +
                                     " restraints for GLOBAL ITERATION: " + LTCX_Format::Fmt_I(k, 4);
            std::cout << head << std::endl;
            lst << "\n" << head << "\n\n" << std::flush;
            LTCX_Optimization_LSQ::LM_DERV(
                st,
                [&](int mm, int nn, std::span<const float> x, std::span<float> f, LTCX_Math::Matrix<float>& J, int& iflag) {
                    PDF_Model_Function(job, mm, nn, x, f, J, iflag);
                },
                m, c, v, sv, {chi2, info});
            // The fit reports trouble in two ways: the module's error flag, tested here, and
            // c.failed, tested below. Either ends the run before the values are copied back.
            if (LTCX_Optimization_LSQ::ERR_Lsq) {
                if (c.failed) say(" => " + info);
                say(" => " + LTCX_Optimization_LSQ::ERR_Lsq_Mess);
                return Stop_Program("The least-squares fit failed", &lst);
            }
            // A fit that failed (a parameter without effect, a start no step
            // improved) has no result to write.
            if (c.failed) {
                say(" => " + info);
                return Stop_Program("The least-squares fit failed", &lst);
            }
            for (int i = 0; i < n; ++i) V.Refined_Value[std::size_t(i)] = v[std::size_t(i)], V.Refined_Sigma[std::size_t(i)] = sv[std::size_t(i)];
            // The constraints follow the copy because they work from the job and its refined
            // values, not from the local v.
            Apply_Cell_Constraints(job, "v");
            say(" -> Current Value of Chi2: " + LTCX_Format::Fmt_G(chi2, 12, 5) + "    Number of calculated Gaussians: " +
                LTCX_Format::Fmt_I(int(job.N_Gaussians), 10));
            say(" => " + info);
            // Stops when chi2 no longer falls or the limit is reached. With chi2 of 5.0, 3.2 and
            // 3.2 and a limit of 10, the third pass is the last. The negated test also stops on a
            // chi2 that is not a number, which a plain chi2 >= best would let through.
            if (!(chi2 < best) || k >= job.Global_Iterations) break;
            best = chi2;
        }
        if (restraints > 0) Write_Restraint_Tables(job, lst);
        // st must be the state of the last LM_DERV call, which is why it is declared outside the
        // loop.
        LTCX_Optimization_LSQ::Info_LSQ_LM_V(st, chi2, lst, c, v, sv, names);
    }
    // The final model for the result files. A file that cannot be written is
    // named with its reason and the others are written; the run then fails.
    std::vector<std::string> unwritten;
    const auto not_written = [&](const std::string& why) {
        std::cout << " => " << Trimmed(why) << std::endl;
        lst << " => " << Trimmed(why) << "\n";
        unwritten.push_back(std::string(Trimmed(why)));
    };
    // The curves are calculated anew with the final values: the last evaluation inside a
    // Levenberg-Marquardt fit can belong to a trial step that was rejected. Without a fit, no
    // curve has been calculated yet in this function.
    Compute_PDF_Derivatives(job, nullptr, job.Threads);
    Write_Size_Report(job, lst);
    for (int i = 0; i < job.N_Patterns; ++i) {
        const PDF_Pattern& p = job.Patterns[std::size_t(i)];
        if (!job.Pattern_Active[std::size_t(i)] || p.Npts == 0) continue;
        // The suffix is the pattern's place in the job, so an inactive pattern leaves a gap in the
        // numbers instead of shifting the later ones.
        const std::string name = job.N_Patterns == 1 ? out_code : out_code + "_NP" + LTCX_Format::Fmt_I(i + 1, 2, 2);
        if (!Write_GR_Prf(job, p, name, message)) not_written(message);
    }
    // The first phase as a CIF file and the VESTA scene that shows it.
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Write_CIF_Template(out_code + ".cif", 2, "phase_01", job.Cells[0], job.SpGs[0], job.Asym_Atoms[0]);
    // The CIF writer reports through this module flag and not through a result. The flag is
    // cleared just before the call, so an earlier error is not blamed on this file.
    if (LTCX_Structure_Files::ERR_Files) not_written(std::string(Trimmed(LTCX_Structure_Files::ERR_Files_Mess)));
    if (!LTCX_Structure_Files::Write_VESTA_Import(out_code + ".vesta", VESTA_Scene(job, out_code), message))
        not_written(message);
    // The refined job file: code_new.lcf, or the input itself for a code with
    // "_new", the input then kept as .old (never replaced without it).
    const bool self = code.find("_new") != std::string::npos;
    // Code "rutile" writes rutile_new.lcf beside its input, while code "rutile_new" writes
    // rutile_new.lcf, which is the input itself.
    const std::string refined = self ? code + ".lcf" : code + "_new.lcf";
    bool kept = true;
    if (self) {
        // Put in place whole: a kill at any moment leaves the earlier backup
        // or the new one.
        std::string why;
        // The backup has to succeed before the refined file is written. If it fails, kept blocks
        // the write below, and the input stays the one copy of the job.
        kept = LTCX_Files::Keep_Previous(LTCX_Files::To_Path(refined), why, LTCX_Files::Backup_Name(LTCX_Files::To_Path(code)));
        if (!kept) not_written("Error keeping the input as " + code + ".old: " + why + "; " + refined + " is not written");
    }
    // Without a fit chi2 is still its initial 0, so a null pointer is passed instead of a value
    // that would look like a perfect fit.
    const bool fitted = !job.Just_Calc && n > 0;
    if (kept && !Write_Refined_LCF(job, refined, fitted ? &chi2 : nullptr, message)) not_written(message);
    if (numbered) {
        const std::string copy = Numbered_Copy_Name(code, &std::cout);
        // An empty name means that no copy is made, and this alone does not count as an unwritten
        // file.
        if (!copy.empty() && !Write_Refined_LCF(job, copy, nullptr, message)) not_written(message);
    }
    // The first reason stands for the rest: three failures read as the first message followed by
    // "(and 2 more files not written)".
    if (!unwritten.empty())
        return Stop_Program(unwritten.size() == 1 ? unwritten.front()
                                                  : unwritten.front() + " (and " + std::to_string(unwritten.size() - 1) +
                                                        " more files not written)",
                            &lst);
    lst << " => Pairwell Finished! \n";
    std::cout << " => Pairwell Finished! \n" << std::endl;
    return 0;
}

}  // namespace

// Runs one job from the command line to the exit code: find and lock the job file, open the
// listing, read the job, then refine or calculate and write the results. Wrong arguments detected
// here return 2, a run that failed returns 1. Once finish is defined, every return must go through
// it, or the listing is not committed.
int Pairwell_Main(const std::vector<std::string>& all) {
    constexpr LTCX_Command_Line::Program_Line program_line{
        .program = "pairwell",
        .usage = "usage: pairwell [code[.lcf] [calc | calcp | new]] [--no-wait]",
        .version = "Pairwell (Version 0.7 October 2016)",
        .no_wait = true,
        .keywords = Keywords};
    const LTCX_Command_Line::Command_Line words =
        LTCX_Command_Line::Read_Command_Line(all, program_line, std::cout, std::cerr);
    if (words.exit_code) return *words.exit_code;
    if (words.no_wait) LTCX_Messages_Console::Console().no_wait = true;
    const std::vector<std::string>& args = words.words;
    const auto t0 = std::clock();
    Write_Banner(std::cout);
    if (args.size() > 2) {
        std::cout << " => You need 0, 1 (lcf file) or 2 (lcf file and 'calc' keyword) variables" << std::endl;
        return 2;
    }
    std::string code, keyword;
    if (args.empty()) {
        std::cout << " => Code of the file xx.lcf (give xx): " << std::flush;
        // No answer: nothing was done, which the exit code tells as well.
        const bool answered = static_cast<bool>(std::getline(std::cin, code));
        while (!code.empty() && (code.back() == ' ' || code.back() == '\r')) code.pop_back();
        // Blanks and a carriage return were cut from the end first, so an answer of blanks alone
        // counts as none.
        if (code.empty()) {
            std::cout << "\n => No code given" << (answered ? "" : " (the input ended)") << ": nothing was calculated"
                      << std::endl;
            return 1;
        }
    } else {
        // A point inside the code stays: rutile.300K names rutile.300K.lcf.
        code = Without_Extension(LTCX_Files::Job_File_Named(args[0], ".lcf"));
    }
    bool refine = true;
    if (args.size() == 2) {
        keyword = args[1];
        // The keyword is matched by parts and "calc" is tested first. "calcp" is therefore a
        // calculation whose letter p asks for the extra G(r) file further down, while "new" keeps
        // the refinement and asks for the numbered copy.
        if (keyword.find("calc") != std::string::npos) refine = false;
        else if (keyword.find("new") == std::string::npos) {
            std::cout << " => ERROR! the keyword is wrong. Try again. " << std::endl;
            return 2;
        }
    }
    // A backslash that separates folders where the file lies (sub\rutile)
    // gives the code its path, so every file of the run goes beside it.
    code = Without_Extension(LTCX_Files::To_Path(code + ".lcf").string());
    // The returns from here to the opening of the listing pass nullptr, so End_Run itself waits
    // for Enter.
    if (!std::filesystem::exists(code + ".lcf"))
        return Abort_Program(" File: " + LTCX_Files::Whole_Path(code + ".lcf") + " doesn't exist!", nullptr);
    // One run of a job at a time: a job of "_new" rewrites its own file,
    // and two at once would keep the other's file as its start.
    std::optional<LTCX_Files::Job_Lock> lock(std::in_place, LTCX_Files::To_Path(code + ".lcf"));
    if (!lock->Held()) return Abort_Program(lock->Error(), nullptr);
    // Names of the results: the code cut before "_new".
    const std::string out_code = code.substr(0, code.find("_new"));
    // With no "_new" in the code, find gives npos and substr keeps the whole of it. Both rutile
    // and rutile_new thus list to rutile_pdf.out.
    LTCX_Files::Output_File listing(out_code + "_pdf.out");
    if (!listing)
        return Stop_Program("Error opening the file: " + listing.Path_And_Reason(),
                            nullptr);
    std::ostream& lst = listing.Stream();
    Write_Banner(lst);
    Job job;
    // The job keeps a bare pointer to the stream, so the listing must outlive it; it does, being
    // declared earlier in the same function.
    job.Listing = &lst;
    job.Console = &std::cout;
    std::string message;
    // The argument is evaluated before the body runs, so the text that Stop_Program or
    // Abort_Program adds to the listing is there when Commit is called. A failed commit turns 0
    // into 1 but leaves another code alone.
    auto finish = [&](int rc) {
        // The listing not written fails the run, with its path and reason.
        if (!listing.Commit()) {
            std::cout << " => " << listing.Error() << std::endl;
            if (rc == 0) rc = 1;
        }
        // Every file is in place: the job is free before the closing wait
        // (which a reader of the screen that went away may end).
        lock.reset();
        Press_Enter();
        return rc;
    };
    if (!Read_LCF_Job(job, code, message)) {
        std::cout << " => " << message << std::endl;
        lst << " => " << message << "\n";
        return finish(Abort_Program("Error reading the LCF file!", &lst));
    }
    if (!Set_Scattering_Factors(job, message)) return finish(Stop_Program(message, &lst));
    bool data_read = false;
    if (refine) {
        const int rc = Refinement_Run(job, code, out_code, keyword.find("new") != std::string::npos, refine, message);
        // Codes of 0 and above end the run. The remaining -1 means that the data are read and that
        // the calculation below is to be compared with them.
        if (rc >= 0) return finish(rc);
        data_read = true;
    }
    PDF_Pattern& pat = job.Patterns[0];
    // Both fields are set before Calc_Pairs_PDF runs; the name is also used by Write_Pairs_File
    // and in the header of the profiles.
    job.Phases[0].Write_Pairs = true;
    job.Phases[0].Pair_File = out_code + "_pairs.lst";
    if (!data_read) {
        job.Pattern_Active[0] = true;
        // Unusable settings get defaults: an Rmax below 1.01 becomes 20, Rmin is raised to at
        // least 0.1, which keeps r away from zero, and a step below 0.005 becomes 0.01.
        if (pat.Rmax < 1.01f) pat.Rmax = 20.0f;
        pat.Rmin = std::max(0.1f, pat.Rmin);
        if (pat.Dr < 0.005f) pat.Dr = 0.01f;
        // Counts both ends of the range: from 0.5 to 20 in steps of 0.01 there are 1950 steps and
        // 1951 points. Rounding matters because the float quotient may fall just below 1950, and
        // plain truncation would lose the last point.
        pat.Npts = int(std::lround((pat.Rmax - pat.Rmin) / pat.Dr)) + 1;
        Make_Grid(pat);
        // A calculation has no data file, so the run's own name stands in for it in the profile
        // title and in the name of the extra G(r) file.
        pat.Data_File = out_code;
    }
    // Refinement_Run returns -1 before its own call of Choose_Sharpened, so the choice is still
    // made once on this path.
    if (!Choose_Sharpened(job, out_code, message)) return finish(Stop_Program(message, &lst));
    if (!Calc_Pairs_PDF(job, 0, 0, pat, message)) return finish(Stop_Program(message, &lst));
    std::cout << Time_Text(" => CPU-time used to calculate PDF: ", job.PDF_Seconds, "%10.2f%-8s") << "\n"
              << Time_Text(" => CPU-time used to construct Pairs_PDF histogram: ", job.Histogram_Seconds, "%10.2f%-8s")
              << std::endl;
    // With nothing measured, the observed column repeats the calculated one in the profile. The
    // copy must follow the calculation, which fills G_Calc.
    if (!data_read) pat.G_Obs = pat.G_Calc;
    // A file that cannot be written is named with its reason and the others
    // are written; the run then fails.
    std::vector<std::string> unwritten;
    const auto not_written = [&](const std::string& why) {
        std::cout << " => " << Trimmed(why) << std::endl;
        lst << " => " << Trimmed(why) << "\n";
        unwritten.push_back(std::string(Trimmed(why)));
    };
    const std::string& pair_file = job.Phases[0].Pair_File;
    std::cout << " => Writing pairs-file in " << pair_file << std::endl;
    if (!Write_Pairs_File(job, 0, 0, pair_file, message)) not_written(message);
    lst << " => Number of calculated Gaussians: " << job.N_Gaussians << "\n";
    if (keyword.find('p') != std::string::npos) {
        const std::string name = Without_Extension(pat.Data_File) + "_cmp_gr.dat";
        std::cout << " => Writing calculated PDF in file: " << name << std::endl;
        if (!Write_GR_Calc(pat, name, message)) not_written(message);
    }
    // Compared with the data: every phase and pattern.
    if (data_read) Compute_PDF_Derivatives(job, nullptr, job.Threads);
    Write_Size_Report(job, lst);
    // Profiles of the active patterns that hold a calculated curve.
    for (int i = 0; i < job.N_Patterns; ++i) {
        const PDF_Pattern& p = job.Patterns[std::size_t(i)];
        // The size test leaves out a pattern whose curve was not calculated on its present grid;
        // Write_GR_Prf would fill the missing values with zeros.
        if (!job.Pattern_Active[std::size_t(i)] || p.G_Calc.size() != std::size_t(p.Npts)) continue;
        const std::string name = job.N_Patterns == 1 ? out_code : out_code + "_NP" + LTCX_Format::Fmt_I(i + 1, 2, 2);
        if (!Write_GR_Prf(job, p, name, message)) not_written(message);
    }
    if (!unwritten.empty())
        return finish(Stop_Program(unwritten.size() == 1 ? unwritten.front()
                                                         : unwritten.front() + " (and " +
                                                               std::to_string(unwritten.size() - 1) +
                                                               " more files not written)",
                                   &lst));
    // The time is taken after the result files are written, so their cost is included, but not
    // that of committing the listing.
    const std::string everything = Time_Line(" => CPU-time used for everything: ", t0, "%10.4f%s");
    std::cout << everything << std::endl;
    lst << everything << "\n => Pairwell Finished! \n";
    std::cout << " => Pairwell Finished! \n" << std::endl;
    return finish(0);
}

}  // namespace Pairwell
