/*
 * Checks the binary space-group record by writing records to memory, reading them back and
 * comparing, and by editing bytes at known positions to see bad records refused. Records come
 * either from Record_From_Row, which fills them from a settings row and the Hall reader, or from
 * Set_SpaceGroup. Bytes_Of and Read_Back carry them through the writer and the reader. The
 * settings table must be present before its rows are used, so the tests and P21c_With_Orbits call
 * Set_Spgr_Info first.
 */
#include "symmetry/binary_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "math/fixed_text.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_symbols.hpp"
#include "symmetry/symmetry_tables.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

// Brings a translation into the cell from either side: -0.25 becomes 0.75.
float Reduced(float x) { return x - std::floor(x); }

// The record a builder gives for one settings row, filled from the Hall
// reader: reduced set, inverted half, centring blocks, texts and limits.
Space_Group_Type Record_From_Row(const LTCX_Symmetry_Tables::Spgr_Info_Type& row) {
    // This call has to come first: Lat_Ch, Nlat, Lat_Tr and Inlat, read further down, are shared
    // state describing the lattice of the symbol just read.
    const Hall_Result r = Get_SO_from_Hall(row.Hall_Symbol);
    Space_Group_Type g;
    g.IT_Number = row.IT_Number;
    g.HM_Symbol = Trimmed(row.HM_Symbol);
    g.Hall_Symbol = Trimmed(row.Hall_Symbol);
    g.Crystal_System = Crystal_System_Names[r.Crystal_Code];
    g.Laue_Class = Trimmed(Laue_Class_Symbols[row.Laue_Index]);
    g.Point_Group = Trimmed(Point_Group_Symbols[row.PG_Index]);
    g.Setting_Code = Trimmed(row.Setting_Code);
    g.Setting_Text = "setting of " + g.HM_Symbol;
    g.Is_Hexagonal = r.Crystal_Code == 5 || r.Crystal_Code == 6;
    g.Lattice_Type = Lat_Ch;
    g.Lattice_Symbol = r.Bravais;
    g.Num_Lattice = Nlat;
    g.Latt_trans.assign(Lat_Tr.begin(), Lat_Tr.begin() + Nlat);
    g.Bravais_Text = Trimmed(Lattice_Texts[Inlat]);
    g.Centre_Code = r.Centre_Code;
    g.Centre_Text = Centre_Texts[r.Centre_Code];
    g.Centre_Coord = r.Centre_Coord;
    g.Num_Ops = static_cast<int>(r.Ops.size());
    g.Num_Gen = r.Num_Gen;
    // A copy, so that the loop below can append to it while it walks r.Ops.
    std::vector<Symmetry_Operator_Type> half = r.Ops;
    if (r.Centre_Code != 1)
        for (const auto& op : r.Ops) {
            Symmetry_Operator_Type inv;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) inv.Rotation[i][j] = -op.Rotation[i][j];
                // Inversion through a centre c sends x to 2c - x, so the product has rotation -R
                // and translation 2c - t. With c = 0.25 and t = 0.25 the result is 0.25.
                inv.Translation[i] = Reduced(2 * r.Centre_Coord[i] - op.Translation[i]);
            }
            half.push_back(inv);
        }
    g.SymOp = half;
    // Vector 0 is the null translation, whose block is already in place. The order (reduced set,
    // inverted half, centring copies) fixes which index each operator has.
    for (int c = 1; c < Nlat; ++c)
        for (auto op : half) {
            for (int i = 0; i < 3; ++i) op.Translation[i] = Reduced(op.Translation[i] + Lat_Tr[c][i]);
            g.SymOp.push_back(op);
        }
    g.Multiplicity = static_cast<int>(g.SymOp.size());
    for (const auto& op : g.SymOp) g.SymopSymb.push_back(Get_SymSymb(op));
    for (int i = 0; i < 3; ++i) {
        // The box holds three minima and then three maxima in 24ths, so an entry of 12 becomes
        // 0.5.
        g.Asym_Unit[i][0] = row.Asu_Box[i] / 24.0f;
        g.Asym_Unit[i][1] = row.Asu_Box[i + 3] / 24.0f;
    }
    return g;
}

