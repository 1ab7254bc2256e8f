// Twin laws: TWIN_ instruction lines read into a record, and the listing
// that completes the matrices acting on (hkl).
#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "crystal/geometry_primitives.hpp"
#include "instruments/diffractometer_geometry.hpp"
#include "instruments/geometry_support.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/math_3d.hpp"

namespace LTCX_Diffractometer_Geometry {

using namespace Detail;
using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math_3D::Invert_Sp;

namespace {

// Exactly n numbers in the rest of the line (blanks or commas between them);
// a missing or unreadable value fails.
template <std::size_t N>
bool Line_Values(std::string_view rest, std::array<float, N>& v) {
    // Separators are skipped in runs, so "1,,2" gives two values and not an empty one between
    // them. Text after the Nth value is not looked at.
    std::size_t pos = 0, k = 0;
    while (k < N) {
        while (pos < rest.size() && LTCX_Lines::Is_List_Separator(rest[pos])) ++pos;
        if (pos >= rest.size()) return false;
        const std::size_t start = pos;
        while (pos < rest.size() && !LTCX_Lines::Is_List_Separator(rest[pos])) ++pos;
        float x = 0.0f;
        if (!LTCX_Lines::List_Value(rest.substr(start, pos - start), x) || !std::isfinite(x)) return false;
        // On failure v may already hold the first few values. The callers read into a local array
        // and copy it to the record only on success, so a bad line leaves no half-read matrix
        // behind.
        v[k++] = x;
    }
    return true;
}

std::string Row_Text(const Mat3f& m, int i) {
    return Fmt_F(m[i][0], 10, 5) + Fmt_F(m[i][1], 10, 5) + Fmt_F(m[i][2], 10, 5);
}

}  // namespace

// Reads from the stream when there is one, otherwise from the stored lines; with neither, the law
// ends up with no domains. The input ends at TWIN_end or at its last line. ok stays false on each
// early return, and a failed item leaves the domains before it in the record, so callers must test
// ok before using the law.
void Read_Twin_Law(Twin_Law_Type& twin, bool& ok, std::istream* in,
                   const LTCX_Structure_Files::File_Lines_Type* lines, std::string_view name) {
    Init_Err_SXTGeom();
    ok = false;
    twin.Twin_Name = " No-name ";
    twin.Twin_Type = 0;
    twin.Final = false;
    for (auto& m : twin.Twin_Mat) m = Identity();
    std::string where_name(name);
    // The name serves the messages only. The stored lines lend theirs when they are the source and
    // the caller gave none.
    if (where_name.empty() && lines && !in) where_name = lines->name;
    int count = 0, line_no = 0;
    std::size_t next = 0;
    std::string raw;
    auto where = [&] {
        return where_name.empty() ? " (line " + std::to_string(line_no) + ")"
                                  : " (" + where_name + ", line " + std::to_string(line_no) + ")";
    };
    // Returns nothing, so "return fail(...)" both records the message with its line number and
    // leaves the reader with ok still false.
    auto fail = [&](std::string_view text) { Set_Error(ERR_SXTGeom, ERR_SXTGeom_Mess, std::string(text) + where()); };
    for (;;) {
        if (in) {
            if (!LTCX_Lines::Get_Line(*in, raw)) {
                // Get_Line also returns false at the normal end of the input; only bad() marks a
                // read error. The loop ends either way, and the error flag then makes ok false at
                // the bottom.
                if (in->bad()) {
                    Set_Error(ERR_SXTGeom, ERR_SXTGeom_Mess,
                              " => Error reading in the input file, at line: " + Fmt_I(line_no, 5));
                }
                break;
            }
        } else if (lines && next < lines->line.size() && int(next) < lines->nlines) {
            raw = lines->line[next++];
        } else {
            break;
        }
        ++line_no;
        // Lines with CR LF ends keep the CR here, which would otherwise become part of a name or
        // of the last number.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // The cut comes before the indentation is skipped, so leading blanks count towards the 132
        // characters.
        if (raw.size() > 132) raw.resize(132);
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const std::string_view line = std::string_view(raw).substr(first);
        if (line[0] == '!' || line[0] == '#') continue;
        // The keyword is exactly eight characters, case included: "TWIN_rot 0 0 1 90" splits into
        // "TWIN_rot" and " 0 0 1 90". A line with another keyword matches no branch below and is
        // passed over without an error.
        const std::string_view key = line.substr(0, 8);
        const std::string_view rest = line.size() > 8 ? line.substr(8) : std::string_view{};
        if (key == "TWIN_end") break;
        if (key == "TWIN_nam") {
            twin.Twin_Name = std::string(rest.substr(0, 80));
            while (!twin.Twin_Name.empty() && twin.Twin_Name.back() == ' ') twin.Twin_Name.pop_back();
        } else if (key == "TWIN_typ") {
            std::array<float, 1> v{};
            // The type is read as a real, so "2" and "2.0" are both taken while "2.5" fails here,
            // before the range test.
            if (!Line_Values(rest, v) || v[0] != std::trunc(v[0]))
                return fail(" => Error reading the TWIN law file, item: TWIN_typ");
            if (v[0] < 1.0f || v[0] > 4.0f) return fail(" => Illegal TWIN_typ: It should be 1, 2, 3 or 4!");
            twin.Twin_Type = int(v[0]);
            // domain 1 of a rotation law is the unturned crystal, whatever came before
            if (twin.Twin_Type == 4) {
                // The first TWIN_rot after this line fills index 1, which is domain 2. Matrices
                // read earlier are dropped from the count and overwritten, so TWIN_typ 4 has to
                // stand before its rotations.
                count = 1;
                twin.Twin_Mat[0] = twin.Twin_Matinv[0] = Identity();
                twin.Twin_Axis[0] = {0, 0, 0};
                twin.Twin_Ang[0] = 0.0f;
            }
        } else if (key == "TWIN_rot" || key == "TWIN_uma" || key == "TWIN_mat") {
            const std::string item(key);
            // Tested before anything is stored, since count is the index of the next free slot in
            // the fixed arrays.
            if (count >= Max_Twin_Domains)
                return fail(" => Too many domains in the TWIN law (at most 48), item: " + item);
            const int i = count;
            if (key == "TWIN_rot") {
                std::array<float, 4> v{};
                if (!Line_Values(rest, v)) return fail(" => Error reading the TWIN law file, item: TWIN_rot");
                twin.Twin_Axis[i] = {v[0], v[1], v[2]};
                twin.Twin_Ang[i] = v[3];
                twin.Twin_Mat[i] = LTCX_Crystal_Metrics::Rot_Matrix(twin.Twin_Axis[i], v[3]);
                // The inverse of a rotation is its transpose, so no numerical inversion is needed
                // here or for the Euler angles below.
                twin.Twin_Matinv[i] = Tr(twin.Twin_Mat[i]);
            } else if (key == "TWIN_uma") {
                std::array<float, 3> v{};
                if (!Line_Values(rest, v)) return fail(" => Error reading the TWIN law file, item: TWIN_uma");
                twin.Twin_Mat[i] = LTCX_Distances_Angles::Euler_Matrix_Deg(v[0], v[1], v[2]);
                twin.Twin_Matinv[i] = Tr(twin.Twin_Mat[i]);
                // Recovers the axis and angle from the matrix, so that a domain given by Euler
                // angles fills the same fields as one given by TWIN_rot.
                LTCX_Distances_Angles::Get_Axis_Angle_From_Matrix(twin.Twin_Mat[i], twin.Twin_Axis[i],
                                                                  twin.Twin_Ang[i]);
            } else {
                std::array<float, 9> v{};
                if (!Line_Values(rest, v)) return fail(" => Error reading the TWIN law file, item: TWIN_mat");
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) twin.Twin_Mat[i][r][c] = v[std::size_t(3 * r + c)];
                // A general matrix need not be a rotation, so it takes a full inversion, and the
                // axis and angle of this slot are not set.
                twin.Twin_Matinv[i] = Invert_Sp(twin.Twin_Mat[i]);
            }
            // The slot counts only once its line has been read in full.
            count = i + 1;
        }
    }
    twin.N_Twin = count;
    // A single matrix without a type is accepted; from two on, the type is needed to know how the
    // matrices relate the domains.
    if (twin.Twin_Type == 0 && count > 1) {
        Set_Error(ERR_SXTGeom, ERR_SXTGeom_Mess, " => Error: The type of twin is unknown! TWIN_typ not given!");
        return;
    }
    ok = !ERR_SXTGeom;
}

