// Azimuthal (psi) rotations about the scattering vector, normal-beam and
// Laue settings.
#include <algorithm>
#include <cmath>

#include "crystal/geometry_primitives.hpp"
#include "instruments/diffractometer_geometry.hpp"
#include "instruments/geometry_support.hpp"
#include "math/degrees.hpp"
#include "math/error_state.hpp"
#include "math/math_3d.hpp"
#include "math/tolerance_predicates.hpp"

namespace LTCX_Diffractometer_Geometry {

using namespace Detail;
using LTCX_Math_3D::Cross_Product_Sp;
using LTCX_Math_General::Acosd_sp;
using LTCX_Math_General::Asind_sp;
using LTCX_Math_General::Atan2d_sp;
using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;

namespace {

// Crystal triad T1 of (z1, e_c) and laboratory triad T4 of (z4, e_L): code
// -1 when h is zero or either triad is degenerate.
int Psi_Triads(const Vec3f& h, const Vec3f& z1, const Vec3f& z4, const Mat3f& ub, Mat3f& t1, Mat3f& t4) {
    Vec3f ec, el;
    int ierr = 0;
    Psi_Reference_Vectors(h, ub, ec, el, ierr);
    if (ierr != 0) return ierr;
    // A copy, because Orthonormal_Triad normalises its first argument in place.
    Vec3f f = z1;
    Orthonormal_Triad(f, ec, t1, ierr);
    if (ierr != 0) return ierr;
    f = z4;
    Orthonormal_Triad(f, el, t4, ierr);
    return ierr;
}

// Omega, chi, phi of R = T4 Psi(psi) T1^T; z4 the diffraction position.
void Angles_Of_Psi_Rotation(const Mat3f& t1, const Mat3f& t4, float psi, const Vec3f& z4, float& omega,
                            float& chi, float& phi) {
    Mat3f p;
    Psi_Rotation_Matrix(psi, p);
    // Read from the right: crystal axes to triad components, a turn by psi about the first triad
    // axis, then triad components to laboratory axes. The scattering vector is that first axis in
    // both triads, so it stays on z4 whatever psi is.
    const Mat3f r = MM(t4, MM(p, Tr(t1)));
    // In Omega X(chi) Phi the last column is (cos omega sin chi, -sin omega sin chi, cos chi), and
    // the last row starts with -sin chi cos phi, -sin chi sin phi. Taking the positive root for
    // sin chi gives chi between 0 and 180 and fixes the signs in the two other arctangents.
    if (std::fabs(r[2][2]) < 1.0f) {
        omega = Atan2d_sp(-r[1][2], r[0][2]);
        chi = Atan2d_sp(std::sqrt(r[0][2] * r[0][2] + r[1][2] * r[1][2]), r[2][2]);
        phi = Atan2d_sp(-r[2][1], -r[2][0]);
    } else {
        // With chi at 0 or 180 the omega and phi axes are parallel, and the matrix fixes only
        // omega + phi or omega - phi. Omega is therefore chosen from z4 (theta + 90 when z4 is
        // horizontal), and phi takes the remainder, with s giving its sign.
        omega = Atan2d_sp(-z4[1], z4[0]) + 90.0f;
        const float s = r[2][2] < 0.0f ? -1.0f : 1.0f;
        chi = r[2][2] > 0.0f ? 0.0f : 180.0f;
        phi = Truncate_Angle_180((Atan2d_sp(r[0][1], r[1][1]) - omega) * s);
    }
}

}  // namespace

void Orthonormal_Triad(Vec3f& f, Vec3f& g, Mat3f& t, int& ierr) {
    Normalise_Vector(f, ierr);
    Vec3f w = Cross_Product_Sp(f, g);
    Normalise_Vector(w, ierr);
    // The part of g perpendicular to f, up to length, which makes (f, u, w) a right-handed set.
    Vec3f u = Cross_Product_Sp(w, f);
    // A zero f makes w zero, and a zero w makes u zero, so the code of this last call also reports
    // the earlier failures.
    Normalise_Vector(u, ierr);
    // Stored before the test, so the caller's g is overwritten on failure too.
    g = u;
    if (ierr != 0) return;
    for (int i = 0; i < 3; ++i) {
        t[i][0] = f[i];
        t[i][1] = u[i];
        t[i][2] = w[i];
    }
}

// These two vectors set the zero of psi: there, e_c and the laboratory vertical e_l lie on the
// same side of the scattering vector and in one plane with it. The choice of e_c depends on h, so
// psi values can be compared only when they use the same reference.
void Psi_Reference_Vectors(const Vec3f& h, const Mat3f& ub, Vec3f& e_c, Vec3f& e_l, int& ierr) {
    if (!(std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]) >= 1.0e-4f)) {
        ierr = -1;
        return;
    }
    ierr = 0;
    // |h x (0,0,1)| as a sum of components is |h1| + |h2|
    const Vec3f e = std::fabs(h[0]) + std::fabs(h[1]) <= 1.0e-4f ? Vec3f{0, 1, 0} : Vec3f{0, 0, 1};
    // Here e is in reciprocal-lattice indices, so e_c is the third reciprocal axis in the crystal
    // frame, or the second when h lies along the third and could not form a triad with it.
    e_c = MV(ub, e);
    e_l = {0, 0, 1};
}

