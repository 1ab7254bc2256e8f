// PANalytical UDF files (INSTR 13, .udf): comma-separated header lines
// ending in ",/", then the raw counts eight to a line.
#include <string>

#include "data/pattern_reader.hpp"
#include "math/fixed_format.hpp"

namespace Korvel::Pattern_Reader {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {
// The value of a header line: from column `column` up to two columns
// before its last non-blank one (the closing ",/" left out).
std::string_view Udf_Value(std::string_view line, std::size_t column) {
    const std::size_t last = line.find_last_not_of(" \t\r");
    // Here last counts from 0 and column from 1. For "ScanStepSize,0.02,/" with column 14, last is
    // 18, so four characters are taken: "0.02". The length is unsigned, so last < column must be
    // refused before the subtraction can wrap.
    if (last == std::string_view::npos || last < column) return {};
    // Columns from 1: the value runs from `column` to last + 1 - 2.
    return line.substr(column - 1, last - column);
}
}  // namespace

// Header lines are read up to RawScan, then the counts go into pt.Y, and pt.V and pt.X are filled
// once the final number of points is known. The DataAngleRange line has to come before
// ScanStepSize, because the number of points is worked out when the step is met.
void READ_UDF_DATA(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    f.out << "\n => Reading a profile DATA file in format: PANalytical-UDF\n";
    // The points are evenly spaced. Where CONST_STEP is 1, Setup_Reflection computes a point's
    // index from Thmin and Step instead of searching the positions.
    f.sp.CONST_STEP = 1;
    std::string line;
    int npts = 0;
    bool have_step = false;
    for (;;) {
        if (!in.Get(line)) Interrupted(job, in, " Error reading a profile UDF-DATA file: end of file!");
        float v = 0.0f;
        if (Begins(line, "RawScan")) break;
        if (Begins(line, "SampleIdent,")) {
            f.out << " -> Sample Identification: " << Trim(Udf_Value(line, 13)) << '\n';
        } else if (Begins(line, "LabdaAlpha1,")) {
            if (Free_Value(Udf_Value(line, 23), v)) f.out << " -> K-Alpha1 wavelength: " << Fmt_F(v, 10, 5) << '\n';
        } else if (Begins(line, "LabdaAlpha2,")) {
            if (Free_Value(Udf_Value(line, 23), v)) f.out << " -> K-Alpha2 wavelength: " << Fmt_F(v, 10, 5) << '\n';
        } else if (Begins(line, "RatioAlpha21,")) {
            if (Free_Value(Udf_Value(line, 14), v)) f.out << " -> Ratio K-Alpha2/K-Alpha1: " << Fmt_F(v, 10, 5) << '\n';
        } else if (Begins(line, "DataAngleRange,")) {
            const std::string_view t = Udf_Value(line, 16);
            const std::size_t c = t.find(',');
            float a = 0.0f, b = 0.0f;
            // Both limits must be readable before either is stored, so a half-read range never
            // replaces the old one.
            if (c != std::string_view::npos && Free_Value(t.substr(0, c), a) && Free_Value(t.substr(c + 1), b)) {
                Check_X(job, in, X_Unit(f.pe), a);
                Check_X(job, in, X_Unit(f.pe), b);
                f.pe.Thmin = a;
                f.pe.Thmax = b;
                f.out << " -> Data angle range: " << Fmt_F(a, 10, 5) << Fmt_F(b, 10, 5) << '\n';
            }
        } else if (Begins(line, "ScanStepSize,")) {
            if (Free_Value(Udf_Value(line, 14), v)) {
                f.pe.Step = v;
                if (!(v > 0.0f)) Stop_At(job, in, " => The scan step of the UDF file " + in.File() + " is not positive ");
                // One is added for the first point and 0.2 against rounding in the division: 10 to
                // 20 by 0.02 gives 501.2, cut to 501 points.
                const float count = (f.pe.Thmax - f.pe.Thmin) / v + 1.2f;
                // The bounds are tested before the conversion, since a float outside the range of
                // int has no defined result. A NaN fails them too and gives 0, refused after the
                // loop.
                npts = count >= 1.0f && count < 2.0e9f ? int(count) : 0;
                f.out << " -> Scan step size: " << Fmt_F(v, 10, 6) << '\n' << " -> No. of points: " << Fmt_I(npts, 5) << '\n';
                have_step = true;
            }
        }
    }
    if (!have_step || npts < 1)
        Stop_At(job, in, " => The UDF file " + in.File() + " gives no angle range and step before its counts ");
    Point_Check(job, in, npts, Reader_Limit);
    Points& pt = f.pt;
    // Count g of a line starts at offset 9 * g and is 8 wide, so the third (g = 2) starts at
    // offset 18.
    const int got = Read_Groups(job, in, npts, Record_Layout{9, 8, 0, "angle range and step"}, [&](std::string_view r, int g, int k) {
        // The "/" that closes the last record ends its counts.
        const std::size_t c = std::size_t(9 * g);
        if (c < r.size() && Trim(r.substr(c, std::min<std::size_t>(8, r.size() - c))) == "/") return true;
        return Real_Field(r, c, 8, 0, pt.Y(k));
    }, No_End_Mark, [&](int first, int last) { Check_Points(f, in, first, last); });
    // With 501 points expected, 496 read means 62 full lines and a lost last line of five, which
    // stops the job. Another shortfall with at least one count shortens the pattern.
    if (got < npts) {
        // The last line, of the remaining counts, must be there.
        if (npts % 8 != 0 && got == 8 * (npts / 8)) Stop_At(job, in, " => Unreadable last line of counts of the UDF file " + in.File() + " ");
        if (got < 1) Stop_At(job, in, " => The UDF file " + in.File() + " holds no count ");
        Early_End(job, in, got, npts);
        npts = got;
        // The upper limit follows the shortened count: 400 points from 10 by 0.02 end at 17.98.
        f.pe.Thmax = f.pe.Thmin + float(npts - 1) * f.pe.Step;
    } else {
        No_Surplus(job, in, npts, "angle range and step", f.last_set, Starts_With_Number, No_End_Mark);
    }
    f.sp.NPTS = npts;
    for (int i = 1; i <= npts; ++i) {
        // Counts of zero or below get 1, so pt.V stays positive.
        pt.V(i) = pt.Y(i) <= 1.0e-5f ? 1.0f : pt.Y(i);
        // Each position is computed from Thmin, so rounding does not build up from point to point.
        pt.X(i) = f.pe.Thmin + float(i - 1) * f.pe.Step;
    }
}

}  // namespace Korvel::Pattern_Reader
