/*
 * Checks the binary and the text form of an atom list through string streams, so no files are
 * touched. Two_Atoms supplies the sample that the tests write, read back or adjust, and
 * Expect_Same compares a record that was read with its source. The binary tests pin byte offsets
 * and the handling of bad counts and cut input; the text tests pin columns and the values derived
 * from an anisotropic tensor. Each test builds its own list, so their order does not matter.
 */
#include "crystal/atom_list_io.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

using namespace LTCX_Atom_Lists;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;

namespace {

// The first atom gets distinct values in most fields so that a swapped or shifted field shows up;
// the second sets only label and position and so covers the defaults.
Atom_List_Type Two_Atoms() {
    Atom_List_Type list;
    Allocate_Atom_List(2, list);
    Atom_Type& a = list.Atom[0];
    // Exactly 20 characters, which fills the label field of the binary record with no padding.
    a.Label = "Fe1_long_label_20chr";
    a.Chem_Symbol = "Fe", a.Scatt_Symbol = "FE3+", a.Active = false, a.Atomic_Number = 26, a.Mult = 4;
    a.X = {0.125f, -0.25f, 0.5f}, a.X_Sigma = {1e-4f, 2e-4f, 0.0f}, a.X_Code = {11, 21, 0};
    a.Occ = 0.5f, a.Occ_Code = 31, a.Biso = 0.7f, a.Biso_Sigma = 0.01f;
    a.Aniso_Kind = "u_ij", a.Thermal_Kind = "aniso", a.Aniso = {0.01f, 0.02f, 0.03f, 0.001f, -0.002f, 0.0f};
    a.Aniso_Code[5] = 7, a.Uequiv = 0.02f, a.Charge = 3.0f, a.Moment = 4.5f, a.Index = {1, 2, 3, 4, 5};
    // N_Free is 2 while index 24 is filled: the round trip passes only if the arrays are stored
    // whole, not just their first N_Free entries.
    a.N_Free = 2, a.Free[24] = 1.5f, a.Free_Mult[0] = -1.0f, a.Free_Code[24] = 99;
    a.Info = "first atom";
    list.Atom[1].Label = "O";
    list.Atom[1].X = {0.3f, 0.3f, 0.3f};
    return list;
}

// Floats are compared exactly, since a binary round trip must keep their bits. EXPECT rather than
// ASSERT reports every differing field in one run. Wyckoff is not compared here; the round-trip
// test checks it on its own.
void Expect_Same(const Atom_Type& x, const Atom_Type& y) {
    EXPECT_EQ(x.Label, y.Label);
    EXPECT_EQ(x.Chem_Symbol, y.Chem_Symbol);
    EXPECT_EQ(x.Scatt_Symbol, y.Scatt_Symbol);
    EXPECT_EQ(x.Active, y.Active);
    EXPECT_EQ(x.Atomic_Number, y.Atomic_Number);
    EXPECT_EQ(x.Mult, y.Mult);
    EXPECT_EQ(x.X, y.X);
    EXPECT_EQ(x.X_Sigma, y.X_Sigma);
    EXPECT_EQ(x.X_Mult, y.X_Mult);
    EXPECT_EQ(x.X_Code, y.X_Code);
    EXPECT_EQ(x.Occ, y.Occ);
    EXPECT_EQ(x.Occ_Code, y.Occ_Code);
    EXPECT_EQ(x.Biso, y.Biso);
    EXPECT_EQ(x.Biso_Sigma, y.Biso_Sigma);
    EXPECT_EQ(x.Aniso_Kind, y.Aniso_Kind);
    EXPECT_EQ(x.Thermal_Kind, y.Thermal_Kind);
    EXPECT_EQ(x.Aniso, y.Aniso);
    EXPECT_EQ(x.Aniso_Code, y.Aniso_Code);
    EXPECT_EQ(x.Uequiv, y.Uequiv);
    EXPECT_EQ(x.Charge, y.Charge);
    EXPECT_EQ(x.Moment, y.Moment);
    EXPECT_EQ(x.Index, y.Index);
    EXPECT_EQ(x.N_Free, y.N_Free);
    EXPECT_EQ(x.Free, y.Free);
    EXPECT_EQ(x.Free_Mult, y.Free_Mult);
    EXPECT_EQ(x.Free_Code, y.Free_Code);
    EXPECT_EQ(x.Info, y.Info);
}

}  // namespace