void Psi_From_Angles(const Vec3f& h, const Vec3f& z1, float omega, float chi, float phi, const Mat3f& ub,
                     float& psi, int& ierr) {
    const Mat3f r = Goniometer(omega, chi, phi);
    const Vec3f z4 = MV(r, z1);
    Mat3f t1{}, t4{};
    ierr = Psi_Triads(h, z1, z4, ub, t1, t4);
    if (ierr != 0) return;
    // The relation R = T4 Psi T1^T solved for Psi. Since z4 is R z1, the product is a pure turn
    // about the first axis, and psi can be read from its middle row.
    const Mat3f s = MM(Tr(t4), MM(r, t1));
    psi = Atan2d_sp(-s[1][2], s[1][1]);
}

void Angles_For_Psi(const Vec3f& h, const Vec3f& z1, float psi, const Mat3f& ub, float& omega, float& chi,
                    float& phi, int& ierr) {
    // The angles passed in serve as the starting setting: they fix z4 and must put z1 in its
    // diffraction position. It is computed before they are overwritten. Psi is an absolute
    // azimuth, not an increment to that setting.
    const Vec3f z4 = MV(Goniometer(omega, chi, phi), z1);
    Mat3f t1{}, t4{};
    ierr = Psi_Triads(h, z1, z4, ub, t1, t4);
    if (ierr != 0) return;
    Angles_Of_Psi_Rotation(t1, t4, psi, z4, omega, chi, phi);
}

