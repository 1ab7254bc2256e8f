// GSAS bank files (INSTR 12): one bank per pattern, standard, ESD and ALT
// records, the TOFRG window of the resolution file.
#include <string>
#include <vector>

#include "data/pattern_reader.hpp"
#include "math/fixed_format.hpp"
#include "state/irf_data.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Pattern_Reader {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// The blank-separated words of columns 5 to 80 of a bank line.
std::vector<std::string_view> Bank_Items(std::string_view line) {
    std::vector<std::string_view> items;
    // Columns past 80 are ignored, and a line of four characters or fewer gives no items. The
    // items are views into the line, which must stay unchanged while they are in use.
    const std::string_view rest = line.size() > 4 ? line.substr(4, std::min<std::size_t>(line.size(), 80) - 4) : std::string_view{};
    std::size_t p = 0;
    while (p < rest.size()) {
        while (p < rest.size() && rest[p] == ' ') ++p;
        if (p >= rest.size()) break;
        // For the last word find returns npos, and the min turns that into the end of the text.
        const std::size_t e = std::min(rest.find(' ', p), rest.size());
        items.push_back(rest.substr(p, e - p));
        p = e;
    }
    return items;
}

constexpr std::string_view Nchan_Key = "BANK line (NCHAN)";

// The next bank's line ends the records of a bank.
bool Next_Bank(std::string_view line) { return line.substr(0, 4) == "BANK"; }

std::string Padded8(std::string_view s) {
    // Cuts or fills to eight characters, so that "STD" can be compared with the blank-filled
    // literals used below.
    std::string t(s.substr(0, std::min<std::size_t>(s.size(), 8)));
    t.resize(8, ' ');
    return t;
}

}  // namespace

