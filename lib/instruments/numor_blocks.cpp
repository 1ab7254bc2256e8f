// The block format of numor files: marker lines of ten equal capitals, a
// header line of integer fields, text lines and fixed-field data lines.
// No reader looks at a line outside its block or past the file's end.
#include <algorithm>
#include <fstream>
#include <tuple>

#include "instruments/vintor_instrm_data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/keyword_lines.hpp"
#include "math/line_ends.hpp"

namespace LTCX_Vintor_Instrm_Data {

namespace {

constexpr char Marker_Letters[7] = {'R', 'A', 'S', 'F', 'I', 'J', 'V'};

// The type (1..7) of a marker line, 0 for any other line.
int Marker_Type(std::string_view line) {
    if (line.size() < 10) return 0;
    const char c = line[0];
    for (int t = 0; t < 7; ++t) {
        if (c != Marker_Letters[t]) continue;
        for (int i = 1; i < 10; ++i)
            if (line[i] != c) return 0;
        return t + 1;
    }
    return 0;
}

bool Fail(std::string_view text) { return LTCX_Error::Set_Error(ERR_InstrmData, ERR_InstrmData_Mess, text); }

// `line`: the line of the fault, kept for the place of the reader's message.
bool Bad_Block(int type, int line) {
    Instrm_Data.Block_Bad_Line = line;
    return Fail(std::string(" A bad Block ") + Marker_Letters[type - 1] + "-Type has been found");
}

// Line i (from 1) of the numor; an empty view outside 1..n.
std::string_view Line(std::span<const std::string> lines, int i) {
    return i >= 1 && i <= int(lines.size()) ? std::string_view(lines[std::size_t(i - 1)]) : std::string_view();
}

// The header line's integer fields of `width` columns.
template <std::size_t K>
bool Header_Fields(std::string_view line, std::array<int, K>& f, const char* format) {
    std::string error;
    return std::apply([&](auto&... x) { return LTCX_Format::Read_Formatted(line, format, error, x...); }, f);
}

// The common start of the readers: everything at 0, the marker tested and
// the header read. `last` is cut to the file's end.
bool Start_Block(std::span<const std::string> lines, int first, int& last, int type) {
    auto& st = Instrm_Data;
    ERR_InstrmData = false;
    st.Block_Bad_Line = 0;
    st.Block_NText = 0;
    st.Block_Text.clear();
    if (type == Block_F) st.Block_NReal = 0, st.Block_Real.clear();
    if (type == Block_I || type == Block_J) st.Block_NInt = 0, st.Block_Int.clear();
    last = std::min(last, int(lines.size()));
    if (Marker_Type(Line(lines, first)) != type) return Bad_Block(type, first);
    return true;
}

// Header and text lines of all but V: the fields in `f`, L = f[l_field].
template <std::size_t K>
bool Header_And_Text(std::span<const std::string> lines, int first, int last, int type, std::array<int, K>& f,
                     const char* format, int l_field, const char* short_message) {
    auto& st = Instrm_Data;
    if (first + 1 > last || !Header_Fields(Line(lines, first + 1), f, format)) {
        f.fill(0);
        return Bad_Block(type, first + 1);
    }
    const int L = std::max(f[std::size_t(l_field)], 0);
    // A damaged count allots no more entries than the block has lines.
    const int there = std::min(L, std::max(last - first - 1, 0));
    st.Block_NText = there;
    st.Block_Text.assign(std::size_t(there), std::string());
    for (int i = 1; i <= there; ++i) st.Block_Text[std::size_t(i - 1)] = lines[std::size_t(first + i)];
    if (there < L) {
        st.Block_Bad_Line = first + 1;  // the header whose count the block does not hold
        return Fail(short_message ? short_message : "");
    }
    return true;
}

// Values of F, I and J: k per line in fields read with `format`.
template <class T, std::size_t K>
bool Block_Values(std::span<const std::string> lines, int first, int last, int type, int n, int L,
                  const char* format, std::vector<T>& store) {
    const int k = int(K);
    const int needed = int((static_cast<long long>(n) + k - 1) / k);
    // The text lines' count is the file's: a negative one holds no lines
    // (as the header reader takes it), a huge one lies past the block.
    const long long text_lines = std::max(L, 0);
    const auto bad = [&](int line, std::string_view why) {
        Bad_Block(type, line);
        return Fail(std::string(LTCX_Text::Trimmed(ERR_InstrmData_Mess)) + ": " + std::string(why));
    };
    // The block ends before its values: its header's counts ask for more
    // lines than it has, or the block is cut (the file, at its end). Both
    // places are named.
    const auto short_block = [&](int end) {
        return bad(first + 1, "the block ends at line " + std::to_string(end) + " before the values its header counts");
    };
    if (static_cast<long long>(last) - first - 1 - text_lines < needed) return short_block(last);
    const int start = first + int(text_lines) + 2;
    // The value lines are the `needed` lines after the text, each holding
    // its fields: blank lines at the block's end are no part of it, but a
    // blank line among the values, a line cut before its last field, or
    // more lines than the count needs (a count damaged, a line put in)
    // would shift or drop values of the sum in silence.
    const int width = type == Block_F ? 16 : type == Block_J ? 10 : 8;
    while (last >= start && LTCX_Text::Trimmed(Line(lines, last)).empty()) --last;
    if (last - start + 1 < needed) return short_block(last);
    for (int i = start; i <= last; ++i) {
        const int row = i - start;  // from 0
        const int fields = row == needed - 1 ? n - k * (needed - 1) : k;
        const int used = int(LTCX_Text::Len_Trim(Line(lines, i)));
        if (row >= needed || used > fields * width)
            return bad(first + 1, "line " + std::to_string(i) + " holds values beyond the count of its header");
        if (used <= (fields - 1) * width)
            return bad(i, used == 0 ? "a blank line among its values" : "a line ends before its last value");
    }
    store.assign(std::size_t(n), T{});
    const int tail = n - k * (needed - 1);
    std::array<T, K> v{};
    std::string error;
    int w = 0;  // from 0
    for (int i = start; i <= last && w < n; ++i) {
        v.fill(T{});
        if (!std::apply([&](auto&... x) { return LTCX_Format::Read_Formatted(lines[std::size_t(i - 1)], format, error, x...); },
                        v))
            return Bad_Block(type, i);
        const int take = i == last ? tail : k;
        // A value left out among them, or one run over into the next's
        // columns, would read in pieces as other counts.
        if (const std::string damage = LTCX_Format::Record_Damage(lines[std::size_t(i - 1)], format, take);
            !damage.empty())
            return bad(i, damage);
        for (int m = 0; m < take && w + m < n; ++m) store[std::size_t(w + m)] = v[std::size_t(m)];
        w += take;
    }
    return true;
}

}  // namespace

int Block_Pos(int t, int j, int k) {
    const auto& st = Instrm_Data;
    if (t < 1 || t > 7 || j < 1 || j > st.Block_Pos_Max || k < 1 || k > 2 || st.Block_Pos_v.empty()) return 0;
    return st.Block_Pos_v[(std::size_t(k - 1) * std::size_t(st.Block_Pos_Max) + std::size_t(j - 1)) * 7 +
                          std::size_t(t - 1)];
}

bool Read_Numor_Lines(std::string_view file, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in{std::string(file), std::ios::binary};
    if (!in) return false;
    std::string s;
    while (LTCX_Lines::Get_Line(in, s)) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        s.resize(Numor_Line_Length, ' ');
        lines.push_back(s);
    }
    return !lines.empty();
}

