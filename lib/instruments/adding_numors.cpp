// Numors added into one diffraction pattern: VR2 and VR0 summed cell by
// cell, VR5 and VR1 resampled by cubic splines onto one 2theta grid.
#include <algorithm>
#include <cmath>

#include "instruments/numor_support.hpp"
#include "math/interpolation.hpp"
#include "math/sorting.hpp"
#include "math/string_utilities.hpp"
#include "math/threads.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Cut_Trim;
using Detail::Report;
using Detail::Six_Digits;
using LTCX_Diffraction_Patterns::Allocate_Diffraction_Pattern;
using LTCX_Diffraction_Patterns::Pattern_Title_Length;

namespace {

// A grid is refused beyond this many points.
constexpr long long Max_Grid_Points = 1LL << 24;

// The active positions (from 0) among the first n; false with a message
// when there are none.
bool Active_Positions(int n, std::span<const bool> active, std::vector<int>& pos) {
    // Leaves pos in ascending list order and, when it returns true, not empty, so callers may take
    // front() and back() without a test.
    pos.clear();
    if (n < 1) return Report(" Number of Numors in the List was zero!");
    // Numors beyond the end of the flags count as inactive: with n = 5 and three flags only the
    // first three are looked at.
    n = std::min<int>(n, int(active.size()));
    for (int i = 0; i < n; ++i)
        if (active[std::size_t(i)]) pos.push_back(i);
    if (pos.empty()) return Report(" Number of active Numors in the List was zero!");
    return true;
}

std::string Pattern_Title(const Powder_Numor& num) {
    return Cut_Trim(num.Title + ", Instr: " + num.Instrument + ", Header:" + num.Header, Pattern_Title_Length);
}

// Fills just the descriptive fields; instrument, monitor, time and the x range are left to the
// callers, which take them from different sources.
void Header_From(const Powder_Numor& num, Diffraction_Pattern& pat) {
    pat.title = Pattern_Title(num);
    pat.kind = "neutrons_cw";
    pat.scattering_variable = "2theta";
    pat.temp_setpoint = num.Conditions[0];
    pat.temp_sample = num.Conditions[2];
    pat.conversion[0] = num.Wave;
}

void Y_Range(Diffraction_Pattern& pat) {
    // minmax_element on an empty range returns the end, which must not be dereferenced.
    if (pat.y.empty()) return;
    const auto [lo, hi] = std::minmax_element(pat.y.begin(), pat.y.end());
    pat.y_min = *lo;
    pat.y_max = *hi;
}

// Averages of the contributions at each point; an empty point has Y 0,
// variance 1 and status 0.
void Close_Points(Diffraction_Pattern& pat, const std::vector<int>& count) {
    // Turns the sums left by Sweep into means in place, so it may run only once per pattern.
    for (int p = 0; p < pat.npts; ++p) {
        const auto q = std::size_t(p);
        const int c = count[q];
        pat.n_summed[q] = c;
        if (c >= 1) {
            pat.y[q] /= float(c);
            // sigma holds a variance, and that of a mean of c values is the sum divided by c
            // squared. Two contributions 10 and 14 with variances 10 and 14 give y = 12 and 24 / 4
            // = 6. The absolute value is there because a spline can dip below zero and bring in a
            // negative term.
            pat.sigma[q] = std::fabs(pat.sigma[q]) / float(c * c);
            pat.status[q] = 1;
        } else {
            pat.y[q] = 0;
            pat.sigma[q] = 1.0f;
            pat.status[q] = 0;
        }
    }
    // Empty points take part with their Y of 0, so a gap in the grid can set y_min.
    Y_Range(pat);
}

// One spline over a table of x ascending: its points and the grid points
// it covers.
struct Spline_Piece {
    // These are views into tables owned by the adder, which must stay alive and keep their size
    // until the sweep is over. For VR5, xa holds the usable cells only while cells holds all 64;
    // for VR1 both are the same table.
    std::span<const float> xa, ya, y2, cells;  // cells: the full angle table
    int n = 0;
    float weight = 1;          // w of the variance, before the efficiency
    int bank = 0;              // VR5 bank, VR1 detector (from 1)
    // The initial values cover nothing: a piece adds to the grid only after Cover has run on it.
    int p0 = 0, p1 = -1;       // covered grid points, from 0
};

// The grid points [p0, p1] between lo and hi.
void Cover(Spline_Piece& s, float xmin, float step, int npts) {
    // Division gives a first estimate, widened by a point on each side against rounding. The loops
    // then trim it with the same expression for x that Sweep uses, so the spline is not evaluated
    // outside its table. When no grid point falls inside, p0 ends above p1 and Sweep skips the
    // piece.
    const float lo = s.xa[0], hi = s.xa[std::size_t(s.n - 1)];
    // With xmin 10, step 0.125 and a table from 10.3 to 11, the estimate is 1 to 9; trimming
    // leaves 3 (10.375) to 8 (11.0).
    int p0 = std::max(0, int(std::floor((lo - xmin) / step)) - 1);
    int p1 = std::min(npts - 1, int(std::ceil((hi - xmin) / step)) + 1);
    while (p0 <= p1 && xmin + float(p0) * step < lo) ++p0;
    while (p1 >= p0 && xmin + float(p1) * step > hi) --p1;
    s.p0 = p0;
    s.p1 = p1;
}

// The spline of a piece at x in its interval klo..klo+1 (from 1), as
// Splint gives it.
inline float Spline_Value(const Spline_Piece& s, int klo, float x) {
    // Cubic interpolation from the values and second derivatives at both ends of the interval. At
    // a knot one of a and b is 1 and the other 0, the cubic terms vanish and the tabulated value
    // comes back. The interval must have a width, as h divides.
    const std::size_t l = std::size_t(klo - 1), u = std::size_t(klo);
    const float h = s.xa[u] - s.xa[l];
    const float a = (s.xa[u] - x) / h;
    const float b = (x - s.xa[l]) / h;
    return a * s.ya[l] + b * s.ya[u] + ((a * a * a - a) * s.y2[l] + (b * b * b - b) * s.y2[u]) * (h * h) / 6.0f;
}

// Sums every piece over the grid in piece order, each thread over its own
// slice of points, so the sums do not depend on the thread count.
template <class Usable, class Weight>
void Sweep(const std::vector<Spline_Piece>& pieces, Diffraction_Pattern& pat, std::vector<int>& count, float xmin,
           float step, Usable usable, Weight weight) {
    const int npts = pat.npts;
    // The number of slices depends on the grid alone, not on the threads. 1000 points make 15
    // slices, the first covering 0 to 65 and the next starting at 66; each point belongs to one
    // slice, so no two threads write the same sum.
    const int slices = std::max(1, std::min(64, npts / 64));
    const long long work = (long long)npts * (long long)pieces.size();
#pragma omp parallel for schedule(static) if (long(work) * 10 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(work) * 10))
    for (int sl = 0; sl < slices; ++sl) {
        const int a = int((long long)npts * sl / slices), b = int((long long)npts * (sl + 1) / slices) - 1;
        for (const Spline_Piece& s : pieces) {
            const int lo = std::max(a, s.p0), hi = std::min(b, s.p1);
            // The points ascend: the spline's interval and the cell that
            // Locate_R would find are walked forward, not searched for.
            const int nc = int(s.cells.size());
            // Both walkers count from 1 and start afresh for each piece in each slice; inside a
            // slice they only move forward.
            int klo = 1, c = 1;
            for (int p = lo; p <= hi; ++p) {
                const float x = xmin + float(p) * step;
                int cell;
                // Picks the cell whose calibration applies to x: the lower neighbour, or the end
                // cell when x is at or beyond an end. For cells at 10, 10.125 and 10.25, x = 10.2
                // gives cell 2, while x = 10.125 still gives cell 1.
                if (x <= s.cells[0]) {
                    cell = 1;
                } else if (x >= s.cells[std::size_t(nc - 1)]) {
                    cell = nc;
                } else {
                    while (c < nc - 1 && s.cells[std::size_t(c)] < x) ++c;
                    cell = c;
                }
                // The spline runs across the gap of an unusable cell, so without this test the
                // grid points there would receive interpolated values. klo is not advanced for a
                // skipped point; the loop below catches up at the next usable one.
                if (!usable(s, cell)) continue;
                while (klo < s.n - 1 && !(s.xa[std::size_t(klo)] > x)) ++klo;
                const float v = Spline_Value(s, klo, x);
                const auto q = std::size_t(p);
                ++count[q];
                pat.y[q] += v;
                // The weight is asked for only after usable has accepted the cell, which lets a
                // weight divide by the efficiency without its own zero test.
                pat.sigma[q] += weight(s, cell) * v;
            }
        }
    }
}

// The grid of a spline adder: its header from the first active numor, the
// points, then every piece swept over it and the points averaged.
struct Grid {
    // Callers fill this by position, and first points into their list of numors.
    const Powder_Numor* first;
    float norm, time, xmin, xmax, step;
    const char* instrument;
};

// The order matters: the arrays are sized first, Cover gives each piece its grid points, Sweep
// adds to y, sigma and count, and Close_Points averages last. Callers compare npts with
// Max_Grid_Points beforehand, so the cast to int loses nothing.
template <class Usable, class Weight>
void Fill_Grid(const Grid& g, long long npts, std::vector<Spline_Piece>& pieces, Diffraction_Pattern& pat,
               Usable usable, Weight weight) {
    Allocate_Diffraction_Pattern(pat, int(npts));
    Header_From(*g.first, pat);
    pat.monitor = g.norm;
    pat.count_time = g.time;
    pat.instrument = g.instrument;
    pat.x_min = g.xmin;
    pat.x_max = g.xmax;
    pat.step = g.step;
    // Each x is computed from its index, not by repeated addition, so rounding does not pile up
    // and the values equal those used in Cover and Sweep.
    for (int p = 0; p < pat.npts; ++p) pat.x[std::size_t(p)] = g.xmin + float(p) * g.step;
    for (Spline_Piece& s : pieces) Cover(s, g.xmin, g.step, pat.npts);
    std::vector<int> count(std::size_t(pat.npts), 0);
    Sweep(pieces, pat, count, g.xmin, g.step, usable, weight);
    Close_Points(pat, count);
}

// The common start of the adders: the pattern emptied, the error state
// cleared and the active positions collected.
bool Start_Adder(std::span<const Powder_Numor> num, int& n, std::span<const bool> active, Diffraction_Pattern& pat,
                 std::vector<int>& pos) {
    // Emptied before any check, so a refused call leaves an empty pattern and not the previous
    // one. n is a reference: the caller goes on with the value limited to the size of the list.
    pat = Diffraction_Pattern{};
    Init_Err_InstrmData();
    n = std::min<int>(n, int(num.size()));
    return Active_Positions(n, active, pos);
}

// Strict on purpose: two equal angles would give a spline interval of zero width, and a NaN fails
// the comparison too. Tables with fewer than two entries pass, so the length has to be tested
// separately.
bool Ascending(std::span<const float> x) {
    for (std::size_t i = 1; i < x.size(); ++i)
        if (!(x[i] > x[i - 1])) return false;
    return true;
}

}  // namespace

