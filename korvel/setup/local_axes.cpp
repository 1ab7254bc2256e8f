// Local axes from atom positions and the internal cell limits.
#include "setup/local_axes.hpp"

#include <algorithm>
#include <cmath>

#include "crystal/cell.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/string_numbers.hpp"
#include "setup/listing.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/cycle_access.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

namespace {

// Does two pieces of set-up geometry: it builds a local frame from atom positions, and it turns
// limits on direct cell parameters into limits on the reciprocal metric terms. For the frame, a
// text line gives two axis numbers and four labels, the atom differences are made cartesian, and
// ORTHONORMAL_FRAME squares them up; input that cannot be used ends in a warning and the unit
// matrix. For the limits, a low and a high cell are built for each phase and pattern, and their
// metric terms are stored in VLIM1 and VLIM2 under the parameter's number.
float Length(const Vec3<float>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3<float> Times(const Mat3<float>& m, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

// An axis number: a word that reads as a whole number.
int Axis_Number(const std::string& word) {
    std::array<float, 2> v{};
    std::array<int, 2> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(word, v, iv, n);
    // A word without exactly one number, or one such as 2.5, gives 0, which the caller's test for
    // 1 to 3 then turns down.
    if (n != 1 || v[0] != float(iv[0])) return 0;
    return iv[0];
}

Mat3<float> Identity() { return Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

void Warn_Identity(Job_State& job, const std::string& text) {
    std::ostream& out = Setup_Listing::Out(job);
    out << '\n'
        << "  => WARNING! The given atom information cannot be used for calculating the rotation matrix\n"
        << "     The input line is:" << LTCX_Text::Trimmed(text)
        << " -> The rotation matrix is fixed to be the unit matrix\n"
        << '\n';
}

}  // namespace

// Works in place: u is scaled to unit length, w is replaced by its part perpendicular to u, also
// of unit length, and n becomes the normal of their plane. With u = (2,0,0) and w = (1,3,0) the
// result is u = (1,0,0), w = (0,1,0), n = (0,0,1). The vectors form a frame only when status is 0.
void ORTHONORMAL_FRAME(Vec3<float>& u, Vec3<float>& w, Vec3<float>& n, int& status) {
    const float lu = Length(u);
    if (lu < 1e-7f) {
        status = 1;
        return;
    }
    for (float& x : u) x /= lu;
    status = 0;
    const Vec3<float> p = LTCX_Math_3D::Cross_Product_Sp(u, w);
    const float lp = Length(p);
    // A w that is zero or parallel to u spans no plane. By now u is already normalised, while w is
    // still as given.
    if (lp < 1e-7f) {
        n = p;
        status = 1;
        return;
    }
    for (int i = 0; i < 3; ++i) n[i] = p[i] / lp;
    // No scaling is needed here, since n and u are perpendicular unit vectors and their product
    // has length 1.
    w = LTCX_Math_3D::Cross_Product_Sp(n, u);
}

// The first length characters of text hold axis a, axis b and four labels. The vector from atom 1
// to atom 2 fixes axis a exactly; the one from atom 3 to atom 4 only fixes the plane in which axis
// b lies.
void ROTATION_MATRIX_FROM_ATOMS(Job_State& job, int atom_offset, int phase, const std::string& text,
                                Mat3<float>& rot, int length) {
    // Set before any check, so that each early return through Warn_Identity leaves the unit matrix
    // the warning speaks of.
    rot = Identity();
    const std::string line =
        text.substr(0, std::min<std::size_t>(text.size(), std::size_t(std::max(length, 0))));
    std::array<std::string, 6> words{};
    int nw = 0;
    LTCX_String_Utilities::GetWord(line, words, nw);
    for (std::string& w : words) w = std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(w, 6)));
    const int a = nw >= 1 ? Axis_Number(words[0]) : 0;
    const int b = nw >= 2 ? Axis_Number(words[1]) : 0;
    if (nw < 6 || a < 1 || a > 3 || b < 1 || b > 3 || a == b || phase < 1 || phase > NPHT)
        return Warn_Identity(job, line);
    // The axis numbers 1, 2 and 3 add up to 6, so axes 3 and 1 leave 2. This holds only because a
    // and b were found to be different and in range.
    const int c = 6 - a - b;

    std::array<Vec3<float>, 4> pt{};
    const int last =
        std::min(atom_offset + job.phase.phase[std::size_t(phase - 1)].Nat, int(job.atoms.Label.size()));
    for (int e = 0; e < 4; ++e) {
        bool found = false;
        // Only atoms of this phase are searched: an offset of 10 and a Nat of 4 cover atoms 11 to
        // 14. If a label occurs twice, the first atom counts.
        for (int i = std::max(atom_offset, 0) + 1; i <= last && !found; ++i)
            if (LTCX_Text::Trimmed(job.atoms.Label[std::size_t(i - 1)]) == words[std::size_t(2 + e)]) {
                for (int k = 0; k < 3; ++k)
                    pt[std::size_t(e)][std::size_t(k)] = job.atoms.value[Atom_Tables::Index(i, k + 1)];
                found = true;
            }
        // A label that names no atom would leave a meaningless frame.
        if (!found) return Warn_Identity(job, line);
    }
    const Mat3<float>& m = job.crystal.phase[std::size_t(phase - 1)].Cell.Cr_Orth_cel;
    Vec3<float> u{}, w{}, n{};
    for (int k = 0; k < 3; ++k) {
        u[std::size_t(k)] = pt[1][std::size_t(k)] - pt[0][std::size_t(k)];
        w[std::size_t(k)] = pt[3][std::size_t(k)] - pt[2][std::size_t(k)];
    }
    // The conversion has to come before the frame is built, because lengths and right angles
    // cannot be taken from fractional differences in a general cell.
    u = Times(m, u);
    w = Times(m, w);
    int status = 0;
    ORTHONORMAL_FRAME(u, w, n, status);
    if (status != 0) return Warn_Identity(job, line);
    // (u, t, n) is right-handed; for an odd order of the axes the third one
    // points along -n, so the matrix stays a proper rotation.
    const float third = (b - a + 3) % 3 == 1 ? 1.0f : -1.0f;
    // The axes are stored as columns. For a = 1 and b = 3, with u along x and w along z, n points
    // along -y; third is -1, so column 2 becomes +y and the result is the unit matrix.
    for (int k = 0; k < 3; ++k) {
        rot[std::size_t(k)][std::size_t(a - 1)] = u[std::size_t(k)];
        rot[std::size_t(k)][std::size_t(b - 1)] = w[std::size_t(k)];
        rot[std::size_t(k)][std::size_t(c - 1)] = third * n[std::size_t(k)];
    }
}

namespace {

// The internal coefficient of cell slot s (6 to 11) in the reciprocal metric.
float Metric_Term(const Mat3<float>& g, int s) {
    switch (s) {
        case 6:
            return g[0][0];
        case 7:
            return g[1][1];
        case 8:
            return g[2][2];
        case 9:
            return 2.0f * g[1][2];  // alpha: the (2,3) term
        case 10:
            return 2.0f * g[0][2];  // beta: the (1,3) term
        default:
            return 2.0f * g[0][1];  // gamma: the (1,2) term
    }
}

// When no cell can be made from the six values, g is left as it was and the caller has to skip the
// pair.
bool Reciprocal_Metric(const std::array<float, 6>& cell, Mat3<float>& g) {
    LTCX_Crystal_Metrics::Cell_Type c;
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, c,
                                                'A'))
        return false;
    g = c.GR;
    return true;
}

}  // namespace

