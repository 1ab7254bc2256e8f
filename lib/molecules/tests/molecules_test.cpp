/*
 * Checks conversions of molecules between Cartesian, fractional, spherical and Z-matrix
 * coordinates, together with the connectivity, reference-atom and orientation steps they rest on.
 * Small molecules are built in memory, converted, and compared with hand-worked numbers or with
 * themselves after a round trip. An independent dihedral in double precision guards against mirror
 * images. A conversion works in place or fills an output molecule; on refusal the input must stay
 * as it was and the output must be empty. The error flag and message are global, so tests that set
 * the flag by hand clear it afterwards.
 */
#include "molecules/molecules.hpp"
#include "math/ascii.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace LTCX_Molecules;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;

namespace {

// The three numbers follow the kind of molecule: x, y, z for Cartesian, but distance, angle and
// torsion for a Z-matrix, or radius, Theta and Phi for spherical.
struct Atom_In { const char* label; const char* species; float x, y, z; };

// Init_Molecule has to come first: it sizes the arrays that the loop writes into and resets the
// fields set after it.
Molecule_Type Make(const std::vector<Atom_In>& atoms, const char* kind = "C") {
    Molecule_Type m;
    Init_Molecule(m, int(atoms.size()));
    m.Coordinates_Type = kind;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        m.Atom_Label[i] = atoms[i].label;
        m.Atom_Species[i] = atoms[i].species;
        m.Atom_Coords[i] = {atoms[i].x, atoms[i].y, atoms[i].z};
        // Gives each atom its own Biso (0.5, 0.6, 0.7, ...), so a reordering that forgets to move
        // it shows when whole records are compared.
        m.Atom_Biso[i] = 0.5f + 0.1f * float(i);
        m.Atom_Occ[i] = 1.0f;
    }
    return m;
}

// Takes at most six positions, the number of labels. The second character of each label is the
// atom's original number, which the tests read back to see the new order.
Molecule_Type On_X_Axis(std::vector<float> xs) {
    std::vector<Atom_In> atoms;
    static const char* labels[] = {"A1", "A2", "A3", "A4", "A5", "A6"};
    for (std::size_t i = 0; i < xs.size(); ++i) atoms.push_back({labels[i], "C", xs[i], 0.0f, 0.0f});
    return Make(atoms);
}

// L-alanine with its hydrogens (angstrom), a chiral molecule whose first
// atom lies away from the origin.
Molecule_Type Alanine() {
    // Being chiral, it cannot be turned onto its mirror image, so a wrong torsion sign shows in
    // the shape checks. The first atom off the origin brings the shift into play as well.
    return Make({{"N", "N", -0.966f, 0.493f, 1.500f},   {"CA", "C", 0.257f, 0.418f, 0.692f},
                 {"C", "C", -0.094f, 0.017f, -0.716f},  {"O", "O", -1.056f, -0.682f, -0.923f},
                 {"CB", "C", 1.204f, -0.620f, 1.296f},  {"OXT", "O", 0.661f, 0.439f, -1.742f},
                 {"H", "H", -1.383f, -0.425f, 1.482f},  {"H2", "H", -0.676f, 0.661f, 2.452f},
                 {"HA", "H", 0.746f, 1.392f, 0.682f},   {"HB1", "H", 1.459f, -0.330f, 2.316f},
                 {"HB2", "H", 0.715f, -1.594f, 1.307f}, {"HB3", "H", 2.113f, -0.676f, 0.697f},
                 {"HXT", "H", 0.435f, 0.182f, -2.647f}});
}

// A flat, symmetric ring with many equal distances. C1, C4 and H1 lie on one line, so a poor
// choice of reference atoms would leave a plane undefined.
Molecule_Type Benzene() {
    std::vector<Atom_In> atoms;
    static const char* labels[] = {"C1", "C2", "C3", "C4", "C5", "C6", "H1", "H2", "H3", "H4", "H5", "H6"};
    for (int k = 0; k < 12; ++k) {
        // Index k % 6 steps by 60 degrees, carbons on the inner radius and hydrogens on the outer.
        // For k = 3 the angle is 180 degrees and C4 lands at (-1.397 + 0.3, -0.2, 0.4) = (-1.097,
        // -0.2, 0.4).
        const double a = (k % 6) * M_PI / 3.0, r = k < 6 ? 1.397 : 2.481;
        atoms.push_back({labels[k], k < 6 ? "C" : "H", float(r * std::cos(a) + 0.3), float(r * std::sin(a) - 0.2),
                         0.4f});
    }
    return Make(atoms);
}

// Three different edges and an oblique angle: swapped axes, or a cell matrix used the wrong way
// round, cannot cancel out as they could in a cubic cell.
Cell_Type Monoclinic() {
    Cell_Type cell;
    EXPECT_TRUE(Set_Crystal_Cell({7.1f, 9.3f, 5.8f}, {90.0f, 101.3f, 90.0f}, cell));
    return cell;
}

// Widens to double before subtracting, so the measurement adds next to no rounding of its own to
// the float coordinates.
double Dist(const Vec3<float>& a, const Vec3<float>& b) {
    return std::hypot(double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]);
}