// The instrument of the first active numor alone chooses the route. VR2 and VR0 are summed and
// then converted, whereas VR1 and VR5 go to their spline adders. bank matters for VR5 only, and
// the position and order flags of the calibration for VR2 and VR0 only.
void Adding_Numors_DiffPattern(std::span<const Powder_Numor> num, int n, std::span<const bool> active,
                               Diffraction_Pattern& pat, std::optional<float> vnorm, std::optional<int> bank,
                               const Numor_Calibration& calibration) {
    const auto [cal, cal_positions, cal_order] = calibration;
    std::vector<int> pos;
    if (!Start_Adder(num, n, active, pat, pos)) return;
    const Powder_Numor& first = num[std::size_t(pos.front())];
    // Reduces the name to its first four characters, left-adjusted, trimmed and in upper case: "
    // vr5b" becomes "VR5", but "VR5B" keeps its fourth letter and matches no branch.
    std::string word = first.Instrument.substr(0, std::min<std::size_t>(4, first.Instrument.size()));
    word.resize(4, ' ');
    LTCX_Text::Adjust_Left(word);
    word = std::string(LTCX_Text::Trimmed(LTCX_String_Utilities::U_Case(word)));
    if (word.empty())
        return void(Report(" The Instrument name for the first active numor was empty! (numor " + Six_Digits(first.Numor) + ")"));
    if (word == "VR2" || word == "VR0") {
        // In the conversion, measured positions take precedence: the order flag is passed on only
        // when no positions are asked for, and without a calibration both are off.
        Powder_Numor sum;
        Sum_Powder_Numors(num, n, active, sum, cal);
        // A failed summation keeps its message: nothing to convert.
        if (!ERR_InstrmData)
            Powder_Numor_To_DiffPattern(sum, pat, vnorm, {cal, cal && cal_positions, cal && !cal_positions && cal_order});
    } else if (word == "VR1") {
        ADDING_NUMORS_VR1_DIFFPATTERN(num, n, active, pat, vnorm, cal);
    } else if (word == "VR5") {
        ADDING_NUMORS_VR5_DIFFPATTERN(num, n, active, pat, vnorm, bank, cal);
    } else {
        Report(" Numors of the instrument " + word + " cannot be added into a pattern (numor " + Six_Digits(first.Numor) + ")");
    }
    // Names the first and last active numor in list order, without showing those skipped in
    // between. This is reached even when the branch above reported an error, so success has to be
    // read from the error state and not from the title.
    const std::string suffix = " Numors added from " + LTCX_Format::Fmt_I(first.Numor, 7) + " to " +
                               LTCX_Format::Fmt_I(num[std::size_t(pos.back())].Numor, 7);
    pat.title = Cut_Trim(std::string(LTCX_Text::Trimmed(pat.title)) + " " + std::string(LTCX_Text::Trimmed(suffix)),
                         Pattern_Title_Length);
}

