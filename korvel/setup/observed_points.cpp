// The set-up of the observed (or generated) points of a pattern,
// their corrections and ranges, the sample temperature and the check of the
// Fourier-filter size; and the variance correction from a .wgt file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "cycle/point_kernels.hpp"
#include "data/data.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "setup/listing.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "single_crystal/profile_agreement.hpp"
#include "state/data_tables.hpp"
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

using Setup_Listing::Out;
using Setup_Listing::Sum;

namespace {

// Supplies the points of a pattern, either read from its data file or generated from its range, in
// the TXV, Y and VAR columns of the work arrays. After reading, the intensity correction comes
// first, then the choice of variances: unit weights overwrite what the correction left in VAR,
// while the .wgt correction subtracts from it. The steps share the records of pattern n, counted
// from 1, and rely on NPTS being set before a column is taken. The two size checks compare with
// MaxPOINT, write the reason and where the limit comes from, and then call STOP_WARNING.
std::string Data_Name(const Job_State& job, int n) {
    // CODEFIL is indexed with n itself, not n - 1, and so is DATA_EXT below; slot 0 is the name
    // from which WRITE_MDOM_HEAD builds its file.
    return std::string(Trimmed(job.shell.CODEFIL[std::size_t(n)]));
}

// Lists the points that a correction had to leave as they were.
void List_Zero_Points(Job_State& job, int n, const std::vector<int>& points) {
    if (points.empty()) return;
    Out(job) << " => Pattern" << Fmt_I(n, 3) << ":" << Fmt_I(long(points.size()), 7)
             << " points with zero intensity or zero correction keep their intensity and variance (no correction):\n";
    std::string line;
    for (std::size_t k = 0; k < points.size(); ++k) {
        line += Fmt_I(points[k], 8);
        // A line is written after ten numbers or at the last point: 23 points give lines of 10, 10
        // and 3. With exactly 20 both tests hold at once, so no empty line follows.
        if ((k + 1) % 10 == 0 || k + 1 == points.size()) {
            Out(job) << line << '\n';
            line.clear();
        }
    }
}

}  // namespace

// Copies the coefficients and their sigmas out of the correction table and applies them directly
// to the columns of the pattern. A form other than 1 or 2, or a pattern without points, leaves the
// data as they are.
void CORR_PROF(Job_State& job, int n) {
    Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    Correction_Table& c = job.setup.correction[std::size_t(n - 1)];
    const int npts = sp.NPTS;
    if ((c.CORR_FORM() != 1 && c.CORR_FORM() != 2) || npts < 1) return;
    auto& pts = job.work.point;
    // Keeps the count within the table, so that the accessors, which count from 1, are not asked
    // for an entry beyond NPRC.
    const int m = std::clamp(c.NUM_CORR_COEF(), 0, NPRC);
    std::vector<float> coef(static_cast<std::size_t>(m)), sigma(static_cast<std::size_t>(m));
    for (int k = 1; k <= m; ++k) {
        coef[std::size_t(k - 1)] = c.CORR_COEF(k);
        sigma[std::size_t(k - 1)] = c.CORR_SIGMA(k);
    }
    // The next entry of the table stands in for a missing last exponent.
    if (m < NPRC) {
        // With m = 3 the vectors get a fourth value, entry 4 of the table, while the count handed
        // on stays 3. When m equals NPRC there is no next entry and the vectors end at m.
        coef.push_back(c.CORR_COEF(m + 1));
        sigma.push_back(c.CORR_SIGMA(m + 1));
    }
    // The columns are passed as spans, so the points change in place. The call also receives the
    // list of points left uncorrected, which is why the listing comes after it.
    Apply_Correction(Point_Column(pts.TXV, n, npts), Point_Column(pts.Y, n, npts), Point_Column(pts.VAR, n, npts),
                     Correction_Function{c.CORR_FORM(), m, coef, sigma}, sp.zero_count_points);
    List_Zero_Points(job, n, sp.zero_count_points);
}

