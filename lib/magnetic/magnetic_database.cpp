/*
 * Reads the text or binary form of the database into a fresh MagDB_Store and publishes it through
 * one shared pointer, visible, which is what the accessors look at. Read_Magnetic_Data and
 * Load_Magnetic_Data_Bin hide the old store first, parse into a private one and show it last, so
 * an early return after the hiding leaves nothing visible. The accessors narrow a request step by
 * step, from store to group to BNS or OG description to site to position, and each step checks its
 * 1-based index before the next one relies on it. The first check that fails sets ERR_MagDB, and
 * the accessor gives a zero, empty or blank value.
 */
#include "magnetic/magnetic_database.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "math/files.hpp"
#include "math/process.hpp"

namespace LTCX_Magnetic_Database {

namespace fs = std::filesystem;
using LTCX_Error::Set_Error;

namespace {

// The parsed text file, kept for the process and keyed by what tells a
// changed file: its path, size and modification time.
struct Text_Cache {
    // A null store marks an empty cache, so the other three fields mean something only once store
    // is set.
    fs::path path;
    std::uintmax_t size = 0;
    fs::file_time_type time{};
    std::shared_ptr<const MagDB_Store> store;
};
// Replaced only after a text file has parsed completely. Release, a failed read and a binary load
// leave it alone, so a later read of an unchanged file can show the same store again.
Text_Cache text_cache;

// What the accessors read: set only to a complete store.
std::shared_ptr<const MagDB_Store> visible;

// Dropping the old pointer frees its store unless text_cache still holds it; a store loaded from
// the binary copy has no owner here but visible.
void Show(std::shared_ptr<const MagDB_Store> store) { visible = std::move(store); }

// The size is asked first and the byte count compared with it afterwards, so a file that shrinks
// in between is a failure and not a short text. An empty file succeeds with empty bytes and is
// left for the parser to judge.
bool Read_Whole_File(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size);
}

}  // namespace

// Raises a flag and reserves no memory; the store itself is created by the read or the load.
void Allocate_Magnetic_Tables() { MagDB_Allocated = true; }

// The flag goes down together with the visible store, so Load_Magnetic_Data_Bin refuses to run
// until the tables are allocated again.
void Release_Magnetic_Tables() {
    if (!MagDB_Allocated) return;
    MagDB_Allocated = false;
    Show(nullptr);
}

// The pointer does not own the store: it must not be deleted, nor kept past a call that changes
// visible.
const MagDB_Store* MagDB_Tables() { return visible.get(); }

// Hiding the old store before the first check is what makes every early return below end with no
// database visible, even when an earlier read had succeeded.
void Read_Magnetic_Data() {
    Init_Err_MagDB();
    Show(nullptr);
    // KORVEL when set, else the data folder of the build or the install.
    const std::string korvel = LTCX_Process::Suite_Data_Folder();
    // An empty folder name means that no data folder was found, and the message then lists the
    // places that were tried.
    if (korvel.empty()) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess,
                  " => The magnetic database Docs/magnetic_data.txt was not found: " +
                      LTCX_Process::Suite_Data_Places() +
                      ".\n    Set KORVEL to the folder that holds Docs/magnetic_data.txt.");
        return;
    }
    // A trailing separator of either kind is absorbed by the path join.
    const fs::path path = LTCX_Files::To_Path(korvel) / "Docs" / "magnetic_data.txt";
    std::error_code ec;
    const bool regular = fs::is_regular_file(path, ec);
    // Each query runs only when the one before it succeeded. A successful last_write_time would
    // clear ec and so hide a failed file_size, which is why the time is not asked for once ec is
    // set.
    const std::uintmax_t size = regular ? fs::file_size(path, ec) : 0;
    const fs::file_time_type time = regular && !ec ? fs::last_write_time(path, ec) : fs::file_time_type{};
    if (!regular || ec) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, "     Error opening the data base: " + path.string());
        return;
    }
    // Reached only when the file exists, so a missing file does not change the flag. A parse
    // failure further down leaves the tables allocated but nothing visible.
    if (!MagDB_Allocated) Allocate_Magnetic_Tables();

    // All three stamps must match: a file of the same size with a newer time is parsed again, and
    // so is the same text under another path.
    if (text_cache.store && text_cache.path == path && text_cache.size == size && text_cache.time == time) {
        Show(text_cache.store);
        return;
    }
    // The stamps were taken before the bytes. If the file is rewritten in between, the cache holds
    // the older stamps and the next call finds a difference and parses again.
    std::string bytes;
    if (!Read_Whole_File(path, bytes)) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, "     Error opening the data base: " + path.string());
        return;
    }
    // Parsing fills a store that nobody else can see, so a failure halfway simply drops it, and
    // text_cache keeps its previous entry with the stamps that belong to it.
    auto store = std::make_shared<MagDB_Store>();
    std::string error;
    if (!Parse_Magnetic_Text(bytes, path.string(), *store, error)) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, error);
        return;
    }
    // The cache takes its share before the pointer is moved into visible; the other way round it
    // would store a null pointer.
    text_cache = Text_Cache{path, size, time, store};
    Show(std::move(store));
}

