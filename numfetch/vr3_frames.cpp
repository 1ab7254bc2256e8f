/*
 * Turns the frames of the active numors into one image and one powder pattern. Each frame is
 * scaled to a common monitor and divided by the cell efficiencies, then added to the column of a
 * 2theta grid picked by its tube's angle. The image is scaled for uneven coverage and written to
 * disk, and only then is the pattern filled, by taking each cell to the cone angle it lies on. The
 * detector tables belong to the caller and carry a calibration from one call to the next, so a
 * result can depend on earlier calls.
 */
#include "numfetch/vr3_frames.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <ostream>

#include "math/degrees.hpp"
#include "math/error_state.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"

namespace Numfetch {

namespace Instrm = LTCX_Vintor_Instrm_Data;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Returns void so that a void caller can set the error and leave in one statement.
void Fail(std::string_view text) { LTCX_Error::Set_Error(Instrm::ERR_InstrmData, Instrm::ERR_InstrmData_Mess, text); }

std::uint32_t Little(std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big)
        v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
    return v;
}

}  // namespace

// The header takes rows and cols as given, without comparing them to values.size(), so the caller
// keeps them in step. For 128 rows and 3200 columns the file has 4 * (2 + 409600) bytes.
bool Write_Int32_Image(const std::filesystem::path& file, int rows, int cols, std::span<const std::int32_t> values,
                       std::string& error) {
    LTCX_Files::Output_File out(file);
    if (!out) return error = out.Error(), false;
    std::vector<std::uint32_t> buffer(values.size() + 2);
    buffer[0] = Little(std::uint32_t(rows));
    buffer[1] = Little(std::uint32_t(cols));
    for (std::size_t k = 0; k < values.size(); ++k) buffer[k + 2] = Little(std::uint32_t(values[k]));
    out.Stream().write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size() * 4));
    if (!out.Commit()) return error = out.Error(), false;
    return true;
}

