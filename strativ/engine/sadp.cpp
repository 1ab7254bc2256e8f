// The selected-area diffraction pattern of a reciprocal-lattice plane that
// holds c*: every step of l of every rod of the plane integrated (rods in
// parallel), scaled to the brightest peaks, and written as a raw image of
// 256 x 256 big-endian 16-bit pixels. No file is written when the
// calculation fails.
#include <omp.h>

#include <cmath>
#include <ostream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/threads.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

// Integrates a reciprocal plane on a grid of rods and l steps and turns it into a grey-scale
// image. CALC_SADP runs GETSAD first and WRTSAD after it, because WRTSAD reads what GETSAD leaves
// behind: the spectrum, its rows per rod, the scale, the adjusted l_upper and the last rod index.
// Rods are computed in parallel, each thread with its own Point_Work and text buffer, and their
// messages are printed afterwards in rod order.
constexpr int Sad_Max_Pixel = 32767;
// The row counts 128 and 256 in GETSAD and the centre column 128 in WRTSAD belong to this size and
// must change with it.
constexpr int Image_Size = 256;

// (h, k) of row index i of the plane.
std::array<int, 2> Plane_Rod(int plane, int i) {
    // Rod 0 is (0, 0) in every plane. The default case is plane 4, as GETSAD rejects other
    // numbers.
    switch (plane) {
        case 1: return {i, 0};
        case 2: return {0, i};
        case 3: return {i, i};
        default: return {i, -i};
    }
}

// 1/d^2 of the plane's rod 1 at l = 0.
double Plane_A(const STACK_MODEL& m, int plane) {
    // Must describe the same rod as Plane_Rod(plane, 1): for (1, -1) the mixed term changes sign.
    // Rod i then lies at i^2 times this value.
    switch (plane) {
        case 1: return m.recip_a2;
        case 2: return m.recip_b2;
        case 3: return m.recip_a2 + m.recip_b2 + m.recip_ab_cos;
        default: return m.recip_a2 + m.recip_b2 - m.recip_ab_cos;
    }
}

}  // namespace