// IUPAC dihedral angle, in double precision; NaN when a plane is undefined.
double Iupac_Torsion(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, const Vec3<float>& p4) {
    auto sub = [](const Vec3<float>& a, const Vec3<float>& b) {
        return std::array<double, 3>{double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
    };
    auto cross = [](std::array<double, 3> u, std::array<double, 3> v) {
        return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    auto dot = [](std::array<double, 3> u, std::array<double, 3> v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const auto b1 = sub(p2, p1), b2 = sub(p3, p2), b3 = sub(p4, p3);
    // The normals of the two planes that share the middle bond; the dihedral is the angle between
    // them.
    const auto n1 = cross(b1, b2), n2 = cross(b2, b3);
    // A normal is as long as the product of both bonds and the sine of their angle. For two bonds
    // of 1.5 the limit 0.3 means a sine of 0.133, so angles within about 8 degrees of straight are
    // left out, where rounding would swamp the torsion.
    if (std::sqrt(dot(n1, n1)) < 0.3 || std::sqrt(dot(n2, n2)) < 0.3) return NAN;
    // atan2 gives the full range with its sign, where an arc cosine would lose the sign. The
    // length of b2 brings both arguments to the same scale.
    return std::atan2(std::sqrt(dot(b2, b2)) * dot(b1, n2), dot(n1, n2)) * 180.0 / M_PI;
}

// Compares angles on the circle: 179.9 and -179.9 differ by 359.8, which the remainder turns into
// 0.2.
double Angle_Diff(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

// Every interatomic distance and every torsion of two Cartesian copies of
// one molecule agree: they differ by a proper rotation and a shift.
void Expect_Same_Shape(const Molecule_Type& a, const Molecule_Type& b, double tol_d, double tol_t) {
    // ASSERT leaves this helper alone and the calling test goes on; the check keeps the loops from
    // running past the shorter molecule.
    ASSERT_EQ(a.N_Atoms, b.N_Atoms);
    const int n = a.N_Atoms;
    const auto& x = a.Atom_Coords;
    const auto& y = b.Atom_Coords;
    // Distances are the same for a molecule and its mirror image, so they cannot settle the shape
    // alone; the signed torsions below do.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) EXPECT_NEAR(Dist(x[i], x[j]), Dist(y[i], y[j]), tol_d) << i << " " << j;
    int checked = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (int l = 0; l < n; ++l) {
                    // A torsion needs four different atoms.
                    if (i == j || i == k || i == l || j == k || j == l || k == l) continue;
                    const double t1 = Iupac_Torsion(x[i], x[j], x[k], x[l]);
                    // Whether a torsion is defined is judged on the first molecule. If it is
                    // undefined in the second alone, the NaN fails the comparison below instead of
                    // being skipped.
                    if (std::isnan(t1)) continue;
                    ++checked;
                    EXPECT_LE(Angle_Diff(t1, Iupac_Torsion(y[i], y[j], y[k], y[l])), tol_t) << i << j << k << l;
                }
    // Without this, a molecule whose torsions were all skipped would pass untested.
    EXPECT_GT(checked, 0);
}

// The size check comes first because the loop indexes the molecule by the length of the expected
// list.
void Expect_Coords(const Molecule_Type& m, const std::vector<Vec3<float>>& want, float tol = 1e-5f) {
    ASSERT_EQ(m.Atom_Coords.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Atom_Coords[i][k], want[i][k], tol) << "atom " << i + 1 << " " << k;
}

// Cuts the trailing blanks off the padded message. A text of nothing but blanks finds no last
// character and gives an empty string.
std::string Message() {
    const auto end = ERR_Molec_Mess.find_last_not_of(' ');
    return end == std::string::npos ? "" : ERR_Molec_Mess.substr(0, end + 1);
}

}  // namespace

// Initialising has to erase what a record held before, not merely resize it, so the test starts
// from filled records.
TEST(MoleculeRecords, InitialisedStates) {
    Molecule_Type m = Alanine();
    m.Molecule_Name = "ala";
    m.T_Tensor[0] = 3.0f;
    // Shrinks thirteen atoms to three; name, tensor and links left from the old molecule must be
    // gone.
    Init_Molecule(m, 3);
    EXPECT_EQ(m.N_Atoms, 3);
    EXPECT_EQ(m.Molecule_Name, "");
    EXPECT_EQ(m.T_Tensor[0], 0.0f);
    EXPECT_EQ(m.Atom_Connect, (std::vector<Vec3<int>>(3, Vec3<int>{0, 0, 0})));
    EXPECT_EQ(m.Spare_Int_4.size(), 3u);
    EXPECT_EQ(m.Atom_Label[2], "");  // blank: texts are kept without trailing blanks
    EXPECT_EQ(m.Atom_Species[0], "");
    EXPECT_EQ(m.Euler_Matrix, Mat3<float>{});
    // Zero and negative counts both give an empty molecule with N_Atoms 0; the negative number is
    // not stored.
    for (int n : {0, -2}) {
        Init_Molecule(m, n);
        EXPECT_EQ(m.N_Atoms, 0);
        EXPECT_TRUE(m.Atom_Coords.empty() && m.Atom_Connect.empty());
    }
    Molecular_Crystal_Type crystal;
    Init_Mol_Crys(crystal, std::nullopt, 2);
    EXPECT_EQ(crystal.N_Mol, 2);
    EXPECT_EQ(crystal.N_Free, 0);
    EXPECT_TRUE(crystal.Free_Atoms.empty());
    EXPECT_EQ(crystal.Molecules[1].N_Atoms, 0);
    // With the second count left out, the two molecules of the previous call are dropped and not
    // kept.
    Init_Mol_Crys(crystal, 3);
    EXPECT_EQ(crystal.N_Free, 3);
    EXPECT_EQ(crystal.Free_Atoms[0].Wyckoff, ".");
    EXPECT_TRUE(crystal.Molecules.empty());
    ERR_Molec = true;
    Init_Err_Molec();
    EXPECT_FALSE(ERR_Molec);
    // The cleared message is 150 blanks, not an empty string, which is why Message() trims before
    // comparing.
    EXPECT_EQ(ERR_Molec_Mess, std::string(150, ' '));
}

TEST(EulerMatrix, IsTheIntrinsicZyzRotation) {
    // Rz(p) Ry(q) Rz(r), as scipy's Rotation.from_euler("ZYZ", ..., degrees=True) gives it.
    struct Case { Vec3<float> a; Mat3<float> m; };
    // Besides ordinary angles the cases take in pure turns, negative angles and 370 degrees, past
    // a full circle. In {90, 0, 0} the first column is (0, 1, 0): the x axis turns onto y.
    const Case cases[] = {
        {{0, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {{30, 40, 50}, {{{0.0434120f, -0.8295984f, 0.5566704f}, {0.9096159f, 0.2632584f, 0.3213938f}, {-0.4131759f, 0.4924039f, 0.7660444f}}}},
        {{120, 40, -40}, {{{0.2632584f, -0.9096159f, -0.3213938f}, {0.8295984f, 0.0434120f, 0.5566704f}, {-0.4924039f, -0.4131759f, 0.7660444f}}}},
        {{90, 0, 0}, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
        {{0, 90, 0}, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}},
        {{-75, 130, 200}, {{{-0.1740335f, -0.9645738f, 0.1982669f}, {-0.6719625f, -0.0308551f, -0.7399421f}, {0.7198463f, -0.2620026f, -0.6427876f}}}},
        {{370, 15, -95}, {{{0.0900804f, 0.9627659f, 0.2548870f}, {-0.9956790f, 0.0812613f, 0.0449435f}, {0.0225576f, -0.2578342f, 0.9659258f}}}},
        {{10, 170, 33}, {{{-0.9079571f, 0.3825825f, 0.1710101f}, {0.3929436f, 0.9190680f, 0.0301537f}, {-0.1456336f, 0.0945756f, -0.9848078f}}}},
    };
    for (const auto& c : cases) {
        Mat3<float> m;
        Get_Euler_Matrix("P", c.a[0], c.a[1], c.a[2], m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], c.m[i][j], 2e-6f) << c.a[0] << " " << i << j;
    }
    // Euler angles (alp, bet, gam) are the polar angles (alp + 90, bet, gam - 90).
    Mat3<float> e, p;
    Get_Euler_Matrix("E", 30, 40, 50, e);
    Get_Euler_Matrix("P", 120, 40, -40, p);
    // Exact equality: whole degrees shifted by 90 stay exact in float, so both routes work from
    // the same angles.
    EXPECT_EQ(e, p);
    // The longer word "Euler" is taken like "E".
    Get_Euler_Matrix("Euler", 30, 40, 50, p);
    EXPECT_EQ(e, p);
    Get_Euler_Matrix("e", 30, 40, 50, p);  // lower case: polar
    // Tells the two readings apart by one element: read as polar angles, 30 40 50 gives 0.0434120
    // here; read as Euler angles it gives 0.2632584.
    EXPECT_NEAR(p[0][0], 0.0434120f, 1e-6f);
}

TEST(ZmatrixTorsion, IsTheIupacDihedral) {
    // The sign of other programs' Z-matrices. (It was once the opposite one,
    // so that their Z-matrices were read as mirror images.)
    EXPECT_NEAR(Zmatrix_Torsion({1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 0}, {1.5f, 0, 0}, {0, 0, 0}), 90.0f, 1e-4f);
    // Checks the reference helper on the same points. The bonds are (0, 0, -1.5), (0, -1.5, 0) and
    // (-1.5, 0, 0), the normals (-2.25, 0, 0) and (0, 0, -2.25). Their product is 0 and the sine
    // part is positive, so the angle is +90.
    EXPECT_NEAR(Iupac_Torsion({1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 0}, {1.5f, 0, 0}, {0, 0, 0}), 90.0, 1e-4);
    EXPECT_EQ(Zmatrix_Torsion({2, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}), 180.0f);  // trans: 180, never -180
}

// Each atom gets up to three references among the atoms before it, and atoms are reordered where
// that is needed. The links are expected in the new numbering.
TEST(Connectivity, ChoosesReferencesAndRenumbers) {
    using V = std::vector<Vec3<int>>;
    // Returns the links with the new order written as the original numbers; "132" means that the
    // third atom has moved to second place.
    auto links = [](std::vector<float> xs, std::optional<float> lo = std::nullopt) {
        Molecule_Type m = On_X_Axis(xs);
        EXPECT_TRUE(Connectivity(m, lo));
        std::string order;
        for (const auto& l : m.Atom_Label) order += l.substr(1, 1);
        return std::make_pair(m.Atom_Connect, order);
    };
    EXPECT_EQ(links({0, 1, 2.5f, 4}), std::make_pair(V{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}}, std::string("1234")));
    // From atom 1 at 0, the atom at 2 is nearer than the one at 4, so A3 becomes the second atom
    // and A2 is then linked to it.
    EXPECT_EQ(links({0, 4, 2}), std::make_pair(V{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, std::string("132")));
    // Links count in the new order: the fourth atom is A2 at 8, and its first link, 3, is A3 at 6,
    // its nearest neighbour.
    EXPECT_EQ(links({0, 8, 6, 4, 2}),
              std::make_pair(V{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {3, 1, 2}, {2, 1, 3}}, std::string("15324")));
    // A separation of 0.5 lies below the default minimum, so A2 is passed over as second atom in
    // favour of A3 at 2.
    EXPECT_EQ(links({0, 0.5f, 2}), std::make_pair(V{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, std::string("132")));
    // With the minimum lowered to 0.5 the same pair counts: a separation equal to the minimum is
    // accepted, and the order stays.
    EXPECT_EQ(links({0, 0.5f, 2}, 0.5f), std::make_pair(V{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, std::string("123")));

    // Places each hydrogen at 0.63 times the square root of 3, about 1.09, from the carbon. The
    // species " H" and "H   " carry blanks on purpose and must still be recognised.
    const float a = 0.63f;
    Molecule_Type methane = Make({{"C", "C", 0, 0, 0}, {"H1", "H", a, a, a}, {"H2", " H", -a, -a, a},
                                  {"H3", "H   ", -a, a, -a}, {"H4", "H", a, -a, -a}});
    ASSERT_TRUE(Connectivity(methane));
    EXPECT_EQ(methane.Atom_Connect, (V{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 3}}));
    Molecule_Type methane2 = Make({{"H1", "H", a, a, a}, {"C", "C", 0, 0, 0}, {"H2", "H", -a, -a, a},
                                   {"H3", "H", -a, a, -a}, {"H4", "H", a, -a, -a}});
    ASSERT_TRUE(Connectivity(methane2));
    // With a hydrogen first, the others still hang on the carbon, now atom 2, and not on the first
    // atom of the list.
    EXPECT_EQ(methane2.Atom_Connect, (V{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 1, 3}, {2, 1, 3}}));
}

// Atoms without a usable neighbour must still get references, or a Z-matrix could not be written
// for them.
TEST(Connectivity, UnbondedAtomsGoLastAndZeroBondsEnd) {
    // A lone atom far away: it cannot be reached from atom 1 and goes last.
    Molecule_Type m = On_X_Axis({0, 20, 1, 2});
    ASSERT_TRUE(Connectivity(m));
    EXPECT_EQ(m.Atom_Label[3].substr(0, 2), "A2");
    EXPECT_EQ(m.Atom_Connect[3], (Vec3<int>{1, 2, 3}));
    // Coincident atoms with a minimum of 0: bonds of length 0 are never
    // chosen and the search ends with the fallbacks.
    Molecule_Type z = On_X_Axis({0, 0, 0, 0, 1});
    ASSERT_TRUE(Connectivity(z, 0.0f));
    // A reference must come earlier in the list: atom i + 1 may name atoms 1 to i and needs min(i,
    // 3) of them, so the second atom has one link and from the fourth on there are three.
    for (int i = 1; i < 5; ++i) {
        const auto& l = z.Atom_Connect[std::size_t(i)];
        for (int k = 0; k < std::min(i, 3); ++k) EXPECT_TRUE(l[k] >= 1 && l[k] <= i) << i;
    }
    Molecule_Type f = On_X_Axis({0, 1, 2});
    // The kind is compared exactly, so a lower-case "c" is not Cartesian.
    f.Coordinates_Type = "c";
    Init_Err_Molec();
    EXPECT_FALSE(Connectivity(f));
    EXPECT_EQ(Message(), "Error in Connectivity: the input molecule is not in Cartesian coordinates");
}

// The chosen atoms go to places 1, 2 and 3 by exchange with the atoms standing there, and links
// have to follow when the molecule is connected.
TEST(FixReference, MovesReferenceAtomsAndRenumbersLinks) {
    using V = std::vector<Vec3<int>>;
    auto order = [](const Molecule_Type& m) {
        std::string s;
        for (const auto& l : m.Atom_Label) s += l.substr(1, 1);
        return s;
    };
    Molecule_Type m = On_X_Axis({0, 1, 2, 3, 4});
    m.Is_Connected = true;
    m.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}};
    Molecule_Type out;
    ERR_Molec = true;  // cleared on entry
    ASSERT_TRUE(Fix_Reference(m, &out, 4, 2, 5));
    EXPECT_FALSE(ERR_Molec);
    // Exchanging 1 with 4 gives 42315; atom 2 is already second; exchanging the third place with
    // atom 5 gives 42513.
    EXPECT_EQ(order(out), "42513");
    // The first row belongs to old atom 4, linked to 3, 2 and 1. These now stand at places 5, 2
    // and 4, hence {5, 2, 4}.
    EXPECT_EQ(out.Atom_Connect, (V{{5, 2, 4}, {4, 0, 0}, {1, 5, 2}, {0, 0, 0}, {2, 4, 0}}));
    EXPECT_EQ(out.Atom_Coords[0], (Vec3<float>{3, 0, 0}));
    EXPECT_EQ(order(m), "12345");  // input untouched
    m.Is_Connected = false;
    ASSERT_TRUE(Fix_Reference(m, &out, 4, 2, 5));
    // Without a valid connectivity the rows travel with their atoms but the numbers in them are
    // left alone: old atom 4 keeps {3, 2, 1}.
    EXPECT_EQ(out.Atom_Connect, (V{{3, 2, 1}, {1, 0, 0}, {4, 3, 2}, {0, 0, 0}, {2, 1, 0}}));
    // The first exchange can move an atom that is still to be placed. For origin 3 and X atom 1,
    // swapping gives 32145, so atom 1 must be looked for at place 3 before it goes second: 31245.
    for (auto [o, x, p, want] : {std::tuple{3, 1, 2, "31245"}, std::tuple{2, 1, 3, "21345"}}) {
        ASSERT_TRUE(Fix_Reference(m, &out, o, x, p));
        EXPECT_EQ(order(out), want);
    }

    struct Bad { int o, x, p; const char* mess; };
    for (const Bad& b : {Bad{2, 2, 3, "The atom defining origin and X axis is the same"},
                         Bad{1, 2, 1, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
                         Bad{1, 2, 9, "Error in Fix_Reference: a reference atom lies outside the molecule"},
                         Bad{0, 2, 3, "Error in Fix_Reference: a reference atom lies outside the molecule"}}) {
        // The output starts out filled, so the checks below can see that a refusal empties it.
        out = m;
        EXPECT_FALSE(Fix_Reference(m, &out, b.o, b.x, b.p));
        EXPECT_EQ(Message(), b.mess);
        EXPECT_EQ(out.N_Atoms, 0);
        EXPECT_TRUE(out.Atom_Coords.empty());
        EXPECT_EQ(order(m), "12345");
    }
    // With no atoms there is nothing to move: the call in place succeeds, while asking for an
    // output molecule is refused.
    Molecule_Type empty;
    EXPECT_FALSE(Fix_Reference(empty, &out));
    EXPECT_EQ(Message(), "Error in Fix_Reference: The optional variable was not dimensioned!");
    EXPECT_TRUE(Fix_Reference(empty));
}

TEST(FixOrientCartesian, PutsReferenceAtomsOnTheAxes) {
    Molecule_Type m = Make({{"A1", "C", 0, 0, 0}, {"A2", "C", 0, 2, 0}, {"A3", "C", 0, 0, 3}});
    Mat3<float> axes;
    // With no atoms named, atoms 1, 2 and 3 serve as origin, X axis and XY plane.
    ASSERT_TRUE(Fix_Orient_Cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &axes));
    Expect_Coords(m, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}});
    // The columns are the new axes in the old frame: new x is old y, new y is old z and new z is
    // old x.
    EXPECT_EQ(axes, (Mat3<float>{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}));

    // Origin A2 is subtracted first, so A1 becomes (5, 2, 1). New x, y, z are old y, z, x, which
    // gives (2, 1, 5). A1 has also changed places with A2 and A4, and so comes last.
    Molecule_Type m4 = Make({{"A1", "C", 6, 3, 2}, {"A2", "C", 1, 1, 1}, {"A3", "C", 1, 1, 4}, {"A4", "C", 1, 3, 1}});
    Molecule_Type out;
    ASSERT_TRUE(Fix_Orient_Cartesian(m4, &out, 2, 4, 3, &axes));
    Expect_Coords(out, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {2, 1, 5}});
    EXPECT_EQ(out.Atom_Label[1].substr(0, 2), "A4");
    EXPECT_EQ(m4.Atom_Coords[0], (Vec3<float>{6, 3, 2}));

    // Three atoms on one line fix no plane: refused, never NaN.
    Molecule_Type line = On_X_Axis({0, 1, 2});
    out = m4;
    EXPECT_FALSE(Fix_Orient_Cartesian(line, &out));
    EXPECT_EQ(Message(), "Error in Fix_Orient_Cartesian: the three reference atoms are on one line");
    EXPECT_EQ(out.N_Atoms, 0);
}