// Writes whatever store is visible, whether it came from the text or from the binary copy.
void Save_Magnetic_Data_Bin() {
    Init_Err_MagDB();
    if (!visible) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, "Save_Magnetic_Data_Bin: no magnetic database is loaded");
        return;
    }
    // The whole image is built in memory before the output file is opened.
    const std::string bytes = Magnetic_Binary_Bytes(*visible);
    LTCX_Files::Output_File out("magnetic_data.bin");
    if (!out) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, out.Error());
        return;
    }
    out.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is not tested after the write; the result of Commit decides whether an error is
    // set.
    if (!out.Commit()) Set_Error(ERR_MagDB, ERR_MagDB_Mess, out.Error());
}

// The allocation check comes before the old store is hidden, so a refused call changes nothing but
// the error state. Every later failure leaves no database visible.
void Load_Magnetic_Data_Bin() {
    Init_Err_MagDB();
    if (!MagDB_Allocated) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, "Load_Magnetic_Data_Bin: the magnetic tables are not allocated");
        return;
    }
    Show(nullptr);
    std::error_code ec;
    // The full path is wanted for the messages; if the current folder cannot be resolved, the bare
    // name still opens the same file.
    fs::path path = fs::absolute("magnetic_data.bin", ec);
    if (ec) path = "magnetic_data.bin";
    std::string bytes;
    if (!fs::is_regular_file(path, ec) || !Read_Whole_File(path, bytes)) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, "Error opening the binary data base: " + path.string());
        return;
    }
    auto store = std::make_shared<MagDB_Store>();
    std::string error;
    if (!Parse_Magnetic_Binary(bytes, path.string(), *store, error)) {
        Set_Error(ERR_MagDB, ERR_MagDB_Mess, error);
        return;
    }
    // The text cache is not updated, so a following Read_Magnetic_Data with an unchanged text file
    // brings back the store parsed from the text.
    Show(std::move(store));
}

// ---------------------------------------------------------------- accessors