namespace {

// Shorter texts end at a null pointer, and the elements after it are null too. The text of type 4
// fills all ten places and has no end mark, so a longer text needs a larger second extent.
const char* const Type_Lines[4][10] = {
    {" => Type of the twin-law:  TWIN_typ=1 ",
     "         The domains contributing to an observation have indices      ",
     "         obtained from the input (h,k,l) by multiplying the vector    ",
     "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}   ",
     "         The domains contributing to each observation are those that  ",
     "         give integer indices (hkl)n after applying the matrix P.     ",
     "         The new indices are (hkl)n.                                  ", nullptr},
    {" => Type of the twin-law:  TWIN_typ=2 ",
     "         The input indices are given w.r.t. the super-lattice. It is   ",
     "         supposed that a sub-lattice exist and the orientation of the  ",
     "         superlattice could have different orientational domains.      ",
     "         Each domain is entered as a matrix relating the superlattice  ",
     "         direct cell to the parent sub-lattice.                        ", nullptr},
    {" => Type of the twin-law:  TWIN_typ=3 ",
     "         The input indices correspond to the first domain. The orientation ",
     "         of the first domain with respect to a cartesian frame is given    ",
     "         by the user as well as for the other domains.                     ",
     "         Each domain is given by the orientation in the Cartesian frame    ",
     "         of each cell parameter a, b, c. Only the direction is needed.      ", nullptr},
    {" => Type of the twin-law:  TWIN_typ=4 ",
     "         The input indices correspond to the first domain. The orientation       ",
     "         of the n-domain (n/=1) is obtained by a rotation matrix for which       ",
     "         only the direction in the Busing-Levy cartesian frame attached to the   ",
     "         crystal and the value of the angle are given. The program calculates    ",
     "         the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to ",
     "         all equivalent reflections plus those that have a close value of        ",
     "         d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may       ",
     "         contribute to the total intensity.                                      ",
     "          "},
};

// A_i: rows a, b, c times the unit vectors along the rows of m.
Mat3f Axis_Rows(const Mat3f& m, const Cell_Type& cell) {
    // Only the direction of each row counts: a row (0, 2, 0) with a cell length of 5 becomes (0,
    // 5, 0). A zero row stays zero instead of being divided by its norm.
    Mat3f a{};
    for (int r = 0; r < 3; ++r) {
        const float n = Norm(m[r]);
        for (int c = 0; c < 3; ++c) a[r][c] = n > 0.0f ? cell.lengths[r] * m[r][c] / n : 0.0f;
    }
    return a;
}

}  // namespace

