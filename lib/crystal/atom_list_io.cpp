/*
 * Turns an atom list into a fixed-column report and moves it to and from a byte stream. The report
 * runs from the position table to the tensor table, where each tensor is brought to betas so that
 * Principal_Axes can find the eigenvalues of U in Cartesian axes. The binary side goes through
 * Pack and Unpack, which must name the same fields in the same order and widths, since the bytes
 * carry no tags. The reader checks the count before it lets Allocate_Atom_List replace the old
 * records.
 */
#include "crystal/atom_list_io.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/jacobi3.hpp"

namespace LTCX_Atom_Lists {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystal_Metrics::Six;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Record;
using LTCX_Math::Mat3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

constexpr double Pi = 3.14159265358979323846;

std::string Six_Fields(const Six& v) {
    std::string s;
    for (float x : v) s += Fmt_F(x, 12, 6);
    return s;
}

// An empty label leaves the name column blank, which is how the converted forms of an atom appear
// below its own line.
void Tensor_Line(std::ostream& out, std::string_view label, std::string_view kind, const Six& v) {
    Record r;
    r << Fmt_T{5} << label << Fmt_T{16} << kind << Six_Fields(v);
    out << r << '\n';
}

// Dividing the betas by 2 pi^2 gives a tensor on the fractional axes, and M U M^T with M =
// Cr_Orth_cel takes it to Cartesian axes in square Angstroms. For an orthogonal axis of 10 A,
// beta_11 = 0.002 gives 0.002 * 0.05066 * 100 = 0.0101 A^2.
void Principal_Axes(std::ostream& out, const Six& betas, const Cell_Type& cell) {
    Mat3<float> us{};
    const float f = float(1.0 / (2.0 * Pi * Pi));
    us[0][0] = betas[0] * f, us[1][1] = betas[1] * f, us[2][2] = betas[2] * f;
    // The six values come in the order 11, 22, 33, 12, 13, 23; each off-diagonal one fills both
    // mirrored places, so the eigen solver gets a symmetric matrix.
    us[0][1] = us[1][0] = betas[3] * f;
    us[0][2] = us[2][0] = betas[4] * f;
    us[1][2] = us[2][1] = betas[5] * f;
    const Mat3<float>& m = cell.Cr_Orth_cel;
    Mat3<float> uc{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) s += m[a][k] * us[k][l] * m[b][l];
            uc[a][b] = s;
        }
    LTCX_Math::Vec3<float> lambda{};
    Mat3<float> vec{};
    LTCX_Math_3D::Matrix_DiagEigen(uc, lambda, vec);
    out << "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)\n";
    for (int k = 0; k < 3; ++k) {
        std::string v;
        // Eigenvector k is column k of vec, so it is the row index that runs here.
        for (int a = 0; a < 3; ++a) v += " " + Fmt_F(vec[a][k], 10, 5);
        Record r;
        r << Fmt_T{16} << Fmt_F(lambda[k], 10, 5);
        // A negative eigenvalue has no real square root, so its axis gets a warning in place of
        // the R.M.S. amplitude; 0.0101 would give about 0.1005.
        if (lambda[k] < 0.0f)
            r << "          --- " << v << "   -> Matrix U non-positive definite!";
        else
            r << "          ---(" << v << ")" << Fmt_F(std::sqrt(lambda[k]), 14, 5);
        out << r << '\n';
    }
    // Rotation leaves the trace unchanged, so the mean eigenvalue is a third of the trace of uc. A
    // Uequiv of 0.01 gives a Bequiv of 8 pi^2 * 0.01 = 0.7896.
    const float ueq = (lambda[0] + lambda[1] + lambda[2]) / 3.0f;
    out << "               Isotropic temperature factor Uequiv(A**2): " << Fmt_F(ueq, 8, 4) << '\n';
    out << "               Isotropic temperature factor Bequiv(A**2): "
        << Fmt_F(float(8.0 * Pi * Pi) * ueq, 8, 4) << "\n\n";
}

