// Multi-bank time-of-flight files (INSTR 14, -14): a heading read once per
// opening, then one bank of (TOF, y, sigma) lines per pattern, with the
// conversion of RALF binning to counts per unit of time of flight.
#include <cmath>
#include <cstdint>
#include <string>

#include "data/pattern_reader.hpp"
#include "math/fixed_format.hpp"
#include "state/irf_data.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Pattern_Reader {

using LTCX_Format::Fmt_F;

namespace {

// The heading up to the first BANK line (which it returns): title,
// temperature, run number and the intensity factor.
std::string Multibank_Heading(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    f.st.FAC_Y = 1000.0f;
    f.st.RALF_MODE = false;
    std::string title, instrument, line;
    float T = -1.0f;
    if (!in.Get(title)) Stop_At(job, in, " => End of the data file " + in.File() + " in its heading ");
    const std::size_t t = title.find("T="), k = title.rfind('K');
    if (t != std::string::npos && k != std::string::npos && k > t + 2) {
        float v = 0.0f;
        if (Free_Value("    " + title.substr(t + 2, k - t - 2) + "   ", v)) {
            T = v;
            f.dp.TSAMP = T;
        }
    }
    f.out << " -> Format ISIS multi-bank \n -> Title: " << title << '\n';
    if (T > 0.0f) f.out << " -> Temperature read in Kelvin:" << Fmt_F(f.dp.TSAMP, 8, 2) << '\n';
    auto value_after = [&](const std::string& l, std::string_view key, float& v) {
        if (!Free_Value(std::string_view(l).substr(l.find(key) + key.size()), v))
            Stop_At(job, in, " => Unreadable value of \"" + std::string(key) + "\" in the heading of " + in.File() + " ");
    };
    for (;;) {
        if (!in.Get(line)) Stop_At(job, in, " => End of the data file " + in.File() + " in its heading ");
        if (Starts(line, 4) == "BANK") return line;
        if (line.find("fac_y") != std::string::npos) value_after(line, "fac_y", f.st.FAC_Y);
        if (const std::size_t p = line.find("Instrument:"); p != std::string::npos) {
            const std::string rest = line.substr(p + 11);
            const std::size_t b = rest.find_first_not_of(' ');
            instrument = b == std::string::npos ? "" : rest.substr(b, rest.find_last_not_of(' ') + 1 - b);
        }
        if (!instrument.empty() && line.find("Run number :") != std::string::npos) {
            const std::size_t p = line.find(instrument);
            int numor = 0;
            if (p == std::string::npos || !Free_Value(std::string_view(line).substr(p + instrument.size()), numor))
                Stop_At(job, in, " => Unreadable run number in the heading of " + in.File() + " ");
            f.dp.NUMOR = numor;
        }
        if (line.find("TEMP2") != std::string::npos) {
            value_after(line, "TEMP2", f.dp.TSAMP);
        } else if (const auto t = Tsamp_Of(job, in, line)) {
            f.dp.TSAMP = *t;
        }
        f.out << " -> COMMENT: " << line << '\n';
    }
}

bool Comment_Line(std::string_view l) { return !l.empty() && (l[0] == '!' || l[0] == '#'); }

// The number of counters a point stands for, intensity over variance, at
// least 1 and held within an int (a tiny variance gives any ratio).
std::int32_t Counter_Number(float ratio) {
    if (!(ratio >= 1.0f)) return 1;
    return ratio < 2.0e9f ? std::int32_t(std::lround(ratio)) : std::int32_t(2000000000);
}

}  // namespace