void Integrate_VR3_Frames(VR3_Detector_Tables& t, std::span<const Instrm::Powder_Numor> num, int n,
                          std::span<const bool> active, std::span<const bool> excluded,
                          LTCX_Diffraction_Patterns::Diffraction_Pattern& pat, const VR3_Integration& how,
                          std::ostream& out) {
    const std::optional<float> norm = how.norm, percent = how.percent;
    const Instrm::Calibration_Detector_Type* const cal = how.cal;
    const std::filesystem::path& image_file = how.image_file;
    constexpr int NT = VR3_Tubes, NR = VR3_Rows, Cells = NT * NR;
    // Emptied before the first check, so the early returns below leave no pattern from a previous
    // call.
    pat = LTCX_Diffraction_Patterns::Diffraction_Pattern{};
    const std::clock_t start = std::clock();
    Instrm::Init_Err_InstrmData();
    n = std::min<int>(n, int(num.size()));
    if (n < 1) return Fail(" Number of Numors in the List is zero!");
    std::vector<int> on;
    for (int i = 0; i < n && std::size_t(i) < active.size(); ++i)
        if (active[std::size_t(i)]) on.push_back(i);
    if (on.empty()) return Fail(" Number of active Numors in the List was zero!");
    // Copied into the caller's tables, so a later call without cal still uses these values. Cells
    // beyond the calibration's own size keep what they had.
    if (cal) {
        for (int c = 1; c <= std::min(NT, cal->Num_Det); ++c) {
            for (int k = 1; k <= std::min(NR, cal->Num_Points); ++k) {
                t.Efficiency[std::size_t((c - 1) * NR + k - 1)] = cal->Effic(k, c);
                t.Active[std::size_t((c - 1) * NR + k - 1)] = cal->Is_Active(k, c) ? 1 : 0;
            }
            if (std::size_t(c) <= cal->Positions.size()) t.Positions[std::size_t(c - 1)] = cal->Positions[std::size_t(c - 1)];
        }
        t.Calibrated = true;
    }
    const Instrm::Powder_Numor& first_on = num[std::size_t(on.front())];
    // The frames each numor holds: its frame count, within its tables.
    auto frames_of = [](const Instrm::Powder_Numor& r) {
        return std::min({r.N_Frames, r.Per_Frame_Values.cols, r.Counts.cols});
    };
    for (int i : on) {
        const auto& r = num[std::size_t(i)];
        if (frames_of(r) < 1 || r.Per_Frame_Values.rows < 4 || r.Counts.rows < Cells)
            return Fail(" Numor " + Fmt_I(r.Numor, 6, 6) + " has not the frames of the VR3 detector");
        // The total travel of a numor may not exceed 1.25, the tube spacing assumed below: 11
        // frames 0.1 apart travel 1.0 and pass, 14 travel 1.3 and are refused.
        double span = 0;
        for (int f = 1; f < frames_of(r); ++f) span += std::fabs(r.Per_Frame_Values(4, f + 1) - r.Per_Frame_Values(4, f));
        if (span > 1.25) return Fail(" The number of frames and step for each frame are incompatible with this routine!");
    }
    const float m0 = norm ? *norm : first_on.Per_Frame_Values(2, 1);
    int F = 0;
    for (int i : on) F = std::max(F, frames_of(num[std::size_t(i)]));
    const std::size_t na = on.size();
    // Z(a, c, f, k) with the row fastest; A(a, c, f).
    std::vector<float> Z(na * NT * std::size_t(F) * NR, 0.0f), A(na * NT * std::size_t(F), 0.0f);
    // Both indices reserve F frames per tube, the longest numor's count. A shorter numor leaves
    // zeros there, which the later loops, bounded by its own count, do not visit.
    auto zi = [&](std::size_t a, int c, int f) { return ((a * NT + std::size_t(c - 1)) * std::size_t(F) + std::size_t(f - 1)) * NR; };
    auto ai = [&](std::size_t a, int c, int f) { return (a * NT + std::size_t(c - 1)) * std::size_t(F) + std::size_t(f - 1); };
    float amax = -1e30f;
    for (std::size_t a = 0; a < na; ++a) {
        const auto& r = num[std::size_t(on[a])];
        for (int f = 1; f <= frames_of(r); ++f) {
            const float mon = r.Per_Frame_Values(2, f);
            const float s = mon != 0 ? m0 / mon : 0.0f;
            const auto column = r.Counts.Column(f);
            for (int c = 1; c <= NT; ++c) {
                float* z = Z.data() + zi(a, c, f);
                const float* e = t.Efficiency.data() + std::size_t(c - 1) * NR;
                const float* counts = column.data() + std::size_t(c - 1) * NR;
                // Even tubes hold their cells the other way along the tube.
                if (c % 2 == 1)
                    for (int k = 0; k < NR; ++k) z[k] = e[k] != 0 ? counts[k] * s / e[k] : 0.0f;
                else
                    for (int k = 0; k < NR; ++k) z[k] = e[k] != 0 ? counts[NR - 1 - k] * s / e[k] : 0.0f;
                const float theta = r.Per_Frame_Values(4, f);
                // Without a calibration tube 128 sits at the frame's angle and the others 1.25
                // apart below it, which puts tube 1 at theta - 158.75.
                const float angle = t.Calibrated ? theta + t.Positions[std::size_t(c - 1)] : theta - 1.25f * float(NT - c);
                A[ai(a, c, f)] = angle;
                amax = std::max(amax, angle);
            }
        }
    }
    const int M = NT * F;
    // The step is a whole number of thousandths and each x is made from integers, so no rounding
    // error builds up along the grid. With 25 frames M is 3200; amax = 160 gives 160000 / 3199 =
    // 50.02, hence sm = 50 and a step of 0.05.
    const int sm = M > 1 ? Nint(1000.0 * double(amax) / double(M - 1)) : 0;
    const float step = float(sm) * 0.001f;
    std::vector<float> x(static_cast<std::size_t>(M));
    for (int i = 1; i <= M; ++i) x[std::size_t(i - 1)] = 0.001f * float(50 + (i - 1) * sm);
    std::vector<float> I(std::size_t(NR) * std::size_t(M), 0.0f);  // (k, i), k fastest
    std::vector<int> cnt(std::size_t(M), 0);
    // For a cell row the additions run over tubes, then frames, as the
    // integration is defined; the rows are independent, so they go innermost.
    for (std::size_t a = 0; a < na; ++a) {
        const int nf = frames_of(num[std::size_t(on[a])]);
        for (int c = 1; c <= NT; ++c) {
            if (std::size_t(c) < excluded.size() && excluded[std::size_t(c)]) continue;
            const char* act = t.Active.data() + std::size_t(c - 1) * NR;
            int nact = 0;
            for (int k = 0; k < NR; ++k) nact += act[k] != 0;
            if (nact == 0) continue;
            for (int f = 1; f <= nf; ++f) {
                const float af = A[ai(a, c, f)];
                // The first frame is its own predecessor, so d is 0 and it takes the plain
                // addition.
                const int p = f == 1 ? 1 : f - 1;
                const float ap = A[ai(a, c, p)];
                const int i = LTCX_Math_General::Locate_Rb(x, af);
                const float d = af - ap;
                const float* zf = Z.data() + zi(a, c, f);
                const float* zp = Z.data() + zi(a, c, p);
                float* img = I.data() + std::size_t(i - 1) * NR;
                // Frames more than 0.1 apart are interpolated to the grid point; closer ones are
                // added as they are, which also keeps a zero d out of the division. With ap =
                // 10.0, af = 10.2 and a grid point at 10.15, w is 0.75, so counts of 100 and 120
                // add 115.
                if (std::fabs(d) > 0.1f) {
                    const float w = (x[std::size_t(i - 1)] - ap) / d;
                    for (int k = 0; k < NR; ++k)
                        if (act[k]) img[k] += w * (zf[k] - zp[k]) + zp[k];
                } else {
                    for (int k = 0; k < NR; ++k)
                        if (act[k]) img[k] += zf[k];
                }
                cnt[std::size_t(i - 1)] += nact;
            }
        }
    }
    const int C = int(std::count(t.Active.begin(), t.Active.end(), char(1)));
    std::vector<float> V(I.size());
    std::vector<std::int32_t> image(I.size());
    for (int i = 0; i < M; ++i) {
        // Scales each column to the full number of active cells: with 16384 of them and one frame
        // of one full tube in the column, g is 16384 / 128 = 128. A column nothing reached has its
        // count raised to 1 to avoid dividing by zero.
        const float g = float(C) / float(std::max(cnt[std::size_t(i)], 1));
        for (int k = 0; k < NR; ++k) {
            const std::size_t q = std::size_t(i) * NR + std::size_t(k);
            I[q] *= g;
            V[q] = I[q] * g;
            image[q] = Nint(I[q]);
        }
    }
    std::string why;
    // Written before the pattern is allocated, so a failed write still leaves pat empty.
    if (!Write_Int32_Image(image_file, NR, M, image, why)) return Fail(" Error writing the file " + image_file.string() + ": " + why);
    const auto& first = num[0];
    LTCX_Diffraction_Patterns::Allocate_Diffraction_Pattern(pat, M);
    pat.title = std::string(LTCX_Text::Trimmed(first.Title));
    pat.kind = "neutron";
    pat.scattering_variable = "2theta";
    pat.instrument = "VR3";
    pat.x_min = 0.05f;
    pat.x_max = amax;
    pat.step = step;
    pat.monitor = first.Per_Frame_Values.Allocated() ? first.Per_Frame_Values(2, 1) : first.Monitor;
    pat.temp_setpoint = first.Conditions[0];
    pat.temp_sample = first.Conditions[2];
    pat.conversion[0] = first.Wave;
    pat.npts = M - 1;
    std::copy(x.begin(), x.end(), pat.x.begin());
    std::fill(pat.y.begin(), pat.y.end(), 0.0f);
    std::fill(pat.sigma.begin(), pat.sigma.end(), 0.0f);
    std::fill(pat.n_summed.begin(), pat.n_summed.end(), 0);
    const int pc = Nint(0.64 * double(percent.value_or(100.0f)));
    // h is half the band of cells kept about the middle: 100 percent gives cells 1 to 128, 50
    // percent 33 to 96, and the clamp leaves at least cells 64 and 65.
    const int h = std::clamp(pc, 1, 64);
    out << " => Vertical Integration between cells: " << Fmt_I(65 - h, 4) << Fmt_I(64 + h, 4) << '\n';
    for (int k = 1; k <= NR; ++k) {
        const double z = double(k - 1) * 2.3622048 - 150.0;
        t.Cos_Gamma[std::size_t(k - 1)] = float(std::cos(std::atan(z / 1500.0)));
    }
    for (int i = 1; i <= M - 1; ++i) {
        const float c2 = LTCX_Math_General::Cosd_sp(x[std::size_t(i - 1)]);
        for (int k = 65 - h; k <= 64 + h; ++k) {
            // A cell off the middle plane lies on another cone than its column's angle: cos(tt) is
            // the product of the two cosines. In the column at 10 degrees, cell 1 has 0.99504 *
            // 0.98481 = 0.97992, or 11.5 degrees; with a step of 0.05 that is j = 230.
            const float tt = LTCX_Math_General::Acosd_sp(t.Cos_Gamma[std::size_t(k - 1)] * c2);
            const int j = Nint((double(tt) - 0.05) / double(step)) + 1;
            if (j < 1 || j > M - 1) continue;
            const std::size_t q = std::size_t(i - 1) * NR + std::size_t(k - 1);
            pat.y[std::size_t(j - 1)] += I[q];
            pat.sigma[std::size_t(j - 1)] += V[q];
            pat.n_summed[std::size_t(j - 1)] += 1;
        }
    }
    // Sums become means over the cells that fell in each bin. sigma holds a variance, so it is
    // divided by the count squared.
    for (int j = 0; j < M - 1; ++j) {
        const float c = float(std::max(pat.n_summed[std::size_t(j)], 1));
        pat.y[std::size_t(j)] /= c;
        pat.sigma[std::size_t(j)] /= c * c;
    }
    out << " => CPU-time for calculating and writing image and diff-pat: "
        << Fmt_F(double(std::clock() - start) / CLOCKS_PER_SEC, 8, 2) << " seconds\n";
}

}  // namespace Numfetch
