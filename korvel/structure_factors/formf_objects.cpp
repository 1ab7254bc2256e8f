// Shape functions of the scattering objects.
#include "structure_factors/formf_objects.hpp"

#include <string>
#include <string_view>

#include "math/fixed_format.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/scattering_factor.hpp"

#include <algorithm>
#include <cmath>


namespace Korvel {

namespace {

// Below this argument the closed forms lose digits to cancellation (Phi2
// most: its numerator is x^5 / 60); the power series are used there.
constexpr double SERIES_BELOW = 1.0;

// sum over k of c(k) x^(2k) (twelve terms: exact to double precision for
// |x| < 1) and its slope.
template <typename Coefficient>
Function_Slope Even_Series(double x, Coefficient c) {
    // Works in powers of x squared, so c(k) must be the coefficient of x^(2k). The result is even
    // in x and the slope odd, and at x = 0 they are exactly c(0) and 0, with no division.
    const double x2 = x * x;
    double f = c(0), df = 0, power = 1;   // x^(2k - 2)
    for (int k = 1; k < 12; ++k) {
        const double ck = c(k);
        // The slope term 2k c(k) x^(2k - 1) needs the power left by the previous pass, so it must
        // be added before power is multiplied by x2.
        df += 2 * k * ck * power * x;
        power *= x2;
        f += ck * power;
    }
    return {f, df};
}

// (-1)^k / n!.
double Signed_Inverse_Factorial(int k, int n) {
    double v = k % 2 ? -1.0 : 1.0;
    // Dividing step by step keeps n! out of integer arithmetic. The series below ask for n up to
    // 27 (2k + 5 at k = 11), far beyond what a 64-bit factorial holds.
    for (int i = 2; i <= n; ++i) v /= i;
    return v;
}

// sinc x = sin x / x and its slope.
Function_Slope Sinc(double x) {
    if (std::abs(x) < SERIES_BELOW)
        return Even_Series(x, [](int k) { return Signed_Inverse_Factorial(k, 2 * k + 1); });
    // The slope is (x cos x - sin x) / x^2, written with the ratio s already at hand.
    const double s = std::sin(x) / x;
    return {s, (std::cos(x) - s) / x};
}

// 2 J1(x) / x (1 at 0) and its slope.
Function_Slope Bessel_Ratio(double x) {
    if (std::abs(x) < SERIES_BELOW)
        return Even_Series(x, [](int k) {
            // The coefficient is (-1)^k / (k! (k + 1)! 4^k). For k = 1 it is -1 / (1 * 2 * 4) =
            // -1/8, so the ratio starts as 1 - x^2 / 8.
            double v = Signed_Inverse_Factorial(k, k) * Signed_Inverse_Factorial(0, k + 1);
            for (int i = 0; i < k; ++i) v /= 4;
            return v;
        });
    // Double precision: the slopes of the shells difference these.
    const double j0 = std::cyl_bessel_j(0.0, x), j1 = std::cyl_bessel_j(1.0, x);
    // The slope follows from J1' = J0 - J1 / x. Outside the series range x must be positive,
    // because std::cyl_bessel_j is defined for non-negative arguments.
    return {2 * j1 / x, 2 * (x * j0 - 2 * j1) / (x * x)};
}

constexpr double PI = 3.14159265358979323846;

}  // namespace

// Normalised amplitude of a uniform sphere, 3 (sin x - x cos x) / x^3, and its slope by x. It is 1
// at x = 0, so callers supply the volume or amplitude themselves.
Function_Slope Sphere_Phi1(double x) {
    // 3 sum (-1)^k (2k + 2) x^(2k) / (2k + 3)!
    if (std::abs(x) < SERIES_BELOW)
        return Even_Series(x, [](int k) { return 3.0 * (2 * k + 2) * Signed_Inverse_Factorial(k, 2 * k + 3); });
    const double f = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    // The derivative of sin x - x cos x is x sin x, and the 1 / x^3 factor contributes -3 f / x.
    // Together they reduce to this form, which reuses f.
    return {f, 3 / x * (std::sin(x) / x - f)};
}

// Second sphere function, 60 (x cos x - 3 sin x + 2x) / x^5, also scaled to 1 at x = 0: the first
// series term is 60 * 2 / 5! = 1.
Function_Slope Sphere_Phi2(double x) {
    // 60 sum (-1)^k (2k + 2) x^(2k) / (2k + 5)!
    if (std::abs(x) < SERIES_BELOW)
        return Even_Series(x, [](int k) { return 60.0 * (2 * k + 2) * Signed_Inverse_Factorial(k, 2 * k + 5); });
    const double g = x * std::cos(x) - 3 * std::sin(x) + 2 * x, dg = 2 - 2 * std::cos(x) - x * std::sin(x);
    const double x5 = x * x * x * x * x;
    // Quotient rule on g / x^5: the power brings -5 g / x, which times 60 gives the 300.
    return {60 * g / x5, (60 * dg - 300 * g / x) / x5};
}

// Amplitude of a parallelepiped whose a, b and c are half edges, hence the volume 8abc. theta is
// measured from the c edge and phi from a towards b. Without derivatives only B is computed.
Box_Factor FORMF_BOX(double Q, double a, double b, double c, double theta, double phi, bool derivatives) {
    const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const double q1 = Q * st * cp, q2 = Q * st * sp, q3 = Q * ct;
    // Each edge contributes one sinc of half edge times the component of Q along it, so the
    // amplitude is a plain product and each derivative touches one factor or, for the angles, up
    // to three.
    const Function_Slope s1 = Sinc(a * q1), s2 = Sinc(b * q2), s3 = Sinc(c * q3);
    Box_Factor r;
    const double V = 8 * a * b * c;
    r.B = V * s1.f * s2.f * s3.f;
    if (!derivatives) return r;
    // d(a sinc(a q))/da = sinc + a q sinc'.
    r.da = 8 * b * c * (s1.f + a * q1 * s1.df) * s2.f * s3.f;
    // The edge slopes are built from the remaining edges instead of dividing B by the edge, so
    // they stay finite when an edge is zero.
    r.db = 8 * a * c * (s2.f + b * q2 * s2.df) * s1.f * s3.f;
    r.dc = 8 * a * b * (s3.f + c * q3 * s3.df) * s1.f * s2.f;
    // The arguments by theta and phi.
    const double d1t = a * Q * ct * cp, d2t = b * Q * ct * sp, d3t = -c * Q * st;
    // There is no phi term for the third argument, since Q cos(theta) does not depend on phi; that
    // is why s3.f can be factored out of dphi.
    const double d1p = -a * Q * st * sp, d2p = b * Q * st * cp;
    r.dtheta = V * (s1.df * d1t * s2.f * s3.f + s1.f * s2.df * d2t * s3.f + s1.f * s2.f * s3.df * d3t);
    r.dphi = V * (s1.df * d1p * s2.f + s1.f * s2.df * d2p) * s3.f;
    return r;
}

// A spheroid with equatorial radius R and half axis eps R scatters like a sphere of radius R r,
// where r depends on the angle theta between Q and the axis. With eps = 2, r is 2 along the axis
// and 1 at right angles to it. F is normalised to 1 at Q = 0; the volume is left to the caller.
Spheroid_Factor FORMF_SPHEROID(double Q, double R, double eps, double theta, bool derivatives) {
    const double st = std::sin(theta), ct = std::cos(theta);
    const double r = std::sqrt(st * st + eps * eps * ct * ct);
    const Function_Slope p = Sphere_Phi1(Q * R * r);
    Spheroid_Factor s;
    s.F = p.f;
    if (!derivatives) return s;
    s.dR = p.df * Q * r;
    // r = 0 only for a flat spheroid seen along its axis: x is 0 for any R.
    if (r > 0) {
        s.deps = p.df * Q * R * eps * ct * ct / r;
        // Comes from r^2 = sin^2 + eps^2 cos^2. For eps = 1 it vanishes, as a sphere has no
        // preferred direction.
        s.dtheta = p.df * Q * R * (1 - eps * eps) * st * ct / r;
    }
    return s;
}

// Fills the row-major matrix that takes a Cartesian vector into the object frame: a turn by Phi
// about z, then Th about y, then Chi about the new z. The angles are in radians and must be set
// before the call. The last row is the object axis; it is free of Chi, so Chi changes only phi and
// not theta.
void Object_Rotation(Object_Setup& o) {
    const double c1 = std::cos(o.Phi), s1 = std::sin(o.Phi), c2 = std::cos(o.Th), s2 = std::sin(o.Th);
    const double c3 = std::cos(o.Chi), s3 = std::sin(o.Chi);
    o.R = {c1 * c2 * c3 - s1 * s3, s1 * c2 * c3 + c1 * s3, -s2 * c3,
           -c1 * c2 * s3 - s1 * c3, c1 * c3 - s1 * c2 * s3, s2 * s3,
           c1 * s2, s1 * s2, c2};
}

// Returns the amplitude of one object for the Cartesian vector q and fills V with its derivatives.
// V holds Phi, Th, Chi at 0 to 2, the six shape parameters at 3 to 8 and the three densities at 9
// to 11; entries a shape does not use stay 0. Evaluate maps this order onto the atom's parameter
// slots, so both must change together.
double FORMF_SHAPE(const Object_Setup& o, const std::array<double, 3>& q, bool derivatives,
                   std::array<double, 12>& V) {
    V.fill(0.0);
    const double Q = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    std::array<double, 3> qr{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) qr[std::size_t(i)] += o.R[std::size_t(3 * i + j)] * q[std::size_t(j)];
    // Angles of q in the object frame (any, at Q = 0: every shape is then
    // independent of them).
    const double theta = Q > 0 ? std::acos(std::clamp(qr[2] / Q, -1.0, 1.0)) : 0.0;
    const double phi = std::atan2(qr[1], qr[0]);
    // A shape of kind Other keeps these starting values: it scatters as 1 and has no derivatives.
    // The other cases reset F before summing.
    double F = 1, dtheta = 0, dphi = 0;
    const auto& p = o.p;
    switch (o.shape) {
    case Object_Shape::Ellipsoid: {
        constexpr double V3 = 4 * PI / 3;
        F = 0;
        for (int j = 0; j < 3; ++j) {
            const double Rj = p[std::size_t(j)], D = o.Dsh[std::size_t(j)], R3 = Rj * Rj * Rj;
            // The three spheroids share one Exc and one axis and differ in radius and density, so
            // Exc and theta collect a contribution from each, while a radius or density has its
            // own entry.
            const Spheroid_Factor s = FORMF_SPHEROID(Q, Rj, o.Exc, theta, derivatives);
            F += V3 * o.Exc * D * R3 * s.F;
            V[3 + std::size_t(j)] = V3 * o.Exc * D * (3 * Rj * Rj * s.F + R3 * s.dR);
            // Exc enters twice, through the volume and through the form factor, which gives the F
            // + Exc dF/dExc of the product rule. This entry is the fourth shape parameter; for
            // boxes the same place belongs to the first edge of the second box.
            V[6] += V3 * D * R3 * (s.F + o.Exc * s.deps);
            V[9 + std::size_t(j)] = V3 * o.Exc * R3 * s.F;
            dtheta += V3 * o.Exc * D * R3 * s.dtheta;
        }
        break;
    }
    case Object_Shape::Cylinder: {
        const double H = p[2], st = std::sin(theta), ct = std::cos(theta);
        const Function_Slope z = Sinc(Q * H * ct);
        F = 0;
        double radial = 0, dradial = 0;   // sum D R^2 Lambda and its theta slope
        for (int j = 0; j < 2; ++j) {
            const double Rj = p[std::size_t(j)], D = o.Dsh[std::size_t(j)];
            const Function_Slope L = Bessel_Ratio(Q * Rj * st);
            radial += D * Rj * Rj * L.f;
            dradial += D * Rj * Rj * L.df * Q * Rj * ct;
            // Product rule on R^2 Lambda(Q R sin theta). The axial factor z does not depend on the
            // radius.
            V[3 + std::size_t(j)] = PI * H * D * z.f * (2 * Rj * L.f + Rj * Rj * L.df * Q * st);
            V[9 + std::size_t(j)] = PI * H * Rj * Rj * z.f * L.f;
        }
        F = PI * H * z.f * radial;
        // Product rule on H sinc(Q H cos theta), the only part of F that holds H.
        V[5] = PI * radial * (z.f + Q * H * ct * z.df);
        dtheta = PI * H * (-z.df * Q * H * st * radial + z.f * dradial);
        break;
    }
    case Object_Shape::Boxes: {
        F = 0;
        for (int b = 0; b < 2; ++b) {
            const double D = o.Dsh[std::size_t(b)];
            const Box_Factor x = FORMF_BOX(Q, p[3 * std::size_t(b)], p[3 * std::size_t(b) + 1],
                                           p[3 * std::size_t(b) + 2], theta, phi, derivatives);
            F += D * x.B;
            // The second box starts three places further on, so b = 1 fills V[6] to V[8], matching
            // p[3] to p[5].
            V[3 + 3 * std::size_t(b)] = D * x.da;
            V[4 + 3 * std::size_t(b)] = D * x.db;
            V[5 + 3 * std::size_t(b)] = D * x.dc;
            V[9 + std::size_t(b)] = x.B;
            dtheta += D * x.dtheta;
            dphi += D * x.dphi;
        }
        break;
    }
    case Object_Shape::Other: break;
    }
    if (!derivatives) {
        // The cases write into V even when no derivatives are asked for, with slopes that were not
        // evaluated, so everything is cleared before returning.
        V.fill(0.0);
        return F;
    }
    // The angles of q by the Euler angles: theta_q and phi_q = atan2(u2, u1) - Chi.
    if (Q > 0) {
        const double ex = q[0] / Q, ey = q[1] / Q, ez = q[2] / Q;
        const double cP = std::cos(o.Phi), sP = std::sin(o.Phi), cT = std::cos(o.Th), sT = std::sin(o.Th);
        // u1, u2 and c are the unit direction of q after the Phi and Th turns but before Chi.
        // Hence c = cos(theta_q), and u1^2 + u2^2 is its squared sine.
        const double a = ex * cP + ey * sP, u1 = a * cT - ez * sT, u2 = ey * cP - ex * sP, c = a * sT + ez * cT;
        const double s2 = u1 * u1 + u2 * u2;
        double dt_dPhi = 0, dt_dTh = 0, dp_dPhi = 0, dp_dTh = 0;
        // With q along the object axis phi_q is undefined and the quotients below would divide by
        // zero. The slopes by Phi and Th are then left at 0.
        if (s2 > 1e-16) {
            const double st = std::sqrt(s2);
            dt_dPhi = -sT * u2 / st;
            dt_dTh = -u1 / st;
            dp_dPhi = -(a * u1 + cT * u2 * u2) / s2;
            dp_dTh = u2 * c / s2;
        }
        // Chain rule from the two angles in the object frame to the Euler angles. Chi only shifts
        // phi_q, by -Chi, which gives the plain -dphi.
        V[0] = dtheta * dt_dPhi + dphi * dp_dPhi;
        V[1] = dtheta * dt_dTh + dphi * dp_dTh;
        V[2] = -dphi;
    }
    return F;
}

namespace {

constexpr int LISTING = 7;

// Drops the trailing blanks so that the label compares equal to the bare names. The result is a
// view into the atom table, not a copy, so it must not outlive that entry. A is counted from 1.
std::string_view Label_Of(const Job_State& job, int A) {
    std::string_view t = job.atoms.Species[std::size_t(A - 1)];
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

bool Density_Label(std::string_view t) {
    for (const char* d : {"MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"})
        if (t == d) return true;
    return false;
}

// Labels evaluated from the live parameters, without a set-up.
bool Direct_Label(std::string_view t) { return t == "SASH" || t == "SPHS" || t == "ANOM" || t == "SPHE" || Density_Label(t); }

// Reads parameter q of atom A, both counted from 1. The derivative arrays are counted from 0, so
// the slope by slot 19 goes to element 18.
float Slot(const Job_State& job, int A, int q) { return job.atoms.value[Atom_Tables::Index(A, q)]; }

}  // namespace

// Rebuilds the phase's list of objects from the current atom parameters and links each atom to its
// entry. Evaluate works from these copies, so this must run again after shape, angle or density
// parameters change. The listing is written only when the cycle number differs from that of the
// last completed call.
void OBJECT_SETUP(Job_State& job, Stfac_Phase_Cache& c) {
    using LTCX_Format::Fmt_F;
    const int nat = int(c.atoms.size());
    c.object_of.assign(std::size_t(nat), -1);
    c.objects.clear();
    const bool listing = c.objects_stamp != job.cycle.ICYCLE;
    bool header = false;
    for (int j = 0; j < nat; ++j) {
        const int A = c.atoms[std::size_t(j)].A;
        bool special = false;
        // A negative species number in any one pattern marks the atom as special, so one set-up
        // serves all the patterns.
        for (int p = 1; p <= job.npatt; ++p) special = special || job.formf.ISPC(A, 1, p) < 0;
        const std::string_view label = Label_Of(job, A);
        if (!special || Direct_Label(label)) continue;
        if (int(c.objects.size()) == MAX_OBJECTS) {
            WRITE_MESSAGE(job, " => Number of objects greater than the maximum:" + LTCX_Format::Fmt_I(MAX_OBJECTS, 3));
            STOP_WARNING(job, " Too many form factors ", true);
            return;
        }
        Object_Setup o;
        o.shape = label == "ELLI"   ? Object_Shape::Ellipsoid
                  : label == "CYLI" ? Object_Shape::Cylinder
                  : label == "PARA" ? Object_Shape::Boxes
                                    : Object_Shape::Other;
        o.Phi = Slot(job, A, 26);
        o.Th = Slot(job, A, 27);
        o.Chi = Slot(job, A, 28);
        for (int q = 0; q < 6; ++q) o.p[std::size_t(q)] = Slot(job, A, 19 + q);
        // Slot 22 is also copied to p[3] above: an ellipsoid reads it as Exc, the boxes as an
        // edge.
        o.Exc = Slot(job, A, 22);
        for (int q = 0; q < 3; ++q) o.Dsh[std::size_t(q)] = Slot(job, A, 29 + q);
        Object_Rotation(o);
        // The index is taken before the push, so it is that of the new entry.
        c.object_of[std::size_t(j)] = int(c.objects.size());
        c.objects.push_back(o);
        if (!listing) continue;
        auto out = [&](const std::string& line) { job.run.Out(LISTING) << line << '\n'; };
        if (!header) {
            out("Form factor option");
            out(" Scattering objects: spheres, ellipsoids, cylinders and parallelepipeds");
            out(std::string(52, '='));
            header = true;
        }
        // An unrecognised label still gets an entry, which scatters as 1, but nothing is listed
        // for it.
        if (o.shape == Object_Shape::Other) continue;
        std::string name = job.atoms.Label[std::size_t(A - 1)];
        name.resize(6, ' ');
        out("");
        out(" ==> " + name + "    " + Fmt_F(c.atoms[std::size_t(j)].x, 8, 5) + Fmt_F(c.atoms[std::size_t(j)].y, 8, 5) +
            Fmt_F(c.atoms[std::size_t(j)].z, 8, 5));
        const auto& p = o.p;
        const std::string angles = "   Phi=" + Fmt_F(o.Phi, 6, 3) + "   Chi=" + Fmt_F(o.Chi, 6, 3);
        switch (o.shape) {
        case Object_Shape::Ellipsoid:
            out("       R1=" + Fmt_F(p[0], 6, 3) + "   R2=" + Fmt_F(p[1], 6, 3) + "   R3=" + Fmt_F(p[2], 6, 3) +
                "   Exc.=" + Fmt_F(o.Exc, 7, 3));
            out("       Th.=" + Fmt_F(o.Th, 6, 3) + angles);
            out("       D.sh1.=" + Fmt_F(o.Dsh[0], 8, 3) + "   D.sh2=" + Fmt_F(o.Dsh[1], 8, 3) + "   D.sh3=" +
                Fmt_F(o.Dsh[2], 8, 3));
            break;
        case Object_Shape::Cylinder:
            out("         Rint.=" + Fmt_F(p[0], 7, 3) + "   Rext.=" + Fmt_F(p[1], 7, 3) + "   Height=" + Fmt_F(p[2], 7, 3));
            out("         Th.=" + Fmt_F(o.Th, 6, 3) + angles);
            out("         D.Sh1=" + Fmt_F(o.Dsh[0], 8, 3) + "   D.sh2=" + Fmt_F(o.Dsh[1], 8, 3));
            break;
        case Object_Shape::Boxes:
            out("         XL1=" + Fmt_F(p[0], 6, 3) + "   YL1=" + Fmt_F(p[1], 6, 3) + "   ZL1=" + Fmt_F(p[2], 6, 3));
            out("         XL2=" + Fmt_F(p[3], 6, 3) + "   YL2=" + Fmt_F(p[4], 6, 3) + "   ZL2=" + Fmt_F(p[5], 6, 3));
            out("         Th.=" + Fmt_F(o.Th, 6, 3) + angles);
            out("         D.Sh1=" + Fmt_F(o.Dsh[0], 8, 3) + "   D.sh2=" + Fmt_F(o.Dsh[1], 8, 3));
            break;
        case Object_Shape::Other: break;
        }
    }
    c.objects_stamp = job.cycle.ICYCLE;
}

void Object_Form_Factors::Evaluate(const Special_Atom& at, const std::array<float, 3>& hr, float& fr, float& fi,
                                   std::span<float, NAT_P> dfr, std::span<float, NAT_P> dfi) const {
    const Job_State& job = job_;
    if (Label_Of(job, at.atom) == "SASH") {
        FORMF_SASH(job, at, hr, fr, fi, dfr, dfi);
        return;
    }
    const int pattern = at.pattern, phase = at.phase, species = at.species, atom = at.atom;
    const float ss = at.ss;
    std::fill(dfr.begin(), dfr.end(), 0.0f);
    std::fill(dfi.begin(), dfi.end(), 0.0f);
    // These defaults stand for every later return that sets nothing else: density labels, an SPHE
    // option other than 1 or 2, and atoms without an object.
    fr = 1.0f;
    fi = 0.0f;
    const std::string_view label = Label_Of(job, atom);
    // ss is the square of sin(theta) / lambda, so ss = 0.25 gives Q = 4 pi * 0.5 = 6.283.
    const double Q = 4 * PI * std::sqrt(double(ss));
    const bool deriv = job.codes.NUM_LSQ_PARAMS != 0 && std::abs(job.kvc.Cry) < 2 &&
                       !job.codes.Fixed_Structure[std::size_t(phase - 1)];
    const auto refined = [&](int q) { return deriv && job.atoms.number[Atom_Tables::Index(atom, q)] != 0; };
    // Special species are stored negated: -3 means species 3 of the pattern. A number outside the
    // table falls back to a factor of 1 for SPHS and 0 for ANOM.
    const int k = -species;
    const bool known = k >= 1 && k <= N_SPE;
    const Pattern_Entry& pe = job.patt.pattern[std::size_t(pattern - 1)];
    const bool electrons = std::abs(job.phase.In_Pattern(phase, pattern).Jtyp) == 4;
    if (Density_Label(label)) return;
    if (label == "SPHS") {
        // A shell of n scatterers of radius R: f_X n sin(QR) / (QR).
        const double fX = known ? Scattering_Factor(job.formf, pattern, k, pe.Nsc, electrons, ss, true).f : 1.0;
        const double R = Slot(job, atom, 19), n = Slot(job, atom, 20);
        const Function_Slope s = Sinc(Q * R);
        fr = float(fX * n * s.f);
        fi = known ? job.formf.Species(k, pattern).Dfpp : 0.0f;
        if (refined(19)) dfr[18] = float(fX * n * s.df * Q);
        if (refined(20)) dfr[19] = float(fX * s.f);
        return;
    }
    if (label == "ANOM") {
        // The species' own f' and the electron conversion do not apply.
        const double f0 = known ? Scattering_Factor(job.formf, pattern, k, pe.Nsc, false, ss, true).f -
                                      job.formf.Species(k, pattern).Dfp
                                : 0.0;
        // Slots 19 and 20 are added directly as the real and imaginary parts, so their slopes are
        // 1 and the second one belongs in dfi.
        fr = float(f0 + Slot(job, atom, 19));
        fi = Slot(job, atom, 20);
        if (refined(19)) dfr[18] = 1.0f;
        if (refined(20)) dfi[19] = 1.0f;
        return;
    }
    if (label == "SPHE") {
        const double R = Slot(job, atom, 19), A = Slot(job, atom, 20);
        const int option = int(Slot(job, atom, 21));
        if (option != 1 && option != 2) return;
        const Function_Slope s = option == 1 ? Sphere_Phi1(Q * R) : Sphere_Phi2(Q * R);
        // Both sphere functions are 1 at Q = 0, so A is the amplitude in the forward direction.
        fr = float(A * s.f);
        if (refined(20)) dfr[19] = float(s.f);
        if (refined(19)) dfr[18] = float(A * s.df * Q);
        return;
    }
    // Set-up objects; an atom the set-up did not number scatters as 1.
    const Stfac_Phase_Cache& c = job.stfac.cache[std::size_t(phase - 1)];
    // The phase's atoms are consecutive rows of the atom tables.
    int object = -1;
    if (!c.atoms.empty()) {
        const std::size_t j = std::size_t(atom - c.atoms.front().A);
        // For an atom before the first row the subtraction wraps to a huge index, so the range
        // tests must come before c.atoms[j] is read. The final comparison confirms that the row
        // really is this atom.
        if (atom >= c.atoms.front().A && j < c.object_of.size() && c.atoms[j].A == atom) object = c.object_of[j];
    }
    if (object < 0) return;
    // The Cartesian direction of the scattering vector, of modulus Q: h is a
    // row against the fractional coordinates, so its Cartesian form is the
    // transpose of the Cartesian-to-fractional matrix times h.
    const auto& M = job.crystal.phase[std::size_t(phase - 1)].Cell.Orth_Cr_cel;
    std::array<double, 3> q{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q[std::size_t(i)] += double(M[std::size_t(j)][std::size_t(i)]) * hr[std::size_t(j)];
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // Only the direction is taken from the matrix product; the length is reset to Q. A zero vector
    // stays zero instead of being divided by its length.
    for (double& v : q) v = n > 0 ? v * Q / n : 0.0;
    std::array<double, 12> V{};
    fr = float(FORMF_SHAPE(c.objects[std::size_t(object)], q, deriv, V));
    if (!deriv) return;
    // Slot numbers in the order of V: V[3] is slot 19 and lands in dfr[18]. All twelve are stored,
    // whether or not the slot is refined, and dfi stays 0 because the amplitude is real.
    constexpr int slots[12] = {26, 27, 28, 19, 20, 21, 22, 23, 24, 29, 30, 31};
    for (int i = 0; i < 12; ++i) dfr[std::size_t(slots[i] - 1)] = float(V[std::size_t(i)]);
}

}  // namespace Korvel
