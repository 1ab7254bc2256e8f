// Superspace operators: identities, the product, the reduction of
// translations, and the symbols written and read.
#include <algorithm>
#include <array>
#include <charconv>

#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "superspace/ssg_internal.hpp"
#include "superspace/superspace_groups.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS {

using namespace LTCX_Rational;

namespace {

// n <= 0 returns before the resize, so M keeps its old size and contents. Otherwise the zeros off
// the diagonal come from the fill value given to resize; the loop writes just the diagonal.
template <class T>
void Set_Identity(int n, Matrix<T>& M, const T& one, const T& zero) {
    if (n <= 0) return;
    M.resize(std::size_t(n), std::size_t(n), zero);
    for (int i = 0; i < n; ++i) M(std::size_t(i), std::size_t(i)) = one;
}

}  // namespace

void Identity_Matrix_C(int n, Matrix<std::complex<double>>& M) { Set_Identity(n, M, {1.0, 0.0}, {0.0, 0.0}); }
void Identity_Matrix_sp(int n, Matrix<float>& M) { Set_Identity(n, M, 1.0f, 0.0f); }
void Identity_Matrix_dp(int n, Matrix<double>& M) { Set_Identity(n, M, 1.0, 0.0); }
void Identity_Matrix_I(int n, Matrix<int>& M) { Set_Identity(n, M, 1, 0); }
// Zero is given as 0/1, not 0/0, so each element is a proper fraction and the result passes
// Integer_Rotation.
void Identity_Matrix_Rat(int n, Rational_Matrix& M) { Set_Identity(n, M, Rational{1, 1}, Rational{0, 1}); }

namespace SSG_Detail {

void Set_SSG_Error(std::string_view text) { LTCX_Error::Set_Error(ERR_SSG, ERR_SSG_Mess, text); }
// Get_SMat_From_SSymb calls this first, because its final return value is read from ERR_SSG and an
// error left by an earlier call would otherwise look like its own.
void Clear_SSG_Error() { LTCX_Error::Reset_Error(ERR_SSG, ERR_SSG_Mess, ERR_SSG_Length); }

// The trimming matters to callers that look at the first character: Get_SSymb_From_Mat tests it
// for '-' to decide whether a translation needs a leading '+'.
std::string Rat_Text(Rational r) { return std::string(LTCX_Text::Trimmed(Rational_To_String(r))); }

// Floor modulo, so negative values wrap upwards: -1/4 becomes 3/4, and 5/4 becomes 1/4.
Rational Modulo_One(Rational t) { return Rational_Reduce(Rational_Floor_Mod_Int(t, 1)); }

// Expects at least as many columns as rows. Denominators are compared as stored, so an unreduced
// 2/2 counts as non-integer; Product_Into then takes its general path. The translation column may
// hold fractions and is not tested. An empty matrix gives false.
bool Integer_Rotation(const Rational_Matrix& M) {
    const std::size_t n = M.rows();
    for (std::size_t j = 0; j + 1 < n; ++j) {
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (M(i, j).Denominator != 1) return false;
        if (M(n - 1, j).Numerator != 0) return false;
    }
    return n > 0 && Rational_EQ_Int(M(n - 1, n - 1), 1);
}

void Product_Into(const Rational_Matrix& A, const Rational_Matrix& B, Rational_Matrix& P) {
    // The size tests come first so that Integer_Rotation runs just for operands of matching,
    // nonzero row count; on a mismatch the flag is false and the other overload deals with it.
    Product_Into(A, B, A.rows() > 0 && B.rows() == A.rows() && Integer_Rotation(A) && Integer_Rotation(B), P);
}

// P must be a different object from A and B, since the integer path resizes P before it reads the
// operands. The flag is taken on trust: with true, rotation denominators are ignored, so an entry
// 1/2 would be multiplied as 1.
void Product_Into(const Rational_Matrix& A, const Rational_Matrix& B, bool integer, Rational_Matrix& P) {
    const std::size_t n = A.rows();
    // Operands that don't fit together, or are empty, go straight to the general product, and no
    // translation is reduced.
    if (n == 0 || B.rows() != n) {
        P = Rational_MatMul(A, B);
        return;
    }
    if (integer) {
        // Operators proper: an integer rotation block and the affine last row,
        // so only the translation column needs rational arithmetic.
        P.resize(n, n, Rational{0, 1});
        for (std::size_t j = 0; j + 1 < n; ++j)
            for (std::size_t i = 0; i + 1 < n; ++i) {
                std::int64_t s = 0;
                // Numerators alone suffice because both rotation blocks have denominator 1. The
                // sum stops before the last index: B's last row is zero in these columns, so A's
                // translations add nothing here.
                for (std::size_t k = 0; k + 1 < n; ++k) s += A(i, k).Numerator * B(k, j).Numerator;
                P(i, j) = {s, 1};
            }
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // The new translation is A's own plus A's rotation applied to B's translation. With
            // rotation entry -1, translation 1/2 in A and 3/4 in B, this gives 1/2 - 3/4 = -1/4,
            // stored as 3/4.
            Rational t = A(i, n - 1);
            for (std::size_t k = 0; k + 1 < n; ++k)
                if (A(i, k).Numerator != 0) t = Rational_Add(t, Rational_Mul_Int(B(k, n - 1), A(i, k).Numerator));
            P(i, n - 1) = Modulo_One(t);
        }
        // The rest of the last row keeps the zeros from resize, so the product again passes
        // Integer_Rotation and can be multiplied further with the flag set.
        P(n - 1, n - 1) = {1, 1};
        return;
    }
    P = Rational_MatMul(A, B);
    for (std::size_t i = 0; i + 1 < n; ++i) P(i, n - 1) = Modulo_One(P(i, n - 1));
}

}  // namespace SSG_Detail