// The argument changed reports that some limit line matched a cell parameter. It is raised at the
// match, before the cells are tried, and stays raised for the remaining phases and patterns.
void CELL_LIMITS_TO_METRIC(Job_State& job, bool& changed) {
    changed = false;
    job.setup.user_cell_limits = {};
    auto& pa = job.work.param;
    for (int n = 1; n <= job.dims.NumPATT; ++n)
        for (int ph = 1; ph <= job.kvc.Nph; ++ph) {
            // Both cells start from the current one, so a parameter without a limit keeps its
            // present value in the low and the high cell.
            std::array<float, 6> low = Cycle_Access::Direct_Cell(job, ph, n), high = low;
            std::array<int, 6> number{};
            // One number may sit on several slots, as when a and b are refined together, and each
            // of them then gets the limits. If two lines carry the same number, the later one
            // holds.
            for (const Limit_Line& l : job.closing.limits)
                for (int s = 6; s <= 11; ++s)
                    if (l.Number >= 1 && l.Number == Cycle_Access::Phase_Param_Number(job, ph, s, n)) {
                        changed = true;
                        number[std::size_t(s - 6)] = l.Number;
                        // The limits as read: a number shared by several patterns
                        // is converted from the user's values every time.
                        low[std::size_t(s - 6)] = l.Low;
                        high[std::size_t(s - 6)] = l.High;
                    }
            if (!changed) continue;
            // Since changed may stem from an earlier phase or pattern, this pair's own numbers
            // decide whether there is work to do.
            bool any = false;
            for (int k : number) any = any || k != 0;
            if (!any) continue;
            Mat3<float> gl{}, gu{};
            if (!Reciprocal_Metric(low, gl) || !Reciprocal_Metric(high, gu)) continue;
            for (int s = 6; s <= 11; ++s) {
                const int k = number[std::size_t(s - 6)];
                // Parameter numbers count from 1 and 0 marks a slot without a limit, hence the k -
                // 1 below. Numbers beyond either limit array are passed over.
                if (k == 0 || std::size_t(k) > pa.VLIM1.size() || std::size_t(k) > pa.VLIM2.size()) continue;
                // The smaller internal value usually comes from the upper cell; the
                // ordering keeps the pair a true bound for the off-diagonal terms.
                const float tu = Metric_Term(gu, s), tl = Metric_Term(gl, s);
                // For an orthogonal cell with a limited to 4.9 and 5.1, the first term is 1/a
                // squared: about 0.04165 from the low cell and 0.03845 from the high one, so the
                // order turns round.
                pa.VLIM1(std::size_t(k - 1)) = std::min(tu, tl);
                pa.VLIM2(std::size_t(k - 1)) = std::max(tu, tl);
            }
            // The limits are kept as the user gave them, one record per phase, so a later pattern
            // with limits for the same phase replaces the record.
            User_Cell_Limits& u = job.setup.user_cell_limits[std::size_t(ph - 1)];
            u.Low = low;
            u.High = high;
            u.Number = number;
        }
}

}  // namespace Korvel
