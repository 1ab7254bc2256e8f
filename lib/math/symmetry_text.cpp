/*
 * Reads symmetry triplets and setting texts into 3 x 3 matrices and writes such matrices back as
 * triplets. Reading narrows step by step: Get_Transf parts the matrix from the origin,
 * Get_Mat_From_Symb cuts the matrix text at its commas, Num_String cuts a component at its signs,
 * Term finds the letter and Fract reads the coefficient through Read_Real. The helpers report
 * failure as false, but the public functions return no status, so callers must look at the shared
 * ERR_String and ERR_String_Mess. Get_Mat_From_Symb and Get_Transf clear that state on entry; the
 * others leave an earlier error standing.
 */
#include "math/symmetry_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "math/number_text.hpp"

namespace LTCX_String_Utilities {

using LTCX_Error::Set_Error;
using LTCX_Text::Len_Trim;
using LTCX_Text::Trimmed;

namespace {

// Converted to std::string wherever a message is built, because + does not join two string views.
const std::string_view Illegal = " The provided symbol is illegal: ";

std::string Without_Blanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

// A real read in free format: leading blanks skipped, the first value (up to
// a blank or a comma) taken, in plain decimal or exponent form (E or D).
bool Read_Real(std::string_view text, float& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',') ++j;
    const std::string_view word = text.substr(i, j - i);
    // The bound protects buf: the steps below write at most one byte for each character of the
    // word, so 60 characters fit in 64.
    if (word.empty() || word.size() > 60) return false;
    char buf[64];
    std::size_t n = 0, k = 0;
    // from_chars takes a leading '-' but refuses a '+', so a '+' is passed over and not copied.
    if (word[k] == '+' || word[k] == '-') {
        if (word[k] == '-') buf[n++] = '-';
        ++k;
    }
    bool digits = false, point = false;
    // Only digits and one point are copied, so 'inf', 'nan' and '0x10' never reach from_chars,
    // which would accept the first two.
    for (; k < word.size(); ++k) {
        const char c = word[k];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        buf[n++] = c;
    }
    // A point or a sign without a digit is no number.
    if (!digits) return false;
    if (k < word.size()) {
        const char c = word[k];
        if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return false;
        // Each exponent letter becomes 'e', the only one of them besides 'E' that from_chars
        // knows: '1.5d2' is converted as '1.5e2' and gives 150.
        buf[n++] = 'e';
        ++k;
        if (k < word.size() && (word[k] == '+' || word[k] == '-')) {
            if (word[k] == '-') buf[n++] = '-';
            ++k;
        }
        if (k == word.size()) return false;
        for (; k < word.size(); ++k) {
            if (word[k] < '0' || word[k] > '9') return false;
            buf[n++] = word[k];
        }
    }
    float v = 0.0f;
    const auto r = std::from_chars(buf, buf + n, v);
    // Covers both ends of the range: 1e39 is too large for a float and 1e-60 too small. The
    // caller's value is written only after both checks.
    if (r.ec == std::errc::result_out_of_range) return false;
    if (r.ec != std::errc() || r.ptr != buf + n) return false;
    value = v;
    return true;
}

bool Fract(std::string_view text, float& value) {
    // Set before anything can fail, so callers may pass an uninitialized float and find 0 in it
    // after an error.
    value = 0.0f;
    const std::size_t n = Len_Trim(text);
    if (n == 0) {
        value = 1.0f;
        return true;
    }
    // A bare sign is what Term leaves of '-x' once the letter is taken out.
    if (n == 1 && (text[0] == '+' || text[0] == '-')) {
        value = text[0] == '+' ? 1.0f : -1.0f;
        return true;
    }
    const std::string_view t = text.substr(0, n);
    // Cut at the first slash only: in '1/2/3' the denominator is '2/3', which Read_Real refuses.
    const std::size_t slash = t.find('/');
    if (slash == std::string_view::npos) {
        float v;
        if (!Read_Real(t, v)) return Set_Error(ERR_String, ERR_String_Mess, std::string(Illegal) + std::string(t));
        value = v;
        return true;
    }
    const std::string_view num = t.substr(0, slash), den = t.substr(slash + 1);
    float p, q;
    if (!Read_Real(num, p)) return Set_Error(ERR_String, ERR_String_Mess, std::string(Illegal) + std::string(Trimmed(num)));
    if (!Read_Real(den, q)) return Set_Error(ERR_String, ERR_String_Mess, std::string(Illegal) + std::string(Trimmed(den)));
    // A zero denominator has no value to give.
    if (q == 0.0f) return Set_Error(ERR_String, ERR_String_Mess, std::string(Illegal) + std::string(t));
    // 1/1e-45 has no single-precision value: refused, never infinite.
    const float quotient = p / q;
    if (!std::isfinite(quotient)) return Set_Error(ERR_String, ERR_String_Mess, std::string(Illegal) + std::string(t));
    value = quotient;
    return true;
}

// Must pass before letters is indexed, since Term reads letters[0] to letters[2] without a check
// of its own.
bool Check_Letters(std::string_view letters, std::size_t need) {
    if (letters.size() >= need) return true;
    return Set_Error(ERR_String, ERR_String_Mess,
                     " Three letters are needed to read or write a symmetry text: " + std::string(letters));
}

// One term of a component: its coefficient put into v, when it names a letter.
bool Term(std::string_view raw, std::string_view component, std::string_view letters, LTCX_Math::Vec3<float>& v,
          bool (&used)[3]) {
    // Blanks go first because the tests below look at the characters next to the letter: '- x / 2'
    // has to become '-x/2'.
    std::string term = Without_Blanks(raw);
    int k = -1;
    // Takes the first of the three letters that occurs anywhere in the term. A second letter stays
    // in the text and makes Fract fail: 'xy' leaves 'y'.
    for (int l = 0; l < 3 && k < 0; ++l)
        if (term.find(letters[std::size_t(l)]) != std::string::npos) k = l;
    if (k < 0) {
        // A constant, part of the translation: skipped, but it must be one,
        // or a mistyped letter ('x,y,w') would vanish without a word.
        float constant;
        return Fract(term, constant);
    }
    // Without this check the second term of 'x+x' would silently replace the first, as
    // coefficients are stored and not summed.
    if (used[k]) return Set_Error(ERR_String, ERR_String_Mess, std::string(Illegal) + std::string(Trimmed(component)));
    used[k] = true;
    const std::size_t at = term.find(letters[std::size_t(k)]);
    // Fract needs a numerator before a slash, so the letter turns into 1 where none is written:
    // 'x/2' gives '1/2' and '-x/2' gives '-1/2'. Elsewhere it is simply removed: '2x/3' gives
    // '2/3', and '-x' gives '-', read as -1.
    const bool before_slash = at + 1 < term.size() && term[at + 1] == '/';
    const bool alone = term.size() == 1;
    if (alone || (at == 0 && before_slash) || (at > 0 && term[at - 1] == '-' && before_slash))
        term.replace(at, 1, "1");
    else
        term.erase(at, 1);
    float c;
    const bool ok = Fract(Without_Blanks(term), c);
    // Stored even on failure, when c is 0.
    v[std::size_t(k)] = c;
    return ok;
}

// For 'x-y+1/2' with the letters xyz, the '-' closes the term 'x' and the '+' closes '-y', while
// the end of the text closes '1/2'. The first two set v to 1, -1, 0; the last is a constant and
// changes nothing.
bool Num_String(std::string_view text, LTCX_Math::Vec3<float>& v, std::string_view letters) {
    v = {0.0f, 0.0f, 0.0f};
    bool used[3] = {false, false, false};
    // Signs outside double-quoted stretches cut the text into terms: a '+'
    // is dropped, a '-' opens the term it belongs to.
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '+' && c != '-')) continue;
        // A sign at the very start closes no term, hence i > 0.
        if (i > 0 && !Term(text.substr(start, i - start), text, letters, v, used)) return false;
        start = c == '-' ? i : i + 1;
    }
    return Term(text.substr(start), text, letters, v, used);
}

}  // namespace