// Adds counts cell by cell with no resampling, which is meaningful only if the numors share
// wavelength, initial angle and cells. All of this is checked before the first count is added, so
// a refusal leaves sum in its initial state.
void Sum_Powder_Numors(std::span<const Powder_Numor> num, int n, std::span<const bool> active, Powder_Numor& sum,
                       const Calibration_Detector_Type* cal) {
    sum = Powder_Numor{};
    Init_Err_InstrmData();
    Init_Powder_Numor(sum);
    n = std::min<int>(n, int(num.size()));
    std::vector<int> pos;
    if (!Active_Positions(n, active, pos)) return;
    const Powder_Numor& ref = num[std::size_t(pos.front())];
    // Each numor is compared with the first active one, not with its neighbours. Against a
    // reference of 1.50, a wavelength of 1.45 is accepted and 1.65 refused. The initial angles are
    // treated the same way below.
    for (int i : pos)
        if (std::fabs(ref.Wave - num[std::size_t(i)].Wave) > 0.1f)
            return void(Report("Impossible to add the numors selected. Not all Numors have the same Wavelength! (numor " +
                               Six_Digits(num[std::size_t(i)].Numor) + " against numor " + Six_Digits(ref.Numor) + ")"));
    for (int i : pos)
        if (std::fabs(ref.Scans[0] - num[std::size_t(i)].Scans[0]) > 0.1f)
            return void(Report("Impossible to add the numors selected. Not all Numors have the same initial Angle! (numor " +
                               Six_Digits(num[std::size_t(i)].Numor) + " against numor " + Six_Digits(ref.Numor) + ")"));
    const int cells = ref.N_Pixels;
    for (int i : pos) {
        const Powder_Numor& r = num[std::size_t(i)];
        if (r.N_Pixels != cells || r.Counts.rows < cells || r.Counts.cols < 1)
            return void(Report("Impossible to add the numors selected. Numor " + Six_Digits(r.Numor) +
                               " has not the cells of numor " + Six_Digits(ref.Numor)));
    }
    if (cal && (cal->Num_Det < cells || cal->Num_Points < 1))
        return void(Report("Impossible to add the numors selected. The calibration has fewer cells than the numors"));
    // The copy supplies title, conditions and scans. Its counts are replaced because the loop
    // below adds the first numor again; the += relies on Allocate leaving zeros.
    sum = ref;
    sum.Counts.Allocate(ref.N_Pixels, ref.N_Frames);
    // Summed in double since a float no longer resolves single counts above 16777216.
    double monitor = 0, time = 0;
    // A VR0 record holds the factor of each cell, the others its efficiency;
    // inactive cells add nothing.
    const bool factor = cal && LTCX_Text::Trimmed(cal->Name) == "VR0";
    for (int i : pos) {
        const Powder_Numor& r = num[std::size_t(i)];
        monitor += r.Monitor;
        time += r.Time;
        for (int k = 1; k <= cells; ++k) {
            float v = r.Counts(k, 1);
            if (cal) {
                if (!cal->Is_Active(1, k)) continue;
                const float e = cal->Effic(1, k);
                // With a stored value of 0.5, 100 counts become 50 when it is a factor and 200
                // when it is an efficiency. An efficiency of zero cannot divide, so that cell is
                // skipped.
                if (factor) v *= e;
                else if (e != 0) v /= e;
                else continue;
            }
            sum.Counts(k, 1) += v;
        }
    }
    sum.Monitor = float(monitor);
    sum.Time = float(time);
}

