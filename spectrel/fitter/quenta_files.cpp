// The fitting input files: free-format lines after the comments ("!"),
// one job after another while its Cont is set; written back in fixed
// columns that the same reader reads.
#include <cmath>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "math/number_text.hpp"
#include "math/number_words.hpp"
#include "spectrel/fitter/quenta_files.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_Count;
using LTCX_Format::Fmt_F_Figures;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_I_Wide;

namespace {

// The lines of a file with their numbers: comments skipped, leading blanks
// removed, 256 characters at most.
class Pik_Lines {
  public:
    explicit Pik_Lines(const std::filesystem::path& file) : in_(file), file_(file.string()) {}
    // Tests the stream's state, which a read past the end also clears, so the readers ask it
    // straight after construction, before any Next.
    bool open() const { return bool(in_); }
    // False only when the file has no more lines to give. Comment lines are passed over but still
    // counted, so Where names the line as an editor would number it.
    bool Next(std::string& line) {
        std::string raw;
        while (LTCX_Lines::Get_Line(in_, raw)) {
            ++number_;
            // A carriage return left at the end would otherwise make an empty line look filled,
            // since the blank test below knows only spaces and tabs.
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            const std::size_t b = raw.find_first_not_of(" \t");
            if (b == std::string::npos) {
                // For a title this gives an empty string. Where numbers are expected, the empty
                // line yields none, and Read_Values turns it down.
                line.clear();
                return true;  // a blank line is a line (a missing title)
            }
            if (raw[b] == '!') continue;
            line = raw.substr(b, 256);
            return true;
        }
        return false;
    }
    std::string Where() const { return file_ + ", line " + std::to_string(number_); }

  private:
    std::ifstream in_;
    std::string file_;
    int number_ = 0;
};

// The numbers of a free-format line (blanks or commas between them); the
// first that does not read ends the list.
std::vector<double> Numbers(const std::string& line) {
    // Runs of separators count as one, so "1,,2" gives two values and no gap. Stopping at the
    // first word that is not a number is what allows labels after the values: "1.54 1.54 <=
    // Lambda1" gives 1.54 and 1.54.
    std::vector<double> v;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
        if (i >= line.size()) break;
        std::size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',') ++e;
        double x = 0.0;
        // A number too large for single precision ends the list just as a word does, although the
        // values are kept as double.
        if (!LTCX_Number_Words::Read_Real(std::string_view(line).substr(i, e - i), x, LTCX_Number_Words::Exponents::E) ||
            !LTCX_Narrow::Fits<float>(x))
            break;
        v.push_back(x);
        i = e;
    }
    return v;
}

// The bound of 2.0e9 lies below the largest 32-bit int, 2147483647, so the conversions to int
// after this test cannot overflow. The tolerance is absolute: 3.0000000001 passes as 3, 3.001 does
// not.
bool Integral(double x) { return std::fabs(x - std::round(x)) < 1e-9 && std::fabs(x) < 2.0e9; }

// A line of at least `count` numbers, of which those flagged in `ints`
// are whole numbers.
bool Read_Values(Pik_Lines& lines, std::size_t count, std::vector<double>& v, std::string_view ints = {}) {
    std::string line;
    if (!lines.Next(line)) return false;
    v = Numbers(line);
    // Only too few values are an error; further ones stay in v, and the caller finds from v.size()
    // which optional values were given.
    if (v.size() < count) return false;
    // The flags may be longer than the line, because optional values at its end can be missing;
    // those that are present are still checked.
    for (std::size_t k = 0; k < ints.size() && k < v.size(); ++k)
        if (ints[k] == 'i' && !Integral(v[k])) return false;
    return true;
}

// Where gives the line read last, so the message has to be built before another line is taken.
std::string Bad(const Pik_Lines& lines, const char* what) { return std::string(what) + "\n" + lines.Where(); }

const char* const Wrong_Format = " ! Wrong PIK file format !";
const char* const Too_Many = " ! WARNING: too many background parameters !";

