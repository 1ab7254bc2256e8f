// The PANalytical exports: CSV, UDF, JCAMP-DX and XRDML (the scans of an
// XRDML file summed).
#include <cmath>

#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

// The value list after a keyword and its separating comma.
std::string_view After_Key(std::string_view l, std::size_t key_length) {
    std::string_view rest = key_length < l.size() ? l.substr(key_length) : std::string_view{};
    const std::size_t comma = rest.find(',');
    return comma == std::string_view::npos ? rest : rest.substr(comma + 1);
}

void Absolute_Variances(Diffraction_Pattern& pat) {
    for (int i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
}

}  // namespace

void Read_Pattern_CSV(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    constexpr std::string_view Eof = " Error reading a profile CSV-DATA file: end of file";
    Init_Err_Patterns();
    Clear_Conditions(pat);
    pat.constant_step = false;
    Data_Lines lines(in, std::string(file));
    std::string l;
    int npts = 0;
    for (;;) {
        if (!lines.Get(l)) return Fail(Eof, lines);
        if (Starts(l, "[Scan points]")) break;
        LTCX_Lines::Text_List values{std::string_view{}};
        auto key = [&](std::string_view k) {
            if (!Starts(l, k)) return false;
            values = LTCX_Lines::Text_List(After_Key(l, k.size()));
            return true;
        };
        float a = 0, b = 0;
        if (Starts(l, "Title 1"))
            pat.title = Cut(l.size() > 7 ? std::string_view(l).substr(7) : "", Pattern_Title_Length);
        else if (key("K-Alpha1 wavelength") && values.Read(a))
            pat.conversion[0] = a;
        else if (key("K-Alpha2 wavelength") && values.Read(a))
            pat.conversion[1] = a;
        else if (key("Ratio K-Alpha2/K-Alpha1") && values.Read(a))
            pat.conversion[2] = a;
        else if (key("Data angle range") && values.Read(a, b))
            pat.x_min = a, pat.x_max = b;
        else if (key("Scan step size") && values.Read(a))
            pat.step = a;
        else if (key("No. of points") && values.Read(a))
            npts = Nint_Count(a);
    }
    if (!lines.Skip()) return Fail(Eof, lines);
    if (npts <= 0) return Fail(" Error in (Csv)Intensity file, Number of points negative or zero!", lines);
    std::vector<float> x, y;
    // The end of the file ends the data with the points read (a scan
    // stopped early), and so does a line that is no point after the last
    // one. A line that is no point followed by points again is a damaged
    // one: ending there would cut the pattern short without a word.
    // One angle and one intensity (a deviation may follow them): a field of
    // two numbers is a decimal comma or a value its column does not hold.
    const auto one = [](std::string_view t, float& v) {
        LTCX_Lines::Text_List values(t);
        return values.Read(v) && values.At_End();
    };
    const auto point = [&one](std::string_view t, float& a, float& b) {
        const std::size_t comma = t.find(',');
        if (comma == std::string::npos) {
            LTCX_Lines::Text_List values(t);
            float s = 0;
            return !LTCX_Lines::Decimal_Comma(t) && values.Read(a, b) && (values.At_End() || (values.Read(s) && values.At_End()));
        }
        const std::string_view rest = t.substr(comma + 1);
        const std::size_t second = rest.find(',');
        float s = 0;
        return one(t.substr(0, comma), a) &&
               (second == std::string::npos ? one(rest, b) : one(rest.substr(0, second), b) && one(rest.substr(second + 1), s));
    };
    std::size_t columns = 0;
    for (int i = 0; i < npts && lines.Get(l); ++i) {
        float a = 0, b = 0;
        // A line that begins with a number and is no point is a damaged one.
        float first = 0;
        if (!point(l, a, b)) {
            if (LTCX_Lines::Text_List(l).Next(first) ||
                LTCX_Lines::Data_Follow(in, [&](const std::string& t) { return point(t, a, b); }))
                return Fail(" Error in (Csv)Intensity file, unreadable point", lines);
            break;
        }
        // Every point has the columns of the first.
        std::size_t here = 0;
        for (LTCX_Lines::Text_List words(l); words.Next(first);) ++here;
        if (columns == 0) columns = here;
        if (here != columns) return Fail(" Error in (Csv)Intensity file, unreadable point", lines);
        if (!x.empty() && !(a > x.back())) return Fail(" Error in (Csv)Intensity file, the angles do not increase", lines);
        x.push_back(a), y.push_back(b);
    }
    if (y.empty()) return Fail(" Error in (Csv)Intensity file, Number of points negative or zero!", lines);
    if (int(y.size()) == npts && !Nothing_More(lines, npts)) return;
    Store_Points(pat, y);
    std::copy(x.begin(), x.end(), pat.x.begin());
    Absolute_Variances(pat);
    Y_Range(pat);
}

