/*
 * Derives the lattice, centre and crystal system of a group from an explicit operator list, and
 * decides whether an integer matrix or a generator text is a crystallographic rotation.
 * Get_SO_from_FIX works in a fixed order: pure translations give the centring, Latsym turns it
 * into the global lattice, and only then can inversions be judged against that lattice.
 * Check_Generator reads a text, rounds its matrix to integers and leaves the final decision to
 * Rotation_Order. Failures are reported through ERR_Symm and ERR_Symm_Mess, which both entry
 * points clear first.
 */
#include "symmetry/user_operators.hpp"

#include <cmath>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/seitz_table.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;

namespace {

// The order is the numbering: ibravl is the 1-based place of the letter, so C gives 4 and Z gives
// 8.
constexpr std::string_view Lattice_Letters = "PABCIRFZ";

using Seitz::Is_Identity;
using Seitz::Is_Inversion;

// The tolerance allows for decimals typed or stored in single precision: 0.9999 counts as a whole
// cell, 0.3333 does not.
bool Whole_Cell(const Vec3<float>& v) {
    for (float c : v)
        if (std::abs(c - std::round(c)) > 0.0002f) return false;
    return true;
}

Vec3<float> Reduced(const Vec3<float>& v) {
    Vec3<float> r;
    for (int i = 0; i < 3; ++i) {
        r[i] = v[i] - std::floor(v[i]);
        // Values just below 1 are zeros in disguise: -0.0001 becomes 0.9999 after the floor and
        // would otherwise look like a large translation.
        if (r[i] > 0.9998f) r[i] = 0.0f;
    }
    return r;
}

}  // namespace

void Get_SO_from_FIX(Group_Frame& frame, std::span<const Mat3<int>> rot, std::span<const Vec3<float>> tr,
                     char given_lattice) {
    int &crystal_code = frame.crystal_code, &centre_code = frame.centre_code, &ibravl = frame.ibravl;
    const int num_ops = frame.num_ops;
    std::string &bravais = frame.bravais, &lattice = frame.lattice_symbol;
    Vec3<float>& centre_coord = frame.centre_coord;
    Init_Err_Symm();
    // Results are reset before the first check, so a failed call leaves these values and not those
    // of an earlier group. The lattice symbol is not reset and keeps its old text until a lattice
    // is found.
    centre_code = 1;
    crystal_code = 0;
    ibravl = 0;
    bravais = "  ";
    centre_coord = {0, 0, 0};
    // The count may be smaller than the spans, and then only the first num_ops entries are read; a
    // larger count is an error.
    const int n = std::min<int>(num_ops, static_cast<int>(std::min(rot.size(), tr.size())));
    if (num_ops > n) return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " More operators claimed than given"));

    // Pure translations other than whole cells: the centring.
    std::vector<Vec3<float>> vectors;
    for (int k = 0; k < n; ++k)
        if (Is_Identity(rot[k]) && !Whole_Cell(tr[k])) vectors.push_back(Reduced(tr[k]));
    // The completion below works in a list of Max_Lattice_Vectors - 1 entries, so more vectors
    // than that would be cut off. Repeated translations count too.
    if (vectors.size() >= static_cast<std::size_t>(Max_Lattice_Vectors))
        return void(
            Set_Error(ERR_Symm, ERR_Symm_Mess, " Too many centring translations among the operators"));
    std::string letter = "P";
    std::vector<Vec3<float>> completed = vectors;
    if (!vectors.empty()) {
        if (given_lattice != ' ') {
            // A given letter turns off both matching and completion: the vectors are passed on
            // just as the list holds them.
            letter = "Z";
        } else {
            // Grown to full capacity because the call writes the generated vectors into it. The
            // count l goes in as the number given and comes out as the number in use, to which the
            // list is then cut: (1/3,1/3,0) alone becomes two vectors.
            completed.resize(Max_Lattice_Vectors - 1);
            int l = static_cast<int>(vectors.size());
            Get_Centring_Vectors(l, completed, letter);
            if (ERR_Symm) return;
            completed.resize(static_cast<std::size_t>(l));
        }
    }
    // Z stands for no fixed set of vectors, so they have to be passed along; the other letters are
    // enough by themselves.
    if (letter == "Z")
        Latsym("Z", static_cast<int>(completed.size()), completed);
    else
        Latsym(letter);
    if (ERR_Symm) return;
    ibravl = static_cast<int>(Lattice_Letters.find(letter[0])) + 1;
    if (lattice.empty())
        lattice = letter;
    else
        lattice[0] = letter[0];

    // The centre: at the origin when an inversion carries a lattice
    // translation; otherwise the one with the smallest reduced translation.
    const std::span<const Vec3<float>> centring(Lat_Tr.data(), static_cast<std::size_t>(Nlat));
    bool found = false;
    Vec3<float> best{};
    for (int k = 0; k < n && centre_code != 2; ++k) {
        if (!Is_Inversion(rot[k])) continue;
        // In a C lattice an inversion with translation (1/2,1/2,0) implies one at the origin, so
        // it counts as such even if -x,-y,-z comes later in the list or not at all.
        if (Lattice_Trans(tr[k], Lat_Ch, centring)) {
            centre_code = 2;
            centre_coord = {0, 0, 0};
            break;
        }
        const Vec3<float> t = Reduced(tr[k]);
        // Taking the smallest makes the chosen centre independent of the order of the operators.
        if (!found || t < best) best = t, found = true;
    }
    if (centre_code != 2 && found) {
        centre_code = 0;
        // The inversion -x + t leaves x = t/2 in place, so a translation (1/2,0,1/2) puts the
        // centre at (1/4,0,1/4).
        centre_coord = {0.5f * best[0], 0.5f * best[1], 0.5f * best[2]};
    }

    char family = ' ';
    Get_Crystal_System_R_OP(n, rot.first(static_cast<std::size_t>(n)), crystal_code, family);
    // Family letter first, then the lattice letter: m and C give "mC".
    bravais = std::string(1, family) + letter;
}