// ---- binary records -------------------------------------------------------

class Packer {
public:
    // Holds just a moving pointer and checks no bounds: the buffer must have room for everything
    // written, 599 bytes for a full atom.
    explicit Packer(char* p) : p_(p) {}
    void I(std::int32_t v) { Raw(std::uint32_t(v)); }
    void R(float v) { Raw(std::bit_cast<std::uint32_t>(v)); }
    // True is stored as -1, all 32 bits set. Unpacker::L tests the lowest bit alone, so it takes a
    // stored 1 as true as well.
    void L(bool v) { I(v ? -1 : 0); }
    void T(std::string_view s, std::size_t n) {
        const std::string t = Fixed_Text(s, n);
        // Copies n bytes whatever the length of s, so t must be n characters long; the fixed width
        // keeps later fields at their offsets.
        std::memcpy(p_, t.data(), n);
        p_ += n;
    }
    template <class A> void Rs(const A& a) { for (float v : a) R(v); }
    template <class A> void Is(const A& a) { for (int v : a) I(v); }

private:
    void Raw(std::uint32_t u) {
        // Shifting puts the low byte first whatever the byte order of the host: 599 = 0x257
        // becomes 57 02 00 00.
        for (int k = 0; k < 4; ++k) *p_++ = char((u >> (8 * k)) & 0xffu);
    }
    char* p_;
};

class Unpacker {
public:
    explicit Unpacker(const char* p) : p_(p) {}
    std::int32_t I() { return std::int32_t(Raw()); }
    float R() { return std::bit_cast<float>(Raw()); }
    bool L() { return (Raw() & 1u) != 0; }
    std::string T(std::size_t n) {
        std::string s(p_, n);
        p_ += n;
        return std::string(Trimmed(s));
    }
    template <class A> void Rs(A& a) { for (auto& v : a) v = R(); }
    template <class A> void Is(A& a) { for (auto& v : a) v = I(); }

private:
    std::uint32_t Raw() {
        std::uint32_t u = 0;
        // The cast matters where char is signed: byte 0x80 would otherwise widen to 0xffffff80 and
        // set the higher bytes too.
        for (int k = 0; k < 4; ++k) u |= std::uint32_t(static_cast<unsigned char>(*p_++)) << (8 * k);
        return u;
    }
    const char* p_;
};

// The widths add up to Bin_Atom_Record_Size: 127 bytes up to Thermal_Kind, 100 for the anisotropic
// block, 32 from Charge to N_Free, 300 for the free parameters and 40 for Info. A field added here
// must go into the same place in Unpack and be counted in that constant, and it changes the layout
// of stored lists.
void Pack(const Atom_Type& a, char* buf) {
    Packer p(buf);
    p.T(a.Label, 20), p.T(a.Chem_Symbol, 2), p.T(a.Scatt_Symbol, 4);
    p.L(a.Active), p.I(a.Atomic_Number), p.I(a.Mult);
    p.Rs(a.X), p.Rs(a.X_Sigma), p.Rs(a.X_Mult), p.Is(a.X_Code);
    p.R(a.Occ), p.R(a.Occ_Sigma), p.R(a.Occ_Mult), p.I(a.Occ_Code);
    p.R(a.Biso), p.R(a.Biso_Sigma), p.R(a.Biso_Mult), p.I(a.Biso_Code);
    p.T(a.Aniso_Kind, 4), p.T(a.Thermal_Kind, 5);
    p.Rs(a.Aniso), p.Rs(a.Aniso_Sigma), p.R(a.Uequiv), p.Rs(a.Aniso_Mult), p.Is(a.Aniso_Code);
    p.R(a.Charge), p.R(a.Moment), p.Is(a.Index), p.I(a.N_Free);
    p.Rs(a.Free), p.Rs(a.Free_Mult), p.Is(a.Free_Code);
    p.T(a.Info, 40);
}