void READ_MULTIBANK_TOF_DATA(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    Points& pt = f.pt;
    // A bank that follows a zero end line starts with its own BANK line.
    bool at_bank_line = false;
    if (!f.st.DATA_FILE_OPEN) {
        const std::string bank = Multibank_Heading(f, in);
        if (bank.find("RALF") != std::string::npos) f.st.RALF_MODE = true;
        at_bank_line = true;
    }
    const float fac = f.st.FAC_Y;
    f.sp.CONST_STEP = 0;
    f.dp.VARFAC = 1.0f;
    if (f.st.RALF_MODE)
        f.out << " => Input Data for RALF binning type are internally modified\n"
              << "    Intensities and Standard deviations are trasformed as:\n"
              << "          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))\n"
              << "          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)\n";
    const Irf_Entry& irf = job.irf.pattern[std::size_t(f.n - 1)];
    const int maxp = job.dims.MaxPOINT;
    double S = 0.0;
    int k = 0, last_line = 0, floored = 0, columns = 0;
    std::string line;
    while (in.Get(line)) {
        if (Comment_Line(line)) continue;
        if (Starts(line, 4) == "BANK") {
            if (k == 0 && !at_bank_line) {
                at_bank_line = true;
                continue;
            }
            break;
        }
        // A blank line is passed over, as the line reader passes over it:
        // the bank goes on to its end mark.
        if (Blank(line)) continue;
        at_bank_line = true;
        if (LTCX_Lines::Decimal_Comma(line)) Decimal_Comma_Stop(job, in);
        float v3[3] = {0.0f, 0.0f, 0.0f};
        LTCX_Lines::Text_List list(line);
        int got = 0;
        while (got < 3 && list.Next(v3[got])) ++got;
        if (got < 3 && !list.At_End()) {
            WRITE_MESSAGE(job, " Error reading a profile DATA file:");
            WRITE_MESSAGE(job, " => A field of the line is no number: " + line.substr(0, std::min<std::size_t>(line.size(), 80)));
            Stop_At(job, in, " Program interrupted");
        }
        const float x = v3[0], y = v3[1], s = v3[2];
        // The deviation may be left out of every line, the intensity of
        // none: a line cut short would be a point of no counts, or of no
        // deviation, at full weight.
        const bool end_mark = std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f;
        if (!end_mark) {
            if (got < 2)
                Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                                     " holds a time of flight but no intensity ");
            if (columns == 0) columns = got;
            if (got < columns)
                Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                                     " holds " + std::to_string(got) + " values where its data lines hold " +
                                     std::to_string(columns) + " (time of flight, y, sigma): a line cut short ");
        }
        // The zero triplet that ends a bank holds no value to refuse.
        if (!(std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f)) {
            Check_X(job, in, Time_Of_Flight, x);
            Check_Count(job, in, fac * y, "intensity");
            Check_Count(job, in, fac * s, "standard deviation");
        }
        if ((irf.TOF_Min_i > 1.0f && x < irf.TOF_Min_i) || (irf.TOF_Max_i > 1.0f && x > irf.TOF_Max_i)) continue;
        if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) break;
        if (k == maxp) {
            // The rest of the bank is counted, so the message gives its size.
            int total = k + 1;
            while (in.Get(line) && Starts(line, 4) != "BANK")
                if (!Comment_Line(line) && line.find_first_not_of(" \t\r") != std::string::npos) ++total;
            Point_Check(job, in, total);
        }
        ++k;
        pt.X(k) = x;
        // Either of the two lines may be the wrong one.
        if (k > 1 && !(pt.X(k) > pt.X(k - 1)))
            Stop_At(job, in, " => The times of flight of the data file " + in.File() + " do not increase (point " +
                                 std::to_string(k) + "): " + Value_Text(pt.X(k - 1)) + " in line " +
                                 std::to_string(last_line) + ", then " + Value_Text(pt.X(k)) + " ");
        last_line = in.Line_Number();
        float v = (fac * s) * (fac * s);
        S += v;
        const float yp = fac * y;
        // A line without its deviation gets the variance fac_y; a deviation
        // of any size keeps its own. A count of zero or below is stored as
        // 1E-5 of its deviation and keeps the weight its deviation gives (a
        // weight of 1/fac_y would make it the strongest point of a pattern on
        // a large scale).
        if (!(v > 0.0f)) v = fac;
        if (!Counts_For_Varfac(yp, v)) ++floored;
        pt.Y(k) = Counts_For_Varfac(yp, v) ? yp : Count_Floor(v);
        pt.V(k) = v;
        if (!f.st.RALF_MODE) pt.W(k) = Counter_Number(pt.Y(k) / v);
    }
    int npts = k;
    if (f.st.RALF_MODE) {
        for (int i = 1; i < k; ++i) {
            const float d = pt.X(i + 1) - pt.X(i);
            pt.Y(i) /= d;
            pt.V(i) /= d * d;
            pt.W(i) = Counter_Number(pt.Y(i) / pt.V(i));
        }
        // The last channel has no width.
        npts = k - 1;
    }
    // One point gives no step.
    if (npts < 2)
        Stop_At(job, in, " => The bank of the data file " + in.File() + " holds " + std::to_string(std::max(npts, 0)) +
                             " usable point(s); a pattern needs at least 2 ");
    f.sp.NPTS = npts;
    f.pe.Thmin = pt.X(1);
    f.pe.Thmax = pt.X(npts);
    f.pe.Step = (f.pe.Thmax - f.pe.Thmin) / float(npts - 1);
    f.out << "    Sum of variances: " << LTCX_Format::Fmt_G(S, 14, 6) << '\n';
    Floored_Counts(f.out, floored);
    // No deviation at all in the bank: the counts are their variances.
    if (S == 0.0) {
        for (int i = 1; i <= npts; ++i) pt.V(i) = pt.Y(i);
        f.dp.VARFAC = 1.0f;
        f.out << "    Warning! Problem reading variances! => Variance assumed to be equal to Intensity \n";
    } else {
        double R = 0.0;
        for (int i = 1; i <= npts; ++i) R += double(pt.Y(i)) * pt.Y(i) / pt.V(i);
        f.out << "    Maximum R-expected: " << Fmt_F(100.0 * std::sqrt(npts / R), 12, 4) << '\n';
    }
}

}  // namespace Korvel::Pattern_Reader