// P 21/c with two of its orbits filled by hand, one with a representative.
Space_Group_Type P21c_With_Orbits() {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    Space_Group_Type g;
    for (const auto& row : LTCX_Symmetry_Tables::Spgr_Info)
        if (Trimmed(row.Hall_Symbol) == "-P 2ybc") g = Record_From_Row(row);
    // Three orbits with 2, 0 and 4 points give six point texts in all, the numbers behind the byte
    // offsets used in the tests below.
    g.Wyckoff.Num_Orbits = 3;
    auto& a = g.Wyckoff.Orbits[0];
    a.Num_Points = 2;
    a.Multiplicity = 2;
    a.Representative = "0,0,0";
    a.Orbit_Texts[0] = "0,0,0";
    a.Orbit_Texts[1] = "0,1/2,1/2";
    g.Wyckoff.Orbits[1].Num_Points = 0;  // an empty orbit still takes its block
    auto& e = g.Wyckoff.Orbits[2];
    e.Num_Points = 4;
    e.Multiplicity = 4;
    e.Orbit_Texts = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
    return g;
}

std::string Bytes_Of(const Space_Group_Type& g) {
    std::ostringstream out(std::ios::binary);
    // A failed write is recorded but does not stop the test; the bytes written so far, if any, are
    // still returned.
    EXPECT_TRUE(Write_Bin_SpaceGroup(g, out)) << Trimmed(ERR_Symm_Mess);
    return out.str();
}

Space_Group_Type Read_Back(const std::string& bytes, bool& ok) {
    std::istringstream in(bytes, std::ios::binary);
    Space_Group_Type g;
    // The record is deliberately not empty, so that a reader that leaves old contents in place
    // shows up in the comparison.
    g.HM_Symbol = "left over";
    g.SymOp.resize(7);
    Read_Bin_SpaceGroup(g, in, ok);
    return g;
}

std::int32_t Int_At(const std::string& b, std::size_t pos) {
    std::uint32_t u = 0;
    // The lowest byte comes first in the record, so the loop runs from the highest down. The cast
    // to unsigned char keeps a byte such as FF from spreading its sign; four of them give -1.
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[pos + k]);
    return static_cast<std::int32_t>(u);
}

// Names of the fields in which two records differ, for the messages.
std::string Differences(const Space_Group_Type& a, const Space_Group_Type& b) {
    std::string out;
    auto check = [&](bool same, const char* name) {
        if (!same) out += std::string(" ") + name;
    };
// The macro uses the field name twice, for the comparison and as text, so the message cannot name
// a different field from the one compared. A field left out of the list would make records unequal
// without being named.
#define FIELD(f) check(a.f == b.f, #f)
    FIELD(IT_Number);
    FIELD(HM_Symbol);
    FIELD(Hall_Symbol);
    FIELD(Gen_Hall_Symbol);
    FIELD(Crystal_System);
    FIELD(Laue_Class);
    FIELD(Point_Group);
    FIELD(Setting_Code);
    FIELD(Setting_Text);
    FIELD(Is_Hexagonal);
    FIELD(Lattice_Type);
    FIELD(Lattice_Symbol);
    FIELD(Num_Lattice);
    FIELD(Latt_trans);
    FIELD(Bravais_Text);
    FIELD(Centre_Text);
    FIELD(Centre_Code);
    FIELD(Centre_Coord);
    FIELD(Num_Ops);
    FIELD(Multiplicity);
    FIELD(Num_Gen);
    FIELD(SymOp);
    FIELD(SymopSymb);
    FIELD(Wyckoff);
    FIELD(Asym_Unit);
#undef FIELD
    return out;
}

}  // namespace

TEST(BinaryRecord, ReadsBackEveryFieldOfAHandFilledRecord) {
    Space_Group_Type g = P21c_With_Orbits();
    g.Gen_Hall_Symbol = "";  // not part of the record
    bool ok = false;
    const Space_Group_Type back = Read_Back(Bytes_Of(g), ok);
    ASSERT_TRUE(ok) << Trimmed(ERR_Symm_Mess);
    EXPECT_EQ(back.Wyckoff.Orbits[0].Multiplicity, 2);
    EXPECT_EQ(back.Wyckoff.Orbits[0].Representative, "0,0,0");
    EXPECT_EQ(back.Wyckoff.Orbits[2].Multiplicity, 4);
    // Index 3 is the second operator inverted: -x,y+1/2,-z+1/2 becomes x,-y+1/2,z+1/2 once the
    // translations are reduced.
    EXPECT_EQ(back.SymopSymb[3], "x,-y+1/2,z+1/2");
    EXPECT_TRUE(back == g) << Differences(back, g);
}

