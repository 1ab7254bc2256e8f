// PANalytical laboratory exports with a position per point (INSTR 13):
// the Xcelerator CSV file and the JCAMP-like JCP file.
#include <string>

#include "data/pattern_reader.hpp"
#include "math/fixed_format.hpp"

namespace Korvel::Pattern_Reader {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// The text from column `column` (from 1) to the last non-blank character.
std::string_view From(std::string_view line, std::size_t column) {
    // Gives an empty view when the line ends before the column. `column` must be at least 1: at 0
    // the subtraction wraps round and substr throws.
    if (line.size() < column) return {};
    std::string_view t = line.substr(column - 1);
    const std::size_t last = t.find_last_not_of(" \t\r");
    // Only trailing blanks, tabs and returns are cut; leading ones stay for the caller to handle.
    // The result points into the text passed in, so it is valid only until that line is read anew.
    return last == std::string_view::npos ? std::string_view{} : t.substr(0, last + 1);
}
// The three listed lines of wavelengths and ratio.
void List_Value(std::ostream& out, std::string_view label, std::string_view text) {
    float v = 0.0f;
    // The value is listed but not stored. A text that does not read as a number drops the listing,
    // and the reading goes on.
    if (Free_Value(text, v)) out << label << Fmt_F(v, 10, 5) << '\n';
}

// A JCP data line (F9.3,1X,5F11.3): its first position and five intensities.
bool Jcp_Line(std::string_view line, float& x, float (&y)[5]) {
    // ok carries the first failure through the loop, so after a false return the later elements of
    // y are unset and must not be used. The intensities start at offsets 10, 21, 32, 43 and 54;
    // offset 9 is the skipped blank.
    bool ok = Real_Field(line, 0, 9, 3, x);
    for (int j = 0; j < 5 && ok; ++j) ok = Real_Field(line, std::size_t(10 + 11 * j), 11, 3, y[j]);
    return ok;
}

}  // namespace

