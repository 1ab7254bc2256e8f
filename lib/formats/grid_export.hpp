// Grids and structures for outside viewers and the suite's own tools: a VTK
// XML structured grid (.vts, appended raw data), a PDB file of every atom's
// orbit (.pdb), and the binary grid files (.pgrid, .ggrid) with their
// 152-byte header. The extension is appended to the name given.
//
// Every file is written under a temporary name and put in place only when
// complete. ERR_Grid_Export is cleared on entry and set, with its message,
// when a file cannot be opened or written.
#pragma once

#include <span>
#include <string_view>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "math/error_state.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Grid_Export {

LTCX_MODULE_ERR_STATE_N(ERR_Grid_Export, ERR_Grid_Export_Mess, Init_Err_Grid_Export, 132)

// A density grid: values[i + nx * (j + ny * k)], the first index fastest.
// A negative extent counts as 0.
template <class Real>
struct Grid_3D {
    std::span<const Real> values;
    int nx = 0, ny = 0, nz = 0;
};

// The fractional box a grid spans, each axis from its lower to its upper
// limit; the whole cell by default.
struct Grid_Box {
    float x_from = 0, x_to = 1, y_from = 0, y_to = 1, z_from = 0, z_to = 1;
};

// Points at x = from + (i - 1)(to - from)/n along each axis (the upper limit
// itself is not a point), in Cartesian coordinates, and the values.
void Write_VTS_File(const Grid_3D<float>& grid, const LTCX_Crystal_Metrics::Cell_Type& cell, const Grid_Box& box,
                    std::string_view filename);

// Title, CRYST1, ORIGX, SCALE and one ATOM record per point of each orbit.
void Write_PDB_File(const LTCX_Crystal_Metrics::Cell_Type& cell,
                    const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg,
                    const LTCX_Atom_Lists::Atom_List_Type& atoms, std::string_view filename);

// code "P"/"p": .pgrid (kind 1), anything else .ggrid (kind 0).
void Write_Grid_File(const Grid_3D<float>& grid, const LTCX_Crystal_Metrics::Cell_Type& cell,
                     std::string_view title, std::string_view filename, std::string_view code);
void Write_Grid_File_dp(const Grid_3D<double>& grid, const LTCX_Crystal_Metrics::Cell_Type& cell,
                        std::string_view title, std::string_view filename, std::string_view code);

}  // namespace LTCX_Grid_Export