void Angles_Fixed_Axis(float lambda, const Vec3f& z1, const Mat3f& ub, Vec3f& uvw, Fixed_Axis_Setting& setting,
                       int& ierr) {
    auto& [psi, chi, phi, gamma, omega, nu] = setting;
    auto fail = [&setting, &ierr](int code) {
        ierr = code;
        setting = Fixed_Axis_Setting{};
    };
    // The inverse transpose of UB takes direct-lattice indices to the crystal frame, as UB does
    // for reciprocal ones.
    Vec3f n = MV(LTCX_Math_3D::Invert_Sp(Tr(ub)), uvw);
    const float nn = Dot(n, n);
    if (!(nn > 0.0f)) return fail(-1);
    for (float& x : n) x /= std::sqrt(nn);
    float p = Dot(z1, n);
    // The axis is reversed so that z1 has a component p >= 0 along it. The caller's uvw changes
    // sign with it, and stays changed even if a later test fails.
    if (p < 0.0f) {
        for (int i = 0; i < 3; ++i) {
            uvw[i] = -uvw[i];
            n[i] = -n[i];
        }
        p = -p;
    }
    const float len = Norm(z1);
    if (!(len > 1.0e-4f)) return fail(1);
    if (!(std::fabs(0.5f * lambda * len) <= 1.0f)) return fail(2);
    ierr = 0;
    const float theta = Asind_sp(0.5f * lambda * len);
    // The axis is held horizontal and at right angles to the horizontal projection of the
    // diffracted beam. The component of z4 along it is then sin(gamma)/lambda, which has to equal
    // p, so p lambda is a sine.
    if (p * lambda > 1.0f) return fail(-1);
    float a = Asind_sp(p * lambda);
    // The supplementary angle has the same sine. Beyond theta = 45, cos 2theta is negative, and
    // cos gamma must be negative too for nu to come out between 0 and 90.
    if (std::fabs(theta) > 45.0f) a = 180.0f - a;
    gamma = a;
    // At p lambda = 1 gamma is 90 and its cosine, the divisor below, vanishes.
    if (p * lambda < 1.0f) {
        const float x = Cosd_sp(2.0f * theta) / Cosd_sp(gamma);
        if (!(std::fabs(x) <= 1.0f)) return fail(-2);
        nu = Acosd_sp(x);
    } else {
        nu = 0.0f;
    }
    // Chi and phi place the axis on +x of the omega frame, and omega = gamma then turns it to its
    // laboratory direction.
    Chi_Phi_Of_Vector(n, chi, phi);
    omega = gamma;
    float psi0 = 0.0f;
    // The azimuth about the axis n, not about z1, in this first setting. The same uvw goes into
    // Angles_For_Psi below, so both calls use the same reference vector.
    Psi_From_Angles(uvw, n, omega, chi, phi, ub, psi0, ierr);
    if (ierr != 0) return fail(ierr);
    Vec3f z3, z4, w;
    Z3_From_Z1(z1, chi, phi, z3);
    // The axis lies on x here, so d is the present azimuth of z1 around it, and e below is the
    // azimuth that the diffraction condition requires. Turning by e - d makes the two agree.
    const float d = Atan2d_sp(z3[2], z3[1]);
    Z4_From_NB_Angles(lambda, gamma, nu, z4);
    Z3_From_Z4(z4, omega, w);
    const float e = Atan2d_sp(w[2], w[1]);
    psi = Truncate_Angle_180(e + psi0 - d);
    Angles_For_Psi(uvw, n, psi, ub, omega, chi, phi, ierr);
    if (ierr != 0) return fail(-1);
}

void Angles_Along_Rotation(const Vec3f& z, const Rotation_Steps& steps, const LTCX_Math::Matrix<float>& limits,
                           const Rotation_Settings& out, int& ierr, Mat3f* alignment) {
    const auto [mu, start, end, n] = steps;
    const auto [angles, omega, chi, phi, within] = out;
    // Cleared before the checks, so a refused call and a step without a decomposition both leave
    // zeros and false.
    std::fill(angles.begin(), angles.end(), 0.0f);
    std::fill(omega.begin(), omega.end(), 0.0f);
    std::fill(chi.begin(), chi.end(), 0.0f);
    std::fill(phi.begin(), phi.end(), 0.0f);
    std::fill(within.begin(), within.end(), false);
    ierr = 0;
    const std::size_t un = n > 0 ? std::size_t(n) : 0;
    // The step is (end - start)/(n - 1): fewer than two steps have none.
    if (n < 2 || angles.size() < un || omega.size() < un || chi.size() < un || phi.size() < un ||
        within.size() < un || limits.rows() < 2 || limits.cols() < 3) {
        ierr = -1;
        return;
    }
    const Vec3f a{0.0f, Sind_sp(mu), Cosd_sp(mu)};
    Mat3f m0{};
    LTCX_Distances_Angles::Rotation_Aligning_Vectors(z, a, m0);
    if (alignment) *alignment = m0;
    const float step = (end - start) / float(n - 1);
    for (int i = 0; i < n; ++i) {
        // Each angle is computed from the start, so rounding doesn't build up along the scan. From
        // 0 to 180 with n = 5 the step is 45, and both ends are included.
        const float t = start + float(i) * step;
        // The alignment acts first, and the turn by t about the axis follows it.
        const Mat3f m = MM(LTCX_Crystal_Metrics::Rot_Matrix(a, t), m0);
        float om = 0, ch = 0, ph = 0;
        if (!LTCX_Distances_Angles::Get_OmegaChiPhi(m, om, ch, ph, "D")) {
            LTCX_Error::Set_Error(ERR_SXTGeom, ERR_SXTGeom_Mess, LTCX_Distances_Angles::ERR_Geometry_Mess);
            ierr = -3;
            // The remaining steps are still worked out. The code stays at -3, as nothing later in
            // the loop resets it.
            continue;
        }
        std::array<float, 3> v{om, ch, ph};
        angles[i] = t;
        if (LTCX_Math_General::In_Limits_sp(3, limits, v)) {
            omega[i] = om, chi[i] = ch, phi[i] = ph, within[i] = true;
            continue;
        }
        // The other setting with the same rotation matrix: (10, 30, 20) and (-170, -30, -160) are
        // equivalent. It is tried only when the first one breaks a limit.
        const std::array<float, 3> w{Reduce_Angle_180(om + 180.0f), Reduce_Angle_180(-ch),
                                     Reduce_Angle_180(ph + 180.0f)};
        const bool ok = LTCX_Math_General::In_Limits_sp(3, limits, w);
        // If neither setting fits, the first is stored with its flag false, so the angles remain
        // usable for display.
        const auto& s = ok ? w : v;
        omega[i] = s[0], chi[i] = s[1], phi[i] = s[2], within[i] = ok;
    }
}

