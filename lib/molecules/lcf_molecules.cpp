// MOLE/MOLEX blocks of an LCF phase, the molecular front door and the
// molecular-crystal LCF writers.
#include "molecules/lcf_molecules.hpp"

#include "formats/lcf_reader.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "crystal/geometry_primitives.hpp"
#include "formats/structure_files_common.hpp"
#include "math/fixed_format.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;
using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Molecules::Molecule_Type;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

using Lines = std::span<const std::string>;

bool Holds_Mole(std::string_view line) {
    const std::string_view s = Strip(line);
    if (s.empty() || s[0] == '!') return false;
    for (std::size_t i = 0; i + 4 <= s.size(); ++i)
        if (Starts_No_Case(s.substr(i), "MOLE")) return true;
    return false;
}

// An XYZ_FRAME line: the axis point, the plane point and the origin point
// (cell fractions) give the molecule's centre and orientation. False when
// the line does not hold three points that span a frame.
bool Apply_Frame(std::string_view line, const Molecular_Crystal_Type& molcrys, Molecule_Type& molecule) {
    std::string_view text = Strip(line).substr(9);
    if (const std::size_t bang = text.find('!'); bang != std::string_view::npos) text = text.substr(0, bang);
    float v[9];
    int iv[9];
    if (Numbers(text, v, iv) != 9) return false;
    for (float x : v)
        if (!std::isfinite(x)) return false;
    const LTCX_Math::Vec3<float> axis{v[0], v[1], v[2]}, plane{v[3], v[4], v[5]}, origin{v[6], v[7], v[8]};
    float phi = 0.0f, theta = 0.0f, chi = 0.0f;
    LTCX_Math::Mat3<float> frame{};
    LTCX_Distances_Angles::Init_Err_Geometry();
    const bool ok = LTCX_Distances_Angles::Get_Frame_Euler_Angles(
        {axis, plane, origin}, molcrys.Crystal_Cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
    if (!ok || LTCX_Distances_Angles::ERR_Geometry || !std::isfinite(phi) || !std::isfinite(theta) ||
        !std::isfinite(chi))
        return false;
    molecule.Centre = origin;
    // The frame gives polar angles; a molecule oriented by Euler angles
    // gets the Euler angles of the same rotation (alp = phi - 90,
    // gam = chi + 90), so its matrix is the frame whatever its angle type.
    if (Starts_No_Case(molecule.Rotation_Type, "E"))
        molecule.Orientation = {phi - 90.0f, theta, chi + 90.0f};
    else
        molecule.Orientation = {phi, theta, chi};
    LTCX_Molecules::Get_Euler_Matrix(molecule.Rotation_Type, molecule.Orientation[0], molecule.Orientation[1],
                                     molecule.Orientation[2], molecule.Euler_Matrix);
    molecule.In_Crystal = true;
    molecule.Has_Euler_Matrix = true;
    return true;
}

}  // namespace