// Changes job.calc.l_upper as well as hk_limit: the limit may be cut to the reachable range and
// then loses half a step, and WRTSAD relies on the final value.
bool GETSAD(Strativ_Job& job, int& hk_limit, std::string_view input_file) {
    const STACK_MODEL& m = job.model;
    Calc_Settings& c = job.calc;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    const int plane = c.i_plane;
    if (plane < 1 || plane > 4) {
        out << " ERROR: Illegal view value in GETSAD" << Fmt_I(plane, 3) << '\n';
        return false;
    }
    const double q_top = m.recip_c2 * c.l_upper * c.l_upper;
    // Written as a negated comparison so that a NaN is rejected along with zero.
    if (!(q_top > 0.0)) {
        out << " ERROR: Illegal value in GETSAD: 1/d**2 = " << Fmt_G(q_top, 12, 5) << '\n';
        return false;
    }
    // The largest 1/d^2 that can diffract: 1/d = 2 sin(theta) / lambda with sin(theta) = 1.
    const double limit = 4.0 / (m.lambda * m.lambda);
    if (q_top > limit) {
        out << " Upper bound exceeds 180 degrees!\n";
        c.l_upper = 2.0 / (m.lambda * std::sqrt(m.recip_c2)) - 1.0e-10;
        out << " Upper bound reduced to " << Fmt_G(c.l_upper, 12, 5) << '\n';
    }
    const double A = Plane_A(m, plane);
    // Rods are kept as far out as l reaches in the same reciprocal length. With recip_c2 / A = 4
    // and l_upper = 5 the last rod index is 10.
    hk_limit = A > 0.0 ? int(std::sqrt(m.recip_c2 / A) * c.l_upper) : 0;
    const double dl = c.l_upper / 128.0;
    // Shifting by half a step centres the steps on multiples of dl. For l_upper = 1.28, dl is 0.01
    // and l_upper becomes 1.275; a mirrored rod starts at -0.005 and takes 128 steps, a full one
    // starts at -1.275 and takes 255 behind its leading zero.
    c.l_upper -= 0.5 * dl;
    const bool mirror = e.l_mirror_symmetric;
    const int rows = mirror ? 128 : 256;
    const double l_start = mirror ? -0.5 * dl : -c.l_upper;
    if (double(hk_limit + 1) * rows > Max_Spectrum) hk_limit = Max_Spectrum / rows - 1;
    e.sad_rows = rows;
    // l_upper is now 127.5 steps, so this comes to 6 and every sixth step is printed.
    const int n_print = std::max(1, int(std::lround(c.l_upper / (20.0 * dl))));
    // Counted in double before it becomes an int: an l range the steps do
    // not resolve gives no count of a rod.
    const double steps = (c.l_upper - 1.0e-10 - l_start) / dl + 1.0;
    const int lead = mirror ? 0 : 1;  // the zero value in front of every rod
    if (!(steps >= 1.0 && steps < double(rows + 1))) {
        out << " ERROR in GETSAD: the upper l of " << Fmt_G(c.l_upper, 12, 5) << " gives no steps of l\n";
        return false;
    }
    const int n_l = int(steps);
    if (lead + n_l > rows) {
        out << " ERROR in GETSAD: spectrum array overflow at h = " << Fmt_I(0, 3) << ", k = " << Fmt_I(0, 3)
            << ", l = " << Fmt_F(l_start, 10, 5) << '\n';
        return false;
    }
    const std::string_view name = LTCX_Text::Trimmed(input_file);  // whole, blanks and all

    const int n_rods = hk_limit + 1;
    e.raw_spectrum.assign(std::size_t(std::max(Max_Spectrum, n_rods * rows)), 0.0);
    std::vector<std::string> messages(static_cast<std::size_t>(n_rods));
    // Held as char because vector<bool> packs its flags into shared words, which threads could not
    // write independently.
    std::vector<char> rod_ok(static_cast<std::size_t>(n_rods), 1);
    std::vector<int> rod_origin(static_cast<std::size_t>(n_rods), 0);
    const long work = long(n_rods) * rows * 20000L;
    const int threads = work >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work) : 1;
    std::vector<std::unique_ptr<Point_Work>> works(static_cast<std::size_t>(threads));
    for (auto& w : works) w = std::make_unique<Point_Work>();
