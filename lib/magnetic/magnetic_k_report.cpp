// The report of a magnetic structure described by propagation vectors.
#include <cmath>
#include <algorithm>
#include <complex>
#include <ostream>
#include <span>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "magnetic/k_vectors.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/norms.hpp"
#include "math/number_text.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using Cvec = std::array<std::complex<float>, 3>;

std::string Tr(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

std::string F3(const Vec3<float>& v, int w, int d) { return Fmt_F(v[0], w, d) + Fmt_F(v[1], w, d) + Fmt_F(v[2], w, d); }

// The factor 1/2 is part of the printed form; the components of s are written undivided.
std::string Coef_Line(int k, const Cvec& s, int w) {
    Vec3<float> re{}, im{};
    for (int i = 0; i < 3; ++i) re[i] = s[i].real(), im[i] = s[i].imag();
    return "     Sk(" + Fmt_I(k, 2) + ") = 1/2 {(" + F3(re, w, 5) + ") + i (" + F3(im, w, 5) + ")}";
}

// Takes a phase in turns, as the operators and atoms store it, so 0.5 gives -1 and -0.25 gives -i.
// The angle is formed in double and narrowed at the end.
std::complex<float> Cexp(double turns) {
    const double a = 6.283185307179586 * turns;
    return {float(std::cos(a)), float(std::sin(a))};
}

}  // namespace