void READ_OBSERVED_POINTS(Job_State& job, int n) {
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    const std::string suffix(Trimmed(job.shell.DATA_EXT[std::size_t(n)]));
    std::string text = std::string(Trimmed(" => Reading intensity file of pattern " + Fmt_I(n, 2))) + "  " +
                       Data_Name(job, n) + suffix;
    WRITE_MESSAGE(job, text);
    // The control file chose how the data file is read: a refusal of the
    // data names those lines as well.
    With_Kvc_Places(job, {{Kvc_Item::Output_Flags, n, 0, "Ins, the format of the data file"},
                          {Kvc_Item::Job, n, 0, "the kind of pattern"}},
                    [&] { READ_PATTERN_DATA(job, n); });

    auto& pts = job.work.point;
    // Taken after the reading, so that the count is that of the data just read and not an earlier
    // one.
    const int npts = sp.NPTS;
    // Has to come before the variances are chosen below, because it works on VAR as well as on the
    // intensities.
    if (p.Cor == 2 && job.setup.correction[std::size_t(n - 1)].CORR_FUNCTION() == 2) CORR_PROF(job, n);
    // Changes the pattern entry itself, so code that reads Prf later finds -3 and not 1.
    if (sp.CONST_STEP == 0 && p.Prf == 1) p.Prf = -3;
    if (p.Iwg == 2) {
        // Unit weights: the variance of one count in the data's own unit
        // (VARFAC, the ratio of variance to intensity, is that unit), so
        // that the weights, chi2 and Rexp are those of the same job in any
        // unit; counts, and data without deviations, have the variance 1.
        const float u = job.data.pattern[std::size_t(n - 1)].VARFAC;
        // A VARFAC of 0.5 gives the variance 0.25. Zero, negative or non-finite values give 1, and
        // so do values whose square leaves the float range: 1e-30 squared becomes 0 and 1e30
        // squared becomes infinite.
        const float unit = std::isfinite(u) && u > 0.0f && std::isfinite(u * u) && u * u > 0.0f ? u * u : 1.0f;
        for (float& v : Point_Column(pts.VAR, n, npts)) v = unit;
    }
    else if (p.Iwg == 3)
        CORRECT_VARIANCES(job, n, npts);
    // This only reports the reduction; no point is dropped in this method.
    if (p.Ste > 1) Out(job) << " => The number of data points has been reduced by a factor of " << Fmt_I(p.Ste, 2) << '\n';

    std::string title, values;
    // T.O.F. and energy ranges are listed without a step; the other patterns get the angular form,
    // which includes it.
    if (p.Uni == 1 || p.Uni == 2) {
        const bool tof = p.Uni == 1;
        title = tof ? " ==> T.O.F. range, and number of points:" : " ==> Energy range, and number of points:";
        values = std::string(tof ? "    TOFmin: " : "   Emin: ") + Fmt_F(p.Thmin, 14, 6) + (tof ? "  TOFmax: " : "  Emax: ") +
                 Fmt_F(p.Thmax, 14, 6) + "\n    No. of points: " + Fmt_I(npts, 6);
    } else {
        title = " ==> Angular range, step and number of points:";
        values = "     2Thmin: " + Fmt_F(p.Thmin, 14, 6) + "  2Thmax: " + Fmt_F(p.Thmax, 14, 6) + "  Step: " +
                 Fmt_F(p.Step, 14, 6) + "  No. of points: " + Fmt_I(npts, 6);
    }
    Sum(job) << title << '\n';
    Out(job) << title << '\n';
    Sum(job) << values << '\n';
    Out(job) << values << '\n';
}

// Builds an evenly spaced pattern in place of a data file. NPTS is set first, because both the
// check and the size of the column depend on it; the points are recorded last, once the column is
// filled.
void GENERATE_PATTERN_POINTS(Job_State& job, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    sp.NPTS = Generated_Points(p.Thmin, p.Step, p.Thmax);
    sp.Generated = true;
    sp.CONST_STEP = 1;
    // The arrays hold MaxPOINT points: the count check comes before the fill.
    CHECK_POINT_COUNT(job, n);
    std::span<float> x = Point_Column(job.work.point.TXV, n, sp.NPTS);
    // Each position is computed from the start and not from its neighbour, so rounding errors do
    // not add up along the pattern. With Thmin = 10 and Step = 0.02, index 100 gives 12.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = p.Thmin + float(i) * p.Step;
    Record_Pattern_Points(job, n);
}

void CHECK_POINT_COUNT(Job_State& job, int n) {
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const int maxp = job.dims.MaxPOINT;
    // A count equal to MaxPOINT still fits and passes.
    if (npts <= maxp) return;
    Out(job) << " => Program can handle only" << LTCX_Format::Fmt_I_Wide(maxp, 5) << " points\n";
    Out(job) << "     " << LTCX_Format::Fmt_I_Wide(npts, 5) << " points were input\n";
    WRITE_MESSAGE(job, " Too many data points NPTS>MaxPOINT!");
    WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
    WRITE_KVC_PLACE(job, Kvc_Item::Range, n, 0, "the range");
    STOP_WARNING(job, " Too many data points ", true);
}

