// One bank of a GSAS powder file: STD, ESD or ALT records after its BANK
// line, constant-wavelength (x in centidegrees) or time of flight.
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

// The defaults stand for whatever a short BANK line leaves out: type STD and coefficients of 0.
struct Bank_Line {
    int bank = 0, nchan = 0;
    std::string bintyp, type = "STD";
    float bcoef[4] = {};
};

// The words of columns 5 to 80 of a BANK line.
bool Parse_Bank(std::string_view line, Bank_Line& b, bool number_only) {
    // Words count by position: bank, channels, records, BINTYP, four coefficients, type. The type
    // is therefore read only as the ninth word, and a line that leaves out coefficients but names
    // a type fails when that name is read as a number.
    std::string words[12];
    int n = 0;
    LTCX_String_Utilities::GetWord(line.size() > 4 ? line.substr(4, 76) : std::string_view{}, words, n);
    if (n < 1 || !LTCX_Lines::List_Value(words[0], b.bank)) return false;
    // While banks are being searched only the number matters, so a bank that is passed over may
    // have a remainder this reader could not use. The other fields keep their defaults until the
    // full parse.
    if (number_only) return true;
    int nrec = 0;
    if (n < 2 || !LTCX_Lines::List_Value(words[1], b.nchan)) return false;
    // The record count must be a number when present but is not kept; reading is governed by the
    // channel count.
    if (n >= 3 && !LTCX_Lines::List_Value(words[2], nrec)) return false;
    b.bintyp = n >= 4 ? words[3] : "";
    for (int k = 0; k < 4; ++k)
        if (n >= 5 + k && !LTCX_Lines::List_Value(words[4 + k], b.bcoef[k])) return false;
    if (n >= 9) b.type = words[8];
    return true;
}

}  // namespace

