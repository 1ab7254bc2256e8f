// Read_Multiple_Patterns: the banks of an ISIS multi-bank time-of-flight file,
// one record per bank.
#include <cmath>
#include <limits>
#include <sstream>

#include "math/string_utilities.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

constexpr std::size_t Data_Line_Length = 132;
constexpr std::size_t Header_Line_Length = 120;

bool Is_Bank_Line(std::string_view line) { return Starts(Left_Justified(line), "BANK"); }
bool Is_Comment(std::string_view line) {
    const std::string_view l = Left_Justified(line);
    return !l.empty() && (l[0] == '!' || l[0] == '#');
}
bool Is_Blank(std::string_view line) { return LTCX_Text::Trimmed(line).empty(); }

// The bank's points scaled by f, with variances; in RALF mode counts per bin
// turned into counts per unit of x (the last point has no bin and is
// dropped). False (error set) for a bin of zero width.
bool Finish_Bank(Diffraction_Pattern& pat, int read, float f, bool ralf, std::string_view file) {
    double variance_sum = 0.0;
    for (int i = 0; i < read; ++i) {
        pat.y[i] *= f;
        const float v = (f * pat.sigma[i]) * (f * pat.sigma[i]);
        variance_sum += v;
        // A deviation of any size is kept (data of any unit); none takes f.
        pat.sigma[i] = v > 0.0f ? v : f;
    }
    int kept = read;
    if (ralf && read > 0) {
        kept = read - 1;
        for (int i = 0; i < kept; ++i) {
            const float w = pat.x[i + 1] - pat.x[i];
            if (!(std::fabs(w) > 0.0f))
                return Fail(" Error in Intensity file, two points at the same x in a RALF bank (" +
                            std::string(file) + ")"),
                       false;
            pat.y[i] /= w;
            pat.sigma[i] /= w * w;
        }
    }
    pat.npts = kept;
    Shrink_To_Points(pat);
    // The step is the mean spacing of the points kept.
    pat.step = kept > 1 ? (pat.x[kept - 1] - pat.x[0]) / float(kept - 1) : 0.0f;
    if (kept > 0) {
        pat.x_min = pat.x[0];
        pat.x_max = pat.x[kept - 1];
    }
    // No deviation at all: the counting variances.
    if (!(variance_sum > 0.0))
        for (int i = 0; i < kept; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
    pat.y_min = std::numeric_limits<float>::max();
    pat.y_max = -std::numeric_limits<float>::max();
    Y_Range(pat);
    return true;
}

}  // namespace