// The parameter lines (value, code) and the peak lines of a job.
bool Read_Parameter(Pik_Lines& lines, Pik_Parameter& p) {
    std::vector<double> v;
    // The value comes first and its whole-number code second; p keeps its old content when the
    // line is refused.
    if (!Read_Values(lines, 2, v, "ri")) return false;
    p = {v[0], int(std::lround(v[1]))};
    return true;
}

// N is the number of parameters of a peak and must match the length of its p. The line holds the N
// values first and then their N codes: with N = 4, number 0 pairs with number 4 and number 3 with
// number 7.
template <int N, class Peak>
bool Read_Peak(Pik_Lines& lines, Peak& peak) {
    std::vector<double> v;
    std::string ints(N, 'r');
    ints.append(std::size_t(N), 'i');
    if (!Read_Values(lines, 2 * N, v, ints)) return false;
    for (int k = 0; k < N; ++k) peak.p[k] = {v[std::size_t(k)], int(std::lround(v[std::size_t(N + k)]))};
    return true;
}

bool Read_Background(Pik_Lines& lines, int n, std::vector<double>& pos, std::vector<Pik_Parameter>& bg) {
    // The job object is used again for the next job of the file, so the points of the one before
    // have to go first. With n = 0 nothing is read and both lists stay empty.
    pos.clear(), bg.clear();
    for (int i = 0; i < n; ++i) {
        std::vector<double> v;
        if (!Read_Values(lines, 3, v, "rri")) return false;
        pos.push_back(v[0]), bg.push_back({v[1], int(std::lround(v[2]))});
    }
    return true;
}

// The fitted range widened to the background points.
template <class Job>
void Widen(Job& j, double& lo, double& hi) {
    // Without points there is no front or back to ask for. Only the first and last are looked at,
    // which takes the points to be in ascending order: a range of 20 to 80 with points from 18 to
    // 75 becomes 18 to 80.
    if (j.bg_pos.empty()) return;
    lo = std::min(lo, j.bg_pos.front());
    hi = std::max(hi, j.bg_pos.back());
}

std::string Title_Of(const std::string& line) { return line.substr(0, 132); }

}  // namespace

// The numbers do not run in step: 10 gives 1 and 11 gives 10. No listed case returns 0, so 0 marks
// an instrument number without an entry, such as 2 or 7.
int Pik_Inst_Format(int inst) {
    switch (inst) {
        case 0: return 2;
        case 1: return 3;
        case 3: return 4;
        case 4: return 5;
        case 5: return 6;
        case 6: return 7;
        case 8: return 8;
        case 9: return 9;
        case 10: return 1;
        case 11: return 10;
        default: return 0;
    }
}

