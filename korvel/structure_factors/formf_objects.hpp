// Form factors of scattering objects: the shape functions of spheres,
// ellipsoids of revolution and boxes, with their derivatives. Every limit
// (zero argument, scattering vector along an axis or in a plane of the
// object) is the value the continuous function takes there.
#pragma once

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

}  // namespace Korvel