// ---- normal-beam and Laue settings --------------------------------------------

namespace {

void NB_Setting(float lambda, const Vec3f& z1, float& gamma, float& omega, float& nu, int& ierr) {
    const float len = Norm(z1);
    const float s = 0.5f * lambda * len;
    gamma = omega = nu = 0.0f;
    if (!(len > 1.0e-4f)) {
        ierr = 1;
        return;
    }
    if (!(std::fabs(s) <= 1.0f)) {
        ierr = 2;
        return;
    }
    const float theta = Asind_sp(s);
    ierr = 0;
    // The part of z1 perpendicular to the omega axis. Omega can't move a vector along its own
    // axis, so a vanishing rho is refused before the division.
    const float rho = std::sqrt(z1[0] * z1[0] + z1[1] * z1[1]);
    if (rho <= 1.0e-10f) {
        ierr = -1;
        return;
    }
    const float st = Sind_sp(theta);
    // For diffraction the y component of z4 must be -2 sin^2(theta)/lambda. The rotation about
    // omega offers at most rho, so a ratio q above 1 means that the reflection never meets the
    // sphere.
    const float q = 2.0f * st * st / (rho * lambda);
    if (q > 1.0f) {
        ierr = -2;
        return;
    }
    omega = -Asind_sp(q) - Atan2d_sp(z1[1], -z1[0]);
    const float co = Cosd_sp(omega), so = Sind_sp(omega);
    const float u = z1[0] * co + z1[1] * so, v = -z1[0] * so + z1[1] * co;
    // Two values of omega satisfy the condition, with opposite x components of z4. The first has x
    // <= 0 and is exchanged for the other, which matches the gamma >= 0 that the arccosine
    // returns. With lambda = 1 and z1 = (1, 0, 0), omega goes from -210 to -330, which reduces to
    // 30, and gamma is 60.
    if (u <= 0.0f) omega -= 2.0f * Atan2d_sp(-u, -v);
    omega = Truncate_Angle_180(omega);
    nu = Asind_sp(lambda * z1[2]);
    gamma = Acosd_sp(Cosd_sp(2.0f * theta) / Cosd_sp(nu));
}

// Zero counts as positive, so a product with this sign doesn't vanish at zero angle.
float Sgn(float a) { return a < 0.0f ? -1.0f : 1.0f; }

}  // namespace

void Angles_NB_From_Z1(float lambda, const Vec3f& z1, float& gamma, float& omega, float& nu, int& ierr) {
    NB_Setting(lambda, z1, gamma, omega, nu, ierr);
}

void Angles_NB_From_Z1_ChiPhi(float lambda, const Vec3f& z1, float chi, float phi, float& gamma, float& omega,
                              float& nu, int& ierr) {
    Vec3f z;
    Z3_From_Z1(z1, chi, phi, z);
    NB_Setting(lambda, z, gamma, omega, nu, ierr);
}