// Makes one point of each cell, without interpolation. Unlike the adders it does not clear the
// error state, so a message from an earlier step survives this call.
void Powder_Numor_To_DiffPattern(const Powder_Numor& sum, Diffraction_Pattern& pat, std::optional<float> vnorm,
                                 const Numor_Calibration& calibration) {
    const auto [cal, cal_positions, cal_order] = calibration;
    pat = Diffraction_Pattern{};
    const int n = sum.N_Pixels;
    if (n < 1 || sum.Counts.rows < n || sum.Counts.cols < 1) {
        Allocate_Diffraction_Pattern(pat, 0);
        return void(Report(" The numors to convert have no counts"));
    }
    // Either flag brings in the cell order, because the positions are looked up by cell number as
    // well.
    const bool ordered = cal && (cal_positions || cal_order);
    if (ordered && (int(cal->Cell_Order.size()) < n || int(cal->Positions.size()) < n))
        return void(Report(" The calibration has fewer cells than the numors"));
    Allocate_Diffraction_Pattern(pat, n);
    const float x0 = sum.Scans[0], dx = sum.Scans[1];
    for (int i = 1; i <= n; ++i) {
        const auto q = std::size_t(i - 1);
        // Cell_Order counts from 1 and its entries must lie in 1 to n, since they index the counts
        // directly. If its first entry is 3, the first point takes the counts of cell 3 and, with
        // positions, the angle x0 + Positions[2]. With the order alone the angles stay evenly
        // spaced.
        const int cell = ordered ? cal->Cell_Order[q] : i;
        pat.x[q] = cal && cal_positions ? x0 + cal->Positions[std::size_t(cell - 1)] : x0 + float(i - 1) * dx;
        pat.y[q] = sum.Counts(cell, 1);
        // The variance of a counted number is taken as the number itself, as for Poisson
        // statistics.
        pat.sigma[q] = pat.y[q];
        pat.status[q] = 1;
        pat.n_summed[q] = 1;
    }
    Header_From(sum, pat);
    pat.instrument = Cut_Trim(sum.Instrument, 20);
    pat.monitor = sum.Monitor;
    pat.count_time = sum.Time;
    pat.x_min = x0;
    pat.x_max = pat.x[std::size_t(n - 1)];
    pat.npts = n;
    pat.step = dx;
    pat.norm_monitor = sum.Monitor;
    // The sign selects the reference: a negative value normalises to that counting time, any other
    // to that monitor. For -60 and a time of 120, f is 0.5, so 400 counts become 200 and their
    // variance goes from 400 to 100.
    if (vnorm) {
        float f = 0;
        if (*vnorm < 0) {
            f = sum.Time != 0 ? std::fabs(*vnorm) / sum.Time : 0.0f;
            pat.norm_monitor = sum.Monitor * f;
        } else {
            f = sum.Monitor != 0 ? *vnorm / sum.Monitor : 0.0f;
            pat.norm_monitor = *vnorm;
        }
        // f is 0 in this case: the message is reported, but the pattern is still completed, with
        // all its counts and variances at zero.
        if ((*vnorm < 0 ? sum.Time : sum.Monitor) == 0)
            Report(*vnorm < 0 ? " The numors have no counting time to normalise to"
                              : " The numors have no monitor counts to normalise to");
        for (int i = 0; i < n; ++i) {
            pat.y[std::size_t(i)] *= f;
            pat.sigma[std::size_t(i)] *= f * f;
        }
    }
    // Has to follow the normalisation, or the limits would belong to the unscaled counts.
    Y_Range(pat);
}