using namespace SSG_Detail;

// The result is built in a fresh operator, so A and B may be the same object. Time inversions
// multiply: two operators with -1 give +1.
SSG_Operator_Type SSG_Operator_Product(const SSG_Operator_Type& A, const SSG_Operator_Type& B) {
    SSG_Operator_Type r;
    Product_Into(A.Mat, B.Mat, r.Mat);
    r.Time = A.Time * B.Time;
    return r;
}

void Reduce_SSG_Translations(Rational_Matrix& Mat) {
    const std::size_t n = Mat.rows();
    // The translation column is n - 1, counted from the rows, so a matrix with fewer columns than
    // rows has none and is left alone.
    if (n == 0 || Mat.cols() < n) return;
    for (std::size_t i = 0; i + 1 < n; ++i) Mat(i, n - 1) = Modulo_One(Mat(i, n - 1));
}

void Allocate_SSG_Operators(int D, int N, std::vector<SSG_Operator_Type>& Ops) {
    Ops.clear();
    const int count = std::max(N, 0);
    // D + 3 coordinates plus one row and column for the translations: D = 1 gives 5 x 5 matrices.
    // They are filled with zeros, not identities, so even the lower right 1 is left to the caller.
    const std::size_t n = std::size_t(std::max(D + 4, 0));
    Ops.resize(std::size_t(count));
    for (auto& op : Ops) {
        op.Time = 1;
        op.Mat.resize(n, n, Rational{0, 1});
    }
}

// ---------------------------------------------------------------------------
// Symbols

namespace {

constexpr std::array<std::string_view, 10> XYZ_Letters = {"x", "y", "z", "t", "u", "v", "w", "p", "q", "r"};
constexpr std::array<std::string_view, 10> X1_Letters = {"x1", "x2", "x3", "x4", "x5",
                                                          "x6", "x7", "x8", "x9", "x10"};
constexpr std::array<std::string_view, 10> ABC_Letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};

// Letter of coordinate j (from 0); beyond the table the numbered form.
std::string Letter(const std::array<std::string_view, 10>& table, std::size_t j) {
    // With more than ten coordinates all three tables continue in the same way: index 10 gives
    // "x11".
    if (j < table.size()) return std::string(table[j]);
    return "x" + std::to_string(j + 1);
}

}  // namespace