#pragma omp parallel num_threads(threads) if (threads > 1 && n_rods > 1)
    {
        Point_Work& w = *works[std::size_t(omp_get_thread_num())];
        std::ostringstream text;
        w.out = &text;
#pragma omp for schedule(dynamic, 1)
        // Rods are handed out one by one since the adaptive integration makes their cost uneven. A
        // failure can only set a flag here, as a return may not leave a parallel region.
        for (int i = 0; i < n_rods; ++i) {
            text.str(std::string());
            const auto [h, k] = Plane_Rod(plane, i);
            text << " h = " << Fmt_I(h, 3) << " k = " << Fmt_I(k, 3) << "          '" << name << "'\n";
            // These depend on h and k alone, so once per rod is enough, but they must come before
            // AGLQ16.
            INPLANE_ATOM_PHASES(job, w, h, k);
            INPLANE_TRANS_MATRIX(job, w, h, k);
            double* rod = e.raw_spectrum.data() + std::size_t(i) * std::size_t(rows);
            for (int j = 0; j < n_l; ++j) {
                const double l = l_start + j * dl, l_high = l + dl;
                const int at = lead + j;  // value index in the rod
                double value = 0.0;
                if (i == 0 && std::fabs(l_high) <= dl + 1.0e-10) {
                    // The step at the direct beam is not integrated; its value is filled in after
                    // all rods are done. Stored plus one, so that 0 means no origin. In the full
                    // range two steps pass the test and the later one, index 128, is kept.
                    rod_origin[0] = at + 1;
                } else if (Q2(m, h, k, l_high) <= limit) {
                    bool ok = true;
                    value = AGLQ16(job, w, h, k, l, l_high, ok);
                    if (!ok) {
                        text << " ERROR in GETSAD at h = " << Fmt_I(h, 3) << ", k = " << Fmt_I(k, 3)
                             << ", l = " << Fmt_F(l, 10, 5) << '\n';
                        rod_ok[std::size_t(i)] = 0;
                        break;
                    }
                    if (m.rad_type == X_Ray) {
                        // AGLQ16 integrates without the polarisation factor, so it is applied here
                        // once, at the middle of the step. That middle can lie just past the
                        // reachable limit, hence the cap at 1 before the arcsine.
                        const double s = std::min(1.0, 0.5 * m.lambda * std::sqrt(Q2(m, h, k, l + 0.5 * dl)));
                        const double c2 = std::cos(2.0 * std::asin(s));
                        value *= 0.5 * (1.0 + c2 * c2);
                    }
                }
                rod[at] = value;
                if (j % n_print == 0) {
                    text << " l = " << Fmt_F(l, 10, 5);
                    if (c.loglin == 0)
                        text << " log(intensity) = " << Fmt_G(value + 1.0 > 0.0 ? std::log(value + 1.0) : 0.0, 12, 5);
                    else
                        text << " intensity = " << Fmt_G(value, 12, 5);
                    text << '\n';
                }
            }
            messages[std::size_t(i)] = text.str();
        }
    }
    for (int i = 0; i < n_rods; ++i) {
        out << messages[std::size_t(i)];
        if (!rod_ok[std::size_t(i)]) return false;
    }
    const int count = n_rods * rows;
    if (count < 2) {
        out << " Error in GETSAD: loop counter is too small. cnt = " << Fmt_I(count, 3) << '\n';
        return false;
    }
    std::vector<double>& raw = e.raw_spectrum;
    // The origin spot: a little brighter than its brighter neighbour.
    if (const int origin = rod_origin[0]; origin > 0) {
        // With the mirror the origin is the first value of the rod and has no left neighbour to
        // read. This precedes the logarithm, so the spot is compressed like the rest.
        const std::size_t o = std::size_t(origin - 1);
        raw[o] = 1.0001 * (mirror ? raw[o + 1] : std::max(raw[o - 1], raw[o + 1]));
    }
    if (c.loglin == 0)
        for (int p = 0; p < count; ++p) {
            double& v = raw[std::size_t(p)];
            v = 1.0 + v > 0.0 ? std::log(1.0 + v) : 0.0;
        }
    double max1 = 0.0, max2 = 0.0;
    for (int i = 0; i < n_rods; ++i) {
        const double* rod = raw.data() + std::size_t(i) * std::size_t(rows);
        for (int q = 0; q + 1 < rows; ++q) {
            const double v = rod[q];
            if (i == 0 && q == 0 && rod_origin[0] == 1) {
                max1 = v;
                continue;
            }
            // Only strict local maxima count as peaks. Peaks of 100, 40 and 70, in that order, end
            // with max1 = 100 and max2 = 70.
            if (!(v > rod[q + 1] && (q == 0 || v > rod[q - 1]))) continue;
            if (v > max1)
                max2 = max1, max1 = v;
            else
                max2 = std::max(max2, v);
        }
    }
    // On a linear scale the second peak sets the reference, so the brightest may saturate; on a
    // log scale the brightest one does.
    const double reference = c.loglin == 0 ? max1 : max2;
    if (!(reference > 0.0)) {
        out << " ERROR in intensity scaling in GETSAD. 'SCALE FACTOR' = " << Fmt_G(reference, 12, 5) << '\n';
        return false;
    }
    // At brightness 1 the reference peak lands on 32766, one below the ceiling that WRTSAD clamps
    // to.
    e.sad_scale = (Sad_Max_Pixel - 1) * c.brightness / reference;
    return true;
}