void CHECK_FOURIER_SIZE(Job_State& job, int n) {
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const float fwindow = job.patt.pattern[std::size_t(n - 1)].Fourier_Window;
    const long long m = Fourier_Size(npts, fwindow);
    // By the rule in the message below, 3000 points and a window of 200 need a power of 2 above
    // 6400, that is 8192. A size equal to MaxPOINT passes.
    if (m <= job.dims.MaxPOINT) return;
    WRITE_MESSAGE_VALUES(job, " Too many data points for Fourier filtering, NPTS= ", npts, 0.0f, 1);
    WRITE_MESSAGE_VALUES(job, "                                          FWINDOW= ", 0, fwindow, 2);
    // The size is held as a long long and the message takes an int, so a larger value is shown as
    // 2147483647 instead of wrapping round.
    WRITE_MESSAGE_VALUES(job, " Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ", int(std::min<long long>(m, 2147483647)),
                         0.0f, 1);
    WRITE_MESSAGE_VALUES(job, " M(2^k) should be less than ", job.dims.MaxPOINT, 0.0f, 1);
    WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
    WRITE_KVC_PLACE(job, Kvc_Item::Range, n, 0, "the range");
    STOP_WARNING(job, " You should diminish your maximum 2Theta/TOF/En ! ", true);
}

// Searches the temperature file for the first line that holds both the data file name and the word
// TSAMP, and stores the number after that word. When the search fails, SAMPLE_TEMP keeps its
// earlier value and the listing says so.
void READ_SAMPLE_TEMPERATURE(Job_State& job, int n) {
    const std::string file(Trimmed(job.shell.TEMP_FILE[0]));
    Out(job) << " => Trying to read temperature in the external file: " << file << '\n';
    // The file names its data files by their own names (no folder), the
    // same wherever the job was started.
    const std::string key = LTCX_String_Utilities::L_Case(LTCX_Files::File_Name_Here(Data_Name(job, n)) +
                                                          std::string(Trimmed(job.shell.DATA_EXT[std::size_t(n)])));
    // A file that does not open needs no test of its own: the loop is skipped and the closing
    // notice is written.
    std::ifstream in(LTCX_Files::To_Path(file));
    std::string line;
    while (in && LTCX_Lines::Get_Line(in, line)) {
        // The cut comes before both searches, so a name or TSAMP beyond column 132 is not seen.
        if (line.size() > 132) line.resize(132);
        const std::size_t at = line.find("TSAMP");
        // The file name is compared in lower case on both sides, whereas TSAMP must be in
        // capitals.
        if (at == std::string::npos || LTCX_String_Utilities::L_Case(line).find(key) == std::string::npos) continue;
        float t = 0.0f;
        // Reading starts just after the five letters of TSAMP. A number that does not read ends
        // the search, and later lines are not tried.
        if (!Read_Free(std::string_view(line).substr(at + 5), std::span<float>(&t, 1))) break;
        job.setup.pattern[std::size_t(n - 1)].SAMPLE_TEMP = t;
        Out(job) << " => The temperature of pattern " << Fmt_I(n, 3) << " is " << Fmt_F(t, 8, 2) << '\n';
        return;
    }
    Out(job) << " => Unable to read the temperature of pattern " << Fmt_I(n, 3) << ":  " << file << '\n';
}

// ---- the variance correction --------------------------------------------------------