void Read_Pattern_UDF(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    constexpr std::string_view Eof = " Error reading a profile UDF-DATA file: end of file";
    Init_Err_Patterns();
    Clear_Conditions(pat);
    Data_Lines lines(in, std::string(file));
    std::string l;
    if (!lines.Get(l)) return Fail(Eof, lines);
    pat.title = Cut(l.substr(0, std::min<std::size_t>(l.size(), 132)), Pattern_Title_Length);
    int npts = 0;
    for (;;) {
        if (!lines.Get(l)) return Fail(Eof, lines);
        if (Starts(l, "RawScan")) break;
        auto value = [&](std::string_view key, float& v) {
            return Starts(l, key) && LTCX_Lines::Text_List(std::string_view(l).substr(key.size())).Read(v);
        };
        float a = 0;
        if (value("LabdaAlpha1,", a))
            pat.conversion[0] = a;
        else if (value("LabdaAlpha2,", a))
            pat.conversion[1] = a;
        else if (value("RatioAlpha21,", a))
            pat.conversion[2] = a;
        else if (Starts(l, "DataAngleRange,")) {
            const std::string_view rest = std::string_view(l).substr(15);
            const std::size_t comma = rest.find(',');
            float lo = 0, hi = 0;
            if (comma == std::string_view::npos || !LTCX_Lines::Text_List(rest.substr(0, comma)).Read(lo) ||
                !LTCX_Lines::Text_List(rest.substr(comma + 1)).Read(hi))
                return Fail(Eof, lines);
            pat.x_min = lo, pat.x_max = hi;
        } else if (value("ScanStepSize,", a)) {
            pat.step = a;
            npts = Range_Count(pat.x_min, a, pat.x_max, 1.2f);
            if (npts <= 0) return Fail(Eof, lines);
        }
    }
    if (npts <= 0) return Fail(Eof, lines);
    pat.constant_step = true;
    std::vector<float> y;
    y.reserve(std::size_t(std::min(npts, 1 << 20)));
    // Eight fields of 8 columns a line, each followed by its comma.
    while (int(y.size()) < npts) {
        if (!lines.Get(l)) return Fail(Eof, lines);
        int g = 0;
        for (; g < 8 && int(y.size()) < npts; ++g) {
            float v = 0;
            if (!Fixed_Real(l, 1 + 9 * g, 8, 0, v)) return Fail(Eof, lines);
            y.push_back(v);
        }
        // A line cut before its last count; a count after the last one (the
        // closing comma and slash aside).
        const std::size_t end = std::size_t(9 * g - 1);
        if (!Reaches(l, int(end)) ||
            (int(y.size()) == npts && end < l.size() && l.substr(end).find_first_not_of(" ,/") != std::string::npos))
            return Fail(" Error reading a profile UDF-DATA file: a line of counts cut or too long", lines);
    }
    if (!Nothing_More(lines, npts)) return;
    Store_Points(pat, y);
    Constant_Grid(pat);
    Absolute_Variances(pat);
    Y_Range(pat);
}

