/*
 * Writes a density grid as a VTK .vts file or a binary .pgrid/.ggrid file, and the symmetry orbits
 * of an atom list as a .pdb file. Each writer clears the module's error, opens an output object,
 * fills that object's stream and ends with Commit; a failure sets the error and ends the writer.
 * The grid writers check the number of values before the output is opened. Binary data pass
 * through one byte vector: the Put_ helpers append to it and Flush empties it in blocks, so it
 * must be flushed by force before closing text or Commit follows.
 */
#include "formats/grid_export.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "math/files.hpp"
#include "math/math_general.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/norms.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Grid_Export {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Vec3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// Little-endian bytes into a buffer, whatever the host order.
void Put32(std::vector<char>& b, std::uint32_t u) {
    // On a big-endian host the bytes are swapped first, so that the plain copy below puts the low
    // byte first: 0x11223344 becomes 0x44332211 and is stored as 44 33 22 11.
    if constexpr (std::endian::native != std::endian::little)
        u = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
    const std::size_t at = b.size();
    b.resize(at + 4);
    std::memcpy(b.data() + at, &u, 4);
}
void Put_I(std::vector<char>& b, std::int32_t v) { Put32(b, std::uint32_t(v)); }
void Put_R(std::vector<char>& b, float v) { Put32(b, std::bit_cast<std::uint32_t>(v)); }
// Low half first, then the high half, which with Put32 makes eight little-endian bytes: 1.0 is
// 0x3FF0000000000000 and goes out as 00 00 00 00 00 00 F0 3F.
void Put_D(std::vector<char>& b, double v) {
    const std::uint64_t u = std::bit_cast<std::uint64_t>(v);
    Put32(b, std::uint32_t(u & 0xffffffffu));
    Put32(b, std::uint32_t(u >> 32));
}

template <class Real>
bool Extents(const Grid_3D<Real>& g, long long& nx, long long& ny, long long& nz, const std::string& name) {
    nx = std::max(g.nx, 0), ny = std::max(g.ny, 0), nz = std::max(g.nz, 0);
    // Only a shortage is an error; surplus values are accepted and left unwritten. Extents 2, 3
    // and 4 need 24 values. The writers' loops index the span without a check of their own and
    // rely on this one.
    if ((long long)g.values.size() < nx * ny * nz)
        return LTCX_Error::Set_Error(ERR_Grid_Export, ERR_Grid_Export_Mess,
                                     "The grid holds fewer values than its extents: " + name);
    return true;
}

// Right-justifies t in w characters: "Fe" in 5 gives three blanks and "Fe". A longer text keeps
// its first w characters, so a fixed column never widens.
std::string Right(std::string_view t, std::size_t w) {
    if (t.size() >= w) return std::string(t.substr(0, w));
    return std::string(w - t.size(), ' ') + std::string(t);
}

// Opens through a temporary; false (error set) when it cannot be opened.
bool Open(LTCX_Files::Output_File& out, const std::string& name) {
    if (out) return true;
    (void)name;
    return LTCX_Error::Set_Error(ERR_Grid_Export, ERR_Grid_Export_Mess, "Error opening the file: " + out.Path_And_Reason());
}

bool Commit(LTCX_Files::Output_File& out, const std::string& name) {
    // The writers do not test the stream while they fill it, so this is the one place where a
    // failed write is reported.
    if (out.Commit()) return true;
    (void)name;
    return LTCX_Error::Set_Error(ERR_Grid_Export, ERR_Grid_Export_Mess, "Error writing the file: " + out.Path_And_Reason());
}

// Blocks of this many bytes go to the stream at once.
constexpr std::size_t Block_Bytes = 1 << 18;

// Without force, a buffer below Block_Bytes is left to grow; with force the remainder goes out,
// and an empty buffer writes nothing. clear() keeps the capacity, so the caller's reserve serves
// for the whole file.
void Flush(std::ostream& s, std::vector<char>& b, bool force) {
    if (b.size() >= Block_Bytes || (force && !b.empty())) {
        s.write(b.data(), std::streamsize(b.size()));
        b.clear();
    }
}