namespace {

// Used where the correction is given up. Those exits lie before the first change to VAR, so the
// variances are then those the pattern had before.
void Warn_Not_Used(Job_State& job, const std::string& first) {
    Out(job) << '\n' << first << '\n' << " => WARNING: corrected variances are not used!\n\n";
}

// Interpolated value at v of the table (x ascending or descending), or false
// outside it.
bool Interpolate(const std::vector<float>& x, const std::vector<float>& c, float v, float& w) {
    const bool asc = x.front() <= x.back();
    const float lo = asc ? x.front() : x.back(), hi = asc ? x.back() : x.front();
    // Written as a negated test so that a v that is not a number also counts as outside.
    if (!(v >= lo && v <= hi)) return false;
    // j: the first node beyond v in the direction of the table.
    std::size_t j = asc ? std::size_t(std::upper_bound(x.begin(), x.end(), v) - x.begin())
                        : std::size_t(std::upper_bound(x.begin(), x.end(), v, std::greater<float>()) - x.begin());
    // At the last node the search returns the end of the table; the clamp brings j back to the
    // last interval. For nodes 1, 2, 4 with values 10, 20, 40 and v = 3, j is 2 and the result is
    // 20 + 1 * 20 / 2 = 30.
    j = std::clamp<std::size_t>(j, 1, x.size() - 1);
    const float x0 = x[j - 1], x1 = x[j];
    w = x1 != x0 ? c[j - 1] + (v - x0) * (c[j] - c[j - 1]) / (x1 - x0) : c[j - 1];
    return true;
}

// True for strictly rising or strictly falling values. Two equal neighbours clear both flags,
// which keeps intervals of zero width out of the interpolation.
bool Monotonic(const std::vector<float>& x) {
    bool up = true, down = true;
    for (std::size_t i = 1; i < x.size(); ++i) {
        up = up && x[i] > x[i - 1];
        down = down && x[i] < x[i - 1];
    }
    return up || down;
}

}  // namespace