namespace {

// Hands on the result of Set_Error, which In_Range returns as its own verdict, so the callers
// count on it being false.
bool Bad(const char* array, const std::string& why) {
    return Set_Error(ERR_MagDB, ERR_MagDB_Mess, std::string(array) + ": " + why);
}

// The message is built only on failure: the accessors run in inner loops.
bool In_Range(const char* array, int i, int n, const char* what, int site = 0, int group = 0) {
    // With i = 9, n = 8, site 2 and group 7 the message reads "position 9 of site 2 of group 7 is
    // not within 1 to 8". When n is 0 every index fails.
    if (i >= 1 && i <= n) return true;
    std::string why = std::string(what) + " " + std::to_string(i);
    if (site > 0) why += " of site " + std::to_string(site);
    if (group > 0) why += " of group " + std::to_string(group);
    return Bad(array, why + " is not within 1 to " + std::to_string(n));
}

// The argument array is the name of the calling accessor and serves the message alone.
const MagDB_Store* Tables(const char* array) {
    if (!visible) Bad(array, "no magnetic database is loaded");
    return visible.get();
}

// The flag hex selects both the table and its limit, so the two cannot get out of step.
const MagDB_Point_Operator* Point(const char* array, bool hex, int p) {
    const MagDB_Store* t = Tables(array);
    if (!t || !In_Range(array, p, hex ? MagDB_Num_HexRot : MagDB_Num_Rot, "point operator")) return nullptr;
    return hex ? &t->HexRot[p - 1] : &t->Rot[p - 1];
}

// The limit is the number of groups actually in the store.
const MagDB_Group* Group(const char* array, int g) {
    const MagDB_Store* t = Tables(array);
    if (!t || !In_Range(array, g, static_cast<int>(t->Groups.size()), "group")) return nullptr;
    return &t->Groups[g - 1];
}

// The one place that decides between the two blocks. Asking for the OG block of a group that is
// not of type 4 is an error, so the lookups below need no test of the type.
const MagDB_Description* Description(const char* array, bool og, int g) {
    const MagDB_Group* grp = Group(array, g);
    if (!grp) return nullptr;
    if (og && grp->Group_Type != 4) {
        Bad(array, "group " + std::to_string(g) + " is of type " + std::to_string(grp->Group_Type) +
                       " and has no OG description");
        return nullptr;
    }
    return og ? &grp->OG : &grp->BNS;
}

// The operators of all descriptions lie in one array and a description owns a run of it: with
// First_Op = 100 and Op_Count = 8, k = 1 gives entry 100 and k = 8 entry 107. The pointer visible
// cannot be null here, since Description has already passed Tables.
const MagDB_Operator* Operator(const char* array, bool og, int k, int g) {
    const MagDB_Description* d = Description(array, og, g);
    if (!d || !In_Range(array, k, int(d->Op_Count), "operator", 0, g)) return nullptr;
    return &visible->Operators[d->First_Op + k - 1];
}

const MagDB_Lattice_Vector* Lattice(const char* array, bool og, int k, int g) {
    const MagDB_Description* d = Description(array, og, g);
    if (!d || !In_Range(array, k, int(d->Lat_Count), "lattice vector", 0, g)) return nullptr;
    return &visible->Lattice[d->First_Lat + k - 1];
}

const MagDB_Site* Site(const char* array, bool og, int s, int g) {
    const MagDB_Description* d = Description(array, og, g);
    if (!d || !In_Range(array, s, int(d->Site_Count), "site", 0, g)) return nullptr;
    return &visible->Sites[d->First_Site + s - 1];
}

// Positions are counted within their site, so the run starts at the site's First_Pos and the limit
// is that site's Pos_Count.
const MagDB_Position* Position(const char* array, bool og, int q, int s, int g) {
    const MagDB_Site* site = Site(array, og, s, g);
    if (!site) return nullptr;
    if (!In_Range(array, q, int(site->Pos_Count), "position", s, g)) return nullptr;
    return &visible->Positions[site->First_Pos + q - 1];
}

// Matrices are stored column by column: row 2 of column 3 is m[2 * 3 + 1], entry 7. A bad row ends
// the check, so one error is set even if the column is bad too.
int Element(const char* array, const MagDB_Mat& m, int i, int j) {
    if (!In_Range(array, i, 3, "row") || !In_Range(array, j, 3, "column")) return 0;
    return m[(j - 1) * 3 + (i - 1)];
}

// The limit comes from the array type, so vectors and number parts share this body whatever their
// lengths.
template <std::size_t N>
int Component(const char* array, const std::array<std::int32_t, N>& v, int i) {
    return In_Range(array, i, int(N), "component") ? v[i - 1] : 0;
}

// The accessor bodies: look the entry up, or give 0 after the error.
#define MAGDB_GET(lookup, expr)              \
    if (const auto* e = lookup) return expr; \
    return {}

}  // namespace