// Takes one bank per call: find the BANK line, read its items, choose the record layout from the
// data type, then turn the deviations into variances. In the record loops pt.V and pt.X can still
// hold raw values; the loops after them convert these in place, once.
void READ_GSAS_DATA(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    std::string line;
    bool found = false;
    if (f.st.DATA_FILE_OPEN) {
        // With the file still open, the next line is taken as the BANK line, so the reading before
        // it must have stopped just in front of it.
        if (!in.Get(line)) Stop_At(job, in, " => End of the GSAS file " + in.File() + " before the next BANK line ");
        found = true;
    } else {
        f.out << "\n => Heading of GSAS file:\n";
        // The BANK line must be among the first seven lines; those up to and including it are
        // copied to the listing.
        for (int k = 0; k < 7 && !found; ++k) {
            if (!in.Get(line)) Stop_At(job, in, " => End of the GSAS file " + in.File() + " before its BANK line ");
            f.out << "    " << line << '\n';
            found = Starts(line, 4) == "BANK";
        }
    }
    if (!found) Stop_At(job, in, " => Error in the input GSAS-file: BANK not found!");
    const std::vector<std::string_view> items = Bank_Items(line);
    f.out << " => Number of items read in BANK line: " << Fmt_I(int(items.size()), 2) << '\n';
    // Without its eight items a bank has no channel count or binning.
    if (items.size() < 8)
        Stop_At(job, in, " => The BANK line of the GSAS file " + in.File() + " has " + std::to_string(items.size()) +
                             " items; it needs at least 8 ");
    int ibank = 0, nchan = 0, nrec = 0;
    float coeffs[4];
    // In "BANK 1 3000 300 CONST 1000 2 0 0 STD" items 0 to 2 are 1, 3000 and 300, item 3 is the
    // binning, items 4 to 7 are the coefficients and item 8 is the data type.
    bool ok = Free_Value(items[0], ibank) && Free_Value(items[1], nchan) && Free_Value(items[2], nrec);
    for (int k = 0; k < 4; ++k) ok = ok && Free_Value(items[std::size_t(4 + k)], coeffs[k]);
    if (!ok) Stop_At(job, in, " => Unreadable item in the BANK line of the GSAS file " + in.File() + " ");
    const std::string bintyp = Padded8(items[3]);
    // The ninth item is optional; without it the bank is read as standard data.
    const std::string dattyp = Padded8(items.size() > 8 ? items[8] : std::string_view("STD"));
    f.out << " -> IBANK,NCHAN,NREC: " << Fmt_I(ibank, 5) << Fmt_I(nchan, 5) << Fmt_I(nrec, 5) << '\n'
          << " -> BINTYP          : " << bintyp << '\n'
          << " -> COEFFS          : " << Fmt_F(coeffs[0], 14, 3) << Fmt_F(coeffs[1], 14, 3) << Fmt_F(coeffs[2], 14, 3)
          << Fmt_F(coeffs[3], 14, 3) << '\n'
          << " -> DATTYP          : " << dattyp << '\n';
    const bool std_data = dattyp == "STD     ", esd = dattyp == "ESD     ", alt = dattyp == "ALT     ";
    const bool cnst = bintyp == "CONST   ", ralf = bintyp == "RALF    ";
    // items[8] can be used in this message: with fewer items the type is STD and the branch is not
    // reached.
    if (!std_data && !esd && !alt)
        Stop_At(job, in, " => Unknown data type \"" + std::string(items[8]) + "\" in the BANK line of the GSAS file " +
                             in.File() + " (STD, ESD or ALT) ");
    if (std_data && !cnst) Stop_At(job, in, " => Only BINTYP=CONST is allowed for standard data");
    if (esd && !cnst) Stop_At(job, in, " => Only BINTYP=CONST is allowed for ESD data");
    if (alt && !cnst && !ralf) Stop_At(job, in, " => Only BINTYP=RALF or CONST is allowed for ALT data");
    // A RALF bank needs two channels, because each intensity is divided by the distance to the
    // next time.
    if (nchan < 1 || (alt && ralf && nchan < 2))
        Stop_At(job, in, " => The BANK line of the GSAS file " + in.File() + " gives " + std::to_string(nchan) + " channels ");
    int count = nchan;
    Point_Check(job, in, count, Reader_Limit);

    Points& pt = f.pt;
    const bool tof = f.pe.Job < 0;
    // Angles in the BANK line are in hundredths of a degree: coefficients 1000 and 2 give a start
    // of 10 and a step of 0.02. Times of flight are taken as they stand.
    const float divisor = tof ? 1.0f : 100.0f;
    int got = 0;
    if (std_data || esd) {
        f.sp.CONST_STEP = 1;
        f.pe.Thmin = coeffs[0] / divisor;
        f.pe.Step = coeffs[1] / divisor;
        Check_Step(job, in, f.pe.Step);
        // The range the BANK line gives, at its line.
        Check_X(job, in, tof ? Time_Of_Flight : X_Unit(f.pe), f.pe.Thmin);
        Check_X(job, in, tof ? Time_Of_Flight : X_Unit(f.pe), f.pe.Thmin + float(nchan - 1) * f.pe.Step);
    }
    // The flag is esd because, of the two layouts that use this check, only the ESD records have
    // filled pt.V.
    const auto counts = [&](int first, int last) { Check_Points(f, in, first, last, esd); };
    if (std_data) {
        if (tof) {
            // These records are ten plain counts of eight columns with no counter number, so 1 is
            // filled in beforehand for the pattern's whole column.
            std::fill_n(&job.work.point.IWW(0, pt.col()), std::size_t(job.dims.MaxPOINT), 1);
            const auto take = [&](std::string_view r, int g, int k) { return Real_Field(r, std::size_t(8 * g), 8, 0, pt.Y(k)); };
            got = Read_Groups(job, in, nchan, Record_Layout{8, 10, 0, Nchan_Key}, take, Next_Bank, counts);
            if (got == nchan) No_Surplus(job, in, nchan, Nchan_Key, true, Starts_With_Number, Next_Bank);
        } else {
            // Here the eight columns are split into two for the number of counters and six for the
            // count.
            const auto take = [&](std::string_view r, int g, int k) {
                return Int_Field(r, std::size_t(8 * g), 2, pt.W(k)) && Real_Field(r, std::size_t(8 * g + 2), 6, 0, pt.Y(k));
            };
            got = Read_Groups(job, in, nchan, Record_Layout{8, 10, 2, Nchan_Key}, take, Next_Bank, counts);
            if (got == nchan) No_Surplus(job, in, nchan, Nchan_Key, true, Starts_With_Number, Next_Bank);
        }
        if (got < nchan) Early_End(job, in, got, nchan);
        // A counter number below 1 would give a variance of no sign.
        for (int i = 1; i <= got; ++i) {
            if (pt.W(i) < 1) pt.W(i) = 1;
            // The count is a mean over W counters, so its variance is divided by W: with 4
            // counters it is a quarter of that of a single one.
            pt.V(i) = Count_Variance(pt.Y(i)) / float(pt.W(i));
            pt.X(i) = f.pe.Thmin + float(i - 1) * f.pe.Step;
        }
        f.sp.NPTS = got;
        // Taken from the points read, not from the channels announced: 101 points from 10 in steps
        // of 0.02 end at 12.
        f.pe.Thmax = f.pe.Thmin + float(got - 1) * f.pe.Step;
        f.dp.VARFAC = 1.0f;
        if (got < 1) Stop_At(job, in, " => The bank of the GSAS file " + in.File() + " holds no point ");
        // Standard data leave here with a variance factor of 1; the code below serves ESD and ALT
        // banks only.
        return;
    }
    double sum = 0.0;
    int skipped = 0;   // counts of zero or below, no share of the variance factor
    if (esd) {
        const auto take = [&](std::string_view r, int g, int k) {
            return Real_Field(r, std::size_t(16 * g), 8, 0, pt.Y(k)) && Real_Field(r, std::size_t(16 * g + 8), 8, 0, pt.V(k));
        };
        got = Read_Groups(job, in, nchan, Record_Layout{16, 5, 8, Nchan_Key}, take, Next_Bank, counts);
        if (got == nchan) No_Surplus(job, in, nchan, Nchan_Key, true, Starts_With_Number, Next_Bank);
        if (got < nchan) Early_End(job, in, got, nchan);
        for (int i = 1; i <= got; ++i) {
            // Squares the deviation read from the file; the ratio below needs the variance, so
            // this has to come first.
            pt.V(i) *= pt.V(i);
            pt.X(i) = f.pe.Thmin + float(i - 1) * f.pe.Step;
            if (Counts_For_Varfac(pt.Y(i), pt.V(i))) sum += Variance_Ratio(pt.V(i), pt.Y(i));
                else ++skipped;
        }
        f.sp.NPTS = got;
        f.pe.Thmax = f.pe.Thmin + float(got - 1) * f.pe.Step;
    } else {
        if (ralf) {
            f.out << " => Input Data for format RALF are internally modified\n"
                  << " => The format of the triplets TOF,Y,Sigma is read as\n"
                  << "                FMT = 4(F8.0,F7.4,F5.4)\n"
                  << "    The input TOF is divided by 32 and then \n"
                  << "    Intensities and Standard deviations are trasformed as:\n"
                  << "          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))\n"
                  << "          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))\n";
        }
        // Each group of 20 columns holds time, intensity and deviation in 8, 7 and 5 columns. RALF
        // and CONST banks share this layout and differ only in what is done with the values
        // afterwards.
        const auto take = [&](std::string_view r, int g, int k) {
            const std::size_t c = std::size_t(20 * g);
            return Real_Field(r, c, 8, 0, pt.X(k)) && Real_Field(r, c + 8, 7, 4, pt.Y(k)) &&
                   Real_Field(r, c + 15, 5, 4, pt.V(k));
        };
        int before_line = 0;
        got = Read_Groups(job, in, nchan, Record_Layout{20, 4, 15, Nchan_Key}, take, Next_Bank, [&](int first, int last) {
            // The times are 32 times microseconds.
            for (int k = first; k <= last; ++k) {
                // pt.X keeps the time as read until the records are finished, so the division is
                // made here for the checks alone: 320000 is checked as 10000.
                Check_X(job, in, tof ? Time_Of_Flight : X_Unit(f.pe), pt.X(k) / 32.0f);
                if (k > 1) Check_Increasing(job, in, k, pt.X(k - 1) / 32.0f, k == first ? before_line : in.Line_Number(),
                                            pt.X(k) / 32.0f, "times of flight");
            }
            before_line = in.Line_Number();
            Check_Points(f, in, first, last, true);
        });
        if (got == nchan) No_Surplus(job, in, nchan, Nchan_Key, true, Starts_With_Number, Next_Bank);
        if (got < nchan) Early_End(job, in, got, nchan);
        // Done once for both binnings, and before the RALF widths are formed, which must be in the
        // same unit as the final times.
        for (int i = 1; i <= got; ++i) pt.X(i) /= 32.0f;
        // Both position coefficients are 32 times microseconds, as TXV.
        f.pe.Thmin = coeffs[0] / 32.0f;
        f.pe.Step = coeffs[1] / 32.0f;
        if (ralf) {
            f.sp.CONST_STEP = 0;
            if (got < 2) Stop_At(job, in, " => The RALF bank of the GSAS file " + in.File() + " holds fewer than 2 points ");
            for (int i = 1; i < got; ++i) {
                // The width of a channel is the distance to the next time. Times 10000 and 10020
                // give d = 20: an intensity of 2 becomes 1000 * 2 / 20 = 100, and a deviation of
                // 0.1 becomes 5, stored as the variance 25.
                const float d = pt.X(i + 1) - pt.X(i);
                if (!(d > 0.0f))
                    Stop_At(job, in, " => The times of flight of the GSAS file " + in.File() + " do not increase (point " +
                                         std::to_string(i + 1) + ") ");
                pt.Y(i) = 1000.0f * pt.Y(i) / d;
                const float s = 1000.0f * pt.V(i) / d;
                pt.V(i) = s * s;
                if (Counts_For_Varfac(pt.Y(i), pt.V(i))) sum += Variance_Ratio(pt.V(i), pt.Y(i));
                else ++skipped;
            }
            // The last point has no next time and so no width; it serves only to close the channel
            // before it and is left out of the pattern.
            f.sp.NPTS = got - 1;
            f.pe.Thmax = pt.X(got - 1);
        } else {
            f.sp.CONST_STEP = 1;
            for (int i = 1; i <= got; ++i) {
                pt.V(i) *= pt.V(i);
                if (Counts_For_Varfac(pt.Y(i), pt.V(i))) sum += Variance_Ratio(pt.V(i), pt.Y(i));
                else ++skipped;
            }
            f.sp.NPTS = got;
            // With no point read pt.X(got) would be element 0, so the start is used until the
            // check below stops the run.
            f.pe.Thmax = got >= 1 ? pt.X(got) : f.pe.Thmin;
        }
    }
    if (got < 1) Stop_At(job, in, " => The bank of the GSAS file " + in.File() + " holds no point ");
    f.dp.VARFAC = got > skipped ? float(sum / (got - skipped)) : 1.0f;

    // Patterns are numbered from 1, the entries from 0.
    const Irf_Entry& irf = job.irf.pattern[std::size_t(f.n - 1)];
    // The window applies only when both limits are above 1; otherwise the bank stays whole.
    if (irf.TOF_Min_i > 1.0f && irf.TOF_Max_i > 1.0f) {
        int kept = 0;
        // Compacts the arrays in place. kept never exceeds i, so no point is overwritten before it
        // has been looked at. Both limits belong to the window: times 1000, 2000, 3000 and 4000
        // with limits 2000 and 3500 keep two points.
        for (int i = 1; i <= f.sp.NPTS; ++i) {
            if (pt.X(i) < irf.TOF_Min_i) continue;
            // Stopping at the first time past the window relies on the times increasing.
            if (pt.X(i) > irf.TOF_Max_i) break;
            ++kept;
            pt.X(kept) = pt.X(i);
            pt.Y(kept) = pt.Y(i);
            pt.V(kept) = pt.V(i);
        }
        if (kept < 1)
            Stop_At(job, in, " => No point of the bank of the GSAS file " + in.File() + " lies in its TOFRG range ");
        // The count and the range must follow the cut, or later use would reach points outside the
        // window that are still in the arrays.
        f.sp.NPTS = kept;
        f.pe.Thmin = pt.X(1);
        f.pe.Thmax = pt.X(kept);
    }
}

}  // namespace Korvel::Pattern_Reader
