// Multidetector files with a cell count per point (INSTR 1, 3, 6): pairs
// (cells, counts) whose cell count divides the variance.
#include <cmath>
#include <string>

#include "data/pattern_reader.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"

namespace Korvel::Pattern_Reader {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// One line of ten pairs (I2 and a counts field of `width` - 2 columns)
// into the points from `first`; false when a field cannot be read.
bool Pair_Line(std::string_view line, Points& pt, int first, int count, int width) {
    // Cells go to W and counts to Y. With width 8 the second pair has its cells in columns 8 and 9
    // and its counts in columns 10 to 15, counted from 0. Pairs before an unreadable field are
    // already stored when the result is false.
    for (int g = 0; g < count; ++g) {
        const std::size_t c = std::size_t(width * g);
        if (!Int_Field(line, c, 2, pt.W(first + g)) || !Real_Field(line, c + 2, std::size_t(width - 2), 0, pt.Y(first + g)))
            return false;
    }
    return true;
}

// Cells below 1 count as one; a count of zero keeps its value and the
// variance of one count.
void Cell_Variances(Pattern_Parts& f, float factor) {
    // Needs NPTS, W and Y in place, so each format calls it after its points are read. With factor
    // 1, a point measured by 4 cells gets a quarter of the variance of its count.
    for (int i = 1; i <= f.sp.NPTS; ++i) {
        if (f.pt.W(i) < 1) f.pt.W(i) = 1;
        f.pt.V(i) = factor * Count_Variance(f.pt.Y(i)) / float(f.pt.W(i));
    }
    Constant_Step_X(f.job, f.n);
}

// `npts` pairs, ten to a line; the data-error stop when one cannot be read.
// `key` names what declares the count.
void Pairs(Pattern_Parts& f, Data_Lines& in, int npts, int width, std::string_view key) {
    std::string line;
    for (int first = 1; first <= npts; first += 10) {
        Need(f.job, in, Get_Record(f.job, in, line));
        No_Tab(f.job, in, line);
        // The last line may hold fewer pairs: 23 points are read as 10, 10 and 3.
        const int here = std::min(10, npts - first + 1);
        Need(f.job, in, Pair_Line(line, f.pt, first, here, width));
        Check_Record(f.job, in, line, Record_Layout{width, 10, 2, key}, first, here, npts);
        Check_Points(f, in, first, first + here - 1);
    }
}

void Format1(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    float r[3];
    // The three numbers go to Range_And_Points, which has to come before Pairs because NPTS is
    // read right after it.
    Need(job, in, Read_List(in, std::span<float>(r, 3)));
    Range_And_Points(f, in, r);
    Pairs(f, in, f.sp.NPTS, 8, "range");
    No_Surplus(job, in, f.sp.NPTS, "range", f.last_set, Starts_With_Number, No_End_Mark);
    Cell_Variances(f, 1.0f);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

// The records come in a fixed order: set count, title, two identifiers, twelve values, number of
// points, the pairs, and last the set number. Each read depends on the ones before it having taken
// exactly their own lines.
void Format3(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    std::string line;
    f.out << "  -> Parameters from *.dat file:\n";
    int nset = 0;
    Need(job, in, in.Get(line) && Int_Field(line, 0, 5, nset));
    f.out << "     Nset:" << Fmt_I(nset, 5) << '\n';
    Need(job, in, in.Get(line));
    auto part = [&](std::size_t from, std::size_t n) {
        // A start beyond the end of the line gives an empty view, where substr alone would throw.
        return LTCX_Text::Fixed_Text(from < line.size() ? std::string_view(line).substr(from, n) : std::string_view{}, n);
    };
    f.out << part(1, 18) << ' ' << part(19, 10) << ' ' << part(29, 72) << '\n';
    int ids[2] = {0, 0};
    Need(job, in, Read_List(in, std::span<int>(ids, 2)));
    f.dp.NUMOR = ids[1];
    f.out << Fmt_I(ids[0], 8) << Fmt_I(ids[1], 8) << '\n';
    float v[12];
    Need(job, in, in.Get(line));
    // Two fields of 13 and 9 columns, then from column 23 ten fields of 8 columns, each 9 after
    // the one before. Of these v[2] is the start, v[8] the step and v[11] goes to TSAMP.
    bool ok = Real_Field(line, 0, 13, 0, v[0]) && Real_Field(line, 13, 9, 0, v[1]);
    for (int j = 0; j < 10 && ok; ++j) ok = Real_Field(line, std::size_t(23 + 9 * j), 8, 3, v[2 + j]);
    Need(job, in, ok);
    std::string again = Fmt_F(v[0], 13, 0) + Fmt_F(v[1], 9, 0) + " ";
    for (int j = 2; j < 12; ++j) again += Fmt_F(v[j], 8, 3) + " ";
    f.out << again << '\n';
    Check_X(job, in, X_Unit(f.pe), v[2]);
    f.pe.Thmin = v[2];
    f.pe.Step = v[8];
    Check_Step(job, in, f.pe.Step);
    f.dp.TSAMP = v[11];
    Need(job, in, in.Get(line));
    int npts = 0;
    Need(job, in, Int_Field(line, 0, 4, npts));
    const std::string text = line.size() > 4 ? line.substr(4) : std::string();
    f.out << Fmt_I(npts, 4) << ' ' << text << '\n'
          << " -> Numor & Tsample: " << Fmt_I(f.dp.NUMOR, 6) << Fmt_F(f.dp.TSAMP, 8, 4) << '\n';
    if (job.kvc.Rpa >= 1) {
        std::ostream& rpa = job.run.files.Out(Rpa_Channel);
        rpa << "DATT " << Fmt_I(f.dp.NUMOR, 8) << Fmt_I(1, 4) << Fmt_F(f.dp.TSAMP, 12, 2);
        for (int j : {9, 10, 3, 4, 5, 6, 7}) rpa << Fmt_F(v[j], 8, 3);
        rpa << text << '\n';
    }
    job.run.files.Out(Summary) << " => Numor & Tsample: " << Fmt_I(f.dp.NUMOR, 6) << Fmt_F(f.dp.TSAMP, 8, 2) << '\n';
    if (npts < 1) Stop_At(job, in, Data_Error);
    // Rounds up, so 23 points take 3 lines.
    const int lines = (npts + 9) / 10;
    f.out << " => Number of data lines: " << Fmt_I(lines, 5) << "\n\n";
    f.sp.NPTS = npts;
    // The points span one step fewer than their number: 101 points from 10 in steps of 0.1 end at
    // 20.
    f.pe.Thmax = f.pe.Thmin + float(npts - 1) * f.pe.Step;
    Check_X(job, in, X_Unit(f.pe), f.pe.Thmax);
    Point_Check(job, in, f.sp.NPTS);
    Pairs(f, in, npts, 10, "count of points (NPTS)");
    // The set number stands after the pairs, so it can be read only once Pairs has consumed them
    // all.
    Need(job, in, in.Get(line) && Int_Field(line, 0, 10, f.st.SETNUM));
    Cell_Variances(f, 1.0f);
}

void Format6(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    std::string line;
    f.out << " -> Heading of input data:\n\n";
    Need(job, in, in.Get(line));
    if (const auto t = Tsamp_Of(job, in, line)) f.dp.TSAMP = *t;
    f.out << "   ->   Title: " << line << "\n\n";
    Need(job, in, in.Get(line) && Real_Field(line, 16, 8, 3, f.pe.Step));
    f.out << "   ->    Step: " << Fmt_F(f.pe.Step, 6, 3) << '\n';
    Need(job, in, in.Get(line) && Real_Field(line, 0, 8, 3, f.pe.Thmin));
    Check_X(job, in, X_Unit(f.pe), f.pe.Thmin);
    f.out << "   ->   Thmin: " << Fmt_F(f.pe.Thmin, 8, 3) << '\n';
    float mon[2];
    Need(job, in, in.Get(line) && Real_Field(line, 0, 8, 0, mon[0]) && Real_Field(line, 8, 8, 0, mon[1]));
    // A second monitor below 1 cannot serve as divisor, so the variance factor is 1 and the first
    // monitor is printed twice. Otherwise monitors of 200000 and 100000 give a factor of 2, which
    // Cell_Variances applies to each point.
    if (mon[1] < 1.0f) {
        f.dp.VARFAC = 1.0f;
        mon[1] = mon[0];
    } else {
        f.dp.VARFAC = mon[0] / mon[1];
    }
    f.out << "   -> Monitors: " << Fmt_F(mon[0], 8, 0) << Fmt_F(mon[1], 8, 0) << '\n';
    // The lines of 180 degrees at most.
    const float most = 18.0f / f.pe.Step;
    // The negated test also catches a quotient that is not a number, and the upper bound keeps the
    // conversion to int in range.
    if (!(most >= 1.0f && most < 1.0e7f)) Stop_At(job, in, " => The step of the data file " + in.File() + " is not positive ");
    const int max_lines = int(std::lround(most));
    int lines = 0;
    while (lines < max_lines) {
        Need(job, in, Get_Record(job, in, line));
        No_Tab(job, in, line);
        float first = 0.0f;
        Need(job, in, Real_Field(line, 2, 6, 0, first));
        // A first counts field of -1000 ends the data. It is tested before the pairs are stored,
        // so the end line never becomes points.
        if (std::fabs(first + 1000.0f) < 0.001f) break;
        int count = 10 * (lines + 1);
        // The count including this line is checked before Pair_Line writes its points.
        Point_Check(job, in, count);
        Need(job, in, Pair_Line(line, f.pt, 10 * lines + 1, 10, 8));
        if (Cut_Short(line, Record_Layout{8, 10, 2, {}}, 10)) Record_Cut_Short(job, in, 10 * lines + 10);
        Check_Points(f, in, 10 * lines + 1, 10 * lines + 10);
        ++lines;
    }
    // Every line gives ten points here, so NPTS is a multiple of ten.
    f.sp.NPTS = 10 * lines;
    if (f.sp.NPTS < 1) Stop_At(job, in, Data_Error);
    f.pe.Thmax = f.pe.Thmin + float(f.sp.NPTS - 1) * f.pe.Step;
    Check_X(job, in, X_Unit(f.pe), f.pe.Thmax);
    Cell_Variances(f, f.dp.VARFAC);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

}  // namespace

// Any value of Ins other than 1 and 3 is read as format 6, so the choice of valid values has to be
// made before this call.
void READ_CELL_COUNT_DATA(Pattern_Parts& f, Data_Lines& in) {
    switch (f.pe.Ins) {
        case 1: Format1(f, in); break;
        case 3: Format3(f, in); break;
        default: Format6(f, in); break;
    }
}

}  // namespace Korvel::Pattern_Reader