void Angles_NB_From_HKL(float lambda, const Mat3f& ub, const Vec3f& h, int& branch, std::span<float> angles,
                        int& ierr, const Vec3f* offsets, std::optional<int> vertical) {
    std::fill(angles.begin(), angles.end(), 0.0f);
    const float f = float(vertical ? *vertical : 1);
    // The default is written back, so the caller sees the branch that was used.
    if (branch == 0) branch = 1;
    const float fb = float(branch);
    const Vec3f z = MV(ub, h);
    const float len = Norm(z);
    if (!(len >= 1.0e-6f)) {
        ierr = 4;
        return;
    }
    const float s = 0.5f * lambda * len;
    if (!(std::fabs(s) <= 1.0f)) {
        ierr = 1;
        return;
    }
    ierr = 0;
    const float theta = Asind_sp(s);
    // The sine of nu, whose sign follows the factor given by `vertical`.
    const float sn = f * lambda * z[2];
    const float hz = z[0] * z[0] + z[1] * z[1];
    if (std::fabs(sn) > 1.0f || hz < 1.0e-5f) {
        ierr = 2;
        return;
    }
    const float e = std::sqrt(1.0f - sn * sn);
    // The cosine of gamma, from lambda^2 hz = 1 + e^2 - 2 e b in the horizontal projection. When e
    // is 0 the quotient is infinite or NaN, and the negated test below turns that into code 3.
    const float b = (1.0f - lambda * lambda * hz + e * e) / (2.0f * e);
    if (!(std::fabs(b) <= 1.0f)) {
        ierr = 3;
        return;
    }
    // Tested after the geometry, so an unreachable reflection reports its own code even when the
    // span is too short.
    if (angles.size() < 4) {
        ierr = 5;
        return;
    }
    const float g = fb * fb * e * std::sqrt(1.0f - b * b);
    const float p = z[0] * g - z[1] * (1.0f - e * b);
    const float q = (z[1] * g + z[0] * (1.0f - e * b)) * fb;
    angles[0] = fb * Acosd_sp(b);
    angles[1] = Atan2d_sp(q, p);
    angles[2] = Asind_sp(sn);
    angles[3] = fb * theta;
    // The offsets apply to gamma, omega and nu, not to theta.
    if (offsets)
        for (int i = 0; i < 3; ++i) angles[i] += (*offsets)[i];
}

void Angles_NB_Eulerian(float lambda, const Vec3f& z1, float nu, float& chi, float& phi, float& gamma,
                        float& omega, int& ierr) {
    float chi_b = 0.0f;
    Chi_Phi_Of_Vector(z1, chi_b, phi);
    ierr = 0;
    const float len = Norm(z1);
    const float s = 0.5f * lambda * len;
    if (!(len > 1.0e-4f)) ierr = 1;
    else if (!(std::fabs(s) <= 1.0f)) ierr = 2;
    float theta = 0.0f;
    if (ierr == 0) {
        theta = Asind_sp(s);
        // With nu at +90 or -90 the beam leaves vertically, which requires theta = 45 and leaves
        // gamma undetermined. Gamma = omega = 90 is the chosen setting, and z4 then stands 45
        // above or below the horizontal.
        if (std::fabs(Cosd_sp(nu)) <= 1.0e-4f) {
            if (theta > 44.99f && theta < 45.01f) {
                gamma = 90.0f;
                omega = 90.0f;
                chi = Truncate_Angle_180(chi_b - 45.0f * Sgn(nu));
            } else {
                ierr = -1;
            }
        } else {
            const float x = Cosd_sp(2.0f * theta) / Cosd_sp(nu);
            if (!(std::fabs(x) <= 1.0f)) {
                ierr = -2;
            } else {
                gamma = Acosd_sp(x);
                Vec3f z4;
                Z4_From_NB_Angles(lambda, gamma, nu, z4);
                // Omega brings the x axis of its frame under z4, so only an elevation remains for
                // chi. The value chi_b would make the vector horizontal; taking the elevation of
                // z4 from it leaves the vector at the height that nu requires.
                omega = Atan2d_sp(-z4[1], z4[0]);
                chi = Truncate_Angle_180(chi_b - Asind_sp(lambda * z4[2] / (2.0f * Sind_sp(theta))));
            }
        }
    }
    // Phi was written before any test, so it is cleared here with the others.
    if (ierr != 0) chi = phi = gamma = omega = 0.0f;
}