void WRTSAD(Strativ_Job& job, std::ostream& file, std::string_view out_file, int hk_limit) {
    const STACK_MODEL& m = job.model;
    const Calc_Settings& c = job.calc;
    const Engine_Storage& e = job.engine;
    job.Console() << " Writing SADP data to file '" << out_file << "'. . .\n";
    // Columns between neighbouring rods, at the same scale as l along the rows. For l_upper = 32
    // and a rod spacing of twice c* it is 8, so rod 3 lies 24 columns from the centre.
    const double xs = (128.0 / c.l_upper) * std::sqrt(Plane_A(m, c.i_plane) / m.recip_c2);
    const bool mirror = e.sad_rows == 128;
    const int rows = e.sad_rows;
    auto value = [&](int i, int q) { return e.raw_spectrum[std::size_t(i) * std::size_t(rows) + std::size_t(q)]; };
    std::array<double, Image_Size> row{};
    std::array<char, 2 * Image_Size> bytes{};
    for (int r = 1; r <= Image_Size; ++r) {
        row.fill(0.0);
        if (!mirror || r < Image_Size) {
            // The image runs from high l at the top to low l. A mirrored rod is read down from 127
            // to 0 and up again to 127, which fills 255 rows and leaves the last one black; a full
            // rod is read from 255 down to 0.
            const int q = mirror ? (r <= 128 ? 128 - r : r - 128) : 256 - r;
            for (int i = 0; i <= hk_limit; ++i) {
                const long p = std::lround(i * xs);
                // Column 128 + 127 is the last of the row; rods further out do not fit.
                if (p > 127) continue;
                row[std::size_t(128 + p)] = value(i, q);
                row[std::size_t(128 - p)] = mirror ? value(i, q) : value(i, 255 - q);
            }
        }
        for (int col = 0; col < Image_Size; ++col) {
            const double v = std::clamp(row[std::size_t(col)] * e.sad_scale, 0.0, double(Sad_Max_Pixel));
            const auto pixel = std::uint16_t(std::lround(v));
            // High byte first whatever the machine's own order: 258 is written as 1, 2.
            bytes[std::size_t(2 * col)] = char(pixel >> 8);
            bytes[std::size_t(2 * col + 1)] = char(pixel & 0xff);
        }
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
}

void CALC_SADP(Strativ_Job& job, std::string_view input_file, std::string_view, bool& ok) {
    std::ostream& out = job.Console();
    std::string name;
    if (job.calc.replace_files)
        ok = GET_OUT_FILENAME(Output_Base(job), name, ".sadp", true);
    else
        name = std::string(LTCX_Text::Trimmed(job.out_stem)) + ".sadp";
    if (!ok) return;
    out << "  \n File will be saved in unsigned 16-bit format.\n";
    int hk_limit = 0;
    if (!GETSAD(job, hk_limit, input_file)) {
        ok = false;
        return;
    }
    LTCX_Files::Output_File file(LTCX_Files::To_Path(name));
    if (file) WRTSAD(job, file.Stream(), name, hk_limit);
    // Covers both a file that could not be opened and a write that failed in WRTSAD.
    if (!file) {
        out << " ERROR: problems writing to binary SADP file " << file.Path_And_Reason() << ".\n";
        ok = false;
        return;
    }
    if (!file.Commit()) {
        out << " ERROR: problems closing binary SADP file " << file.Path_And_Reason() << ".\n";
        ok = false;
        return;
    }
    out << ' ' << Fmt_I(Image_Size, 4) << " x " << Fmt_I(Image_Size, 4) << " pixels: " << Fmt_I(16, 2)
        << " bits deep.\n"
        << "  (Caution: Because of a compiler-dependent issue\n"
        << "   the true image width in pixels is found by\n"
        << "   dividing the file size in bytes by 512.\n"
        << "   The byte-order is big-endian.)\n";
}

}  // namespace Strativ
