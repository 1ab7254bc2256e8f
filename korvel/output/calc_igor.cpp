// The calculated-pattern file (.calc) of sequential runs and the IGOR text
// file of Prf 2.
#include <algorithm>
#include <cmath>
#include <string>

#include "data/data.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/sorting.hpp"
#include "output/pending_writers.hpp"
#include "output/profile_layouts.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

// Builds the whole text in memory and leaves writing to WRITE_CALC_FILE. The pattern number n is
// 1-based, hence the n - 1 into the tables, while CODEFIL is read at n because its entry 0 holds
// the name printed as the KVC file. Constant-step patterns get a start, step and end line followed
// by bare intensities; the others get an XYDATA list of position and intensity pairs, since no
// step could restore their positions.
std::string Calc_File_Text(const Job_State& job, int n) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const std::size_t col = std::size_t(n - 1);
    const auto& P = job.work.point;
    const std::string data_name(LTCX_Text::Trimmed(job.shell.CODEFIL[std::size_t(n)]));
    const std::string title(LTCX_Text::Trimmed(job.kvc.Title));
    const float temp = job.setup.pattern[col].SAMPLE_TEMP;
    std::string s;
    if (job.setup.pattern[col].CONST_STEP == 1) {
        const float ymax = job.output.YMAX[col];
        // Decimals shrink as the maximum grows so that a value up to YMAX fits seven columns: a
        // maximum of 2500 gives two decimals and 2500.00, while one of 100000 or more gives no
        // decimals and a width of 9.
        const int dec = ymax < 100.0f ? 4 : ymax < 1000.0f ? 3 : ymax < 10000.0f ? 2 : ymax < 100000.0f ? 1 : 0;
        const int w = dec == 0 ? 9 : 7;
        // A plot range beyond the points is cut to them.
        auto index = [&](float x) {
            // Turns a position into a 1-based point number. The extra 0.05 keeps a quotient just
            // under a whole number from being cut to the point before: with Thmin 10, Step 0.02
            // and x 10.5 the sum is 26.05, so point 26. The clamp comes before the conversion
            // because a double too large for an int has no defined integer value.
            const double i = (double(x) - pf.Thmin) / pf.Step + 1.05;
            return int(std::clamp(i, -1.0, double(npts) + 1.0));
        };
        const int i1 = std::max(1, index(pf.Plot_Low)), i2 = std::min(npts, index(pf.Plot_High));
        s += "! Calculated Pattern for " + data_name + '\n';
        s += "! TITLE: " + title + '\n';
        // Every value read back in free format: one beyond its field takes
        // the columns it needs after a blank.
        s += Fmt_F_Wide(pf.Plot_Low, 15, 6) + Fmt_F_Wide(pf.Step, 15, 6) + Fmt_F_Wide(pf.Plot_High, 15, 6) + "   TSAMP " +
             Fmt_F_Wide(temp, 10, 3) + '\n';
        // A plot range that holds no point still gives the header, followed by one blank line in
        // place of the intensities.
        if (i2 < i1) return s + '\n';
        for (int i = i1; i <= i2; ++i) {
            s += LTCX_Format::Fmt_F_Delimited(P.YC(std::size_t(i - 1), col), w, dec);  // a blank follows each
            s += ' ';
            // Eight values per line, with the last point closing a short line: 20 points give
            // lines of 8, 8 and 4.
            if ((i - i1 + 1) % 8 == 0 || i == i2) s += '\n';
        }
        return s;
    }
    s += "XYDATA\n";
    s += "! Calculated pattern for data  file: " + data_name + '\n';
    s += "! Calculated pattern using KVC file: " + std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) + '\n';
    s += "! Step size is not constant\n";
    s += "! TITLE: " + title + '\n';
    s += "TEMP  " + Fmt_F_Wide(temp, 10, 3) + '\n';
    // Must come before the span below, which takes the address of the pattern's first point; with
    // no points the file is the header alone.
    if (npts < 1) return s;
    const std::span<const float> x(&P.TXV(0, col), std::size_t(npts));
    // The positions are not evenly spaced, so the ends of the plot range are searched for in the
    // list and not computed from a step. The results are used as 1-based point numbers.
    const int i1 = LTCX_Math_General::Locate_R(x, npts, pf.Plot_Low);
    const int i2 = LTCX_Math_General::Locate_R(x, npts, pf.Plot_High);
    for (int i = i1; i <= i2; ++i) {
        LTCX_Format::Put_F_Wide(s, P.TXV(std::size_t(i - 1), col), 14, 4);
        LTCX_Format::Put_F_Wide(s, P.YC(std::size_t(i - 1), col), 14, 4);
        s += '\n';
    }
    return s;
}

