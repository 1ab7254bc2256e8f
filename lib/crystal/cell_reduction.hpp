// Cell reduction and transformations (Niggli reduction, settings, primitive
// cells, zone-axis bases), the twofold axes of a lattice, the conventional
// cell built from them and the crystal family of a set of cell parameters.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "crystal/cell.hpp"

namespace LTCX_Crystal_Metrics {

// Row 0: A = a.a, B = b.b, C = c.c; row 1: b.c, a.c, a.b.
using Niggli_Mat = std::array<Vec3<float>, 2>;
// A/C, B/C, xi/C, eta/C, zeta/C of a reduced matrix (xi = 2 b.c ...).
using Niggli_Point = std::array<float, 5>;

struct Zone_Basis_Type {
    int layer_index = 0;
    Vec3<int> uvw{};
    Vec3<int> first_vector{};
    Vec3<int> second_vector{};
};

// The optional outputs are requested by passing a non-null pointer.
// trans (rows: the reduced axes in terms of the starting ones) is searched
// only when reduced_cell is requested too: the first integer matrix with
// entries from -2 to 2 that reproduces the reduced cell, or else the matrix
// of the reduction's own basis changes; when neither fits, ERR_Crys is set
// and trans is zero. Return false when the reduction failed (ERR_Crys set).
bool Niggli_Cell_NiggliMat(Niggli_Mat& n, Niggli_Point* niggli_point = nullptr,
                           Cell_Type* reduced_cell = nullptr, Mat3<float>* trans = nullptr);
bool Niggli_Cell_Abc(std::array<float, 6>& params, Niggli_Point* niggli_point = nullptr,
                     Cell_Type* reduced_cell = nullptr, Mat3<float>* trans = nullptr);
bool Niggli_Cell_Params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                        Niggli_Point* niggli_point = nullptr, Cell_Type* reduced_cell = nullptr,
                        Mat3<float>* trans = nullptr);
bool Niggli_Cell_Type(Cell_Type& cell, Niggli_Point* niggli_point = nullptr,
                      Cell_Type* reduced_cell = nullptr, Mat3<float>* trans = nullptr);
bool Niggli_Cell_Vect(const Vec3<float>& va, const Vec3<float>& vb, const Vec3<float>& vc,
                      Niggli_Point* niggli_point = nullptr, Cell_Type* reduced_cell = nullptr,
                      Mat3<float>* trans = nullptr);

// Rows of mat are the new axes; matrix_kind starting "it" or "IT": its columns.
bool Change_Setting_Cell(const Cell_Type& cell, const Mat3<float>& mat, Cell_Type& new_cell,
                         std::string_view matrix_kind = {});
// The first determinant-one integer matrix (entries -2..2, in the order of
// the nested search T11, T21, T31, T12, ... T33) turning cell_from into
// cell_to within the tolerance (sum of the length and angle differences).
// Nothing found: ok false and trans zero.
void Get_Transfm_Matrix(const Cell_Type& cell_from, const Cell_Type& cell_to, Mat3<float>& trans, bool& ok,
                        float tolerance = 0.3f);
// Lattice type A, B, C, I, R or F; any other gives the same cell and the identity.
void Get_Primitive_Cell(std::string_view lattice_type, const Cell_Type& centred_cell,
                        Cell_Type& primitive_cell, Mat3<float>& trans);
// Two shortest lattice vectors perpendicular to uvw: reciprocal lattice down
// to the d-spacing length_limit, or (direct) direct lattice up to length_limit.
// A zero axis gives ok false.
void Get_Basis_From_Uvw(float length_limit, const Vec3<int>& uvw, const Cell_Type& cell,
                        Zone_Basis_Type& basis, bool& ok, bool direct = false);

// ---- twofold axes and conventional cell --------------------------------------

inline constexpr int Max_Twofold_Axes = 12;

struct Twofold_Axes_Type {
    int count = 0;
    float tolerance = 3.0f;
    std::array<Vec3<float>, Max_Twofold_Axes> cart_axes{};
    std::array<Vec3<int>, Max_Twofold_Axes> direct_axes{};
    std::array<Vec3<int>, Max_Twofold_Axes> reciprocal_axes{};
    std::array<int, Max_Twofold_Axes> dot{};
    std::array<float, Max_Twofold_Axes> angle{};
    std::array<float, Max_Twofold_Axes> length{};
    Vec3<float> a{}, b{}, c{};
};

void Get_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_Type& twofold);
// trans: the new axes as rows in terms of the searched cell's axes.
void Get_Conventional_Cell(const Twofold_Axes_Type& twofold, Cell_Type& conventional_cell, Mat3<int>& trans,
                           std::string& message, bool& ok, float length_tolerance = 0.2f);
// Family, symbol and system of the lattice metric the six parameters describe.
void Get_Cryst_Family(const Cell_Type& cell, std::string& family, std::string& symbol, std::string& system);

}  // namespace LTCX_Crystal_Metrics
