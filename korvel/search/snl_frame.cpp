// One frame of a magnetic phase in the annealing's .snl file: every image in
// the cell of the atoms with N_type 1, with the Fourier component of its
// moment and its phase; the operator header once per phase and job.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/moment_helpers.hpp"
#include "search/search.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

constexpr float Deg = 0.017453292519943295f;

// Each coordinate reduced into [-0.00001, 0.99999); n the translation added.
Vec3f Into_Cell(Vec3f x, Vec3f& n) {
    for (int i = 0; i < 3; ++i) {
        // The tolerance keeps rounding noise from splitting a site at the cell edge: -0.25 gets n
        // = 1 and becomes 0.75, but 0.999995 gets n = -1 and lands at -0.000005, next to an exact
        // 0.
        n[std::size_t(i)] = -std::floor(x[std::size_t(i)] + 0.00001f);
        x[std::size_t(i)] += n[std::size_t(i)];
    }
    return x;
}

Vec3f Times(const LTCX_Math::Mat3<int>& M, const Vec3f& v) {
    Vec3f r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[std::size_t(i)] += float(M[std::size_t(i)][std::size_t(j)]) * v[std::size_t(j)];
    return r;
}

float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// Collects the operators, writes the optional header and the operator count, then takes each atom
// with N_t 1 through the operators, dropping images that repeat a position. The phases are in
// turns: k times a cell translation is added without a factor of 2 pi.
void WRITE_SNL_FRAME(Job_State& job, int phase, int atom_offset, std::ostream& out, bool header) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(phase - 1)];
    const int jbt = job.stfac.phase[std::size_t(phase - 1)].Jbt, ajbt = std::abs(jbt);
    const bool conical = ajbt == 5;
    // The operators in use: the phase's, inverted copies after them for a centre at the origin.
    struct Op {
        LTCX_Math::Mat3<int> R;
        Vec3f t;
        int source;   // the operator whose magnetic matrices it takes
    };
    std::vector<Op> ops;
    const int nsym = std::min<int>(ph.Nsym, int(cr.SpG.SymOp.size()));
    for (int j = 0; j < nsym; ++j) ops.push_back({cr.SpG.SymOp[std::size_t(j)].Rotation, cr.SpG.SymOp[std::size_t(j)].Translation, j});
    if (ph.Cen == 2)
        for (int j = 0; j < nsym; ++j) {
            // The copy keeps `source`, so an inverted image takes the magnetic matrices of the
            // operator it came from. Negating both R and t gives -(R x + t), the image through the
            // origin.
            Op o = ops[std::size_t(j)];
            for (auto& row : o.R)
                for (int& e : row) e = -e;
            for (float& e : o.t) e = -e;
            ops.push_back(o);
        }
    // Jbt 5 uses the identity alone, and so does a phase without operators, so n is at least 1.
    if (jbt == 5 || ops.empty()) ops.assign(1, {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0f, 0.0f, 0.0f}, 0});
    const int n = int(ops.size());
    if (header) {
        // n counts the inverted copies, the second number does not: 4 operators with a centre give
        // 8 and 4, followed by 4 SYMM lines.
        out << "MULT " << Fmt_I(n, 3) << Fmt_I(ph.Nsym, 3) << '\n';
        const std::vector<std::string>& texts = cr.SpG.SymopSymb;
        for (int j = 0; j < ph.Nsym; ++j)
            out << "SYMM " << Fixed_Text(std::size_t(j) < texts.size() ? texts[std::size_t(j)] : std::string(), 50) << '\n';
    }
    out << "   " << Fmt_I(n, 3) << '\n';
    if (ph.Nat < 1) return;
    auto& at = job.atoms;
    auto value = [&](int a, int k) { return at.value[Atom_Tables::Index(a, k)]; };
    const Mat3f& M = cr.Cell.Orth_Cr_cel;
    const Vec3f& lengths = cr.Cell.lengths;
    const int first = atom_offset + 1;
    // Every cell, not only alpha = beta = 90, takes the moments of a cone.
    const float phi = value(first, 9), theta = value(first, 10);
    auto vector_of = [&](int a) {
        const int vek = at.Vek[std::size_t(a - 1)];
        // A negative Vek selects a vector further on: -1 with Nvk 4 and sign "Y" gives 1 + 2 = 3,
        // without "Y" it gives 2. Cones and numbers outside 1 to 384 fall back to vector 1, and a
        // vector not held in Kvec counts as zero.
        int v = vek == 0 ? 1 : vek > 0 ? vek : std::abs(vek) + (ph.Nvk_Sign == "Y" ? ph.Nvk / 2 : 1);
        if (conical || v < 1 || v > 384) v = 1;
        return std::size_t(v - 1) < cr.Kvec.size() ? cr.Kvec[std::size_t(v - 1)] : Vec3f{};
    };
    std::vector<Vec3f> written;
    for (int a = first; a < first + ph.Nat && a <= NATS; ++a) {
        if (at.N_t[std::size_t(a - 1)] != 1) continue;
        Vec3f R{}, I{}, u{}, v{}, axis{}, c{};
        const float mom = value(a, 6);
        const bool axial = job.phase.In_Pattern(phase, 1).Irf == 0;
        if (conical) {
            // With theta measured from the pole, u, v and axis are mutually perpendicular: at phi
            // = theta = 0 the axis is the pole and u and v lie across it at azimuths 180 and -90.
            SPHER_TO_CRYST(mom, phi + 180.0f, 90.0f - theta, M, lengths, u);
            SPHER_TO_CRYST(mom, phi - 90.0f, 90.0f, M, lengths, v);
            SPHER_TO_CRYST(1.0f, phi, theta, M, lengths, axis);
            if (axial)
                for (int i = 0; i < 3; ++i) c[std::size_t(i)] = std::cos(value(a, 7) * Deg) * mom * axis[std::size_t(i)];
        } else if (jbt > 0) {
            R = {value(a, 6), value(a, 7), value(a, 8)};
            I = {value(a, 9), value(a, 10), value(a, 11)};
        } else {
            // Here slots 6 to 8 and 9 to 11 hold a length and two angles each, not components as
            // for a positive Jbt.
            SPHER_TO_CRYST(value(a, 6), value(a, 7), value(a, 8), M, lengths, R);
            SPHER_TO_CRYST(value(a, 9), value(a, 10), value(a, 11), M, lengths, I);
        }
        const Vec3f k = vector_of(a);
        Vec3f r{value(a, 1), value(a, 2), value(a, 3)}, T0{};
        float phi0 = value(a, 12);
        if (!conical) {
            r = Into_Cell(r, T0);
            // Moving the atom into the cell must not change its moment, so the phase takes up the
            // translation: z = 1.2 moves by -1, and with k = (0, 0, 0.5) phi0 changes by -0.5.
            phi0 += Dot(k, T0);
        }
        const std::string label = Fixed_Text(at.Label[std::size_t(a - 1)], 6), species = Fixed_Text(at.Species[std::size_t(a - 1)], 4);
        // Entries with Vek of 2 or more in size write Sk_j lines without an ATOM line, so these
        // follow whichever ATOM line came last.
        const bool atom_line = std::abs(at.Vek[std::size_t(a - 1)]) < 2 || conical;
        // Cleared per atom: images are compared within one atom, so two atoms sharing a site are
        // both written.
        written.clear();
        for (int j = 0; j < n; ++j) {
            const Op& o = ops[std::size_t(j)];
            Vec3f rp = r, np{};
            if (!conical) {
                const Vec3f rr = Times(o.R, r);
                for (int i = 0; i < 3; ++i) rp[std::size_t(i)] = rr[std::size_t(i)] + o.t[std::size_t(i)];
            }
            // A cone's rp is still r under each operator, so the check below leaves it one image.
            rp = Into_Cell(rp, np);
            bool seen = false;
            for (const Vec3f& w : written)
                seen = seen || std::fabs(w[0] - rp[0]) + std::fabs(w[1] - rp[1]) + std::fabs(w[2] - rp[2]) <= 3.0e-4f;
            if (j > 0 && seen) continue;
            written.push_back(rp);
            float ph_j = ph.Nvk > 0 ? phi0 + Dot(k, np) : phi0;
            Vec3f Rp = R, Ip = I;
            if (conical) {
                // When Nvk > 0, ph_j already holds k times np and rp is r + np, so the translation
                // cancels and slot 8 + phi0 - k r remains.
                ph_j = value(a, 8) + ph_j - Dot(k, rp);
            } else if (const int d = at.Mag[std::size_t(a - 1)]; d != 0) {
                // The matrices are stored operator by operator, MagMat for each: source 2, MagMat
                // 3 and Mag 2 give index 2 * 3 + 1 = 7.
                const std::size_t m = std::size_t(o.source) * std::size_t(std::max(cr.MagMat, 1)) + std::size_t(d - 1);
                if (m < cr.Mag_Rot.size()) {
                    Rp = Times(cr.Mag_Rot[m], R), Ip = Times(cr.Mag_Rot[m], I);
                    if (m < cr.Mag_Phase.size()) ph_j += cr.Mag_Phase[m];
                } else {
                    // An index past the table leaves a zero moment, and the Sk_j line is still
                    // written.
                    Rp = Ip = Vec3f{};
                }
            }
            auto sk = [&](const Vec3f& x, const Vec3f& y, float f) {
                out << "Sk_j " << std::string(5, ' ');
                for (float e : x) out << Fmt_F(e, 12, 5);
                for (float e : y) out << Fmt_F(e, 12, 5);
                out << Fmt_F(f, 9, 5) << '\n';
            };
            if (atom_line) {
                out << "ATOM " << label << ' ';
                for (float e : rp) out << Fmt_F(e, 12, 5);
                out << std::string(5, ' ') << species << '\n';
            }
            if (conical) {
                // The constant part along the axis goes first with phase 0, then the rotating part
                // spanned by u and v.
                if (axial) sk(c, Vec3f{}, 0.0f);
                sk(u, v, ph_j);
            } else {
                sk(Rp, Ip, ph_j);
            }
        }
    }
}

}  // namespace Korvel