template <class Real>
void Grid_File(const Grid_3D<Real>& grid, const Cell_Type& cell, std::string_view title, std::string_view filename,
               std::string_view code) {
    Init_Err_Grid_Export();
    const bool p = code == "P" || code == "p";
    const std::string name = std::string(Trimmed(filename)) + (p ? ".pgrid" : ".ggrid");
    long long nx, ny, nz;
    if (!Extents(grid, nx, ny, nz, name)) return;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (!Open(out, name)) return;
    std::vector<char> b;
    // The spare bytes take the value that crosses the limit: the size is tested after every value,
    // so the buffer never holds more than Block_Bytes + 7 bytes and is not reallocated.
    b.reserve(Block_Bytes + 16);
    // The header adds up to 152 bytes: four integers (16), the title with its line end (80), eight
    // integers (32) and six floats (24). It is the same for float and double grids; only the
    // values after it differ in width.
    for (int v : {3, 0, 0, 0}) Put_I(b, v);
    const std::string t = Fixed_Text(title, 79) + "\n";
    b.insert(b.end(), t.begin(), t.end());
    for (int v : {p ? 1 : 0, 0, 1, 3, int(nx), int(ny), int(nz), int(nx * ny * nz)}) Put_I(b, v);
    for (int k = 0; k < 3; ++k) Put_R(b, cell.lengths[k]);
    for (int k = 0; k < 3; ++k) Put_R(b, cell.angles[k]);
    const long long n = nx * ny * nz;
    for (long long i = 0; i < n; ++i) {
        if constexpr (sizeof(Real) == 8)
            Put_D(b, grid.values[std::size_t(i)]);
        else
            Put_R(b, grid.values[std::size_t(i)]);
        Flush(out.Stream(), b, false);
    }
    Flush(out.Stream(), b, true);
    Commit(out, name);
}

}  // namespace

