// Geometry of single-crystal diffractometers in the Busing-Levy frames:
// scattering vectors and four-circle settings, UB matrices, the pixels of
// two-dimensional detectors, azimuthal (psi) rotations, normal-beam and Laue
// settings, and twin laws.
//
// Frames: z1 in the phi-axis (crystal) frame, z1 = UB h; z3 = X(chi)
// Phi(phi) z1 in the omega-axis frame; z4 = Omega(omega) z3 in the
// laboratory (z up, beam along +y, x horizontal). Angles in degrees,
// wavelengths in Angstrom, scattering vectors in reciprocal Angstrom.
// Matrices are m[i][j], row i and column j.
//
// The routines report through an integer error code: 0 success, positive
// codes for a vector too short or out of reach, negative ones for a
// degenerate geometry. Intermediate matrices are locals: the routines are
// functions of their arguments, apart from the detector descriptions of
// `SXTGeom` and the defaults taken from the current instrument.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "crystal/cell.hpp"
#include "crystal/cell_reduction.hpp"
#include "formats/structure_records.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "math/error_state.hpp"
#include "math/matrix.hpp"

namespace LTCX_Diffractometer_Geometry {

using Vec3f = LTCX_Math::Vec3<float>;
using Mat3f = LTCX_Math::Mat3<float>;
using LTCX_Crystal_Metrics::Cell_Type;
using Zone_Axis_Type = LTCX_Crystal_Metrics::Zone_Basis_Type;

// Set by the twin-law routines and by `Angles_Along_Rotation`; cleared by
// `Init_Err_SXTGeom` (which `Read_Twin_Law` calls on entry).
LTCX_MODULE_ERR_STATE(ERR_SXTGeom, ERR_SXTGeom_Mess, Init_Err_SXTGeom)

// ---- angles and scattering vectors ------------------------------------------

// Step reduction: 180 and -180 are kept.
float Reduce_Angle_180(float a);
// Truncation reduction r(a) = a - 360 trunc((a + 180 sgn a)/360): 180 gives
// -180 and -180 gives 180.
float Truncate_Angle_180(float a);

void Phi_Rotation_Matrix(float angle, Mat3f& m);  // also Omega
void Chi_Rotation_Matrix(float angle, Mat3f& m);
void Psi_Rotation_Matrix(float angle, Mat3f& m);
// Code -1 (v unchanged) for a zero vector.
void Normalise_Vector(Vec3f& v, int& ierr);
void Chi_Phi_Of_Vector(const Vec3f& v, float& chi, float& phi);

void Z3_From_Z1(const Vec3f& z1, float chi, float phi, Vec3f& z3);
void Z1_From_Z3(const Vec3f& z3, float chi, float phi, Vec3f& z1);
void Z4_From_Z3(const Vec3f& z3, float omega, Vec3f& z4);
void Z3_From_Z4(const Vec3f& z4, float omega, Vec3f& z3);
void Z4_From_Z1(const Vec3f& z1, float omega, float chi, float phi, Vec3f& z4);
void Z1_From_Z4(const Vec3f& z4, float omega, float chi, float phi, Vec3f& z1);
void Z4_From_NB_Angles(float lambda, float gamma, float nu, Vec3f& z4);
void Get_Z1_From_NB_Angles(float lambda, float gamma, float omega, float nu, Vec3f& z1);
void Z1_From_NB_Eulerian_Angles(float lambda, float chi, float phi, float gamma, float omega, float nu, Vec3f& z1);
void Get_Z1_From_4C_Angles(float lambda, float gamma, float omega, float chi, float phi, Vec3f& z1);
void Z1_From_4C_Setting(float lambda, float tth, float omega, float chi, float phi, Vec3f& z1);

// Codes 1 (|z1| <= 1e-4) and 2 (out of reach) zero the four angles.
void Angles_Bisecting_From_Z1(float lambda, const Vec3f& z1, float& tth, float& omega, float& chi, float& phi,
                              int& ierr);
// Modes 1 (bisecting), 2 (bisecting, chi beyond 180), 3 (chi = -90), 4
// (chi = 90); any other mode sets 2theta and omega only. Wavelength, UB and
// mode default to the current orientation and instrument. Code 1: out of
// reach or outside the 2theta motor limits, the angles not yet computed kept.
// The setting of a four-circle diffractometer.
struct Four_Circle_Angles {
    float tth = 0, omega = 0, chi = 0, phi = 0;
};
void Angles_From_HKL(const Vec3f& h, Four_Circle_Angles& angles, int& ierr, std::optional<float> lambda = {},
                     const Mat3f* ub = nullptr, std::optional<int> mode = {});
void D_Theta_From_Z1(float lambda, const Vec3f& z1, float& d, float& theta, int& ierr);
// cell: a, b, c, alpha, beta, gamma. On success the code is not written.
void D_Theta_From_Cell(float lambda, const Vec3f& h, const std::array<float, 6>& cell, float& d, float& theta,
                       int& ierr);

// ---- UB matrix ------------------------------------------------------------------

void BL_B_Matrix(const Cell_Type& cell, Mat3f& b);
// UB = U B with U turning the triad of B h1, B h2 onto that of u1, u2; a
// degenerate triad gives code -1 and UB zero.
void UB_From_Two_Vectors(const Mat3f& b, const Vec3f& h1, const Vec3f& h2, const Vec3f& u1, const Vec3f& u2,
                         Mat3f& ub, int& ierr);
// h1 and h2 in the horizontal plane, h2 in diffraction position at omega.
void UB_From_Two_Reflections(float lambda, const Cell_Type& cell, const Vec3f& h1, const Vec3f& h2, float omega,
                             Mat3f& ub, bool& ok, std::string& mess);
// The zone axis zone.uvw stands vertical; h lies in the plane perpendicular
// to it and diffracts at omega.
void UB_From_Reflection_Plane(float lambda, const Cell_Type& cell, Zone_Axis_Type& zone, const Vec3f& h,
                              float omega, Mat3f& ub, bool& ok, std::string& mess);
// Direct and reciprocal cells implied by UB (lengths, then angles); the
// listing, with the angles between the reciprocal and diffractometer axes,
// when out is given.
void Write_UB_Parameters(const Mat3f& ub, std::ostream* out = nullptr, std::array<float, 6>* cell = nullptr,
                         std::array<float, 6>* rcell = nullptr);

// ---- detector pixels -------------------------------------------------------------

// Layouts: 1 curved in the vertical plane, 2 flat, 3 curved in the
// horizontal plane. Columns and rows from 0; the centre at ((Np_H-1)/2,
// (Np_V-1)/2).
struct Detector_Layout_Type {
    float Off_X = 0, Off_Z = 0, Det_Dist = 0, Off_Y = 0;
    float Pix_Size_H = 0, Pix_Size_V = 0;
    int Np_H = 0, Np_V = 0, Layout_Code = 0;
};

// A flat time-of-flight detector; columns and rows from its centre.
struct TOF_Detector_Type {
    float Tof_L1 = 0, Tof_Dist = 0, Tof_Width = 0, Tof_Height = 0;
    float Tof_Off_X = 0, Tof_Off_Y = 0, Tof_Off_Z = 0, Tof_T0 = 0, Tof_Factor = 0;
    int Tof_Np_H = 0, Tof_Np_V = 0;
};

struct Geometry_State {
    Detector_Layout_Type Detector_Layout;
    TOF_Detector_Type TOF_Detector;
    bool TOF_Detector_Set = false;
};

inline Geometry_State SXTGeom;

// The arguments given, the missing ones (and, unless all six are given, the
// offsets) from the current instrument.
void Set_Detector_Geometry(std::optional<float> dist = {}, std::optional<float> pix_h = {},
                           std::optional<float> pix_v = {}, std::optional<int> np_h = {},
                           std::optional<int> np_v = {}, std::optional<int> layout = {});
// False (nothing changed) unless the pixel counts, the sizes, the flight
// path and the factor are positive.
bool Set_TOF_Detector(const TOF_Detector_Type& tof);

// A layout code 1-3 with positive counts, distance and pixel sizes.
bool Detector_Described(const Detector_Layout_Type& d);
// Laboratory position of pixel (column, row) for a layout; false for a code
// other than 1, 2 or 3.
bool Pixel_Position(const Detector_Layout_Type& d, float column, float row, float& x, float& z, float& X, float& Y,
                    float& Z);
// direction >= 0: pixel to angles; < 0: angles to pixel, code -1 outside the
// detector (the border excluded); -2 for a layout 1-3 not described (no
// distance or pixel sizes), nothing written.
// A pixel of the detector: its angles, its place on the detector surface
// (x across, z up, from the centre) and its column and row.
struct Detector_Pixel {
    float gamma = 0, nu = 0, x = 0, z = 0, column = 0, row = 0;
};
void Detector_Pixel_Angles(int direction, float det_gamma, Detector_Pixel& p, int& ierr);
// Layout 1 formulas whatever the code; the code is written on failure only
// (-2 for a detector not described).
void Pixel_Angles_Curved_Central(int direction, float& gamma, float& nu, float& column, float& row, int& ierr);
// The detector gamma and the omega, chi, phi of a frame (from 1) of a
// numor: its fixed angles, with the scanned ones of the frame.
void Frame_Setting(const LTCX_Vintor_Instrm_Data::SXTAL_Numor& num, int frame, float& gamma, float& omega,
                   float& chi, float& phi);
// z1 of pixel (column, row) of a frame; a detector not described gives zero.
void Get_Pixel_Angles(int row, int column, int frame, const LTCX_Vintor_Instrm_Data::SXTAL_Numor& num, Vec3f& z1);
// Code -2 until `Set_TOF_Detector`; -1 outside the detector or |dg| >= 90.
// A pixel of the time-of-flight detector with the wavelength and the time
// of flight of its channel.
struct TOF_Pixel {
    float lambda = 0, nu = 0, gamma = 0, x = 0, z = 0, column = 0, tof = 0, row = 0;
};
void TOF_Detector_Pixel(int direction, float det_gamma, TOF_Pixel& p, int& ierr);
// The detector view of a frame: gamma, nu and z1 of every pixel of the
// layout, pixel k = row Np_H + column (spans of Np_H Np_V values; z1 three
// values a pixel). False for a detector not described or short spans.
// The detector gamma and the omega, chi, phi of a frame.
struct Frame_Angles {
    float gamma = 0, omega = 0, chi = 0, phi = 0;
};
bool Frame_Pixel_Vectors(const Detector_Layout_Type& d, float lambda, const Frame_Angles& frame,
                         std::span<float> gammas, std::span<float> nus, std::span<float> z1);

// ---- psi rotations ---------------------------------------------------------------

// Columns (f, t2, f x g normalised); f normalised and g replaced by t2.
// Code -1 for a zero f or g parallel to f (the matrix then not written).
void Orthonormal_Triad(Vec3f& f, Vec3f& g, Mat3f& t, int& ierr);
// Code -1 for a zero h (nothing written).
void Psi_Reference_Vectors(const Vec3f& h, const Mat3f& ub, Vec3f& e_c, Vec3f& e_l, int& ierr);
void Psi_From_Angles(const Vec3f& h, const Vec3f& z1, float omega, float chi, float phi, const Mat3f& ub,
                     float& psi, int& ierr);
void Angles_For_Psi(const Vec3f& h, const Vec3f& z1, float psi, const Mat3f& ub, float& omega, float& chi,
                    float& phi, int& ierr);
// The setting that holds a direct-lattice axis in the horizontal plane: psi,
// the chi and phi of the axis, the normal-beam gamma, omega and nu.
struct Fixed_Axis_Setting {
    float psi = 0, chi = 0, phi = 0, gamma = 0, omega = 0, nu = 0;
};
void Angles_Fixed_Axis(float lambda, const Vec3f& z1, const Mat3f& ub, Vec3f& uvw, Fixed_Axis_Setting& setting,
                       int& ierr);
// limits: 2 x 3, row 0 the lower and row 1 the upper limits of omega, chi,
// phi. Code -1 for n < 2 or arrays shorter than n; -3 when a setting could
// not be decomposed (ERR_SXTGeom holds why; that step's elements zero).
// n steps from start to end of a rotation about the axis at mu from the
// vertical in the plane normal to the beam, and per step its angle, the
// omega, chi, phi that reach it and whether they lie within the limits.
struct Rotation_Steps {
    float mu = 0, start = 0, end = 0;
    int n = 0;
};
struct Rotation_Settings {
    std::span<float> angles, omega, chi, phi;
    std::span<bool> within;
};
void Angles_Along_Rotation(const Vec3f& z, const Rotation_Steps& steps, const LTCX_Math::Matrix<float>& limits,
                           const Rotation_Settings& out, int& ierr, Mat3f* alignment = nullptr);

// ---- normal-beam and Laue settings ---------------------------------------------

void Angles_NB_From_Z1(float lambda, const Vec3f& z1, float& gamma, float& omega, float& nu, int& ierr);
void Angles_NB_From_Z1_ChiPhi(float lambda, const Vec3f& z1, float chi, float phi, float& gamma, float& omega,
                              float& nu, int& ierr);
// angles: gamma, omega, nu, theta (and zeros beyond); code 5 when it holds
// fewer than four.
void Angles_NB_From_HKL(float lambda, const Mat3f& ub, const Vec3f& h, int& branch, std::span<float> angles,
                        int& ierr, const Vec3f* offsets = nullptr, std::optional<int> vertical = {});
void Angles_NB_Eulerian(float lambda, const Vec3f& z1, float nu, float& chi, float& phi, float& gamma,
                        float& omega, int& ierr);
// four: 2theta, omega, chi, phi; nb: gamma, omega, nu.
void Convert_4C_To_NB(const std::array<float, 4>& four, std::array<float, 3>& nb, int& ierr);
void Convert_NB_To_4C(const std::array<float, 3>& nb, std::array<float, 4>& four);
// On success the code is not written.
void Laue_Wave_Gamma_Nu(const Vec3f& z4, float& lambda, float& gamma, float& nu, int& ierr);

// ---- twin laws -------------------------------------------------------------------

inline constexpr int Max_Twin_Domains = 48;

struct Twin_Law_Type {
    std::string Twin_Name = " No-name ";
    int Twin_Type = 0;
    int N_Twin = 0;
    std::array<Mat3f, Max_Twin_Domains> Twin_Mat{};
    std::array<Mat3f, Max_Twin_Domains> Twin_Matinv{};
    std::array<Vec3f, Max_Twin_Domains> Twin_Axis{};
    std::array<float, Max_Twin_Domains> Twin_Ang{};
    // Set by the first `Write_Twin_Law` of types 2 and 3: Twin_Mat holds the
    // final matrices and Twin_Mat_Input those read.
    bool Final = false;
    std::array<Mat3f, Max_Twin_Domains> Twin_Mat_Input{};
};

// TWIN_nam, TWIN_typ, TWIN_rot, TWIN_uma, TWIN_mat, TWIN_end lines from the
// stream, else from the lines (neither: an empty law). Failures set
// ERR_SXTGeom with the line; `name` names the stream in messages.
void Read_Twin_Law(Twin_Law_Type& twin, bool& ok, std::istream* in = nullptr,
                   const LTCX_Structure_Files::File_Lines_Type* lines = nullptr, std::string_view name = {});
// Lists the law and, once, turns the matrices of types 1-3 into their final
// form (type 3 needs the cell).
void Write_Twin_Law(Twin_Law_Type& twin, std::ostream& out, const Cell_Type* cell = nullptr);
// The parts of that listing, for programs that add their own lines between
// them: the head with the kind's explanation; the domain count with the
// matrices (or rotations) as given; the final matrices of types 1-3 made
// once (false without them; type 3 without a cell sets ERR_SXTGeom); the
// final direct and inverse matrices of n domains.
void Write_Twin_Law_Head(const Twin_Law_Type& twin, std::ostream& out);
void Write_Twin_Law_Inputs(const Twin_Law_Type& twin, std::ostream& out);
bool Make_Final_Twin_Matrices(Twin_Law_Type& twin, const Cell_Type* cell);
void Write_Domain_Matrices(std::ostream& out, int n, std::span<const Mat3f> direct, std::span<const Mat3f> inverse);

}  // namespace LTCX_Diffractometer_Geometry