// Works in two phases: header lines, in whatever order they come, set the range, the step and the
// count until "[Scan points]", then the points are read one per line. The count must be known
// before the second phase, because it bounds the loop over the points.
void READ_CSV_DATA(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    f.out << "\n => Reading a profile DATA file in format: Philips_Xcelerator (csv)\n";
    f.sp.CONST_STEP = 0;
    std::string line;
    int npts = 0;
    for (;;) {
        if (!in.Get(line)) Interrupted(job, in, " Error reading a profile CSV-DATA file: end of file!");
        if (Begins(line, "[Scan points]")) break;
        float v = 0.0f;
        if (Begins(line, "Title 1")) {
            f.out << " -> Title of data file: " << Trim(From(line, 8)) << '\n';
        } else if (Begins(line, "K-Alpha1 wavelength")) {
            // The label has 19 characters and column 20 separates it from its value, hence column
            // 21. The other numeric labels follow the same rule: "No. of points" has 13 characters
            // and its value starts in column 15.
            List_Value(f.out, " -> K-Alpha1 wavelength: ", From(line, 21));
        } else if (Begins(line, "K-Alpha2 wavelength")) {
            List_Value(f.out, " -> K-Alpha2 wavelength: ", From(line, 21));
        } else if (Begins(line, "Ratio K-Alpha2/K-Alpha1")) {
            List_Value(f.out, " -> Ratio K-Alpha2/K-Alpha1: ", From(line, 25));
        } else if (Begins(line, "Data angle range")) {
            float r[2];
            LTCX_Lines::Text_List list(From(line, 18));
            // Both limits must be readable or the run stops here, whereas a step or count that
            // cannot be read is passed over and leaves the earlier value.
            if (!list.Read(r[0], r[1]))
                Stop_At(job, in, " => Unreadable data angle range in the CSV file " + in.File() + " ");
            f.pe.Thmin = r[0];
            f.pe.Thmax = r[1];
            f.out << " -> Data angle range: " << Fmt_F(r[0], 10, 5) << Fmt_F(r[1], 10, 5) << '\n';
        } else if (Begins(line, "Scan step size")) {
            if (Free_Value(From(line, 16), v)) {
                f.pe.Step = v;
                f.out << " -> Scan step size: " << Fmt_F(v, 10, 6) << '\n';
            }
        } else if (Begins(line, "No. of points")) {
            int k = 0;
            if (Free_Value(From(line, 15), k)) {
                npts = k;
                f.out << " -> No. of points: " << Fmt_I(k, 5) << '\n';
            }
        }
    }
    // npts starts at 0, so this catches a header without the count line as well as a count of zero
    // or below.
    if (npts < 1) Stop_At(job, in, " => The CSV file " + in.File() + " gives no number of points ");
    Point_Check(job, in, npts, Reader_Limit);
    Points& pt = f.pt;
    int got = 0, last_line = 0;
    // With a comma the text is split there into position and intensity; without one the two
    // numbers are read as a list.
    const auto point = [](std::string_view l, float& x, float& y) {
        const std::size_t c = l.find(',');
        return c != std::string_view::npos ? Free_Value(l.substr(0, c), x) && Free_Value(l.substr(c + 1), y)
                                           : LTCX_Lines::Text_List(l).Read(x, y);
    };
    // The line after "[Scan points]" is read and dropped; the points start on the one below it.
    if (in.Get(line)) {
        while (got < npts && in.Get(line)) {
            float x = 0.0f, y = 0.0f;
            // Has to come before point(), which takes the first comma as the separator: "20,05"
            // would otherwise read as position 20 with intensity 5.
            if (LTCX_Lines::Decimal_Comma(line)) Decimal_Comma_Stop(job, in);
            if (!point(line, x, y)) {
                // If this call returns, the line counts as the end of the scan, and the points
                // stored so far are kept.
                End_Or_Damaged(job, in, line, [&](std::string_view l) { return point(l, x, y); }, No_End_Mark);
                break;
            }
            Check_X(job, in, X_Unit(f.pe), x);
            Check_Count(job, in, y, "intensity");
            // last_line still belongs to the previous point here, so it may be updated only after
            // this check.
            if (got > 0) Check_Increasing(job, in, got + 1, pt.X(got), last_line, x, "positions");
            last_line = in.Line_Number();
            ++got;
            pt.X(got) = x;
            pt.Y(got) = y;
            // The variance of a count is the count itself, with 1 for values up to 1.0e-5: 250
            // gets 250 and 0 gets 1. Without that floor a zero count would have no variance to
            // weight it by.
            pt.V(got) = y <= 1.0e-5f ? 1.0f : y;
        }
    }
    if (got == npts)
        No_Surplus(job, in, npts, "\"No. of points\"", f.last_set, [&](std::string_view l) {
            float x = 0.0f, y = 0.0f;
            return point(l, x, y);
        }, No_End_Mark);
    if (got < 1) Stop_At(job, in, " => The CSV file " + in.File() + " holds no scan point ");
    // A short scan keeps its points, but the upper limit from the header no longer holds, so the
    // position of the last point read replaces it.
    if (got < npts) {
        Early_End(job, in, got, npts);
        f.pe.Thmax = pt.X(got);
    }
    f.sp.NPTS = got;
}