void Read_ISIS_Banks(std::istream& in, std::span<Diffraction_Pattern> pats, int& n, std::string_view file) {
    Data_Lines lines(in, std::string(file));
    std::string line;

    // Counting scan: the banks and the lines of each after its "BANK" line.
    std::vector<int> counts;
    while (lines.Get(line)) {
        if (Is_Bank_Line(line)) counts.push_back(0);
        else if (!counts.empty()) ++counts.back();
    }
    lines.Rewind();
    for (Diffraction_Pattern& p : pats) {
        p.constant_step = false;
        Clear_Conditions(p);
    }
    const int banks = int(counts.size());
    if (banks == 0) return Fail(" Error in Intensity file, no line begins with BANK (" + std::string(file) + ")");
    const int room = std::min<int>(n, int(pats.size()));
    if (banks > room)
        return Fail(" Error in Intensity file, the file holds " + std::to_string(banks) + " banks, room for " +
                    std::to_string(std::max(room, 0)) + " is left (" + std::string(file) + ")");
    n = banks;
    for (int k = 0; k < banks; ++k) Allocate_Diffraction_Pattern(pats[std::size_t(k)], counts[std::size_t(k)]);

    // Header: the title, the intensity factor, and the RALF mode from the
    // first "BANK" line (it holds for this file only).
    float f = 1000.0f;
    std::string title;
    bool first = true, ralf = false;
    while (lines.Get(line)) {
        if (first) title = Cut(line, Header_Line_Length);
        if (Is_Bank_Line(line)) {
            ralf = line.find("RALF") != std::string::npos;
            break;
        }
        bool present = false;
        if (!LTCX_Lines::Keyword_Value(std::string_view(line).substr(0, Header_Line_Length), "fac_y", f, present) &&
            present)
            return Fail(" Error in Intensity file, no number after fac_y", lines);
        // A heading line of numbers is a point before the first bank.
        float a = 0, b = 0;
        if (!first && !present && !Is_Comment(line) && LTCX_Lines::Text_List(line).Read(a, b))
            return Fail(" Error in Intensity file, data before the first BANK line", lines);
        first = false;
    }

    // Each bank reads to its own end: the next "BANK" line, the line of
    // small values (a blank line too in RALF mode), or the end of the file.
    for (int k = 0; k < banks; ++k) {
        Diffraction_Pattern& pat = pats[std::size_t(k)];
        pat.title = Cut(title, Pattern_Title_Length);
        const int room = counts[std::size_t(k)];
        const std::string bank = " of bank " + std::to_string(k + 1);
        int read = 0;
        bool ended = false;
        while (lines.Get(line)) {
            if (Is_Bank_Line(line)) break;
            if (Is_Comment(line)) continue;
            if (Is_Blank(line)) {
                ended = ended || ralf;  // elsewhere passed over
                continue;
            }
            float x = 0, y = 0, s = 0;
            const std::string_view text = std::string_view(line).substr(0, Data_Line_Length);
            LTCX_Lines::Text_List values(text);
            if (LTCX_Lines::Decimal_Comma(text) || !values.Read(x, y, s) || !values.At_End()) {
                pat.npts = read;
                Shrink_To_Points(pat);
                return Fail(" Error reading an ISIS profile DATA file (a point is three numbers)", lines);
            }
            const bool zeros = std::fabs(x) < 0.1f && y < 0.1f && s < 0.1f;
            if (ended) {
                if (zeros) continue;
                return Fail(" Error in Intensity file, a point after the end" + bank, lines);
            }
            if (zeros) {
                ended = true;
                continue;
            }
            if (read > 0 && !(x > pat.x[std::size_t(read - 1)]))
                return Fail(" Error in Intensity file, the times of flight" + bank + " do not increase", lines);
            if (read < room) {  // always: every data line was counted
                pat.x[std::size_t(read)] = x;
                pat.y[std::size_t(read)] = y;
                pat.sigma[std::size_t(read)] = s;
                ++read;
            }
        }
        if (room > 0 && !Finish_Bank(pat, read, f, ralf, file)) return;
    }
}

void Read_Multiple_Patterns(std::string_view filename, std::span<Diffraction_Pattern> pats, int& n,
                            std::optional<std::string_view> mode) {
    Init_Err_Patterns();
    const std::string name(LTCX_Text::Trimmed(filename));
    std::string text;
    if (!Load_File(name, text, " Error opening the file ")) return;
    for (Diffraction_Pattern& p : pats) Split_File_Name(name, p.file_name, p.file_path);
    if (!mode) return;
    const std::string key(LTCX_Text::Trimmed(LTCX_String_Utilities::U_Case(*mode)));
    if (key == "XYSIGMA" || key == "GSAS") return;
    if (key != "ISIS") return Fail("Invalid Mode");
    std::istringstream in(std::move(text));
    Read_ISIS_Banks(in, pats, n, name);
    for (Diffraction_Pattern& p : pats) {
        p.kind = "neutrons_tof";
        p.scattering_variable = "TOF";
        p.x_legend = "TOF (micro-seconds)";
        p.y_legend = "Intensity (arb. units)";
        p.instrument = Cut(" 14  - " + std::string(*mode), 20);
    }
}

}  // namespace LTCX_Diffraction_Patterns