void Count_Numor_Blocks(std::span<const std::string> lines, int n) {
    auto& c = Instrm_Data.Block_Counts;
    c.fill(0);
    n = std::min(n, int(lines.size()));
    for (int i = 0; i < n; ++i)
        if (const int t = Marker_Type(lines[std::size_t(i)])) ++c[std::size_t(t - 1)];
}

void Locate_Numor_Blocks(std::span<const std::string> lines, int n) {
    auto& st = Instrm_Data;
    st.Block_Pos_v.clear();
    st.Block_Pos_Max = 0;
    n = std::min(n, int(lines.size()));
    const int most = *std::max_element(st.Block_Counts.begin(), st.Block_Counts.end());
    if (most <= 0) return;
    st.Block_Pos_Max = most;
    st.Block_Pos_v.assign(std::size_t(7) * std::size_t(most) * 2, 0);
    auto at = [&](int t, int j, int k) -> int& {
        return st.Block_Pos_v[(std::size_t(k - 1) * std::size_t(most) + std::size_t(j - 1)) * 7 + std::size_t(t - 1)];
    };
    std::vector<int> type(std::size_t(n) + 1, 0);
    for (int i = 1; i <= n; ++i) type[std::size_t(i)] = Marker_Type(lines[std::size_t(i - 1)]);
    for (int t = 1; t <= 7; ++t) {
        const int count = st.Block_Counts[std::size_t(t - 1)];
        if (count <= 0) continue;
        int h = 1;
        for (int i = 1; i <= n; ++i) {
            if (at(t, h, 1) == 0) {
                if (type[std::size_t(i)] == t) at(t, h, 1) = i;
            } else if (type[std::size_t(i)] != 0) {
                at(t, h, 2) = i - 1;
                if (h + 1 > count) break;
                ++h;
                if (type[std::size_t(i)] == t) at(t, h, 1) = i;
            }
        }
        for (int j = 1; j <= count; ++j)
            if (at(t, j, 1) != 0 && at(t, j, 2) == 0) {
                at(t, j, 2) = n;
                break;
            }
    }
}