// One table drives nine conversions through the same refusals, so they all keep the same promises:
// an exact message, an unchanged input and an emptied output.
TEST(ConversionFrame, RefusalsLeaveInputAndClearOutput) {
    const Cell_Type cell = Monoclinic();
    using Conv = std::function<bool(Molecule_Type&, Molecule_Type*)>;
    // The lambdas give all conversions one signature. Those that need a cell capture it by
    // reference, so it is declared before the table and outlives it.
    struct Case { const char* kind; Conv f; const char* wrong; const char* none; };
    const Case cases[] = {
        {"S", [](Molecule_Type& m, Molecule_Type* o) { return Spherical_to_Cartesian(m, o); },
         "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
         "Error in Spherical_to_Cartesian: No atoms are defined"},
        {"C", [](Molecule_Type& m, Molecule_Type* o) { return Cartesian_to_Spherical(m, o); },
         "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
         "Error in Cartesian_to_Spherical: No atoms are defined"},
        {"Z", [](Molecule_Type& m, Molecule_Type* o) { return Zmatrix_to_Cartesian(m, o); },
         "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
         "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
        {"C", [](Molecule_Type& m, Molecule_Type* o) { return Cartesian_to_Zmatrix(m, o); },
         "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
         "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
        {"F", [&](Molecule_Type& m, Molecule_Type* o) { return Fractional_to_Cartesian(m, cell, o); },
         "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
         "Error in Fractional_to_Cartesian: No atoms are defined"},
        {"C", [&](Molecule_Type& m, Molecule_Type* o) { return Cartesian_to_Fractional(m, cell, o); },
         "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
         "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
        {"Z", [](Molecule_Type& m, Molecule_Type* o) { return Zmatrix_to_Spherical(m, o); },
         "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
         "Error in Zmatrix_to_Spherical: No atoms are defined"},
        {"F", [&](Molecule_Type& m, Molecule_Type* o) { return Fractional_to_Spherical(m, cell, o); },
         "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
         "Error in Fractional_to_Spherical: No atoms are defined"},
        {"F", [&](Molecule_Type& m, Molecule_Type* o) { return Fractional_to_Zmatrix(m, cell, o); },
         "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
         "Error in Fractional_to_Zmatrix: No atoms are defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrong);
        Molecule_Type m = Alanine(), out = Alanine();
        const std::string lower(1, LTCX_Ascii::Lower(c.kind[0]));
        // Three wrong kinds: the right letter in lower case, another valid kind and an empty one.
        // For a conversion that expects "C" the other kind is "F", and for the rest it is "C".
        for (const std::string& kind : {lower, std::string(c.kind[0] == 'C' ? "F" : "C"), std::string()}) {
            m.Coordinates_Type = kind;
            // The copy also serves the call without an output, where the molecule itself would be
            // the target of the conversion.
            const Molecule_Type before = m;
            Init_Err_Molec();
            EXPECT_FALSE(c.f(m, &out));
            EXPECT_EQ(Message(), c.wrong);
            EXPECT_EQ(m, before);
            EXPECT_EQ(out.N_Atoms, 0);
            EXPECT_TRUE(out.Atom_Coords.empty());
            EXPECT_FALSE(c.f(m, nullptr));
            EXPECT_EQ(m, before);
        }
        // Has the right kind but no atoms, so it passes the first check and reaches the second.
        Molecule_Type none;
        Init_Molecule(none);
        none.Coordinates_Type = c.kind;
        out = Alanine();
        EXPECT_FALSE(c.f(none, &out));
        EXPECT_EQ(Message(), c.none);
        EXPECT_EQ(out.N_Atoms, 0);
    }
}

TEST(SphericalConversions, TheWorkedPoints) {
    // Covers the places where an angle is undefined or changes its range: the origin, both ends of
    // the z axis, two points close to it, and the axes of the xy plane.
    Molecule_Type m = Make({{"O", "C", 0, 0, 0},
                            {"Zp", "C", 0, 0, 2},
                            {"Zm", "C", 0, 0, -2},
                            {"Near", "C", 0, 0.0001f, 1},
                            {"Off", "C", 0, 0.001f, 1},
                            {"Y", "C", 0, 1, 0},
                            {"mX", "C", -1, 0, 0},
                            {"mY", "C", 0, -1, 0},
                            {"T", "C", 3, 4, 0},
                            {"D", "C", 1, 1, 1}});
    Molecule_Type s;
    ASSERT_TRUE(Cartesian_to_Spherical(m, &s));
    EXPECT_EQ(s.Coordinates_Type, "S");
    EXPECT_EQ(m.Coordinates_Type, "C");
    // Next to the z axis, Theta of single-precision input is only good to
    // the rounding of z/r (about 2e-3 degrees here); Phi is kept there.
    s.Atom_Coords[4][1] = 0.0572958f;
    // "Near", 0.0001 off the axis, is treated as lying on it and gets Theta and Phi 0, while "Off"
    // at 0.001 keeps its Phi of 90. For (3, 4, 0) the radius is 5, Theta 90 and Phi 53.13. Phi
    // runs to negative values, so -y is -90 and not 270.
    Expect_Coords(s, {{0, 0, 0}, {2, 0, 0}, {2, 180, 0}, {1, 0, 0}, {1, 0.0572958f, 90}, {1, 90, 90},
                      {1, 90, 180}, {1, 90, -90}, {5, 90, 53.1301f}, {1.7320508f, 54.735611f, 45}},
                  2e-4f);
    // Converts afresh, because one Theta was overwritten above; that value is now checked with a
    // wider tolerance.
    ASSERT_TRUE(Cartesian_to_Spherical(m, &s));
    EXPECT_NEAR(s.Atom_Coords[4][1], 0.0572958f, 2e-3f);
    Molecule_Type back;
    ASSERT_TRUE(Spherical_to_Cartesian(s, &back));
    // Atom index 3 is "Near": its small offset was dropped on the way out, so it may return up to
    // 2e-4 away.
    for (std::size_t i = 0; i < m.Atom_Coords.size(); ++i)
        EXPECT_LT(Dist(back.Atom_Coords[i], m.Atom_Coords[i]), i == 3 ? 2e-4 : 5e-5) << i;
    // Twice: the second call finds a spherical molecule and refuses it.
    EXPECT_FALSE(Cartesian_to_Spherical(s));
    EXPECT_EQ(s.Coordinates_Type, "S");

    // The order is radius, Theta from the z axis, Phi from the x axis: Theta 0 puts the first atom
    // on z, and 90 with 90 puts the second on y.
    Molecule_Type p = Make({{"a", "C", 1.5f, 0, 0}, {"b", "C", 2, 90, 90}, {"c", "C", 1, 90, 0}}, "S");
    ASSERT_TRUE(Spherical_to_Cartesian(p));
    Expect_Coords(p, {{0, 0, 1.5f}, {0, 2, 0}, {1, 0, 0}});
}

TEST(ZmatrixToCartesian, PlacesAtomsFromTheirReferences) {
    // Numbers that have no meaning yet are filled with junk: the first atom goes to the origin
    // whatever it holds, and the second uses its distance alone.
    Molecule_Type m = Make({{"A", "C", 9, 9, 9}, {"B", "C", 1.5f, 7, 7}, {"C", "C", 1.2f, 60, 44}}, "Z");
    m.Atom_Connect[2] = {1, 0, 0};
    Molecule_Type out;
    ASSERT_TRUE(Zmatrix_to_Cartesian(m, &out));
    // Atom 3 is measured from atom 1: 1.2 cos 60 = 0.6 and 1.2 sin 60 = 1.0392. Its torsion of 44
    // is ignored, since a third atom has none.
    Expect_Coords(out, {{0, 0, 0}, {1.5f, 0, 0}, {0.6f, 1.0392305f, 0}});
    EXPECT_EQ(out.Atom_Connect[2], (Vec3<int>{1, 2, 0}));
    // A first link other than 1 means that atom 3 is measured from atom 2, even when it names
    // itself. The angle opens back towards atom 1, so x becomes 1.5 - 0.6 = 0.9.
    m.Atom_Connect[2] = {3, 0, 0};
    ASSERT_TRUE(Zmatrix_to_Cartesian(m, &out));
    Expect_Coords(out, {{0, 0, 0}, {1.5f, 0, 0}, {0.9f, 1.0392305f, 0}});
    EXPECT_EQ(out.Atom_Connect[2], (Vec3<int>{2, 1, 0}));

    // The fourth atom turns about the line 3-1 with its torsion (IUPAC sign:
    // 4-3-1-2 at (0, 1, 1) is -90); a torsion outside +-180 places it where
    // its sine says (270 as -90).
    struct Case { float phi; Vec3<float> at; };
    for (const Case c : {Case{0, {1, 1, 0}}, Case{90, {0, 1, -1}}, Case{-90, {0, 1, 1}}, Case{180, {-1, 1, 0}},
                         Case{270, {0, 1, 1}}, Case{-270, {0, 1, -1}}}) {
        Molecule_Type z = Make({{"1", "C", 0, 0, 0}, {"2", "C", 1, 0, 0}, {"3", "C", 1, 90, 0}, {"4", "C", 1, 90, c.phi}}, "Z");
        z.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {3, 1, 2}};
        ASSERT_TRUE(Zmatrix_to_Cartesian(z));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(z.Atom_Coords[3][k], c.at[k], 1e-5f) << c.phi;
        // Measured back, the torsion has the sign it was placed with.
        EXPECT_NEAR(std::remainder(double(Zmatrix_Torsion(z.Atom_Coords[3], z.Atom_Coords[2], z.Atom_Coords[0],
                                                          z.Atom_Coords[1])) - c.phi, 360.0), 0.0, 1e-3);
    }

    // One and two atoms are placed; a missing, own or later reference and
    // references on one line are refused, naming the atom.
    Molecule_Type one = Make({{"A", "C", 3, 3, 3}}, "Z");
    ASSERT_TRUE(Zmatrix_to_Cartesian(one));
    Expect_Coords(one, {{0, 0, 0}});
    Molecule_Type two = Make({{"A", "C", 3, 3, 3}, {"B", "C", 1.4f, 3, 3}}, "Z");
    ASSERT_TRUE(Zmatrix_to_Cartesian(two));
    Expect_Coords(two, {{0, 0, 0}, {1.4f, 0, 0}});
    // In order: a reference left at 0, the atom itself, an atom that is placed later, and one atom
    // named twice, which leaves no plane to turn about.
    for (Vec3<int> bad : {Vec3<int>{3, 0, 2}, Vec3<int>{4, 1, 2}, Vec3<int>{3, 1, 5}, Vec3<int>{3, 1, 1}}) {
        Molecule_Type z = Make({{"1", "C", 0, 0, 0}, {"2", "C", 1, 0, 0}, {"3", "C", 1, 90, 0}, {"O4", "C", 1, 90, 0}, {"5", "C", 1, 90, 0}}, "Z");
        z.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, bad, {1, 2, 3}};
        const Molecule_Type before = z;
        EXPECT_FALSE(Zmatrix_to_Cartesian(z));
        EXPECT_EQ(Message(), "Error in Zmatrix_to_Cartesian: wrong reference atoms for atom: O4");
        EXPECT_EQ(z, before);
    }
    // An angle of 180 puts atom 3 at (2, 0, 0), in line with the first two. The links are in
    // order, but the torsion of X4 has no plane.
    Molecule_Type lin = Make({{"1", "C", 0, 0, 0}, {"2", "C", 1, 0, 0}, {"3", "C", 1, 180, 0}, {"X4", "C", 1, 90, 0}}, "Z");
    lin.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
    EXPECT_FALSE(Zmatrix_to_Cartesian(lin));
    // rfind with position 0 tests whether the message begins with this text; whatever follows the
    // label is left open.
    EXPECT_EQ(Message().rfind("Error in Zmatrix_to_Cartesian: the reference atoms are on one line for atom: X4", 0), 0u);
}

TEST(CartesianToZmatrix, WorkedExamples) {
    Molecule_Type m = Make({{"1", "C", 0, 0, 0}, {"2", "C", 1.5f, 0, 0}, {"3", "C", 1.5f, 1.5f, 0}, {"4", "C", 1.5f, 1.5f, 1.5f}});
    m.Is_Connected = true;
    // The links of the first two atoms are nonsense on purpose, as these are fixed by their place
    // in the list. The third names atom 2 and gets atom 1 added.
    m.Atom_Connect = {{5, 5, 5}, {3, 3, 3}, {2, 0, 0}, {3, 2, 1}};
    Molecule_Type z;
    ASSERT_TRUE(Cartesian_to_Zmatrix(m, &z));
    // The IUPAC dihedral 4-3-2-1: +90 here, -90 for the mirror image.
    Expect_Coords(z, {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 90, 0}, {1.5f, 90, 90}}, 1e-4f);
    // The output links are complete: {5, 5, 5} became {0, 0, 0}, {3, 3, 3} became {1, 0, 0} and
    // {2, 0, 0} became {2, 1, 0}.
    EXPECT_EQ(z.Atom_Connect, (std::vector<Vec3<int>>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}}));
    EXPECT_EQ(z.Coordinates_Type, "Z");
    // Reflects the fourth atom in the plane of the other three: distance and angle stay, and the
    // sign of the torsion turns.
    m.Atom_Coords[3][2] = -1.5f;
    ASSERT_TRUE(Cartesian_to_Zmatrix(m, &z));
    EXPECT_NEAR(z.Atom_Coords[3][2], -90.0f, 1e-4f);

    Molecule_Type chain = Make({{"1", "C", 0, 0, 0}, {"2", "C", 1, 0, 0}, {"3", "C", 1, 1, 0}, {"4", "C", 2, 1, 0}});
    chain.Is_Connected = true;
    chain.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
    ASSERT_TRUE(Cartesian_to_Zmatrix(chain));
    // A flat zigzag has a trans torsion, reported as exactly +180 and not as -180.
    EXPECT_EQ(chain.Atom_Coords[3][2], 180.0f);

    // Quarter turn: the frame of the first three atoms enters the orientation.
    Molecule_Type q = Make({{"1", "C", 0, 0, 0}, {"2", "C", 0, 1.5f, 0}, {"3", "C", -1.5f, 1.5f, 0}});
    q.In_Crystal = true;
    q.Rotation_Type = "P";
    q.Centre = {0.25f, 0.5f, 0.75f};
    q.Is_Connected = true;
    q.Atom_Connect[2] = {2, 0, 0};
    ASSERT_TRUE(Cartesian_to_Zmatrix(q));
    // The first bond lies along old y and the third atom towards old -x, so these are the new x
    // and y axes and form the first two columns.
    const Mat3<float> quarter{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(q.Euler_Matrix[i][j], quarter[i][j], 1e-6f);
    EXPECT_TRUE(q.Has_Euler_Matrix);
    EXPECT_NEAR(q.Orientation[0], 0.0f, 1e-4f);
    EXPECT_NEAR(q.Orientation[1], 0.0f, 1e-4f);
    // With the middle angle at 0 the other two turn about the same axis; the whole quarter turn is
    // reported in the third.
    EXPECT_NEAR(q.Orientation[2], 90.0f, 1e-4f);
    // The first atom is already at the origin, so the new frame needs no shift and the centre
    // stays.
    EXPECT_EQ(q.Centre, (Vec3<float>{0.25f, 0.5f, 0.75f}));
    Expect_Coords(q, {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 90, 0}}, 1e-4f);
}