void Write_VTS_File(const Grid_3D<float>& grid, const Cell_Type& cell, const Grid_Box& box,
                    std::string_view filename) {
    // The names bind by position, so they depend on the order of the fields in Grid_Box:
    // exchanging two fields there would exchange limits here and still compile.
    const auto [x_from, x_to, y_from, y_to, z_from, z_to] = box;
    Init_Err_Grid_Export();
    const std::string name = std::string(Trimmed(filename)) + ".vts";
    long long nx, ny, nz;
    if (!Extents(grid, nx, ny, nz, name)) return;
    // A point takes 12 bytes (three floats). The largest grid accepted has 178956970 points, where
    // 12 * n + 4 is 2147483644; one point more gives 2147483656 and is refused.
    const long long n = nx * ny * nz;
    // The byte counts of the appended blocks are 32-bit integers.
    if (12 * n + 4 > 2147483647LL) {
        LTCX_Error::Set_Error(ERR_Grid_Export, ERR_Grid_Export_Mess, "Grid too large for a .vts file: " + name);
        return;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (!Open(out, name)) return;
    auto& s = out.Stream();
    const std::string ext = "0 " + std::to_string(nx - 1) + " 0 " + std::to_string(ny - 1) + " 0 " +
                            std::to_string(nz - 1);
    // The offsets must match the bytes written further down. The points block starts at 0 and
    // takes a 4-byte count and 12 * n bytes, so the density block starts at 12 * n + 4, which is
    // 12004 for 1000 points.
    s << "<?xml version=\"1.0\"?>\n"
      << "<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">\n"
      << "<StructuredGrid WholeExtent=\"" << ext << "\">\n"
      << "<Piece Extent=\"" << ext << "\">\n"
      << "<Points>\n"
      << "<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" format=\"appended\"/>\n"
      << "</Points>\n"
      << "<PointData scalars=\"density\">\n"
      << "<DataArray NumberOfComponents=\"1\" offset=\"" << 12 * n + 4
      << "\" type=\"Float32\" Name=\"density\" format=\"appended\"/>\n"
      << "</PointData>\n"
      << "</Piece>\n"
      << "</StructuredGrid>\n"
      << "<AppendedData encoding=\"raw\">\n";
    std::vector<char> b;
    b.reserve(Block_Bytes + 16);
    // VTK marks the start of raw appended data with an underscore and counts the offsets from the
    // byte after it.
    b.push_back('_');
    Put_I(b, std::int32_t(12 * n));
    // The step divides by the number of points, not by one less: four points over 0 to 1 lie at 0,
    // 0.25, 0.5 and 0.75. A zero extent gives step 0 instead of a division by zero.
    const float dx = nx > 0 ? (x_to - x_from) / float(nx) : 0.0f;
    const float dy = ny > 0 ? (y_to - y_from) / float(ny) : 0.0f;
    const float dz = nz > 0 ? (z_to - z_from) / float(nz) : 0.0f;
    const auto& m = cell.Cr_Orth_cel;
    for (long long k = 0; k < nz; ++k) {
        const float z = z_from + float(k) * dz;
        for (long long j = 0; j < ny; ++j) {
            const float y = y_from + float(j) * dy;
            for (long long i = 0; i < nx; ++i) {
                const float x = x_from + float(i) * dx;
                // The points are written with x fastest, the order in which the values are stored;
                // the two blocks are matched by position alone.
                for (int r = 0; r < 3; ++r) Put_R(b, m[r][0] * x + m[r][1] * y + m[r][2] * z);
            }
            Flush(s, b, false);
        }
    }
    Put_I(b, std::int32_t(4 * n));
    for (long long i = 0; i < n; ++i) {
        Put_R(b, grid.values[std::size_t(i)]);
        // Tested once in 65536 values, which are 262144 bytes, just Block_Bytes. The buffer may
        // still hold the tail of the points and then grows past its reserve.
        if ((i & 0xffff) == 0xffff) Flush(s, b, false);
    }
    // The closing tags go straight to the stream, so without this forced flush they would land in
    // front of the last values.
    Flush(s, b, true);
    s << "\n</AppendedData>\n</VTKFile>\n";
    Commit(out, name);
}

void Write_PDB_File(const Cell_Type& cell, const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg,
                    const LTCX_Atom_Lists::Atom_List_Type& atoms, std::string_view filename) {
    Init_Err_Grid_Export();
    const std::string name = std::string(Trimmed(filename)) + ".pdb";
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (!Open(out, name)) return;
    auto& s = out.Stream();
    s << "TITLE     pdb (protein data bank) file generated by LATTICORE\n";
    // The widths are the fixed columns of the PDB record: lengths in 7 to 33, angles in 34 to 54,
    // the symbol in 56 to 66 and the multiplicity in 67 to 70.
    s << "CRYST1";
    for (int k = 0; k < 3; ++k) s << Fmt_F(cell.lengths[k], 9, 3);
    for (int k = 0; k < 3; ++k) s << Fmt_F(cell.angles[k], 7, 2);
    s << " " << Fixed_Text(Trimmed(spg.HM_Symbol), 11) << Fmt_I(spg.Multiplicity, 4) << "\n";
    s << "ORIGX1      1.000000  0.000000  0.000000        0.00000\n"
      << "ORIGX2      0.000000  1.000000  0.000000        0.00000\n"
      << "ORIGX3      0.000000  0.000000  1.000000        0.00000\n";
    for (int r = 0; r < 3; ++r) {
        s << "SCALE" << r + 1 << "    ";
        for (int c = 0; c < 3; ++c) s << Fmt_F(cell.Orth_Cr_cel[r][c], 10, 6);
        s << "     " << Fmt_F(0.0f, 10, 5) << "\n";
    }
    // The orbit routine merges images modulo the lattice, so a point just
    // below 1 and one just above 0 are one site; images closer than 1e-3
    // are one too (a site written to four decimals near a special
    // position), the tolerance its multiplicity is counted with.
    const LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
    std::vector<Vec3<float>> orbit(std::size_t(std::max(spg.Multiplicity, 1)));
    // The stated count is limited to the atoms really held, and a negative count gives none.
    const int n = std::max(0, std::min<int>(atoms.N_Atoms, int(atoms.Atom.size())));
    int serial = 0;
    for (int a = 0; a < n; ++a) {
        const auto& atom = atoms.Atom[std::size_t(a)];
        int mult = 0;
        LTCX_Crystallographic_Symmetry::Get_Orbit(LTCX_Math_General::Modulo_Lat(atom.X), spg, mult, orbit);
        // Only the first mult entries belong to this atom; those behind them may be left from an
        // earlier one. serial runs on over all atoms, so orbits of 4 and 8 points are numbered 1
        // to 12.
        for (int k = 0; k < mult; ++k) {
            const Vec3<float>& f = orbit[std::size_t(k)];
            const auto& m = cell.Cr_Orth_cel;
            s << "ATOM  " << Fmt_I(++serial, 5) << Right(Trimmed(atom.Chem_Symbol), 5) << std::string(14, ' ');
            for (int r = 0; r < 3; ++r) s << Fmt_F(m[r][0] * f[0] + m[r][1] * f[1] + m[r][2] * f[2], 8, 3);
            // Occupancy 1.00 and B 0.00 are constants; the atom's own values are not written. The
            // ten blanks bring the symbol to columns 77 and 78.
            s << Fmt_F(1.0f, 6, 2) << Fmt_F(0.0f, 6, 2) << std::string(10, ' ') << Fixed_Text(atom.Chem_Symbol, 2)
              << "\n";
        }
    }
    Commit(out, name);
}

void Write_Grid_File(const Grid_3D<float>& grid, const Cell_Type& cell, std::string_view title,
                     std::string_view filename, std::string_view code) {
    Grid_File(grid, cell, title, filename, code);
}

void Write_Grid_File_dp(const Grid_3D<double>& grid, const Cell_Type& cell, std::string_view title,
                        std::string_view filename, std::string_view code) {
    Grid_File(grid, cell, title, filename, code);
}

}  // namespace LTCX_Grid_Export