// An unknown style falls back to the x, y, z, t letters. Time is ignored for "abc", where the
// origin follows a ';' instead. Translations are written as stored, without reduction into [0, 1).
// A row with no letter and no translation gives an empty component, which Component_Reader
// refuses.
std::string Get_SSymb_From_Mat(const Rational_Matrix& Mat, std::string_view Style, std::optional<int> Time) {
    const std::string_view style = LTCX_Text::Trimmed(Style);
    const auto& letters = style == "x1x2x3" ? X1_Letters : style == "abc" ? ABC_Letters : XYZ_Letters;
    const bool transformation = style == "abc";
    const std::size_t n = Mat.rows();
    if (n < 2 || Mat.cols() < n) return {};
    std::string symbol, origin;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::string row;
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const Rational m = Rational_Reduce(Mat(i, j));
            const std::string L = Letter(letters, j);
            if (m.Numerator == 0) continue;
            if (Rational_EQ_Int(m, 1)) {
                row += "+" + L;
            } else if (Rational_EQ_Int(m, -1)) {
                row += "-" + L;
            } else {
                // The denominator goes after the letter, the form Component_Reader accepts: -2/3
                // in the first column becomes "-2x/3", and 1/2 becomes "+x/2".
                std::string piece;
                if (m.Denominator == 1)
                    piece = Rat_Text(m) + L;
                else if (m.Numerator == 1)
                    piece = L + "/" + std::to_string(m.Denominator);
                else if (m.Numerator == -1)
                    piece = "-" + L + "/" + std::to_string(m.Denominator);
                else
                    piece = std::to_string(m.Numerator) + L + "/" + std::to_string(m.Denominator);
                // Negative coefficients already carry their '-' from the number or the piece
                // itself, so a sign is added for positive ones alone.
                if (m.Numerator > 0) piece = "+" + piece;
                row += piece;
            }
        }
        const Rational t = Mat(i, n - 1);
        if (transformation) {
            origin += "," + (t.Numerator == 0 ? std::string("0") : Rat_Text(t));
        } else if (t.Numerator != 0) {
            const std::string text = Rat_Text(t);
            row += text.front() == '-' ? text : "+" + text;
        }
        if (!row.empty() && row.front() == '+') row.erase(0, 1);
        if (i > 0) symbol += ",";
        symbol += row;
    }
    if (transformation) {
        // origin starts with a comma, which substr(1) drops. It can't be empty here, since n >= 2
        // means the loop ran at least once. A result looks like "a,b,c;0,0,1/4".
        symbol += ";" + origin.substr(1);
    } else if (Time) {
        symbol += "," + std::to_string(*Time);
    }
    return symbol;
}

namespace {

// The text without any blank.
std::string Packed(std::string_view s) {
    return std::string(LTCX_Text::Trimmed(LTCX_String_Utilities::Pack_String(s)));
}

bool Read_Whole(std::string_view s, std::int64_t& v) { return LTCX_Number_Words::Read_Integer(s, v); }

// "p" or "p/q" with whole numbers, q not 0.
bool Read_Fraction(std::string_view s, Rational& r) {
    const auto slash = s.find('/');
    std::int64_t p = 0, q = 1;
    if (slash == std::string_view::npos) {
        if (!Read_Whole(s, p)) return false;
    } else if (!Read_Whole(s.substr(0, slash), p) || !Read_Whole(s.substr(slash + 1), q) || q == 0) {
        return false;
    }
    // A negative denominator has to be made positive by negating both parts, and INT64_MIN has no
    // positive counterpart in 64 bits.
    if (q < 0 && (q == INT64_MIN || p == INT64_MIN)) return false;
    r = Rational_Reduce({p, q});
    return true;
}

// Empty text gives false, so a term ending in a bare slash, such as "x/", is rejected.
bool All_Digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// letters must be filled before by_length, which holds indices into it. Read changes nothing in
// the reader, so one reader serves all rows of a matrix.
struct Component_Reader {
    std::vector<std::string> letters;  // coordinates 1..n-1
    std::vector<std::size_t> by_length;  // letter indices, the longest first