// Reads a table of corrections, interpolates it at each point and subtracts fact times the result
// from VAR. The table is read and checked completely before any variance is changed, so a refused
// file has no partial effect.
void CORRECT_VARIANCES(Job_State& job, int n, int npts) {
    namespace fs = std::filesystem;
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    // The file named after the pattern has precedence; corr_var.wgt beside the job serves patterns
    // without one of their own.
    std::string name = Data_Name(job, n) + ".wgt";
    std::error_code ec;
    // The form with an error code does not throw; a path that cannot be examined counts as not
    // found.
    if (!fs::exists(LTCX_Files::To_Path(name), ec)) {
        name = Beside_The_Job(job, "corr_var.wgt");
        if (!fs::exists(LTCX_Files::To_Path(name), ec)) {
            Warn_Not_Used(job, " => WARNING: File corr_var.wgt, for correcting variances, not found!");
            return;
        }
    }
    std::ifstream in(LTCX_Files::To_Path(name));
    Data_Lines r(in, name);
    std::string header;
    int code = 0;
    float fact = 0.0f;
    bool ok = r.Get(header);
    if (header.size() > 120) header.resize(120);
    r.New_Read();
    ok = ok && r.Next(code) == Data_Lines::Status::ok && r.Next(fact) == Data_Lines::Status::ok;
    if (!ok) {
        Warn_Not_Used(job, " => WARNING: error reading file => " + name + r.Where());
        return;
    }
    Out(job) << "\n => File for modifying variances => " << name << '\n'
             << " => Variances are modified according to Var= Var(statistics) - fact * corr \n"
             << "    Where corr is interpolated between the SQUARES of the given values \n"
             << " => Header: " << Trimmed(header) << '\n'
             << "    Multiplier factor: " << Fmt_F(fact, 10, 4) << '\n';
    static const char* const variable[] = {"    Scattering variable: 2Theta ", "    Scattering variable: T.O.F. ",
                                           "    Scattering variable: s=1/d ", "    Scattering variable: Q= 2pi/d "};
    if (code >= 0 && code <= 3) Out(job) << variable[code] << '\n';
    // For codes 2 and 3 mconv is 1 and removes the measured position from the sum below, leaving s
    // or Q. For the other codes both factors are 0 and the table is entered with the position
    // itself.
    const float mconv = code == 2 || code == 3 ? 1.0f : 0.0f;
    const float kconv = code == 2 ? 1.0f : code == 3 ? 6.2831855f : 0.0f;

    // Nodes: every counted line but the last.
    std::vector<float> xn, cn;
    int counted = 0;
    std::string line;
    for (int i = 0; i < npts && r.Get(line); ++i) {
        // Counts before the line is parsed, so a line that ends the table is included in the
        // count.
        ++counted;
        float v[2];
        if (line.size() > 120) line.resize(120);
        if (!Read_Free(line, std::span<float>(v, 2))) {
            // A line that does not read ends the table; followed by values it
            // is a damaged one (a blank line among them), and the table would
            // lose them unseen.
            const int at = r.Line_Number();
            // The look-ahead separates a plain end of the table from a damaged line inside it. The
            // line number is saved beforehand, so the warning names the damaged line.
            if (LTCX_Lines::Data_Follow(r.Stream(), [](std::string_view l) {
                    float w[2];
                    return Read_Free(l, std::span<float>(w, 2));
                })) {
                Warn_Not_Used(job, " => WARNING: line " + std::to_string(at) + " of file => " + name +
                                       " does not read, with values after it");
                return;
            }
            break;
        }
        xn.push_back(v[0]);
        // Squared on storing, so the interpolation runs between squares: halfway between the
        // values 2 and 4 it gives 10, not 9.
        cn.push_back(v[1] * v[1]);
    }
    in.close();
    // Eight readable lines and a closing line that does not read give counted = 9 and 8 nodes;
    // eight lines up to the end of the file give 7. The vectors are therefore never enlarged by
    // the resize. An empty table gives -1, which the test below must catch before the conversion
    // to an unsigned size.
    const int nodes = counted - 1;
    if (nodes < 5) {
        Warn_Not_Used(job, " => WARNING: too small number of points in file => " + name);
        return;
    }
    xn.resize(std::size_t(nodes));
    cn.resize(std::size_t(nodes));
    // Comes after the resize, so a last line that is not used as a node cannot spoil the order.
    if (!Monotonic(xn)) {
        Warn_Not_Used(job, " => WARNING: the nodes of file " + name + " are not in order of the scattering variable");
        return;
    }

    std::span<float> x = Point_Column(job.work.point.TXV, n, npts);
    std::span<float> var = Point_Column(job.work.point.VAR, n, npts);
    const std::size_t np = std::min(x.size(), var.size());
    // Zero means no correction. It stays for points outside the table and for a pattern whose Uni
    // is neither 0 nor 1.
    std::vector<float> w(np, 0.0f);
    const float zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)];
    const float lambda = p.Lambda1;
    if (p.Uni == 0 || p.Uni == 1)
        for (std::size_t i = 0; i < np; ++i) {
            const float xi = x[i];
            // The divisor is 360/pi, which halves 2Theta and turns it into radians in one step.
            // For 60 degrees, no zero shift and a wavelength of 1.54, the sine is 0.5, s is 0.649
            // and Q is 4.08. In the T.O.F. branch s is Dtt1_Eff divided by the time.
            const float v = p.Uni == 0 ? (1.0f - mconv) * xi + kconv * 2.0f * std::sin((xi - zero) / 114.59156f) / lambda
                                       : (1.0f - mconv) * xi + kconv * p.Dtt1_Eff / xi;
            float wi = 0.0f;
            if (Interpolate(xn, cn, v, wi)) w[i] = wi;
        }

    LTCX_Files::Output_File f1(LTCX_Files::To_Path(Beside_The_Job(job, "test_var.xy"))),
        f2(LTCX_Files::To_Path(Beside_The_Job(job, "test_var2.xy")));
    // Must run before the loop below, because it needs the variances still uncorrected. Points
    // with w = 0 are left out, since the last column divides by fact * w.
    for (std::size_t i = 0; i < np; ++i)
        if (w[i] > 0.0f)
            f2.Stream() << Fmt_F(var[i] - fact * w[i], 20, 5) << Fmt_F(x[i], 20, 5) << Fmt_F(var[i] / (fact * w[i]), 20, 5)
                        << '\n';
    // The stored rule is the announced one; a variance it would make zero or
    // negative is kept, since the weights are its reciprocals.
    long kept = 0;
    for (std::size_t i = 0; i < np; ++i) {
        // The old value is kept because the test file shows it next to the new one.
        const float old = var[i];
        const float corrected = old - fact * w[i];
        // With fact = 2 and a variance of 100, w = 30 gives 40, while w = 60 would give -20 and so
        // leaves 100. A result that is not a number fails the test too and is counted as kept.
        if (corrected > 0.0f)
            var[i] = corrected;
        else
            ++kept;
        f1.Stream() << Fmt_F(x[i], 20, 5) << Fmt_F(old, 20, 5) << Fmt_F(w[i], 20, 5) << Fmt_F(var[i], 20, 5) << '\n';
    }
    // Both files are handed over after the loops, when their contents are complete.
    Commit_Run_Output(job, f2);
    Commit_Run_Output(job, f1);
    if (kept > 0)
        Out(job) << " => WARNING:" << Fmt_I(kept, 7)
                 << " points would get a variance <= 0 from the correction: their variances are kept\n";
}

}  // namespace Korvel
