// Text and value utilities: file-name parts, value(esd) texts, colour
// texts, the shortest text of a value, the error report of a failed file
// operation, the range helpers and the pause.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <thread>

#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "spectrel/spectrel.hpp"

namespace Spectrel {

namespace {

// Drops blanks at the end only; leading blanks and tabs stay.
std::string Trim(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}
// Drops blanks at both ends, the trailing ones through Trim.
std::string Left(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    return Trim(t);
}
// The text up to the first white space, leading white space skipped; empty for a blank text.
std::string First_Word(std::string_view t) {
    std::istringstream in{std::string(t)};
    std::string w;
    in >> w;
    return w;
}
// Accepts a text only if it is one decimal integer with nothing but blanks around it: " 12 "
// passes, "12a" and "" fail. v may be overwritten even on failure, so callers must go by the
// result. A number too large for long comes back as the limit of long and still succeeds, which
// leaves range checks to the caller.
bool Read_Int(std::string_view t, long& v) {
    const std::string w = Left(t);
    if (w.empty()) return false;
    char* end = nullptr;
    v = std::strtol(w.c_str(), &end, 10);
    return end != w.c_str() && Left(end).empty();
}

}  // namespace

// Changes A to Z only, in place; accented letters and other bytes stay as they are.
void lower_case(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
}
std::string l_case(std::string_view text) { return LTCX_String_Utilities::L_Case(text); }
std::string u_case(std::string_view text) { return LTCX_String_Utilities::U_Case(text); }

void remove_character_left(char c, std::string& text) {
    while (!text.empty() && text.front() == c) {
        text.erase(0, 1);
        // The blank at the end makes up for the character erased in front. Adjust_Left runs before
        // the front is tested again, so a c that stood behind blanks is removed as well.
        text.push_back(' ');
        LTCX_Text::Adjust_Left(text);
    }
}

void without_car(std::string& text, char c) { std::erase(text, c); }

void replace_car(std::string& text, std::string_view old_piece, std::string_view new_piece) {
    const std::string_view old_t = LTCX_Text::Trimmed(old_piece);
    // The text is left unchanged if the new piece contains the old one, as with "a" and "aa".
    if (old_t.empty() || new_piece.find(old_t) != std::string_view::npos) return;  // would never end
    for (std::size_t k = 0; (k = text.find(old_t, k)) != std::string::npos && k < LTCX_Text::Len_Trim(text);) {
        text.replace(k, old_t.size(), new_piece);
        // Goes on behind the inserted piece, so a match formed by the replacement itself is not
        // taken: "ab" replaced by "a" turns "abb" into "ab". A match that starts in the trailing
        // blanks ends the loop.
        k += new_piece.size();
    }
}

// Looks at the first character alone; an empty text gives 0.
int test_alpha_character(std::string_view text) {
    return !text.empty() && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) ? 1 : 0;
}

char verif_logical_item(bool flag) { return flag ? 'T' : 'F'; }