// Four[1] is not read: the formulas hold for the bisecting setting, omega = theta.
void Convert_4C_To_NB(const std::array<float, 4>& four, std::array<float, 3>& nb, int& ierr) {
    ierr = 0;
    const float tth = four[0], chi = four[2], phi = four[3];
    const float theta = 0.5f * tth;
    const float st = Sind_sp(theta);
    // The vertical component of the scattering vector times lambda, which equals sin nu.
    const float e = 2.0f * Sind_sp(chi) * st;
    nb[2] = e;
    if (!(std::fabs(e) <= 1.0f)) {
        ierr = 1;
        return;
    }
    const float nu = std::fabs(Asind_sp(e)) * Sgn(chi);
    nb[2] = nu;
    const float h = Cosd_sp(tth) / Cosd_sp(nu);
    nb[0] = h;
    if (!(std::fabs(h) <= 1.0f)) {
        ierr = 2;
        return;
    }
    nb[0] = Acosd_sp(h) * Sgn(tth);
    const float sn = Sind_sp(nu);
    // The same ratio as q in NB_Setting, with the root standing for lambda rho. A zero 2theta
    // gives 0/0 and ends in code 3.
    const float m = 2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn);
    if (!(std::fabs(m) <= 1.0f)) {
        ierr = 3;
        return;
    }
    // With 90 taken off, minus the arccosine is the arcsine of m. For 2theta = 60 and chi = phi =
    // 0, m is 0.5 and omega is 30.
    nb[1] = phi - (Acosd_sp(m) - 90.0f) * Sgn(tth);
}

// Inverse of Convert_4C_To_NB, giving a bisecting setting: (60, 30, 0) returns 2theta 60, omega 30
// and zero chi and phi. There is no error code, and chi and phi are divided by terms in sin theta,
// so gamma and nu must not both be zero.
void Convert_NB_To_4C(const std::array<float, 3>& nb, std::array<float, 4>& four) {
    const float gamma = nb[0], om = nb[1], nu = nb[2];
    const float tth = Acosd_sp(Cosd_sp(gamma) * Cosd_sp(nu)) * Sgn(gamma);
    const float w = 0.5f * tth;
    const float sw = Sind_sp(w), sn = Sind_sp(nu);
    four[0] = tth;
    four[1] = w;
    four[2] = std::fabs(Asind_sp(sn / (2.0f * sw))) * Sgn(nu);
    four[3] = (Acosd_sp(2.0f * sw * sw / std::sqrt(4.0f * sw * sw - sn * sn)) - 90.0f) * Sgn(gamma) + om;
}

void Laue_Wave_Gamma_Nu(const Vec3f& z4, float& lambda, float& gamma, float& nu, int& ierr) {
    const float q = Dot(z4, z4);
    if (z4[1] >= 0.0f || !(q > 0.0f)) {
        lambda = gamma = nu = 0.0f;
        ierr = 1;
        return;
    }
    // Elastic scattering requires z4 plus the incident vector (0, 1/lambda, 0) to have length
    // 1/lambda, which leaves one wavelength. It is positive only if z4 points against the beam,
    // hence the test on z4[1] above.
    lambda = -2.0f * z4[1] / q;
    const float e = std::fabs(lambda * z4[2]);
    if (e > 1.0f) {
        ierr = 1;
        gamma = nu = 0.0f;
        return;
    }
    if (e == 1.0f) {
        nu = 90.0f;
        gamma = 0.0f;
        return;
    }
    nu = Asind_sp(lambda * z4[2]);
    const float c = std::sqrt(1.0f - lambda * z4[2] * lambda * z4[2]);
    if (std::fabs(lambda * z4[0] / c) > 1.0f) {
        ierr = 1;
        gamma = nu = 0.0f;
        return;
    }
    // The unit vector along the diffracted beam is lambda z4 + (0, 1, 0), and dividing by c = cos
    // nu leaves sin gamma and cos gamma. For z4 = (1, -1, 0) lambda is 1, nu 0 and gamma 90.
    gamma = Atan2d_sp(lambda * z4[0] / c, (lambda * z4[1] + 1.0f) / c);
}

}  // namespace LTCX_Diffractometer_Geometry
