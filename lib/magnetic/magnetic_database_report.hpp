// Reports of one group of the magnetic space-group database: the full report
// (BNS and OG descriptions, operators as Seitz symbols, lattice
// translations, Wyckoff positions, optionally in a non-standard setting), a
// free-format dump and a compact listing.
//
// The labels of the point operators follow Hex_Axes of the symbol routines,
// which these reports neither set nor test: the caller sets it for the group.
// A number outside 1..1651, a database not read, or a singular change of
// setting is reported through ERR_MagDB and nothing is written.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "math/matrix.hpp"

namespace LTCX_Magnetic_Database {

// Lun absent (nullptr): standard output, and the lattice translations and
// positions are listed several to a line. Trans_Mat and Orig_Shift together
// give a change of setting (Direct, default true: the direct transformation;
// false: its inverse); Setting ("BNS" or "OG", any case) chooses the
// description of a type-4 group. A report ending on an open line leaves it
// open for the caller's next write.
void write_magnetic_data(int Num, std::ostream* Lun = nullptr,
                         const std::optional<LTCX_Math::Mat3<float>>& Trans_Mat = std::nullopt,
                         const std::optional<LTCX_Math::Vec3<float>>& Orig_Shift = std::nullopt,
                         std::optional<bool> Direct = std::nullopt,
                         std::optional<std::string_view> Setting = std::nullopt);

// Every item of the group in the standard setting, one free-format record
// per item, in a fixed order.
void dump_magnetic_data(int Num, std::ostream& Lun);
// The same items with short labels, one symbol per line.
void list_magnetic_data(int Num, std::ostream& Lun);

}  // namespace LTCX_Magnetic_Database
