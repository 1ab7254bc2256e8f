// The keyword .sat reader: keywords, lists converted to d* with their
// positions and tolerance windows, and the expected R-factor.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "math/string_utilities.hpp"
#include "vectrix/keywords.hpp"
#include "vectrix/vectrix.hpp"

namespace Vectrix {

// The .kup listing: a value wider than its field takes the columns it needs.
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

// The fields of a free-format value text, blank- or comma-separated.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
            if (!cur.empty()) out.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool To_Float(const std::string& t, float& v) { return LTCX_Lines::List_Value(t, v); }

bool To_Int(const std::string& t, int& v) {
    if (t.empty()) return false;
    char* end = nullptr;
    long d = std::strtol(t.c_str(), &end, 10);
    if (end != t.c_str() + t.size() || d < -1000000000L || d > 1000000000L) return false;
    v = int(d);
    return true;
}

namespace {

// Reads `count` floats from the value text; false when fewer are there.
bool Values(const std::string& text, int count, float* out) {
    auto f = Fields(text);
    if (int(f.size()) < count) return false;
    for (int i = 0; i < count; ++i)
        if (!To_Float(f[i], out[i])) return false;
    return true;
}

constexpr float Deg = 0.017453292f, Half_Deg = 0.008726646f, Two_Pi = 6.2831855f;

// The readers of the keywords of many values. Each gives true when it has
// refused its line (the message written).
struct Reader {
    Vectrix_State& s;
    std::ostream& con;
    bool Fail(const std::string& message, int line, const std::string& value) {
        con << message << '\n'
            << "    (file " << s.input_name << ", line " << line << ": \"" << value << "\")\n";
        return true;
    }
    bool Cell(const std::string& rest, int line_no);
    bool Tolerance(const std::string& key, const std::string& rest, int line_no);
    bool List(const std::string& key, const std::string& rest, const std::vector<std::string>& lines, int& li,
              int& list_line);
};

bool Reader::Cell(const std::string& rest, int line_no) {
    Search_Input& in_ = s.input;
    float v[6];
    if (!Values(rest, 6, v) || v[3] <= 0 || v[4] <= 0 || v[5] <= 0 || v[3] >= 180 || v[4] >= 180 ||
        v[5] >= 180)
        return Fail(" => Error reading the cell parameters", line_no, rest);
    // Edges of a crystal (the listing holds them in f10.4).
    for (int k = 0; k < 3; ++k)
        if (!(v[k] >= Min_Cell_Edge && v[k] <= Max_Cell_Edge))
            return Fail(" => The cell edges must lie between 0.1 and 10000 angstroms", line_no, rest);
    std::copy(v, v + 6, in_.cell);
    Metric g = Reciprocal_Metric(in_.cell);
    if (!(g.g11 > 0 && g.g22 > 0 && g.g33 > 0) || !std::isfinite(g.g11 + g.g22 + g.g33))
        return Fail(" => Error reading the cell parameters", line_no, rest);
    return false;
}

bool Reader::Tolerance(const std::string& key, const std::string& rest, int line_no) {
    Search_Input& in_ = s.input;
    const bool cw = key == "CWTOL";
    auto f = Fields(rest);
    float first_value = 0, tol = cw ? 0.3f : 20.0f;
    if (f.empty() || !To_Float(f[0], first_value) || first_value <= 0)
        return Fail(cw ? " => Error reading the wavelength in CWTOL" : " => Error reading dtt1 in TOFTOL",
                       line_no, rest);
    // A tolerance written and unreadable is no default's to replace.
    if (f.size() > 1 && !To_Float(f[1], tol))
        return Fail(cw ? " => Error reading the tolerance in CWTOL" : " => Error reading the tolerance in TOFTOL",
                       line_no, rest);
    // A wavelength (f8.5) or dtt1 (f12.3) of an instrument, which the
    // listing holds, and a tolerance within the range of a pattern's
    // positions that its f8.4 shows: a wavelength or tolerance of
    // 1E-45 would fail at the first position of the list, far from
    // this line, or find no solution within a window of nothing.
    if (!(cw ? first_value >= 0.01f && first_value < 100.0f : first_value >= 1.0f && first_value < 1.0e7f))
        return Fail(cw ? " => The wavelength of CWTOL must lie from 0.01 to below 100 angstroms"
                          : " => dtt1 of TOFTOL must lie from 1 to below 10000000",
                       line_no, rest);
    if (!(tol >= 1.0e-4f && tol <= (cw ? 10.0f : 10000.0f)))
        return Fail(cw ? " => The tolerance of CWTOL must lie from 0.0001 up to 10 degrees"
                          : " => The tolerance of TOFTOL must lie from 0.0001 up to 10000 micro-seconds",
                       line_no, rest);
    in_.constant_wavelength = cw, in_.time_of_flight = !cw;
    (cw ? in_.lambda : in_.dtt1) = first_value;
    in_.tolerance = tol;
    return false;
}

// A list of positions and the value lines after it (li moves to the last
// of them), converted to d* with their positions and tolerance windows;
// list_line the line of the list read before, 0 for none, then this one's.
bool Reader::List(const std::string& key, const std::string& rest, const std::vector<std::string>& lines, int& li,
              int& list_line) {
    Search_Input& in_ = s.input;
    const int line_no = li + 1;
    const int nlines = int(lines.size());
    const std::string count_message = " => Error reading the number of observation in " + key;
    auto f = Fields(rest);
    int n = 0;
    if (f.empty() || !To_Int(f[0], n)) return Fail(count_message, line_no, rest);
    if (n <= 0) return Fail(" => The number of observations in " + key + " must be positive", line_no, rest);
    if (n > Max_Observations)
        return Fail(" => More than 80 observations in " + key, line_no, rest);
    // The value lines: comments and blank lines among them are none.
    std::vector<int> at;  // the index of each value line
    for (int j = li + 1; j < nlines && int(at.size()) < n; ++j) {
        const std::size_t c = lines[j].find_first_not_of(" \t");
        if (c != std::string::npos && lines[j][c] != '!') at.push_back(j);
    }
    if (int(at.size()) < n)
        return Fail(" => Fewer value lines than the count of " + key, line_no, rest);
    if (list_line > 0)
        con << " => The line \"" << lines[std::size_t(list_line - 1)] << "\" is passed over: the list of line "
            << line_no << " replaces it (file " << s.input_name << ", line " << list_line << ")\n";
    const auto value_fail = [&](const std::string& message, int i) {
        return Fail(message, at[std::size_t(i)] + 1, lines[std::size_t(at[std::size_t(i)])]);
    };
    float v[Max_Observations];
    std::size_t first_count = 0;  // the values (up to 3) of the list's first line
    for (int i = 0; i < n; ++i) {
        const int j = at[std::size_t(i)];
        auto vf = Fields(lines[j]);
        if (vf.empty() || !To_Float(vf[0], v[i]) || v[i] <= 0)
            return Fail(" => Error reading a value of " + key, j + 1, lines[j]);
        // A line gives its position alone, or the values of the
        // list's first line: one between (an intensity and its
        // background under a position on the line before) is a peak
        // split over two lines, whose intensity would be the next
        // peak's position and whose last peak would be dropped.
        std::size_t count = 0;
        while (count < std::min<std::size_t>(vf.size(), 3) && vf[count][0] != '!') ++count;
        if (i == 0) first_count = count;
        else if (count > 1 && count < first_count)
            return value_fail(" => A line of " + key + " gives " + std::to_string(count) +
                               " values where its first line gives " + std::to_string(first_count) +
                               " (a peak split over two lines?)", i);
        // The search takes the position alone; the peak intensity and
        // background the plotters write after it are not used, but a
        // word or a value that is no finite number there is a damaged
        // line, not a peak (what follows a '!' is a comment).
        for (std::size_t w = 1; w < std::min<std::size_t>(vf.size(), 3) && vf[w][0] != '!'; ++w)
            if (float x = 0; !To_Float(vf[w], x))
                return value_fail(" => The peak intensity or background of a line of " + key +
                                   " is no finite number: " + vf[w], i);
        // An angle of a pattern, or a position the listing holds.
        if (key == "2THETA_LIST" ? !(v[i] < 180.0f) : !(v[i] < 1.0e7f))
            return value_fail(" => A value of " + key + " beyond any pattern (2theta below 180 degrees)", i);
    }
    const bool inverse = key == "D_LIST" || key == "TOF_LIST";
    // The lines turn with their values, so that a refusal names the line.
    if (inverse ? v[n - 1] > v[0] : v[0] > v[n - 1]) std::reverse(v, v + n), std::reverse(at.begin(), at.end());
    const float lam = in_.lambda, dtt1 = in_.dtt1, tol = in_.tolerance;
    for (int i = 0; i < n; ++i) {
        float d = 0, p = 0, e = 0;
        if (key == "2THETA_LIST") {
            float th = 0.5f * v[i] * Deg;
            d = 2.0f * std::sin(th) / lam, p = v[i], e = tol * Deg * std::cos(th) / lam;
        } else if (key == "TOF_LIST") {
            d = dtt1 / v[i], p = v[i], e = tol * dtt1 / (v[i] * v[i]);
        } else {
            d = key == "D*_LIST" ? v[i] : key == "Q_LIST" ? v[i] / Two_Pi : 1.0f / v[i];
            if (in_.constant_wavelength) {
                float x = lam * d;
                if (x * 0.5f > 1.0f)
                    return value_fail(" => Observation beyond the reach of the wavelength (lambda d*/2 > 1)", i);
                p = 2.0f * std::asin(0.5f * x) / Deg;
                e = tol * Half_Deg * std::sqrt(4.0f - x * x) / lam;
            } else {
                if (dtt1 <= 0)
                    return Fail(" => TOFTOL must stand before " + key, line_no, rest);
                p = dtt1 / d, e = tol * d * d / dtt1;
            }
        }
        if (!(d > 0) || !std::isfinite(d) || !std::isfinite(e))
            return value_fail(" => Error reading a value of " + key, i);
        // A line at d beyond 10000 A is no satellite of a pattern: its
        // window over its d* gave an R-factor of infinity.
        if (!(d >= Min_Dstar && d <= Max_Dstar))
            return value_fail(" => A value of " + key + " beyond any pattern (d from 1E-4 to 1E4 angstroms)", i);
        in_.dstar[i] = d, in_.position[i] = p, in_.window[i] = e;
    }
    in_.n_obs = n;
    list_line = line_no;
    li = std::max(at.front(), at.back());
    return false;
}

// The grid of k-vectors the search would walk refused (its divisions, its
// size) or the harmonics too many; else the expected R-factor set.
bool Grid_Refused(Vectrix_State& s) {
    std::ostream& con = *s.console;
    Search_Input& in_ = s.input;
    if (!in_.commensurate_only)
        for (int a = 0; a < 3; ++a)
            if (in_.k_range[2 * a + 1] - in_.k_range[2 * a] >= 1e-6f && in_.k_div[a] <= 0) {
                con << " => The number of divisions of a k-vector range must be positive on a range\n"
                    << "    (file " << s.input_name;
                if (in_.k_div_line > 0) con << ", line " << in_.k_div_line;
                con << ", K_DIV " << in_.k_div[a] << ")\n";
                return true;
            }
    if (!in_.commensurate_only) {
        long long points = 1;
        for (int a = 0; a < 3; ++a)
            if (in_.k_range[2 * a + 1] - in_.k_range[2 * a] >= 1e-6f) points *= in_.k_div[a] + 1LL;
        if (points > Max_Grid_Points) {
            con << " => The grid of k-vectors would have " << points << " points, above the limit of "
                << Max_Grid_Points << "\n    (file " << s.input_name;
            if (in_.k_div_line > 0)
                con << ", line " << in_.k_div_line << ": K_DIV " << in_.k_div[0] << ' ' << in_.k_div[1] << ' '
                    << in_.k_div[2] << ")\n";
            else
                con << ": no K_DIV line, " << in_.k_div[0] << " divisions on each range)\n";
            return true;
        }
    }
    s.metric = Reciprocal_Metric(in_.cell);
    Generate_Parents(s);
    if (in_.harmonic != 0 && 2 * s.parents.size() > std::size_t(Max_Satellites)) {
        con << " => The harmonic satellites would exceed 50000 calculated positions\n"
            << "    (file " << s.input_name << ", line " << s.input_line_of_harmonic << ": HARMONIC " << in_.harmonic
            << ", " << s.parents.size() << " parents)\n";
        return true;
    }
    float sum = 0;
    for (int i = 0; i < in_.n_obs; ++i) sum += in_.window[i] / in_.dstar[i];
    in_.r_exp = 100.0f * sum;
    in_.threshold = 2.0f * in_.r_exp;
    return false;
}

// The head of the .kup listing: the input as read.
void Write_Kup_Header(Vectrix_State& s) {
    std::ostream& con = *s.console;
    const Search_Input& in_ = s.input;
    std::ostream& o = *s.kup;
    const bool cw = in_.constant_wavelength;
    o << "\n\n   *********************************************\n"
      << "   *            PROGRAM VECTRIX               *\n"
      << "   *********************************************\n"
      << "   (Korvel suite, propagation-vector search, January 2009)\n\n";
    o << " => Title: " << in_.title << '\n';
    o << " => NO. of observations:" << Fmt_I(in_.n_obs, 5) << '\n';
    if (cw) o << " => Angular tolerance (degrees 2theta):" << Fmt_F_Wide(in_.tolerance, 8, 4) << '\n';
    else o << " => TOF tolerance (micro-seconds):" << Fmt_F_Wide(in_.tolerance, 12, 4) << '\n';
    o << " => Cell parameters\n"
      << "              a=" << Fmt_F_Wide(in_.cell[0], 10, 4) << "    b=" << Fmt_F_Wide(in_.cell[1], 10, 4) << "      c="
      << Fmt_F_Wide(in_.cell[2], 10, 4) << '\n'
      << "          alpha=" << Fmt_F_Wide(in_.cell[3], 10, 4) << " beta=" << Fmt_F_Wide(in_.cell[4], 10, 4) << "  gamma="
      << Fmt_F_Wide(in_.cell[5], 10, 4) << '\n';
    if (cw) o << "     Wavelength=" << Fmt_F_Wide(in_.lambda, 8, 5) << '\n';
    else o << "     TOF = dtt1 * d,  dtt1=" << Fmt_F_Wide(in_.dtt1, 12, 3) << '\n';
    o << "\n => Number of solutions to be retained: " << LTCX_Format::Fmt_I_Wide(in_.nsol, 2) << '\n';
    o << " => Input superstructure reflections:\n\n";
    o << (cw ? "     2*Theta      Dstar      Error(Dstar)\n" : "             TOF       Dstar      Error(Dstar)\n");
    for (int i = 0; i < in_.n_obs; ++i)
        o << "     " << Fmt_F_Wide(in_.position[i], cw ? 7 : 12, 3) << "    " << Fmt_F_Wide(in_.dstar[i], 7, 4) << "    "
          << Fmt_F_Wide(in_.window[i], 7, 4) << Fmt_I(i + 1, 5) << '\n';
    o << "\n => The R_factor used below is defined as:\n"
      << "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d\n"
      << "    (where the sum is extended to" << Fmt_I(in_.n_obs, 3) << " terms)\n";
    std::string rexp = " => The expected maximum R-factor for a solution is: " + Fmt_F_Wide(in_.r_exp, 10, 4);
    o << rexp << '\n';
    con << rexp << '\n';
    static const char* lattice_lines[7] = {" => Primitive lattice", " => Rhombohedral lattice on hexagonal indices",
                                           " => F-Centered lattice", " => I-Centered lattice",
                                           " => C-Centered lattice", " => A-Centered lattice",
                                           " => B-Centered lattice"};
    o << "\n => Lattice = " << Fmt_I(in_.lattice, 2) << " => Harmonic index = " << Fmt_I(in_.harmonic, 2) << '\n'
      << lattice_lines[in_.lattice - 1] << '\n';
    if (!in_.commensurate_only) {
        o << "\n => Propagation vector to be searched between:\n";
        const char* labels[3] = {"     (Kxmin, Kxmax) =  (", "     (Kymin, Kymax) =  (", "     (Kzmin, Kzmax) =  ("};
        for (int a = 0; a < 3; ++a)
            o << labels[a] << Fmt_F_Wide(in_.k_range[2 * a], 8, 4) << Fmt_F_Wide(in_.k_range[2 * a + 1], 8, 4) << ")\n";
        o << '\n';
    }
    o << "\n => Writing partial results ...\n\n";
    con << "\n => Writing partial results ...\n\n";
}

}  // namespace

bool Read_Sat_Input(Vectrix_State& s) {
    std::ifstream in(s.input_name);
    if (!in) {
        *s.console << " => Warning! ... File: " << LTCX_Files::Whole_Path(s.input_name) << ", not found! \n";
        return true;
    }
    // A folder read as no line, a device as one that never ends: each, and
    // UTF-16 or a hole after the text, named as what it is.
    if (const std::string why = LTCX_Text_Files::Refusal(s.input_name, true); !why.empty()) {
        *s.console << " => " << why << '\n';
        return true;
    }
    return Read_Sat_Stream(s, in);
}

bool Read_Sat_Stream(Vectrix_State& s, std::istream& in) {
    std::ostream& con = *s.console;
    Reader rd{s, con};
    std::vector<std::string> lines;
    for (std::string l; LTCX_Lines::Get_Line(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // A line of bytes no text holds is damage: the keyword reader
        // would pass over it as a line of no keyword.
        if (LTCX_Lines::Holds_No_Text(l)) {
            con << " => The file holds bytes that are no text\n    (file " << s.input_name << ", line "
                << lines.size() + 1 << ")\n";
            return true;
        }
        if (l.size() > 132) l.resize(132);
        lines.push_back(l);
    }
    if (lines.empty()) {
        con << " => The file " << s.input_name << " contains nothing\n";
        return true;
    }
    Search_Input& in_ = s.input;
    in_ = Search_Input{};
    bool have_cell = false, have_list = false;
    int list_line = 0;  // the line of the list read last
    s.input_line_of_harmonic = 0;
    const int nlines = int(lines.size());
    // A line that looks like a keyword and one that a later line of its
    // keyword replaces pass over what the file says: both are named.
    const auto where = [&](std::size_t i) { return " (file " + s.input_name + ", line " + std::to_string(i + 1) + ")"; };
    for (const std::string& named : LTCX_Keyword_Table::Look_Alike_Lines(Keywords, lines, {}, "Vectrix", where))
        con << named << '\n';
    for (const std::string& named : LTCX_Keyword_Table::Repeated_Lines(Keywords, lines, where)) con << named << '\n';
    for (int li = 0; li < nlines; ++li) {
        const int line_no = li + 1;
        const Keyword_Row* row = LTCX_Keyword_Table::Row_Of(Keywords, lines[li]);
        if (!row) continue;  // a comment, a blank line, a line of no keyword
        const std::string key(row->keyword);
        std::string line = LTCX_String_Utilities::U_Case(lines[li]);
        line.erase(0, line.find_first_not_of(" \t"));
        const auto blank = line.find_first_of(" \t");
        std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        // What follows a '!' is a comment (a title keeps its text whole).
        if (key != "TITLE" && rest.find('!') != std::string::npos) rest.erase(rest.find('!'));
        // A value beyond single precision is refused where an unreadable
        // one would give way to a default.
        if (key != "TITLE")
            if (const std::string_view w = LTCX_Lines::Beyond_Single(rest); !w.empty())
                return rd.Fail(" => A value beyond single precision: " + std::string(w), line_no, rest);
        if (key == "TITLE") {
            in_.title = rest;
        } else if (key == "SPGR") {
            auto p = rest.find_first_not_of(' ');
            const std::string codes = "PRFICAB";
            if (p != std::string::npos) {
                auto c = codes.find(rest[p]);
                if (c != std::string::npos) in_.lattice = int(c) + 1;
            }
        } else if (key == "CELL") {
            if (rd.Cell(rest, line_no)) return true;
            have_cell = true;
        } else if (key == "LONG-OUTPUT") {
            in_.long_output = true, in_.short_output = false;
        } else if (key == "SHORT-OUTPUT") {
            in_.long_output = false, in_.short_output = true;
        } else if (key == "NO-OUTPUT") {
            in_.long_output = false, in_.short_output = false;
        } else if (key == "NSOL") {
            auto f = Fields(rest);
            int n = 10;
            // A count that does not read would keep 10 solutions in silence;
            // a line without one keeps them, saying so.
            if (f.empty())
                con << " => NSOL gives no number of solutions: 10 are kept\n    (file " << s.input_name
                    << ", line " << line_no << ")\n";
            else if (!To_Int(f[0], n) || n < 1)
                return rd.Fail(" => NSOL must be a whole number from 1 to 6000", line_no, rest);
            if (n > Max_Solutions) return rd.Fail(" => NSOL above 6000", line_no, rest);
            in_.nsol = n;
        } else if (key == "K_COMMENSURATE") {
            in_.commensurate_only = true;
        } else if (key == "CWTOL" || key == "TOFTOL") {
            if (rd.Tolerance(key, rest, line_no)) return true;
        } else if (key == "HARMONIC") {
            auto f = Fields(rest);
            int n = 0;
            if (f.empty() || !To_Int(f[0], n)) return rd.Fail(" => Error reading the HARMONIC value", line_no, rest);
            if (std::abs(n) > Max_Harmonic)
                return rd.Fail(" => The HARMONIC order must lie within -" + std::to_string(Max_Harmonic) + " and " +
                                   std::to_string(Max_Harmonic),
                               line_no, rest);
            in_.harmonic = n;
            s.input_line_of_harmonic = line_no;
        } else if (key == "2THETA_LIST" || key == "D*_LIST" || key == "Q_LIST" || key == "D_LIST" ||
                   key == "TOF_LIST") {
            if (rd.List(key, rest, lines, li, list_line)) return true;
            have_list = true;
        } else if (key == "K_RANGE") {
            if (!Values(rest, 6, in_.k_range)) return rd.Fail(" => Error reading the k-vectors range values", line_no, rest);
            // Components of a propagation vector, each range in order.
            for (int a = 0; a < 3; ++a)
                if (!(in_.k_range[2 * a] >= -1.0f && in_.k_range[2 * a] <= in_.k_range[2 * a + 1] &&
                      in_.k_range[2 * a + 1] <= 1.0f))
                    return rd.Fail(" => The k-vectors ranges must lie in -1 to 1, each minimum not above its maximum",
                                   line_no, rest);
        } else if (key == "K_DIV") {
            auto f = Fields(rest);
            int d[3];
            if (f.size() < 3 || !To_Int(f[0], d[0]) || !To_Int(f[1], d[1]) || !To_Int(f[2], d[2]))
                return rd.Fail(" => Error reading number of divisions of k-vector ranges", line_no, rest);
            if (std::max({d[0], d[1], d[2]}) > Max_Divisions)
                return rd.Fail(" => A number of divisions of K_DIV is above the limit of " +
                                   std::to_string(Max_Divisions),
                               line_no, rest);
            std::copy(d, d + 3, in_.k_div);
            in_.k_div_line = line_no;
        }
    }
    if (!have_cell) {
        con << " => No unit cell parameters have been provided!\n    (file " << s.input_name << ": no CELL line)\n";
        return true;
    }
    if (!have_list) {
        con << " => No list of satellite peak positions has been provided!\n    (file " << s.input_name
            << ": no 2THETA_LIST, TOF_LIST, D_LIST, D*_LIST or Q_LIST line)\n";
        return true;
    }
    if (Grid_Refused(s)) return true;

    Write_Kup_Header(s);
    return false;
}

}  // namespace Vectrix