void Read_Fract(std::string_view text, float& value) { Fract(text, value); }

// On failure the result is 0, which '0' gives too; only the error state tells them apart.
float Read_Fract(std::string_view text) {
    float v;
    Fract(text, v);
    return v;
}

void Get_Num_String(std::string_view text, LTCX_Math::Vec3<float>& v, std::string_view letters) {
    if (!Check_Letters(letters, 3)) {
        v = {0.0f, 0.0f, 0.0f};
        return;
    }
    Num_String(text, v, letters);
}

void Get_Mat_From_Symb(std::string_view symb, LTCX_Math::Mat3<float>& m, std::string_view letters) {
    Init_Err_String();
    for (auto& row : m) row = {0.0f, 0.0f, 0.0f};
    if (!Check_Letters(letters, 3)) return;
    // Exactly two commas: with fewer, components would be read from nothing.
    if (std::count(symb.begin(), symb.end(), ',') != 2) {
        Set_Error(ERR_String, ERR_String_Mess,
                  " A symmetry operator needs three components: " + std::string(LTCX_Text::Stripped(symb)));
        return;
    }
    // Two commas are certain here, so c1 < c2 and the middle length cannot wrap: 'x-y,y,z' has c1
    // = 3 and c2 = 5, leaving one character.
    const std::size_t c1 = symb.find(','), c2 = symb.rfind(',');
    const std::string_view parts[3] = {symb.substr(0, c1), symb.substr(c1 + 1, c2 - c1 - 1), symb.substr(c2 + 1)};
    for (int r = 0; r < 3; ++r)
        if (!Num_String(Without_Blanks(parts[r]), m[std::size_t(r)], letters)) return;
}