void Read_Pattern_JCAMP(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    constexpr std::string_view Eof = " Error reading a profile JCP-DATA file: end of file";
    Init_Err_Patterns();
    Clear_Conditions(pat);
    pat.constant_step = false;
    Data_Lines lines(in, std::string(file));
    std::string l;
    if (!lines.Get(l)) return Fail(Eof, lines);
    pat.title = Cut(l.substr(0, std::min<std::size_t>(l.size(), 132)), Pattern_Title_Length);
    int npts = 0;
    bool have_data = false;
    for (;;) {
        if (!lines.Get(l)) return Fail(Eof, lines);
        if (Starts(l, "## END=")) break;
        auto value = [&](std::string_view key, float& v, bool& bad) {
            if (!Starts(l, key)) return false;
            bad = !LTCX_Lines::Text_List(std::string_view(l).substr(key.size())).Read(v);
            return true;
        };
        float a = 0;
        bool bad = false;
        if (value("##$WAVELENGTH ALPHA1=", a, bad))
            pat.conversion[0] = a;
        else if (value("##$WAVELENGTH ALPHA2=", a, bad))
            pat.conversion[1] = a;
        else if (value("##$INTENSITY RATIO ALPHA2/ALPHA1=", a, bad))
            pat.conversion[2] = a;
        else if (value("## FIRSTX=", a, bad))
            pat.x_min = a;
        else if (value("## LASTX= ", a, bad))
            pat.x_max = a;
        else if (value("## DELTAX=", a, bad)) {
            // A scan runs up from FIRSTX.
            if (!bad && !(a > 0)) return Fail(" Error reading a profile JCP-DATA file: DELTAX is not above 0", lines);
            pat.step = a;
        } else if (value("## NPOINTS=", a, bad)) {
            npts = Nint_Count(a);
            bad = bad || npts <= 0;
        } else if (Starts(l, "## XYDATA= X++<Y..Y>")) {
            if (npts <= 0) return Fail(Eof, lines);
            Allocate_Diffraction_Pattern(pat, npts);
            // Five points a line: the first x, then five intensities; the
            // other four x follow from the step.
            for (int done = 0; done < npts;) {
                float x = 0;
                if (!lines.Get(l) || !Fixed_Real(l, 1, 9, 3, x)) return Fail(Eof, lines);
                int g = 0;
                for (; g < 5 && done < npts; ++g, ++done) {
                    float v = 0;
                    if (!Fixed_Real(l, 11 + 11 * g, 11, 3, v)) return Fail(Eof, lines);
                    pat.x[done] = x + float(g) * pat.step;
                    pat.y[done] = v;
                }
                // A line cut before its last intensity; after the last point
                // the five fields are filled with zeros (or blank), and any
                // other value there is one NPOINTS does not hold.
                bool padded = true;
                for (int q = g; done == npts && q < 5; ++q) {
                    float pad = 0;
                    padded = padded && Fixed_Real(l, 11 + 11 * q, 11, 3, pad) && pad == 0;
                }
                if (!Reaches(l, 10 + 11 * g) || !padded || (done == npts && !Ends_At(l, 10 + 11 * 5)))
                    return Fail(" Error reading a profile JCP-DATA file: a line of intensities cut or too long", lines);
            }
            have_data = true;
        } else if (have_data && !LTCX_Text::Trimmed(l).empty() && !Starts(l, "##")) {
            // Intensities after the NPOINTS ones are points the count
            // does not hold.
            return Fail(" Error reading a profile JCP-DATA file: more intensities than NPOINTS", lines);
        }
        if (bad) return Fail(Eof, lines);
    }
    if (!have_data) return Fail(Eof, lines);
    Absolute_Variances(pat);
    Y_Range(pat);
}

