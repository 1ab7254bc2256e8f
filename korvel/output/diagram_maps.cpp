// The size and strain diagrams as density maps: the closed surface of a
// direction grid sampled on a cube of voxels, in a dummy cubic cell of 5 A
// with one dummy atom, written as the suite's binary map (.bin), a VTK
// structured grid (.vts) and a grid file (.ggrid).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "crystal/atom_list_io.hpp"
#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/grid_export.hpp"
#include "math/fixed_text.hpp"
#include "math/point_sets.hpp"
#include "output/microstructure_files.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "symmetry/binary_record.hpp"

namespace Korvel {

namespace {

constexpr float Inside = 20.0f;
constexpr float Deg_Per_Rad = 57.29578f;

// Little-endian 4-byte integers and reals, as the binary map readers take them.
void Put(std::string& b, std::int32_t v) {
    unsigned char c[4];
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) c[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFFu);
    b.append(reinterpret_cast<const char*>(c), 4);
}
void Put(std::string& b, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    Put(b, std::int32_t(u));
}

}  // namespace

std::vector<float> Diagram_Voxels(std::span<const float> grid) {
    constexpr int n = Map_Points;
    std::vector<float> vox(std::size_t(n) * n * n, 0.0f);
    if (grid.size() < std::size_t(Dir_Cells)) return vox;
    const float step = 2.0f / float(n - 1);
    // A voxel below the equatorial plane takes the value of its mirror
    // image above it: only the upper half (z >= 0) is computed. The azimuth
    // is the same along a column of voxels: it is taken once per column.
    const int half = n / 2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = float(i) * step - 1.0f, y = float(j) * step - 1.0f;
            float r, th, ph;
            LTCX_Math_3D::Get_Spheric_Coord_Sp({x, y, 1.0f}, r, th, ph, "D");
            if (ph < 0.0f) ph += 360.0f;
            const std::size_t col = std::size_t(std::min(int(std::lround(ph)), Dir_Phi - 1)) * Dir_Theta;
            for (int k = half; k < n; ++k) {
                const float z = float(k) * step - 1.0f;
                // The polar angle as the spherical coordinates give it
                // (z >= 0 here, so it is at most 90 degrees).
                r = std::sqrt(x * x + y * y + z * z);
                th = r > 0.0f ? std::acos(std::min(z / r, 1.0f)) * Deg_Per_Rad : 0.0f;
                // On the axis the azimuth is 0, as the direction grid has it.
                const std::size_t c = (x == 0.0f && y == 0.0f) ? 0 : col;
                const int it = std::min(int(std::lround(th)), Dir_Theta - 1);
                const float value = r <= grid[std::size_t(it) + c] ? Inside : 0.0f;
                vox[std::size_t(i + n * (j + n * k))] = value;
                vox[std::size_t(i + n * (j + n * (n - 1 - k)))] = value;
            }
        }
    return vox;
}

void WRITE_DIAGRAM_MAPS(Job_State& job, int phase, std::span<const float> grid, std::string_view base_in,
                        std::string_view kind) {
    constexpr int n = Map_Points;
    const std::string base(LTCX_Text::Trimmed(base_in));
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cell, 'A');
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Atom_Lists::Allocate_Atom_List(1, atoms);
    if (atoms.Atom.empty()) return;
    atoms.Atom[0].Label = "Fedum";
    atoms.Atom[0].Chem_Symbol = "Fe";
    atoms.Atom[0].Scatt_Symbol = "Fe";
    const std::string title = LTCX_Text::Fixed_Text(kind == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram", 80);
    const std::vector<float> vox = Diagram_Voxels(grid);

    std::ostringstream head;
    head << title << "04.06";
    LTCX_Crystal_Metrics::Write_Bin_Crystal_Cell(cell, head);
    LTCX_Crystallographic_Symmetry::Write_Bin_SpaceGroup(job.crystal.phase[std::size_t(phase - 1)].SpG, head);
    LTCX_Atom_Lists::Write_Bin_Atom_List(atoms, head);
    std::string b = head.str();
    b.reserve(b.size() + 1000 + vox.size() * 4);
    b.append(600, ' ');
    for (int i = 0; i < 9; ++i) Put(b, std::int32_t(0));
    Put(b, std::int32_t(0));
    for (float v : {2.0f, 2.0f, 0.0f}) Put(b, v);
    Put(b, 0.0f), Put(b, 0.0f), Put(b, std::int32_t(1));
    for (float v : {0.0f, 1.0f, 2.0f}) Put(b, v);
    Put(b, std::int32_t(0));
    for (int i = 0; i < 3; ++i) Put(b, std::int32_t(n));
    Put(b, 0.0f), Put(b, Inside);
    for (int i = 0; i < 3; ++i) Put(b, 0.0f), Put(b, 1.0f);
    for (int i = 0; i < 3; ++i) Put(b, 1.0f / 60.0f);
    Put(b, 5.0f), Put(b, 0.0f);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) Put(b, vox[std::size_t(i + n * (j + n * k))]);
    Write_Run_Output(job, base + ".bin", b);

    const LTCX_Grid_Export::Grid_3D<float> g{vox, n, n, n};
    LTCX_Grid_Export::Write_VTS_File(g, cell, {}, base);
    if (LTCX_Grid_Export::ERR_Grid_Export) FILE_NOT_WRITTEN(job, LTCX_Grid_Export::ERR_Grid_Export_Mess);
    LTCX_Grid_Export::Write_Grid_File(g, cell, LTCX_Text::Fixed_Text(job.kvc.Title, 150), base, "G");
    if (LTCX_Grid_Export::ERR_Grid_Export) FILE_NOT_WRITTEN(job, LTCX_Grid_Export::ERR_Grid_Export_Mess);
}

}  // namespace Korvel
