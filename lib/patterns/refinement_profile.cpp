/*
 * Parses the profile files of a refinement, in a current and an older layout, into one
 * Prf_Profile. Both readers clear the result, then pull lines one at a time through Prf_Reader and
 * cut them by a Columns cursor, as free-format integers or with the formatted reader. Counts read
 * near the top decide how many lines the later sections take, so the sections are read strictly in
 * file order. A failure sets the message with file and line and returns false; the profile then
 * holds what was read up to there.
 */
#include "patterns/refinement_profile.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"

namespace LTCX_Diffraction_Patterns {

namespace {

int Words(std::string_view t) {
    int n = 0;
    bool in = false;
    for (const char c : t) {
        const bool blank = c == ' ' || c == '\t';
        if (!blank && !in) ++n;
        in = !blank;
    }
    return n;
}

// Fixed columns read straight from the line (the rules of the formatted
// reader: a blank field is 0, a short line is blank beyond its end).
struct Columns {
    // A view, not a copy: it is good only until the reader's line buffer is filled again, so a new
    // Columns is made for each line.
    std::string_view line;
    std::size_t at = 0;
    // Goes from true to false and not back, so a caller can chain many fields and test it once at
    // the end.
    bool ok = true;
    std::string_view Take(std::size_t width) {
        const std::string_view f = at < line.size() ? line.substr(at, width) : std::string_view();
        // Moves by the full width even when the line gave less, so the fields after it keep their
        // columns.
        at += width;
        return f;
    }
    void Skip(std::size_t n) { at += n; }
    void Real(std::size_t width, int decimals, float& v) {
        const std::string_view f = Take(width);
        double d = 0;
        if (!Plain_Fixed(f, decimals, d) && !LTCX_Format::Read_Real_Field(f, decimals, d)) ok = false;
        // A field beyond single precision is no value of the profile.
        if (!LTCX_Narrow::Narrow(d, v)) ok = false, v = 0.0f;
    }
    // The common field, [sign]digits[.digits] between blanks with at most 15
    // digits: exact mantissa over an exact power of ten. Anything else
    // (exponents, odd blanks) goes to the formatted reader's own rule.
    static bool Plain_Fixed(std::string_view f, int decimals, double& d) {
        // Powers of ten up to 1E15 are exact in a double, so the division below is the one step
        // that rounds.
        static constexpr double Ten[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::size_t i = 0, n = f.size();
        while (i < n && f[i] == ' ') ++i;
        while (n > i && f[n - 1] == ' ') --n;
        if (i == n) return false;  // a blank field: the reader's rule
        bool negative = false;
        if (f[i] == '-' || f[i] == '+') negative = f[i++] == '-';
        long long m = 0;
        int digits = 0, after = -1;
        for (; i < n; ++i) {
            const char c = f[i];
            if (c == '.' && after < 0) {
                after = 0;
            } else if (c >= '0' && c <= '9') {
                m = 10 * m + (c - '0');
                // Leading zeros count too. Fifteen digits keep m below 1E15, under 2^53, so its
                // conversion to double is exact.
                if (++digits > 15) return false;
                if (after >= 0) ++after;
            } else {
                return false;
            }
        }
        if (digits == 0) return false;
        // Without a written point the format's decimals are implied: with 4 of them, 123456 gives
        // 123456 / 1E4 = 12.3456, while 12.5 has after = 1 and gives 125 / 10 = 12.5.
        const int k = after >= 0 ? after : decimals;
        if (k > 15) return false;
        d = double(m) / Ten[k];
        if (negative) d = -d;
        return true;
    }
    // Blanks are skipped wherever they stand, so "1 2" reads as 12 and a blank field as 0. A bad
    // character clears ok but the loop runs on, and v is still set from the digits taken.
    void Integer(std::size_t width, int& v) {
        long n = 0;
        bool digits = false, negative = false, sign = false;
        for (const char c : Take(width)) {
            if (c == ' ') continue;
            if ((c == '-' || c == '+') && !digits && !sign) {
                negative = c == '-', sign = true;
            } else if (c >= '0' && c <= '9' && n < 100000000) {
                // n is below 1E8 here, so the result is at most 999999999 and fits an int; a digit
                // after that falls to the branch that clears ok.
                n = 10 * n + (c - '0'), digits = true;
            } else {
                ok = false;
            }
        }
        if (sign && !digits) ok = false;
        v = int(negative ? -n : n);
    }
};

using LTCX_Lines::Reserve_Claimed;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A field holds one word: not blank, no blank or tab inside it.
bool One_Word(std::string_view f) {
    std::size_t i = 0, n = f.size();
    while (i < n && Blank(f[i])) ++i;
    while (n > i && Blank(f[n - 1])) --n;
    if (i == n) return false;
    for (; i < n; ++i)
        if (Blank(f[i])) return false;
    return true;
}

// Line source and error text shared by both readers. message refers to the caller's string, and
// line is one buffer overwritten by each Next.
struct Prf_Reader {
    LTCX_Lines::Data_Lines lines;
    std::string file;
    std::string& message;
    std::string line, err;