bool Read_Block_R(std::span<const std::string> lines, int first, int last, int& numor, int& third) {
    numor = third = 0;
    if (!Start_Block(lines, first, last, Block_R)) return false;
    std::array<int, 10> f{};
    const bool ok = Header_And_Text(lines, first, last, Block_R, f, "(10i8)", 1,
                                    "  Impossible to read a line for this block!");
    numor = f[0];
    third = f[2];
    return ok;
}

bool Read_Block_A(std::span<const std::string> lines, int first, int last, int& nc, std::string& text,
                  std::size_t text_length) {
    nc = 0;
    text.clear();
    if (!Start_Block(lines, first, last, Block_A)) return false;
    std::array<int, 10> f{};
    bool ok = Header_And_Text(lines, first, last, Block_A, f, "(10i8)", 1,
                              " Impossible to read a line for this block!");
    if (first + 1 > last) return false;
    nc = std::max(f[0], 0);
    const int L = std::max(f[1], 0);
    const int nlines = (nc + Numor_Line_Length - 1) / Numor_Line_Length;
    for (int i = 1; i <= nlines; ++i) {
        const int at = first + L + 1 + i;
        if (at > last) {
            if (ok) Fail(" Impossible to read a line for this block!");
            ok = false;
            break;
        }
        std::string t(LTCX_Text::Trimmed(text));
        t += lines[std::size_t(at - 1)];
        t += '\n';
        if (t.size() > text_length) t.resize(text_length);
        text = std::move(t);
    }
    text.resize(LTCX_Text::Len_Trim(text));
    return ok;
}

bool Read_Block_S(std::span<const std::string> lines, int first, int last, std::array<int, 4>& values, int& sixth) {
    values.fill(0);
    sixth = 0;
    if (!Start_Block(lines, first, last, Block_S)) return false;
    std::array<int, 10> f{};
    const bool ok = Header_And_Text(lines, first, last, Block_S, f, "(10i8)", 4,
                                    " Impossible to read a line for this block!");
    for (int i = 0; i < 4; ++i) values[std::size_t(i)] = f[std::size_t(i)];
    sixth = f[5];
    return ok;
}

bool Read_Block_F(std::span<const std::string> lines, int first, int last) {
    auto& st = Instrm_Data;
    if (!Start_Block(lines, first, last, Block_F)) return false;
    std::array<int, 10> f{};
    if (!Header_And_Text(lines, first, last, Block_F, f, "(10i8)", 1, nullptr))
        return f[0] = 0, Bad_Block(Block_F, std::max(Instrm_Data.Block_Bad_Line, first + 1));
    if (f[0] <= 0) return true;
    if (!Block_Values<float, 5>(lines, first, last, Block_F, f[0], f[1], "(5e16.8)", st.Block_Real))
        return st.Block_Real.clear(), false;
    st.Block_NReal = f[0];
    return true;
}

bool Read_Block_I(std::span<const std::string> lines, int first, int last) {
    auto& st = Instrm_Data;
    if (!Start_Block(lines, first, last, Block_I)) return false;
    std::array<int, 10> f{};
    if (!Header_And_Text(lines, first, last, Block_I, f, "(10i8)", 1, nullptr))
        return Bad_Block(Block_I, std::max(Instrm_Data.Block_Bad_Line, first + 1));
    if (f[0] <= 0) return true;
    if (!Block_Values<int, 10>(lines, first, last, Block_I, f[0], f[1], "(10i8)", st.Block_Int))
        return st.Block_Int.clear(), false;
    st.Block_NInt = f[0];
    return true;
}

bool Read_Block_J(std::span<const std::string> lines, int first, int last) {
    auto& st = Instrm_Data;
    if (!Start_Block(lines, first, last, Block_J)) return false;
    std::array<int, 8> f{};
    if (!Header_And_Text(lines, first, last, Block_J, f, "(8i8)", 1, nullptr))
        return Bad_Block(Block_J, std::max(Instrm_Data.Block_Bad_Line, first + 1));
    if (f[0] <= 0) return true;
    if (!Block_Values<int, 8>(lines, first, last, Block_J, f[0], f[1], "(8i10)", st.Block_Int))
        return st.Block_Int.clear(), false;
    st.Block_NInt = f[0];
    return true;
}

bool Read_Block_V(std::span<const std::string> lines, int first, int last) {
    auto& st = Instrm_Data;
    if (!Start_Block(lines, first, last, Block_V)) return false;
    for (int i = first + 1; i <= last; ++i) st.Block_Text.push_back(lines[std::size_t(i - 1)]);
    st.Block_NText = int(st.Block_Text.size());
    return true;
}

}  // namespace LTCX_Vintor_Instrm_Data
