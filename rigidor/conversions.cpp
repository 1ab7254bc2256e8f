// Each molecule placed in the reference frame of its three points and
// described four ways (fractional, Cartesian, spherical, Z-matrix), with its
// report and the rigid-body blocks; a molecule without a frame is converted
// and reported only.
#include <cmath>
#include <functional>

#include "crystal/geometry_primitives.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "rigidor/rigidor.hpp"

namespace Rigidor {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Math::Vec3;
using LTCX_Molecules::Molecule_Type;
using LTCX_Text::Trimmed;

namespace {

// One conversion; a failure is recorded with the library's message.
bool Convert(bool ok, bool& failed, Conversion_Failures& f) {
    // The call's own result and the library's error flag must both be good; either one alone marks
    // the conversion as failed.
    if (ok && !LTCX_Molecules::ERR_Molec) return true;
    failed = true;
    // The message is copied before the reset, which clears the error state so that the next
    // conversion is not judged by this one.
    f.Messages.push_back(std::string(Trimmed(LTCX_Molecules::ERR_Molec_Mess)));
    LTCX_Molecules::Init_Err_Molec();
    return false;
}

// The molecule named by its number and where its block starts in the input.
void Report_Error(Rigidor_State& st, std::ostream& out, int i, const std::string& message) {
    // A Block_Line of 0 means that no MOLE line was recorded for the molecule, and the message
    // then gives no place.
    const int line = st.Block_Line[std::size_t(i - 1)];
    const std::string where = line > 0 ? " (" + st.Input_Name + ", line " + std::to_string(line) + ")" : std::string();
    out << "\n => ERROR for Molecule #" << Fmt_I(i, 2) << where << "\n   " << message << "\n\n";
    *st.Console << "\n => ERROR for Molecule #" << Fmt_I(i, 2) << where << "\n    " << message << "\n\n";
    // The run goes on after a molecule's error; this flag turns the exit status into 1 at the end.
    st.Molecule_Failed = true;
}

std::string Free_Line(const char* text, int i) { return std::string(text) + Fmt_I(i, 12); }

// Why the three points give no frame, or empty when they do.
std::string Frame_Fault(const Frame_Points& f, const LTCX_Crystal_Metrics::Cell_Type& cell) {
    // Gives the Cartesian vector from P3 to p: the fractional difference is taken first, in
    // double, then multiplied by the cell matrix, so that little is lost when the points lie close
    // together.
    auto cart = [&](const Vec3<float>& p) {
        Vec3<double> v{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) v[r] += double(cell.Cr_Orth_cel[r][c]) * (double(p[c]) - double(f.P3[c]));
        return v;
    };
    // z runs from P3 to P1 and w from P3 to P2, the two directions that fix the frame.
    const Vec3<double> z = cart(f.P1), w = cart(f.P2);
    const double nz = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    const double nw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (nz < 1e-4 || nw < 1e-4) return "The points P1, P2, P3 of XYZ_Frame: P1 or P2 coincides with P3";
    // The cross product z x w has length nz * nw * sin(angle). Dividing out both lengths makes the
    // test below depend on the angle alone: sin below 1e-4 is refused. With z = (2,0,0) and w =
    // (4,0,0), y is zero against a limit of 0.0008, so the points lie on one line.
    const Vec3<double> y{z[1] * w[2] - z[2] * w[1], z[2] * w[0] - z[0] * w[2], z[0] * w[1] - z[1] * w[0]};
    const double ny = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
    if (ny < 1e-4 * nz * nw) return "The points P1, P2, P3 of XYZ_Frame lie on one line";
    return {};
}

// A B or occupancy the molecule file gives: F9.5 where that gives back the
// float, else the digits that do (an occupancy of 1E-6 is no 0.00000), a
// blank before it always. The positions, made here from the frame, keep
// the columns of F9.5.
std::string Exact(float x) { return LTCX_String_Utilities::Float_Field_Text(x, 9, 5); }

}  // namespace

// Takes each molecule down one of three ways: without a frame it is converted and reported only,
// with a frame that cannot be used it is refused, otherwise it is placed, converted from the
// description it came in and written as rigid-body blocks. A failure in one molecule does not stop
// those after it. The placement is written into st.Molecule itself, so callers find orientation,
// centre and matrix there afterwards.
void Convert_Molecules(Rigidor_State& st, std::ostream& out) {
    using namespace LTCX_Molecules;
    const LTCX_Crystal_Metrics::Cell_Type& cell = st.Cell;
    std::ostream& con = *st.Console;
    if (st.Cell_Given) LTCX_Crystal_Metrics::Write_Crystal_Cell(cell, out);

    for (int i = 1; i <= st.N_Molecules; ++i) {
        Molecule_Type& mol = st.Molecule[std::size_t(i - 1)];
        const Frame_Points& f = st.Frame[std::size_t(i - 1)];
        Init_Err_Molec();
        // Made afresh for each molecule, while st.Frac, st.Cart, st.Sphe and st.Zmat are reused: a
        // work molecule may still hold the previous molecule's atoms, so it is written only when
        // its flag here is clear.
        Conversion_Failures failed;

        if (!f.Given) {
            con << Free_Line(" => No XYZ_Frame instruction has been given for molecule #", i) << '\n';
            // With a cell the molecule is taken through the fractional conversions; without one,
            // only the Z-matrix conversions that need no cell are tried.
            if (st.Cell_Given) {
                con << Free_Line(" => Transformation to Z-matrix of molecule #", i) << '\n';
                Convert(Fractional_to_Cartesian(mol, cell, &st.Cart), failed.Cartesian, failed);
                Convert(Fractional_to_Zmatrix(mol, cell, &st.Zmat), failed.Zmatrix, failed);
                st.Frac = mol;
                for (const std::string& m : failed.Messages) Report_Error(st, out, i, m);
                Write_Molecule(st.Frac, &out);
                if (!failed.Cartesian) Write_Molecule(st.Cart, &out);
                if (!failed.Zmatrix) Write_Molecule(st.Zmat, &out);
            } else {
                con << Free_Line(" => Transformation from Z-matrix to cartesian of molecule #", i) << '\n';
                Convert(Zmatrix_to_Spherical(mol, &st.Sphe), failed.Spherical, failed);
                Convert(Zmatrix_to_Cartesian(mol, &st.Cart), failed.Cartesian, failed);
                for (const std::string& m : failed.Messages) Report_Error(st, out, i, m);
                Write_Molecule(mol, &out);
                if (!failed.Spherical) Write_Molecule(st.Sphe, &out);
                if (!failed.Cartesian) Write_Molecule(st.Cart, &out);
            }
            // No rigid-body blocks are written on this path, as they need the centre and
            // orientation that a frame gives.
            continue;
        }

        // A frame needs a cell and three points that span a plane.
        const std::string fault = !st.Cell_Given ? "A reference frame needs the cell: no cell is given in " + st.Input_Name
                                                 : Frame_Fault(f, cell);
        // The cell is tested before the points, because Frame_Fault needs its matrix to measure
        // them. A refused molecule gets its message and no placement, and the loop goes on.
        if (!fault.empty()) {
            Report_Error(st, out, i, fault);
            continue;
        }
        float phi = 0, theta = 0, chi = 0;
        LTCX_Math::Mat3<float> m{};
        // Reached only with points that span a plane. The matrix m serves the table printed below;
        // the molecule's own matrix is built separately from the angles.
        LTCX_Distances_Angles::Get_Frame_Euler_Angles({f.P1, f.P2, f.P3}, cell.Cr_Orth_cel, phi, theta, chi, &m, "D");
        out << "\n => INPUT MOLECULE #" << Fmt_I(i, 2) << '\n'
            << "  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3\n"
            << "  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame \n\n"
            << " => Euler Matrix (get_euler_from_fract)                      "
            << "Input Points                      Fractional to Cartesian\n";
        // Line k of the table sets side by side row k of the frame matrix, point k and row k of
        // the cell matrix: three groups of 30 columns, each after 10 blanks.
        const Vec3<float>* p[3] = {&f.P1, &f.P2, &f.P3};
        for (int k = 0; k < 3; ++k) {
            std::string line = Fmt_X(10);
            for (int c = 0; c < 3; ++c) line += Fmt_F(m[k][c], 10, 5);
            line += Fmt_X(10);
            for (int c = 0; c < 3; ++c) line += Fmt_F((*p[k])[c], 10, 5);
            line += Fmt_X(10);
            for (int c = 0; c < 3; ++c) line += Fmt_F(cell.Cr_Orth_cel[k][c], 10, 5);
            out << line << '\n';
        }
        // The molecule placed in its frame.
        mol.Orientation = {phi, theta, chi};
        // P3 is the origin of the frame, the same point from which Frame_Fault measures the other
        // two.
        mol.Centre = f.P3;
        // The matrix follows the molecule's own Rotation_Type, so the same three angles can give
        // another matrix for another type. The placement must be complete before the conversions,
        // since the copies of mol made below carry it along.
        Get_Euler_Matrix(mol.Rotation_Type, phi, theta, chi, mol.Euler_Matrix);
        mol.Has_Euler_Matrix = true;
        mol.In_Crystal = true;
        Write_Molecule(mol, &out);

        Init_Err_Molec();
        // The type picks the branch: the given description is copied to its work molecule and the
        // other three are made from it. The copied one has no failure flag to set, so a molecule
        // given as F has its fractional positions for the blocks. A type other than F, C or S is
        // handled as a Z-matrix.
        const std::string& type = mol.Coordinates_Type;
        if (type == "F") {
            st.Frac = mol;
            Convert(Fractional_to_Spherical(mol, cell, &st.Sphe), failed.Spherical, failed);
            // Without this flag st.Cart would be written with whatever it held before. No second
            // message is added, since the spherical failure already has one.
            if (failed.Spherical) failed.Cartesian = true;   // it is made from the spherical one
            else Convert(Spherical_to_Cartesian(st.Sphe, &st.Cart), failed.Cartesian, failed);
            Convert(Fractional_to_Zmatrix(mol, cell, &st.Zmat), failed.Zmatrix, failed);
        } else if (type == "C") {
            // Here, as in the two branches below, each description is made straight from mol, so
            // the failure of one does not hinder the others.
            st.Cart = mol;
            Convert(Cartesian_to_Spherical(mol, &st.Sphe), failed.Spherical, failed);
            Convert(Cartesian_to_Fractional(mol, cell, &st.Frac), failed.Fractional, failed);
            // With the cell the Z-matrix frame may start at any first atom.
            Convert(Cartesian_to_Zmatrix(mol, &st.Zmat, &cell), failed.Zmatrix, failed);
        } else if (type == "S") {
            st.Sphe = mol;
            Convert(Spherical_to_Fractional(mol, cell, &st.Frac), failed.Fractional, failed);
            Convert(Spherical_to_Cartesian(mol, &st.Cart), failed.Cartesian, failed);
            Convert(Spherical_to_ZMatrix(mol, &st.Zmat), failed.Zmatrix, failed);
        } else {
            st.Zmat = mol;
            Convert(Zmatrix_to_Spherical(mol, &st.Sphe), failed.Spherical, failed);
            Convert(Zmatrix_to_Fractional(mol, cell, &st.Frac), failed.Fractional, failed);
            Convert(Zmatrix_to_Cartesian(mol, &st.Cart), failed.Cartesian, failed);
        }
        // The reasons are written ahead of the output section, so a reader knows why a description
        // is absent from it.
        for (const std::string& msg : failed.Messages) Report_Error(st, out, i, msg);
        out << "\n => OUTPUT MOLECULE #" << Fmt_I(i, 2) << '\n';
        if (!failed.Spherical) Write_Molecule(st.Sphe, &out);
        if (!failed.Fractional) Write_Molecule(st.Frac, &out);
        if (!failed.Cartesian) Write_Molecule(st.Cart, &out);
        if (!failed.Zmatrix) Write_Molecule(st.Zmat, &out);
        Write_Rigid_Bodies(st, failed, out);
    }
}

// Writes up to three blocks for the molecule now in the work molecules, so it has to run before
// the next molecule overwrites them. Each block joins the fractional position of an atom with its
// internal coordinates in one description.
void Write_Rigid_Bodies(const Rigidor_State& st, const Conversion_Failures& failed, std::ostream& out) {
    // Every block takes its positions from the fractional description.
    if (failed.Fractional) return;
    const Molecule_Type& frac = st.Frac;
    // p6 fills the P6 column and kind the KIND column of the first atom; kind 3 also turns on the
    // torsion sign and the connectivity fields.
    struct Block { const Molecule_Type* mol; bool skip; const char* title; const char* head; float p6; int kind; };
    const Block blocks[3] = {
        {&st.Sphe, failed.Spherical, " => Spherical internal coordinates r,the,phi",
         "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND", 1.0f, 0},
        {&st.Cart, failed.Cartesian, " => Cartesian internal coordinates xc,yc,zc",
         "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND", 1.0f, 1},
        {&st.Zmat, failed.Zmatrix, " => Z-matrix type: distance - bond angle - torsion angle",
         "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND", 4.0f, 3}};
    // Gives n zeros in fields of nine characters, to fill the lines that stand below the values:
    // codes(3) is 27 characters wide.
    auto codes = [](int n) { std::string s; for (int k = 0; k < n; ++k) s += Fmt_F(0.0, 9, 2); return s; };
    for (const Block& b : blocks) {
        if (b.skip) continue;
        const Molecule_Type& m = *b.mol;
        out << '\n' << b.title << "\n\n"
            << "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
            << b.head << '\n';
        // The smaller count keeps the index inside both molecules: with 12 atoms in one and 11 in
        // the other, 11 are written. Atoms are paired by index, so both must keep the same order.
        const int n = std::min<int>(m.N_Atoms, frac.N_Atoms);
        for (int j = 0; j < n; ++j) {
            const std::size_t a = std::size_t(j);
            const Vec3<float>& x = frac.Atom_Coords[a];
            const Vec3<float>& c = m.Atom_Coords[a];
            // A value that fills its field (an atom far from the frame's
            // origin) is widened, never joined to the one before it.
            std::string line = LTCX_Text::Fixed_Text(m.Atom_Label[a], 4) + " " + LTCX_Text::Fixed_Text(m.Atom_Species[a], 4) +
                               Fmt_X(2) + Fmt_F_Wide(x[0], 9, 5) + Fmt_F_Wide(x[1], 9, 5) + Fmt_F_Wide(x[2], 9, 5) +
                               Exact(m.Atom_Biso[a]) + Exact(m.Atom_Occ[a]);
            // The refinement program builds a Z-matrix group turning a positive
            // torsion towards (N2 - N1) x (N3 - N2), against the IUPAC sign of
            // the library's Z-matrices: its block carries that sign.
            const float third = b.kind == 3 && c[2] != 180.0f && c[2] != 0.0f ? -c[2] : c[2];
            // The sign change turns a torsion of 60 into -60.000. Values of 0 and 180 are left
            // alone, since their opposite is the same angle and would only print as -0.000 or
            // -180.000.
            const std::string internal =
                Fmt_X(2) + Fmt_F_Wide(c[0], 9, 5) + Fmt_F_Wide(c[1], 9, 3) + Fmt_F_Wide(third, 9, 3);
            // The first atom carries the data of the whole group: P6, angles, centre and kind.
            // Orientation holds phi, theta, chi in that order, while the heading asks for THETA
            // before PHI, hence index 1 before index 0; chi follows the centre on the third line.
            if (j == 0) {
                out << line << Fmt_F_Wide(b.p6, 9, 5) << Fmt_F_Wide(m.Orientation[1], 9, 3)
                    << Fmt_F_Wide(m.Orientation[0], 9, 3) << Fmt_I(0, 3) << '\n'
                    << Fmt_X(11) << codes(8) << '\n'
                    << internal << Fmt_F_Wide(m.Centre[0], 9, 5) << Fmt_F_Wide(m.Centre[1], 9, 5)
                    << Fmt_F_Wide(m.Centre[2], 9, 5)
                    << Fmt_F_Wide(m.Orientation[2], 9, 3) << Fmt_F(0.0, 9, 3) << Fmt_I(1, 6) << Fmt_I(b.kind, 6) << '\n'
                    << Fmt_X(2) << codes(7) << '\n';
                continue;
            }
            // Later atoms use the room of P6, THETA and PHI for connectivity. Both forms fill the
            // same 27 columns (8 + 12 + 7 or 20 + 7), which keeps the Spc number under its
            // heading.
            if (b.kind == 3) {
                const Vec3<int>& k = m.Atom_Connect[a];
                line += Fmt_X(8) + Fmt_I(k[0], 4) + Fmt_I(k[1], 4) + Fmt_I(k[2], 4) + Fmt_X(7);
            } else {
                line += Fmt_X(20) + " 0 0 0 ";
            }
            // Like the first atom, each later one takes four lines: values, zeros, internal
            // coordinates, zeros. The zero lines are shorter here because there are no group
            // values above them.
            out << line << Fmt_I(0, 3) << '\n'
                << Fmt_X(11) << codes(5) << '\n'
                << internal << '\n'
                << Fmt_X(2) << codes(3) << '\n';
        }
    }
}

}  // namespace Rigidor
