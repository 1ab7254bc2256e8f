// Observed G(r) files: PDFgui (a header up to "start data"), XYSIGMA (r, G
// and optionally sigma after "!" or "#" comments) and plain numeric columns.
// The grid of the pattern is the data's own and must be uniform.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "math/files.hpp"
#include "math/narrowing.hpp"
#include "pairwell/pairwell_job.hpp"
#include "math/ascii.hpp"
#include "math/number_words.hpp"

namespace Pairwell {

namespace SF = LTCX_Structure_Files;

namespace {

// Up to `want` numbers from the start of the line in free format (blanks,
// commas or tabs between them); the count read, -1 when one is beyond
// single precision. `ended`: the line holds nothing after them but blanks
// or a comment (a line that stops at a word does not).
int Read_Numbers(const std::string& line, double* out, int want, bool* ended = nullptr) {
    int n = 0;
    const char* p = line.c_str();
    const auto at_end = [&] {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r') ++p;
        return !*p || *p == '!' || *p == '#';
    };
    while (n < want) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\t' && *end != ',' && *end != '\r') ++end;
        const std::string_view word(p, std::size_t(end - p));
        double v = 0.0;
        if (!LTCX_Number_Words::Read_Real(word, v, LTCX_Number_Words::Exponents::E)) {
            // A value beyond double's range is one beyond single precision.
            if (LTCX_Number_Words::Is_Real(word, LTCX_Number_Words::Exponents::E)) return -1;
            break;
        }
        if (!LTCX_Narrow::Fits<float>(v)) return -1;  // the data are kept in single precision
        out[n++] = v;
        p = end;
    }
    if (ended) *ended = at_end();
    return n;
}

// The numbers the records of a file hold: the count most of its data lines
// begin with (the larger of two as common), at most `most`.
int Record_Length(const std::vector<const std::string*>& data, int most) {
    std::vector<int> tally(std::size_t(most) + 1, 0);
    double v[16];
    for (const std::string* l : data) tally[std::size_t(std::clamp(Read_Numbers(*l, v, most), 0, most))]++;
    int best = 0;
    for (int k = 1; k <= most; ++k)
        if (tally[std::size_t(k)] >= tally[std::size_t(best)]) best = k;
    return best;
}

std::string Where(const std::string& file, int line) { return " (" + file + ", line " + std::to_string(line) + ")"; }

// Reads the first `cols` numbers of data line i (from 0) of `lines` into v;
// false with the message for a line that holds fewer: one that stops at a
// word does not read, one that ends before them is a record cut short.
bool Record_Values(const SF::File_Lines_Type& lines, int i, int cols, double* v, std::string& message) {
    bool ended = false;
    const int got = Read_Numbers(lines.line[std::size_t(i)], v, cols, &ended);
    if (got >= cols) return true;
    if (got >= 0 && ended)
        message = "A record of " + lines.name + " is cut short: it holds " + std::to_string(got) +
                  (got == 1 ? " number" : " numbers") + ", the file's records " + std::to_string(cols) +
                  Where(lines.name, i + 1);
    else
        message = "Unreadable data line" + Where(lines.name, i + 1);
    return false;
}

bool Load(const std::string& name, SF::File_Lines_Type& lines, std::string& message) {
    SF::Init_Err_Files();
    SF::Get_File_Lines(name, lines);
    if (SF::ERR_Files || lines.nlines == 0) {
        // A file that opens and does not read says where.
        const std::string why(LTCX_Text::Trimmed(SF::ERR_Files_Mess));
        message = why.find(", line ") != std::string::npos ? why : "Error opening the file: " + LTCX_Files::Whole_Path(name);
        return false;
    }
    if (lines.name.empty()) lines.name = name;
    return true;
}

// The summary values, the grid from the points (a uniform step required)
// and the calculation array. `at`: the file's line of each point (from 1),
// for the place of a point that breaks the grid.
bool Finish_Pattern(PDF_Pattern& pat, const std::string& file, const std::vector<int>& at, std::string& message,
                    int last_line) {
    const auto where = [&](int i) { return i < int(at.size()) ? Where(file, at[std::size_t(i)]) : " (" + file + ")"; };
    const int n = pat.Npts;
    if (n < 2) {
        // The point in range, or the file's end (a file cut before its points).
        message = "Fewer than two observed points in range in " + file +
                  (n == 1 ? where(0) : Where(file, std::max(last_line, 1)) + ": the file ends there");
        return false;
    }
    // The step of the file is the median of its steps: one damaged point
    // then shows as one or two steps off it, and is named by its line (the
    // first point, a middle one between two steps off, or the last).
    std::vector<float> steps(std::size_t(n - 1));
    for (int i = 1; i < n; ++i) steps[std::size_t(i - 1)] = pat.R[std::size_t(i)] - pat.R[std::size_t(i - 1)];
    std::vector<float> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const float step = sorted[sorted.size() / 2];
    // The grid is judged relative to its step and to the rounding of the r
    // values as floats (a few units of their last place), never by an
    // absolute margin: one of 1e-5 took r = 1.0, 1.000001, 1.0 for a grid.
    // (The median r sets the scale of the step, so that one damaged r
    // value is named as a point off the grid at its line.)
    const auto rounding = [](float r) { return 4.0f * std::numeric_limits<float>::epsilon() * std::fabs(r); };
    std::vector<float> r_sorted = pat.R;
    std::nth_element(r_sorted.begin(), r_sorted.begin() + std::ptrdiff_t(n / 2), r_sorted.end());
    if (!(step > 0.0f) || !(step > 10.0f * rounding(r_sorted[std::size_t(n / 2)]))) {
        message = "The r values of " + file + " do not increase by a step: median step " + std::to_string(step) +
                  " at r = " + std::to_string(pat.R[0]) + where(0);
        return false;
    }
    const auto off = [&](int i) {  // step i (1..n-1), from point i-1 to point i
        if (i < 1 || i >= n) return false;
        const float margin = 1.0e-3f * step + std::max(rounding(pat.R[std::size_t(i - 1)]), rounding(pat.R[std::size_t(i)]));
        return !(std::fabs(steps[std::size_t(i - 1)] - step) <= margin);
    };
    for (int i = 1; i < n; ++i) {
        if (!off(i)) continue;
        const int point = off(i + 1) || i + 1 == n ? i : i == 1 ? 0 : i;
        message = "The r grid of " + file + " is not uniform: step " + std::to_string(steps[std::size_t(i - 1)]) +
                  " at r = " + std::to_string(pat.R[std::size_t(i)]) + " against " + std::to_string(step) + where(point);
        return false;
    }
    pat.Rmin = pat.R[0];
    pat.Rmax = pat.R[std::size_t(n - 1)];
    pat.Dr = (pat.Rmax - pat.Rmin) / float(n - 1);
    for (int i = 0; i < n; ++i) {
        // A G(r) is of the order of 1 to 100: a value beyond 1e6 would
        // square beyond single precision in the sums of the fit.
        if (!(std::fabs(pat.G_Obs[std::size_t(i)]) <= Max_G_Value && pat.Sigma[std::size_t(i)] <= Max_G_Value)) {
            message = "A G(r) value or sigma beyond 1e6 in magnitude at r = " + std::to_string(pat.R[std::size_t(i)]) +
                      " in " + file + where(i);
            return false;
        }
        // Its weight 1/sigma^2 must be a number in single precision.
        const float sigma = pat.Sigma[std::size_t(i)];
        if (!(sigma > 0.0f && double(sigma) * sigma >= double(std::numeric_limits<float>::min()))) {
            message = "A sigma that is not positive (or too small to weigh) at r = " +
                      std::to_string(pat.R[std::size_t(i)]) + " in " + file + where(i);
            return false;
        }
    }
    pat.G_Min = *std::min_element(pat.G_Obs.begin(), pat.G_Obs.end());
    pat.G_Max = *std::max_element(pat.G_Obs.begin(), pat.G_Obs.end());
    pat.Sum_Abs_G = 0.0f;
    for (float g : pat.G_Obs) pat.Sum_Abs_G += std::fabs(g);
    pat.G_Calc.assign(std::size_t(n), 0.0f);
    return true;
}

// Sigmas of data without them, from the points read only.
void Default_Sigmas(PDF_Pattern& pat, bool pdfgui) {
    const auto [lo, hi] = std::minmax_element(pat.G_Obs.begin(), pat.G_Obs.end());
    const float base = *lo - 0.01f * (*hi - *lo);
    for (std::size_t i = 0; i < pat.G_Obs.size(); ++i)
        pat.Sigma[i] = pdfgui ? (pat.G_Obs[i] - base) * 0.05f : std::sqrt(pat.G_Obs[i] - base);
}

// Keeps the points with rmin <= r <= rmax (and their lines).
void Keep_Range(PDF_Pattern& pat, float rmin, float rmax, std::vector<int>& at) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < pat.R.size(); ++i) {
        if (pat.R[i] < rmin || pat.R[i] > rmax) continue;
        pat.R[k] = pat.R[i], pat.G_Obs[k] = pat.G_Obs[i], pat.Sigma[k] = pat.Sigma[i];
        if (i < at.size()) at[k] = at[i];
        ++k;
    }
    pat.R.resize(k), pat.G_Obs.resize(k), pat.Sigma.resize(k);
    at.resize(std::min(at.size(), k));
    pat.Npts = int(k);
}

}  // namespace