void Unpack(const char* buf, Atom_Type& a) {
    Unpacker u(buf);
    // The comma operator evaluates from left to right, so each read starts where the one before it
    // stopped.
    a.Label = u.T(20), a.Chem_Symbol = u.T(2), a.Scatt_Symbol = u.T(4);
    a.Active = u.L(), a.Atomic_Number = u.I(), a.Mult = u.I();
    u.Rs(a.X), u.Rs(a.X_Sigma), u.Rs(a.X_Mult), u.Is(a.X_Code);
    a.Occ = u.R(), a.Occ_Sigma = u.R(), a.Occ_Mult = u.R(), a.Occ_Code = u.I();
    a.Biso = u.R(), a.Biso_Sigma = u.R(), a.Biso_Mult = u.R(), a.Biso_Code = u.I();
    a.Aniso_Kind = u.T(4), a.Thermal_Kind = u.T(5);
    u.Rs(a.Aniso), u.Rs(a.Aniso_Sigma), a.Uequiv = u.R(), u.Rs(a.Aniso_Mult), u.Is(a.Aniso_Code);
    a.Charge = u.R(), a.Moment = u.R(), u.Is(a.Index), a.N_Free = u.I();
    u.Rs(a.Free), u.Rs(a.Free_Mult), u.Is(a.Free_Code);
    a.Info = u.T(40);
    // Wyckoff has no place in the record, so a list written and read back gets the default here.
    a.Wyckoff = ".";
}

}  // namespace

void Write_Atom_List(const Atom_List_Type& list, int level, std::ostream& out, const Cell_Type* cell) {
    // The smaller of the two counts bounds the loops below, since N_Atoms may differ from the
    // number of records held.
    const int n = std::min<int>(list.N_Atoms, int(list.Atom.size()));
    if (n <= 0) {
        out << "\n  => No atoms provided!\n\n";
        return;
    }
    out << "\n        Atoms information:\n        ------------------\n\n";
    if (level == 0)
        out << "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult\n    "
            << std::string(75, '=') << '\n';
    else if (level == 1)
        out << "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   "
               "Active   Mult\n    "
            << std::string(102, '=') << '\n';
    if (level == 0 || level == 1)
        for (int k = 0; k < n; ++k) {
            const Atom_Type& a = list.Atom[std::size_t(k)];
            Record r;
            r << Fmt_T{5} << a.Label << Fmt_T{16} << a.Chem_Symbol << Fmt_T{21} << Fmt_F(a.X[0], 10, 4)
              << Fmt_F(a.X[1], 10, 4) << Fmt_F(a.X[2], 10, 4) << Fmt_F(a.Biso, 10, 4) << Fmt_F(a.Occ, 10, 4);
            if (level == 1)
                r << Fmt_F(a.Moment, 10, 4) << Fmt_F(a.Charge, 10, 4) << Fmt_T{96} << (a.Active ? " " : "-")
                  << Fmt_T{97};
            r << Fmt_I(a.Mult, 9) << "  " << Trimmed(a.Info);
            out << r << '\n';
        }

    bool any = false;
    for (int k = 0; k < n; ++k) any = any || list.Atom[std::size_t(k)].Thermal_Kind == "aniso";
    if (!any) return;
    out << "\n\n    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23\n    "
        << std::string(85, '=') << '\n';
    for (int k = 0; k < n; ++k) {
        const Atom_Type& a = list.Atom[std::size_t(k)];
        if (a.Thermal_Kind != "aniso") continue;
        // Stays zero for u_ij and b_ij without a cell; the analysis that uses it is run only when
        // there is one.
        Six betas{};
        if (a.Aniso_Kind == "beta") {
            Tensor_Line(out, a.Label, a.Aniso_Kind, a.Aniso);
            if (cell) {
                Tensor_Line(out, "", "U_ij", LTCX_Crystal_Metrics::Convert_Betas_U(a.Aniso, *cell));
                Tensor_Line(out, "", "B_ij", LTCX_Crystal_Metrics::Convert_Betas_B(a.Aniso, *cell));
            }
            betas = a.Aniso;
        } else if (a.Aniso_Kind == "u_ij") {
            Tensor_Line(out, a.Label, a.Aniso_Kind, a.Aniso);
            // U and B differ by the constant factor 8 pi^2, so this line needs no cell, while
            // betas depend on the cell axes.
            Tensor_Line(out, "", "B_ij", LTCX_Crystal_Metrics::Convert_U_B(a.Aniso));
            if (cell) {
                betas = LTCX_Crystal_Metrics::Convert_U_Betas(a.Aniso, *cell);
                Tensor_Line(out, "", "Beta", betas);
            }
        } else if (a.Aniso_Kind == "b_ij") {
            Tensor_Line(out, a.Label, a.Aniso_Kind, a.Aniso);
            Tensor_Line(out, "", "U_ij", LTCX_Crystal_Metrics::Convert_B_U(a.Aniso));
            if (cell) {
                betas = LTCX_Crystal_Metrics::Convert_B_Betas(a.Aniso, *cell);
                Tensor_Line(out, "", "Beta", betas);
            }
        } else {
            // An atom marked aniso with another Aniso_Kind, such as the default none, prints no
            // tensor line.
            continue;
        }
        if (cell) Principal_Axes(out, betas, *cell);
    }
}