// Header labels and the data block are handled in one loop that ends at "## END=". The data block
// uses the count and the step as they stand when it is met, so both belong before it in the file.
void READ_JCP_DATA(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    f.out << "\n => Reading a profile DATA file in format: PANalytical-JCP\n";
    f.sp.CONST_STEP = 0;
    const std::string eof = " Error reading a profile JCP-DATA file: end of file!";
    std::string line;
    // got is -1 until the data block is met and 0 or more afterwards, which also keeps a second
    // "## XYDATA=" line from starting another read over the stored points.
    int header_points = 0, got = -1, last_line = 0;
    Points& pt = f.pt;
    for (;;) {
        if (!in.Get(line)) Interrupted(job, in, eof);
        float v = 0.0f;
        if (Begins(line, "## END=")) break;
        if (Begins(line, "## TITLE=")) {
            f.out << " -> Title: " << Trim(From(line, 10)) << '\n';
        } else if (Begins(line, "##$WAVELENGTH ALPHA1=")) {
            List_Value(f.out, " -> K-Alpha1 wavelength: ", From(line, 22));
        } else if (Begins(line, "##$WAVELENGTH ALPHA2=")) {
            List_Value(f.out, " -> K-Alpha2 wavelength: ", From(line, 22));
        } else if (Begins(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
            List_Value(f.out, " -> Ratio K-Alpha2/K-Alpha1: ", From(line, 34));
        } else if (Begins(line, "## FIRSTX=")) {
            if (Free_Value(From(line, 11), v)) {
                f.pe.Thmin = v;
                f.out << " -> Initial angle: " << Fmt_F(v, 10, 5) << '\n';
            }
        } else if (Begins(line, "## LASTX= ")) {
            if (Free_Value(From(line, 11), v)) {
                f.pe.Thmax = v;
                f.out << " -> Final   angle: " << Fmt_F(v, 10, 5) << '\n';
            }
        } else if (Begins(line, "## DELTAX=")) {
            if (Free_Value(From(line, 11), v)) {
                f.pe.Step = v;
                f.out << " -> Scan step size: " << Fmt_F(v, 10, 6) << '\n';
            }
        } else if (Begins(line, "## NPOINTS=")) {
            int k = 0;
            if (Free_Value(From(line, 12), k)) {
                header_points = k;
                f.out << " -> No. of points: " << Fmt_I(k, 5) << '\n';
            }
        } else if (Begins(line, "## XYDATA= X++<Y..Y>") && got < 0) {
            if (header_points < 1) Stop_At(job, in, " => The JCP file " + in.File() + " gives no number of points before its data ");
            Point_Check(job, in, header_points, Reader_Limit);
            got = 0;
            // Line L holds the points 5(L - 1) + 1 to 5L; the last line read
            // is the one that holds the last point.
            while (got < header_points) {
                if (!in.Get(line)) Interrupted(job, in, eof);
                No_Tab(job, in, line);
                float x = 0.0f, y[5];
                if (Blank(line) || !Jcp_Line(line, x, y)) {
                    // The header lines after the data are read again.
                    End_Or_Damaged(job, in, line, [&](std::string_view l) { return Jcp_Line(l, x, y); },
                                   [](std::string_view l) { return Begins(l, "##"); });
                    Early_End(job, in, got, header_points);
                    break;
                }
                // The intensities start in column 11, eleven columns each.
                const int here = std::min(5, header_points - got);
                // The first 10 characters are cut off so that the layout counts from the first
                // intensity. The inner min keeps substr from throwing on a line shorter than that.
                Check_Record(job, in, std::string_view(line).substr(std::min<std::size_t>(10, line.size())),
                             Record_Layout{11, 5, 0, "\"## NPOINTS=\""}, got + 1, here, header_points);
                for (int j = 0; j < 5 && got < header_points; ++j) {
                    ++got;
                    // Only the first position of a line is in the file; the others are built from
                    // the header step. With x = 20 and a step of 0.02 the five points lie at 20,
                    // 20.02, 20.04, 20.06 and 20.08.
                    pt.X(got) = x + float(j) * f.pe.Step;
                    pt.Y(got) = y[j];
                    Check_X(job, in, X_Unit(f.pe), pt.X(got));
                    // The point before the first one of a line was read from the previous line,
                    // the point before the others from this one; the line number passed on follows
                    // that.
                    if (got > 1)
                        Check_Increasing(job, in, got, pt.X(got - 1), j == 0 ? last_line : in.Line_Number(), pt.X(got));
                    Check_Count(job, in, y[j], "intensity");
                }
                last_line = in.Line_Number();
            }
            if (got == header_points)
                No_Surplus(job, in, got, "\"## NPOINTS=\"", true, [&](std::string_view l) {
                    float x = 0.0f, y[5];
                    return Jcp_Line(l, x, y);
                }, [](std::string_view l) { return Begins(l, "##"); });
        }
    }
    // Covers both a file without a data block (got is -1) and a block without a point (got is 0).
    if (got < 1) Stop_At(job, in, " => The JCP file " + in.File() + " holds no data ");
    f.sp.NPTS = got;
    if (got < header_points) f.pe.Thmax = pt.X(got);
    // Variances are set once the count is final, with the same floor of 1 as in the CSV reader.
    for (int i = 1; i <= got; ++i) pt.V(i) = pt.Y(i) <= 1.0e-5f ? 1.0f : pt.Y(i);
}

}  // namespace Korvel::Pattern_Reader
