// A whole group applied to one position: multiplicity, occupancy, orbit,
// stabiliser, sub-orbits, the orbit of a Wyckoff position as texts, and the
// site-symmetry constraints on anisotropic displacement parameters.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// A site whose images come back closer than this on every coordinate (in
// cell fractions, modulo whole cells) is on the special position they name:
// a site written to four decimals near one (0.3333, 0.6667; x = 0.1234 with
// y = 0.2469 for x,2x,z) has the multiplicity, the orbit and the stabiliser
// of the exact one, while a general position 0.001 off a mirror, whose
// image lies 0.002 away, stays general. The multiplicity and the stabiliser
// are found with it; a caller of Get_Orbit that lists or weighs the images
// of a site sets it for the call (LTCX_Math_General::Scoped_Epsg). Being in
// cell fractions it is 0.005 A in a 5 A cell and 0.5 A in a 500 A one, where
// a rule in Angstrom (gemmi's is_special_position at 0.01 A) finds a site
// 0.1 A off an axis general; every reader and kv2k's phases take this one.
inline constexpr float Site_Tolerance = 0.001f;

// When an image of a site and the site are one point: within tol on every
// coordinate (cell fractions), or, given the metric tensor of the cell
// (A^2), within tol Angstrom. Exact() is the much smaller tolerance (in
// fractions) within which images of the snapped site are the same point.
struct Site_Nearness {
    double tol = Site_Tolerance;
    const std::array<std::array<double, 3>, 3>* metric = nullptr;
    bool Near(const std::array<double, 3>& d) const;
    double Exact() const { return std::max(std::min(metric ? 2.0e-5 : tol / 4.0, 2.0e-5), 1.0e-7); }
};

// The stabiliser of a site x among the operators of a group (the whole
// list, as SymOp holds it): the operators that bring x back near it, with
// whatever their products add, so that it is a group, and then those that
// bring back the point that group fixes (while that point stays within
// twice the tolerance of x). A site is thus on one special position or on
// none: its images are the orbit of that point, as many as the group's
// order over the stabiliser's. The identity first, then by shift and
// operator; point is the snapped site (the mean of x's images under the
// stabiliser); every operator of the list that keeps that point is listed
// (a magnetic group's time reversals too). closed is false when a product
// is not among the operators (a list that is no group).
struct Site_Stabiliser {
    static constexpr int Max_Order = 192;
    int order = 0;
    std::array<int, Max_Order> op{};  // from 0 into the operators
    std::array<Vec3<float>, Max_Order> shift{};  // op(x) + shift = x
    std::array<double, 3> point{};
    bool closed = true;
};
Site_Stabiliser Find_Site_Stabiliser(const Vec3<float>& x, std::span<const Symmetry_Operator_Type> ops, float tol);
Site_Stabiliser Find_Site_Stabiliser(const Vec3<float>& x, std::span<const Symmetry_Operator_Type> ops,
                                     const Site_Nearness& near);

// The images of x under ops, x first, one for each point of the orbit of
// the snapped site (Find_Site_Stabiliser) modulo the lattice (the letter,
// or "Z" with its centring vectors, null vector first), in the order of the
// operators that first give them; reduced into [0,1) unless told not to.
// op_index (when not empty) the operator number (from 1) of each point,
// point_of (when not empty, one entry per operator) the point (from 0) each
// operator gives. False when orb or op_index is too short (count the points
// kept). The orbit walk of the magnetic groups and of the cell contents.
struct Site_Orbit_Rule {
    Site_Nearness near{};
    std::string_view lattice = "P";
    std::span<const Vec3<float>> centring{};
    bool reduce = true;
};
bool Site_Orbit(const Vec3<float>& x, std::span<const Symmetry_Operator_Type> ops, const Site_Orbit_Rule& rule,
                int& count, std::span<Vec3<float>> orb, std::span<int> op_index = {}, std::span<int> point_of = {});