TEST(BinaryRecord, LayoutHasTheDocumentedSizesAndItems) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    const Space_Group_Type p1 = Record_From_Row(LTCX_Symmetry_Tables::Spgr_Info[0]);
    // The sizes below hold only for a record with one lattice vector, one operator and no orbits,
    // so the row is checked first.
    ASSERT_EQ(p1.HM_Symbol, "P 1");
    // An operator takes 98 bytes: nine rotation integers (36), three translations (12) and a text
    // of 50. With 12 for the lattice vector, 24 for the six limits and 4 for the orbit count, the
    // whole record comes to 465 bytes.
    const std::string b = Bytes_Of(p1);
    // Items 1 to 20, one lattice vector, one operator, limits, orbit count.
    EXPECT_EQ(b.size(), 327u + 12u + 98u + 24u + 4u);
    EXPECT_EQ(Int_At(b, 0), 1);
    EXPECT_EQ(b.substr(4, 20), LTCX_Text::Fixed_Text("P 1", 20));
    // The widths add up to 157, the offset used again below for the hexagonal case.
    EXPECT_EQ(Int_At(b, 4 + 20 + 16 + 12 + 5 + 5 + 5 + 90), 0);  // Is_Hexagonal false
    EXPECT_EQ(Int_At(b, 164), 1);                                // Num_Lattice after the lattice texts
    // First operator: the identity column by column, then its text.
    const std::size_t op = 327 + 12;
    EXPECT_EQ(Int_At(b, op), 1);
    EXPECT_EQ(Int_At(b, op + 4), 0);
    // Offset 16 is the fifth of the nine integers, the middle of the diagonal. The text starts at
    // 48, after rotation and translation.
    EXPECT_EQ(Int_At(b, op + 16), 1);
    EXPECT_EQ(b.substr(op + 48, 50), LTCX_Text::Fixed_Text("x,y,z", 50));

    Space_Group_Type hex = p1;
    hex.Is_Hexagonal = true;
    // True is stored as -1, all bits set, and not as 1.
    EXPECT_EQ(Int_At(Bytes_Of(hex), 157), -1);

    // Each orbit block starts with its point count, the representative is
    // blank-padded, never NUL.
    const std::string w = Bytes_Of(P21c_With_Orbits());
    // The tail is three block heads of 44 bytes (a count of 4 and a representative of 40) and six
    // point texts of 40, 372 bytes together. The orbit count sits just before it.
    std::size_t pos = w.size() - (3 * 44 + 6 * 40);
    EXPECT_EQ(Int_At(w, pos - 4), 3);
    EXPECT_EQ(Int_At(w, pos), 2);
    EXPECT_EQ(w.substr(pos + 4, 40), LTCX_Text::Fixed_Text("0,0,0", 40));
    // Steps over the first head and its two texts to the head of the empty orbit.
    pos += 44 + 2 * 40;
    EXPECT_EQ(Int_At(w, pos), 0);
    EXPECT_EQ(w.substr(pos + 4, 40), std::string(40, ' '));
}

// Uses hand-filled records without orbits, so a failure here points to the fixed items, the
// lattice or the operators.
TEST(BinaryRecord, RoundTripOfEverySetting) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    ASSERT_EQ(LTCX_Symmetry_Tables::Spgr_Info.size(), 612u);
    for (const auto& row : LTCX_Symmetry_Tables::Spgr_Info) {
        const Space_Group_Type g = Record_From_Row(row);
        ASSERT_FALSE(ERR_Symm) << row.Hall_Symbol;
        bool ok = false;
        const Space_Group_Type back = Read_Back(Bytes_Of(g), ok);
        ASSERT_TRUE(ok) << row.Hall_Symbol;
        EXPECT_TRUE(back == g) << row.Hall_Symbol << Differences(back, g);
    }
}