void Write_Magnetic_Structure(std::ostream& o, const MagSymm_k_Type& m,
                              const LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                              const Magnetic_Domain_Type* domains, const LTCX_Crystal_Metrics::Cell_Type* cell) {
    using namespace LTCX_Crystallographic_Symmetry;
    // The stride of the moment operators is kept at 1 or more, so indexing still works for a
    // structure described by basis functions, where Num_Mag_Ops may be zero.
    const int nmag = std::max(1, m.Num_Mag_Ops);
    // Moment operators lie in one flat list, grouped by crystallographic operator. With two per
    // operator, op 2 and j 1 (both from zero) give element 5.
    auto msym = [&](int op, int j) -> const Magnetic_Operator_Type& { return m.MSymOp[std::size_t(op) * nmag + j]; };
    MagSymm_k_Type& mm = const_cast<MagSymm_k_Type&>(m);  // basf() is the one accessor; nothing is written
    // The smaller of the stated count and the stored length is used, so a count larger than the
    // list cannot run past its end.
    const int natoms = std::min<int>(atoms.N_Atoms, int(atoms.Atom.size()));

    o << "\n===================================\n== Magnetic Symmetry Information ==\n"
         "===================================\n\n";
    o << " => Magnetic  model name: " << Tr(m.Model_Name) << '\n';
    o << " => Crystal lattice type: " << m.Lattice_Type << '\n';
    // Num_Irreps chooses the description for the whole report: zero means moment operators,
    // anything else means basis functions of representations.
    if (m.Num_Irreps == 0) {
        o << " => Number of Magnetic operators/Crystallographic operator: " << Fmt_I(m.Num_Mag_Ops, 2) << '\n';
    } else {
        o << " => Number of Irreducible Representations: " << Fmt_I(m.Num_Irreps, 2) << '\n';
        for (int r = 0; r < m.Num_Irreps; ++r) {
            o << " => Number of basis functions of Irreducible Representation #" << Fmt_I(r + 1, 3) << " :"
              << Fmt_I(m.Num_Basis[r], 3) << "  Indicators for real(0)/imaginary(1): ";
            // The sign of Num_Basis is a flag, not part of the count: -2 stands for two basis
            // functions that also have imaginary parts. Loops over functions therefore run to the
            // absolute value.
            for (int b = 0; b < std::abs(m.Num_Basis[r]); ++b) o << Fmt_I(m.Icomp[b][r], 2);
            o << '\n';
        }
    }
    if (natoms > 0) {
        o << (m.Centred == 2 ? " => The crystallographic structure is centric (-1 at origin) "
                             : " => The crystallographic structure is acentric  ")
          << '\n';
        // Mag_Centred is tested first. If it is not 2 but the crystal is centric, inversion
        // reverses the moments, hence anti-centric; without a centre in the crystal the structure
        // is acentric.
        o << (m.Mag_Centred == 2 ? " => The magnetic structure is centric "
              : m.Centred == 2   ? " => The magnetic structure is anti-centric  "
                                 : " => The magnetic structure is acentric  ")
          << '\n';
    }
    o << " => Number of propagation vectors: " << Fmt_I(m.Num_Kvec, 2) << '\n';
    for (int i = 0; i < m.Num_Kvec; ++i)
        o << " => Propagation vectors #" << Fmt_I(i + 1, 2) << " = (" << F3(m.Kvec[i], 8, 4) << " )\n";
    // Num_Lat counts the zero translation at index 0, so the vectors worth listing start at index
    // 1 and number one less.
    if (m.Num_Lat >= 2) {
        o << " => Centring vectors:" << Fmt_I(m.Num_Lat - 1, 3) << '\n';
        std::string line(100, ' ');
        for (int i = 1; i < m.Num_Lat; ++i) {
            const std::string t = " => Latt(" + Fmt_I(i, 2) + "): " +
                                  Tr(LTCX_String_Utilities::Frac_Trans_2Dig(m.Latt_trans[i]));
            // Two vectors share a line: odd numbers fill the left 50 columns and even ones the
            // right 50, after which the line is written and blanked.
            line.replace(i % 2 ? 0 : 50, 50, LTCX_Text::Fixed_Text(t, 50));
            if (i % 2 == 0) {
                o << line << '\n';
                line.assign(100, ' ');
            }
        }
        // Writes what is left in the buffer. For an F lattice that is the third vector alone; for
        // R, whose two vectors already filled a line, it is a blank line.
        o << line << '\n';
    }
    if (m.NumOps >= 1) {
        o << "\n => List of all Symmetry Operators and Symmetry Symbols\n\n";
        for (int i = 0; i < m.NumOps; ++i) {
            o << LTCX_Text::Fixed_Text(" => SYMM(" + Fmt_I(i + 1, 3) + "): " + Tr(m.SymopSymb[i]), 49) << "Symbol: "
              << Tr(Symmetry_Symbol_Xyz(m.SymopSymb[i])) << '\n';
            if (m.Num_Irreps == 0) {
                for (int j = 0; j < m.Num_Mag_Ops; ++j)
                    o << "    MSYMM(" << Fmt_I(i + 1, 2) << "," << Fmt_I(j + 1, 2)
                      << "): " + Tr(m.MSymopSymb[std::size_t(i) * nmag + j]) << '\n';
            } else if (i < MagSymm_k_Type::Max_Ops) {  // basis functions are stored for 48 operators
                for (int r = 0; r < m.Num_Irreps; ++r) {
                    const int nb = std::abs(m.Num_Basis[r]);
                    // The second pass, for imaginary parts, runs just for a negative count; real
                    // functions get a BASR line alone.
                    for (int part = 0; part < (m.Num_Basis[r] < 0 ? 2 : 1); ++part) {
                        o << (part ? "    BASI(" : "    BASR(") << Fmt_I(i + 1, 2) << "," << Fmt_I(r + 1, 2) << "): ";
                        for (int b = 0; b < nb; ++b) {
                            for (int c = 0; c < 3; ++c) {
                                const auto z = mm.basf(c, b, i, r);
                                o << Fmt_F(part ? z.imag() : z.real(), 9, 4);
                            }
                            o << "  ";
                        }
                        o << '\n';
                    }
                }
            }
        }
    }

    if (natoms > 0) {
        o << "\n====================================\n== Magnetic Structure Information ==\n"
             "====================================\n\n \n== Magnetic Asymmetric Unit Data ==\n \n\n";
        auto atom_line = [&](const LTCX_Atom_Lists::Magnetic_Atom_Type& a) {
            o << LTCX_Text::Fixed_Text("   Atom " + a.Label, 18) << a.Scatt_Symbol << F3(a.X, 10, 5)
              << Fmt_F(a.Biso, 10, 5) << Fmt_F(a.Occ, 10, 5) << '\n';
        };
        if (m.Num_Irreps != 0) {
            o << "  The Fourier coefficients are of the form: Sk(j) = 1/2 Sum(i){Ci* Basf(i,imat)} exp {-2pi i "
                 "Mphask(j)}\n"
                 "  Where Ci are coefficients given below, Basf are the basis functions given above -> Irrep# imat\n";
            for (int a = 0; a < natoms; ++a) {
                const auto& at = atoms.Atom[a];
                atom_line(at);
                for (int k = 0; k < at.N_Vk; ++k) {
                    const int r = at.Mag_Matrix[k];
                    // Mag_Matrix holds the representation number counted from 1. A number outside
                    // 1 to 4 would index past Num_Basis, so it gives no coefficients and an empty
                    // bracket.
                    const int n = r >= 1 && r <= 4 ? std::abs(m.Num_Basis[r - 1]) : 0;
                    o << "  Coef_BasF(" << Fmt_I(k + 1, 2) << ") = 1/2 {(";
                    for (int b = 0; b < n; ++b) o << Fmt_F(at.Basis_Coef[k][b], 11, 5);
                    o << ")}  exp { -2pi i " << Fmt_F(at.Mag_Phase[k], 9, 5) << "}  -> Irrep #" << Fmt_I(r, 4) << '\n';
                }
            }
        } else if (atoms.Field_Applied) {
            o << "  The magnetic structure is induced by an applied magnetic field of " << Fmt_F(atoms.Field_Strength, 8, 3)
              << " Tesla\n  The direction of the applied magnetic field is: [" << F3(atoms.Field_Direction, 8, 3)
              << " ] in crystal space\n";
            for (int a = 0; a < natoms; ++a) {
                atom_line(atoms.Atom[a]);
                // The six values are in the order of the heading: the three diagonal terms, then
                // 12, 13 and 23. The tensor rebuilt for the images below relies on the same order.
                o << "     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (";
                for (float v : atoms.Atom[a].Chi) o << Fmt_F(v, 10, 5);
                o << ")\n";
            }
        } else {
            o << "  The Fourier coefficients are of the form: Sk(j) = 1/2 { Rk(j) + i Ik(j) } exp {-2pi i Mphask(j)}\n"
                 "  They are written for each atom j as Sk( j)= 1/2 {(Rx Ry Rz)+i( Ix Iy Iz)} exp{-2pi i Mphask} -> "
                 "MagMatrix # imat\n"
                 "  In case of k=2H (H reciprocal lattice vector) Sk(j)= (Rx Ry Rz)\n";
            for (int a = 0; a < natoms; ++a) {
                const auto& at = atoms.Atom[a];
                atom_line(at);
                for (int k = 0; k < at.N_Vk; ++k) {
                    // When k and -k differ by a reciprocal lattice vector the coefficient is taken
                    // as real, so its imaginary part, the factor 1/2 and the phase are left out of
                    // the line.
                    if (LTCX_K_Vectors::K_Equiv_Minus_K(m.Kvec[k], m.Lattice_Type))
                        o << "     Sk(" << Fmt_I(k + 1, 2) << ") =  (" << F3(at.SkR[k], 11, 5) << ")  -> MagMatrix #"
                          << Fmt_I(at.Mag_Matrix[k], 4) << '\n';
                    else
                        o << "     Sk(" << Fmt_I(k + 1, 2) << ") = 1/2 {(" << F3(at.SkR[k], 11, 5) << ") + i ("
                          << F3(at.SkI[k], 11, 5) << ")}  exp { -2pi i " << Fmt_F(at.Mag_Phase[k], 9, 5)
                          << "}  -> MagMatrix #" << Fmt_I(at.Mag_Matrix[k], 4) << '\n';
                }
            }
        }

        o << "\n \n== List of all atoms and Fourier coefficients in the primitive cell ==\n \n\n";
        // The length of the field direction needs the cell. Without one, a structure with an
        // applied field is listed below through its Fourier coefficients instead.
        const bool induced = m.Num_Irreps == 0 && atoms.Field_Applied && cell;
        Vec3<float> h{};
        if (induced) {
            // The direction may have any length: it is measured in the cell's metric and scaled so
            // that h is as long as the field strength. With a length of 2 and a strength of 6, the
            // components are multiplied by 3. A zero direction gives a zero field instead of a
            // division by zero.
            const float len = LTCX_Math_3D::Veclength(cell->Cr_Orth_cel, atoms.Field_Direction);
            for (int i = 0; i < 3; ++i) h[i] = len > 0 ? atoms.Field_Strength * atoms.Field_Direction[i] / len : 0.0f;
        }
        // One image for each point of the site's orbit modulo the lattice
        // (the site snapped to the special position it lies near, as its
        // multiplicity counts it): the operators listed, their inverted
        // ones and their centrings make the group the stabiliser is found in.
        const int listed = std::min<int>(m.NumOps, int(m.SymOp.size()));
        // A centric structure may hold its inverted operators behind the listed ones, at k +
        // NumOps. They help to find the site symmetry below, but images are written for the listed
        // operators alone.
        const int stored = m.Centred == 2 ? std::min<int>(2 * listed, int(m.SymOp.size())) : listed;
        const std::string_view letter = LTCX_Text::Stripped(m.Lattice_Type);
        // Clamping keeps the span inside the array and at least one translation long, even if
        // Num_Lat was left at zero.
        const auto centring = std::span(m.Latt_trans).first(std::size_t(std::clamp(m.Num_Lat, 1, MagSymm_k_Type::Max_Lat)));
        // A one-letter lattice type gives its conventional centring, except that Z takes the
        // translations stored in the structure. If nothing comes of either, a single zero shift
        // keeps the operators themselves in the group.
        std::vector<Vec3<float>> shifts = letter.size() == 1 ? Conventional_Centring(letter[0]) : std::vector<Vec3<float>>{};
        if (letter == "Z") shifts.assign(centring.begin(), centring.end());
        if (shifts.empty()) shifts.push_back({0, 0, 0});
        std::vector<Symmetry_Operator_Type> group;
        // Maps a listed operator to its position in the group, so that its orbit point can be
        // looked up later; -1 means it has none yet.
        std::vector<int> in_group(std::size_t(std::max(listed, 0)), -1);
        for (const Vec3<float>& c : shifts)
            for (int k = 0; k < stored; ++k) {
                Symmetry_Operator_Type op = m.SymOp[std::size_t(k)];
                for (int i = 0; i < 3; ++i) op.Translation[i] += c[i];
                // An operator that is already present, for instance because a centring leads back
                // to it, is reused and not added twice.
                int at = Find_Operator(group, op);
                if (at < 0) {
                    at = int(group.size());
                    group.push_back(op);
                }
                // The first shift to reach a listed operator fixes its position; later shifts
                // leave it as it is.
                if (k < listed && in_group[std::size_t(k)] < 0) in_group[std::size_t(k)] = at;
            }
        Site_Orbit_Rule rule;
        rule.lattice = letter.empty() ? std::string_view("P") : letter;
        rule.centring = centring;
        std::vector<Vec3<float>> orbit(std::max<std::size_t>(group.size(), 1));
        // Gives, for an operator of the group, the number of the orbit point it takes the site to.
        // Two operators with the same number produce the same atom.
        std::vector<int> point_of(group.size());
        std::vector<char> written;
        for (int a = 0; a < natoms; ++a) {
            const auto& at = atoms.Atom[a];
            // Positions are brought into the cell for induced moments alone. With a propagation
            // vector a lattice translation changes the phase of the moment, so the images are
            // printed where the operators put them.
            const Vec3<float> x = induced ? LTCX_Math_General::Modulo_Lat(at.X) : at.X;
            int points = 0;
            if (!group.empty()) Site_Orbit(x, group, rule, points, orbit, {}, point_of);
            written.assign(std::size_t(points), 0);
            const std::string prefix = " =>  Atom " + LTCX_Text::Fixed_Text(at.Label, 10) + "(";
            for (int d = 0; d < listed; ++d) {
                // The first listed operator to reach a point writes the atom and later ones are
                // skipped. An atom at the origin under x,y,z and -x,-y,-z is thus written once.
                // The printed number remains that of the operator, so numbers can have gaps. An
                // operator without a valid point is written regardless.
                const int p = in_group[std::size_t(d)] >= 0 ? point_of[std::size_t(in_group[std::size_t(d)])] : -1;
                if (p >= 0 && p < points) {
                    if (written[std::size_t(p)]) continue;
                    written[std::size_t(p)] = 1;
                }
                Vec3<float> xp = ApplySO(m.SymOp[d], x);
                if (induced) xp = LTCX_Math_General::Modulo_Lat(xp);
                const auto& R = m.SymOp[d].Rotation;
                if (m.Num_Irreps != 0) {
                    o << prefix << Fmt_I(d + 1, 2) << ") :" << F3(xp, 9, 5) << '\n';
                    for (int f = 0; f < at.N_Vk; ++f) {
                        const int r = at.Mag_Matrix[f];
                        // The position line is already out; a term is dropped if its
                        // representation does not exist or the operator lies beyond the 48 with
                        // stored basis functions.
                        if (r < 1 || r > m.Num_Irreps || d >= MagSymm_k_Type::Max_Ops) continue;
                        Cvec s{};
                        for (int b = 0; b < std::abs(m.Num_Basis[r - 1]); ++b) {
                            const int ic = m.Icomp[b][r - 1];
                            // The indicator turns a stored real number into a real or an imaginary
                            // coefficient: 0.8 stays 0.8 for indicator 0 and becomes 0.8i for 1.
                            const std::complex<float> c = at.Basis_Coef[f][b] * std::complex<float>(float(1 - ic), float(ic));
                            for (int i = 0; i < 3; ++i) s[i] += c * mm.basf(i, b, d, r - 1);
                        }
                        // The minus sign follows the exp {-2pi i Mphask} of the printed formula.
                        const auto e = Cexp(-double(at.Mag_Phase[f]));
                        for (auto& v : s) v *= e;
                        o << Coef_Line(f + 1, s, 11) << '\n';
                    }
                } else if (induced) {
                    const auto& c = at.Chi;
                    const float C[3][3] = {{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}};
                    // The tensor of the image is R C R^T. For the fourfold rotation -y,x,z this
                    // exchanges Chi11 and Chi22 and reverses the sign of Chi12.
                    float L[3][3] = {};
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j)
                            for (int p = 0; p < 3; ++p)
                                for (int q = 0; q < 3; ++q) L[i][j] += float(R[i][p]) * C[p][q] * float(R[j][q]);
                    Vec3<float> mom{};
                    // The field is the same for all images while the tensor turns with the
                    // operator, so equivalent atoms can carry different moments.
                    for (int i = 0; i < 3; ++i) mom[i] = L[i][0] * h[0] + L[i][1] * h[1] + L[i][2] * h[2];
                    o << prefix << Fmt_I(d + 1, 2) << ") :" << F3(xp, 11, 5) << "   Induced moment: [" << F3(mom, 11, 5)
                      << " ]\n             Local Susceptibility Tensor: \n";
                    for (const auto& row : L)
                        o << std::string(28, ' ') << Fmt_F(row[0], 14, 5) << Fmt_F(row[1], 14, 5) << Fmt_F(row[2], 14, 5)
                          << '\n';
                } else {
                    o << prefix << Fmt_I(d + 1, 2) << ") :" << F3(xp, 8, 5) << '\n';
                    for (int j = 0; j < at.N_Vk; ++j) {
                        const int im = at.Mag_Matrix[j];
                        // The matrix number counts from 1, so a sum equal to the list's size still
                        // addresses its last element. Numbers outside the operators held are
                        // passed over without a coefficient line.
                        if (im < 1 || im > m.Num_Mag_Ops || std::size_t(d) * nmag + im > m.MSymOp.size()) continue;
                        const auto& mo = msym(d, im - 1);
                        Cvec sk{};
                        for (int i = 0; i < 3; ++i) sk[i] = {at.SkR[j][i], at.SkI[j][i]};
                        Cvec s{};
                        for (int i = 0; i < 3; ++i)
                            for (int k = 0; k < 3; ++k) s[i] += float(mo.Rotation[i][k]) * sk[k];
                        // The operator's phase adds and the atom's phase subtracts: 0.5 and 0.25
                        // leave a quarter turn, which multiplies the rotated coefficient by i.
                        const auto e = Cexp(double(mo.Phase)) * Cexp(-double(at.Mag_Phase[j]));
                        for (auto& v : s) v *= e;
                        o << Coef_Line(j + 1, s, 10) << '\n';
                    }
                }
            }
            o << "  \n";
        }
    }

    if (domains) {
        o << " => Magnetic S-Domains are present\n";
        if (domains->Chirality)
            o << "    Chirality domains are also present                     Chir-1      Chir-2\n";
        for (int n = 0; n < domains->Num_Domains; ++n) {
            o << "      Matrix of Magnetic Domain #:" << Fmt_I(n + 1, 2);
            // A chirality domain has two populations, one per column of the heading above;
            // otherwise the second one is not used.
            if (domains->Chirality)
                o << " -> Populations: " << Fmt_F(domains->Population[n][0], 12, 4) << Fmt_F(domains->Population[n][1], 12, 4);
            else
                o << " -> Population: " << Fmt_F(domains->Population[n][0], 12, 4);
            o << '\n';
            for (const auto& row : domains->Domain_Rot[n])
                o << std::string(20, ' ') << Fmt_I(row[0], 4) << Fmt_I(row[1], 4) << Fmt_I(row[2], 4) << '\n';
        }
    }
}

}  // namespace LTCX_Magnetic_Symmetry