// Positions equivalent to x in the conventional cell (centring images
// counted), and that count over the multiplicity of the group (0 for a
// group never built), at Site_Tolerance.
int Get_Multip_Pos(const Vec3<float>& x, const Space_Group_Type& g);
float Get_Occ_Site(const Vec3<float>& x, const Space_Group_Type& g);
// Get_Multip_Pos of many sites of one group: its operators taken once in
// single-precision rows, so that a general position (no operator but a
// translation brings it within 1.5 times Site_Tolerance of itself, as most
// sites of a structure) is known by one pass of products; any other site,
// or one beyond eight cells, goes through Get_Multip_Pos. The same numbers
// as Get_Multip_Pos.
class Site_Multiplicities {
public:
    explicit Site_Multiplicities(const Space_Group_Type& g);
    int operator()(const Vec3<float>& x) const;

private:
    const Space_Group_Type* g_;
    int general_ = 0;  // the multiplicity of a general position, 0 when it is not plain
    // The operators of a rotation not 1 by entries (copies of the first to
    // whole vector lanes): rows_[e * count_ + m]
    // is entry e of operator m (the 9 of its rotation by rows, then its
    // 3 translations).
    std::vector<float> rows_;
    std::size_t count_ = 0;
};

// The images of x, x first, one for each point of the orbit of the site
// snapped to the tolerance of LTCX_Math_General (Epss), in the order of the
// operators that first produce them; op_index (when not empty) the
// operator number of each. use_group_lattice: one point per centring coset;
// symmetric_range: coordinates of 0.5 and above lowered by 1; no_reduction:
// images not brought into [0,1). An orbit longer than orb (or op_index)
// sets ERR_Symm and stops there.
void Get_Orbit(const Vec3<float>& x, const Space_Group_Type& g, int& mult, std::span<Vec3<float>> orb,
               std::span<int> op_index = {}, bool use_group_lattice = false, bool symmetric_range = false,
               bool no_reduction = false);

// The stabiliser of x (Find_Site_Stabiliser at Site_Tolerance): operator
// numbers from 1, the identity first, with their shifts L (SymOp(m) x + L
// = x). More than the arrays hold sets ERR_Symm.
void Get_Stabilizer(const Vec3<float>& x, const Space_Group_Type& g, int& order, std::span<int> op_index,
                    std::span<Vec3<float>> lattice_shift);

// The orbit of x and the sub-orbit (from 1) of each point under the
// operators of op_list (numbers from 1, ending at the first 0).
void Get_SubOrbits(const Vec3<float>& x, const Space_Group_Type& g, std::span<const int> op_list, int& mult,
                   std::span<Vec3<float>> orb, std::span<int> sub_orbit, bool primitive_lattice = false,
                   bool no_reduction = false);

// The orbit of a position text ("x,1/4,z") as texts, one per point modulo
// the centring; the first text is the one given, left-adjusted. More points
// than orbit_texts holds sets ERR_Symm.
void Wyckoff_Orbit(const Space_Group_Type& g, std::string_view position_text, int& n_orbit,
                   std::span<std::string> orbit_texts);

// Constraints that a site symmetry operation R imposes on (b11, b22, b33,
// b12, b13, b23) of exp(-h'bh): component j equals b_multipliers[j] times
// component b_codes[j] (numbered from 1); a component following itself with
// multiplier 1 is free, with 0 it is zero. The site condition is
// b = R b R^T (a threefold axis along c on hexagonal axes gives
// b11 = b22 = 2 b12). Clears ERR_Symm; a component left undetermined sets it.
void Sym_B_Relations_Op(const Mat3<int>& r, std::array<int, 6>& b_codes, std::array<float, 6>& b_multipliers);
void Sym_B_Relations_St(std::string_view op_text, std::array<int, 6>& b_codes,
                        std::array<float, 6>& b_multipliers);

}  // namespace LTCX_Crystallographic_Symmetry