void Allocate_PDF_Pattern(PDF_Pattern& pat, int n) {
    if (n <= 0) return;
    pat.Npts = n;
    pat.R.assign(std::size_t(n), 0.0f);
    pat.G_Obs.assign(std::size_t(n), 0.0f);
    pat.G_Calc.assign(std::size_t(n), 0.0f);
    pat.Sigma.assign(std::size_t(n), 0.0f);
}

bool Read_GR_PDFGUI_Lines(PDF_Pattern& pat, const SF::File_Lines_Type& lines, float rmin, float rmax,
                          std::string& message, std::ostream* console) {
    int start = -1;
    bool four = false;
    for (int i = 0; i < lines.nlines; ++i) {
        const auto& l = lines.line[std::size_t(i)];
        if (l.find("start data") != std::string::npos) {
            start = i;
            four = l.find("#### start data", 1) != std::string::npos;
            break;
        }
    }
    if (start < 0 && console)
        *console << "\n    Warning: There is no end in the header!!!\n    Will try to read 2 columns format from file beginning!!!\n\n";
    pat.R.clear(), pat.G_Obs.clear(), pat.Sigma.clear();
    std::vector<int> at;
    const auto is_data = [&](int i) {
        const auto& l = lines.line[std::size_t(i)];
        const auto first = l.find_first_not_of(" \t\r");
        return first != std::string::npos && l[first] != '#';
    };
    // r, G and, in the four columns, dr and dG: the records the file holds.
    std::vector<const std::string*> data;
    for (int i = start + 1; i < lines.nlines; ++i)
        if (is_data(i)) data.push_back(&lines.line[std::size_t(i)]);
    const int cols = std::max(four ? 4 : 2, Record_Length(data, 4));
    for (int i = start + 1; i < lines.nlines; ++i) {
        if (!is_data(i)) continue;
        double v[4];
        if (!Record_Values(lines, i, cols, v, message)) return false;
        if (float(v[0]) > rmax) break;
        pat.R.push_back(float(v[0]));
        pat.G_Obs.push_back(float(v[1]));
        pat.Sigma.push_back(four ? float(v[3]) : 0.0f);
        at.push_back(i + 1);
    }
    pat.Npts = int(pat.R.size());
    if (pat.Npts > 0 && !four) Default_Sigmas(pat, true);
    Keep_Range(pat, rmin, rmax, at);
    return Finish_Pattern(pat, lines.name, at, message, lines.nlines);
}