std::string Get_Symb_From_Mat(const LTCX_Math::Mat3<float>& m, std::string_view letters) {
    if (!Check_Letters(letters, 3)) return {};
    std::string out;
    for (int r = 0; r < 3; ++r) {
        if (r > 0) out += ',';
        bool first = true;
        for (int l = 0; l < 3; ++l) {
            // The signs are taken out here because the joining '+' is added below. With the
            // letters xyz, a third coefficient printed as 2/3 splits into num '2' and tail '/3'
            // and becomes '2z/3'.
            std::string c = Get_Fraction_2Dig(m[std::size_t(r)][std::size_t(l)]);
            c.erase(std::remove(c.begin(), c.end(), '+'), c.end());
            if (c == "0") continue;
            const char letter = letters[std::size_t(l)];
            const std::size_t slash = c.find('/');
            const std::string num = c.substr(0, slash);
            const std::string tail = slash == std::string::npos ? "" : c.substr(slash);
            std::string term;
            if (num == "1")
                term = std::string(1, letter) + tail;
            else if (num == "-1")
                term = "-" + std::string(1, letter) + tail;
            else
                term = num + letter + tail;
            // The sign joins the terms; it is decided on the text written, so
            // a coefficient that prints as 0 never leaves a sign behind.
            if (!first && term[0] != '-') out += '+';
            out += term;
            first = false;
        }
    }
    // A row whose coefficients all print as 0 leaves nothing between its commas; Num_String reads
    // that back as zeros.
    return out;
}

void Get_Symb_From_Mat(const LTCX_Math::Mat3<float>& m, std::string& text, std::string_view letters) {
    Put_Result(text, Get_Symb_From_Mat(m, letters));
}

void Get_Transf(std::string_view text, LTCX_Math::Mat3<float>& m, LTCX_Math::Vec3<float>& origin,
                std::string_view letters_sep) {
    Init_Err_String();
    for (auto& row : m) row = {0.0f, 0.0f, 0.0f};
    origin = {0.0f, 0.0f, 0.0f};
    if (letters_sep.size() < 4) {
        Set_Error(ERR_String, ERR_String_Mess, " Three letters and a separator are needed: " + std::string(letters_sep));
        return;
    }
    // The text is matched in lower case, so the letters are too.
    std::string letters(letters_sep.substr(0, 3));
    LCase(letters);
    const char sep = letters_sep[3];

    std::string copy(text);
    // Blanks replace the first parenthesis of each kind; both parts tolerate blanks around their
    // values.
    if (const std::size_t i = copy.find('('); i != std::string::npos) copy[i] = ' ';
    if (const std::size_t i = copy.find(')'); i != std::string::npos) copy[i] = ' ';
    LCase(copy);
    LTCX_Text::Adjust_Left(copy);

    const std::size_t at = copy.find(sep);
    if (at == std::string::npos) {
        Set_Error(ERR_String, ERR_String_Mess,
                  " No appropriate separator (" + std::string(1, sep) + ") is present in the input string:" +
                      std::string(Trimmed(text)));
        return;
    }
    // These views, and the parts chosen from them, point into copy, which must stay unchanged from
    // here on.
    const std::string_view before = std::string_view(copy).substr(0, at), after = std::string_view(copy).substr(at + 1);
    // The first letter alone decides the order: a matrix without it would have a column of zeros
    // and could not describe a new basis.
    const bool matrix_first = before.find(letters[0]) != std::string_view::npos;
    const std::string_view matrix_part = matrix_first ? before : after;
    const std::string_view origin_part = Trimmed(matrix_first ? after : before);

    Init_Err_String();
    Get_Mat_From_Symb(matrix_part, m, letters);
    if (ERR_String) {
        // Copied before Set_Error is handed the same ERR_String_Mess for the new text.
        const std::string earlier(Trimmed(ERR_String_Mess));
        Set_Error(ERR_String, ERR_String_Mess, " Bad matrix setting...: " + earlier);
        return;
    }

    const std::string bad_origin = " Bad origin setting...: " + std::string(origin_part);
    int commas[2];
    int count = 0;
    Get_Separator_Pos(origin_part, ',', commas, count);
    if (count != 2) {
        Init_Err_String();  // an overflow of `commas` is the same fault
        Set_Error(ERR_String, ERR_String_Mess, bad_origin);
        return;
    }
    // The positions count from 1: '1/2,0,0' gives 4 and 6, so p1 = 3 and p2 = 5, and the pieces
    // are '1/2', '0' and '0'.
    const std::size_t p1 = std::size_t(commas[0]) - 1, p2 = std::size_t(commas[1]) - 1;
    const std::string_view pieces[3] = {origin_part.substr(0, p1), origin_part.substr(p1 + 1, p2 - p1 - 1),
                                        origin_part.substr(p2 + 1)};
    for (int k = 0; k < 3; ++k) {
        // An empty piece is a missing value: reading it as a coefficient
        // would give 1.
        if (Len_Trim(pieces[k]) == 0) {
            Set_Error(ERR_String, ERR_String_Mess, bad_origin);
            return;
        }
        float v;
        if (!Fract(pieces[k], v)) {
            const std::string earlier(Trimmed(ERR_String_Mess));
            Set_Error(ERR_String, ERR_String_Mess,
                      " Bad origing setting...: " + earlier + " :: " + std::string(origin_part));
            return;
        }
        // Stored piece by piece, so after a bad third piece the matrix and the first two values
        // remain set.
        origin[std::size_t(k)] = v;
    }
}

}  // namespace LTCX_String_Utilities
