/*
 * Bins the counts of single-crystal numors into a box of voxels in (h, k, l) and writes the
 * averaged volume to a binary file. Build_Zhkl_Volume leads the run: it asks for limits inside the
 * range the scans cover and for the divisions, then has the volume averaged, its holes filled and
 * the file written. Averaging must come before filling, since the two use the W array for
 * different things. The conversion from pixel to (h, k, l) reads the current detector geometry and
 * orientation matrix from shared state, so these must belong to the numors passed in.
 */
#include "numfetch/zhkl_volume.hpp"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iostream>
#include <sstream>

#include "instruments/diffractometer_geometry.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/threads.hpp"
#include "math/number_words.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

namespace Numfetch {

namespace Geo = LTCX_Diffractometer_Geometry;
using LTCX_Format::Fmt_F;
using Instrm::SXTAL_Numor;

namespace {

// P1 bounds v and P2 bounds u throughout; swapping them would go unnoticed on a square detector.
int P1() { return Geo::SXTGeom.Detector_Layout.Np_H; }
int P2() { return Geo::SXTGeom.Detector_Layout.Np_V; }

std::array<float, 3> HKL_Of(int u, int v, int f, const SXTAL_Numor& r) {
    Geo::Vec3f z1{};
    Geo::Get_Pixel_Angles(u, v, f, r, z1);
    const auto& inv = Instrm::Instrm_Data.Current_Orient.UBINV;
    std::array<float, 3> h{};
    for (int i = 0; i < 3; ++i) h[std::size_t(i)] = inv[i][0] * z1[0] + inv[i][1] * z1[1] + inv[i][2] * z1[2];
    return h;
}

int Frames_Of(const SXTAL_Numor& r) { return std::min(r.N_Frames, r.Counts.cols); }

long Nint_L(double v) { return long(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Shifts fix the byte order, so the file is the same whatever the endianness of the host.
void Put_Little(std::string& out, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(char((v >> (8 * b)) & 0xffu));
}

}  // namespace

void Covered_HKL_Range(std::span<const SXTAL_Numor> num, std::array<float, 3>& lo, std::array<float, 3>& hi) {
    if (num.empty()) return;
    // The first numor's stored limits are the starting point and are only widened, by the four
    // detector corners at the first and last frame of each numor. A numor without frames is still
    // looked up at frame 1.
    lo = num[0].HKL_Min;
    hi = num[0].HKL_Max;
    for (const auto& r : num)
        for (int u : {1, P2()})
            for (int v : {1, P1()})
                for (int f : {1, std::max(Frames_Of(r), 1)}) {
                    const auto h = HKL_Of(u, v, f, r);
                    for (std::size_t i = 0; i < 3; ++i) {
                        lo[i] = std::min(lo[i], h[i]);
                        hi[i] = std::max(hi[i], h[i]);
                    }
                }
}

// Counts 4 bytes per voxel of Z. The product is made in double because an int would overflow, for
// instance at 2000 x 2000 x 2000.
bool Volume_Too_Large(int nh, int nk, int nl) { return 4.0 * double(nh) * double(nk) * double(nl) > 500000000.0; }

void Bin_Zhkl(std::span<const SXTAL_Numor> num, Zhkl_Grid& g) {
    Average_Zhkl(num, g);
    Fill_Zhkl_Holes(g);
}

void Average_Zhkl(std::span<const SXTAL_Numor> num, Zhkl_Grid& g) {
    const auto& b = g.Box;
    const std::size_t cells = std::size_t(b.Div[0]) * std::size_t(b.Div[1]) * std::size_t(b.Div[2]);
    g.Z.assign(cells, 0.0f);
    g.W.assign(cells, 0.0f);
    std::array<float, 3> step{};
    for (std::size_t i = 0; i < 3; ++i) step[i] = (b.Max[i] - b.Min[i]) / float(b.Div[i]);
    const int p1 = P1(), p2 = P2();
    const long pixels = long(p1) * long(p2);
    // The voxel of each pixel of a frame is found in parallel; the sums are
    // then made in pixel order, so the volume does not depend on the threads.
    std::vector<long> voxel(std::size_t(std::max(pixels, 0L)));
    std::vector<float> z4(3 * std::size_t(std::max(pixels, 0L)));
    auto voxel_of = [&](const std::array<float, 3>& h) {
        long idx[3];
        for (std::size_t i = 0; i < 3; ++i) {
            // Voxel i is centred on Min + i * step, with i from 1. With Min = 0 and a step of 0.1,
            // h = 0.26 gives 2.6 and voxel 3, while h = 0.04 gives 0 and the pixel is dropped. A
            // zero step also yields index 0, so nothing is divided by it.
            idx[i] = step[i] != 0 ? Nint_L(double(h[i] - b.Min[i]) / double(step[i])) : 0;
            if (idx[i] < 1 || idx[i] > b.Div[i]) return -1L;
        }
        // The h index runs fastest: with 4 x 3 x 2 divisions, voxel (2, 3, 1) is 1 + 4 * 2 = 9.
        return (idx[0] - 1) + long(b.Div[0]) * ((idx[1] - 1) + long(b.Div[1]) * (idx[2] - 1));
    };
    for (const auto& r : num) {
        const int nf = Frames_Of(r);
        // A numor with fewer count rows than the current detector has pixels is passed over
        // without a message.
        if (r.Counts.rows < pixels) continue;
        const long work = pixels * 40;
        // Outside a q-scan only the sample rotation changes from frame to
        // frame: the pixel's vector at zero sample angles is found once and
        // turned by each frame's rotation (the same conversions, applied to
        // the axes).
        const bool rotation_only = r.Scan_Type != "q-scan";
        if (rotation_only) {
            // z4 must hold vectors free of sample rotation, because m turns them by omega, chi and
            // phi later; an angle left in the copy would be applied twice.
            SXTAL_Numor still = r;
            still.Scan_Type.clear();
            still.Angles[0] = still.Angles[1] = still.Angles[2] = 0;
#pragma omp parallel for schedule(static) if (work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(work))
            for (long p = 0; p < pixels; ++p) {
                Geo::Vec3f z{};
                // Pixel numbers count from 0, u and v from 1: with p2 = 256, p = 300 is u = 45, v
                // = 2.
                Geo::Get_Pixel_Angles(int(p % p2) + 1, int(p / p2) + 1, 1, still, z);
                for (int i = 0; i < 3; ++i) z4[std::size_t(3 * p + i)] = z[i];
            }
        }
        for (int f = 1; f <= nf; ++f) {
            float m[3][3] = {};
            if (rotation_only) {
                float phi = r.Angles[0], chi = r.Angles[1], omega = r.Angles[2];
                const auto& pf = r.Per_Frame_Values;
                // Row 4 holds the scanned angle of each frame. A frame without that entry, or
                // another scan type, keeps the numor's fixed angles.
                if (f <= pf.cols && pf.rows >= 4) {
                    if (r.Scan_Type == "omega") omega = pf(4, f);
                    else if (r.Scan_Type == "phi") phi = pf(4, f);
                }
                const auto& inv = Instrm::Instrm_Data.Current_Orient.UBINV;
                // A linear map is known from what it does to the three axes, so each column of m
                // is one unit vector turned by omega, then by chi and phi, and taken through
                // UBINV. A pixel then costs one matrix product instead of a full angle conversion.
                for (int c = 0; c < 3; ++c) {
                    Geo::Vec3f e{}, z3{}, z1{};
                    e[c] = 1;
                    Geo::Z3_From_Z4(e, omega, z3);
                    Geo::Z1_From_Z3(z3, chi, phi, z1);
                    for (int i = 0; i < 3; ++i) m[i][c] = inv[i][0] * z1[0] + inv[i][1] * z1[1] + inv[i][2] * z1[2];
                }
            }
#pragma omp parallel for schedule(static) if (work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(work))
            for (long p = 0; p < pixels; ++p) {
                std::array<float, 3> h;
                if (rotation_only) {
                    const float* z = z4.data() + 3 * p;
                    for (int i = 0; i < 3; ++i) h[std::size_t(i)] = m[i][0] * z[0] + m[i][1] * z[1] + m[i][2] * z[2];
                } else {
                    h = HKL_Of(int(p % p2) + 1, int(p / p2) + 1, f, r);
                }
                voxel[std::size_t(p)] = voxel_of(h);
            }
            const auto column = r.Counts.Column(f);
            for (long p = 0; p < pixels; ++p) {
                const long q = voxel[std::size_t(p)];
                if (q < 0) continue;
                g.W[std::size_t(q)] += 1.0f;
                // Counts are cut to whole numbers before summing, so 12.9 adds 12.
                g.Z[std::size_t(q)] += std::trunc(column[std::size_t(p)]);
            }
        }
    }
    // Voxels no pixel reached have W = 0 and keep Z = 0, which the hole filling then picks up.
    for (std::size_t q = 0; q < cells; ++q)
        if (g.W[q] != 0) g.Z[q] /= g.W[q];
}

void Fill_Zhkl_Holes(Zhkl_Grid& g) {
    const int nh = g.Box.Div[0], nk = g.Box.Div[1], nl = g.Box.Div[2];
    // From here W is a copy of the averages, no longer the pixel counts. Reading neighbours from
    // the copy keeps a filled voxel from feeding the next one, so the loop order does not matter.
    g.W = g.Z;
    auto at = [&](int i, int j, int k) { return std::size_t(i - 1) + std::size_t(nh) * (std::size_t(j - 1) + std::size_t(nk) * std::size_t(k - 1)); };
    // The outer faces are left out because they lack neighbours; with fewer than 3 divisions along
    // an axis nothing is filled. The divisor is fixed at 6, so neighbours of 6, 6, 6, 0, 0 and 0
    // give 3.
    for (int k = 2; k < nl; ++k)
        for (int j = 2; j < nk; ++j)
            for (int i = 2; i < nh; ++i)
                if (g.W[at(i, j, k)] < 0.001f)
                    g.Z[at(i, j, k)] = (g.W[at(i - 1, j, k)] + g.W[at(i + 1, j, k)] + g.W[at(i, j - 1, k)] +
                                        g.W[at(i, j + 1, k)] + g.W[at(i, j, k - 1)] + g.W[at(i, j, k + 1)]) /
                                       6.0f;
}

bool Write_Zhkl_File(const std::filesystem::path& file, const std::array<float, 6>& rcell, const Zhkl_Grid& g,
                     std::string& error) {
    // The header takes 80 + 5 * 4 + 3 * 4 = 112 bytes, then come 4 bytes per voxel in the index
    // order of Z.
    std::string bytes = LTCX_Text::Fixed_Text("Z_HKL Binary File", 80);
    for (float v : {100 * rcell[0], 100 * rcell[1], 100 * rcell[2], rcell[3], rcell[4]})
        Put_Little(bytes, std::bit_cast<std::uint32_t>(v));
    for (int d : g.Box.Div) Put_Little(bytes, std::uint32_t(d));
    bytes.reserve(bytes.size() + 4 * g.Z.size());
    for (float v : g.Z) Put_Little(bytes, std::bit_cast<std::uint32_t>(v));
    LTCX_Files::Output_File out(file);
    if (!out) return error = out.Error(), false;
    out.Stream().write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.Commit()) return error = out.Error(), false;
    return true;
}

void Build_Zhkl_Volume(Numfetch_State& st, int& read_status, std::span<const SXTAL_Numor> all, int n) {
    std::ostream& out = st.Out();
    std::istream& in = st.Keyboard ? *st.Keyboard : std::cin;
    const auto num = all.first(std::size_t(std::clamp<int>(n, 0, int(all.size()))));
    if (num.empty()) return;
    std::array<float, 6> cell{}, rcell{};
    Geo::Write_UB_Parameters(Instrm::Instrm_Data.Current_Orient.UB, nullptr, &cell, &rcell);
    out << " => Cell parameters: ";
    for (int i = 0; i < 3; ++i) out << Fmt_F(cell[std::size_t(i)], 10, 4);
    for (int i = 3; i < 6; ++i) out << Fmt_F(cell[std::size_t(i)], 8, 2);
    out << '\n';
    std::array<float, 3> lo{}, hi{};
    Covered_HKL_Range(num, lo, hi);
    // The run stops at the end of the input, since asking again would loop for ever. The lambda
    // has no string to return after that, so it relies on Pause_And_Stop not coming back.
    auto line = [&](const char* what) {
        std::string s;
        if (LTCX_Lines::Get_Line(in, s)) return s;
        LTCX_Messages_Console::Print_Error(std::string("End of input while waiting for ") + what, &out);
        Pause_And_Stop(st, 1);
    };
    Zhkl_Grid g;
    auto& b = g.Box;
    for (;;) {
        out << "\n => HKL range, hmin=(" << Fmt_F(lo[0], 8, 3) << Fmt_F(lo[1], 8, 3) << Fmt_F(lo[2], 8, 3)
            << ")   hmax=(" << Fmt_F(hi[0], 8, 3) << Fmt_F(hi[1], 8, 3) << Fmt_F(hi[2], 8, 3) << ")\n";
        bool ok = true;
        for (auto* target : {&b.Min, &b.Max}) {
            out << (target == &b.Min ? " => Enter (h,k,l)min: " : " => Enter (h,k,l)max: ") << std::flush;
            std::istringstream words(line("the (h,k,l) limits"));
            std::array<float, 3> v{};
            // Read into v first, so a half-readable answer does not leave the box partly changed.
            // Both limits are asked for before ok is judged, and read_status keeps the outcome of
            // the last one.
            const bool read = LTCX_Number_Words::Read_Next(words, v[0], v[1], v[2]);
            read_status = read ? 0 : 1;
            if (read) *target = v;
            ok = ok && read;
        }
        if (!ok) continue;  // an unreadable answer is asked again
        bool out_of_range = false, inverted = false;
        for (std::size_t i = 0; i < 3; ++i) {
            out_of_range = out_of_range || b.Min[i] < lo[i] || b.Min[i] > hi[i] || b.Max[i] < lo[i] || b.Max[i] > hi[i];
            // The negated less-than refuses equal limits and NaN as well, so the range divided
            // into steps is positive.
            inverted = inverted || !(b.Min[i] < b.Max[i]);
        }
        if (out_of_range) {
            out << " => Warning! given hmin,hmax out of range!\n";
            continue;
        }
        if (inverted) {
            out << " => Warning! All hmin components have to be lower than hmax components!\n";
            continue;
        }
        break;
    }
    for (;;) {
        out << " => Enter the number of divisions for h,k and l: " << std::flush;
        std::istringstream words(line("the number of divisions"));
        auto& d = b.Div;
        if (!LTCX_Number_Words::Read_Next(words, d[0], d[1], d[2]) || d[0] < 1 || d[1] < 1 || d[2] < 1) continue;
        if (Volume_Too_Large(d[0], d[1], d[2])) {
            out << " => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ...\n";
            continue;
        }
        break;
    }
    std::array<float, 3> step{};
    for (std::size_t i = 0; i < 3; ++i) step[i] = (b.Max[i] - b.Min[i]) / float(b.Div[i]);
    out << "    Number of divisions : " << b.Div[0] << ' ' << b.Div[1] << ' ' << b.Div[2] << '\n'
        << "        h-steps(r.l.u.) : " << step[0] << ' ' << step[1] << ' ' << step[2] << '\n'
        << "      h-steps(1/angstr) : " << step[0] * rcell[0] << ' ' << step[1] * rcell[1] << ' ' << step[2] * rcell[2]
        << '\n';
    Bin_Zhkl(num, g);
    // Named after the first and last numor of the list, as in Z_hkl_000601_000601.bin, and written
    // to the current directory.
    const std::string name = "Z_hkl_" + Numor_Text(num.front().Numor) + "_" + Numor_Text(num.back().Numor) + ".bin";
    std::string why;
    if (!Write_Zhkl_File(name, rcell, g, why)) Report_Failed_Step(st, " Error writing the file " + name + ": " + why);
}

}  // namespace Numfetch