bool Read_GR_XYSigma_Lines(PDF_Pattern& pat, const SF::File_Lines_Type& lines, std::string& message) {
    pat.R.clear(), pat.G_Obs.clear(), pat.Sigma.clear();
    std::vector<int> at;
    const auto is_data = [&](int i) {
        const auto& l = lines.line[std::size_t(i)];
        const auto f = l.find_first_not_of(" \t\r");
        return f != std::string::npos && l[f] != '!' && l[f] != '#';
    };
    // r, G and sigma when the file's records hold it.
    std::vector<const std::string*> data;
    for (int i = 0; i < lines.nlines; ++i)
        if (is_data(i)) data.push_back(&lines.line[std::size_t(i)]);
    const int cols = std::max(2, Record_Length(data, 3));
    int first_data = -1;
    for (int i = 0; i < lines.nlines; ++i) {
        if (!is_data(i)) continue;
        double v[3];
        if (!Record_Values(lines, i, cols, v, message)) return false;
        if (first_data < 0) first_data = i;
        pat.R.push_back(float(v[0]));
        pat.G_Obs.push_back(float(v[1]));
        pat.Sigma.push_back(cols == 3 ? float(v[2]) : 0.0f);
        at.push_back(i + 1);
    }
    if (first_data < 0 || lines.nlines - first_data - 1 < 30) {
        message = "Fewer than 31 data lines in " + lines.name + Where(lines.name, std::max(lines.nlines, 1)) +
                  ": the file ends there";
        return false;
    }
    pat.Npts = int(pat.R.size());
    if (cols == 2) Default_Sigmas(pat, false);
    return Finish_Pattern(pat, lines.name, at, message, lines.nlines);
}

