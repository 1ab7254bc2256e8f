// Form factors of scattering objects: the shape functions of spheres,
// ellipsoids of revolution and boxes, with their derivatives. Every limit
// (zero argument, scattering vector along an axis or in a plane of the
// object) is the value the continuous function takes there.
#pragma once

#include <array>

#include "state/job_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

// The sphere functions of x = Q R and their derivatives by x:
// Phi1 = 3 (sin x - x cos x) / x^3 (homogeneous sphere),
// Phi2 = 60 (x cos x - 3 sin x + 2 x) / x^5 (graded sphere); both 1 at 0.
struct Function_Slope {
    double f = 1, df = 0;
};
Function_Slope Sphere_Phi1(double x);
Function_Slope Sphere_Phi2(double x);

// A box of half edges a, b, c along the object's axes at the scattering
// vector of modulus Q, polar angle theta and azimuth phi in the object
// frame: B = 8 a b c sinc(x1) sinc(x2) sinc(x3), with x1 = a Q sin(theta)
// cos(phi), x2 = b Q sin(theta) sin(phi), x3 = c Q cos(theta). With
// `derivatives` the exact partial derivatives, else those are 0.
struct Box_Factor {
    double B = 0, da = 0, db = 0, dc = 0, dtheta = 0, dphi = 0;
};
Box_Factor FORMF_BOX(double Q, double a, double b, double c, double theta, double phi, bool derivatives);

// Phi1 of an ellipsoid of revolution of equatorial radius R and polar
// semi-axis epsilon R, at Q and polar angle theta to its axis, with the
// derivatives by R, epsilon and theta.
struct Spheroid_Factor {
    double F = 1, dR = 0, deps = 0, dtheta = 0;
};
Spheroid_Factor FORMF_SPHEROID(double Q, double R, double eps, double theta, bool derivatives);

// The rotation of Euler angles Phi, Th, Chi into o.R.
void Object_Rotation(Object_Setup& o);

// F of the object at the Cartesian scattering vector q (1/angstrom, modulus
// Q) and, with `derivatives`, V: dF by Phi, Th, Chi, the slots 19..24 and
// D.sh1..3 (the slots 26, 27, 28, 19..24, 29, 30, 31).
//   "ELLI": (4 pi / 3) Exc sum D.sh_j R_j^3 Phi1(Q R_j r), r^2 = sin^2 + Exc^2 cos^2
//   "CYLI": pi H sum D.sh_j R_j^2 sinc(Q H cos) 2 J1(x_j) / x_j, x_j = Q R_j sin
//           (R_1 = Rint, R_2 = Rext, H the height parameter)
//   "PARA": D.sh1 B(box 1) + D.sh2 B(box 2)
// with the angles of q to the object's axis; an object of no known shape is 1.
double FORMF_SHAPE(const Object_Setup& o, const std::array<double, 3>& q, bool derivatives,
                   std::array<double, 12>& V);

// At most this many objects in a phase.
inline constexpr int MAX_OBJECTS = 100;

// The objects of a phase into c (c.atoms read): numbered in atom order,
// their parameters copied and rotations built; when the run's cycle counter
// moved since the last set-up, the header and a block per "ELLI", "CYLI"
// and "PARA" object go to the run listing. More than MAX_OBJECTS stop the run.
void OBJECT_SETUP(Job_State& job, Stfac_Phase_Cache& c);

// The complex form factor of a "SASH" atom (species: minus its X-ray
// species) at the rotated indices hr: 2 sqrt(pi) K (f_X + i f'') times
// sum_j P_j Y_j(L u) j_l(Q rho) i^l over the harmonics of its description
// (slots 19 rho, 20 K, 21.. P_j), with the derivatives by the refined slots
// 19..32 (a description it has not: (1, 0)).
void FORMF_SASH(const Job_State& job, const Special_Atom& at, const std::array<float, 3>& hr, float& fr, float& fi,
                std::span<float, NAT_P> dfr, std::span<float, NAT_P> dfi);

// The complex form factor of the special atoms: "SASH" atoms, and from the
// prepared phase: shells of scatterers ("SPHS"), refinable anomalous terms
// ("ANOM"), spheres ("SPHE"), the set-up objects; (1, 0) for the
// magnetisation-density labels.
class Object_Form_Factors : public Special_Form_Factor {
public:
    explicit Object_Form_Factors(const Job_State& job) : job_(job) {}
    void Evaluate(const Special_Atom& at, const std::array<float, 3>& hr, float& fr, float& fi,
                  std::span<float, NAT_P> dfr, std::span<float, NAT_P> dfi) const override;

private:
    const Job_State& job_;
};

}  // namespace Korvel