void Read_Pattern_XRDML(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    const std::string Eof = " Error reading a profile XRDML-DATA file: end of file while trying to read ";
    constexpr std::string_view Counts_Tag = "<intensities unit=\"counts\">";
    Init_Err_Patterns();
    Clear_Conditions(pat);
    Data_Lines lines(in, std::string(file));
    std::string l;
    int scans = 0;
    while (lines.Get(l)) {
        if (l.find("</xrdMeasurement>") != std::string::npos) break;
        if (l.find(Counts_Tag) != std::string::npos) ++scans;
    }
    lines.Rewind();
    // The text between an opening tag and its closing one; false when the
    // line lacks either or it is no number.
    auto tag_value = [](std::string_view line, std::string_view open, std::string_view close, float& v) {
        const std::size_t a = line.find(open);
        if (a == std::string_view::npos) return false;
        const std::size_t b = line.find(close, a + open.size());
        const std::string_view inner = line.substr(
            a + open.size(), b == std::string_view::npos ? std::string_view::npos : b - a - open.size());
        return LTCX_Lines::Text_List(inner).Read(v);
    };
    float v = 0;
    bool wavelengths = false;
    while (!wavelengths) {
        if (!lines.Get(l)) return Fail(Eof + "Wavelength", lines);
        if (!tag_value(l, "<kAlpha1 unit=\"Angstrom\">", "</kAlpha1>", v)) continue;
        pat.conversion[0] = v;
        if (!lines.Get(l) || !tag_value(l, "<kAlpha2 unit=\"Angstrom\">", "</kAlpha2>", v)) continue;
        pat.conversion[1] = v;
        if (!lines.Get(l) || !tag_value(l, "<kBeta unit=\"Angstrom\">", "</kBeta>", v)) continue;
        pat.conversion[3] = v;
        if (!lines.Get(l) || !tag_value(l, "<ratioKAlpha2KAlpha1>", "</ratioKAlpha2KAlpha1>", v)) continue;
        pat.conversion[2] = v;
        wavelengths = true;
    }
    do {
        if (!lines.Get(l)) return Fail(Eof + "positions axis=\"2Theta\" ", lines);
    } while (l.find("<positions axis=\"2Theta\" unit=\"deg\">") == std::string::npos);
    do {
        if (!lines.Get(l)) return Fail(Eof + "2Theta_min", lines);
    } while (!tag_value(l, "<startPosition>", "</startPosition>", pat.x_min));
    do {
        if (!lines.Get(l)) return Fail(Eof + "<endPosition>", lines);
    } while (!tag_value(l, "<endPosition>", "</endPosition>", pat.x_max));
    // A scan runs up from its start: an end at or below it would put the
    // counts at one x or give them x that go back.
    if (!(pat.x_max > pat.x_min))
        return Fail(" Error reading a profile XRDML-DATA file: <endPosition> not above <startPosition>", lines);
    if (scans == 0) return Fail(Eof + std::string(Counts_Tag), lines);

    std::vector<double> sum;
    std::vector<float> counts;
    for (int s = 0; s < scans; ++s) {
        std::size_t at;
        do {
            if (!lines.Get(l)) return Fail(Eof + std::string(Counts_Tag), lines);
        } while ((at = l.find(Counts_Tag)) == std::string::npos);
        std::string_view inner = std::string_view(l).substr(at + Counts_Tag.size());
        // The list ends on its line: a line cut inside it lost counts.
        const std::size_t end = inner.find("</intensities>");
        if (end == std::string_view::npos) return Fail(Eof + "</intensities>", lines);
        if (!LTCX_Text::Trimmed(inner.substr(end + std::string_view("</intensities>").size())).empty())
            return Fail(" Error reading a profile XRDML-DATA file: text after </intensities>", lines);
        inner = inner.substr(0, end);
        // Counts apart by blanks: a comma is a decimal comma, never a separator.
        if (inner.find(',') != std::string_view::npos)
            return Fail(" Error reading a profile XRDML-DATA file: a comma among the intensities", lines);
        // The counts of one scan; the first scan fixes the point count.
        counts.clear();
        LTCX_Lines::Text_List list(inner);
        for (float c = 0; list.Next(c);) counts.push_back(c);
        if (!list.At_End()) return Fail(Eof + "\"counts\"", lines);
        if (s == 0) {
            if (counts.empty())
                return Fail(" Error reading a profile XRDML-DATA file: npts <= 0 !!! ", lines);
            sum.assign(counts.size(), 0.0);
        }
        if (counts.size() != sum.size())
            return Fail(" Error reading a profile XRDML-DATA file: the scans hold different point counts", lines);
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += counts[i];
    }
    std::vector<float> y(sum.begin(), sum.end());
    for (float v : y)
        if (!std::isfinite(v)) return Fail(Eof + "\"counts\"", lines);  // a sum beyond any count
    Store_Points(pat, y);
    pat.step = pat.npts > 1 ? (pat.x_max - pat.x_min) / float(pat.npts - 1) : 0.0f;
    Constant_Grid(pat);
    Absolute_Variances(pat);
    Y_Range(pat);
}

}  // namespace LTCX_Diffraction_Patterns
