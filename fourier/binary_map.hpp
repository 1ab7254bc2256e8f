// The binary map file (.bin): one computed map with everything needed to
// draw it, as the Fourier program writes it and its viewer reads it. Writer
// and reader of the one layout live here.
//
// A byte stream, no record markers, little-endian (int 32-bit, real IEEE
// single, char(n) blank-padded), fields in this order:
//   title(80), release(5), cell record, space-group record, atom-list record,
//   input name(150), binary name(150), reflection name(150), atom name(150),
//   9 column numbers, list state, dmin, dmax, angle limit, F000, scale, kind,
//   smin, smax, sigma factor, peaks found, Nx Ny Nz, minimum, maximum,
//   x limits(2), y limits(2), z limits(2), steps(3), average, sigma,
//   the Nx*Ny*Nz densities (x fastest), and, only when peaks were found, the
//   atoms-and-peaks list as an atom-list record.
// Without peaks the file holds 85 + the three records + 744 + 4 Nx Ny Nz bytes.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Fourier {

struct Fourier_Job_Type;

// Everything of the file but the densities and the atoms-and-peaks list.
struct Binary_Map_Header {
    std::string title, release;
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    std::string input_name, binary_name, refl_name, atom_name;  // without trailing blanks
    std::array<int, 9> columns{};
    int list_state = 0;
    float dmin = 0.0f, dmax = 0.0f, angle_limit = 0.0f, f000 = 0.0f, scale = 0.0f;
    int kind = 0;
    float smin = 0.0f, smax = 0.0f, sigma_factor = 0.0f;
    int npeaks = 0;
    LTCX_Math::Vec3<int> ngrid{};
    float rho_min = 0.0f, rho_max = 0.0f;
    std::array<std::array<float, 2>, 3> limits{};
    LTCX_Math::Vec3<float> steps{};
    float average = 0.0f, sigma = 0.0f;
};

// The bytes after the three library records and before the densities.
inline constexpr int Binary_Map_Fixed_Tail = 744;

// Writes the whole file to the stream; merged is written only when
// header.npeaks > 0. False when the stream failed or a record was refused.
bool Write_Binary_Map_Stream(std::ostream& out, const Binary_Map_Header& header, std::span<const float> rho,
                             const LTCX_Atom_Lists::Atom_List_Type* merged);

// Reads a whole file. False with a message when the stream ends inside a
// field, a record is refused, or a count (grid, peaks) is impossible or
// larger than the rest of the stream can hold.
bool Read_Binary_Map(std::istream& in, Binary_Map_Header& header, std::vector<float>& rho,
                     LTCX_Atom_Lists::Atom_List_Type& merged, std::string& message);

// The header of a job's run.
Binary_Map_Header Binary_Map_Header_Of(const Fourier_Job_Type& job);

}  // namespace Fourier