Pik_Read Read_Cw_Pik(const std::filesystem::path& file) {
    Pik_Read r;
    Pik_Lines lines(file);
    // The comma expression stores the message and then yields r, which lets each failure below be
    // a single return statement.
    if (!lines.open()) return r.error = " Problem opening the file " + file.string(), r;
    // Declared outside the loop on purpose: what a shorter control line leaves out is still here
    // from the previous job, or from the defaults for the first.
    Cw_Pik_Job j;
    for (;;) {
        // Values missing at the end of the control line keep those of the
        // job before.
        std::string line;
        // A job whose Cont is set must be followed by another; if the file ends instead, the read
        // fails here, with the earlier jobs already in r.cw.
        if (!lines.Next(line)) return r.error = Bad(lines, "! read title: unknown format !"), r;
        j.title = Title_Of(line);
        std::vector<double> v;
        if (!Read_Values(lines, 8, v, "rriiiiiiiiiir" "i"))
            return r.error = Bad(lines, "! read ain, afin ...: unknown format !"), r;
        j.ang_init = v[0], j.ang_fin = v[1];
        // The order is that of the columns after the two range limits, so entry k takes v[k + 2];
        // Cont is entry 6 and comes from v[8].
        int* ints[] = {&j.nbac, &j.npeak, &j.ncyc, &j.inte, &j.inst, &j.jobt, &j.cont, &j.weight, &j.corr, &j.constr};
        // Only eight numbers are required, so Cont may be missing. After a job with Cont set it
        // then stays set, and the loop looks for yet another job; the last job of several has to
        // write its 0.
        for (std::size_t k = 0; k < 10 && k + 2 < v.size(); ++k) *ints[k] = int(std::lround(v[k + 2]));
        if (v.size() > 12) j.percent = v[12];
        if (v.size() > 13) j.irf = int(std::lround(v[13]));
        // The counts are checked before they are used, as the number of lines to read and, for the
        // peaks, as an unsigned size that a negative value would turn into a huge one.
        if (j.nbac > 100) return r.error = Bad(lines, Too_Many), r;
        if (j.nbac < 0 || j.npeak < 0) return r.error = Bad(lines, Wrong_Format), r;
        if (!Read_Values(lines, 2, v)) return r.error = Bad(lines, Wrong_Format), r;
        j.lambda1 = v[0], j.lambda2 = v[1];
        for (Pik_Parameter& p : j.global)
            if (!Read_Parameter(lines, p)) return r.error = Bad(lines, Wrong_Format), r;
        if (!Read_Background(lines, j.nbac, j.bg_pos, j.bg)) return r.error = Bad(lines, Wrong_Format), r;
        Widen(j, j.ang_init, j.ang_fin);
        // The peaks as the file shows them: a count that claims more than
        // its lines hold ends at the file's end, having taken no memory for
        // the claim (99,999,999 peaks in a file of 155 bytes).
        j.peaks.clear();
        LTCX_Lines::Reserve_Claimed(std::size_t(j.npeak), j.peaks);
        for (int k = 0; k < j.npeak; ++k)
            if (!Read_Peak<4>(lines, j.peaks.emplace_back())) return r.error = Bad(lines, Wrong_Format), r;
        // A job of one wavelength has no Kalpha2 ratio to fit.
        if (j.jobt == 2 || j.jobt == 4) j.global[0] = {};
        // A copy goes into the result, since j carries its values on to the next job. Jobs are
        // added only once complete, so on an error r holds the whole jobs before the bad one
        // together with the message.
        r.cw.push_back(j);
        if (j.cont == 0) return r;
    }
}

Pik_Read Read_Tof_Pik(const std::filesystem::path& file) {
    Pik_Read r;
    Pik_Lines lines(file);
    if (!lines.open()) return r.error = " Problem opening the file " + file.string(), r;
    Tof_Pik_Job j;
    for (;;) {
        std::string line;
        if (!lines.Next(line)) return r.error = Bad(lines, "! Unknown format !"), r;
        j.title = Title_Of(line);
        std::vector<double> v;
        if (!Read_Values(lines, 7, v, "rriiiiiiiiir")) return r.error = Bad(lines, "! Unknown format !"), r;
        j.tof_init = v[0], j.tof_fin = v[1];
        // Unlike at constant wavelength there is no Inte column: nine whole numbers follow the
        // range, Cont is v[7] and the percentage v[11].
        int* ints[] = {&j.nbac, &j.npeak, &j.ncyc, &j.inst, &j.jobt, &j.cont, &j.weight, &j.corr, &j.constr};
        for (std::size_t k = 0; k < 9 && k + 2 < v.size(); ++k) *ints[k] = int(std::lround(v[k + 2]));
        if (v.size() > 11) j.percent = v[11];
        // The limit here is 60 background points, against 100 in Read_Cw_Pik.
        if (j.nbac > 60) return r.error = Bad(lines, Too_Many), r;
        if (j.nbac < 0 || j.npeak < 0) return r.error = Bad(lines, Wrong_Format), r;
        if (!Read_Values(lines, 1, v)) return r.error = Bad(lines, Wrong_Format), r;
        // One coefficient stands where the constant wavelength file has its two wavelengths; the
        // label that Write_Tof_Pik_Job puts behind it ends the list of numbers.
        j.dtt1 = v[0];
        for (Pik_Parameter& p : j.global)
            if (!Read_Parameter(lines, p)) return r.error = Bad(lines, Wrong_Format), r;
        if (!Read_Background(lines, j.nbac, j.bg_pos, j.bg)) return r.error = Bad(lines, Wrong_Format), r;
        Widen(j, j.tof_init, j.tof_fin);
        j.peaks.clear();
        LTCX_Lines::Reserve_Claimed(std::size_t(j.npeak), j.peaks);
        for (int k = 0; k < j.npeak; ++k)
            if (!Read_Peak<6>(lines, j.peaks.emplace_back())) return r.error = Bad(lines, Wrong_Format), r;
        r.tof.push_back(j);
        if (j.cont == 0) return r;
    }
}