    // Adds the terms of one component to row i of Mat; letters seen are
    // marked. False, with the message, for an unreadable term.
    bool Read(std::string_view text, std::size_t i, Rational_Matrix& Mat, std::vector<bool>& seen,
              std::string& message) const {
        const std::size_t n = Mat.rows();
        std::size_t pos = 0;
        if (text.empty()) {
            message = "Error in the symbol of the operator: empty component";
            return false;
        }
        while (pos < text.size()) {
            int sign = 1;
            std::size_t start = pos;
            if (text[pos] == '+' || text[pos] == '-') {
                sign = text[pos] == '-' ? -1 : 1;
                ++pos;
            }
            // A term runs up to the next sign, so "x-1/2" splits into "x" and "-1/2". Two signs in
            // a row, as in "x+-1", leave an empty body and are refused below.
            std::size_t end = text.find_first_of("+-", pos);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view body = text.substr(pos, end - pos);
            const std::string term(text.substr(start, end - start));
            pos = end;
            if (body.empty()) {
                message = "Error in the symbol of the operator: unreadable term ( " + term + " )";
                return false;
            }
            // Coefficient digits, then a whole letter, then an optional /q.
            std::size_t d = 0;
            while (d < body.size() && body[d] >= '0' && body[d] <= '9') ++d;
            // letters.size() stands for "no letter found". Trying the longest name first matters
            // for the numbered form: in "x10", "x1" would match too and leave a stray "0".
            std::size_t letter = letters.size();
            for (std::size_t k : by_length)
                if (body.compare(d, letters[k].size(), letters[k]) == 0) {
                    letter = k;
                    break;
                }
            Rational value{0, 1};
            // Without a letter after the digits the whole body must be a constant. "1/2" is read
            // here, and "1/2x" also lands here, because the slash stops the digits before the
            // letter; a fractional coefficient is written "x/2".
            if (letter == letters.size()) {
                if (!Read_Fraction(body, value)) {
                    message = "Error in the symbol of the operator: unreadable term ( " + term + " )";
                    return false;
                }
                // Adds to what the element holds, so several constants sum up. For a
                // transformation the origin is already there: "a+1/2" with origin 1/4 gives 3/4.
                if (!Rational_Detail::Add_Signed(Mat(i, n - 1), value, sign, Mat(i, n - 1))) {
                    message = "Error in the symbol of the operator: a number out of range in ( " + term + " )";
                    return false;
                }
                continue;
            }
            const std::string_view rest = body.substr(d + letters[letter].size());
            std::int64_t p = 1, q = 1;
            const bool ok = (d == 0 || Read_Whole(body.substr(0, d), p)) &&
                            (rest.empty() || (rest.front() == '/' && All_Digits(rest.substr(1)) &&
                                              Read_Whole(rest.substr(1), q) && q != 0));
            if (!ok) {
                message = "Error in the symbol of the operator: unreadable term ( " + term + " )";
                return false;
            }
            value = Rational_Reduce({p, q});
            if (!Rational_Detail::Add_Signed(Mat(i, letter), value, sign, Mat(i, letter))) {
                message = "Error in the symbol of the operator: a number out of range in ( " + term + " )";
                return false;
            }
            // Marks that the letter occurred, not that its coefficient is nonzero: "x-x" counts as
            // seen, and the determinant check has to catch a singular result.
            seen[letter] = true;
        }
        return true;
    }
};

std::vector<std::size_t> Comma_Positions(std::string_view s) {
    std::vector<std::size_t> c;
    for (std::size_t k = 0; k < s.size(); ++k)
        if (s[k] == ',') c.push_back(k);
    return c;
}

}  // namespace

