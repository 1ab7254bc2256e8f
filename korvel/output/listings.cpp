// The inverse matrix, correlations, parameter table and array dimensions of
// the run listing.
#include "output/listings.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "codes/param_names.hpp"
#include "state/bounds.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// The table is stored by columns with i running fastest, and i and j count from 1: with extent[0]
// of 100, element (3, 2) lies at 2 + 100 * 1 = 102. Nothing is checked here, so Write_Correlations
// limits its loops through Held.
float Rjac(const Job_State& job, int i, int j) {
    const auto& a = job.work.lsq.RJAC;
    return a.data[std::size_t(i - 1) + a.extent[0] * std::size_t(j - 1)];
}

// Parameter numbers count from 1 while NAMPAR counts from 0, hence i - 1; the fixed width keeps
// what follows the name in line from row to row.
std::string Name(const Job_State& job, int i) {
    return Fixed_Text(job.work.param.NAMPAR(std::size_t(i - 1)), Param_Name_Length);
}

// The parameters the tables hold: never more than the arrays were sized for.
int Held(const Job_State& job, int nparam) {
    // The shortest table decides, since Write_Correlations uses one n for the matrix, the names
    // and the shifts. With 200 matrix rows, 150 names and 180 shifts, n is at most 150.
    const int rows = int(std::min({job.work.lsq.RJAC.extent[0], job.work.param.NAMPAR.size(), job.work.param.VX.size()}));
    return std::clamp(nparam, 0, rows);
}

}  // namespace

// The covariance is divided by the root of the product of the variances: 4, 9 and 3 give 100 * 3 /
// 6 = 50. A negative product is rooted by its size and turns the sign, so -4, 9 and 3 give -50. On
// false `percent` keeps its former value.
bool Correlation_Percent(double cii, double cjj, double cij, int& percent) {
    const double p = cjj * cii;
    if (p == 0.0) return false;
    const double c = 100.0 * (p >= 0.0 ? 1.0 : -1.0) * cij / std::sqrt(std::fabs(p));
    // A NaN or infinite quotient ends here; std::lround has no defined result for such a value.
    if (!std::isfinite(c)) return false;
    percent = int(std::lround(c));
    return true;
}

// `mat` 0 writes nothing, 3 writes the matrix and the pairs, another value the pairs alone. Fewer
// than two parameters leave no pair to compare, and then the matrix is not written either.
void Write_Correlations(std::ostream& out, const Job_State& job, int nparam, int mat) {
    const int n = Held(job, nparam);
    if (n < 2 || mat == 0) return;
    if (mat == 3) {
        out << "\n ==> Inverse of the LSQ matrix and final list of shifts:\n\n";
        // Column numbers, 50 to a line, every line indented by four blanks.
        std::string line;
        // The widths match the rows below, four for the row number and 11 for an element, so that
        // in the first line number j stands over column j.
        for (int j = 1; j <= n; ++j) {
            if (line.empty()) line = "    ";
            line += Fmt_I(j, 11);
            if (j % 50 == 0 || j == n) {
                out << line << '\n';
                line.clear();
            }
        }
        // One line per row whatever n: the row holds i, the n elements and the shift.
        for (int i = 1; i <= n; ++i) {
            line = Fmt_I(i, 4);
            for (int j = 1; j <= n; ++j) line += Fmt_G(Rjac(job, i, j), 11, 3);
            line += Fmt_G(job.work.param.VX(std::size_t(i - 1)), 14, 3);
            out << line << '\n';
        }
    }
    out << "\n\n => Parameters with Correlation greater that 50% ==>\n";
    // The matrix is taken as symmetric: just the half above the diagonal is read, so a pair comes
    // once, 6 pairs for n = 4.
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            int k = 0;
            // The limit below is applied to the rounded figure: 50.4 becomes 50 and is left out,
            // 50.5 becomes 51 and is listed.
            if (!Correlation_Percent(Rjac(job, i, i), Rjac(job, j, j), Rjac(job, i, j), k)) continue;
            // Anticorrelated pairs matter as much as correlated ones.
            if (std::abs(k) <= 50) continue;
            out << " -> Correlation of parameter: " << Name(job, i) << "      with: " << Name(job, j) << "  -> "
                << Fmt_I(k, 4) << "%\n";
        }
}

void WRITE_CORRELATIONS(Job_State& job) {
    Write_Correlations(job.run.Out(7), job, job.codes.NUM_LSQ_PARAMS, job.kvc.Mat);
}

void Write_Parameter_Listing(std::ostream& out, const Job_State& job, int nparam, int cry) {
    const bool annealing = cry == 3;
    // 87 and 65 are the lengths of the two titles with their leading blank; a changed title needs
    // its number changed too.
    const std::string dashes(annealing ? 87 : 65, '-');
    out << "\n     " << dashes << '\n'
        << "     "
        << (annealing ? " SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"
                      : " SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:")
        << '\n'
        << "     " << dashes << "\n\n";
    // VALX and SVALX are read at i itself, so element 0 is not printed and a table of 101 holds
    // 100 parameters, while NAMPAR is read at i - 1.
    const std::size_t values = std::min(job.work.param.VALX.size(), job.work.param.SVALX.size());
    // The test for an empty table comes before the subtraction, as 0 - 1 in an unsigned type would
    // wrap to a huge count.
    const int n = std::clamp(nparam, 0, int(std::min(job.work.param.NAMPAR.size(), values > 0 ? values - 1 : 0)));
    for (int i = 1; i <= n; ++i)
        out << "      ->  Parameter number " << Fmt_I(i, 4) << " : " << Name(job, i)
            << Fmt_G(job.work.param.VALX(std::size_t(i)), 18, 8) << "( +/-"
            << Fmt_G(job.work.param.SVALX(std::size_t(i)), 18, 8) << " )\n";
}