namespace {
// A value of a fitting file with the figures that give it back: a fit's
// (single precision) with those of its float, so that a fit continued from
// its _PF.new starts where it ended; a value of a dialog or a file with
// those of its double.
std::string Field(double v, int w, int d) {
    // A value that survives the trip through float unchanged is taken as single precision. The
    // float nearest 0.1, held as a double, passes and gets the float's figures; the double 0.1
    // differs from its float and gets the double's.
    const float f = float(v);
    return double(f) == v ? LTCX_String_Utilities::Float_Field_Text(f, w, d)
                          : LTCX_String_Utilities::Double_Field_Text(v, w, d);
}
}  // namespace

void Write_Cw_Pik_Job(std::ostream& o, const Cw_Pik_Job& j, int cont, std::optional<double> chi2) {
    // Every label is 37 characters: the ditto mark stands under "Flag".
    static constexpr const char* labels[9] = {
        " <= Kalph2/Kalph1 ratio      &  Flag ", " <= Asymmetry parameter(S_L) &    \"  ",
        " <= Asymmetry parameter(D_L) &    \"  ", " <= Parameter  U             &    \"  ",
        " <= Parameter  V             &    \"  ", " <= Parameter  W             &    \"  ",
        " <= Parameter  Z             &    \"  ", " <= Parameter Eta0           &    \"  ",
        " <= Parameter  X             &    \"  "};
    o << j.title << '\n';
    // Headings start with "!" so that Pik_Lines skips them; without it they would be read as a
    // line of data.
    o << "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF\n";
    o << Field(j.ang_init, 10, 4) << Field(j.ang_fin, 10, 4);
    // The counts come from the lists themselves, not from nbac and npeak, so they agree with the
    // lines written below even after points or peaks were added. Cont is the caller's argument,
    // and j.cont is not used.
    for (int n : {int(j.bg.size()), int(j.peaks.size()), j.ncyc, j.inte, j.inst, j.jobt, cont, j.weight, j.corr})
        o << Fmt_I_Wide(n, 6);
    o << ' ' << Fmt_I(j.constr != 0 ? 1 : 0, 6) << "   " << Fmt_Count(j.percent, 6)
      << Fmt_I(j.irf != 0 ? 1 : 0, 6) << '\n';
    o << Field(j.lambda1, 12, 6) << Field(j.lambda2, 12, 6) << "  <=  Lambda1 & Lambda2\n";
    o << "!  Global Profile Parameters:\n";
    for (int k = 0; k < 9; ++k)
        o << Field(j.global[k].value, 16, 6) << "    " << Fmt_I_Wide(j.global[k].code, 2) << "     " << labels[k] << '\n';
    o << "!  Background Parameters:\n!    2Theta/TOF/Energy   Background    Flag\n";
    // bg_pos is indexed by the length of bg, so it must hold at least as many entries.
    for (std::size_t i = 0; i < j.bg.size(); ++i)
        o << Field(j.bg_pos[i], 14, 4) << Field(j.bg[i].value, 14, 4) << Fmt_I_Wide(j.bg[i].code, 6) << '\n';
    o << "!  Reflection Parameters:\n"
      << "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags \n";
    for (const auto& p : j.peaks) {
        o << Field(p.p[0].value, 14, 6) << Field(p.p[1].value, 14, 2) << Field(p.p[2].value, 14, 6)
          << Field(p.p[3].value, 14, 6);
        // The codes follow all four values, the order in which Read_Peak<4> pairs them again.
        for (const Pik_Parameter& q : p.p) o << Fmt_I_Wide(q.code, 3);
        o << '\n';
    }
    // Written as a comment, so the job reader passes over it while Pik_Chi2 can find it.
    if (chi2) o << "!  Chi2 = " << LTCX_Format::Fmt_G(*chi2, 14, 6) << '\n';
}