// Delivers the next line that is not a "!" comment, without its outer blanks. An empty line is
// delivered too, with true; only the end of the input gives false, with the line cleared.
bool get_texte(std::istream& in, std::string& line) {
    while (LTCX_Lines::Get_Line(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Left(line);
        if (line.empty() || line[0] != '!') return true;
    }
    line.clear();
    return false;
}

// Finds the width by printing the value: 12.5 with 2 decimals is "12.50", width 5. With no
// decimals the value is truncated, not rounded, so 2.7 is measured as "2". The width is kept
// within 1 to 16.
Write_Format format_ecriture(float x, int decimals) {
    decimals = std::clamp(decimals, 0, 8);
    char t[64];
    int n = 0;
    if (decimals == 0)
        n = std::snprintf(t, sizeof t, "%ld", long(std::trunc(double(x))));
    else
        n = std::snprintf(t, sizeof t, "%.*f", decimals, double(x));
    return {std::clamp(n, 1, 16), decimals};
}

std::string remove_car(std::string_view text, std::string_view piece) {
    std::string r = Trim(text);
    std::string p = Trim(piece);
    // A blank piece stands for one blank, so "a b c" becomes "abc".
    if (p.empty()) p = " ";
    // Searches from the front after each removal, so pieces that close up are removed too: taking
    // "ab" out of "aabb" leaves nothing.
    for (std::size_t k; (k = r.find(p)) != std::string::npos;) r.erase(k, p.size());
    return r;
}

// Cuts after the last backslash, which stays with the folder. Without a backslash the whole path
// is the name and the folder is empty.
void get_name_directory(std::string_view path, std::string& name, std::string& folder) {
    const std::string p = Trim(path);
    const std::size_t k = p.find_last_of('\\');
    folder = k == std::string::npos ? std::string() : p.substr(0, k + 1);
    name = k == std::string::npos ? p : p.substr(k + 1);
}

void test_extension(std::string& file_name, std::string_view extension) {
    // Trimmed first, or the extension would follow the blanks instead of the name.
    if (LTCX_String_Utilities::File_Extension(file_name).empty()) file_name = Trim(file_name) + Trim(extension);
}

// Reads "value(esd)", where the esd counts in units of the value's last decimal: "12.345(12)" has
// 3 decimals, so the esd is 12 / 1000 = 0.012. Without brackets, or with empty ones, the esd is 0.
// A missing ")" is taken to be at the end of the text. If only the esd does not read, the result
// is false although value is already set.
bool get_value_esd(std::string_view text, float& value, float& esd) {
    const std::string t = Left(text);
    const std::size_t p = t.find('(');
    std::string v, e;
    if (p == std::string::npos) {
        v = First_Word(t);
    } else {
        std::size_t q = t.find(')');
        if (q == std::string::npos) q = t.size();
        v = First_Word(std::string_view(t).substr(0, p));
        if (q > p + 1) e = First_Word(std::string_view(t).substr(p + 1, q - p - 1));
    }
    // A value beyond single precision is none.
    if (!LTCX_Number_Words::Read_Real(v, value)) return false;
    esd = 0;
    if (e.empty()) return true;
    const std::size_t dot = v.find('.');
    const int d = dot == std::string::npos ? 0 : int(v.size() - dot - 1);
    double n = 0.0;
    if (!LTCX_Number_Words::Read_Real(e, n)) return false;
    return LTCX_Narrow::Narrow(n * std::pow(10.0, -d), esd);
}

bool decode_rgb_color(std::string_view text, long& colour) {
    // The first and the last comma bound the green part. A single comma makes them equal and is
    // refused; with a fourth component the green part contains a comma and fails in Read_Int. What
    // stands before the bracket is not looked at.
    const std::size_t open = text.find('('), c1 = text.find(','), c2 = text.rfind(','), close = text.find(')');
    if (open == std::string_view::npos || c1 == std::string_view::npos || close == std::string_view::npos ||
        c1 == c2 || !(open < c1 && c2 < close))
        return false;
    long r = 0, g = 0, b = 0;
    if (!Read_Int(text.substr(open + 1, c1 - open - 1), r) || !Read_Int(text.substr(c1 + 1, c2 - c1 - 1), g) ||
        !Read_Int(text.substr(c2 + 1, close - c2 - 1), b))
        return false;
    // A component is one byte: 300 red would be read as 44 red and some
    // green, a huge one overflow the sum.
    for (const long c : {r, g, b})
        if (c < 0 || c > 255) return false;
    // Red is the lowest byte: (10, 20, 30) gives 10 + 5120 + 1966080 = 1971210. colour is written
    // only here, so a refused text leaves it unchanged.
    colour = r + 256 * g + 65536 * b;
    return true;
}

// The reverse of decode_rgb_color: 1971210 gives blue 30, the remaining 5130 green 20 and red 10.
// The padding blanks of "RGB( 10, 20, 30)" are accepted when the text is read back.
std::string get_rgb_color(long colour) {
    const long b = colour / 65536, g = (colour - 65536 * b) / 256, r = colour - 65536 * b - 256 * g;
    char t[48];
    std::snprintf(t, sizeof t, "RGB(%3ld,%3ld,%3ld)", r, g, b);
    return t;
}

int determ_format(float x, int nmax) {
    nmax = std::clamp(nmax, 1, 8);
    // The fewest decimals whose text reads back as the same value: 123.456
    // shows so, not with the binary fraction's tail to 8 decimals.
    for (int d = 0; d <= nmax; ++d) {
        char t[64];
        std::snprintf(t, sizeof t, "%.*f", d, double(x));
        if (std::strtof(t, nullptr) == x) return d;
    }
    // Reached when no text up to nmax decimals reads back as x. The fraction is then rounded to
    // nmax decimals as an integer, and its trailing zeros are dropped: 0.1999 with nmax 2 gives
    // 20, then 2, so 1 decimal.
    const float a = std::fabs(x);
    const double f = double(a) - std::trunc(double(a));
    long k = std::lround(double(float(f * std::pow(10.0, nmax))));
    if (k == 0) return 0;
    int decimals = nmax;
    while (decimals > 0 && k % 10 == 0) k /= 10, --decimals;
    return decimals;
}

std::string transf_variable_text_formate(float x) {
    // The width is measured on the same value and decimals, so the text normally comes out without
    // padding; beyond 16 characters printf prints it in full, as a width never cuts.
    const Write_Format f = format_ecriture(x, determ_format(x));
    char t[64];
    if (f.decimals == 0)
        std::snprintf(t, sizeof t, "%*ld", f.width, long(std::trunc(double(x))));
    else
        std::snprintf(t, sizeof t, "%*.*f", f.width, f.decimals, double(x));
    return t;
}

void gestion_des_erreurs(Session& s, std::string_view file, const std::string* message) {
    Spectrel_Params& st = s.st;
    // Only a positive status is an error; zero and negative ones count as a successful read and
    // show nothing.
    if (st.io_status <= 0) {
        st.file_read_ok = true;
        return;
    }
    st.file_read_ok = false;
    const std::string name = Trim(file);
    // message may be null: a general text is used then, and the file name appears in the title
    // only.
    std::string text = message ? Trim(*message) : std::string("! Problem !");
    std::string title = message ? "Spectrel message: ERROR in file " + name : "Spectrel message:" + name;
    st.message_answer =
        int(s.kit.Show_Message_Box({text, title, LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Exclamation, 1}));
    if (st.log_file_on) {
        write_log_file(s, message ? " => ERROR in file " + name + " : " + text : std::string(" => ! Problem !"));
        write_log_file(s, " ");
    }
}

void test_min_max(const Spectrel_Params& st, double& xmin, double& xmax, double& ymin, double& ymax) {
    auto pair = [](double& lo, double& hi, double dlo, double dhi) {
        // Limits that both lie on the same side outside the data are replaced by the data's range;
        // a partial overlap is kept. This comes before the width test, so that data of no width is
        // widened too.
        if ((lo < dlo && hi < dlo) || (lo > dhi && hi > dhi)) lo = dlo, hi = dhi;
        if (std::fabs(hi - lo) < 1e-4) {
            // Five percent of a value near zero would give no usable width, so the range becomes
            // about -1 to 1. Elsewhere 100 to 100 becomes 95 to 105, and -100 to -100 becomes -105
            // to -95.
            if (lo > -1e-4 && lo < 1e-4 && hi > -1e-4 && hi < 1e-4) {
                lo -= 1, hi += 1;
            } else {
                // Widened about the value, the lower end below it whatever
                // the sign.
                const double a = std::min(lo, hi), b = std::max(lo, hi);
                lo = a - 0.05 * std::fabs(a), hi = b + 0.05 * std::fabs(b);
            }
        }
    };
    pair(xmin, xmax, st.data_xmin, st.data_xmax);
    pair(ymin, ymax, st.data_ymin, st.data_ymax);
}

// Sets the one-based number of the first point whose X is strictly greater than x: among 10, 20,
// 30 an x of 20 gives 3. If there is none, or the pattern has no slot, index keeps the caller's
// value, so it must be set beforehand.
void determine_indice(Session& s, float x, int& index) {
    const int p = s.st.current_pattern > 0 ? s.st.current_pattern : 1;
    if (p > int(s.st.X.size())) return;
    const std::vector<float>& xs = s.st.X[std::size_t(p - 1)];
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (xs[i] > x) {
            index = int(i) + 1;
            return;
        }
}

void wait(Session& s, double seconds) {
    // Sleeps in short steps and lets the window keep up meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(seconds, 0.0));
    // The test comes last, so pending messages are handled once and one step is slept even for
    // zero or negative seconds.
    do {
        s.kit.Process_Pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

}  // namespace Spectrel