// Works in three passes: angles and normalised counts for every cell, packing of the usable cells
// with one spline per bank and numor, then the sum of all splines on a common grid. vnorm is a
// monitor value here; without it the monitor of the first active numor is used.
void ADDING_NUMORS_VR5_DIFFPATTERN(std::span<const Powder_Numor> num, int n, std::span<const bool> active,
                                   Diffraction_Pattern& pat, std::optional<float> vnorm, std::optional<int> bank,
                                   const Calibration_Detector_Type* cal) {
    constexpr int NC = 64, NB = 9;
    std::vector<int> pos;
    if (!Start_Adder(num, n, active, pat, pos)) return;
    const int nact = int(pos.size());
    for (int i : pos) {
        const Powder_Numor& r = num[std::size_t(i)];
        if (r.Counts.rows < NC || r.Counts.cols < NB || r.Per_Frame_Values.rows < 3 || r.Per_Frame_Values.cols < 1)
            return void(Report(" Numor " + Six_Digits(r.Numor) + " has not the banks of a VR5 numor"));
        // The monitor divides the counts below; written this way the test refuses NaN along with
        // zero and negative values.
        if (!(r.Monitor > 0)) return void(Report(" Numor " + Six_Digits(r.Numor) + " has no monitor counts"));
    }
    if (cal && (cal->Num_Det < NB || cal->Num_Points < NC || int(cal->Positions.size()) < NB))
        return void(Report(" The calibration has fewer banks or cells than a VR5 numor"));
    float norm = vnorm.value_or(1.0f);
    if (!vnorm) norm = num[std::size_t(pos.front())].Monitor;
    // Values per numor, 576. Cell k of bank b in the j-th active numor (j from 0) lies at j * 576
    // + (b - 1) * 64 + k - 1: for j = 1, b = 3 and k = 5 that is 708.
    const std::size_t slab = std::size_t(NC) * NB;
    std::vector<float> A(slab * std::size_t(nact)), C(A.size()), XX(A.size(), 0.0f), YY(A.size(), 0.0f),
        Y2(A.size(), 0.0f);
    double time = 0;
    for (int i : pos) time += num[std::size_t(i)].Time;
    // A cell is usable when the calibration marks it active with an
    // efficiency to divide by.
    auto usable_cell = [&](int k, int b) { return !cal || (cal->Is_Active(k, b) && cal->Effic(k, b) != 0); };
    // Cell angles and normalised counts, one (numor, bank) slice per
    // iteration, in one parallel loop.
    const int slices = nact * NB;
#pragma omp parallel for schedule(static) if (long(slices) * long(NC) * 10 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(slices) * long(NC) * 10))
    for (int jb = 0; jb < slices; ++jb) {
        // Splits the loop index into numor and bank: jb = 20 is j = 2, bank 3. Each iteration
        // writes its own 64 values, so the threads do not meet.
        const int j = jb / NB, b = jb % NB + 1;
        const Powder_Numor& r = num[std::size_t(pos[std::size_t(j)])];
        const float f = norm / r.Monitor;
        float* a = A.data() + std::size_t(j) * slab + std::size_t(b - 1) * NC;
        float* c = C.data() + std::size_t(j) * slab + std::size_t(b - 1) * NC;
        // Banks start 15 degrees apart but span only 7.875. With a frame angle of 10 and no
        // calibration, bank 3 runs from 40 to 47.875; the gap up to the next bank can be filled
        // only by numors taken at other angles.
        const float start =
            float(b - 1) * 15.0f + r.Per_Frame_Values(3, 1) + (cal ? cal->Positions[std::size_t(b - 1)] : 0.0f);
        for (int k = 1; k <= NC; ++k) {
            a[k - 1] = start + float(k - 1) * 0.125f;
            float g = f;
            // A zero efficiency leaves the plain factor, which avoids the division; such a cell is
            // dropped in the packing anyway.
            if (cal && cal->Effic(k, b) != 0) g /= std::fabs(cal->Effic(k, b));
            c[k - 1] = r.Counts(k, b) * g;
        }
    }
    // Packing of the usable cells and the range they span.
    std::array<int, NB> U{};
    float xmin = 1.0e10f, xmax = -1.0e-10f;
    std::vector<Spline_Piece> pieces;
    pieces.reserve(std::size_t(nact) * NB);
    for (int j = 0; j < nact; ++j)
        for (int b = 1; b <= NB; ++b) {
            const std::size_t o = std::size_t(j) * slab + std::size_t(b - 1) * NC;
            int m = 0;
            // Closes the gaps: if only cell 3 is unusable, cells 1, 2 and 4 land at 0, 1 and 2.
            // The unpacked angles in A are kept because Sweep needs the true cell number to look
            // up the calibration.
            for (int k = 1; k <= NC; ++k) {
                if (!usable_cell(k, b)) continue;
                XX[o + std::size_t(m)] = A[o + std::size_t(k - 1)];
                YY[o + std::size_t(m)] = C[o + std::size_t(k - 1)];
                ++m;
            }
            U[std::size_t(b - 1)] = m;
            // A spline needs two points: a bank with fewer is left out.
            if (m < 2) continue;
            // The range is widened before the bank filter below, so a pattern of one bank still
            // has the grid of all banks, with empty points where that bank did not measure.
            xmin = std::min(xmin, XX[o]);
            xmax = std::max(xmax, XX[o + std::size_t(m - 1)]);
            LTCX_Math_General::Second_Derivative(std::span(XX).subspan(o, std::size_t(m)),
                                                 std::span(YY).subspan(o, std::size_t(m)), m,
                                                 std::span(Y2).subspan(o, std::size_t(m)));
            if (bank && *bank != b) continue;
            Spline_Piece s;
            s.xa = std::span<const float>(XX).subspan(o, std::size_t(m));
            s.ya = std::span<const float>(YY).subspan(o, std::size_t(m));
            s.y2 = std::span<const float>(Y2).subspan(o, std::size_t(m));
            s.cells = std::span<const float>(A).subspan(o, NC);
            s.n = m;
            s.weight = norm / num[std::size_t(pos[std::size_t(j)])].Monitor;
            s.bank = b;
            pieces.push_back(s);
        }
    if (xmin > xmax) return void(Report(" No usable detector cell in the numors to add"));
    // Eight points per degree match the cell spacing of 0.125, plus one for the far end: 10 to
    // 47.875 gives 303 + 1 = 304 points.
    const long long npts = std::llround((double(xmax) - double(xmin)) * 8.0) + 1;
    if (npts > Max_Grid_Points) return void(Report(" The numors to add span too wide a range"));
    const Grid g{&num[std::size_t(pos.front())], norm, float(time), xmin, xmax, 0.125f, "VR5"};
    // The functions run inside the parallel sweep, so they may only read what they capture.
    Fill_Grid(
        g, npts, pieces, pat, [&](const Spline_Piece& s, int cell) { return usable_cell(cell, s.bank); },
        [&](const Spline_Piece& s, int cell) {
            // The weight is the factor that led from counts to the value v, so weight * v is the
            // variance: 100 counts with a weight of 0.5 give v = 50 and 0.5 * 50 = 25, the same as
            // 0.5 squared times 100.
            return cal ? s.weight / std::fabs(cal->Effic(cell, s.bank)) : s.weight;
        });
}