void Write_Twin_Law_Head(const Twin_Law_Type& twin, std::ostream& out) {
    out << "\n    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS\n";
    out << "    ------------------------------------------\n\n";
    std::string name = twin.Twin_Name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    out << " => Name of the twin-law: " << name << '\n';
    // The type may still be 0 when TWIN_typ was not given; the test keeps the index into the table
    // within its four rows.
    if (twin.Twin_Type >= 1 && twin.Twin_Type <= 4)
        for (const char* l : Type_Lines[twin.Twin_Type - 1]) {
            if (!l) break;
            out << l << '\n';
        }
}

void Write_Twin_Law_Inputs(const Twin_Law_Type& twin, std::ostream& out) {
    // The count is a plain field that callers can set, so it is held to the range of the arrays
    // before it bounds a loop.
    const int n = std::min(std::max(twin.N_Twin, 0), Max_Twin_Domains);
    out << " => Number of matrices describing the twin-law: " << Fmt_I(n, 3) << '\n';
    if (twin.Twin_Type == 4) {
        // Starts at the second domain, because the reader sets the first one of a rotation law to
        // the identity.
        for (int i = 1; i < n; ++i) {
            out << "\n => Input axis and angle for domain Number: " << Fmt_I(i + 1, 3) << '\n';
            out << "            [uvw]=[" << Fmt_F(twin.Twin_Axis[i][0], 10, 5) << Fmt_F(twin.Twin_Axis[i][1], 10, 5)
                << Fmt_F(twin.Twin_Axis[i][2], 10, 5) << "]   ang=" << Fmt_F(twin.Twin_Ang[i], 10, 5) << '\n';
            out << "    Rotation matrix: \n";
            for (int r = 0; r < 3; ++r) out << std::string(19, ' ') << Row_Text(twin.Twin_Mat[i], r) << '\n';
        }
        return;
    }
    // A completed law lists the matrices it was given, kept apart.
    const auto& input = twin.Final ? twin.Twin_Mat_Input : twin.Twin_Mat;
    for (int i = 0; i < n; ++i) {
        out << " => Input matrix for domain Number: " << Fmt_I(i + 1, 3) << '\n';
        for (int r = 0; r < 3; ++r) out << std::string(19, ' ') << Row_Text(input[i], r) << '\n';
    }
}

