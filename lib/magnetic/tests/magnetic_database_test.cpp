/*
 * Tests reading the magnetic group database from text, access to it through checked accessors, and
 * its binary copy. Small guard classes change KORVEL, the working directory or a scratch folder
 * and undo the change on leaving scope, because the library finds its files through the first two.
 * The tables and the error state are global, so tests load or release what they need before
 * checking. Besides the shipped file, the tests build databases from its point-operator lines, a
 * fixture with unusual layouts and repeated filler groups, then damage single lines or bytes. The
 * mathematical test works in exact integers, so no tolerance is involved.
 */
#include "magnetic/magnetic_database.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Magnetic_Database;
namespace fs = std::filesystem;

namespace {

fs::path Repo_Data() {
    return fs::weakly_canonical(fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / ".." / "data");
}
// Docs/magnetic_data.txt below the folder named by KORVEL is where the reader looks; Temp_Dir::Db
// builds the same path for made-up databases.
fs::path Shipped_File() { return Repo_Data() / "Docs" / "magnetic_data.txt"; }

// Binary mode keeps line ends and byte counts as they are on disk, which the size and byte
// comparisons need. A file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file. The stream is a temporary, so it is flushed and closed at the end of the
// statement, before a reader opens the file.
void Spit(const fs::path& path, const std::string& text) {
    // A bare name such as "magnetic_data.bin" has no parent, so there is no folder to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Sets KORVEL, or unsets it for nullopt, until the end of the scope. The old value is held as an
// optional, so that unset and empty remain different when it is put back.
class Scoped_Korvel {
  public:
    explicit Scoped_Korvel(const std::optional<std::string>& value) {
        if (const char* v = std::getenv("KORVEL")) old_ = v;
        if (value)
            setenv("KORVEL", value->c_str(), 1);
        else
            unsetenv("KORVEL");
    }
    ~Scoped_Korvel() {
        if (old_)
            setenv("KORVEL", old_->c_str(), 1);
        else
            unsetenv("KORVEL");
    }

  private:
    std::optional<std::string> old_;
};

// Owns a scratch folder that is removed with its contents at the end of the scope. The counter
// gives each object in the process its own folder.
class Temp_Dir {
  public:
    Temp_Dir() {
        static int counter = 0;
        path_ = LTCX_Testing::Process_Scratch() / ("magdb_test_" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~Temp_Dir() {
        // The overload with an error code does not throw on a failed removal, as an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    fs::path Db() const { return path_ / "Docs" / "magnetic_data.txt"; }

  private:
    fs::path path_;
};

// Moves to a folder and returns at the end of the scope; the binary copy is written to and read
// from the working directory. Declare it after the Temp_Dir it enters: destruction runs in
// reverse, so the program leaves the folder before it is removed.
class Scoped_Cwd {
  public:
    explicit Scoped_Cwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~Scoped_Cwd() { fs::current_path(old_); }

  private:
    fs::path old_;
};

// The 72 point-operator lines of the shipped file.
std::string Point_Operator_Lines() {
    std::istringstream in(Slurp(Shipped_File()));
    std::string line, out;
    // Stops early if the file is shorter, and then returns fewer lines. The 72 lines are 48 for
    // the non-hexagonal operators and 24 for the hexagonal ones.
    for (int k = 0; k < 72 && std::getline(in, line); ++k) out += line + "\n";
    return out;
}

// Groups of type 1 with the identity only, to complete a database of 1651.
std::string Filler(int count) {
    const std::string p1 =
        "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n1\n1 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n1\n1 1 "
        "\"a\"\n"
        "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";
    std::string out;
    for (int k = 0; k < count; ++k) out += p1;
    return out;
}

constexpr int layout_groups = 4;  // groups in magdb_layouts.txt

// The reader expects the full 1651 groups, so the 4 of the fixture are followed by 1647 fillers.
std::string Layout_Database() {
    return Point_Operator_Lines() + Slurp(fs::path(KORVEL_TEST_DATA) / "magdb_layouts.txt") +
           Filler(MagDB_Num_Groups - layout_groups);
}

// Replaces one line, counted from 1, and ends each line with a newline, the last one too. A number
// past the end returns the text unchanged.
std::string Replace_Line(const std::string& text, int line_no, const std::string& line) {
    std::istringstream in(text);
    std::string l, out;
    for (int k = 1; std::getline(in, l); ++k) out += (k == line_no ? line : l) + "\n";
    return out;
}

// KORVEL is back to its old value on return, while the tables and the error state of the read
// remain for the caller to inspect.
bool Read_From(const fs::path& korvel) {
    Scoped_Korvel env(korvel.string());
    Read_Magnetic_Data();
    return !ERR_MagDB;
}

// Removes the padding at the end of the message; leading blanks stay, and the test of a missing
// file expects them.
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_MagDB_Mess)); }

}  // namespace

// ------------------------------------------------------------------ the shipped file

TEST(ShippedDatabase, HoldsTheListedGroups) {
    ASSERT_TRUE(Read_From(Repo_Data())) << Message();
    ASSERT_NE(MagDB_Tables(), nullptr);
    EXPECT_TRUE(MagDB_Allocated);

    // One row per group, compared with the accessors: both numbers, both symbols and the type.
    struct Case {
        int g;
        const char *bns_number, *bns, *og_number, *og;
        int type;
    };
    for (auto c : {Case{1, "1.1", "P1", "1.1.1", "P1", 1}, Case{2, "1.2", "P11'", "1.2.2", "P11'", 2},
                   Case{3, "1.3", "P_S1", "1.3.3", "P_2s1", 4},
                   Case{1651, "230.149", "Ia'-3'd'", "230.5.1651", "Ia'-3'd'", 3}}) {
        EXPECT_EQ(MagDB_BNS_Number(c.g), c.bns_number) << c.g;
        EXPECT_EQ(MagDB_BNS_Symbol(c.g), c.bns) << c.g;
        EXPECT_EQ(MagDB_OG_Number(c.g), c.og_number) << c.g;
        EXPECT_EQ(MagDB_OG_Symbol(c.g), c.og) << c.g;
        EXPECT_EQ(MagDB_Group_Type(c.g), c.type) << c.g;
    }
    EXPECT_EQ(MagDB_BNS_Number_Parts(1, 1651), 230);
    EXPECT_EQ(MagDB_BNS_Number_Parts(2, 1651), 149);
    EXPECT_EQ(MagDB_OG_Number_Parts(3, 1651), 1651);

    // Litvin's counts of the four types: 230, 230, 674 and 517.
    std::array<int, 5> types{};
    // Slot 0 is included on purpose. An accessor returns 0 when it fails, so a failed read would
    // be counted there and break the comparison.
    for (int g = 1; g <= MagDB_Num_Groups; ++g) ++types[MagDB_Group_Type(g)];
    EXPECT_EQ(types, (std::array<int, 5>{0, 230, 230, 674, 517}));

    // Letters run backwards from the general position; Pmmm has 27 sites, 1a at
    // the origin and the general position 8 alpha, written "A".
    int with_27 = 0;
    for (int g = 1; g <= MagDB_Num_Groups; ++g) with_27 += MagDB_Site_Count(g) == 27;
    EXPECT_EQ(with_27, 11);
    int pmmm = 0;
    // Counts up before testing, so the search starts at group 1. The range is tested before the
    // symbol is read; if nothing matches, the loop ends one past the last group and the assertion
    // below stops the test.
    while (++pmmm <= MagDB_Num_Groups && MagDB_BNS_Symbol(pmmm) != "Pmmm") {
    }
    ASSERT_LE(pmmm, MagDB_Num_Groups);
    EXPECT_EQ(MagDB_Site_Count(pmmm), 27);
    // The 27 sites use one letter more than the alphabet has: site 1 takes "A" and sites 2 to 27
    // run from "z" down to "a".
    EXPECT_EQ(MagDB_Site_Letter(1, pmmm), 'A');
    EXPECT_EQ(MagDB_Site_Mult(1, pmmm), 8);
    EXPECT_EQ(MagDB_Site_Letter(2, pmmm), 'z');
    EXPECT_EQ(MagDB_Site_Letter(27, pmmm), 'a');
    EXPECT_EQ(MagDB_Site_Mult(27, pmmm), 1);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(MagDB_BNS_Pos_Trans(i, 1, 27, pmmm), 0);
    EXPECT_EQ(MagDB_BNS_Pos_Xyz(1, 1, 1, 27, pmmm), 0);

    // Point operators: 2x is x,-y,-z; the hexagonal 6z is x-y,x,z (row 1 = 1,-1,0).
    EXPECT_EQ(MagDB_Rot_Label(2), "2x");
    EXPECT_EQ(MagDB_Rot_Text(2), "x,-y,-z");
    EXPECT_EQ(MagDB_Rot_Mat(2, 2, 2), -1);
    EXPECT_EQ(MagDB_HexRot_Label(2), "6z");
    EXPECT_EQ(MagDB_HexRot_Text(2), "x-y,x,z");
    EXPECT_EQ(MagDB_HexRot_Mat(1, 1, 2), 1);
    EXPECT_EQ(MagDB_HexRot_Mat(1, 2, 2), -1);
    EXPECT_EQ(MagDB_HexRot_Mat(2, 1, 2), 1);
    EXPECT_EQ(MagDB_HexRot_Mat(2, 2, 2), 0);
    EXPECT_FALSE(ERR_MagDB) << Message();
}

namespace {

using IMat = std::array<std::array<long long, 3>, 3>;
using IVec = std::array<long long, 3>;
constexpr long long grid = 48;  // translations in 1/48: the listing's denominators divide 12

// Matrices and translations are integers throughout, and std::array has a built-in ordering, so
// exact results can serve directly as keys of sets and maps.
IMat Mul(const IMat& a, const IMat& b) {
    IMat c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}
IVec Mul(const IMat& a, const IVec& v) {
    IVec c{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) c[i] += a[i][k] * v[k];
    return c;
}
long long Det(const IMat& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
// Returns the matrix whose product with m is the determinant times the identity. Inverses are
// formed as adjugate over determinant, with the division left to the end so that it can be checked
// for a remainder.
IMat Adjugate(const IMat& m) {
    IMat a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cyclic indices carry the alternating signs of the cofactors, so none are written
            // out. Rows come from j and columns from i, which supplies the transposition.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            a[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
        }
    return a;
}
// The remainder operator of C++ keeps the sign of the left operand, so it is shifted into 0 to
// n-1: for -12 and 48 it gives -12, then 36.
long long Mod(long long a, long long n) { return ((a % n) + n) % n; }

// Fills a matrix from an accessor that counts rows and columns from 1, the convention of the
// database accessors.
template <class Get>
IMat Matrix_Of(Get get) {
    IMat m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = get(i + 1, j + 1);
    return m;
}

// A BNS cell with unit basis and centring vectors: keys translations modulo it.
struct Lattice_Key {
    // Starts with the zero vector, so a lattice without centring works too. The list must hold the
    // complete set of centring vectors, or equivalent translations could get different keys.
    std::vector<IVec> centres{IVec{0, 0, 0}};
    // Subtracts each centring vector, reduces to the cell and keeps the smallest result in
    // lexicographic order. With a centre (24,24,0), both (36,24,0) and (12,0,0) give the key
    // (12,0,0).
    IVec operator()(IVec t) const {
        // Lies above every reduced translation, whose components are at most 47, so the first
        // candidate replaces it.
        IVec best{grid, grid, grid};
        for (const IVec& c : centres) {
            IVec r;
            for (int i = 0; i < 3; ++i) r[i] = Mod(t[i] - c[i], grid);
            best = std::min(best, r);
        }
        return best;
    }
};

// Converts num/den to 48ths if that is exact: 1/4 becomes 12, while 1/5 leaves a remainder and is
// refused without touching out. The denominator must not be zero, which the reader rejects for
// operators.
bool On_Grid(long long num, long long den, long long& out) {
    if ((num * grid) % den != 0) return false;
    out = num * grid / den;
    return true;
}

}  // namespace

// The generator's identities again, read through the accessors, so the reader
// and the data are checked independently of the script.
TEST(ShippedDatabase, SatisfiesTheGroupIdentities) {
    ASSERT_TRUE(Read_From(Repo_Data())) << Message();
    for (int g = 1; g <= MagDB_Num_Groups; ++g) {
        SCOPED_TRACE("group " + std::to_string(g) + " " + MagDB_BNS_Symbol(g));
        const int sg = MagDB_BNS_Number_Parts(1, g);
        // The operator numbers of groups 143 to 194 refer to the hexagonal table, those of other
        // groups to the non-hexagonal one. The same number means different matrices in the two, so
        // every lookup goes through the lambda below.
        const bool hex = sg >= 143 && sg <= 194;
        // Groups of type 2 hold each operation with and without time reversal, which changes the
        // expected counts and moments further down.
        const bool grey = MagDB_Group_Type(g) == 2;
        auto rotation = [&](int p) {
            return Matrix_Of(
                [&](int i, int j) { return hex ? MagDB_HexRot_Mat(i, j, p) : MagDB_Rot_Mat(i, j, p); });
        };
        // Maps matrices back to operator numbers, used later to confirm that a transformed OG
        // rotation is again a tabulated one.
        std::map<IMat, int> number;
        for (int p = 1; p <= (hex ? MagDB_Num_HexRot : MagDB_Num_Rot); ++p) number[rotation(p)] = p;

        const int lat = MagDB_BNS_Lat_Count(g);
        ASSERT_GE(lat, 3);
        Lattice_Key key;
        for (int k = 1; k <= lat; ++k) {
            IVec v;
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(On_Grid(MagDB_BNS_Lat_Vec(i + 1, k, g), MagDB_BNS_Lat_Den(k, g), v[i]));
            // The first three vectors have to be the unit translations in order. Those after them
            // are centring vectors, so lat - 2 is the number of lattice points in the cell: 1 for
            // three vectors, 2 for four.
            if (k <= 3) {
                IVec unit{0, 0, 0};
                unit[k - 1] = grid;
                ASSERT_EQ(v, unit);
            } else {
                key.centres.push_back(v);
            }
        }

        using Op = std::tuple<IMat, IVec, int>;
        std::set<Op> ops;
        const int n = MagDB_Op_Count(g);
        for (int k = 1; k <= n; ++k) {
            IVec t;
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(On_Grid(MagDB_BNS_Op_Trans(i + 1, k, g), MagDB_BNS_Op_Den(k, g), t[i]));
            ops.insert({rotation(MagDB_BNS_Op_Rot(k, g)), key(t), MagDB_BNS_Op_Time(k, g)});
        }
        // The set drops operators that agree modulo the lattice, so equal sizes show that the
        // listed ones are all different.
        ASSERT_EQ(int(ops.size()), n);
        for (const auto& [ra, ta, ea] : ops)
            for (const auto& [rb, tb, eb] : ops) {
                // The product (Ra|ta)(Rb|tb) has rotation Ra Rb and translation Ra tb + ta, and
                // the time signs multiply. Its key must be in the set for every pair; a finite set
                // of invertible operations closed in this way is a group.
                IVec t = Mul(ra, tb);
                for (int i = 0; i < 3; ++i) t[i] += ta[i];
                ASSERT_TRUE(ops.count({Mul(ra, rb), key(t), ea * eb})) << "not closed";
            }

        // Multiplicity: listed positions times the centrings (the vectors after the basis).
        for (int s = 1; s <= MagDB_Site_Count(g); ++s)
            ASSERT_EQ(MagDB_Site_Mult(s, g), MagDB_Site_Pos_Count(s, g) * (lat - 2)) << "site " << s;

        // The general position lists the operators, grey groups each one once for
        // its primed and unprimed copy; its moment matrix is time x det R x R.
        const int m = MagDB_Site_Pos_Count(1, g);
        ASSERT_EQ(n, m * (grey ? 2 : 1));
        for (int q = 1; q <= m; ++q) {
            const IMat xyz = Matrix_Of([&](int i, int j) { return MagDB_BNS_Pos_Xyz(i, j, q, 1, g); });
            const IMat mom = Matrix_Of([&](int i, int j) { return MagDB_BNS_Pos_Mom(i, j, q, 1, g); });
            IVec t;
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(On_Grid(MagDB_BNS_Pos_Trans(i + 1, q, 1, g), MagDB_BNS_Pos_Den(q, 1, g), t[i]));
            // Looks up the position with both time signs. A grey group must contain both; in other
            // groups exactly one may match, which is what the inequality of the two flags tests.
            const bool plain = ops.count({xyz, key(t), 1}) > 0, primed = ops.count({xyz, key(t), -1}) > 0;
            ASSERT_TRUE(grey ? plain && primed : plain != primed) << "position " << q;
            // A moment is an axial vector, hence the determinant: unprimed inversion has
            // determinant -1, so the product with its own matrix is the identity and the moment is
            // unchanged. In a grey group it must vanish.
            IMat expected{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    expected[i][j] = grey ? 0 : (plain ? 1 : -1) * Det(xyz) * xyz[i][j];
            ASSERT_EQ(mom, expected) << "position " << q;
        }

        if (MagDB_Group_Type(g) != 4) {
            EXPECT_EQ(MagDB_OG_Lat_Count(g), 0);
            continue;
        }
        // OG operators in BNS axes: W' = P^-1 W P, w' = P^-1 (w + (W - I) p).
        ASSERT_EQ(MagDB_OG_Op_Count(g), n);
        // Transformation between the two descriptions. Its origin is stored as whole numbers over
        // one common denominator, den.
        const IMat P = Matrix_Of([&](int i, int j) { return MagDB_BNS_OG_Rot(i, j, g); });
        const long long d = Det(P), den = MagDB_BNS_OG_Origin_Den(g);
        ASSERT_NE(d, 0);
        const IMat adj = Adjugate(P);
        std::set<Op> mapped;
        for (int k = 1; k <= n; ++k) {
            const IMat W = rotation(MagDB_OG_Op_Rot(k, g));
            // Uses the adjugate in place of the inverse, so the result is too large by the factor
            // d. The division below must leave no remainder, which shows that the rotation is a
            // whole matrix in BNS axes.
            IMat W2 = Mul(Mul(adj, W), P);
            for (auto& row : W2)
                for (auto& x : row) {
                    ASSERT_EQ(x % d, 0);
                    x /= d;
                }
            ASSERT_TRUE(number.count(W2));
            IVec u;  // w + (W - I) p in units of 1/(grid * den)
            for (int i = 0; i < 3; ++i) {
                long long w;
                ASSERT_TRUE(On_Grid(MagDB_OG_Op_Trans(i + 1, k, g), MagDB_OG_Op_Den(k, g), w));
                // Multiplying by den puts the operator translation and the origin term, which
                // carries the factor grid instead, over the same denominator.
                u[i] = w * den;
                for (int j = 0; j < 3; ++j)
                    u[i] += (W[i][j] - (i == j)) * MagDB_BNS_OG_Origin(j + 1, g) * grid;
            }
            // Holds the factor d from the adjugate and den from above; dividing by both returns to
            // 48ths. For P = diag(2,1,1), zero origin and an OG translation by a, 48 stays 48
            // under the adjugate and is divided by 2, giving 24, half of the BNS axis.
            IVec w2 = Mul(adj, u);
            for (auto& x : w2) {
                ASSERT_EQ(x % (d * den), 0);
                x /= d * den;
            }
            mapped.insert({W2, key(w2), MagDB_OG_Op_Time(k, g)});
        }
        // Comparing whole sets works in both directions: no OG operator may fall outside the BNS
        // set, and no BNS operator may be left without a partner.
        ASSERT_EQ(mapped, ops);
    }
    EXPECT_FALSE(ERR_MagDB) << Message();
}

// ------------------------------------------------------------------ locating the file

// Without the variable the database is no longer refused: it is read from
// the data folder of the build (the test program is built under it), as a
// newcomer's programs find it.
TEST(ReadMagneticData, KorvelUndefinedOrBlankReadsTheBuildsDataFolder) {
    // Drops tables left by earlier tests, so the symbol read below has to come from a new read.
    Release_Magnetic_Tables();
    for (std::optional<std::string> value :
         {std::optional<std::string>{}, std::optional<std::string>{"   "}}) {
        // Read_From takes a path and cannot unset the variable, so the guard is used directly with
        // nullopt for the undefined case.
        Scoped_Korvel env(value);
        Read_Magnetic_Data();
        EXPECT_FALSE(ERR_MagDB) << Message();
        EXPECT_EQ(MagDB_BNS_Symbol(1651), "Ia'-3'd'");
    }
}

// The folder may be given bare, with a slash or with a backslash at its end. The last group is
// checked because it is reached only when the whole file has been read.
TEST(ReadMagneticData, EitherSeparatorMayEndKorvel) {
    const std::string root = Repo_Data().string();
    for (const std::string& value : {root, root + "/", root + "\\"}) {
        EXPECT_TRUE(Read_From(value)) << value << ": " << Message();
        EXPECT_EQ(MagDB_BNS_Symbol(1651), "Ia'-3'd'") << value;
    }
}

TEST(ReadMagneticData, MissingFileNamesItsPath) {
    // Released first, so that the check of MagDB_Allocated shows a failed open does not mark the
    // tables as allocated.
    Release_Magnetic_Tables();
    Temp_Dir dir;
    for (const std::string& korvel :
         {dir.Path().string(), dir.Path().string() + "/", dir.Path().string() + "\\"}) {
        Scoped_Korvel env(korvel);
        Read_Magnetic_Data();
        EXPECT_TRUE(ERR_MagDB);
        // The message must show the same path for all three spellings, with a single separator
        // before Docs.
        EXPECT_EQ(Message(), "     Error opening the data base: " + dir.Db().string()) << korvel;
        EXPECT_FALSE(MagDB_Allocated);
    }
}

// ------------------------------------------------------------------ grammar

TEST(ReadMagneticData, ReadsEveryLayoutOfTheSteps) {
    Temp_Dir dir;
    Spit(dir.Db(), Layout_Database());
    ASSERT_TRUE(Read_From(dir.Path())) << Message();

    // Commas, apostrophes, an unquoted symbol with words after it on its line.
    EXPECT_EQ(MagDB_BNS_Number(2), "2.1");
    EXPECT_EQ(MagDB_BNS_Symbol(2), "P-1");
    EXPECT_EQ(MagDB_OG_Symbol(2), "P-1");
    EXPECT_EQ(MagDB_OG_Number_Parts(3, 2), 4);
    // Operators and lattice vectors one per line.
    EXPECT_EQ(MagDB_Op_Count(2), 2);
    EXPECT_EQ(MagDB_BNS_Op_Rot(2, 2), 25);
    EXPECT_EQ(MagDB_BNS_Lat_Count(2), 3);
    EXPECT_EQ(MagDB_BNS_Lat_Vec(3, 3, 2), 1);
    EXPECT_EQ(MagDB_Site_Letter(1, 2), 'b');
    EXPECT_EQ(MagDB_BNS_Pos_Xyz(1, 1, 2, 1, 2), -1);
    // Empty operator and lattice lists take one line each, no sites none.
    EXPECT_EQ(MagDB_Op_Count(3), 0);
    EXPECT_EQ(MagDB_BNS_Lat_Count(3), 0);
    EXPECT_EQ(MagDB_Site_Count(3), 0);
    // Comes right after the group with empty lists, so a correct symbol shows that the reader kept
    // its place.
    EXPECT_EQ(MagDB_BNS_Symbol(4), "P_S1");

    // A type-4 group whose OG block lists other counts: each block keeps its own.
    EXPECT_EQ(MagDB_Op_Count(4), 2);
    EXPECT_EQ(MagDB_OG_Op_Count(4), 1);
    EXPECT_EQ(MagDB_Site_Count(4), 1);
    EXPECT_EQ(MagDB_Site_Mult(1, 4), 2);
    EXPECT_EQ(MagDB_OG_Site_Count(4), 2);
    EXPECT_EQ(MagDB_OG_Site_Pos_Count(1, 4), 1);
    EXPECT_EQ(MagDB_OG_Site_Letter(1, 4), 'b');
    // A site may have no positions; the count is stored as zero and is no error.
    EXPECT_EQ(MagDB_OG_Site_Pos_Count(2, 4), 0);
    EXPECT_EQ(MagDB_OG_Lat_Vec(3, 3, 4), 2);
    EXPECT_EQ(MagDB_BNS_OG_Rot(3, 3, 4), 2);
    EXPECT_EQ(MagDB_BNS_Pos_Mom(3, 3, 2, 1, 4), -1);
    EXPECT_FALSE(ERR_MagDB) << Message();
    // The last filler group, so the reader got through all the layouts without losing or gaining a
    // line.
    EXPECT_EQ(MagDB_BNS_Symbol(1651), "P1");

    // The same file with Windows line ends reads the same.
    const MagDB_Store unix_lines = *MagDB_Tables();
    std::string crlf;
    // Puts a carriage return before each newline.
    for (char c : Layout_Database()) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    Spit(dir.Db(), crlf);
    ASSERT_TRUE(Read_From(dir.Path())) << Message();
    // Compares contents and not addresses. unix_lines is a copy of the first result, so it is
    // unaffected by the second read.
    EXPECT_TRUE(*MagDB_Tables() == unix_lines);
}

// The operator tables must be numbered in order, because groups refer to operators by number. An
// operator out of place stops the read and leaves no tables.
TEST(ReadMagneticData, PointOperatorsOutOfPlaceStopTheRead) {
    Temp_Dir dir;
    struct Case {
        std::string text, message;
    };
    const std::string points = Point_Operator_Lines();
    for (const Case& c :
         {Case{Slurp(fs::path(KORVEL_TEST_DATA) / "magdb_numbering.txt"),
               "Error in numbering of nonhexagonal point operators"},
          Case{Replace_Line(points, 50, "3 \"6z\" \"x-y,x,z\" 1 1 0 -1 0 0 0 0 1") + Filler(MagDB_Num_Groups),
               "Error in numbering of hexagonal point operators"}}) {
        Spit(dir.Db(), c.text);
        EXPECT_FALSE(Read_From(dir.Path()));
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(MagDB_Tables(), nullptr);
    }
}

// Each case damages one line of a good database and expects a message naming the cause and the
// line, with no tables visible afterwards.
TEST(ReadMagneticData, BadFileIsReportedWithItsLineAndNothingIsVisible) {
    const std::string good = Layout_Database();
    Temp_Dir dir;
    struct Case {
        // Line within the layouts fixture; base is added to get the line in the whole file. The
        // expected line number is held separately in reported and counted the same way.
        int line;
        std::string text, message;
        int reported;
    };
    // Lines of the layouts fixture follow the 72 point operators.
    const int base = 72;
    // The lines belong to the second group: 10 is its heading, 11 the type, 12 the operator count,
    // 13 an operator, 15 the vector count, 19 the site count and 20 a site. Counts are tried one
    // above their limit: 97, 7 and 28.
    for (const Case& c : {
             Case{13, "1 0 z 0 1 1", "An integer was expected for an operator, found \"z\", in group 2", 13},
             Case{11, "99999999999", "An integer was expected for the group type", 11},
             Case{11, "+-1", "An integer was expected for the group type, found \"+-1\"", 11},
             Case{11, "5", "Group type 5 is not 1 to 4, in group 2", 11},
             Case{12, "97", "Operator count 97 is not within 0 to 96, in group 2", 12},
             Case{15, "7", "Lattice-vector count 7 is not within 0 to 6", 15},
             Case{19, "28", "Site count 28 is not within 0 to 27", 19},
             Case{20, "97 2 \"b\"", "Position count 97 is not within 0 to 96", 20},
             Case{13, "1 0 0 0 0 1", "Zero denominator of an operator", 13},
             Case{10, "2 1 \"2.1", "Unbalanced quote in the BNS number", 10},
             Case{10, "2,,1 '2.1' 'P-1' 2 1 4 \"2.1.4\" P-1", "Empty value for the BNS number", 10},
         }) {
        Spit(dir.Db(), Replace_Line(good, base + c.line, c.text));
        EXPECT_FALSE(Read_From(dir.Path())) << c.message;
        // Compares a part of the message, since some of them continue with the group and the
        // position in the file.
        EXPECT_NE(Message().find(c.message), std::string::npos) << Message();
        EXPECT_NE(Message().find("line " + std::to_string(base + c.reported) + " of " + dir.Db().string()),
                  std::string::npos)
            << Message();
        EXPECT_EQ(MagDB_Tables(), nullptr) << c.message;
    }

    // The end of the file inside group 15.
    Spit(dir.Db(), Point_Operator_Lines() + Filler(14) + "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n");
    // Fourteen complete groups and two lines of the fifteenth follow the operators, so the last
    // line read is 72 + 14 * 9 + 2 = 200.
    EXPECT_FALSE(Read_From(dir.Path()));
    EXPECT_EQ(Message(), "The file ends early, in group 15, after line " + std::to_string(72 + 14 * 9 + 2) +
                             " of " + dir.Db().string());
    EXPECT_EQ(MagDB_Tables(), nullptr);
}

// ------------------------------------------------------------------ caching and the tables

TEST(ReadMagneticData, ParsesOnceAndAgainWhenTheFileChanges) {
    Temp_Dir dir;
    const std::string text = Layout_Database();
    Spit(dir.Db(), text);
    ASSERT_TRUE(Read_From(dir.Path())) << Message();
    const MagDB_Store* first = MagDB_Tables();
    ASSERT_TRUE(Read_From(dir.Path()));
    // The same address means that the second call returned the tables already held.
    EXPECT_EQ(MagDB_Tables(), first);  // kept, not parsed again

    // Same size, other content and time.
    const auto time = fs::last_write_time(dir.Db());
    std::string changed = text;
    // Three characters replace three, so the file size stays the same and cannot reveal the
    // change.
    changed.replace(changed.find("P-1 trailing"), 3, "P-9");
    Spit(dir.Db(), changed);
    // The time is set forward explicitly. Two writes in quick succession could otherwise carry the
    // same time on a file system with coarse time stamps.
    fs::last_write_time(dir.Db(), time + std::chrono::seconds(2));
    ASSERT_TRUE(Read_From(dir.Path())) << Message();
    EXPECT_EQ(MagDB_OG_Symbol(2), "P-9");

    // Another file, then back: the shipped file is read again.
    ASSERT_TRUE(Read_From(Repo_Data()));
    // The shipped file has this symbol for group 2 and the layouts fixture has another, so the
    // value tells which file is loaded.
    EXPECT_EQ(MagDB_BNS_Symbol(2), "P11'");
}

// Follows the allocation flag and the data separately: allocating sets the flag, releasing clears
// it and hides the data, and both may be called twice in a row.
TEST(MagneticTables, AllocationOnlyRecordsAndReleaseHidesTheData) {
    Release_Magnetic_Tables();
    Release_Magnetic_Tables();  // nothing to release
    EXPECT_FALSE(MagDB_Allocated);
    Alloc_Magnetic_Data();
    Alloc_Magnetic_Data();
    EXPECT_TRUE(MagDB_Allocated);
    ASSERT_TRUE(Read_From(Repo_Data()));
    EXPECT_EQ(MagDB_Group_Type(3), 4);
    Dealloc_Magnetic_Data();
    EXPECT_FALSE(MagDB_Allocated);
    EXPECT_EQ(MagDB_Tables(), nullptr);
    // Clears the error state, so the message checked below can only come from the accessor call.
    Init_Err_MagDB();
    // Without tables an accessor returns 0 and records an error under its own name; it does not
    // crash.
    EXPECT_EQ(MagDB_Group_Type(3), 0);
    EXPECT_TRUE(ERR_MagDB);
    EXPECT_EQ(Message(), "MagDB_Group_Type: no magnetic database is loaded");
    ASSERT_TRUE(Read_From(Repo_Data()));  // allocates again
    EXPECT_TRUE(MagDB_Allocated);
}

// Each case goes one step beyond a valid index. The accessor must return a neutral value and leave
// a message with the index and its range.
TEST(MagneticTables, ReadingPastTheCountsIsACheckedError) {
    ASSERT_TRUE(Read_From(Repo_Data())) << Message();
    struct Case {
        const char* what;
        // Wraps accessors with different arguments in one signature. The label accessor returns
        // text, so its length stands in for the value, and 0 means empty.
        std::function<int()> read;
        const char* message;
    };
    for (const Case& c : {
             Case{"operator", [] { return MagDB_BNS_Op_Rot(2, 1); },
                  "MagDB_BNS_Op_Rot: operator 2 of group 1 is not within 1 to 1"},
             Case{"OG of type 1", [] { return MagDB_OG_Op_Rot(1, 1); },
                  "MagDB_OG_Op_Rot: group 1 is of type 1 and has no OG description"},
             Case{"group", [] { return MagDB_Group_Type(1652); },
                  "MagDB_Group_Type: group 1652 is not within 1 to 1651"},
             Case{"row", [] { return MagDB_Rot_Mat(4, 1, 1); }, "MagDB_Rot_Mat: row 4 is not within 1 to 3"},
             Case{"hexagonal", [] { return int(MagDB_HexRot_Label(25).size()); },
                  "MagDB_HexRot_Label: point operator 25 is not within 1 to 24"},
             Case{"site", [] { return MagDB_Site_Mult(2, 1); },
                  "MagDB_Site_Mult: site 2 of group 1 is not within 1 to 1"},
             Case{"position", [] { return MagDB_BNS_Pos_Den(2, 1, 1); },
                  "MagDB_BNS_Pos_Den: position 2 of site 1 of group 1 is not within 1 to 1"},
             Case{"lattice", [] { return MagDB_BNS_Lat_Den(4, 1); },
                  "MagDB_BNS_Lat_Den: lattice vector 4 of group 1 is not within 1 to 3"},
         }) {
        // The error state is global, so it is cleared before each case; a message from the
        // previous one would otherwise remain.
        Init_Err_MagDB();
        EXPECT_EQ(c.read(), 0) << c.what;
        EXPECT_TRUE(ERR_MagDB) << c.what;
        EXPECT_EQ(Message(), c.message) << c.what;
    }
}

// ------------------------------------------------------------------ binary copy

namespace {

// Size of the binary copy from its layout: 58 bytes a point operator; per
// group 72 + 4, 52 for the transformation of type 4, and per description
// 4 + 24 n + 4 + 16 m + 4 + 9 per site + 88 per position.
std::size_t Expected_Binary_Size() {
    std::size_t size = 58 * 72;
    // Size of one description, with the three 4-byte counts adding up to the 12. A group with 1
    // operator, 3 vectors, 1 site and 1 position takes 12 + 24 + 48 + 9 + 88 = 181 bytes, or 257
    // with its 76-byte heading.
    auto description = [](int ops, int lat, int sites, auto positions) {
        std::size_t n = 12 + 24 * std::size_t(ops) + 16 * std::size_t(lat) + 9 * std::size_t(sites);
        for (int s = 1; s <= sites; ++s) n += 88 * std::size_t(positions(s));
        return n;
    };
    for (int g = 1; g <= MagDB_Num_Groups; ++g) {
        size += 76 + description(MagDB_Op_Count(g), MagDB_BNS_Lat_Count(g), MagDB_Site_Count(g),
                                 [g](int s) { return MagDB_Site_Pos_Count(s, g); });
        // The other types have no OG description, so nothing is added for them.
        if (MagDB_Group_Type(g) == 4)
            size += 52 + description(MagDB_OG_Op_Count(g), MagDB_OG_Lat_Count(g), MagDB_OG_Site_Count(g),
                                     [g](int s) { return MagDB_OG_Site_Pos_Count(s, g); });
    }
    return size;
}

}  // namespace

// Runs the round trip for the shipped file and for the layouts database, which adds empty lists
// and OG counts that differ from the BNS ones.
TEST(BinaryCopy, SaveThenLoadGivesEveryEntryBack) {
    Temp_Dir dir;
    Scoped_Cwd cwd(dir.Path());
    for (const fs::path& korvel : {Repo_Data(), dir.Path() / "layouts"}) {
        if (korvel != Repo_Data()) Spit(korvel / "Docs" / "magnetic_data.txt", Layout_Database());
        ASSERT_TRUE(Read_From(korvel)) << Message();
        const MagDB_Store* text = MagDB_Tables();
        // A file is already there, so the save has to replace it; the size check would show
        // leftover bytes.
        Spit("magnetic_data.bin", "an older copy");
        Save_Magnetic_Data_Bin();
        ASSERT_FALSE(ERR_MagDB) << Message();
        const std::string bytes = Slurp("magnetic_data.bin");
        EXPECT_EQ(bytes.size(), Expected_Binary_Size());
        // Point operator 1: its number as 32-bit little-endian, "1" in 8, "x,y,z" in 10.
        EXPECT_EQ(bytes.substr(0, 22), std::string("\1\0\0\0"
                                                   "1       x,y,z     ",
                                                   22));

        Load_Magnetic_Data_Bin();
        ASSERT_FALSE(ERR_MagDB) << Message();
        // A different address shows that the tables came from the binary file and are not the ones
        // parsed from text.
        ASSERT_NE(MagDB_Tables(), text);
        EXPECT_TRUE(*MagDB_Tables() == *text);
    }
}

TEST(BinaryCopy, DamagedOrForeignFilesAreReported) {
    ASSERT_TRUE(Read_From(Repo_Data())) << Message();
    Temp_Dir dir;
    Scoped_Cwd cwd(dir.Path());
    Save_Magnetic_Data_Bin();
    ASSERT_FALSE(ERR_MagDB) << Message();
    const std::string good = Slurp("magnetic_data.bin");
    std::string bad_count = good;
    // Byte 58 * 72 + 76 = 4252 is the low byte of a little-endian count. The count was 1, so its
    // other bytes are zero and the number read becomes 97, one above the limit.
    bad_count[58 * 72 + 76] = 97;  // operator count of group 1
    const std::string path = (dir.Path() / "magnetic_data.bin").string();
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
        std::string message;
    };
    // Covers files that are too short, too long, of another kind, out of range or absent. The
    // shipped text file fails at the first operator, because its first four characters are read as
    // a 32-bit number.
    for (const Case& c : {
             Case{"truncated", good.substr(0, good.size() - 1),
                  path + ": the file ends early (in group 1651"},
             Case{"half", good.substr(0, good.size() / 2), path + ": the file ends early (in group"},
             Case{"empty", std::string(), path + ": the file ends early (in the point operators, byte 0)"},
             Case{"text", Slurp(Shipped_File()),
                  path + ": non-hexagonal point operator 1 is numbered 824320049 (in the point operators, "
                         "byte 58); not a "
                         "magnetic database binary"},
             Case{"longer", good + "x", path + ": 1 bytes follow the last group"},
             Case{"count", bad_count, path + ": Operator count 97 is not within 0 to 96 (in group 1"},
             Case{"missing", std::nullopt, "Error opening the binary data base: " + path},
         }) {
        // Removes the file of the previous case, so the case without bytes really finds none.
        fs::remove("magnetic_data.bin");
        if (c.bytes) Spit("magnetic_data.bin", *c.bytes);
        // A good database is loaded before each attempt, so the final check shows that a failed
        // load also hides the data that was there.
        ASSERT_TRUE(Read_From(Repo_Data()));
        Load_Magnetic_Data_Bin();
        EXPECT_TRUE(ERR_MagDB) << c.what;
        // Compares just the beginning, because several messages go on with a byte position that
        // the table leaves out.
        EXPECT_EQ(Message().substr(0, c.message.size()), c.message) << c.what;
        EXPECT_EQ(MagDB_Tables(), nullptr) << c.what;
    }
}

// Saving needs loaded data and loading needs allocated tables. Reading the text allocates by
// itself, whereas loading the binary copy refuses.
TEST(BinaryCopy, NeedsAllocatedTablesAndALoadedDatabase) {
    Temp_Dir dir;
    Scoped_Cwd cwd(dir.Path());
    Release_Magnetic_Tables();
    Save_Magnetic_Data_Bin();
    EXPECT_TRUE(ERR_MagDB);
    EXPECT_EQ(Message(), "Save_Magnetic_Data_Bin: no magnetic database is loaded");
    // The refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(fs::exists("magnetic_data.bin"));
    Load_Magnetic_Data_Bin();
    EXPECT_EQ(Message(), "Load_Magnetic_Data_Bin: the magnetic tables are not allocated");
    EXPECT_FALSE(MagDB_Allocated);
}