// The caller sizes Mat beforehand; its row count fixes how many components are expected. Old
// contents are discarded, and a failure midway leaves Mat partly filled. Time may be null and is
// written once the whole symbol has been read, even if the determinant check then fails.
bool Get_SMat_From_SSymb(std::string_view Symb, Rational_Matrix& Mat, int* Time) {
    Clear_SSG_Error();
    const std::size_t n = Mat.rows();
    if (n < 2) {
        Set_SSG_Error("Error in the symbol of the operator: the matrix has no room for it");
        return false;
    }
    Mat.resize(n, n, Rational{0, 1});
    // The three letter tables are told apart by a mark: "x2" occurs just in the numbered form and
    // 'b' just in the transformation form. A transformation takes precedence.
    const bool numbered = Symb.find("x2") != std::string_view::npos;
    const bool transformation = Symb.find('b') != std::string_view::npos;
    const auto& table = transformation ? ABC_Letters : numbered ? X1_Letters : XYZ_Letters;
    Component_Reader reader;
    for (std::size_t j = 0; j + 1 < n; ++j) reader.letters.push_back(Letter(table, j));
    for (std::size_t j = 0; j < reader.letters.size(); ++j) reader.by_length.push_back(j);
    // The stable sort keeps names of equal length in coordinate order.
    std::stable_sort(reader.by_length.begin(), reader.by_length.end(), [&](std::size_t a, std::size_t b) {
        return reader.letters[a].size() > reader.letters[b].size();
    });

    std::string text;
    if (!transformation) {
        text = Packed(Symb);
    } else {
        const auto semi = Symb.find(';');
        if (semi == std::string_view::npos) {
            Set_SSG_Error("Error in the symbol of the transformation: missing ';' before the origin");
            return false;
        }
        // The added ",0" ends the last origin coordinate with a comma, so the loop can cut each
        // one at its comma. For n = 4, "0,0,1/4" becomes "0,0,1/4,0" with the required three
        // commas; the final 0 is not read. The ",1" below likewise supplies a time inversion.
        const std::string origin = Packed(std::string(Symb.substr(semi + 1)) + ",0");
        text = Packed(std::string(Symb.substr(0, semi)) + ",1");
        const auto commas = Comma_Positions(origin);
        if (commas.size() != n - 1) {
            Set_SSG_Error("Error in the origin coordinates");
            return false;
        }
        std::size_t from = 0;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            Rational r;
            if (!Read_Fraction(std::string_view(origin).substr(from, commas[i] - from), r)) {
                Set_SSG_Error("Error in the origin coordinates");
                return false;
            }
            Mat(i, n - 1) = r;
            from = commas[i] + 1;
        }
    }
    // Refusing '.' keeps decimals such as 0.5 out: translations must be given as fractions.
    for (const char* bad : {"=", ";", "."}) {
        if (text.find(bad) != std::string::npos) {
            Set_SSG_Error(std::string("Error in the symbol of the operator: symbol '") + bad + "' is forbidden!");
            return false;
        }
    }
    auto commas = Comma_Positions(text);
    // One comma too few means the time inversion was left out, and +1 is assumed. For n = 5,
    // "x,y,z,t" becomes "x,y,z,t,1" of length 9, whose new comma sits at 7, hence size - 2.
    if (commas.size() == n - 2) {
        text += ",1";
        commas.push_back(text.size() - 2);
    } else if (commas.size() != n - 1) {
        Set_SSG_Error("Error in the symbol of the operator");
        return false;
    }
    // Time inversion: +1 or -1 only.
    std::int64_t time = 1;
    const std::string time_text = text.substr(commas.back() + 1);
    if (!Read_Whole(time_text, time) || (time != 1 && time != -1)) {
        Set_SSG_Error("Error in the symbol of the operator: time inversion ( " + time_text + " ) is not 1 or -1");
        return false;
    }
    // Completes the affine last row. Without this 1 the row would be all zeros and the determinant
    // below would be 0 for any symbol.
    Mat(n - 1, n - 1) = {1, 1};

    std::vector<bool> seen(n - 1, false);
    std::string message;
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!reader.Read(std::string_view(text).substr(from, commas[i] - from), i, Mat, seen, message)) {
            Set_SSG_Error(message);
            return false;
        }
        from = commas[i] + 1;
    }
    // A letter in no component means an empty column. Reporting it here names the coordinate,
    // which the determinant could not.
    for (std::size_t j = 0; j + 1 < n; ++j)
        if (!seen[j]) {
            Set_SSG_Error("Error in the symbol of the operator: Missing ( " + reader.letters[j] + " )");
            return false;
        }
    if (Time) *Time = int(time);
    Reduce_SSG_Translations(Mat);

    // Because of the last row (0, ..., 0, 1) this equals the determinant of the rotation block.
    // "x/2,y,z" gives 1/2 and fails the first test; "x+y,x+y,z" names each letter yet gives 0 and
    // fails the second.
    const Rational det = Rational_Reduce(Rational_Determinant(Mat));
    if (det.Denominator != 1)
        Set_SSG_Error("The determinant of the matrix is not integer! -> " + Rat_Text(det));
    if (det.Numerator == 0) Set_SSG_Error("The matrix of the operator is singular! -> det=" + Rat_Text(det));
    return !ERR_SSG;
}

}  // namespace Korvel::KV_SUPERSPACEGROUPS
