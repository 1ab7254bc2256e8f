// Internal: one numor being decoded, its lines and the first block that
// failed, so that a bad block is not hidden by a good later one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "instruments/vintor_instrm_data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Vintor_Instrm_Data::Detail {

inline bool Report(std::string_view text) { return LTCX_Error::Set_Error(ERR_InstrmData, ERR_InstrmData_Mess, text); }

// Columns a..b (from 1) of a text, blank-padded.
inline std::string Cols(std::string_view text, int a, int b) {
    std::string s;
    for (int i = a; i <= b; ++i) s += i >= 1 && i <= int(text.size()) ? text[std::size_t(i - 1)] : ' ';
    return s;
}
inline std::string Cut_Trim(std::string_view text, std::size_t length) {
    return std::string(LTCX_Text::Trimmed(text.substr(0, std::min(length, text.size()))));
}
inline std::string Six_Digits(int numor) { return LTCX_Format::Fmt_I(numor, 6, 6); }

// a x b, the ordinary product.
inline Matrix3 Product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

class Numor_Lines {
public:
    explicit Numor_Lines(std::string_view file) : file_(file) {}
    bool Read() {
        if (!Read_Numor_Lines(file_, lines_)) return false;
        Count_Numor_Blocks(lines_, int(lines_.size()));
        return true;
    }
    // Lines already in memory (a part of a file).
    void Use(std::vector<std::string> lines) {
        lines_ = std::move(lines);
        Count_Numor_Blocks(lines_, int(lines_.size()));
    }
    void Locate() { Locate_Numor_Blocks(lines_, int(lines_.size())); }
    int R(int& numor) {
        int third = 0;
        Note(Read_Block_R(lines_, First(Block_R, 1), Last(Block_R, 1), numor, third), Block_R, 1);
        return numor;
    }
    // The character count; the text in `text`.
    int A(int j, std::string& text, std::size_t length) {
        int nc = 0;
        Note(Read_Block_A(lines_, First(Block_A, j), Last(Block_A, j), nc, text, length), Block_A, j);
        return nc;
    }
    int F(int j) {
        Note(Read_Block_F(lines_, First(Block_F, j), Last(Block_F, j)), Block_F, j);
        Values_At(Block_F, j);
        return Instrm_Data.Block_NReal;
    }
    int I(int j) {
        Note(Read_Block_I(lines_, First(Block_I, j), Last(Block_I, j)), Block_I, j);
        Values_At(Block_I, j);
        return Instrm_Data.Block_NInt;
    }
    int J(int j) {
        Note(Read_Block_J(lines_, First(Block_J, j), Last(Block_J, j)), Block_J, j);
        return Instrm_Data.Block_NInt;
    }
    // Value k (from 1) of the F or I/J block read last; 0 beyond its count.
    static float Fv(int k) {
        const auto& st = Instrm_Data;
        return k >= 1 && k <= int(st.Block_Real.size()) ? st.Block_Real[std::size_t(k - 1)] : 0.0f;
    }
    static int Iv(int k) {
        const auto& st = Instrm_Data;
        return k >= 1 && k <= int(st.Block_Int.size()) ? st.Block_Int[std::size_t(k - 1)] : 0;
    }
    // At the end of a read that met no failure of its own: the first block
    // that failed, with its place.
    void Finish() {
        if (!failure_.empty()) Report(failure_);
    }
    // A failure of the reader itself (counts or values that a block should
    // have given): `text` with the place of the first block that failed,
    // or at least the file.
    bool Fail(std::string_view text) const {
        return Report(std::string(text) + (failure_.empty() ? " (" + file_ + ")" : ": " + failure_));
    }
    // The same at the line of value k (from 1) of block j of type t, read
    // before (F: 5 values a line, I: 10): the value that the failure
    // comes from, such as a count of cells that the counts do not match.
    bool Fail_At_Value(std::string_view text, int t, int j, int k) const {
        const int per_line = t == Block_F ? 5 : t == Block_J ? 8 : 10;
        const auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& v) { return v[0] == t && v[1] == j; });
        if (!failure_.empty() || it == values_.end() || k < 1) return Fail(text);
        // A value beyond the block's count: the count of its header line
        // (the line after the marker) is where the failure comes from.
        const int line = k > (*it)[3] ? First(t, j) + 1 : (*it)[2] + (k - 1) / per_line;
        return Report(std::string(text) + " (" + file_ + ", line " + std::to_string(line) + ")");
    }
    // The numor's blocks are not those of its format: the first kind of
    // block whose count differs from the nearest of the format's layouts,
    // with the lines where the numor's blocks of that kind start (the file
    // alone when it has none).
    bool Fail_Blocks(std::string_view format, std::initializer_list<std::array<int, 7>> layouts) {
        constexpr char letters[7] = {'R', 'A', 'S', 'F', 'I', 'J', 'V'};
        const auto& have = Instrm_Data.Block_Counts;
        const auto distance = [&](const std::array<int, 7>& w) {
            int d = 0;
            for (std::size_t t = 0; t < 7; ++t) d += std::abs(have[t] - w[t]);
            return d;
        };
        const std::array<int, 7> want = *std::min_element(
            layouts.begin(), layouts.end(), [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
        const std::string text = "This numor does not correspond with " + std::string(format) + " Format";
        Locate();
        for (int t = 1; t <= 7; ++t) {
            const int n = have[std::size_t(t - 1)], w = want[std::size_t(t - 1)];
            if (n == w) continue;
            // A block lost is most likely a marker line damaged: a line
            // whose first ten characters are mostly the marker's letter.
            std::string lines;
            if (n < w)
                for (std::size_t i = 0; i < lines_.size(); ++i) {
                    const std::string_view head = std::string_view(lines_[i]).substr(0, 10);
                    const auto same = std::count(head.begin(), head.end(), letters[t - 1]);
                    if (same >= 6 && same < 10) lines += ", line " + std::to_string(i + 1);
                }
            if (lines.empty())
                for (int j = 1; j <= n; ++j)
                    if (const int at = Block_Pos(t, j, 1); at > 0) lines += ", line " + std::to_string(at);
            return Report(text + ": " + std::to_string(n) + " block(s) of type " + letters[t - 1] + " where it has " +
                          std::to_string(w) + " (" + file_ + lines + ")");
        }
        return Fail(text);
    }
    // `text` at the first line of block j of type t (where the value it
    // is about stands), or at the file.
    bool Fail_In_Block(std::string_view text, int t, int j) const {
        const int at = Block_Pos(t, j, 1);
        if (at <= 0) return Fail(text);
        return Report(std::string(text) + " (" + file_ + ", line " + std::to_string(at) + ")");
    }
    const std::string& File() const { return file_; }
    // Whether a rows x columns table of values can come from this file: at
    // most ten values stand on a line, so a damaged header asks for no more.
    bool Table_Fits(long long rows, long long cols) const {
        return rows >= 0 && cols >= 0 && rows * cols <= 10LL * (long long)lines_.size() + 10;
    }

private:
    static int First(int t, int j) { return Block_Pos(t, j, 1); }
    // The first value line of the block just read (after its marker, header
    // and text lines).
    void Values_At(int t, int j) {
        const int first = First(t, j);
        if (first < 1) return;
        const int count = t == Block_F ? Instrm_Data.Block_NReal : Instrm_Data.Block_NInt;
        const std::array<int, 4> at{t, j, first + Instrm_Data.Block_NText + 2, count};
        const auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& v) { return v[0] == t && v[1] == j; });
        if (it == values_.end()) values_.push_back(at);
        else *it = at;
    }
    static int Last(int t, int j) { return Block_Pos(t, j, 2); }
    void Note(bool ok, int t, int j) {
        if (ok || !failure_.empty()) return;
        const int at = Instrm_Data.Block_Bad_Line > 0 ? Instrm_Data.Block_Bad_Line : First(t, j);
        failure_ = std::string(LTCX_Text::Trimmed(ERR_InstrmData_Mess)) + " (" + file_ +
                   (at > 0 ? ", line " + std::to_string(at) : std::string(", block missing")) + ")";
    }
    std::string file_;
    std::vector<std::string> lines_;
    std::string failure_;
    std::vector<std::array<int, 4>> values_;  // block type, j, first value line, count of values
};

}  // namespace LTCX_Vintor_Instrm_Data::Detail