void Read_Pattern_GSAS(std::istream& in, Diffraction_Pattern& pat, std::optional<std::string_view> tof,
                       std::string_view file) {
    Init_Err_Patterns();
    Clear_Conditions(pat);
    int wanted = 1;
    // "TOF3" asks for bank 3; plain "TOF", or a suffix that is no number, asks for bank 1.
    if (tof && LTCX_Text::Len_Trim(*tof) > 3) {
        int b = 0;
        if (LTCX_Lines::Text_List(tof->substr(3)).Read(b)) wanted = b;
    }
    // Constant-wavelength coefficients are in hundredths of a degree: 1000 becomes 10.
    // Time-of-flight ones are used as they are.
    const float divisor = tof ? 1.0f : 100.0f;
    Data_Lines lines(in, std::string(file));
    std::string line;
    bool found = false;
    // The first line gives the title, and the first BANK line has to be among the first seven
    // lines, the title included.
    for (int k = 0; k < 7 && lines.Get(line); ++k) {
        if (k == 0) pat.title = Cut(line, 80);
        if (Starts(line, "BANK")) {
            found = true;
            break;
        }
    }
    if (!found) return Fail(" => Error in the input GSAS-file: BANK not found!", lines);
    Bank_Line bank;
    if (!Parse_Bank(line, bank, true))
        return Fail(" Error in Intensity file, check your instr parameter!", lines);
    // The search only goes forward, skipping the data of other banks until a line starts with BANK
    // again.
    while (bank.bank != wanted) {
        do {
            if (!lines.Get(line))
                return Fail(" Error in Intensity file, BANK number: " + LTCX_Format::Fmt_I(wanted, 2) +
                            " not found!" + lines.Where());
        } while (!Starts(line, "BANK"));
        if (!Parse_Bank(line, bank, true))
            return Fail(" Error in Intensity file, check your instr parameter!", lines);
    }
    // The second parse takes the whole line of the wanted bank; a channel count outside 1 to
    // Max_Pattern_Points ends the read before any record is taken.
    if (!Parse_Bank(line, bank, false) || bank.nchan <= 0 || bank.nchan > Max_Pattern_Points)
        return Fail(" Error in Intensity file, check your instr parameter!", lines);
    const int nchan = bank.nchan;
    const std::string where_bank = ", bank " + std::to_string(bank.bank);
    // The grid runs up (BCOEF2, the step, above 0) where it places the points.
    if (bank.bintyp == "CONST" && bank.type != "ALT" && !(bank.bcoef[1] > 0))
        return Fail(" Error in Intensity file, the step of the BANK line is not above 0", lines);

    // The records of the bank: `per_line` groups of fields each. A record
    // that is no data (text, the next BANK line) or a bank shorter than
    // NCHAN is an error: zeros in its place would pass for data.
    std::vector<float> a, b, c;
    auto at_line = [&] {
        return " (" + lines.File() + where_bank + ", line " + std::to_string(lines.Line_Number()) + ")";
    };
    // The size of a is the count of points read, so take must push exactly one point whenever it
    // returns true. It gets the record and the group number g, from 0, and returns false for a
    // field it cannot read.
    auto read_records = [&](int per_line, int width, auto take) {
        std::string l;
        while (int(a.size()) < nchan) {
            if (!lines.Get(l) || Starts(l, "BANK")) {
                Fail(" Error in Intensity file, the bank ends before its " + std::to_string(nchan) + " points" +
                     at_line());
                return false;
            }
            // Anything beyond column 80 is dropped and does not count as surplus data. Every
            // layout below fills exactly 80 columns: 10 by 8, 5 by 16 and 4 by 20.
            if (l.size() > 80) l.resize(80);
            int g = 0;
            // g ends as the number of points taken from this record. With 25 points at ten a line
            // the third record stops at g = 5, and must reach 40 columns but hold nothing after
            // them.
            for (; g < per_line && int(a.size()) < nchan; ++g) {
                if (!take(std::string_view(l), g)) {
                    Fail(" Error in Intensity file, unreadable data record" + at_line());
                    return false;
                }
            }
            // A record cut short (a blank line too) would give zeros; one
            // with more after its last point, a point NCHAN does not hold.
            if (!Reaches(l, g * width)) {
                Fail(" Error in Intensity file, a data record stops before its " + std::to_string(g) + " points" +
                     at_line());
                return false;
            }
            if (int(a.size()) == nchan && !Ends_At(l, g * width)) {
                Fail(" Error in Intensity file, more data after the " + std::to_string(nchan) + " points of the bank" +
                     at_line());
                return false;
            }
        }
        // Up to the next bank, nothing more that reads as data.
        while (lines.Get(l) && !Starts(l, "BANK")) {
            float first = 0;
            if (LTCX_Lines::Text_List(l).Next(first)) {
                Fail(" Error in Intensity file, more data after the " + std::to_string(nchan) + " points of the bank" +
                     at_line());
                return false;
            }
        }
        return true;
    };
    // a holds the intensities, b the deviations (for STD the divisor of the variance) and c the x
    // values, which only ALT records have.
    auto push = [&](float va, float vb, float vc) { a.push_back(va), b.push_back(vb), c.push_back(vc); };

    if (bank.type == "STD") {
        if (bank.bintyp != "CONST") return Fail(" => Only BINTYP=CONST is allowed for STD data", lines);
        // Time-of-flight fields are 8 columns of intensity, with a divisor of 1. Otherwise each 8
        // columns hold a 2-column number n and a 6-column intensity.
        const bool ok = tof ? read_records(10, 8,
                                           [&](std::string_view l, int g) {
                                               float v = 0;
                                               if (!Fixed_Real(l, 1 + 8 * g, 8, 0, v)) return false;
                                               push(v, 1, 0);
                                               return true;
                                           })
                            : read_records(10, 8, [&](std::string_view l, int g) {
                                  int n = 0;
                                  float v = 0;
                                  if (!Fixed_Int(l, 1 + 8 * g, 2, n) || !Fixed_Real(l, 3 + 8 * g, 6, 0, v))
                                      return false;
                                  push(v, float(n), 0);
                                  return true;
                              });
        if (!ok) return;
        // Nothing goes into the arrays until the whole bank has been read. Storing comes first
        // because the loop below needs pat.y and room in pat.sigma.
        Store_Points(pat, a);
        pat.constant_step = true;
        pat.x_min = bank.bcoef[0] / divisor, pat.step = bank.bcoef[1] / divisor;
        pat.x_max = pat.x_min + pat.step * float(nchan - 1);
        for (int i = 0; i < nchan; ++i) {
            // An n of 0 counts as 1, which avoids a division by zero. An intensity of 1200 with n
            // = 4 gets the variance 300.
            const float count = b[std::size_t(i)] == 0 ? 1.0f : b[std::size_t(i)];
            pat.sigma[i] = std::fabs(pat.y[i]) / count;
        }
        // Called only after the first x, the step and the last x are set.
        Constant_Grid(pat);
    } else if (bank.type == "ESD") {
        if (bank.bintyp != "CONST") return Fail(" => Only BINTYP=CONST is allowed for ESD data", lines);
        // Each 16 columns hold an intensity and its deviation, 8 columns each.
        if (!read_records(5, 16, [&](std::string_view l, int g) {
                float v = 0, s = 0;
                if (!Fixed_Real(l, 1 + 16 * g, 8, 0, v) || !Fixed_Real(l, 9 + 16 * g, 8, 0, s)) return false;
                push(v, s, 0);
                return true;
            }))
            return;
        Store_Points(pat, a);
        pat.constant_step = true;
        pat.x_min = bank.bcoef[0] / divisor, pat.step = bank.bcoef[1] / divisor;
        pat.x_max = pat.x_min + pat.step * float(nchan - 1);
        // The file gives deviations and the record keeps variances: 20 is stored as 400.
        for (int i = 0; i < nchan; ++i) pat.sigma[i] = b[std::size_t(i)] * b[std::size_t(i)];
        Constant_Grid(pat);
    } else if (bank.type == "ALT") {
        if (bank.bintyp != "RALF" && bank.bintyp != "CONST")
            return Fail(" =>  Only BINTYP=RALF or CONST is allowed for ALT data", lines);
        // Each 20 columns hold x (8), the intensity (7) and its deviation (5); push takes x last.
        if (!read_records(4, 20, [&](std::string_view l, int g) {
                float x = 0, v = 0, s = 0;
                if (!Fixed_Real(l, 1 + 20 * g, 8, 0, x) || !Fixed_Real(l, 9 + 20 * g, 7, 0, v) ||
                    !Fixed_Real(l, 16 + 20 * g, 5, 0, s))
                    return false;
                push(v, s, x);
                return true;
            }))
            return;
        if (bank.bintyp == "RALF") {
            // A width is the distance to the next x, so a single point has none.
            if (nchan < 2) return Fail(" Error in Intensity file, check your instr parameter!", lines);
            // Counts per 1000 units of x; the last point has no width.
            std::vector<float> y(std::size_t(nchan - 1));
            for (int i = 0; i + 1 < nchan; ++i) {
                const float w = (c[std::size_t(i) + 1] - c[std::size_t(i)]) / 32;
                // Written as a negation so that a NaN width is refused as well as a zero or
                // negative one, before the division.
                if (!(w > 0))
                    return Fail(" Error in Intensity file, the x values of the bank do not increase (" +
                                lines.File() + where_bank + ")");
                // x is in 32nds: for neighbours at 32000 and 32064 the width is 2, and 50 counts
                // become 25000.
                y[std::size_t(i)] = a[std::size_t(i)] * 1000 / w;
            }
            Store_Points(pat, y);
            pat.constant_step = false;
            for (int i = 0; i + 1 < nchan; ++i) {
                const float w = (c[std::size_t(i) + 1] - c[std::size_t(i)]) / 32;
                // The deviation gets the same factor as its intensity before it is squared, so the
                // relative error is unchanged: 7 at a width of 2 becomes 3500.
                const float s = b[std::size_t(i)] * 1000 / w;
                pat.x[i] = c[std::size_t(i)] / 32;
                pat.sigma[i] = s * s;
            }
            pat.x_min = bank.bcoef[0] / 32, pat.step = bank.bcoef[1] / 32;
            // One point fewer than the channels was stored, so the last x is that of the last but
            // one record.
            pat.x_max = pat.x[pat.npts - 1];
        } else {
            Store_Points(pat, a);
            pat.constant_step = true;
            // Here x comes from the records and is used without the divisor, as are the two
            // coefficients below; no grid is computed over it.
            for (int i = 0; i < nchan; ++i)
                pat.x[i] = c[std::size_t(i)], pat.sigma[i] = b[std::size_t(i)] * b[std::size_t(i)];
            pat.x_min = bank.bcoef[0], pat.step = bank.bcoef[1];
            pat.x_max = pat.x[nchan - 1];
        }
    } else {
        // A bank of another storage (FXYE, FXY, ...) would read as zeros
        // passed for data.
        return Fail(" Error in Intensity file, unknown data type \"" + bank.type +
                        "\" in the BANK line (STD, ESD or ALT)",
                    lines);
    }
    // Reached only when a branch has stored its intensities; each failure above has already
    // returned.
    Y_Range(pat);
}

}  // namespace LTCX_Diffraction_Patterns
