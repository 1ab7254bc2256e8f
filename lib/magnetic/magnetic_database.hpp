// The magnetic space-group database: the 1651 magnetic space groups with
// their BNS and OG numbers and symbols, operators with time inversion,
// lattice translations and Wyckoff sites, read from
// $KORVEL/Docs/magnetic_data.txt (or from its binary copy).
//
// The 43 MagDB_ arrays are accessors with their documented 1-based indices
// and meaning, over one compact immutable store. The file is parsed once per
// process and kept; Read_Magnetic_Data parses it again only when its path,
// size or time changed, so callers that read it on every call pay a stat.
// A store becomes visible only when it is complete: after any failure no
// database is visible, and every accessor reports through ERR_MagDB.
//
// An index outside a group's counts (or no database visible) is a checked
// error: ERR_MagDB is set with a message naming the array and the indices,
// and the accessor returns 0 (a blank text).
//
// Type-4 groups list their operator and site counts again in the OG block;
// each block keeps its own. The shared accessors (MagDB_Op_Count,
// MagDB_Site_*) give the BNS block's, the MagDB_OG_ ones the OG block's, and
// the OG position arrays are checked against the OG counts.
//
// The routines run on one thread, like every module state of the library.
#pragma once

#include <string>

#include "magnetic/magnetic_database_store.hpp"
#include "math/error_state.hpp"

namespace LTCX_Magnetic_Database {

LTCX_MODULE_ERR_STATE_N(ERR_MagDB, ERR_MagDB_Mess, Init_Err_MagDB, 256)

// True between Allocate_Magnetic_Tables and Release_Magnetic_Tables; records
// the allocation, not a successful read.
inline bool MagDB_Allocated = false;
// Form of the Wyckoff position symbols in the report of a group; set by
// programs, never by this module.
inline bool MagDB_Mxmymz_Symbols = false;

void Allocate_Magnetic_Tables();
// Hides the tables; the parsed file stays cached for the next read.
void Release_Magnetic_Tables();
inline void Alloc_Magnetic_Data() { Allocate_Magnetic_Tables(); }
inline void Dealloc_Magnetic_Data() { Release_Magnetic_Tables(); }

// Reads Docs/magnetic_data.txt of the suite's data folder ($KORVEL when
// set, either separator may end it; else the data folder of the build or
// the install: LTCX_Process::Suite_Data_Folder), allocating the tables when they are not. ERR_MagDB tells the outcome.
void Read_Magnetic_Data();

// The binary copy magnetic_data.bin in the current folder. Save writes the
// visible database (through a temporary file, so a failure leaves an old
// copy intact); Load needs allocated tables and checks the whole file
// before making it visible. Failures go to ERR_MagDB.
void Save_Magnetic_Data_Bin();
void Load_Magnetic_Data_Bin();

// The visible store, or nullptr: for builders that walk whole groups. Valid
// until the next Read_Magnetic_Data, Load_Magnetic_Data_Bin or release.
const MagDB_Store* MagDB_Tables();

// p: point operator, g: group, k: operator or lattice vector, s: site,
// q: position of a site; i, j: rows and columns of 3x3 matrices or
// components of vectors. All from 1.
std::string MagDB_Rot_Label(int p);
std::string MagDB_Rot_Text(int p);
int MagDB_Rot_Mat(int i, int j, int p);
std::string MagDB_HexRot_Label(int p);
std::string MagDB_HexRot_Text(int p);
int MagDB_HexRot_Mat(int i, int j, int p);

std::string MagDB_BNS_Number(int g);
int MagDB_BNS_Number_Parts(int i, int g);
std::string MagDB_BNS_Symbol(int g);
std::string MagDB_OG_Number(int g);
int MagDB_OG_Number_Parts(int i, int g);
std::string MagDB_OG_Symbol(int g);
int MagDB_Group_Type(int g);
// Zero for groups that are not of type 4.
int MagDB_BNS_OG_Rot(int i, int j, int g);
int MagDB_BNS_OG_Origin(int i, int g);
int MagDB_BNS_OG_Origin_Den(int g);

int MagDB_Op_Count(int g);
int MagDB_Site_Count(int g);
int MagDB_Site_Pos_Count(int s, int g);
int MagDB_Site_Mult(int s, int g);
char MagDB_Site_Letter(int s, int g);

int MagDB_BNS_Lat_Count(int g);
int MagDB_BNS_Lat_Vec(int i, int k, int g);
int MagDB_BNS_Lat_Den(int k, int g);
int MagDB_BNS_Op_Rot(int k, int g);
int MagDB_BNS_Op_Trans(int i, int k, int g);
int MagDB_BNS_Op_Den(int k, int g);
int MagDB_BNS_Op_Time(int k, int g);
int MagDB_BNS_Pos_Trans(int i, int q, int s, int g);
int MagDB_BNS_Pos_Den(int q, int s, int g);
int MagDB_BNS_Pos_Xyz(int i, int j, int q, int s, int g);
int MagDB_BNS_Pos_Mom(int i, int j, int q, int s, int g);

// 0 for groups that are not of type 4.
int MagDB_OG_Lat_Count(int g);
int MagDB_OG_Lat_Vec(int i, int k, int g);
int MagDB_OG_Lat_Den(int k, int g);
int MagDB_OG_Op_Rot(int k, int g);
int MagDB_OG_Op_Trans(int i, int k, int g);
int MagDB_OG_Op_Den(int k, int g);
int MagDB_OG_Op_Time(int k, int g);
int MagDB_OG_Pos_Trans(int i, int q, int s, int g);
int MagDB_OG_Pos_Den(int q, int s, int g);
int MagDB_OG_Pos_Xyz(int i, int j, int q, int s, int g);
int MagDB_OG_Pos_Mom(int i, int j, int q, int s, int g);

// The OG block's own counts (0 for groups that are not of type 4).
int MagDB_OG_Op_Count(int g);
int MagDB_OG_Site_Count(int g);
int MagDB_OG_Site_Pos_Count(int s, int g);
int MagDB_OG_Site_Mult(int s, int g);
char MagDB_OG_Site_Letter(int s, int g);

}  // namespace LTCX_Magnetic_Database