// Refusals, from the earliest to those that come after the connectivity has been worked out, and
// the traces they must not leave.
TEST(CartesianToZmatrix, Refusals) {
    Molecule_Type two = On_X_Axis({0, 1});
    EXPECT_FALSE(Cartesian_to_Zmatrix(two));
    EXPECT_EQ(Message(), "Error in Cartesian_to_Zmatrix: You need at least three atoms");

    // Without a cell a placed molecule needs its first atom at the origin.
    for (auto [x, ok] : {std::pair{0.003f, true}, std::pair{0.004f, false}}) {
        Molecule_Type m = Alanine();
        // The first atom counts as being at the origin up to a small distance: 0.003 passes and
        // 0.004 does not. Farther out, the centre would have to move, and that shift needs the
        // cell.
        m.Atom_Coords[0] = {x, 0, 0};
        m.In_Crystal = true;
        Init_Err_Molec();
        EXPECT_EQ(Cartesian_to_Zmatrix(m), ok) << x;
        if (!ok) {
            EXPECT_EQ(Message(),
                      "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
        }
    }
    Molecule_Type m = On_X_Axis({0, 1, 2, 3, 4});
    // Lifts atom 3 off the line so that the first three atoms define a frame; otherwise the bad
    // link of atom 5 would not be the first thing to fail.
    m.Atom_Coords[2][1] = 1.0f;
    m.Is_Connected = true;
    m.Atom_Connect[3] = {3, 2, 1};
    // The second reference is missing. Atom 4 before it is in order, so the message has to name
    // atom 5, labelled O5.
    m.Atom_Connect[4] = {4, 0, 3};
    m.Atom_Label[4] = "O5";
    EXPECT_FALSE(Cartesian_to_Zmatrix(m));
    EXPECT_EQ(ERR_Molec_Mess.substr(0, 87),
              "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: O5" + std::string(18, ' '));

    // The connectivity of a call that fails afterwards never reaches the
    // caller's molecule; neither does one of a call given an output molecule.
    Molecule_Type r = On_X_Axis({0, 4, 2, 3});
    r.In_Crystal = true;
    r.Atom_Coords[0] = {1, 1, 1};
    const Molecule_Type before = r;
    EXPECT_FALSE(Cartesian_to_Zmatrix(r));
    EXPECT_EQ(r, before);
    Molecule_Type ok = On_X_Axis({0, 4, 2, 3});
    ok.Atom_Coords[3][1] = 0.8f;
    const Molecule_Type ok_before = ok;
    Molecule_Type out;
    ASSERT_TRUE(Cartesian_to_Zmatrix(ok, &out));
    EXPECT_EQ(ok, ok_before);
    EXPECT_TRUE(out.Is_Connected);
    // The new order appears in the output alone: A3 is now second, while the input above is
    // unchanged.
    EXPECT_EQ(out.Atom_Label[1].substr(0, 2), "A3");

    // A flag an earlier failure left set does not fail the connectivity step.
    ERR_Molec = true;
    Molecule_Type again = Alanine();
    EXPECT_TRUE(Cartesian_to_Zmatrix(again));
    // A successful conversion does not clear the flag, so the result has to be taken from the
    // return value.
    EXPECT_TRUE(ERR_Molec);
    // The flag is global and would otherwise still be set for the tests that follow.
    Init_Err_Molec();
}

// Sends a chiral molecule and a symmetric ring through the other kinds of coordinates and back.
TEST(RoundTrips, MoleculesKeepTheirShape) {
    for (Molecule_Type start : {Alanine(), Benzene()}) {
        SCOPED_TRACE(start.Atom_Label[0]);
        Molecule_Type z, c, z2, s, c2;
        Init_Err_Molec();
        ASSERT_TRUE(Cartesian_to_Zmatrix(start, &z)) << Message();
        ASSERT_TRUE(Zmatrix_to_Cartesian(z, &c));
        // A Z-matrix holds no position or direction, so the molecule returns in a frame of its own
        // and its shape is what can be compared.
        Expect_Same_Shape(start, c, 1e-4, 1e-4);
        ASSERT_TRUE(Cartesian_to_Zmatrix(c, &z2));
        for (int i = 0; i < z.N_Atoms; ++i) {
            EXPECT_NEAR(z2.Atom_Coords[i][0], z.Atom_Coords[i][0], 1e-4f) << i;
            EXPECT_NEAR(z2.Atom_Coords[i][1], z.Atom_Coords[i][1], 1e-4f) << i;
            // The torsion is compared on the circle, since 180 may come back as a value close to
            // -180.
            EXPECT_LE(Angle_Diff(z2.Atom_Coords[i][2], z.Atom_Coords[i][2]), 1e-4) << i;
        }
        EXPECT_EQ(z2.Atom_Connect, z.Atom_Connect);
        ASSERT_TRUE(Cartesian_to_Spherical(start, &s));
        ASSERT_TRUE(Spherical_to_Cartesian(s, &c2));
        // Spherical coordinates keep origin and axes, so here the atoms must return to their own
        // places.
        for (int i = 0; i < start.N_Atoms; ++i) EXPECT_LT(Dist(c2.Atom_Coords[i], start.Atom_Coords[i]), 2e-5);
        // In place and into an output molecule give the same record.
        Molecule_Type in_place = start;
        ASSERT_TRUE(Cartesian_to_Zmatrix(in_place));
        // Compares the complete records, so links, kind and flags must agree as well as the
        // coordinates.
        EXPECT_EQ(in_place, z);
        ASSERT_TRUE(Zmatrix_to_Spherical(z, &s));
        // The chained conversion must equal its two steps taken by hand; c is the Cartesian form
        // of the same Z-matrix.
        Molecule_Type s2 = c;
        ASSERT_TRUE(Cartesian_to_Spherical(s2));
        EXPECT_EQ(s, s2);
    }
}

// A placed molecule has a centre and an orientation besides its coordinates. A change of the
// molecular frame has to be made up for in both, or the atoms would move in the crystal.
TEST(RoundTrips, MoleculeInACrystal) {
    const Cell_Type cell = Monoclinic();
    Molecule_Type m = Alanine();
    m.In_Crystal = true;
    m.Rotation_Type = "P";
    m.Orientation = {35, 70, -20};
    m.Centre = {0.31f, 0.27f, 0.62f};
    Molecule_Type f, c, f2;
    ASSERT_TRUE(Cartesian_to_Fractional(m, cell, &f));
    // The matrix was missing and had to be built from the polar angles; it is stored in the output
    // and not in the input.
    EXPECT_TRUE(f.Has_Euler_Matrix);
    EXPECT_FALSE(m.Has_Euler_Matrix);
    ASSERT_TRUE(Fractional_to_Cartesian(f, cell, &c));
    for (int i = 0; i < m.N_Atoms; ++i) EXPECT_LT(Dist(c.Atom_Coords[i], m.Atom_Coords[i]), 2e-5) << i;
    EXPECT_EQ(c.Centre, m.Centre);
    EXPECT_EQ(c.Orientation, m.Orientation);

    // Into a Z-matrix with the cell and back into the crystal: every atom
    // returns to its fractional position (the centre follows the new frame).
    Molecule_Type z;
    // The first atom lies off the origin, which is accepted here because a cell is given: the
    // shift to the new origin can be put into the fractional centre.
    ASSERT_TRUE(Cartesian_to_Zmatrix(m, &z, &cell));
    EXPECT_EQ(z.Rotation_Type, "P");
    ASSERT_TRUE(Zmatrix_to_Cartesian(z));
    ASSERT_TRUE(Cartesian_to_Fractional(z, cell, &f2));
    // Atoms are compared by index, so a lost atom order would show here as well as a wrong centre
    // or matrix.
    for (int i = 0; i < m.N_Atoms; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f2.Atom_Coords[i][k], f.Atom_Coords[i][k], 1e-5f) << i;
    // The same through the angles alone: the polar angles stored describe the new matrix.
    z.Has_Euler_Matrix = false;
    // With the flag off, the matrix is rebuilt from the stored angles. This adds some rounding,
    // hence the wider tolerance.
    ASSERT_TRUE(Cartesian_to_Fractional(z, cell, &f2));
    for (int i = 0; i < m.N_Atoms; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f2.Atom_Coords[i][k], f.Atom_Coords[i][k], 2e-5f) << i;

    Molecule_Type zf;
    // Starts from the fractional molecule and passes the cell through both inner steps; the way
    // back must again end at the same crystal positions.
    ASSERT_TRUE(Fractional_to_Zmatrix(f, cell, &zf));
    ASSERT_TRUE(Zmatrix_to_Cartesian(zf));
    ASSERT_TRUE(Cartesian_to_Fractional(zf, cell, &f2));
    for (int i = 0; i < m.N_Atoms; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f2.Atom_Coords[i][k], f.Atom_Coords[i][k], 1e-5f) << i;

    Molecule_Type s;
    ASSERT_TRUE(Fractional_to_Spherical(f, cell, &s));
    Molecule_Type s2 = m;
    ASSERT_TRUE(Cartesian_to_Spherical(s2));
    // Compares the distance from the origin alone, which does not depend on how the axes are
    // turned.
    for (int i = 0; i < m.N_Atoms; ++i) EXPECT_NEAR(s.Atom_Coords[i][0], s2.Atom_Coords[i][0], 2e-5f);
}

TEST(FractionalToCartesian, WorkedCasesAndOrientationFailure) {
    Cell_Type cubic;
    ASSERT_TRUE(Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cubic));
    // Atom a lies 0.1 of a 10 angstrom edge from the centre, which is 1 along crystal x. Going to
    // the molecular frame undoes the orientation: a turn of 90 takes x to y, so its inverse takes
    // (1, 0, 0) to (0, -1, 0).
    for (auto [phi, want] : {std::pair{0.0f, Vec3<float>{1, 0, 0}}, std::pair{90.0f, Vec3<float>{0, -1, 0}}}) {
        Molecule_Type m = Make({{"a", "C", 0.6f, 0.5f, 0.5f}, {"b", "C", 0.5f, 0.5f, 0.5f}}, "F");
        m.In_Crystal = true;
        m.Rotation_Type = "P";
        m.Orientation = {phi, 0, 0};
        // Atom b stands on the centre and has to come out at the origin for either angle.
        m.Centre = {0.5f, 0.5f, 0.5f};
        ASSERT_TRUE(Fractional_to_Cartesian(m, cubic));
        Expect_Coords(m, {want, {0, 0, 0}}, 1e-5f);
        EXPECT_TRUE(m.Has_Euler_Matrix);
    }
    // Without crystal information the molecule is oriented on atoms 1-3;
    // atoms on one line cannot be, and the conversion fails.
    Molecule_Type line = Make({{"a", "C", 0.1f, 0, 0}, {"b", "C", 0.2f, 0, 0}, {"c", "C", 0.3f, 0, 0}}, "F");
    const Molecule_Type before = line;
    EXPECT_FALSE(Fractional_to_Cartesian(line, cubic));
    // The orientation fails after the coordinates have been worked out, yet the caller's molecule
    // must show none of it.
    EXPECT_EQ(line, before);
    Molecule_Type tri = Make({{"a", "C", 0.1f, 0, 0}, {"b", "C", 0.25f, 0, 0}, {"c", "C", 0.1f, 0.2f, 0}}, "F");
    ASSERT_TRUE(Fractional_to_Cartesian(tri, cubic));
    // Atom a becomes the origin; b is 0.15 x 10 = 1.5 along x and c is 0.2 x 10 = 2 along y.
    Expect_Coords(tri, {{0, 0, 0}, {1.5f, 0, 0}, {0, 2, 0}});
    Molecule_Type pair = Make({{"a", "C", 0.1f, 0, 0}, {"b", "C", 0.25f, 0, 0}}, "F");
    // An unplaced molecule is oriented on three atoms, so two are not enough.
    EXPECT_FALSE(Fractional_to_Cartesian(pair, cubic));
    // A placed two-atom molecule converts, but cannot become a Z-matrix.
    pair.In_Crystal = true;
    EXPECT_FALSE(Fractional_to_Zmatrix(pair, cubic));
    // The "(II)" marks the second step: the conversion to Cartesian went through, and the Z-matrix
    // step refused two atoms.
    EXPECT_EQ(Message(), "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!");
    // A flag left set by an earlier failure does not fail a chained conversion.
    Molecule_Type z = Make({{"1", "C", 0, 0, 0}, {"2", "C", 1.2f, 0, 0}, {"3", "C", 1.1f, 100, 0}}, "Z");
    ERR_Molec = true;
    EXPECT_TRUE(Zmatrix_to_Spherical(z));
    EXPECT_EQ(z.Coordinates_Type, "S");
    // The second atom of a Z-matrix lies on the x axis, so its Theta is 90.
    EXPECT_NEAR(z.Atom_Coords[1][1], 90.0f, 1e-4f);
    Init_Err_Molec();
}
