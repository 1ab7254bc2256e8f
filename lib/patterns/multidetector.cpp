// Constant-step formats of ten values a line: the multidetector format (a
// cell count with each intensity), its older variant, and intensities and
// standard deviations on alternating lines.
#include <cmath>

#include "patterns/pattern_support.hpp"
#include "patterns/count_floors.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

constexpr std::string_view Instr = Instr_Mess, Instr2 = Instr2_Mess, No_Points = No_Points_Mess;

// Point i of ten a line: a cell count in 2 columns, an intensity in 6.
bool Count_And_Intensity(std::string_view line, int group, int& c, float& y) {
    return Fixed_Int(line, 1 + 8 * group, 2, c) && Fixed_Real(line, 3 + 8 * group, 6, 0, y);
}

// Variances from cell counts (a count below one is one cell) and the grid.
void Finish_Cell_Counts(Diffraction_Pattern& pat, const std::vector<int>& cells, float factor) {
    for (int i = 0; i < pat.npts; ++i) {
        const int c = cells[std::size_t(i)] < 1 ? 1 : cells[std::size_t(i)];
        pat.sigma[i] = std::fabs(pat.y[i]) * factor / float(c);
    }
    Constant_Grid(pat);
    Y_Range(pat);
}

}  // namespace

void Read_Pattern_Multidetector(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    Init_Err_Patterns();
    Data_Lines lines(in, std::string(file));
    std::string line;
    if (!lines.Get(line)) return Fail(Instr, lines);
    pat.title = Cut(line, Pattern_Title_Length);
    Clear_Conditions(pat);
    float step = 0, x_min = 0, m = 0, n = 0;
    if (!lines.Get(line) || !Fixed_Real(line, 17, 8, 3, step)) return Fail(Instr, lines);
    if (!lines.Get(line) || !Fixed_Real(line, 1, 8, 3, x_min)) return Fail(Instr, lines);
    if (!lines.Get(line) || !Fixed_Real(line, 1, 8, 0, m) || !Fixed_Real(line, 9, 8, 0, n))
        return Fail(Instr, lines);
    pat.step = step, pat.x_min = x_min, pat.monitor = m;
    const float factor = n >= 1 ? m / n : 1.0f;
    if (!(step > 0)) {
        Fail(" Error in Intensity file, the step is not above 0 (" + lines.File() + ", line 2)");
        return;
    }
    const int data_lines = Nint_Count(18 / step);
    if (data_lines <= 0 || data_lines > Max_Pattern_Points / 10) return Fail(No_Points, lines);

    std::vector<float> y;
    std::vector<int> cells;
    bool ended = false;
    for (int k = 0; k < data_lines; ++k) {
        if (!lines.Get(line)) return Fail(Instr, lines);
        float first = 0;
        int c = 0;
        if (!Count_And_Intensity(line, 0, c, first)) return Fail(Instr, lines);
        if (std::fabs(first + 1000) < 0.001f) {  // the end line
            ended = true;
            break;
        }
        for (int g = 0; g < 10; ++g) {
            float v = 0;
            if (!Count_And_Intensity(line, g, c, v)) return Fail(Instr, lines);
            y.push_back(v), cells.push_back(c);
        }
        // A line cut short would give zero counts, one longer a point not kept.
        if (!Reaches(line, 80) || !Ends_At(line, 80)) return Fail(Instr, lines);
    }
    if (ended && !Nothing_More(lines, int(y.size()) - 10)) return;
    // The ten points of the last line before the end are not part of the
    // pattern; an end line among the first two leaves none.
    const int npts = int(y.size()) - 10;
    if (npts <= 0) return Fail(No_Points, lines);
    y.resize(std::size_t(npts));
    Store_Points(pat, y);
    pat.x_max = pat.x_min + float(npts - 1) * pat.step;
    Finish_Cell_Counts(pat, cells, factor);
}

void Read_Pattern_OldMultidetector(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    Init_Err_Patterns();
    Data_Lines lines(in, std::string(file));
    float x_min = 0, step = 0, x_max = 0;
    if (lines.Read_List(x_min, step, x_max) != Status::ok) return Fail(Instr, lines);
    pat.x_min = x_min, pat.step = step, pat.x_max = x_max;
    pat.title = " No title: data format -> old VR1";
    Clear_Conditions(pat);
    const int npts = Range_Count(x_min, step, x_max, 1.5f);
    if (npts <= 0) return Fail(No_Points, lines);
    std::vector<float> y;
    std::vector<int> cells;
    const bool ok = Read_Count_Groups(lines, npts, 8, y, cells);
    if (!ok) return Fail(Instr, lines);
    if (!Nothing_More(lines, npts)) return;
    Store_Points(pat, y);
    Finish_Cell_Counts(pat, cells, 1.0f);
}

void Read_Pattern_SigmaLines(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    Init_Err_Patterns();
    Clear_Conditions(pat);
    Data_Lines lines(in, std::string(file));
    std::string line;
    bool first = true;
    for (;;) {
        if (!lines.Get(line)) return Fail(Instr2, lines);
        if (line.size() > 132) line.resize(132);
        if (first) pat.title = Cut(line, 132), first = false;
        if (!Starts(Left_Justified(line), "!")) break;
    }
    float x_min = 0, step = 0, x_max = 0;
    if (!LTCX_Lines::Text_List(line).Read(x_min, step, x_max)) return Fail(Instr2, lines);
    pat.x_min = x_min, pat.step = step, pat.x_max = x_max;
    const int npts = Range_Count(x_min, step, x_max, 1.5f);
    if (npts <= 0) return Fail(No_Points, lines);
    std::vector<float> y, s;
    y.reserve(std::size_t(std::min(npts, 1 << 20))), s.reserve(y.capacity());
    // Every pair of lines the points need, the last one partial.
    // A line cut before its last value, or with more after the last point.
    auto read_line = [&](int in_line, std::vector<float>& into) {
        if (!lines.Get(line)) return false;
        for (int g = 0; g < in_line; ++g) {
            float v = 0;
            if (!Fixed_Real(line, 1 + 8 * g, 8, 0, v)) return false;
            into.push_back(v);
        }
        return Reaches(line, 8 * in_line) && (in_line == 10 || Ends_At(line, 8 * in_line));
    };
    for (int done = 0; done < npts; done += 10) {
        const int in_line = std::min(10, npts - done);
        if (!read_line(in_line, y))
            return Fail(" Error in (NLS) Intensity file, check your instr parameter!1", lines);
        if (!read_line(in_line, s))
            return Fail(" Error in (NLS) Intensity file, check your instr parameter!2", lines);
    }
    if (!Nothing_More(lines, npts)) return;
    Store_Points(pat, y);
    for (int i = 0; i < npts; ++i) {
        float d = s[std::size_t(i)];
        if (i > 0) d = Deviation_Or_One(d);
        pat.sigma[i] = d * d;
    }
    Constant_Grid(pat);
    Y_Range(pat);
}

}  // namespace LTCX_Diffraction_Patterns