void Read_LCF_Molecules(Lines lines, int nlines, Molecular_Crystal_Type& molcrys, int iphase,
                        std::string_view file_name) {
    Init_Err_Files();
    Init_Warn_Files();
    int first = 0, last = 0;
    if (!LCF_Phase_Range(lines, nlines, iphase, file_name, first, last)) return;
    int count = 0;
    // Lines are looked at as the structure readers see them.
    const auto line = [&](int i) {
        const std::string_view l = lines[std::size_t(i - 1)];
        return l.substr(0, std::min(l.size(), Reader_Line_Length));
    };
    for (int i = first; i <= last; ++i) count += Holds_Mole(line(i));
    if (count == 0) return;
    molcrys.Molecules.assign(std::size_t(count), Molecule_Type{});
    molcrys.N_Mol = count;

    int cursor = first, read = 0;
    for (int k = 1; k <= count; ++k) {
        while (cursor <= last && !Holds_Mole(line(cursor))) ++cursor;
        if (cursor > last) break;
        const int start = cursor;
        Molecule_Type& molecule = molcrys.Molecules[std::size_t(k - 1)];
        LTCX_Molecules::Read_Molecule_Lines(lines.first(std::size_t(last)), cursor, last, molecule);
        if (LTCX_Molecules::ERR_Molec) {
            Report(Trimmed(LTCX_Molecules::ERR_Molec_Mess), file_name, start);
            molcrys.Molecules.resize(std::size_t(k - 1));
            molcrys.N_Mol = k - 1;
            return;
        }
        // Cursor on the molecule's last line: an XYZ_FRAME line before the
        // next molecule places this one.
        int i = cursor + 1;
        for (; i <= last; ++i) {
            const std::string_view s = Strip(line(i));
            if (Starts_No_Case(s, "XYZ_FRAME")) {
                if (!Apply_Frame(s, molcrys, molecule))
                    Warn_Files_Mess.push_back(
                        " XYZ_FRAME line skipped: three points (nine numbers) spanning a frame"
                        " were expected" +
                        Where(file_name, i));
                ++i;
                break;
            }
            if (Starts_No_Case(s, "MOLE")) break;
        }
        cursor = i;
        read = k;
    }
    // A line that only mentions MOLE (a title about "molecules") is counted
    // above but holds no block: the crystal gets the molecules there are,
    // not empty ones.
    molcrys.Molecules.resize(std::size_t(read));
    molcrys.N_Mol = read;
}

void Read_LCF_Molecules(const File_Lines_Type& file, Molecular_Crystal_Type& molcrys, int iphase) {
    Read_LCF_Molecules(file.line, file.nlines, molcrys, iphase, file.name);
}

void Readn_set_Xtal_Structure_Mol(std::string_view filename, Molecular_Crystal_Type& molcrys,
                                  std::string_view mode, int iphase, Job_Description_Type* job_info,
                                  File_Lines_Type* file_list, std::optional<char> cartesian_frame) {
    LTCX_Molecules::Init_Mol_Crys(molcrys);
    Init_Err_Files();
    Init_Warn_Files();
    if (job_info) *job_info = Job_Description_Type{};
    File_Lines_Type lines;
    if (!Reader_Lines(filename, file_list, lines)) return;
    Atom_List_Type atoms;
    Cell_Type& cell = molcrys.Crystal_Cell;
    Space_Group_Type& spg = molcrys.Crystal_SpG;
    const Structure_Reader reader = Reader_Of_Mode(mode);
    Read_Structure_Lines(lines, reader, cell, spg, atoms, {.iphase = iphase, .cartesian_frame = cartesian_frame, .job_info = job_info});
    // Molecules placed in a cell or group that failed would be reported as
    // a success by the molecule reader: they are read only after a good read.
    if (reader == Structure_Reader::LCF && !ERR_Files) Read_LCF_Molecules(lines, molcrys, iphase);
    if (ERR_Files) return;
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(atoms.N_Atoms, 0)), atoms.Atom.size());
    molcrys.N_Free = int(n);
    molcrys.Free_Atoms.assign(atoms.Atom.begin(), atoms.Atom.begin() + std::ptrdiff_t(n));
    if (cell.lengths[0] > 0.0f && cell.lengths[1] > 0.0f && cell.lengths[2] > 0.0f)
        for (Molecule_Type& molecule : molcrys.Molecules) molecule.In_Crystal = true;
}

