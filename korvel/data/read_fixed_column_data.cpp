// The older fixed-column instrument files (INSTR 2, 4, -4, 7): the 400-cell
// detector file, counts with their deviations, dated segmented scans with
// monitor normalisation and dead time, and (x, y, sigma) triplets.
#include <cmath>
#include <string>

#include "data/pattern_reader.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/free_numbers.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"

namespace Korvel::Pattern_Reader {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// A variance factor that is no number (no point, or a first count of 0)
// counts as 1.
float Sound_Factor(double sum, int n) {
    // The test on n keeps an empty sum from being divided by zero. A sum of 30 over 20 points
    // gives 1.5; n = 0 gives 1.
    const double v = n > 0 ? sum / n : 0.0;
    return n > 0 && std::isfinite(v) ? float(v) : 1.0f;
}

// The layout is positional: date, title, the pair IO and run number, two more title lines, then 40
// lines of ten counts. Nothing marks where the counts begin, so these reads must keep their number
// and order.
void Format2(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    std::string date, title, t1, t2;
    f.out << "  -> Parameters from *.dat file:\n";
    Need(job, in, in.Get(date));
    f.out << "\n=> Date of experiment: " << LTCX_Text::Fixed_Text(date, 80) << '\n';
    Need(job, in, in.Get(title));
    int ids[2] = {0, 0};
    Need(job, in, Read_List(in, std::span<int>(ids, 2)));
    const int io = ids[0];
    f.dp.NUMOR = ids[1];
    // The file has no temperature: the run number stands in its place.
    f.dp.TSAMP = float(f.dp.NUMOR);
    f.st.SETNUM = 1;
    Datt_Line(job, f.dp.NUMOR, 1, f.dp.TSAMP);
    job.run.files.Out(Summary) << " -> Numor & Tsample: " << Fmt_I(f.dp.NUMOR, 6) << Fmt_F(f.dp.TSAMP, 8, 2) << '\n';
    Need(job, in, in.Get(t1) && in.Get(t2));
    f.out << " => Numor: " << Fmt_I(f.dp.NUMOR, 7) << " Title of experiment: " << LTCX_Text::Fixed_Text(title, 80) << '\n'
          << "           " << LTCX_Text::Fixed_Text(t1, 80) << '\n'
          << "           " << LTCX_Text::Fixed_Text(t2, 80) << "IO: " << Fmt_I(io, 5) << '\n';
    int npts = 400;
    Point_Check(job, in, npts);
    Points& pt = f.pt;
    std::string line;
    float x1 = 0.0f;
    for (int l = 0; l < 40; ++l) {
        Need(job, in, Get_Record(job, in, line));
        No_Tab(job, in, line);
        // Line 1: x1 (F7.3) and ten counts (F6.0); the next lines read
        // through the same layout, so their first count is an F7.3 field.
        bool ok = true;
        // k is the index of the next cell to fill. Line l = 1 starts at 11: its first field goes
        // to cell 11 and the nine after it to cells 12 to 20. Line l = 0 spends its first field on
        // x1 and puts ten counts in cells 1 to 10. Either way k - 1 is the last cell of the line.
        int k = 10 * l + 1;
        if (l == 0) ok = Real_Field(line, 0, 7, 3, x1);
        else ok = Real_Field(line, 0, 7, 3, pt.Y(k++));
        for (int j = 0; j < (l == 0 ? 10 : 9) && ok; ++j) ok = Real_Field(line, std::size_t(7 + 6 * j), 6, 0, pt.Y(k++));
        Need(job, in, ok);
        // The last count of a line starts in column 62 (line 1) or 56.
        if (Ends_Before(line, l == 0 ? 61 : 55)) Record_Cut_Short(job, in, k - 1);
        Check_Points(f, in, 10 * l + 1, k - 1);
        if (l == 0) {
            Check_X(job, in, X_Unit(f.pe), 2.0f * x1);
            Check_X(job, in, X_Unit(f.pe), 2.0f * x1 + 79.8f);
        }
    }
    No_Surplus(job, in, 400, "400 cells", f.last_set, Starts_With_Number, No_End_Mark);
    // The two end cells take the count of their neighbour. This must come before the loop below,
    // which copies the counts into the variances.
    pt.Y(1) = pt.Y(2);
    pt.Y(400) = pt.Y(399);
    f.pe.Thmin = 2.0f * x1;
    f.pe.Step = 0.2f;
    f.pe.Thmax = f.pe.Thmin + 79.8f;
    f.sp.NPTS = 400;
    for (int i = 1; i <= 400; ++i) {
        pt.V(i) = pt.Y(i);
        // Each position is computed from the start and not by adding steps up, so rounding does
        // not build up over the 400 cells.
        pt.X(i) = f.pe.Thmin + 0.2f * float(i - 1);
    }
}

// After the range line come pairs of records: up to ten counts, then the deviations of the same
// points. pt.V holds deviations during the reading and becomes variances only in the final loop.
void Format4(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    std::string line;
    for (;;) {
        if (!in.Get(line)) Stop_At(job, in, " => End of the data file " + in.File() + " before its range line ");
        const std::size_t p = line.find_first_not_of(' ');
        // On a line of blanks p is npos, and the min turns that into erasing the whole line. An
        // empty line therefore ends the search for the range line just as one without "!" does.
        line.erase(0, std::min(p, line.size()));
        if (line.empty() || line[0] != '!') break;
    }
    float r[3];
    Need(job, in, Read_Free(line, std::span<float>(r, 3)));
    // Sets f.sp.NPTS, so the count may be taken from there only after this call.
    Range_And_Points(f, in, r);
    Points& pt = f.pt;
    const int npts = f.sp.NPTS;
    const Record_Layout ten{8, 10, 0, "range"};
    // With 23 points the groups start at 1, 11 and 21, and here is 10, 10 and 3; the last pair of
    // records needs only three fields each.
    for (int first = 1; first <= npts; first += 10) {
        const int here = std::min(10, npts - first + 1);
        bool ok = Get_Record(job, in, line);
        if (ok) No_Tab(job, in, line);
        for (int j = 0; j < here && ok; ++j) ok = Real_Field(line, std::size_t(8 * j), 8, 0, pt.Y(first + j));
        Need(job, in, ok);
        Check_Record(job, in, line, ten, first, here, npts);
        for (int j = 0; j < here; ++j) Check_Count(job, in, pt.Y(first + j), "intensity");
        ok = Get_Record(job, in, line);
        if (ok) No_Tab(job, in, line);
        for (int j = 0; j < here && ok; ++j) ok = Real_Field(line, std::size_t(8 * j), 8, 1, pt.V(first + j));
        Need(job, in, ok);
        Check_Record(job, in, line, ten, first, here, npts);
        for (int j = 0; j < here; ++j) Check_Count(job, in, pt.V(first + j), "standard deviation");
    }
    No_Surplus(job, in, npts, "range", f.last_set, Starts_With_Number, No_End_Mark);
    // Point 1 is squared and placed ahead of the loop, which therefore starts at 2; starting it at
    // 1 would square this variance twice.
    pt.V(1) *= pt.V(1);
    pt.X(1) = f.pe.Thmin;
    // A count of zero or below is a measurement: it keeps its value and
    // the weight its deviation gives, and no share of the variance factor.
    // A deviation of no size is the deviation of one count; one of any
    // size keeps its variance (data in any unit).
    if (!(pt.V(1) > 0.0f)) pt.V(1) = 1.0f;
    // The factor is the mean of variance over count: 100 counts with deviation 10 add 100 / 100 =
    // 1, with deviation 20 they add 400 / 100 = 4.
    double sum = Counts_For_Varfac(pt.Y(1), pt.V(1)) ? pt.V(1) / pt.Y(1) : 0.0;
    int counted = Counts_For_Varfac(pt.Y(1), pt.V(1)) ? 1 : 0;
    for (int i = 2; i <= npts; ++i) {
        if (!(pt.V(i) > 0.0f)) pt.V(i) = 1.0f;
        pt.V(i) *= pt.V(i);
        pt.X(i) = f.pe.Thmin + float(i - 1) * f.pe.Step;
        // The comma joins both updates under the one condition, so sum and counted stay in step.
        if (Counts_For_Varfac(pt.Y(i), pt.V(i))) sum += pt.V(i) / pt.Y(i), ++counted;
    }
    f.dp.VARFAC = Sound_Factor(sum, counted);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

// The first five characters of the file choose the column layout of the points. Each segment then
// has a header of six numbers and its own counting time and backgrounds, and its points are
// appended behind those of the segments before it.
void Format_Minus4(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    std::string line;
    Need(job, in, in.Get(line));
    const std::string date = LTCX_Text::Fixed_Text(line, 5);
    f.out << LTCX_Text::Fixed_Text(line.size() > 5 ? std::string_view(line).substr(5) : std::string_view{}, 56) << '\n';
    const bool old = date == "OCT85" || date == "FEB86", aug = date == "AUG86";
    // Without its date the columns of the points are unknown.
    if (!old && !aug) {
        f.out << "     When was this data taken. OCT85,FEB86 or AUG86 ?\n";
        Stop_At(job, in, "     When was this data taken. OCT85,FEB86 or AUG86 ? (data file " + in.File() + ")");
    }
    int nseg = 0;
    float m0 = 0.0f, unused = 0.0f;
    // The third field must be readable, though its value is not used. m0 is the reference monitor
    // count to which the intensities are scaled below.
    Need(job, in, in.Get(line) && Int_Field(line, 0, 8, nseg) && Real_Field(line, 8, 8, 0, m0) &&
                      Real_Field(line, 16, 10, 0, unused));
    // A scan without a segment holds no point.
    if (nseg < 1) Stop_At(job, in, " => The data file " + in.File() + " holds no segment ");
    Points& pt = f.pt;
    int npts = 0;
    double sum = 0.0;
    int counted = 0;
    for (int k = 1; k <= nseg; ++k) {
        float h[6];
        Need(job, in, in.Get(line));
        bool ok = true;
        for (int j = 0; j < 6 && ok; ++j) ok = Real_Field(line, std::size_t(8 * j), 8, 0, h[j]);
        Need(job, in, ok);
        const float start = h[0], step = h[1], end = h[2], t = h[3], mb = h[4], cb = h[5];
        f.pe.Step = step;
        Check_Step(job, in, step);
        // The 1 counts both ends and the 0.5 rounds: from 10 to 12 in steps of 0.5 gives 4 + 1.5 =
        // 5.5, cut to 5 points.
        const float nv = (end - start) / step + 1.5f;
        // Must come before the conversion, as turning a float outside the range of int into one is
        // undefined. The negated form also rejects NaN, which a zero step gives when start and end
        // are equal.
        if (!(step != 0.0f) || !(nv >= 1.0f && nv < 2.0e9f)) Stop_At(job, in, Data_Error);
        int n = int(nv);
        Check_X(job, in, X_Unit(f.pe), start);
        Check_X(job, in, X_Unit(f.pe), end);
        if (k == 1) f.pe.Thmin = start;
        if (k == nseg) f.pe.Thmax = end;
        // A later segment starts with the last point of the one before.
        if (k > 1) {
            // That repeated line is read and dropped, and the segment counts one point less: two
            // segments of 5 points give 9.
            Need(job, in, in.Get(line));
            --n;
        }
        int total = npts + n;
        Point_Check(job, in, total);
        for (int j = 1; j <= n; ++j) {
            const int i = npts + j;
            float c = 0.0f, m = 0.0f;
            Need(job, in, Get_Record(job, in, line));
            No_Tab(job, in, line);
            // The two layouts also differ in order: the older has the count in columns 25 to 31
            // and the monitor in 33 to 39, the AUG86 one has the monitor in 52 to 61 and the count
            // in 63 to 72.
            Need(job, in, (old ? Real_Field(line, 24, 7, 0, c) && Real_Field(line, 32, 7, 0, m)
                                               : Real_Field(line, 51, 10, 0, m) && Real_Field(line, 62, 10, 0, c)));
            if (Ends_Before(line, old ? 32 : 62)) Record_Cut_Short(job, in, i);
            pt.X(i) = f.pe.Thmin + float(i - 1) * f.pe.Step;
            const float r = c / t;
            const float fd = 1.0f - 2.4621e-6f * r;
            // a is the divisor that turns the raw count c into the intensity: y is c / a less the
            // scaled background m0 * cb / (m - mb). With t = 10, c = 1000, m = m0 = 5000 and no
            // backgrounds, r is 100, fd is 0.999754, a is 9.99754 and y is 100.02.
            const float a = t * ((m - mb) / m0) * fd;
            const float y = m0 * (r / fd - cb) / (m - mb);
            // Tested after the arithmetic: a zero time, or a monitor equal to its background,
            // gives an infinity or NaN in the floats above, and the run stops here before anything
            // is stored.
            if (!(t > 0.0f) || !(m0 > 0.0f) || !(fd > 0.0f) || !std::isfinite(a) || a == 0.0f || !std::isfinite(y))
                Stop_At(job, in, " => Counting time, monitor or dead-time factor of the data file " + in.File() +
                                     " give no intensity ");
            Check_Count(job, in, y, "intensity");
            // A zero count has the variance of one count, and keeps its value.
            pt.V(i) = Count_Variance(c) / (a * a);
            pt.Y(i) = y;
            if (Counts_For_Varfac(y, pt.V(i))) sum += pt.V(i) / pt.Y(i), ++counted;
        }
        // Raised only after the loop, since the index i inside it counts from the points of the
        // earlier segments.
        npts += n;
    }
    No_Surplus(job, in, npts, "segments", f.last_set, Starts_With_Number, No_End_Mark);
    f.sp.NPTS = npts;
    f.dp.VARFAC = Sound_Factor(sum, counted);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

// The first callback of Read_Groups takes one triplet apart, the second checks the points first to
// last of a line. Positions come from the file, so the range and the step are derived from them at
// the end.
void Format7(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    std::string line;
    int npts = 0;
    Need(job, in, in.Get(line) && Int_Field(line, 0, 5, npts) && Real_Field(line, 6, 5, 0, f.dp.TSAMP));
    Point_Check(job, in, npts);
    Points& pt = f.pt;
    // A triplet with its x but not its intensity is a record cut short.
    int cut = 0;
    int before_line = 0;
    const int got = Read_Groups(job, in, npts, Record_Layout{23, 5, 17, "count of points (NPTS)"}, [&](std::string_view r, int g, int k) {
        const std::size_t c = std::size_t(23 * g);
        // Each triplet takes 23 columns: x in 1 to 7, the intensity in 9 to 16, the deviation in
        // 18 to 22. Only the first incomplete point is kept in cut, for the message below.
        if (!Blank(Columns(r, c + 1, c + 7)) && Blank(Columns(r, c + 9, c + 16)) && cut == 0) cut = k;
        return Real_Field(r, c, 7, 2, pt.X(k)) && Real_Field(r, c + 8, 8, 1, pt.Y(k)) && Real_Field(r, c + 17, 5, 1, pt.V(k));
    }, No_End_Mark, [&](int first, int last) {
        if (cut > 0)
            Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                                 " holds the x value of point " + std::to_string(cut) + " but no intensity ");
        for (int k = first; k <= last; ++k) {
            Check_X(job, in, X_Unit(f.pe), pt.X(k));
            // The first point of a line is compared with one from an earlier line, so that line's
            // number is kept in before_line until this check is done.
            if (k > 1) Check_Increasing(job, in, k, pt.X(k - 1), k == first ? before_line : in.Line_Number(), pt.X(k));
        }
        before_line = in.Line_Number();
        Check_Points(f, in, first, last, true);
    });
    if (got < npts) Early_End(job, in, got, npts);
    else No_Surplus(job, in, npts, "count of points (NPTS)", f.last_set, Starts_With_Number, No_End_Mark);
    // Two points are the least from which the step below can be taken.
    if (got < 2) Stop_At(job, in, " => The data file " + in.File() + " holds fewer than 2 points ");
    f.sp.NPTS = got;
    f.sp.CONST_STEP = 0;
    f.pe.Thmin = pt.X(1);
    f.pe.Step = pt.X(2) - pt.X(1);
    f.pe.Thmax = pt.X(got);
    double sum = 0.0;
    int counted = 0;
    for (int i = 1; i <= got; ++i) {
        // The deviation is replaced in place by half its square, 4 becoming 8, so this may run
        // only once per point and before the ratio is summed.
        pt.V(i) = 0.5f * pt.V(i) * pt.V(i);
        if (Counts_For_Varfac(pt.Y(i), pt.V(i))) sum += Variance_Ratio(pt.V(i), pt.Y(i)), ++counted;
    }
    f.dp.VARFAC = Sound_Factor(sum, counted);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

}  // namespace

void READ_FIXED_COLUMN_DATA(Pattern_Parts& f, Data_Lines& in) {
    switch (f.pe.Ins) {
        case 2: Format2(f, in); break;
        case 4: Format4(f, in); break;
        case -4: Format_Minus4(f, in); break;
        // Takes whatever value is not listed above, so a further format needs its own case.
        default: Format7(f, in); break;
    }
}

}  // namespace Korvel::Pattern_Reader