// Trace and determinant propose the only order possible for a crystallographic rotation, and the
// power R^n confirms it. Returns 0 for a matrix that is not one.
int Rotation_Order(const Mat3<int>& r) {
    if (!Within_Rotation_Bound(r)) return 0;
    using Wide = long long;
    // Each factor is widened before multiplying, since products of int entries could overflow int.
    const Wide det = Wide(r[0][0]) * (Wide(r[1][1]) * r[2][2] - Wide(r[1][2]) * r[2][1]) -
                     Wide(r[0][1]) * (Wide(r[1][0]) * r[2][2] - Wide(r[1][2]) * r[2][0]) +
                     Wide(r[0][2]) * (Wide(r[1][0]) * r[2][1] - Wide(r[1][1]) * r[2][0]);
    const Wide trace = Wide(r[0][0]) + r[1][1] + r[2][2];
    int n = 0;
    if (det == 1 && trace >= -1 && trace <= 3) {
        constexpr int by_trace[] = {2, 3, 4, 6, 1};  // trace -1 .. 3
        // The index is the trace shifted to start at 0: trace 0 reads entry 1, order 3.
        n = by_trace[trace + 1];
    } else if (det == -1 && trace >= -3 && trace <= 1) {
        constexpr int by_trace[] = {2, 6, 4, 6, 2};  // trace -3 .. 1
        // Trace 0 reads entry 3, order 6: this is -3, whose cube is the inversion. Trace 1 is a
        // mirror, order 2.
        n = by_trace[trace + 3];
    } else {
        return 0;
    }
    // R^n in 64 bits with every step checked: a matrix of no finite order
    // may grow, and then it is not the identity.
    Mat3<Wide> p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p[i][j] = r[i][j];
    // p already holds R, so n - 1 products give R^n; with n = 1 the loop is skipped and R itself
    // has to be the identity.
    for (int k = 1; k < n; ++k) {
        Mat3<Wide> q{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int m = 0; m < 3; ++m) {
                    Wide t;
                    if (__builtin_mul_overflow(p[i][m], Wide(r[m][j]), &t) ||
                        __builtin_add_overflow(q[i][j], t, &q[i][j]))
                        return 0;
                }
        p = q;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (p[i][j] != (i == j ? 1 : 0)) return 0;
    return n;
}

// Stricter than a finite order: "-x+2y,y,-z" has order 2, but its entry 2 makes the result false.
bool Unit_Entry_Rotation(const Mat3<int>& r) {
    for (const auto& row : r)
        for (int v : row)
            if (v < -1 || v > 1) return false;
    return Rotation_Order(r) != 0;
}

// The translation part is not looked at, which is why the symbols name alternatives such as "2 or
// 21". Since ok is cleared first and set only on the last line, each early return reports failure.
void Check_Generator(std::string_view generator, bool& ok, std::string* gen_symbol) {
    Init_Err_Symm();
    ok = false;
    Mat3<float> w{};
    LTCX_String_Utilities::Get_Mat_From_Symb(LTCX_String_Utilities::L_Case(generator), w, "xyz");
    if (LTCX_String_Utilities::ERR_String) {
        const std::string mess(LTCX_Text::Stripped(LTCX_String_Utilities::ERR_String_Mess));
        LTCX_String_Utilities::Init_Err_String();  // reported here, not left pending there
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, "The generator cannot be read: " + mess));
    }
    Mat3<int> wi{};
    float off = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Written as a negated comparison so that a NaN fails as well; the test has to come
            // before lround, whose result is unspecified for values that do not fit.
            if (!(std::abs(w[i][j]) <= static_cast<float>(Max_Rotation_Entry)))
                return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                      " The provided symbol is illegal: " +
                                          std::string(LTCX_Text::Trimmed(generator))));
            wi[i][j] = static_cast<int>(std::lround(w[i][j]));
            // Sums the rounding distances of all nine entries: "x/2" rounds to 1 and adds 0.5, far
            // over the limit tested below.
            off += std::abs(static_cast<float>(wi[i][j]) - w[i][j]);
        }
    const int d = LTCX_Math_3D::Determ_A_I(wi);
    // The symbol is written before the remaining checks, so it may be filled for a generator that
    // is then refused: "x+y,y,z" gets "1" from its trace of 3. Callers have to go by ok.
    if (gen_symbol) {
        const int t = wi[0][0] + wi[1][1] + wi[2][2];
        std::string kind;
        // An improper operation is the negative of a rotation, so its trace has the opposite sign:
        // a 6-fold axis has trace 2 and -6 has -2.
        if (d == -1) {
            switch (t) {
                case -3:
                    kind = "-1";
                    break;
                case -2:
                    kind = "-6";
                    break;
                case -1:
                    kind = "-4";
                    break;
                case 0:
                    kind = "-3";
                    break;
                case 1:
                    kind = "m or g";
                    break;
                default:
                    break;
            }
        } else if (d == 1) {
            switch (t) {
                case -1:
                    kind = "2 or 21";
                    break;
                case 0:
                    kind = "3 or 31/32";
                    break;
                case 1:
                    kind = "4 or 41,42...";
                    break;
                case 2:
                    kind = "6 or 61,62,...";
                    break;
                case 3:
                    kind = "1";
                    break;
                default:
                    break;
            }
        }
        // When trace and determinant fit no kind, the caller's own text is kept and only the
        // suffix is added.
        if (kind.empty()) kind = std::string(LTCX_Text::Trimmed(*gen_symbol));
        *gen_symbol = kind + "  [undet. loc.]";
    }
    if (off > 0.0002f)
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                              "The matrix corresponding to a generator has non-integer values!"));
    // Rotation_Order would refuse these as well; testing the determinant first gives the more
    // precise message.
    if (d != 1 && d != -1)
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                              "The matrix corresponding to a generator has a determinant with absolute value "
                              "different of 1.0"));
    // Trace and determinant alone would take "y,x-y,z" for a -3.
    if (Rotation_Order(wi) == 0)
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                              "The matrix corresponding to a generator is not a crystallographic rotation"));
    ok = true;
}

}  // namespace LTCX_Crystallographic_Symmetry