// The macro expands inside the accessor, so __func__ is the accessor's own name and the error
// message names the array the caller asked for. This holds for every accessor below.
std::string MagDB_Rot_Label(int p) { MAGDB_GET(Point(__func__, false, p), e->Label); }
std::string MagDB_Rot_Text(int p) { MAGDB_GET(Point(__func__, false, p), e->Text); }
int MagDB_Rot_Mat(int i, int j, int p) {
    MAGDB_GET(Point(__func__, false, p), Element(__func__, e->Mat, i, j));
}
std::string MagDB_HexRot_Label(int p) { MAGDB_GET(Point(__func__, true, p), e->Label); }
std::string MagDB_HexRot_Text(int p) { MAGDB_GET(Point(__func__, true, p), e->Text); }
int MagDB_HexRot_Mat(int i, int j, int p) {
    MAGDB_GET(Point(__func__, true, p), Element(__func__, e->Mat, i, j));
}

std::string MagDB_BNS_Number(int g) { MAGDB_GET(Group(__func__, g), e->BNS_Number); }
int MagDB_BNS_Number_Parts(int i, int g) {
    MAGDB_GET(Group(__func__, g), Component(__func__, e->BNS_Number_Parts, i));
}
std::string MagDB_BNS_Symbol(int g) { MAGDB_GET(Group(__func__, g), e->BNS_Symbol); }
std::string MagDB_OG_Number(int g) { MAGDB_GET(Group(__func__, g), e->OG_Number); }
int MagDB_OG_Number_Parts(int i, int g) {
    MAGDB_GET(Group(__func__, g), Component(__func__, e->OG_Number_Parts, i));
}
std::string MagDB_OG_Symbol(int g) { MAGDB_GET(Group(__func__, g), e->OG_Symbol); }
int MagDB_Group_Type(int g) { MAGDB_GET(Group(__func__, g), e->Group_Type); }
int MagDB_BNS_OG_Rot(int i, int j, int g) {
    MAGDB_GET(Group(__func__, g), Element(__func__, e->BNS_OG_Rot, i, j));
}
int MagDB_BNS_OG_Origin(int i, int g) {
    MAGDB_GET(Group(__func__, g), Component(__func__, e->BNS_OG_Origin, i));
}
int MagDB_BNS_OG_Origin_Den(int g) { MAGDB_GET(Group(__func__, g), e->BNS_OG_Origin_Den); }

int MagDB_Op_Count(int g) { MAGDB_GET(Description(__func__, false, g), int(e->Op_Count)); }
int MagDB_Site_Count(int g) { MAGDB_GET(Description(__func__, false, g), int(e->Site_Count)); }
int MagDB_Site_Pos_Count(int s, int g) { MAGDB_GET(Site(__func__, false, s, g), int(e->Pos_Count)); }
int MagDB_Site_Mult(int s, int g) { MAGDB_GET(Site(__func__, false, s, g), e->Mult); }
// Written out because the macro's empty value would be a null character, where a failed letter has
// to be a printable blank.
char MagDB_Site_Letter(int s, int g) {
    if (const auto* e = Site(__func__, false, s, g)) return e->Letter;
    return ' ';
}

int MagDB_BNS_Lat_Count(int g) { MAGDB_GET(Description(__func__, false, g), int(e->Lat_Count)); }
int MagDB_BNS_Lat_Vec(int i, int k, int g) {
    MAGDB_GET(Lattice(__func__, false, k, g), Component(__func__, e->Vec, i));
}
int MagDB_BNS_Lat_Den(int k, int g) { MAGDB_GET(Lattice(__func__, false, k, g), e->Den); }
int MagDB_BNS_Op_Rot(int k, int g) { MAGDB_GET(Operator(__func__, false, k, g), e->Rot); }
int MagDB_BNS_Op_Trans(int i, int k, int g) {
    MAGDB_GET(Operator(__func__, false, k, g), Component(__func__, e->Trans, i));
}
int MagDB_BNS_Op_Den(int k, int g) { MAGDB_GET(Operator(__func__, false, k, g), e->Den); }
int MagDB_BNS_Op_Time(int k, int g) { MAGDB_GET(Operator(__func__, false, k, g), e->Time); }
int MagDB_BNS_Pos_Trans(int i, int q, int s, int g) {
    MAGDB_GET(Position(__func__, false, q, s, g), Component(__func__, e->Trans, i));
}
int MagDB_BNS_Pos_Den(int q, int s, int g) { MAGDB_GET(Position(__func__, false, q, s, g), e->Den); }
// A position holds indices into the shared Matrices, not the matrices themselves. The lookup has
// succeeded by the time visible is used, so the store is there.
int MagDB_BNS_Pos_Xyz(int i, int j, int q, int s, int g) {
    MAGDB_GET(Position(__func__, false, q, s, g), Element(__func__, visible->Matrices[e->Xyz], i, j));
}
int MagDB_BNS_Pos_Mom(int i, int j, int q, int s, int g) {
    MAGDB_GET(Position(__func__, false, q, s, g), Element(__func__, visible->Matrices[e->Mom], i, j));
}