void WRITE_CALC_FILE(Job_State& job, int n) {
    Write_Run_Output(job, std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[std::size_t(n)])) + ".calc",
                    Calc_File_Text(job, n));
}

namespace {

// Joins the phase names for the text box of the plot. The separator is the two characters
// backslash and r, which IGOR itself turns into a line break. Names are cut to 30 characters and
// the whole to 240: seven full names take 7 * 30 + 6 * 2 = 222, so an eighth keeps 16 characters
// after its separator.
std::string Igor_Phase_Labels(const Job_State& job, int nph) {
    std::string l;
    for (int p = 1; p <= nph; ++p) {
        if (p > 1) l += "\\r";
        l += LTCX_Text::Trimmed(job.phase.phase[std::size_t(p - 1)].Name).substr(0, 30);
    }
    return l.substr(0, 240);
}

}  // namespace

// Writes the waves first and the X command lines after them, because the commands refer to the
// waves by name. The wave names built from a phase or region number must therefore stay the same
// in both halves.
void Write_Igor_File(const Job_State& job, std::ostream& out, int n, int nr, int nph, int npts,
                     const std::string& date, const std::string& time) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const std::size_t col = std::size_t(n - 1);
    const auto& P = job.work.point;
    const auto& R = job.work.refl;
    // Job carries two facts: its sign picks the axis and its size the mode. A Job of -1 is a TOF
    // pattern with observed data, 2 a simulation in 2-Theta, and -2 a simulation in TOF.
    const bool simulation = std::abs(pf.Job) > 1, tof = pf.Job < 0;
    const char* xname = tof ? "TOF" : "TwoTheta";
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    nph = std::clamp(nph, 0, NPHT);
    auto Y = [&](int i) { return P.Y(std::size_t(i - 1), col); };
    auto YC = [&](int i) { return P.YC(std::size_t(i - 1), col); };
    auto X = [&](int i) { return P.TXV(std::size_t(i - 1), col); };

    // In a simulation dmax keeps its start value; the difference offset made from it is not
    // written in that case.
    float ymax = 0.0f, dmax = -99999.0f;
    for (int i = 1; i <= npts; ++i) {
        // Points outside Thmin to Thmax do not count for the vertical scale, though the waves
        // below list all npts points.
        if (X(i) < pf.Thmin || X(i) > pf.Thmax) continue;
        ymax = std::max(ymax, YC(i));
        if (!simulation) {
            ymax = std::max(ymax, Y(i));
            dmax = std::max(dmax, Y(i) - YC(i));
        }
    }
    // k is the height of a reflection tick and q the gap between two phase rows, both whole
    // numbers. With ymax 3000 and two phases, k is 100, q is 25 and the lower edge of the last
    // row, bar, is -225.
    const int k = int(ymax / 30.0f), q = k / 4;
    const int bar = -(nph * k + (nph - 1) * q);
    // Shifts the difference curve below the tick rows. Continuing the numbers above with dmax 150,
    // the offset is -(150 + 250) = -400, so the curve's highest point lies at -250, one gap under
    // bar.
    const int diff_offset = -int(dmax + float(nph * (k + q)));
    const float zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)];

    std::string line;
    out << "IGOR\n";
    if (simulation) {
        out << "WAVES     " << xname << ",       Icalc\nBEGIN\n";
        for (int i = 1; i <= npts; ++i) out << Fmt_F_Wide(X(i), 12, 3) << Fmt_F_Wide(YC(i), 12, 2) << '\n';
    } else {
        out << "WAVES     " << xname << ",       Iobs,   Icalc,  Diff\nBEGIN\n";
        for (int i = 1; i <= npts; ++i) {
            line.clear();
            LTCX_Format::Put_F_Wide(line, X(i), 12, 3);
            LTCX_Format::Put_F_Wide(line, Y(i), 12, 2);
            LTCX_Format::Put_F_Wide(line, YC(i), 12, 2);
            LTCX_Format::Put_F_Wide(line, Y(i) - YC(i), 12, 2);
            out << line << '\n';
        }
    }
    out << "END\n";
    for (int p = 1; p <= nph; ++p) {
        const std::string ps = std::to_string(p);
        out << "WAVES     Phase" << ps << ", tik" << ps << "\nBEGIN\n";
        bool any = false;
        for (int j = 1; j <= nr; ++j) {
            // The phase number is packed in IREFS, so the full reflection list is scanned once for
            // each phase.
            if (Decode_Reflection(R.IREFS(std::size_t(j - 1), col)).phase != p) continue;
            out << Fmt_F_Wide(R.REFS(std::size_t(j - 1), 1, col) + zero, 12, 3) << ' ' << Fmt_I(-k, 10) << '\n';
            any = true;
        }
        // A phase without reflections gets a blank line between BEGIN and END.
        if (!any) out << '\n';
        out << "END\n";
    }
    for (int r = 1; r <= nex; ++r) {
        const std::string rs = std::to_string(r);
        // An excluded region is cut to the refined range, then drawn by its two ends at the level
        // of bar.
        const float lo = std::max(pf.Thmin, pf.Exc_Low[std::size_t(r - 1)]);
        const float hi = std::min(pf.Thmax, pf.Exc_High[std::size_t(r - 1)]);
        out << "WAVES Excrg" << rs << ", excl" << rs << "\nBEGIN\n";
        out << Fmt_F_Wide(lo, 12, 2) << ' ' << Fmt_I(bar, 10) << '\n';
        out << Fmt_F_Wide(hi, 12, 2) << ' ' << Fmt_I(bar, 10) << "\nEND\n";
    }
    out << "X Silent 1\nX DefaultFont Times\n";
    if (simulation) {
        out << "X Display Icalc vs " << xname << '\n';
    } else {
        // Iobs and Diff exist only outside simulations, so the commands that name them stay in
        // this branch.
        out << "X Display Iobs, Icalc, Diff vs " << xname << '\n';
        out << "X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)\n";
        out << "X SetAxis bottom " << Fmt_F_Wide(pf.Thmin, 8, 2) << ", " << Fmt_F_Wide(pf.Thmax, 8, 2) << '\n';
        out << "X Modify lsize(Iobs)=2\n";
        out << "X Modify offset(Diff)={0," << Fmt_I(diff_offset, 7) << "}\n";
    }
    out << "X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)\n";
    out << "X Modify mirror(left)=2, mirror(bottom)=2\nX Modify gfSize=12\n";
    for (int r = 1; r <= nex; ++r) {
        const std::string rs = std::to_string(r);
        out << "X Append excl" << rs << " vs Excrg" << rs << '\n';
        out << "X Modify mode(excl" << rs << ")=7, hbFill(excl" << rs << ")=4\n";
        out << "X Modify rgb(excl" << rs << ")=(6421,62320,64794)\n";
    }
    for (int p = 1; p <= nph; ++p) {
        const std::string ps = std::to_string(p);
        out << "X Append tik" << ps << " vs Phase" << ps << '\n';
        out << "X Modify mode(tik" << ps << ")=1\n";
    }
    // The first phase stays at zero and each later row moves down by k + q. This step must agree
    // with bar: row nph starts at -(nph - 1) * (k + q) and is k high, which ends exactly at bar.
    for (int p = 2; p <= nph; ++p)
        out << "X Modify offset(tik" << p << ")={0," << Fmt_I(-(p - 1) * (k + q), 6) << "}\n";
    const std::string code(LTCX_Text::Trimmed(job.shell.CODEFIL[0]));
    const std::string labels = Igor_Phase_Labels(job, nph);
    out << "X TextBox /F=2/S=3/A=RT \"";
    if (simulation && job.kvc.Dum == 0)
        out << "File:" << code << "   \\rPattern calculation: \\Z09 " << date << "/ " << time << "\\Z12\\r" << labels;
    else if (simulation)
        out << "File:" << code << "\\rPattern calculation: \\Z09 " << date << "/ " << time
            << "\\Z12\\rRandomized with Poisson noise\\r" << labels;
    else
        out << "Files: " << code << "\\rDate of fit: \\Z09 " << date << "/ " << time << "\\Z12\\r" << labels
            << "\\rChi2 = " << Fmt_F_Wide(job.setup.agreement[col].A.Chi2, 7, 2);
    out << "\"\n";
    out << "X Label left \"\\Z14Intensity\"\n";
    // The size code \Z takes two digits, so in \Z142-Theta the size is 14 and the 2 belongs to the
    // label.
    out << (tof ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\"\n" : "X Label bottom \"\\Z142-Theta (in degrees)\"\n");
    out << "X TileWindows/O=1/C\nX ShowInfo\n";
    std::string title = job.kvc.Title;
    if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
    out << "X | Title of data set: " << LTCX_Text::Trimmed(title) << '\n';
    out << "X | Date of run: " << date << " / " << time << "\nX Beep\nX Beep\n";
}

}  // namespace Korvel