std::optional<double> Pik_Chi2(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::optional<double> chi2;
    int found = 0;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        const std::size_t at = line.find("Chi2 =");
        const std::size_t bang = line.find_first_not_of(" \t");
        if (at == std::string::npos || bang == std::string::npos || line[bang] != '!') continue;
        double v = 0;
        // The 6 is the length of "Chi2 =". A line whose value does not read is left out of the
        // count.
        if (!LTCX_Lines::List_Value(LTCX_Text::Stripped(std::string_view(line).substr(at + 6)), v)) continue;
        chi2 = v;
        ++found;
    }
    // The value is given only when exactly one was found. A file with none, one that did not open
    // and one with several all give nullopt.
    if (found != 1) return std::nullopt;
    return chi2;
}

bool Write_Cw_Pik(const std::filesystem::path& file, const std::vector<Cw_Pik_Job>& jobs) {
    LTCX_Files::Output_File out(file);
    if (!out) return false;
    // Every job but the last says another follows.
    for (std::size_t n = 0; n < jobs.size(); ++n) Write_Cw_Pik_Job(out.Stream(), jobs[n], n + 1 < jobs.size() ? 1 : 0);
    // Success is what Commit reports, not merely that the file could be opened.
    return out.Commit();
}

void Write_Tof_Pik_Job(std::ostream& o, const Tof_Pik_Job& j, int cont) {
    static constexpr const char* labels[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ",
                                              " <= Sig-2        &   ''   ", " <= Sig-1        &   ''   ",
                                              " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
    o << j.title << '\n';
    o << "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent \n";
    o << Field(j.tof_init, 15, 4) << Field(j.tof_fin, 15, 4);
    // The same column order as the list of pointers in Read_Tof_Pik, with the two counts taken
    // from the lists; a change in one needs the same change in the other.
    for (long n : {long(j.bg.size()), long(j.peaks.size()), long(j.ncyc), long(j.inst), long(j.jobt), long(cont),
                   long(j.weight), long(j.corr), long(j.constr != 0 ? 1 : 0)})
        o << Fmt_I_Wide(n, 6);
    o << Fmt_Count(j.percent, 6);
    o << '\n' << Field(j.dtt1, 14, 6) << "  <=  d to T.O.F. coefficient\n";
    o << "!  Global Profile Parameters:\n";
    for (int k = 0; k < 6; ++k)
        o << Field(j.global[k].value, 14, 4) << "    " << Fmt_I_Wide(j.global[k].code, 2) << "     " << labels[k] << '\n';
    o << "!  Background Parameters:\n!       TOF        Background   Flag \n";
    for (std::size_t i = 0; i < j.bg.size(); ++i)
        o << Field(j.bg_pos[i], 14, 4) << Field(j.bg[i].value, 14, 4) << Fmt_I_Wide(j.bg[i].code, 6) << '\n';
    o << "!  Reflection Parameters:\n"
         "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags\n";
    for (const auto& p : j.peaks) {
        // All six values come before the six codes, as Read_Peak<6> expects.
        for (const Pik_Parameter& q : p.p) o << Field(q.value, 14, 4);
        o << "  ";
        for (const Pik_Parameter& q : p.p) o << Fmt_I_Wide(q.code, 2);
        o << '\n';
    }
}

bool Write_Tof_Pik(const std::filesystem::path& file, const std::vector<Tof_Pik_Job>& jobs) {
    LTCX_Files::Output_File out(file);
    if (!out) return false;
    // Cont is set from the place in the list: three jobs are written with 1, 1 and 0, whatever
    // their own cont says, so that the reader stops after the last.
    for (std::size_t n = 0; n < jobs.size(); ++n) Write_Tof_Pik_Job(out.Stream(), jobs[n], n + 1 < jobs.size() ? 1 : 0);
    return out.Commit();
}

}  // namespace Spectrel