void WRITE_PARAMETER_LISTING(Job_State& job) {
    Write_Parameter_Listing(job.run.Out(7), job, job.codes.NUM_LSQ_PARAMS, job.kvc.Cry);
}

namespace {

struct Dimension_Row {
    const char* label;
    int value;
    const char* text;
};

// The rows print in this order, and the blanks inside the labels and texts do the alignment, since
// Put_Row pads just the number.
const Dimension_Row Fixed_Limits[] = {
    {"    NPATT   = ", NPATT, " Max.num. of powder diffraction patterns                    "},
    {"    NATS    = ", NATS, " Max.num. of atoms (all kind) in asymmetric unit            "},
    {"    MPAR    = ", MPAR, " Max.num. of non atomic parameters/phase                    "},
    {"    IEXCL   = ", IEXCL, " Max.num. of excluded regions                               "},
    {"    IBACP   = ", IBACP, " Max.num. of background points for interpolation            "},
    {"    NPHT    = ", NPHT, " Max.num. of phases                                         "},
    {"    NMAGM   = ", NMAGM, " Max.num. of rotation-matrices sets for magnetic structure  "},
    {"    NBASIS  = ", NBASIS, " Max.num. of basis functions associated to a single atom    "},
    {"    NIREPS  = ", NIREPS, " Max.num. of irreducible representations to be combined     "},
    {"    N_EQ    = ", N_EQ, " Max.num. of user-supplied symmetry operators/propagation vectors"},
    {"    NGL     = ", NGL, " Max.num. of global parameters/diffraction pattern          "},
    {"    N_LINC  = ", N_LINC, " Max.num. of global linear restraints                        "},
    {"    NAT_P   = ", NAT_P, " Max.num. of atomic parameters per atom                     "},
    {"    NCONST  = ", NCONST, " Max.num. of slack constraints per phase                    "},
    {"    N_SPE   = ", N_SPE, " Max.num. of different chemical species                     "},
    {"    N_FORM  = ", N_FORM, " Max.num. of scattering factor values in a table            "},
    {"    NPR     = ", NPR, " Max.num. of points defining a numerical profile            "},
    {"    INPR    = ", INPR, " Max.num. of different numerical peak shapes                "},
    {"    NPRC    = ", NPRC, " Max.num. of terms in the table for correcting intensities  "},
    {"    NSOL    = ", NSOL, " Max.num. of solutions to be stored in Montecarlo searchs   "},
};
// A row added or removed must be matched here, or the build stops.
static_assert(std::size(Fixed_Limits) == 20);

void Put_Row(std::ostream& out, const char* label, int value, const char* text) {
    out << label << Fmt_I(value, 8) << text << '\n';
}

}  // namespace

void Write_Array_Dimensions(std::ostream& out, const Run_Dimensions& dims, std::int64_t total_bytes) {
    const std::string d66 = " " + std::string(66, '-'), d58 = " " + std::string(58, '-');
    // The total is written in full: a large run must not print asterisks.
    const int width = std::max<int>(9, int(std::to_string(total_bytes).size()));
    out << '\n'
        << d66 << '\n'
        << " => Number of bytes for floating point variables:" << Fmt_I(4, 2) << '\n'
        << " => Dimensions of dynamic allocated arrays in this run of Korvel:\n"
        << d66 << "\n\n"
        << " => Total approximate array memory (dynamic + static): " << Fmt_I(total_bytes, width) << " bytes\n\n";
    Put_Row(out, "    MaxPOINT= ", dims.MaxPOINT, " Max.num. of points(+int. Inten.)/diffraction pattern       ");
    Put_Row(out, "    MaxREFLT= ", dims.MaxREFLX, " Max.num. of reflections/diffraction pattern               ");
    Put_Row(out, "    MaxPARAM= ", dims.MaxPARAM, " Max.num. of refinable parameters                          ");
    Put_Row(out, "    MaxOVERL= ", dims.MaxOVERL, " Max.num. of overlapping reflections                       ");
    out << '\n'
        << d58 << '\n'
        << " => Number of bytes for floating point arrays:" << Fmt_I(4, 2) << '\n'
        << " => Dimensions of fixed arrays in this release of Korvel:\n"
        << d58 << "\n\n";
    for (const auto& r : Fixed_Limits) Put_Row(out, r.label, r.value, r.text);
}

void WRITE_ARRAY_DIMENSIONS(Job_State& job) {
    // The dimensions and the byte total are read as they stand, so they must be settled before
    // this is called.
    Write_Array_Dimensions(job.run.Out(7), job.dims, job.run.ARRAY_MEMORY);
}

}  // namespace Korvel
