// The pattern record: allocation, release by mode, and the helpers shared by
// the readers and writers.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "math/fixed_format.hpp"
#include "math/text_files.hpp"
#include "math/string_utilities.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

void Allocate_Diffraction_Pattern(Diffraction_Pattern& pat, std::optional<int> npts) {
    if (npts) pat.npts = *npts;
    const int n = pat.npts;
    if (n <= 0) {
        LTCX_Error::Set_Error(ERR_Patterns, ERR_Patterns_Mess,
                              " Attempt to allocate Diffraction_Pattern with 0-dimension ");
        return;
    }
    const std::size_t m = std::size_t(n);
    pat.y.assign(m, 0.0f);
    pat.has_y = pat.y_allocated = true;
    pat.ycalc.assign(m, 0.0f);
    pat.has_ycalc = pat.ycalc_allocated = true;
    pat.bgr.assign(m, 0.0f);
    pat.has_bgr = pat.bgr_allocated = true;
    pat.x.assign(m, 0.0f);
    pat.x_allocated = true;
    pat.sigma.assign(m, 0.0f);
    pat.has_sigma = pat.sigma_allocated = true;
    pat.status.assign(m, 1);
    pat.status_allocated = true;
    pat.n_summed.assign(m, 0);
}

namespace {
template <class T>
void Free(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
void Free_Ycalc(Diffraction_Pattern& p) { Free(p.ycalc), p.has_ycalc = p.ycalc_allocated = false; }
void Free_Bgr(Diffraction_Pattern& p) { Free(p.bgr), p.has_bgr = p.bgr_allocated = false; }
void Free_Sigma(Diffraction_Pattern& p) { Free(p.sigma), p.has_sigma = p.sigma_allocated = false; }
void Free_Status(Diffraction_Pattern& p) { Free(p.status), p.status_allocated = false; }
}  // namespace

void Release_Pattern_Arrays(Diffraction_Pattern& pat, std::string_view mode) {
    const std::string key(LTCX_Text::Trimmed(LTCX_String_Utilities::U_Case(mode)));
    if (key == "DATA") {
        Free_Ycalc(pat), Free_Bgr(pat), Free_Sigma(pat), Free_Status(pat);
    } else if (key == "DATAS") {
        Free_Ycalc(pat), Free_Bgr(pat), Free_Status(pat);
    } else if (key == "RIETV") {
        Free_Status(pat);
    } else if (key == "GRAPH") {
        Free_Ycalc(pat), Free_Bgr(pat);
    }
}

namespace Detail {

bool Fixed_Real(std::string_view line, int column, int width, int decimals, float& v) {
    const std::size_t from = std::size_t(column - 1);
    const std::string_view field =
        from < line.size() ? line.substr(from, std::size_t(width)) : std::string_view{};
    double d = 0.0;
    if (!LTCX_Format::Read_Real_Field(field, decimals, d)) return false;
    v = float(d);
    return std::isfinite(v);
}

bool Fixed_Int(std::string_view line, int column, int width, int& v) {
    const std::size_t from = std::size_t(column - 1);
    const std::string_view field =
        from < line.size() ? line.substr(from, std::size_t(width)) : std::string_view{};
    std::string digits;
    for (char c : field)
        if (c != ' ') digits += c;
    if (digits.empty()) {
        v = 0;
        return true;
    }
    return LTCX_Lines::List_Value(digits, v) && digits.find_first_of(".eEdD") == std::string::npos;
}

void Shrink_To_Points(Diffraction_Pattern& pat) {
    const std::size_t n = std::size_t(std::max(pat.npts, 0));
    auto cut = [n](auto& v) {
        if (v.size() > n) v.resize(n), v.shrink_to_fit();
    };
    cut(pat.x), cut(pat.y), cut(pat.sigma), cut(pat.status), cut(pat.ycalc), cut(pat.bgr), cut(pat.n_summed);
}

File_Text Read_File_Text(const std::string& name, std::string& text, std::string* kind) {
    const std::filesystem::path path = LTCX_Files::To_Path(name);
    // A folder opens as a stream of a size no memory holds, a device as one
    // that never ends; an empty file is the reader's to judge.
    if (std::string why = LTCX_Text_Files::Not_Text(path, true); !why.empty()) {
        if (LTCX_Text_Files::Not_There(why)) return File_Text::missing;
        if (kind) *kind = std::move(why);
        return File_Text::not_text;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return File_Text::unreadable;
    text.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    if (size > 0) {
        text.resize(std::size_t(size));
        file.read(text.data(), size);
    }
    const bool failed = size < 0 || file.gcount() != std::streamsize(std::max<std::streamoff>(size, 0));
    if (failed) return File_Text::unreadable;
    // A UTF-8 byte-order mark is no part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return File_Text::ok;
}

void Split_File_Name(std::string_view name, std::string& file_name, std::string& file_path) {
    name = LTCX_Text::Trimmed(name);
    const std::size_t k = name.find_last_of("/\\");
    if (k == std::string_view::npos) {
        file_name = std::string(name);
        file_path = ".\\";
    } else {
        file_name = std::string(name.substr(k + 1));
        file_path = std::string(name.substr(0, k + 1));
    }
}

std::vector<float> Replaced_Intensities(const Diffraction_Pattern& pat, std::span<const bool> excluded,
                                        int i1, int i2) {
    std::vector<float> y(pat.y.begin(), pat.y.begin() + pat.npts);
    if (excluded.empty()) return y;
    auto is_excluded = [&](int j) { return j < int(excluded.size()) && excluded[std::size_t(j)]; };
    // The ends of the range too: an excluded first or last point (a cell
    // left out of a sum, with no count of its own) would be written as it is.
    for (int j = i1; j <= i2; ++j) {
        if (!is_excluded(j)) continue;
        int before = j - 1, after = j + 1;
        while (before >= 0 && is_excluded(before)) --before;
        while (after <= i2 && is_excluded(after)) ++after;
        // A point with no kept neighbour on one side takes the other one's
        // value; with none on either side it keeps its own.
        if (before >= 0 && after <= i2)
            y[j] = 0.5f * (pat.y[before] + pat.y[after]);
        else if (before >= 0)
            y[j] = pat.y[before];
        else if (after <= i2)
            y[j] = pat.y[after];
    }
    return y;
}

// Checks common to the writers: a complete record with finite values.
bool Point_Fits(const std::string& text, std::size_t from, int point, std::string_view filename) {
    // A field of asterisks, or a value that is no finite number (written
    // "Infinity" or "NaN": the points' fields hold only digits otherwise).
    if (text.find_first_of("*INin", from) == std::string::npos) return true;
    Fail(" Error writing the file: " + std::string(LTCX_Text::Trimmed(filename)) + " (a value of " +
         (point > 0 ? "point " + std::to_string(point) : std::string("the header")) +
         " does not fit its field:" + text.substr(from) + ")");
    return false;
}

bool Writable(const Diffraction_Pattern& pat, std::string_view filename) {
    const std::size_t n = std::size_t(std::max(pat.npts, 0));
    if (pat.npts <= 0 || pat.x.size() < n || pat.y.size() < n) {
        Fail(" Error writing the file: " + std::string(LTCX_Text::Trimmed(filename)) +
             " (the pattern holds no points)");
        return false;
    }
    return true;
}

void Written_Range(const Diffraction_Pattern& pat, std::optional<float> xmin, std::optional<float> xmax,
                   int& i1, int& i2) {
    const int n = std::min<int>(pat.npts, int(std::min(pat.x.size(), pat.y.size())));
    i1 = 0;
    i2 = n - 1;
    // A limit beyond every point leaves the range empty: the whole pattern
    // would not be what was asked for.
    if (xmin) {
        i1 = n;
        for (int i = 0; i < n; ++i)
            if (pat.x[i] >= *xmin) {
                i1 = i;
                break;
            }
    }
    if (xmax) {
        i2 = -1;
        for (int i = n - 1; i >= 0; --i)
            if (pat.x[i] <= *xmax) {
                i2 = i;
                break;
            }
    }
}

bool Range_Holds_Points(const Diffraction_Pattern& pat, std::string_view filename, std::optional<float> xmin,
                        std::optional<float> xmax, int i1, int i2) {
    if (i1 <= i2) return true;
    const auto value = [](float v) { return std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_F(v, 14, 3))); };
    const float first = pat.x[0], last = pat.x[std::size_t(pat.npts - 1)];
    Fail(" Error writing the file: " + std::string(LTCX_Text::Trimmed(filename)) + " (no point of the pattern, from " +
         value(first) + " to " + value(last) + ", lies in the range to write, from " + value(xmin.value_or(first)) +
         " to " + value(xmax.value_or(last)) + ")");
    return false;
}

}  // namespace Detail
}  // namespace LTCX_Diffraction_Patterns
