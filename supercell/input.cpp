// The positional .sat file: counts, cell, observed lines converted to d*
// with their windows, then the lines of the chosen search, with the echo at
// the head of the results. Every refusal names the file, line and value.
#include <algorithm>
#include <cmath>
#include <limits>
#include <istream>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "supercell/supercell.hpp"

namespace Supercell {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Turns the text of one input into the numbers of s.supercell_var and refuses the first line that
// does not read or fails a range check. input_data stores the lines, then Reader walks them
// through get_texte, which passes over lines beginning with '!' but hands on blank ones. Order
// matters: the counts say how the observed lines are read, and the wavelength must be known before
// a 2theta becomes a d*. Kvt then picks the closing lines: multiples and trials for 0, lattice and
// k-vector conditions for 1. The echo goes to s.sup and messages go through mess.
int get_texte(const std::vector<std::string>& lines, std::size_t& next, std::string& text, int& line_no) {
    while (next < lines.size()) {
        // next is a zero-based index and line_no counts from 1, so it is taken before next moves
        // on. Comment lines are counted too, and a message therefore names the true line of the
        // input.
        line_no = int(next) + 1;
        std::string t = lines[next++];
        // The cut comes before the leading blanks are removed, so indentation uses up part of the
        // 120 characters.
        if (t.size() > 120) t.resize(120);
        const auto first = t.find_first_not_of(' ');
        // A line of blanks alone becomes an empty text and is returned as a line; a caller that
        // expects numbers then finds no fields in it.
        t = first == std::string::npos ? std::string() : t.substr(first);
        if (!t.empty() && t[0] == '!') continue;
        text = t;
        return 0;
    }
    // At the end the number points one past the last line, where the absent line would have stood,
    // and the old text is cleared so that no caller reads it twice.
    line_no = int(lines.size()) + 1;
    text.clear();
    return 1;
}

namespace {

// Six-figure factors in single precision: cos(Rad * 90) comes out near zero, not exactly zero. The
// checks on the cell and on the windows have to allow for that.
constexpr float Rad = 0.0174533f, Deg = 57.2958f;

// The cursor over the stored lines. text and line_no describe the line read last, and Fail and
// Quoted use them, so a message about an earlier line needs values saved before the next read.
struct Reader {
    Supercell_State& s;
    std::vector<std::string> lines;
    // Starts at 1 because lines[0] is the title, which input_data takes directly.
    std::size_t next = 1;
    std::string text;
    int line_no = 0;

    // The message of the line, then where and what.
    bool Fail(const std::string& message, const std::string& why) {
        mess(s, message + "... press <enter> to close");
        // Uses line_no as it stands at the call. A check made after a later line was read must
        // first set it back, as the tolerance and trial checks do.
        mess(s, "    (file " + s.supercell_var.input_name + ", line " + std::to_string(line_no) + ": " + why + ")");
        Wait_Enter(s);
        // The result is false in every case, so a caller can refuse with a single return
        // statement.
        return false;
    }
    bool Next() { return get_texte(lines, next, text, line_no) == 0; }
    // Quotes the text as get_texte left it, cut and without leading blanks, which may differ from
    // the raw line.
    std::string Quoted() const { return "\"" + text + "\""; }
    // Reads a required line of `model` (I integer, F real) into the targets.
    template <class... T>
    bool Line(const std::string& message, const char* model, T*... out) {
        // The end of the input gets its own reason here, as there is no text to quote.
        if (!Next()) return Fail(message, "end of file");
        return Parse(model, out...) ? true : Fail(message, "values missing or no numbers in " + Quoted());
    }
    // The pointer type of each target picks the conversion: int goes through To_Int, float through
    // To_Float. Fields beyond the last target are ignored, so remarks may follow the numbers.
    // Targets are filled from left to right, and those before a bad field have already been
    // overwritten when false comes back.
    template <class... T>
    bool Parse(const char* model, T*... out) {
        const auto f = Vectrix::Fields(text);
        std::size_t i = 0;
        bool ok = true;
        // Runs once per target, in order, because the comma fold below evaluates from left to
        // right. i is shared between the runs and ties the n-th field to the n-th target.
        auto one = [&](auto* p) {
            // After the first failure the remaining targets are left untouched.
            if (!ok) return;
            if (i >= f.size()) return void(ok = false);
            // The choice is made at compile time, so the branch for the other type is never
            // instantiated with a pointer it can't take. Reals must also be finite, which keeps
            // infinities and NaN out of the range checks that follow.
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, int>) ok = Vectrix::To_Int(f[i], *p);
            else ok = Vectrix::To_Float(f[i], *p) && std::isfinite(*p);
            ++i;
        };
        (one(out), ...);
        (void)model;
        return ok;
    }
};

}  // namespace