namespace {

std::span<const Atom_Type> Free_Atoms_Of(const Molecular_Crystal_Type& molcrys) {
    const std::size_t n =
        std::min<std::size_t>(std::size_t(std::max(molcrys.N_Free, 0)), molcrys.Free_Atoms.size());
    return {molcrys.Free_Atoms.data(), n};
}

const char* Column_Header(std::string_view coordinates) {
    const char c = coordinates.empty() ? ' ' : Upper(coordinates[0]);
    switch (c) {
        case 'C':
            return "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
        case 'F':
            return "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
        case 'S':
            return "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
        case 'Z':
            return "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
        default:
            return "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
    }
}

template <std::size_t N>
std::string Row(const float* values, int width, int decimals) {
    std::string s;
    for (std::size_t k = 0; k < N; ++k) s += Fmt_F(values[k], width, decimals);
    return s;
}

void Write_Molex(std::ostream& out, const Molecule_Type& m) {
    // Blank types would leave the line one word short of what the reader
    // needs; polar angles and no tensor are what blank means.
    const std::string rotation = Trimmed(m.Rotation_Type).empty() ? "P" : Fixed_Text(m.Rotation_Type, 1);
    const std::string thermal = Trimmed(m.Thermal_Type).empty() ? "NON" : Fixed_Text(m.Thermal_Type, 3);
    out << "\nMOLEX  " << Fmt_I(m.N_Atoms, 3) << "  " << Trimmed(m.Molecule_Name) << "  "
        << Fixed_Text(m.Coordinates_Type, 1) << '\n';
    out << "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal\n";
    out << Row<3>(m.Centre.data(), 11, 5) << Row<3>(m.Orientation.data(), 11, 5) << Fmt_X(6) << rotation
        << Fmt_X(10) << thermal << '\n';
    out << Row<3>(m.Centre_Codes.data(), 10, 2) << Row<3>(m.Orientation_Codes.data(), 10, 2) << "  "
        << " ! Refinemencodes\n";
    // The tensors the thermal type announces: the reader takes the lines
    // after the codes as these, so leaving them out would misread the atoms.
    if (thermal[0] == 'T')
        out << Row<6>(m.T_Tensor.data(), 11, 5) << "  ! T tensor\n"
            << Row<6>(m.T_Codes.data(), 10, 2) << '\n';
    if (thermal[1] == 'L')
        out << Row<6>(m.L_Tensor.data(), 11, 5) << "  ! L tensor\n"
            << Row<6>(m.L_Codes.data(), 10, 2) << '\n';
    if (thermal[2] == 'S') {
        for (int i = 0; i < 3; ++i) out << Row<3>(m.S_Tensor[i].data(), 11, 5);
        out << "  ! S tensor\n";
        for (int i = 0; i < 3; ++i) out << Row<3>(m.S_Codes[i].data(), 10, 2);
        out << '\n';
    }
    out << Column_Header(m.Coordinates_Type) << '\n';
    const std::size_t n = std::size_t(std::max(m.N_Atoms, 0));
    const bool sized = m.Atom_Label.size() >= n && m.Atom_Species.size() >= n && m.Atom_Coords.size() >= n &&
                       m.Atom_Connect.size() >= n && m.Atom_Biso.size() >= n && m.Atom_Occ.size() >= n;
    if (!sized) return;
    for (std::size_t a = 0; a < n; ++a) {
        out << Fixed_Text(m.Atom_Label[a], 20) << "  " << Fixed_Text(m.Atom_Species[a], 4)
            << Row<3>(m.Atom_Coords[a].data(), 12, 5);
        for (int k = 0; k < 3; ++k) out << Fmt_I(m.Atom_Connect[a][k], 4);
        out << Fmt_F(m.Atom_Biso[a], 12, 5) << Fmt_F(m.Atom_Occ[a], 12, 5) << '\n';
    }
}

}  // namespace

void Write_LCF_Molecule_Atoms(const Molecular_Crystal_Type& molcrys, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    Write_LCF_Atom_Block(os, Free_Atoms_Of(molcrys), nullptr, false);
    const std::size_t n =
        std::min<std::size_t>(std::size_t(std::max(molcrys.N_Mol, 0)), molcrys.Molecules.size());
    for (std::size_t k = 0; k < n; ++k) Write_Molex(os, molcrys.Molecules[k]);
}

void Write_LCF_Molcrys(std::ostream& out, const Molecular_Crystal_Type& molcrys,
                       std::optional<std::string_view> title) {
    Write_LCF_Header(out, molcrys.Crystal_Cell, molcrys.Crystal_SpG, title);
    Write_LCF_Molecule_Atoms(molcrys, &out);
}

void Write_LCF_Atoms_Conf(const Molecular_Crystal_Type& molcrys, std::ostream* out) {
    Write_LCF_Atom_Block(out ? *out : std::cout, Free_Atoms_Of(molcrys), &molcrys.Crystal_Cell);
}

}  // namespace LTCX_Structure_Files