bool Read_GR_Columns_Lines(const SF::File_Lines_Type& lines, std::vector<std::vector<float>>& data, std::string& message,
                           std::vector<int>* at) {
    data.clear();
    if (at) at->clear();
    // Blank and comment lines are skipped wherever they stand.
    const auto is_data = [&](int i) {
        const auto& l = lines.line[std::size_t(i)];
        const auto f = l.find_first_not_of(" \t\r");
        if (f == std::string::npos) return false;
        const char c = l[f];
        return !(c == '_' || c == ';' || c == '!' || c == '#' || LTCX_Ascii::Is_Letter(c));
    };
    std::vector<const std::string*> rows;
    for (int i = 0; i < lines.nlines; ++i)
        if (is_data(i)) rows.push_back(&lines.line[std::size_t(i)]);
    const int cols = std::max(2, Record_Length(rows, 16));
    for (int i = 0; i < lines.nlines; ++i) {
        if (!is_data(i)) continue;
        double v[16];
        if (!Record_Values(lines, i, cols, v, message)) return false;
        data.emplace_back(v, v + cols);
        if (at) at->push_back(i + 1);
    }
    if (data.empty()) {
        message = "No data line in " + lines.name + Where(lines.name, std::max(lines.nlines, 1)) + ": the file ends there";
        return false;
    }
    return true;
}

bool Read_GR_Columns_Pattern(PDF_Pattern& pat, const SF::File_Lines_Type& lines, float rmin, float rmax,
                             std::string& message) {
    std::vector<std::vector<float>> data;
    std::vector<int> at;
    if (!Read_GR_Columns_Lines(lines, data, message, &at)) return false;
    pat.R.clear(), pat.G_Obs.clear(), pat.Sigma.clear();
    for (const auto& row : data) {
        pat.R.push_back(row[0]);
        pat.G_Obs.push_back(row[1]);
        pat.Sigma.push_back(row.size() >= 3 ? row[2] : 0.0f);
    }
    pat.Npts = int(pat.R.size());
    if (data[0].size() < 3) {
        Keep_Range(pat, rmin, rmax, at);
        if (pat.Npts > 0) Default_Sigmas(pat, false);
    } else {
        Keep_Range(pat, rmin, rmax, at);
    }
    return Finish_Pattern(pat, lines.name, at, message, lines.nlines);
}

bool Read_Observed_Pattern(PDF_Pattern& pat, std::string& message, std::ostream* console) {
    SF::File_Lines_Type lines;
    if (pat.Data_File.empty()) {
        message = "Error opening the file: no PDFGETFILE line in " + pat.Block;
        return false;
    }
    if (!Load(pat.Data_File, lines, message)) return false;
    std::string fmt = pat.Data_Format;
    std::transform(fmt.begin(), fmt.end(), fmt.begin(), [](char c) { return LTCX_Ascii::Upper(c); });
    if (fmt == "PDFGUI") return Read_GR_PDFGUI_Lines(pat, lines, pat.Rmin, pat.Rmax, message, console);
    if (fmt == "XYSIGMA") return Read_GR_XYSigma_Lines(pat, lines, message);
    return Read_GR_Columns_Pattern(pat, lines, pat.Rmin, pat.Rmax, message);
}

}  // namespace Pairwell