TEST(BinaryRecord, StreamEndingInsideTheRecordIsAFailedRead) {
    const std::string b = Bytes_Of(P21c_With_Orbits());
    // Every proper prefix is tried, the empty one included. The flag starts as true, so the reader
    // itself has to turn it off.
    for (std::size_t n = 0; n < b.size(); ++n) {
        bool ok = true;
        Read_Back(b.substr(0, n), ok);
        ASSERT_FALSE(ok) << n;
        ASSERT_TRUE(ERR_Symm) << n;
    }
    // Ended after item 12: the first twelve items are in the record.
    bool ok = true;
    // Num_Lattice occupies bytes 164 to 167, so 168 bytes end right after it: the count is known
    // but no vector has been read. The empty SymOp also shows that the seven operators put in by
    // Read_Back were removed.
    const Space_Group_Type part = Read_Back(b.substr(0, 168), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(part.IT_Number, 14);
    EXPECT_EQ(part.HM_Symbol, "P 21/C");
    EXPECT_EQ(part.Lattice_Symbol, "mP");
    EXPECT_EQ(part.Num_Lattice, 1);
    EXPECT_TRUE(part.Latt_trans.empty());
    EXPECT_TRUE(part.SymOp.empty());
}

TEST(BinaryRecord, CountsBeyondTheRecordAreRefused) {
    const std::string b = Bytes_Of(P21c_With_Orbits());
    const std::size_t orbits = b.size() - (3 * 44 + 6 * 40) - 4;
    // With one lattice vector the operators begin at 339, and the multiplicity is the second of
    // the three integers before them, at 331.
    const std::size_t mult = 327 + 12 - 8;
    // Returns a changed copy, lowest byte first as in the record, so that each case starts from
    // the good bytes.
    auto with_int = [&](std::size_t pos, std::int32_t v) {
        std::string c = b;
        for (int k = 0; k < 4; ++k)
            c[pos + k] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
        return c;
    };
    ASSERT_EQ(Int_At(b, mult), 4);
    struct Case {
        std::size_t pos;
        std::int32_t value;
    };
    // Each count is tried above its limit and below zero: 27 orbits against 26, 49 points against
    // 48. The huge values check that a count is refused before it is taken as an amount to read.
    for (const Case c : {Case{orbits, 27}, Case{orbits, -1}, Case{orbits + 4, 49}, Case{orbits + 4, -2},
                         Case{mult, 0x7FFFFFFF}, Case{mult, -4}, Case{164, -1}, Case{164, 0x40000000}}) {
        bool ok = true;
        const Space_Group_Type g = Read_Back(with_int(c.pos, c.value), ok);
        EXPECT_FALSE(ok) << c.pos << " " << c.value;
        EXPECT_TRUE(ERR_Symm);
        // Even after a refused read, the orbit count left in the record must fit its 26 places.
        EXPECT_LE(g.Wyckoff.Num_Orbits, 26);
    }
}

// Codes outside their range, an operator count the multiplicity does not
// hold, and a rotation entry no operator has: refused on reading, and a
// record holding them is not written.
TEST(BinaryRecord, CodesAndOperatorCountsBeyondTheRecordAreRefused) {
    const std::string b = Bytes_Of(P21c_With_Orbits());
    // These offsets hold for a record with a single lattice vector, as this one has.
    const std::size_t centre = 311, num_ops = 327, first_entry = 339;
    ASSERT_EQ(Int_At(b, num_ops), 2);
    ASSERT_EQ(Int_At(b, num_ops + 4), 4);
    // Several integers can be changed at once, which the first case needs to break two items
    // together.
    auto with_ints = [&](std::initializer_list<std::pair<std::size_t, std::int32_t>> changes) {
        std::string c = b;
        for (auto [pos, v] : changes)
            for (int k = 0; k < 4; ++k)
                c[pos + k] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
        return c;
    };
    struct Case { std::string bytes; const char* message; };
    // The first case spoils both the centre code and the operator count and expects the message
    // for the centre code, so the order of the checks matters. Three operators fail because,
    // doubled by the inversion, they cannot make a multiplicity of 4. The smallest 32-bit integer
    // is written as a difference because its magnitude does not fit an int; it has no positive
    // counterpart either.
    const Case cases[] = {
        {with_ints({{centre, 7}, {num_ops, 1000}}), "centre code outside 0 to 2"},
        {with_ints({{num_ops, 1000}}), "the number of operators does not agree with the multiplicity"},
        {with_ints({{num_ops, 3}}), "the number of operators does not agree with the multiplicity"},
        {with_ints({{num_ops, -1}}), "the number of operators does not agree with the multiplicity"},
        {with_ints({{num_ops + 8, -1}}), "wrong number of generators"},
        {with_ints({{first_entry, -2147483647 - 1}}), "rotation entry beyond any symmetry operator"},
        {with_ints({{164, 193}}), "wrong number of centring vectors"},
    };
    for (const auto& c : cases) {
        bool ok = true;
        Read_Back(c.bytes, ok);
        EXPECT_FALSE(ok) << c.message;
        // The whole message is compared, leading blank included, so each case must be refused for
        // its own reason and not by some later check.
        EXPECT_EQ(Trimmed(ERR_Symm_Mess), std::string(" Binary space-group record: ") + c.message);
    }
    Space_Group_Type bad = P21c_With_Orbits();
    bad.Centre_Code = 7;
    std::ostringstream out(std::ios::binary);
    // The stream must remain empty, which means the writer checks the record before it puts out
    // the first byte.
    EXPECT_FALSE(Write_Bin_SpaceGroup(bad, out));
    EXPECT_TRUE(out.str().empty());
}

TEST(BinaryRecord, NulPaddedRepresentativeReadsAsBlank) {
    Space_Group_Type g = P21c_With_Orbits();
    std::string b = Bytes_Of(g);
    // From the start of the tail: the first orbit's head and two texts, then the 4 bytes of the
    // empty orbit's own count.
    const std::size_t rep = b.size() - (3 * 44 + 6 * 40) + 4 + 44 + 2 * 40;  // the empty orbit's
    b.replace(rep, 40, std::string(40, '\0'));
    bool ok = false;
    const Space_Group_Type back = Read_Back(b, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.Wyckoff.Orbits[1].Representative, "");
}

TEST(BinaryRecord, RecordWhoseArraysMissTheirCountsIsNotWritten) {
    const Space_Group_Type good = P21c_With_Orbits();
    // Three texts for a multiplicity of 4, no vector where Num_Lattice says 1, and 49 points in an
    // orbit: each copy breaks one agreement between a count and its array, and the rest stays
    // good.
    Space_Group_Type short_ops = good, short_lattice = good, many_points = good;
    short_ops.SymopSymb.pop_back();
    short_lattice.Latt_trans.clear();
    many_points.Wyckoff.Orbits[0].Num_Points = 49;
    for (const Space_Group_Type* g : {&short_ops, &short_lattice, &many_points}) {
        std::ostringstream out(std::ios::binary);
        EXPECT_FALSE(Write_Bin_SpaceGroup(*g, out));
        EXPECT_TRUE(ERR_Symm);
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(BinaryRecord, RoundTripOfEveryBuiltSetting) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    int with_orbits = 0;
    for (const auto& row : LTCX_Symmetry_Tables::Spgr_Info) {
        const std::string hall(Trimmed(row.Hall_Symbol));
        Space_Group_Type g;
        // The full builder also supplies what the hand-filled records lack, such as Wyckoff
        // orbits, so more of the record goes through the round trip.
        Set_SpaceGroup(hall, g, {}, std::nullopt, "HAL");
        ASSERT_FALSE(ERR_Symm) << hall << Trimmed(ERR_Symm_Mess);
        g.Gen_Hall_Symbol.clear();  // not part of the record
        with_orbits += g.Wyckoff.Num_Orbits > 0;
        bool ok = false;
        const Space_Group_Type back = Read_Back(Bytes_Of(g), ok);
        ASSERT_TRUE(ok) << hall;
        EXPECT_TRUE(back == g) << hall << Differences(back, g);
    }
    // Without this the test could pass with hardly any orbit in the records, and the orbit blocks
    // would go untested.
    EXPECT_GT(with_orbits, 200);
}
