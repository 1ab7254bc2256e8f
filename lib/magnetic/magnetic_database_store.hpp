// The compact store behind the magnetic space-group database.
//
// The database is a list of groups, each with one or two descriptions (BNS,
// and OG for type 4) whose operators, lattice vectors, sites and positions
// are kept in flat vectors shared by the whole store; a description holds
// the offsets and counts of its own rows. So only the listed entries take
// room (under 5 MB), where arrays sized by the maxima would take 761 MB.
//
// A store is filled completely by one of the parsers and is immutable
// afterwards; the module publishes it only once it is complete. The parsers
// use no module state, so they can be run on any input (tests, fuzzing).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_Magnetic_Database {

inline constexpr int MagDB_Num_Rot = 48;     // non-hexagonal point operators
inline constexpr int MagDB_Num_HexRot = 24;  // hexagonal point operators
inline constexpr int MagDB_Num_Groups = 1651;
inline constexpr int MagDB_Max_Ops = 96;    // operators listed per group
inline constexpr int MagDB_Max_Lat = 6;     // lattice vectors per description
inline constexpr int MagDB_Max_Sites = 27;  // Wyckoff sites per group
inline constexpr int MagDB_Max_Pos = 96;    // positions listed per site

// Widths of the text fields (texts are kept without trailing blanks).
inline constexpr int MagDB_Rot_Label_Len = 8, MagDB_Rot_Text_Len = 10;
inline constexpr int MagDB_Number_Len = 12, MagDB_Symbol_Len = 14;

// A 3x3 matrix in file order: first index fastest, (1,1) (2,1) (3,1) (1,2) ...
using MagDB_Mat = std::array<std::int32_t, 9>;

struct MagDB_Point_Operator {
    std::string Label;  // first label, at most 8 characters
    std::string Text;   // second label, at most 10 characters
    MagDB_Mat Mat{};
    bool operator==(const MagDB_Point_Operator&) const = default;
};

struct MagDB_Operator {
    std::int32_t Rot = 0;  // point-operator number
    std::array<std::int32_t, 3> Trans{};
    std::int32_t Den = 0;
    std::int32_t Time = 0;  // -1: combined with time inversion
    bool operator==(const MagDB_Operator&) const = default;
};

struct MagDB_Lattice_Vector {
    std::array<std::int32_t, 3> Vec{};
    std::int32_t Den = 0;
    bool operator==(const MagDB_Lattice_Vector&) const = default;
};

// The coordinate and moment matrices of the positions are drawn from a few
// hundred distinct ones: a position holds their numbers in
// MagDB_Store::Matrices, which keeps the 122,000 positions in 3 MB.
struct MagDB_Position {
    std::array<std::int32_t, 3> Trans{};
    std::int32_t Den = 0;
    std::uint32_t Xyz = 0, Mom = 0;
    bool operator==(const MagDB_Position&) const = default;
};

struct MagDB_Site {
    std::int32_t Mult = 0;
    char Letter = ' ';
    std::uint32_t First_Pos = 0;  // into MagDB_Store::Positions
    std::uint32_t Pos_Count = 0;
    bool operator==(const MagDB_Site&) const = default;
};

struct MagDB_Description {
    std::uint32_t First_Op = 0, Op_Count = 0;
    std::uint32_t First_Lat = 0, Lat_Count = 0;
    std::uint32_t First_Site = 0, Site_Count = 0;
    bool operator==(const MagDB_Description&) const = default;
};

struct MagDB_Group {
    std::array<std::int32_t, 2> BNS_Number_Parts{};
    std::array<std::int32_t, 3> OG_Number_Parts{};
    std::string BNS_Number, BNS_Symbol, OG_Number, OG_Symbol;
    std::int32_t Group_Type = 0;
    // BNS-OG transformation; zero unless type 4.
    MagDB_Mat BNS_OG_Rot{};
    std::array<std::int32_t, 3> BNS_OG_Origin{};
    std::int32_t BNS_OG_Origin_Den = 0;
    MagDB_Description BNS, OG;  // OG empty unless type 4
    bool operator==(const MagDB_Group&) const = default;
};

struct MagDB_Store {
    std::array<MagDB_Point_Operator, MagDB_Num_Rot> Rot;
    std::array<MagDB_Point_Operator, MagDB_Num_HexRot> HexRot;
    std::vector<MagDB_Group> Groups;
    std::vector<MagDB_Operator> Operators;
    std::vector<MagDB_Lattice_Vector> Lattice;
    std::vector<MagDB_Site> Sites;
    std::vector<MagDB_Position> Positions;
    std::vector<MagDB_Mat> Matrices;  // distinct position matrices, in order of first use

    bool operator==(const MagDB_Store&) const = default;
    std::size_t Bytes() const;  // memory held by the entries
};

// Empties the store for a new read: 1651 blank groups, room for `positions`.
void Clear_Store(MagDB_Store& store, std::size_t positions);

// Parses the text of magnetic_data.txt; `name` is the file named in the
// messages. On failure returns false with `error` (the line named) and the
// store in an unspecified state, never to be published.
bool Parse_Magnetic_Text(std::string_view text, std::string_view name, MagDB_Store& store,
                         std::string& error);

// The binary copy: writes the bytes of a complete store; parses them back,
// checking every count, every point-operator number and the end of the data.
std::string Magnetic_Binary_Bytes(const MagDB_Store& store);
bool Parse_Magnetic_Binary(std::string_view bytes, std::string_view name, MagDB_Store& store,
                           std::string& error);

}  // namespace LTCX_Magnetic_Database