// Returns true only when the lines needed by the chosen search have been read and checked. On
// false the message has already been given and s.supercell_var may be partly filled, so the caller
// should not go on to a search with it.
bool input_data(Supercell_State& s, std::istream& in) {
    Supercell_Var& v = s.supercell_var;
    Reader rd{s, {}, 1, {}, 0};
    // The whole stream is stored first, which makes a line number simply an index plus one and
    // lets the optional lines be tested for by asking for the next.
    for (std::string l; LTCX_Lines::Get_Line(in, l);) {
        // Drops the carriage return of a CRLF ending, so that it reaches neither the title nor the
        // quoted text of a message.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        rd.lines.push_back(l);
    }
    if (rd.lines.empty()) {
        rd.line_no = 1;
        return rd.Fail(" => The input file is empty ", "no title line");
    }
    // Taken raw, not through get_texte: a title that begins with '!' is kept as a title, and
    // leading blanks survive. Only its first 80 characters are stored.
    v.title = rd.lines[0].substr(0, 80);
    std::ostream& o = *s.sup;
    const char* count_msg = " => Error reading NOBS, Nsol, Idat, Ind & Kvt ";
    if (!rd.Line(count_msg, "IFIIII", &v.NOBS, &v.TOL, &v.Nsol, &v.Idat, &v.Ind, &v.Kvt)) return false;
    // Number and text of the counts line are saved because the tolerance in d* can be judged only
    // after the wavelength is read, and by then the reader holds the next line.
    const int count_line = rd.line_no;
    const std::string count_text = rd.Quoted();
    // NOBS is bounded here, before the loop below uses it to index value, two_theta, dstar and
    // window.
    if (v.NOBS > Max_Obs) {
        std::string buf = " => Too many lines!, the maximum is: " + Fmt_I(Max_Obs, 2);
        // Brings the message to exactly 128 columns, so the closing hint starts at a fixed place.
        buf.resize(128, ' ');
        mess(s, buf + "   ... press <enter> to close");
        mess(s, "    (file " + v.input_name + ", line " + std::to_string(rd.line_no) + ": " + std::to_string(v.NOBS) +
                    " lines)");
        Wait_Enter(s);
        return false;
    }
    if (v.NOBS < 1) return rd.Fail(count_msg, "NOBS " + std::to_string(v.NOBS) + " is no count of lines");
    if (!(v.TOL > 0)) return rd.Fail(count_msg, "the tolerance " + rd.Quoted() + " is not positive");
    // Nsol of 0 is allowed: the list of ranked vectors is then empty, and the k-vector search
    // tests for that before it shifts entries.
    if (v.Nsol < 0 || v.Nsol > Max_Rows)
        return rd.Fail(count_msg, "Nsol " + std::to_string(v.Nsol) + " is outside 0 to " + std::to_string(Max_Rows));
    if (v.Idat != 1 && v.Idat != 2)
        return rd.Fail(count_msg, "Idat " + std::to_string(v.Idat) + " is neither 1 (2theta) nor 2 (d*)");
    // A tolerance as wide as the whole range of 2theta matches any line.
    if (v.Idat == 1 && !(v.TOL < 180))
        return rd.Fail(count_msg, "the tolerance " + rd.Quoted() + " is not below 180 degrees");

    const char* cell_msg = " => Error reading cell parameters & Wavelength";
    float* c = v.cell;
    if (!rd.Line(cell_msg, "FFFFFFF", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &v.lambda)) return false;
    {
        // g is the squared volume of a cell with these angles and unit edges. Three angles of 90
        // give about 1; three of 120 give 1 - 0.75 - 0.25, about 0, because the axes then lie in
        // one plane. Such angles enclose no volume and are refused by the limit of 1e-6.
        const float ca = std::cos(Rad * c[3]), cb = std::cos(Rad * c[4]), cg = std::cos(Rad * c[5]);
        const float g = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
        // The angles are also bounded one by one because the cosine can't tell them apart: 270
        // gives the same g as 90. Written as a negated condition, the test refuses a NaN as well.
        if (!(c[0] > 0 && c[1] > 0 && c[2] > 0 && g > 1e-6f && c[3] > 0 && c[4] > 0 && c[5] > 0 && c[3] < 180 &&
              c[4] < 180 && c[5] < 180))
            return rd.Fail(cell_msg, "no cell in " + rd.Quoted());
        // Edges and wavelengths no crystal and no instrument has: the
        // reflections of the cell would be counted in millions.
        for (int k = 0; k < 3; ++k)
            if (!(c[k] >= Min_Cell_Edge && c[k] <= Max_Cell_Edge))
                return rd.Fail(cell_msg, "the cell edges in " + rd.Quoted() + " must lie between 0.1 and 1000 angstroms");
        if (!(v.lambda > 0)) return rd.Fail(cell_msg, "the wavelength in " + rd.Quoted() + " is not positive");
        if (!(v.lambda >= Min_Wavelength && v.lambda <= Max_Wavelength))
            return rd.Fail(cell_msg, "the wavelength in " + rd.Quoted() + " must lie between 0.01 and 100 angstroms");
        // No d* lies beyond 2/lambda: a wider window matches any line. The
        // tolerance is the line's fault, the wavelength being one of an
        // instrument.
        if (v.Idat == 2 && !(v.TOL < 2 / v.lambda)) {
            // The number of the wavelength line is kept before line_no is set back, since the
            // message names both lines. With a wavelength of 1.54 the limit is 2/1.54 = 1.2987.
            const std::string wave_line = std::to_string(rd.line_no);
            rd.line_no = count_line;
            return rd.Fail(count_msg, "the tolerance in d* of " + count_text + " is not below 2/lambda = " +
                                          LTCX_Format::Fmt_F(2 / v.lambda, 0, 4) + " at the wavelength of line " +
                                          wave_line);
        }
    }
    const char* list_msg = " => Error reading list of input data (2theta/ d*)";
    float shares = 0;  // the sum of the expected R-factor, as it is formed below
    for (int i = 0; i < v.NOBS; ++i) {
        // One observation per line: only the first number counts, and the rest of the line is
        // ignored.
        if (!rd.Line(list_msg, "F", &v.value[i])) return false;
        if (v.Idat == 1) {
            v.two_theta[i] = v.value[i];
            if (!(v.value[i] > 0 && v.value[i] < 180))
                return rd.Fail(list_msg, "2theta " + rd.Quoted() + " is outside 0 to 180 degrees");
            // d* is 2 sin(theta)/lambda, and the window is its change over TOL degrees of 2theta,
            // TOL in radians times cos(theta)/lambda. For lambda 1.54, 2theta 30 and TOL 0.1, d*
            // is 0.3361 and the window 0.0011. The same TOL gives narrower windows at higher
            // angles.
            v.dstar[i] = 2 * std::sin(Rad * v.two_theta[i] / 2) / v.lambda;
            v.window[i] = Rad * v.TOL * std::cos(Rad * v.two_theta[i] / 2) / v.lambda;
        } else {
            v.dstar[i] = v.value[i];
            v.window[i] = v.TOL;
            // Tested before the arcsine, which has no value above 1. At lambda 1.54 a d* of 1.3
            // gives 1.001 and is refused; exactly 1 is accepted as 180 degrees.
            if (!(v.value[i] > 0) || v.lambda * v.dstar[i] / 2 > 1)
                return rd.Fail(list_msg, "d* " + rd.Quoted() + " is not reached at this wavelength");
            v.two_theta[i] = 2 * std::asin(v.lambda * v.dstar[i] / 2) * Deg;
        }
        // Just below 180 degrees the rounded Rad carries theta past a right angle; the cosine, and
        // with it the window, turns negative, and the line is refused here.
        if (!(std::isfinite(v.dstar[i]) && std::isfinite(v.window[i]) && v.window[i] > 0))
            return rd.Fail(list_msg, "no tolerance window for " + rd.Quoted() + " at this wavelength");
        // A line at d* = 0 (a 2theta too small for single precision) has no
        // share of the expected R-factor (window over d*) at all.
        // (or below single precision's smallest normal value, 7E-38 degrees:
        // its ratios have no figures).
        if (!(v.dstar[i] >= std::numeric_limits<float>::min() && std::isfinite(v.window[i] / v.dstar[i])))
            return rd.Fail(list_msg, "the line " + rd.Quoted() + " lies at d* = 0");
        // ... nor one so near it, with a wide window, that the expected
        // R-factor in percent has no finite value: "Inf" would be listed.
        shares += v.window[i] / v.dstar[i];
        if (!std::isfinite(shares * 100))
            return rd.Fail(list_msg, "the line " + rd.Quoted() + " lies so near d* = 0 that no expected R-factor is "
                                     "formed");
    }
    v.R_exp = 0, v.S_max = 0;
    for (int i = 0; i < v.NOBS; ++i) {
        // Each term is the relative error of a line whose satellite lies a full window away.
        // Windows of 0.001 at d* 0.5 and 0.25 give 0.002 + 0.004, or 0.6 percent after the
        // scaling.
        v.R_exp += v.window[i] / v.dstar[i];
        // The maximum is taken over the lines, not read from the last one: they may come in any
        // order, and windows differ from line to line.
        v.S_max = std::max(v.S_max, v.dstar[i] + 10 * v.window[i]);
    }
    v.R_exp *= 100;
    std::copy(v.cell, v.cell + 6, v.basic);

    // These lines are read before the echo starts, so a refusal here leaves nothing in the
    // results. The lines for Kvt 1 are read while the echo is being written.
    if (v.Kvt == 0) {
        if (!rd.Line(" => IaMax, IbMax & IcMax", "III", &v.IaMax, &v.IbMax, &v.IcMax)) return false;
        // The upper limit of 99 also fits the two columns each multiple gets in the echo.
        if (v.IaMax < 1 || v.IaMax > 99 || v.IbMax < 1 || v.IbMax > 99 || v.IcMax < 1 || v.IcMax > 99)
            return rd.Fail(" => IaMax, IbMax & IcMax", "each multiple must be 1 to 99 in " + rd.Quoted());
        // Stays 1 unless a line of widths follows the trials line; nt alone does not change it.
        v.NTRIALS = 1;
        int nt = 1, cs = 0;
        float d[6];
        // The lines are optional: without them one trial. One that is there
        // and does not read is damage, refused at its line (it left one
        // trial in silence), as are numbers that draw no cell.
        if (rd.Next()) {
            // Parse is used instead of Line because the end of the input is no error here. A blank
            // line counts as present, holds no numbers and is refused.
            if (!rd.Parse("II", &nt, &cs))
                return rd.Fail(" => Error reading the number of trials",
                               "NTRIALS and CSYSTEM are two whole numbers, not " + rd.Quoted());
            v.CSYSTEM = cs;
            // Saved because the number of trials is judged only once the widths have been read,
            // and its message must point back to this line.
            const int trials_line = rd.line_no;
            const std::string trials_text = rd.Quoted();
            if (rd.Next()) {
                if (!rd.Parse("FFFFFF", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5]))
                    return rd.Fail(" => Error reading the widths of the cell parameters",
                                   "six numbers are the half-widths of a b c alpha beta gamma, not " + rd.Quoted());
                if (nt < 1 || nt > Max_Trials) {
                    rd.line_no = trials_line;
                    return rd.Fail(" => Error reading the number of trials",
                                   "the number of cells tried in " + trials_text + " must be 1 to " +
                                       std::to_string(Max_Trials));
                }
                v.NTRIALS = nt;
                // The widths are half-widths: a of 5 with a width of 0.2 is drawn between 4.8 and
                // 5.2. The ends are checked below, edges against the limits of the cell itself and
                // angles strictly inside 0 to 180.
                for (int p = 0; p < 6; ++p) v.cell_min[p] = v.cell[p] - d[p], v.cell_max[p] = v.cell[p] + d[p];
                for (int p = 0; p < 3; ++p)
                    if (!(v.cell_min[p] >= Min_Cell_Edge && v.cell_max[p] <= Max_Cell_Edge))
                        return rd.Fail(" => Error reading the widths of the cell parameters",
                                       "the cell edges less and plus the widths in " + rd.Quoted() +
                                           " must lie between 0.1 and 1000 angstroms");
                for (int p = 3; p < 6; ++p)
                    if (!(v.cell_min[p] > 0 && v.cell_max[p] < 180))
                        return rd.Fail(" => Error reading the widths of the cell parameters",
                                       "the cell angles less and plus the widths in " + rd.Quoted() +
                                           " must lie between 0 and 180 degrees");
            }
        }
    }

    // The echo.
    o << "\n\n   *********************************************\n"
      << "   *            PROGRAM SUPERCELL              *\n"
      << "   *********************************************\n"
      << "   (Korvel Supercell, Korvel Laboratories, December 1998)\n"
      << "         (Updated version  Vintor-January 2012)  \n\n"
      << " => Title: \n\n\n"
      << v.title << '\n';
    o << " => NO. of observations:" << Fmt_I(v.NOBS, 5) << '\n';
    if (v.Idat == 1) o << " => Angular tolerance (degrees 2theta):" << Fmt_F(v.TOL, 8, 4) << '\n';
    else o << " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):" << LTCX_Format::Fmt_F_Wide(v.window[0], 8, 6) << '\n';
    o << " => Cell parameters & Lambda:\n"
      << "              a=" << Fmt_F(c[0], 10, 4) << "    b=" << Fmt_F(c[1], 10, 4) << "      c=" << Fmt_F(c[2], 10, 4)
      << '\n'
      << "          alpha=" << Fmt_F(c[3], 10, 4) << " beta=" << Fmt_F(c[4], 10, 4) << "  gamma=" << Fmt_F(c[5], 10, 4)
      << '\n'
      << "     Wavelength=" << Fmt_F(v.lambda, 8, 5) << "\n\n"
      << "\n => Number of solutions to be retained: " << LTCX_Format::Fmt_I_Wide(v.Nsol, 2) << '\n'
      << " => Input superstructure reflections:\n\n"
      << "    2*Theta      Dstar      Error\n";
    // The Error column holds the window in d* for both values of Idat, not the tolerance as typed.
    // The running number at the end counts from 1.
    for (int i = 0; i < v.NOBS; ++i)
        o << "     " << Fmt_F(v.two_theta[i], 6, 2) << "     " << Fmt_F(v.dstar[i], 6, 4) << "     "
          << Fmt_F(v.window[i], 6, 4) << Fmt_I(i + 1, 5) << '\n';
    o << "\n => The R_factor used below is defined as:\n"
      << "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d\n"
      << "    (where the sum is extended to" << Fmt_I(v.NOBS, 3) << " terms)\n";
    const std::string expected = " => The expected maximum R-factor for a solution is: " + LTCX_Format::Fmt_F_Wide(v.R_exp, 6, 4);
    o << expected << '\n';
    mess(s, "");
    mess(s, expected);

    // For a Kvt other than 0 or 1 no further lines are read, and only the common part of the echo
    // is written.
    if (v.Kvt == 0) {
        o << "\n => Maximum cell:" << Fmt_I(v.IaMax, 2) << "a x" << Fmt_I(v.IbMax, 2) << "b x" << Fmt_I(v.IcMax, 2)
          << "c\n\n"
          << " => The Figure of Merit is defined as:  \n"
          << "    F.O.M.  = 100/(R_factor x NRef)\n"
          << "    (where NRef is the total number of generated reflections)\n\n";
    } else if (v.Kvt == 1) {
        if (!rd.Line(" => Error reading lattice and harmonic index", "II", &v.Lattice_Type, &v.Harmonics)) return false;
        if (v.Harmonics < 0 || v.Harmonics > Max_Harmonic)
            return rd.Fail(" => Error reading lattice and harmonic index",
                           "the harmonic order in " + rd.Quoted() + " must be 0 (none) to " + std::to_string(Max_Harmonic));
        // Lattice codes of no centring name nothing; the code is written whole.
        o << "\n => Lattice = " << LTCX_Format::Fmt_I_Wide(v.Lattice_Type, 2)
          << " => Harmonic index = " << Fmt_I(v.Harmonics, 2) << '\n';
        static const char* names[] = {" => Primitive lattice", " => Rhombohedral lattice on hexagonal indices",
                                      " => F-Centered lattice", " => I-Centered lattice", " => C-Centered lattice"};
        // The code is not limited on reading, so this test guards the index into names. Codes
        // outside 1 to 5 are echoed as a number without a name.
        if (v.Lattice_Type >= 1 && v.Lattice_Type <= 5) o << names[v.Lattice_Type - 1] << '\n';
        // The order on the line mixes the equalities with the zeros: x_eq_y, z_zero, y_eq_z,
        // x_zero, x_eq_z, y_zero. It differs from the order of the echo below, so the targets must
        // not be sorted.
        if (!rd.Line(" => Error reading conditions on k-vector search", "IIIIIIII", &v.axe, &v.x_eq_y, &v.z_zero,
                     &v.y_eq_z, &v.x_zero, &v.x_eq_z, &v.y_zero, &v.Conditions))
            return false;
        // The lines of ranges and divisions are present only when Conditions is not 0. With 0 the
        // next line is already taken as R_admis, and the search chooses range and divisions
        // itself.
        if (v.Conditions != 0) {
            if (!rd.Line(" => Error reading k-vector ranges", "FFFFFF", &v.Kx_min, &v.Kx_max, &v.Ky_min, &v.Ky_max,
                         &v.Kz_min, &v.Kz_max))
                return false;
            for (float k : {v.Kx_min, v.Kx_max, v.Ky_min, v.Ky_max, v.Kz_min, v.Kz_max})
                if (!(std::fabs(k) <= Max_K_Component))
                    return rd.Fail(" => Error reading k-vector ranges",
                                   "the components in " + rd.Quoted() + " must lie within -100 and 100");
            const char* div_msg = " => Error reading number of divisions of k-vector ranges";
            if (!rd.Line(div_msg, "III", &v.ndiv_a, &v.ndiv_b, &v.ndiv_c)) return false;
            // At least one step is needed even on an axis whose range has no width, because the
            // search divides by these numbers.
            if (v.ndiv_a < 1 || v.ndiv_b < 1 || v.ndiv_c < 1 || v.ndiv_a > Max_Divisions ||
                v.ndiv_b > Max_Divisions || v.ndiv_c > Max_Divisions)
                return rd.Fail(div_msg, "each number of steps must be 1 to " + std::to_string(Max_Divisions) + " in " +
                                            rd.Quoted());
            o << "\n => Propagation vector to be searched between:\n"
              << "     (Kxmin, Kxmax) =  (" << Fmt_F(v.Kx_min, 8, 4) << Fmt_F(v.Kx_max, 8, 4) << ")\n"
              << "     (Kymin, Kymax) =  (" << Fmt_F(v.Ky_min, 8, 4) << Fmt_F(v.Ky_max, 8, 4) << ")\n"
              << "     (Kzmin, Kzmax) =  (" << Fmt_F(v.Kz_min, 8, 4) << Fmt_F(v.Kz_max, 8, 4) << ")\n\n";
        }
        static const char* axes[] = {" => Propagation vector : // A*", " => Propagation vector : // B*",
                                     " => Propagation vector : // C*"};
        // Values outside 1 to 3 name no axis and write nothing. The flags below count only when
        // they are exactly 1.
        if (v.axe >= 1 && v.axe <= 3) o << '\n' << axes[v.axe - 1] << '\n';
        if (v.x_eq_y == 1) o << "\n => Propagation vector : Components X & Y equal\n";
        if (v.y_eq_z == 1) o << "\n => Propagation vector : Components Y & Z equal\n";
        if (v.x_eq_z == 1) o << "\n => Propagation vector : Components X & Z equal\n";
        if (v.x_zero == 1) o << "\n => Propagation vector : Component X zero \n";
        if (v.y_zero == 1) o << "\n => Propagation vector : Component Y zero \n";
        if (v.z_zero == 1) o << "\n => Propagation vector : Component Z zero \n";
        // The last line of a k-vector input: the largest R-factor, in percent, at which the search
        // still lists a vector.
        if (!rd.Line(" => Error reading R-max to output solutions", "F", &v.R_admis)) return false;
    }
    o << "\n => Writing partial results ...\n\n";
    mess(s, "");
    mess(s, " => Writing partial results ...");
    mess(s, "");
    return true;
}

}  // namespace Supercell
