// The conditions of a Laue pattern: intensity files, sin(theta)/lambda
// range, incident spectrum (with the fixed histogram file), absorption and
// detector efficiency.
#include <fstream>
#include <string>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "setup/listing.hpp"
#include "setup/pattern_globals.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "state/fatal.hpp"
#include "state/free_numbers.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

using Setup_Listing::Out;

// Lists the conditions of a Laue pattern and loads the incident spectrum when it comes from a
// histogram file. Control runs through the intensity files, the range, the spectrum, the
// absorption and the detector efficiency, with Laue_Globals printing blocks of the pattern's
// global parameters as a line of values above a line of codes. The spectrum step is more than
// output: for a histogram or an interpolated spectrum it sets Lambda_min, Lambda_max and
// Lambda_norm in the pattern entry, while the polynomial form prints the ones already there. A
// histogram that cannot be used ends the run through Stop.
struct Laue_Globals {
    const Job_State& job;
    int n;
    // Values (or codes) k .. k + count - 1 in one line of F12.5 (codes F12.2).
    std::string Row(int k, int count, bool codes) const {
        std::string s;
        for (int i = k; i < k + count; ++i) {
            const std::size_t j = Pattern_Globals::Index(i, n);
            // Both forms are 12 wide, so that each code stands right below its value when Pair
            // prints the two lines.
            s += codes ? Fmt_F(job.globals.code[j], 12, 2) : Fmt_F(job.globals.value[j], 12, 5);
        }
        return s;
    }
    // The job is passed in again because the member reference is const and writing to the listing
    // needs a modifiable one.
    void Pair(Job_State& j, int k, int count) const {
        Out(j, Row(k, count, false));
        Out(j, Row(k, count, true));
    }
};

// The throw keeps the noreturn promise on every path, which lets callers use the stream or the
// rows after a check without a return of their own.
[[noreturn]] void Stop(Job_State& job, const std::string& text) {
    STOP_WARNING(job, text, true);
    throw Run_Stop(text);  // STOP_WARNING with the stop flag does not return
}

}  // namespace

// Fills two parallel stores: wavelengths go to HISTOGRAM_LAMBDA and fluxes to the background
// column BK of pattern n. Row i of one belongs to row i of the other, and NUM_HIST_POINTS is the
// length of both, so the three must change together.
void READ_LAUE_HISTOGRAM(Job_State& job, int n) {
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    Laue_Histogram& h = job.setup.histogram[std::size_t(n - 1)];
    const std::string name(Trimmed(p.Histogram_File));
    std::ifstream in(LTCX_Files::To_Path(name));
    if (!in) Stop(job, " => The histogram file of the incident spectrum cannot be opened: " + name);
    std::span<float> flux = Point_Column(job.work.point.BK, n, job.dims.MaxPOINT);
    // Starting from an empty record keeps a second call from appending to the wavelengths of the
    // first.
    h = Laue_Histogram{};
    std::string line;
    for (int line_number = 1; LTCX_Lines::Get_Line(in, line); ++line_number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        LTCX_Text::Adjust_Left(line);
        // Each test matches the start of the line, after the left adjustment, so an indented
        // comment or a line beginning with TITLE is passed over too. The match is case-sensitive.
        if (line.rfind("!", 0) == 0 || line.rfind("XY", 0) == 0 || line.rfind("TIT", 0) == 0) continue;
        std::array<float, 2> v{};
        // A line without its two numbers is no row of the histogram.
        if (!Read_Free(line, v)) continue;
        // The fluxes go into the background column, which has MaxPOINT rows.
        if (std::size_t(h.NUM_HIST_POINTS) >= flux.size()) {
            // This is reached before the row is stored, so the flux column is never written past
            // its end. The line number counts skipped lines as well and therefore points to the
            // place in the file.
            WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
            Stop(job, " => Too many points in the histogram file " + name + " (at most " +
                          std::to_string(flux.size()) + "), line " + std::to_string(line_number));
        }
        h.HISTOGRAM_LAMBDA.push_back(v[0]);
        flux[std::size_t(h.NUM_HIST_POINTS)] = v[1];
        ++h.NUM_HIST_POINTS;
    }
    // The check has to come before front() and back(), which are undefined on an empty vector.
    if (h.NUM_HIST_POINTS == 0) Stop(job, " => No histogram points in file " + name);
    // The limits are the first and last rows as read, with no sorting, so the file has to list its
    // wavelengths in ascending order. Rows running from 0.8 to 4.2 give a Lambda_norm of 2.5.
    p.Lambda_min = h.HISTOGRAM_LAMBDA.front();
    p.Lambda_max = h.HISTOGRAM_LAMBDA.back();
    p.Lambda_norm = (p.Lambda_min + p.Lambda_max) / 2.0f;
    Out(job, "");
    Out(job, " => Modelling of incident spectrum with FIXED Histogram");
    Out(job, "    The histogram is stored in file: " + name);
    Out(job, "    It contains " + Fmt_I(h.NUM_HIST_POINTS, 5) +
                 " points between Lambda_min =" + Fmt_F(p.Lambda_min, 10, 5) +
                 " and lambda_max =" + Fmt_F(p.Lambda_max, 10, 5) + " angstroms");
}