// Here the detectors move through the steps of a scan, so a spline follows one detector over the
// steps of one numor, where VR5 has one over the cells of a bank. The monitor is taken per step,
// and each step must have one.
void ADDING_NUMORS_VR1_DIFFPATTERN(std::span<const Powder_Numor> num, int n, std::span<const bool> active,
                                   Diffraction_Pattern& pat, std::optional<float> vnorm,
                                   const Calibration_Detector_Type* cal) {
    std::vector<int> pos;
    if (!Start_Adder(num, n, active, pat, pos)) return;
    const int nact = int(pos.size());
    const int ndet = num[0].N_Pixels;
    int maxnp = 0;
    for (int i : pos) {
        const Powder_Numor& r = num[std::size_t(i)];
        const int np = r.N_Frames;
        if (ndet < 1 || r.N_Pixels < ndet || np < 1 || r.Counts.rows < ndet || r.Counts.cols < np ||
            r.Per_Frame_Values.rows < 3 || r.Per_Frame_Values.cols < np)
            return void(Report(" Numor " + Six_Digits(r.Numor) + " has not the detectors and steps of the first numor"));
        for (int s = 1; s <= np; ++s)
            if (!(r.Per_Frame_Values(2, s) > 0))
                return void(Report(" Numor " + Six_Digits(r.Numor) + " has no monitor counts at step " +
                                   std::to_string(s)));
        // The longest scan sets the stride of the tables; shorter numors leave a tail that the
        // subspans of length np do not touch.
        maxnp = std::max(maxnp, np);
    }
    if (cal && (cal->Num_Det < ndet || int(cal->Positions.size()) < ndet))
        return void(Report(" The calibration has fewer detectors than the numors"));
    const Powder_Numor& first = num[std::size_t(pos.front())];
    if (first.N_Frames < 2 || first.Per_Frame_Values(3, 1) == first.Per_Frame_Values(3, 2))
        return void(Report(" The first numor to add has no 2theta step"));
    // This single step serves the whole grid and later divides its range, which is why two equal
    // angles were refused above.
    const float step = std::fabs(first.Per_Frame_Values(3, 1) - first.Per_Frame_Values(3, 2));
    const float norm = vnorm.value_or(first.Per_Frame_Values(2, 1));
    const std::size_t slab = std::size_t(maxnp) * std::size_t(ndet);
    std::vector<float> A(slab * std::size_t(nact), 0.0f), C(A.size(), 0.0f), Y2(A.size(), 0.0f);
    // Steps and detectors count from 1, numors from 0. The steps of a detector lie next to each
    // other, so a spline table is a plain subspan: with maxnp = 25, step 3 of detector 2 in the
    // first numor is at 27.
    auto at = [&](int s, int c, int j) { return std::size_t(j) * slab + std::size_t(c - 1) * maxnp + std::size_t(s - 1); };
    auto det_usable = [&](int c) { return !cal || (cal->Is_Active(1, c) && cal->Effic(1, c) != 0); };
    double time = 0;
    for (int j = 0; j < nact; ++j) {
        const Powder_Numor& r = num[std::size_t(pos[std::size_t(j)])];
        time += r.Time;
        const int np = r.N_Frames;
#pragma omp parallel for schedule(static) if (long(np) * ndet * 10 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(np) * ndet * 10))
        for (int s = 1; s <= np; ++s) {
            const float t2 = r.Per_Frame_Values(3, s);
            float a = t2;
            for (int c = 1; c <= ndet; ++c) {
                // The first position shifts every detector; the others add their own offset to it.
                // With positions 0.1 and -6.02 and a step angle of 60, detectors 1 and 2 stand at
                // 60.1 and 54.08. Without a calibration, a is carried from one detector to the
                // next, 60, 54, 48, so this loop must run upwards from 1.
                if (cal) a = c == 1 ? t2 + cal->Positions[0] : t2 + cal->Positions[0] + cal->Positions[std::size_t(c - 1)];
                else if (c > 1) a -= 6.0f;
                A[at(s, c, j)] = a;
                // Counts normalised by the step's monitor (efficiency 1
                // without a calibration).
                const float e = cal && cal->Effic(1, c) != 0 ? cal->Effic(1, c) : 1.0f;
                C[at(s, c, j)] = norm * r.Counts(c, s) / (e * r.Per_Frame_Values(2, s));
            }
        }
    }
    float xmin = 1.0e10f, xmax = -1.0e-10f;
    std::vector<Spline_Piece> pieces;
    for (int j = 0; j < nact; ++j) {
        const int np = num[std::size_t(pos[std::size_t(j)])].N_Frames;
        // Without a calibration the last detector has the lowest angles, so the pieces are stored
        // by rising angle. Sweep adds them in this order, and changing it can alter the rounding
        // of the sums.
        for (int c = ndet; c >= 1; --c) {
            if (!det_usable(c) || np < 2) continue;
            const auto xa = std::span<const float>(A).subspan(at(1, c, j), std::size_t(np));
            // A scan whose angles repeat or fall back cannot carry a spline; it is left out
            // without a message and does not widen the range.
            if (!Ascending(xa)) continue;
            xmin = std::min(xmin, xa.front());
            xmax = std::max(xmax, xa.back());
            LTCX_Math_General::Second_Derivative(xa, std::span<const float>(C).subspan(at(1, c, j), std::size_t(np)), np,
                                                 std::span(Y2).subspan(at(1, c, j), std::size_t(np)));
            Spline_Piece s;
            s.xa = xa;
            s.cells = xa;
            s.ya = std::span<const float>(C).subspan(at(1, c, j), std::size_t(np));
            s.y2 = std::span<const float>(Y2).subspan(at(1, c, j), std::size_t(np));
            s.n = np;
            s.bank = c;
            pieces.push_back(s);
        }
    }
    if (pieces.empty() || xmin > xmax) return void(Report(" No usable detector in the numors to add"));
    // Rounding to the nearest integer absorbs the error of a step such as 0.05 that a float cannot
    // hold exactly: 20 to 32 gives 240 + 1 points.
    const long long npts = std::llround((double(xmax) - double(xmin)) / double(step)) + 1;
    if (npts > Max_Grid_Points) return void(Report(" The numors to add span too wide a range"));
    const Grid g{&first, norm, float(time), xmin, xmax, step, "VR1"};
    // No test per point is needed, since unusable detectors were left out when the pieces were
    // made; the efficiency used below is therefore not zero.
    Fill_Grid(
        g, npts, pieces, pat, [](const Spline_Piece&, int) { return true; },
        [&](const Spline_Piece& s, int) { return cal ? 1.0f / std::fabs(cal->Effic(1, s.bank)) : 1.0f; });
}

}  // namespace LTCX_Vintor_Instrm_Data