    Prf_Reader(std::istream& in, std::string_view f, std::string& m) : lines(in, std::string(f)), file(f), message(m) {}

    bool Fail(const std::string& what) {
        message = what + " (" + file + ", line " + std::to_string(lines.Line_Number()) + ")";
        return false;
    }
    bool Next(const char* what) { return lines.Get(line) || Fail(what); }
    // The per-phase counts within the tables; their total of reflections.
    bool Counts(const Prf_Profile& prf, const char* what, long& total) {
        total = 0;
        for (std::size_t p = 0; p < prf.reflections.size(); ++p) {
            if (prf.reflections[p] < 0 || prf.vectors[p] < 0) return Fail(what);
            if (prf.vectors[p] > Prf_Max_Vectors)
                return Fail("! " + std::to_string(prf.vectors[p]) + " propagation vectors in phase " +
                            std::to_string(p + 1) + ": at most " + std::to_string(Prf_Max_Vectors) + " !");
            total += prf.reflections[p];
        }
        return true;
    }
    // n integers in free format from as many lines as they need.
    bool Integers(std::size_t n, std::vector<int>& out, const char* what) {
        // Whole lines are consumed: with n = 3 and the lines "1 2" and "3 4", out ends as 1 2 3 4.
        // Callers use the first n; the next read starts on a new line.
        out.clear();
        while (out.size() < n) {
            if (!Next(what)) return false;
            const char* p = line.c_str();
            for (;;) {
                while (*p == ' ' || *p == '\t' || *p == ',') ++p;
                if (!*p) break;
                char* end = nullptr;
                const long v = std::strtol(p, &end, 10);
                // A number must end at a separator or the line's end, so 12.5 fails at its point;
                // a value outside int fails too.
                if (end == p || (*end && *end != ' ' && *end != '\t' && *end != ',') || !std::in_range<int>(v)) return Fail(what);
                out.push_back(int(v));
                p = end;
            }
        }
        return true;
    }
};

}  // namespace

bool Read_Prf_Point(std::string_view line, std::array<float, 5>& v) {
    // Each start is the previous start plus its width plus one separator: 0 + 12 + 1 = 13, 13 + 8
    // + 1 = 22, and so on.
    static constexpr std::size_t Start[5] = {0, 13, 22, 31, 40}, Width[5] = {12, 8, 8, 8, 8};
    for (int k = 0; k < 5; ++k) {
        const std::size_t at = Start[k];
        // A line that ends before a field starts is refused here, since Columns would read the gap
        // as 0.
        if (at >= line.size() || (k > 0 && !Blank(line[at - 1]))) return false;
        if (!One_Word(line.substr(at, Width[k]))) return false;
    }
    Columns c{line};
    c.Real(12, 4, v[0]);
    for (int k = 1; k < 5; ++k) c.Skip(1), c.Real(8, 0, v[std::size_t(k)]);
    return c.ok;
}

// Column 10 ends I3 and I7, and each F12.5 ends 12 further on, from 22 to 70. Figures on both
// sides of such an edge mean one number spans two fields. Edges past the line's end are not
// tested.
bool Prf_Head_Fields_Whole(std::string_view line2) {
    // The phase count and the point count may touch (I3 then a full I7).
    for (const std::size_t c : {10u, 22u, 34u, 46u, 58u, 70u})
        if (c < line2.size() && !Blank(line2[c - 1]) && !Blank(line2[c])) return false;
    return true;
}

// Call it for i = 0, 1, 2 and so on with the same direction variable; previous is not looked at
// for the first point.
bool Prf_Abscissa_Goes_On(float previous, float x, std::size_t i, int& direction) {
    if (i == 0) {
        direction = 0;
        return true;
    }
    if (x == previous) return false;
    const int d = x > previous ? 1 : -1;
    // The second point sets the direction and later ones must match it: 10.00, 10.02 gives 1, and
    // a following 0 gives d = -1 and is refused.
    if (i == 1) direction = d;
    return d == direction;
}

double Prf_Intensity_Scale(std::string_view line1) {
    const std::size_t k = line1.rfind(Prf_Scale_Key);
    if (k == std::string_view::npos) return 1.0;
    std::size_t p = k + Prf_Scale_Key.size();
    while (p < line1.size() && (line1[p] == ' ' || line1[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < line1.size() && line1[e] != ' ' && line1[e] != '\t' && line1[e] != '\r') ++e;
    double v = 0.0;
    // Written as !(v > 0.0) so that a value that is not a number is refused as well. The 0.0
    // returned is no usable factor, and Read_Prf_Profile fails on it.
    if (!LTCX_Number_Words::Read_Real(line1.substr(p, e - p), v, LTCX_Number_Words::Exponents::E) || !(v > 0.0)) return 0.0;
    return v;
}

std::string_view Prf_Title_Part(std::string_view line1) {
    std::size_t k = line1.rfind(Prf_Scale_Key);
    if (k == std::string_view::npos) return line1;
    while (k > 0 && (line1[k - 1] == ' ' || line1[k - 1] == '\t')) --k;
    return line1.substr(0, k);
}

std::string Prf_Scale_Text(double scale) {
    if (scale == 1.0) return {};
    // Rounded, as log10 of 0.001 need not come out as exactly -3. scale must be positive. For
    // 1E-03, k = -3 and a = 3, which gives "   YSCALE: 1E-03"; the two digits hold exponents up to
    // 99.
    const int k = int(std::lround(std::log10(scale)));
    const int a = std::abs(k);
    return std::string("   ") + std::string(Prf_Scale_Key) + " 1E" + (k < 0 ? '-' : '+') + char('0' + a / 10 % 10) +
           char('0' + a % 10);
}

int Prf_Decimals(int decimals, double scale) {
    // For 1E-04 lowered is 4, so 0 decimals become 4, while 3 would become 7 and are held at 6. A
    // scale of 1 or more adds none.
    const int lowered = scale < 1.0 && scale > 0.0 ? int(std::lround(-std::log10(scale))) : 0;
    return std::min(decimals + lowered, 6);
}

bool Read_Prf_Profile(std::istream& in, std::string_view file, Prf_Profile& prf, std::string& message) {
    prf = Prf_Profile{};
    Prf_Reader r(in, file, message);
    if (!r.Next("Error reading Title")) return false;
    prf.y_scale = Prf_Intensity_Scale(r.line);
    if (!(prf.y_scale > 0.0)) return r.Fail("Error reading the intensity scale (" + std::string(Prf_Scale_Key) + ") of the title line");
    const std::string_view title = Prf_Title_Part(r.line);
    prf.title = std::string(LTCX_Text::Trimmed(title.substr(0, std::min<std::size_t>(title.size(), 128))));
    if (!r.Next("Error reading second line !")) return false;
    const int fields = Words(r.line);
    if (fields != 7 && fields != 8) return r.Fail("Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9");
    int code = 0;
    // The format follows the word count. With seven fields code stays 0 and is not used;
    // space_code is then -1, which tells a missing code from a written 0.
    const bool ok = fields == 8 ? LTCX_Format::Read_Formatted(r.line, "(I3,I7,5F12.5,I5)", r.err, prf.nphases,
                                                              prf.npts, prf.lambda1, prf.lambda2, prf.glb1,
                                                              prf.glb8, prf.glb9, code)
                                : LTCX_Format::Read_Formatted(r.line, "(I3,I7,5F12.5)", r.err, prf.nphases, prf.npts,
                                                              prf.lambda1, prf.lambda2, prf.glb1, prf.glb8, prf.glb9);
    // A constant beyond single precision (1E39) reads as no number: taken,
    // it would move every abscissa to infinity.
    const bool finite = std::isfinite(prf.lambda1) && std::isfinite(prf.lambda2) && std::isfinite(prf.glb1) &&
                        std::isfinite(prf.glb8) && std::isfinite(prf.glb9);
    // The formatted reader goes by columns, so a number across an edge could read as two plausible
    // values; Prf_Head_Fields_Whole refuses that.
    if (!ok || !finite || !Prf_Head_Fields_Whole(r.line))
        return r.Fail("Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9");
    prf.space_code = fields == 8 ? code : -1;
    if (prf.nphases < 1 || prf.nphases > Prf_Max_Phases)
        return r.Fail("! " + std::to_string(prf.nphases) + " phases: at most " + std::to_string(Prf_Max_Phases) + " !");
    if (prf.npts < 0) return r.Fail("Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9");

    // The counts: one record up to 8 phases, two beyond.
    const std::size_t np = std::size_t(prf.nphases);
    std::vector<int> a, b;
    const char* counts = "Error reading num. of reflections & Propagation vectors";
    int nexcl = 0;
    if (np <= 8) {
        if (!r.Integers(2 * np + 1, a, counts)) return false;
        prf.reflections.assign(a.begin(), a.begin() + long(np));
        prf.vectors.assign(a.begin() + long(np), a.begin() + long(2 * np));
        nexcl = a[2 * np];
    } else {
        // For ten phases a holds 8 reflection and 8 vector counts, and b holds 2 * 2 + 1 = 5
        // numbers: the reflections of phases 9 and 10, their vectors and the excluded regions. The
        // second call starts on a new line, as Integers uses up the last one whole.
        if (!r.Integers(16, a, counts) || !r.Integers(2 * (np - 8) + 1, b, counts)) return false;
        prf.reflections.assign(a.begin(), a.begin() + 8);
        prf.reflections.insert(prf.reflections.end(), b.begin(), b.begin() + long(np - 8));
        prf.vectors.assign(a.begin() + 8, a.begin() + 16);
        prf.vectors.insert(prf.vectors.end(), b.begin() + long(np - 8), b.begin() + long(2 * (np - 8)));
        nexcl = b[2 * (np - 8)];
    }
    long total = 0;
    if (!r.Counts(prf, counts, total)) return false;
    if (nexcl < 0 || nexcl > Prf_Max_Excluded)
        return r.Fail("! " + std::to_string(nexcl) + " excluded regions: at most " + std::to_string(Prf_Max_Excluded) + " !");
    for (std::size_t p = 0; p < np; ++p)
        for (int j = 0; j < prf.vectors[p]; ++j) {
            if (!r.Next("Error reading propagation vectors")) return false;
            prf.vector_lines.push_back(r.line.substr(0, std::min<std::size_t>(r.line.size(), 128)));
        }
    for (int j = 0; j < nexcl; ++j) {
        float lo = 0, hi = 0;
        if (!r.Next("Error reading excluded regions") ||
            !LTCX_Format::Read_Formatted(r.line, "(2F14.5)", r.err, lo, hi))
            return r.Fail("Error reading excluded regions");
        prf.excluded.emplace_back(lo, hi);
    }
    if (!r.Next("Error reading comment line !")) return false;
    const std::size_t title_length = LTCX_Text::Len_Trim(r.line);
    if (title_length == 46) prf.form = 3;
    else if (title_length == 52) prf.form = -3;
    else return r.Fail("! Column titles of neither profile form (" + std::to_string(title_length) + " characters) !");

    // The head's counts are claims: the arrays grow with the lines read,
    // so a head that claims a billion points costs nothing before the file
    // ends at its last line.
    const std::size_t n = std::size_t(prf.npts), nr = std::size_t(total);
    Reserve_Claimed(n, prf.x, prf.yobs, prf.ycalc, prf.diff, prf.back);
    Reserve_Claimed(nr, prf.refl);
    // (F12.4,4(A1,F8.0)): the abscissa and four intensities, the abscissa
    // going on from the one before.
    int direction = 0;
    // Reads r.line from its first column, so c must be fresh on that line. The skip of 48 (12 + 4
    // * 9) takes c past the five fields, where form -3 goes on with its reflection.
    auto point_columns = [&](Columns& c) {
        std::array<float, 5> v{};
        if (!Read_Prf_Point(r.line, v)) c.ok = false;
        c.Skip(48);
        // prf.x.size() is the index of this point until the push below, so the check comes first.
        // A point already refused leaves direction alone.
        if (c.ok && !Prf_Abscissa_Goes_On(prf.x.empty() ? 0.0f : prf.x.back(), v[0], prf.x.size(), direction))
            c.ok = false;
        prf.x.push_back(v[0]), prf.yobs.push_back(v[1]), prf.ycalc.push_back(v[2]);
        prf.diff.push_back(v[3]), prf.back.push_back(v[4]);
    };
    auto point = [&] {
        Columns c{r.line};
        point_columns(c);
        return c.ok;
    };
    const char* bad_point = "Error reading the profile points";
    const char* bad_refl = "Error reading the reflections";
    if (prf.form == 3) {
        for (std::size_t i = 0; i < n; ++i)
            if (!r.Next(bad_point)) return false;
            else if (!point()) return r.Fail(bad_point);
        for (std::size_t j = 0; j < nr; ++j) {
            Prf_Reflection& f = prf.refl.emplace_back();
            if (!r.Next(bad_refl)) return false;
            // (F12.4,37X,F8.0,2X,3I3,2X,2I3)
            Columns c{r.line};
            c.Real(12, 4, f.position), c.Skip(37), c.Real(8, 0, f.height), c.Skip(2);
            c.Integer(3, f.h), c.Integer(3, f.k), c.Integer(3, f.l), c.Skip(2);
            c.Integer(3, f.k_index), c.Integer(3, f.wave_index);
            if (!c.ok) return r.Fail(bad_refl);
        }
    } else {
        // The first m lines hold a point and a reflection side by side: 5000 points and 300
        // reflections give 300 full rows and 4700 of points alone. With more reflections than
        // points, refl ends with n rows, fewer than the counts add up to.
        const std::size_t m = std::min(n, nr);
        for (std::size_t i = 0; i < m; ++i) {
            Prf_Reflection& f = prf.refl.emplace_back();
            if (!r.Next(bad_point)) return false;
            // (F12.4,4(1X,F8.0),1X,F12.4,1X,F8.0,2X,3I3,2X,I3)
            Columns c{r.line};
            point_columns(c);
            c.Skip(1), c.Real(12, 4, f.position), c.Skip(1), c.Real(8, 0, f.height), c.Skip(2);
            c.Integer(3, f.h), c.Integer(3, f.k), c.Integer(3, f.l), c.Skip(2), c.Integer(3, f.k_index);
            if (!c.ok) return r.Fail(bad_point);
        }
        // More reflections than points: the rows beyond have no place here.
        for (std::size_t i = m; i < n; ++i)
            if (!r.Next(bad_point)) return false;
            else if (!point()) return r.Fail(bad_point);
    }
    return true;
}

Prf_Code Decode_Prf_Code(int code) {
    // Widened first, as the negative of the lowest int does not fit an int.
    const long long a = code < 0 ? -(long long)code : code;
    Prf_Code c;
    // Example: 159481982 gives the bytes 126, 128 and 129, so l = -2, k = 0, h = 1; the next three
    // bits give wave_index 1, and 159481982 / 134217728 gives phase 1.
    c.l = int(a % 256) - 128;
    c.k = int(a / 256 % 256) - 128;
    c.h = int(a / 65536 % 256) - 128;
    c.wave_index = int(a / 16777216 % 8);
    // Divides the signed code, not a, to keep the mark: a quotient of -1 gives phase 9 and -8
    // phase 16. 134217728 is 2^27, for the 24 bits of the indices and 3 of the wavelength.
    const int p = code / 134217728;  // truncated toward zero
    c.phase = p >= 0 ? p : 8 - p;
    return c;
}

bool Read_Prf_Old_Layout(std::istream& in, std::string_view file, Prf_Profile& prf, std::string& message) {
    prf = Prf_Profile{};
    prf.form = 1;
    Prf_Reader r(in, file, message);
    if (!r.Next("Error reading Title")) return false;
    prf.title = std::string(LTCX_Text::Trimmed(r.line.substr(0, std::min<std::size_t>(r.line.size(), 128))));
    if (!r.Next("Error reading second line !")) return false;
    const char* header = "Error reading: THMAX,THMIN,STEP,IVERS";
    if (!r.Next(header)) return false;
    {
        Columns c{r.line};
        int version = 0;
        // The end comes before the start in the file. Without a written point the step has six
        // decimals, so 20000 is 0.02.
        c.Real(8, 3, prf.x_end), c.Real(8, 3, prf.x_start), c.Real(8, 6, prf.x_step), c.Integer(8, version);
        if (!c.ok) return r.Fail(header);
    }
    const char* numbers = "Error reading: Nphase, NPTS, Lambda1, ....";
    if (!r.Next(numbers)) return false;
    {
        Columns c{r.line};
        c.Integer(3, prf.nphases), c.Integer(7, prf.npts);
        c.Real(10, 5, prf.lambda1), c.Real(10, 5, prf.lambda2), c.Real(10, 5, prf.glb1), c.Real(10, 5, prf.glb8),
            c.Real(10, 5, prf.glb9);
        if (!c.ok || prf.npts < 0) return r.Fail(numbers);
    }
    if (prf.nphases < 1 || prf.nphases > Prf_Max_Phases)
        return r.Fail("! " + std::to_string(prf.nphases) + " phases: at most " + std::to_string(Prf_Max_Phases) + " !");
    const std::size_t np = std::size_t(prf.nphases);
    const char* counts = "Error reading reflexions and K numbers for each phase";
    // I5 fields: one line up to 8 phases; beyond, 16 then the rest.
    auto i5 = [&](std::size_t n, std::vector<int>& out) {
        // One call takes one line, unlike Integers. Fields beyond a short line read as 0 and do
        // not fail.
        if (!r.Next(counts)) return false;
        Columns c{r.line};
        out.assign(n, 0);
        for (int& v : out) c.Integer(5, v);
        return c.ok || r.Fail(counts);
    };
    std::vector<int> a, b;
    if (np <= 8) {
        if (!i5(2 * np, a)) return false;
    } else {
        if (!i5(16, a) || !i5(2 * (np - 8) + 1, b)) return false;
    }
    for (std::size_t p = 0; p < np; ++p) {
        const std::size_t at = p < 8 ? p : 0;
        prf.reflections.push_back(p < 8 ? a[at] : b[p - 8]);
        // For ten phases, p = 2 takes a[2] and a[8 + 2], and p = 9 takes b[1] and b[2 + 1]. For
        // three phases the vectors start at a[3].
        prf.vectors.push_back(p < 8 ? a[std::min<std::size_t>(np, 8) + p] : b[(np - 8) + (p - 8)]);
    }
    long total = 0;
    if (!r.Counts(prf, counts, total)) return false;
    if (total > 10000000 || prf.npts > 10000000) return r.Fail(counts);
    // Lists of fixed fields, a given number a line.
    // (As the new layout: the arrays grow with the lines read.)
    auto reals = [&](std::size_t n, std::size_t per_line, std::size_t width, int decimals, std::size_t skip,
                     std::vector<float>& out, const char* what) {
        out.clear();
        Reserve_Claimed(n, out);
        // A list starts on a new line and its last line may hold fewer: 20 values at 8 a line take
        // 8, 8 and 4. With n = 0 no line is read.
        while (out.size() < n) {
            if (!r.Next(what)) return false;
            Columns c{r.line};
            for (std::size_t j = 0; j < per_line && out.size() < n; ++j)
                c.Real(width, decimals, out.emplace_back()), c.Skip(skip);
            if (!c.ok) return r.Fail(what);
        }
        return true;
    };
    auto integers = [&](std::size_t n, std::size_t per_line, std::size_t width, std::vector<int>& out, const char* what) {
        out.clear();
        Reserve_Claimed(n, out);
        while (out.size() < n) {
            if (!r.Next(what)) return false;
            Columns c{r.line};
            for (std::size_t j = 0; j < per_line && out.size() < n; ++j) c.Integer(width, out.emplace_back());
            if (!c.ok) return r.Fail(what);
        }
        return true;
    };
    const std::size_t n = std::size_t(prf.npts), nr = std::size_t(total);
    if (!reals(n, 8, 7, 0, 1, prf.yobs, "Error reading observed pattern: scale factor problem ?") ||
        !reals(n, 8, 7, 0, 1, prf.ycalc, "Error reading calculated pattern: scale factor problem ?"))
        return false;
    std::vector<float> positions;
    if (!integers(nr, 8, 10, prf.codes, "Error reading the reflection codes") ||
        !reals(nr, 10, 8, 3, 0, positions, "Error reading the reflection positions"))
        return false;
    const char* excl = "Error reading number of excluded regions";
    if (!r.Next(excl)) return false;
    int nexcl = 0;
    {
        Columns c{r.line};
        c.Integer(8, nexcl);
        if (!c.ok || nexcl < 0) return r.Fail(excl);
    }
    if (nexcl > Prf_Max_Excluded)
        return r.Fail("! " + std::to_string(nexcl) + " excluded regions: at most " + std::to_string(Prf_Max_Excluded) + " !");
    for (int j = 0; j < nexcl; ++j) {
        float lo = 0, hi = 0;
        if (!r.Next("Error reading excluded regions")) return false;
        Columns c{r.line};
        c.Real(8, 2, lo), c.Real(8, 2, hi);
        if (!c.ok) return r.Fail("Error reading excluded regions");
        prf.excluded.emplace_back(lo, hi);
    }
    int nvk = 0;
    for (const int v : prf.vectors) nvk += v;
    // Starts as zeros because the indicator list is read only when there are vectors; otherwise
    // every k_index is 0.
    std::vector<int> kindex(nr, 0);
    if (nvk > 0) {
        for (int j = 0; j < nvk; ++j) {
            if (!r.Next("Error reading propagation vectors")) return false;
            prf.vector_lines.push_back(r.line.substr(0, std::min<std::size_t>(r.line.size(), 128)));
        }
        if (!integers(nr, 24, 3, kindex, "Error reading indicators of propagation vectors")) return false;
    }
    prf.refl.resize(nr);
    for (std::size_t j = 0; j < nr; ++j) {
        const Prf_Code c = Decode_Prf_Code(prf.codes[j]);
        Prf_Reflection& f = prf.refl[j];
        f.position = positions[j], f.h = c.h, f.k = c.k, f.l = c.l, f.wave_index = c.wave_index;
        f.k_index = kindex[j];
    }
    prf.x.resize(n);
    // Computed from the index, not by adding the step over and over, so rounding does not build
    // up: 10 + 100 * 0.02 = 12.
    for (std::size_t i = 0; i < n; ++i) prf.x[i] = prf.x_start + float(i) * prf.x_step;
    // Neither column is read from this layout; zeros keep the five arrays npts long.
    prf.diff.assign(n, 0.0f), prf.back.assign(n, 0.0f);
    return true;
}

}  // namespace LTCX_Diffraction_Patterns