// Turns the matrices as read into ones acting directly on (hkl), in place. Types 0 and 4 have no
// such step and return false without an error; type 3 without a cell returns false with one.
bool Make_Final_Twin_Matrices(Twin_Law_Type& twin, const Cell_Type* cell) {
    if (twin.Twin_Type < 1 || twin.Twin_Type > 3) return false;
    if (twin.Twin_Type == 3 && !cell && !twin.Final) {
        Set_Error(ERR_SXTGeom, ERR_SXTGeom_Mess, " => Error: fow TWIN_typ=3, cell must be given!");
        return false;
    }
    // The matrices of types 2 and 3 are replaced below, so a second pass would take results for
    // input and overwrite the saved originals.
    if (twin.Final) return true;
    const int n = std::min(std::max(twin.N_Twin, 0), Max_Twin_Domains);
    // Must come before the matrices are replaced; Write_Twin_Law_Inputs lists this copy once the
    // law is final.
    twin.Twin_Mat_Input = twin.Twin_Mat;
    if (twin.Twin_Type == 2) {
        // Taken before the loop, whose first pass overwrites Twin_Mat[0]. Each domain becomes M(i)
        // M(1)^-1, so the first is the identity up to rounding; diag(2,1,1) followed by
        // diag(1,2,1) gives diag(0.5,2,1) for the second.
        const Mat3f p1 = Invert_Sp(twin.Twin_Mat[0]);
        for (int i = 0; i < n; ++i) twin.Twin_Mat[i] = MM(twin.Twin_Mat[i], p1);
    } else if (twin.Twin_Type == 3) {
        // The part that depends on the first domain alone, computed before the loop overwrites its
        // matrix. With A the axis rows, the product for domain i is GD A(i)^-T A(1)^T GR; for the
        // first domain the A factors cancel and GD GR is left, the identity for a metric and its
        // reciprocal.
        const Mat3f t = MM(Tr(Axis_Rows(twin.Twin_Mat[0], *cell)), cell->GR);
        for (int i = 0; i < n; ++i) {
            const Mat3f ai = Axis_Rows(twin.Twin_Mat[i], *cell);
            twin.Twin_Mat[i] = MM(cell->GD, MM(Tr(Invert_Sp(ai)), t));
        }
    }
    // The inverses stored by the reader belong to the input matrices and must be renewed after the
    // change.
    for (int i = 0; i < n; ++i) twin.Twin_Matinv[i] = Invert_Sp(twin.Twin_Mat[i]);
    // Type 1 matrices already act on (hkl) and are unchanged, so the flag stays false and the
    // listing goes on reading Twin_Mat.
    twin.Final = twin.Twin_Type != 1;
    return true;
}

void Write_Domain_Matrices(std::ostream& out, int n, std::span<const Mat3f> direct, std::span<const Mat3f> inverse) {
    out << " => Final direct and inverse matrices acting on (hkl): \n";
    // The shortest of the three sizes bounds the loop, and a negative n writes nothing.
    const int m = std::min({n, int(direct.size()), int(inverse.size())});
    for (int i = 0; i < m; ++i) {
        out << " => Matrices for domain Number: " << Fmt_I(i + 1, 3) << '\n';
        for (int r = 0; r < 3; ++r)
            out << "         " << Row_Text(direct[std::size_t(i)], r) << "     " << Row_Text(inverse[std::size_t(i)], r)
                << '\n';
    }
}

// Changes the law as well as listing it: after a type 2 or 3 listing, twin holds the completed
// matrices.
void Write_Twin_Law(Twin_Law_Type& twin, std::ostream& out, const Cell_Type* cell) {
    Write_Twin_Law_Head(twin, out);
    Write_Twin_Law_Inputs(twin, out);
    if (twin.Twin_Type < 1 || twin.Twin_Type > 3) return;
    // The head and the input matrices are already written when this fails, so the listing just
    // ends there and the error pair holds the reason.
    if (!Make_Final_Twin_Matrices(twin, cell)) return;
    const int n = std::min(std::max(twin.N_Twin, 0), Max_Twin_Domains);
    Write_Domain_Matrices(out, n, twin.Twin_Mat, twin.Twin_Matinv);
}

}  // namespace LTCX_Diffractometer_Geometry