// Goes around Description, which would set an error for types 1 to 3: here a count of 0 is a
// proper answer, and a loop from 1 to the count just does not run. A bad g still sets the error.
int MagDB_OG_Lat_Count(int g) {
    const MagDB_Group* grp = Group(__func__, g);
    return grp && grp->Group_Type == 4 ? int(grp->OG.Lat_Count) : 0;
}
int MagDB_OG_Lat_Vec(int i, int k, int g) {
    MAGDB_GET(Lattice(__func__, true, k, g), Component(__func__, e->Vec, i));
}
int MagDB_OG_Lat_Den(int k, int g) { MAGDB_GET(Lattice(__func__, true, k, g), e->Den); }
int MagDB_OG_Op_Rot(int k, int g) { MAGDB_GET(Operator(__func__, true, k, g), e->Rot); }
int MagDB_OG_Op_Trans(int i, int k, int g) {
    MAGDB_GET(Operator(__func__, true, k, g), Component(__func__, e->Trans, i));
}
int MagDB_OG_Op_Den(int k, int g) { MAGDB_GET(Operator(__func__, true, k, g), e->Den); }
int MagDB_OG_Op_Time(int k, int g) { MAGDB_GET(Operator(__func__, true, k, g), e->Time); }
int MagDB_OG_Pos_Trans(int i, int q, int s, int g) {
    MAGDB_GET(Position(__func__, true, q, s, g), Component(__func__, e->Trans, i));
}
int MagDB_OG_Pos_Den(int q, int s, int g) { MAGDB_GET(Position(__func__, true, q, s, g), e->Den); }
int MagDB_OG_Pos_Xyz(int i, int j, int q, int s, int g) {
    MAGDB_GET(Position(__func__, true, q, s, g), Element(__func__, visible->Matrices[e->Xyz], i, j));
}
int MagDB_OG_Pos_Mom(int i, int j, int q, int s, int g) {
    MAGDB_GET(Position(__func__, true, q, s, g), Element(__func__, visible->Matrices[e->Mom], i, j));
}

// As for the lattice count, types 1 to 3 give 0 without an error, while a site asked for by number
// in such a group is one.
int MagDB_OG_Op_Count(int g) {
    const MagDB_Group* grp = Group(__func__, g);
    return grp && grp->Group_Type == 4 ? int(grp->OG.Op_Count) : 0;
}
int MagDB_OG_Site_Count(int g) {
    const MagDB_Group* grp = Group(__func__, g);
    return grp && grp->Group_Type == 4 ? int(grp->OG.Site_Count) : 0;
}
int MagDB_OG_Site_Pos_Count(int s, int g) { MAGDB_GET(Site(__func__, true, s, g), int(e->Pos_Count)); }
int MagDB_OG_Site_Mult(int s, int g) { MAGDB_GET(Site(__func__, true, s, g), e->Mult); }
char MagDB_OG_Site_Letter(int s, int g) {
    if (const auto* e = Site(__func__, true, s, g)) return e->Letter;
    return ' ';
}

}  // namespace LTCX_Magnetic_Database