TEST(BinAtomList, TwoAtomsRoundTripInTheirByteLayout) {
    const Atom_List_Type list = Two_Atoms();
    std::ostringstream out;
    Write_Bin_Atom_List(list, out);
    const std::string bytes = out.str();
    // ASSERT, because the substr calls below would throw if they started past the end of a shorter
    // string.
    ASSERT_EQ(bytes.size(), 1202u);  // 4 + 2 x 599
    // The count is stored low byte first. The explicit length is needed because a plain literal
    // would end at its first zero byte.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4, 20), "Fe1_long_label_20chr");
    EXPECT_EQ(bytes.substr(4 + 26, 4), std::string(4, '\0'));         // Active false
    EXPECT_EQ(bytes.substr(603 + 26, 4), std::string(4, '\xff'));     // Active true: -1
    EXPECT_EQ(bytes.substr(4 + 30, 4), std::string("\x1a\0\0\0", 4));  // Z = 26
    EXPECT_EQ(bytes.substr(4 + 86, 4), std::string("\0\0\0\x3f", 4));  // 0.5f
    // The text is padded with spaces, 10 + 30 = 40 bytes, and closes the record: 559 + 40 = 599.
    EXPECT_EQ(bytes.substr(4 + 559, 40), "first atom" + std::string(30, ' '));

    Atom_List_Type back;
    std::istringstream in(bytes);
    // Starts as the opposite of the expected result, so the reader has to set it.
    bool ok = false;
    Read_Bin_Atom_List(back, in, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(back.N_Atoms, 2);
    for (int k = 0; k < 2; ++k) Expect_Same(back.Atom[std::size_t(k)], list.Atom[std::size_t(k)]);
    EXPECT_EQ(back.Atom[0].Wyckoff, ".");
}

TEST(BinAtomList, BadCountsAndCutRecords) {
    std::ostringstream out;
    Write_Bin_Atom_List(Two_Atoms(), out);
    const std::string bytes = out.str();
    {  // cut inside the second record: the first atom is complete
        Atom_List_Type back;
        std::istringstream in(bytes.substr(0, 4 + 599 + 100));
        bool ok = true;
        // The count promises more than the bytes hold, so it is refused.
        Read_Bin_Atom_List(back, in, ok);
        EXPECT_FALSE(ok);
    }
    {  // the same through a stream that cannot tell its size
        // Reports -1, the standard failure value, for every relative seek. The reader cannot
        // compare the count with the bytes left and has to meet the cut while reading, after both
        // atoms have been allocated.
        struct No_Seek : std::stringbuf {
            using std::stringbuf::stringbuf;
            pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
                return pos_type(off_type(-1));
            }
        } buf(bytes.substr(0, 4 + 599 + 100));
        std::istream in(&buf);
        Atom_List_Type back;
        bool ok = true;
        Read_Bin_Atom_List(back, in, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(back.Atom.size(), 2u);
        Expect_Same(back.Atom[0], Two_Atoms().Atom[0]);
        EXPECT_EQ(back.Atom[1].Label, "");  // left at its default
    }
    struct Case {
        std::string bytes;
        bool ok;
    };
    for (const Case& c : {Case{std::string("\xff\xff\xff\xff", 4), false},            // negative
                          Case{std::string("\xff\xff\xff\x7f", 4) + bytes, false},    // far too many
                          Case{std::string("\x01\0", 2), false},                      // count cut
                          Case{std::string("\0\0\0\0", 4), true}}) {                  // none
        // Filled beforehand with two atoms so that the size check can tell an untouched list from
        // one that was cleared or resized. That holds for the valid count of 0 as well.
        Atom_List_Type back = Two_Atoms();
        std::istringstream in(c.bytes);
        bool ok = !c.ok;
        Read_Bin_Atom_List(back, in, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(back.Atom.size(), 2u);  // nothing allocated, nothing released
    }
}

TEST(WriteAtomList, LevelsAndColumns) {
    Atom_List_Type list = Two_Atoms();
    std::ostringstream o0, o1, o2, none;
    Write_Atom_List(list, 0, o0);
    Write_Atom_List(list, 1, o1);
    Write_Atom_List(list, 2, o2);
    Write_Atom_List(Atom_List_Type{}, 0, none);
    EXPECT_EQ(none.str(), "\n  => No atoms provided!\n\n");
    // Level 0: label at column 5, symbol at 16 over the label's end, numbers from 21.
    EXPECT_NE(o0.str().find("\n    O                   0.3000    0.3000    0.3000    0.0000    0.0000        0  None\n"),
              std::string::npos)
        << o0.str();
    // The 20-character label would fill columns 5 to 24. The symbol Fe replaces its characters at
    // 16 and 17, "l_2" survives at 18 to 20, and the first number covers the rest from 21.
    EXPECT_NE(o0.str().find("\n    Fe1_long_laFel_2    0.1250   -0.2500"), std::string::npos);
    // Level 1: the inactive atom has "-" at column 96, Mult after it.
    const auto line = o1.str().substr(o1.str().find("\n    Fe1") + 1);
    // The line was cut just after its newline, so index 95 is column 96.
    EXPECT_EQ(line.substr(95, 1), "-");
    EXPECT_EQ(line.substr(96, 9), "        4");
    // Level 2 leaves out the coordinates, which for the second atom would print as 0.3000, and
    // lists tensor components instead.
    EXPECT_EQ(o2.str().find("0.3000"), std::string::npos);
    EXPECT_NE(o2.str().find("T_11"), std::string::npos);
}

// U = diag(0.01, 0.02, 0.03) in an orthorhombic cell: the eigenvalues are
// the diagonal, RMS their square roots, Uequiv their mean 0.02.
TEST(WriteAtomList, PrincipalAxesOfAnOrthorhombicU) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4.0f, 5.0f, 6.0f}, {90, 90, 90}, cell));
    Atom_List_Type list = Two_Atoms();
    // Clears the off-diagonal terms of the sample, so the principal values can be read straight
    // from the tensor.
    list.Atom[0].Aniso = {0.01f, 0.02f, 0.03f, 0, 0, 0};
    std::ostringstream out;
    Write_Atom_List(list, 0, out, &cell);
    const std::string s = out.str();
    EXPECT_NE(s.find("Isotropic temperature factor Uequiv(A**2):   0.0200\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Isotropic temperature factor Bequiv(A**2):   1.5791\n"), std::string::npos);  // 8 pi^2 0.02
    for (const char* rms : {"0.10000", "0.14142", "0.17321"}) EXPECT_NE(s.find(rms), std::string::npos) << rms;
    EXPECT_NE(s.find("Beta"), std::string::npos);
    // With a = 4 the reciprocal length is 1/4, so the value is 19.7392 x 0.01 / 16 = 0.012337.
    EXPECT_NE(s.find("Beta    0.012337"), std::string::npos);  // 2 pi^2 U11 a*^2
    // A tensor with a negative principal value is flagged.
    list.Atom[0].Aniso = {0.01f, 0.02f, -0.03f, 0, 0, 0};
    // A fresh stream, so the warning cannot come from the first listing. The tensor is still
    // diagonal, which makes -0.03 itself a principal value.
    std::ostringstream neg;
    Write_Atom_List(list, 0, neg, &cell);
    EXPECT_NE(neg.str().find("   -> Matrix U non-positive definite!"), std::string::npos);
}