void WRITE_LAUE_CONDITIONS(Job_State& job, int n) {
    WRITE_PATTERN_HEADER(job, n);
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Laue_Globals g{job, n};
    Out(job, "");
    Out(job, " => Number of Integrated intensity files to be read: " + Fmt_I(p.Laue_Sets, 4));
    for (int k = 1; k <= int(p.Laue_Files.size()); ++k)
        Out(job,
            "      -> File #" + Fmt_I(k, 4) + ":" + std::string(Trimmed(p.Laue_Files[std::size_t(k - 1)])));
    Out(job, "");
    Out(job, " => Calculated intensities to be generated in the sinTheta/Lambda range: " +
                 Fmt_F(p.Thmin, 9, 5) + Fmt_F(p.Thmax, 9, 5) + " reciprocal angstroms");
    Out(job, " => The width for indexing is Delta(sinTheta/Lambda): " + Fmt_F(p.Delta_SinTL, 9, 5) +
                 " reciprocal angstroms");

    // Inc_Spect is both a choice and a count: 0, 1 and 2 select a form, and from 3 on it is the
    // number of points to interpolate between. A negative value prints nothing and leaves the
    // wavelengths as they are.
    const int m = p.Inc_Spect;
    if (m == 0) {
        Out(job, "");
        Out(job, " => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths");
    } else if (m == 1) {
        Out(job, "");
        Out(job, " => Modelling of incident spectrum with exponential of Chebychev polynomials");
        Out(job, "           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
        Out(job, Fmt_F(p.Lambda_min, 20, 5) + Fmt_F(p.Lambda_max, 20, 5) + Fmt_F(p.Lambda_norm, 20, 5));
        Out(job, " -> Chebychev coefficients and refinement codes:  ");
        // Ten rows of six take up slots 41 to 100; the last row, r = 9, starts at 95.
        for (int r = 0; r < 10; ++r) g.Pair(job, 41 + 6 * r, 6);
    } else if (m == 2) {
        READ_LAUE_HISTOGRAM(job, n);
    } else if (m >= 3) {
        // The count is cut to IBACP, and the cut value also picks the last point for Lambda_max
        // below, so the limits cover just the points listed.
        const int rows = std::min(m, IBACP);
        Out(job, "");
        Out(job, "=> Histogram coefficients for interpolating the incident spectrum ");
        Out(job, "    Wavelength       Flux             Code ");
        for (int k = 1; k <= rows; ++k) {
            const std::size_t j = Pattern_Globals::Index(Global_Slot::Laue_Flux(k), n);
            Out(job, Fmt_F(p.Bkg_Pos[std::size_t(k - 1)], 15, 5) + Fmt_F(job.globals.value[j], 15, 5) +
                         Fmt_F(job.globals.code[j], 15, 2));
        }
        p.Lambda_min = p.Bkg_Pos[0];
        p.Lambda_max = p.Bkg_Pos[std::size_t(rows - 1)];
        p.Lambda_norm = (p.Lambda_min + p.Lambda_max) / 2.0f;
    }

    // The two models share slots: 13 to 18 are six coefficients in model 2, but in model 1 they
    // are A to D followed by the first two horizontal terms. Model 1 reaches slot 40, just short
    // of the polynomial spectrum at 41, and the efficiency below uses 1 to 12.
    switch (p.Abs_Model) {
        case 0:
            Out(job, "");
            Out(job, " => No absorption correction (Transmission factor A=1)");
            break;
        case 1:
            Out(job, "!");
            Out(job, " => Coefficients for modelling the absorption correction");
            Out(job, " -> A, B, C, D coefficients (exponential) and codes");
            g.Pair(job, 13, 4);
            Out(job, " -> Absorption Chebychev coefficients for horizontal variable ");
            g.Pair(job, 17, 6);
            g.Pair(job, 23, 6);
            Out(job, " -> Absorption Chebychev coefficients for vertical variable ");
            g.Pair(job, 29, 6);
            g.Pair(job, 35, 6);
            Out(job, " ");
            break;
        case 2:
            Out(job, "");
            Out(job, " =>  Absorption Coefficients for pseudo-spherical correction ");
            g.Pair(job, 13, 6);
            break;
        default:
            break;
    }

    if (p.Det_Eff == 0) {
        Out(job, "");
        Out(job, " => No Efficiency correction (just use 1/cos(Nu))");
    } else if (p.Det_Eff == 1) {
        Out(job, "");
        Out(job, " => Detector Efficiency correction coefficients and codes");
        // The note on the first coefficient is added only for these two Job values; the twelve
        // coefficients are printed either way.
        if (p.Job == 0 || p.Job == 2)
            Out(job, " -> The First coefficient is the synchrotron polarisation: rho ");
        g.Pair(job, 1, 6);
        g.Pair(job, 7, 6);
    }
}

}  // namespace Korvel