void Write_Atom_List(const Atom_List_Type& list, int level) { Write_Atom_List(list, level, std::cout); }

void Write_Bin_Atom_List(const Atom_List_Type& list, std::ostream& out) {
    // A negative N_Atoms is written as 0. The count must equal the number of records that follow,
    // because the reader relies on it.
    const int n = std::max(0, std::min<int>(list.N_Atoms, int(list.Atom.size())));
    char buf[Bin_Atom_Record_Size];
    Packer(buf).I(n);
    out.write(buf, 4);
    for (int k = 0; k < n; ++k) {
        Pack(list.Atom[std::size_t(k)], buf);
        out.write(buf, Bin_Atom_Record_Size);
    }
}

void Read_Bin_Atom_List(Atom_List_Type& list, std::istream& in, bool& ok) {
    ok = false;
    char buf[Bin_Atom_Record_Size];
    if (!in.read(buf, 4)) return;
    const std::int32_t count = Unpacker(buf).I();
    if (count == 0) {
        list.N_Atoms = 0;
        ok = true;
        return;
    }
    if (count < 0) return;
    // A count the rest of the stream cannot hold is refused before any
    // allocation (a seekable stream tells its size; others fail on reading).
    const auto here = in.tellg();
    if (here != std::istream::pos_type(-1)) {
        in.seekg(0, std::ios::end);
        const auto end = in.tellg();
        // Goes back to the first record before the checks, so that a successful test leaves the
        // stream ready for the reading loop.
        in.seekg(here);
        if (end == std::istream::pos_type(-1) || !in) return;
        // Bytes left over after the records are accepted. The product is taken in 64 bits because
        // 3600000 * 599 = 2156400000 does not fit a 32-bit int.
        if ((long long)(end - here) < (long long)count * Bin_Atom_Record_Size) return;
    }
    int status = 0;
    Allocate_Atom_List(count, list, status);
    if (status != 0) {
        list.N_Atoms = 0;
        return;
    }
    for (int k = 0; k < count; ++k) {
        // N_Atoms already equals count here, so after a short record the list still reports the
        // full count and ok alone tells that reading stopped early.
        if (!in.read(buf, Bin_Atom_Record_Size)) return;
        Unpack(buf, list.Atom[std::size_t(k)]);
    }
    ok = true;
}

}  // namespace LTCX_Atom_Lists
