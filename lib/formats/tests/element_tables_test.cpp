/*
 * Checks the built-in element, X-ray, anomalous-dispersion and magnetic tables in two ways: cell
 * by cell against the CSV sources they were made from, and against rules of physics and lookup
 * that a copied number alone would not prove. The CSV tests read rows as text, assert the row
 * count, then compare by index, so CSV order and table order have to agree. The tables are state
 * shared by the whole test process, and some tests remove them; tests that index a table directly
 * therefore use the fixture or build it themselves first. Row lookups return one-based numbers
 * with 0 for a miss, which is why indexing subtracts 1.
 */
#include "formats/element_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"

namespace ET = LTCX_Element_Tables;

namespace {

// The committed sources of the tables (the fixed rows kept in tools/data).
std::string Tools_Data(const std::string& name) {
    std::string root = KORVEL_TEST_DATA;
    // Cuts the test-data suffix off the path to reach the repository root. The path has to contain
    // that suffix: otherwise rfind gives npos and erase throws std::out_of_range.
    root.erase(root.rfind("/lib/formats/tests/data"));
    return root + "/tools/data/" + name;
}

// Rows of a comment-headed CSV file, header line dropped; cells may be empty.
std::vector<std::vector<std::string>> Read_Csv(const std::string& name) {
    std::ifstream in(Tools_Data(name));
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void. If
    // the file can't be opened the result is empty, and the caller's row-count assertion stops the
    // test before it indexes anything.
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // Blank and '#' lines are dropped before the header test, so the header is the first line
        // left over, however many comment lines stand above it.
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) cells.push_back(cell);
        // getline yields no last cell when a line ends in a comma: "a,b," gives only "a" and "b".
        // Adding the empty third cell keeps the column count fixed, so callers can index the last
        // columns even when they are blank.
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// A filled cell must be stored as the float nearest to its decimals.
void Expect_Cell(const std::string& cell, float stored, const std::string& where) {
    // An empty cell means the source fixes no value there, so whatever the table stores is
    // accepted. A test that needs a blank to mean zero has to check that itself.
    if (cell.empty()) return;
    // Exact equality is intended: stof rounds the decimals to a float just as the table's literal
    // should have been, so a single changed digit shows up instead of vanishing in a tolerance.
    EXPECT_EQ(stored, std::stof(cell)) << where;
}

// Brings a CSV symbol to the fixed width of the stored text, since the tables keep trailing
// blanks: "O" with n = 2 becomes "O ". Text longer than n is cut.
std::string Pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Builds the four table groups before each test that uses it, because a lifecycle test may have
// removed them earlier in the same process. Repeating the calls is harmless: a table already
// present keeps its rows and addresses.
class TablesPresent : public ::testing::Test {
  protected:
    void SetUp() override {
        ET::Set_Element_Table();
        ET::Set_Xray_Form_Table();
        ET::Set_Anomalous_Table();
        ET::Set_Magnetic_Form_Tables();
    }
};

// Electrons of an X-ray key: Z less the charge written after the symbol.
int Electrons(const ET::Xray_Form_Factor_Type& row) {
    const std::string key(LTCX_Text::Trimmed(row.Symb));
    // The "ze" row stands for no scattering at all, so its count is 0 whatever Z the row holds.
    if (key == "ze") return 0;
    const auto sign = key.find_first_of("+-");
    if (sign == std::string::npos) return row.Z;
    // Keys write the sign before a single digit, so the charge is the character after the sign.
    // "fe+3" gives 26 - 3 = 23 electrons and "o-2" gives 8 + 2 = 10; a key without a sign, such as
    // "siv", returned Z above.
    const int charge = key[sign + 1] - '0';
    return key[sign] == '+' ? row.Z - charge : row.Z + charge;
}

}  // namespace

// ------------------------------------------------------------------ elements

TEST_F(TablesPresent, ElementTableHoldsEveryFixedCellOfItsSource) {
    const auto rows = Read_Csv("element_table.csv");
    // Both counts are asserted before the loop, since it indexes the two sequences with the same
    // k.
    ASSERT_EQ(rows.size(), 108u);
    ASSERT_EQ(ET::Element_Info.size(), 108u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& c = rows[k];
        const auto& e = ET::Element_Info[k];
        const std::string where = "row " + c[0] + " " + c[1];
        EXPECT_EQ(e.Symb, Pad(c[1], 2)) << where;
        EXPECT_EQ(e.Name, Pad(c[2], 12)) << where;
        // A blank atomic number in the source is left unchecked here; the invariants test covers Z
        // for the first 105 rows.
        if (!c[3].empty()) {
            EXPECT_EQ(e.Z, std::stoi(c[3])) << where;
        }
        // The order follows CSV columns 4 to 10, so entry j is compared with cell 4 + j.
        // Reordering this list without the CSV would compare unrelated quantities.
        const float stored[] = {e.Atomic_Weight, e.Covalent_Radius, e.Waals_Radius, e.Atomic_Volume,
                                e.Fermi_Length,  e.Incoherent_Xs,   e.Absorption_Xs};
        for (int j = 0; j < 7; ++j) Expect_Cell(c[4 + j], stored[j], where);
        for (int s = 0; s < 5; ++s) {
            // Oxidation states sit in cells 11 to 15 and their radii in 16 to 20, paired by slot:
            // cell 11 goes with cell 16. Unlike the columns above, a blank here must be stored as
            // 0, because 0 marks an unused slot.
            EXPECT_EQ(e.Oxidation_States[s], c[11 + s].empty() ? 0 : std::stoi(c[11 + s])) << where;
            EXPECT_EQ(e.Ionic_Radii[s], c[16 + s].empty() ? 0.0f : std::stof(c[16 + s])) << where;
        }
    }
}

TEST_F(TablesPresent, ElementTableInvariants) {
    std::set<std::string> symbols;
    for (std::size_t k = 0; k < ET::Element_Info.size(); ++k) {
        const auto& e = ET::Element_Info[k];
        EXPECT_NE(e.Symb, "  ");
        symbols.insert(e.Symb);
        // The first 105 rows are ordered by atomic number, so row Z can be reached as index Z - 1.
        // The last three break that rule: "BS" is row 106 with Z 5, and "D" is row 108 with Z 1.
        if (k < 105) {
            EXPECT_EQ(e.Z, static_cast<int>(k) + 1) << e.Symb;
        }
        EXPECT_GE(e.Absorption_Xs, 0.0f) << e.Symb;
        EXPECT_GE(e.Incoherent_Xs, 0.0f) << e.Symb;
        // An empty oxidation-state slot never carries a radius.
        for (int s = 0; s < 5; ++s)
            if (e.Oxidation_States[s] == 0) {
                // Keeps charge 0 harmless as a request: a match with an unused slot would still
                // yield radius 0, the value expected for "FE" with charge 0.
                EXPECT_EQ(e.Ionic_Radii[s], 0.0f) << e.Symb;
            }
    }
    // A set drops repeats, so a size equal to the row count proves that no symbol occurs twice and
    // a search by symbol has one answer.
    EXPECT_EQ(symbols.size(), 108u);
}

TEST(ElementLookups, FieldsBySymbolAndTheirDefaults) {
    struct Case {
        const char* what;
        float value, expected;
    };
    // Defaults differ by field and by reason. An unknown symbol gives weight 0 but radius 1.4,
    // while YB and PU are listed elements whose radius is stored as 0 and come back as 0, not 1.4.
    // A leading blank is not skipped by these lookups, so " O" counts as unknown.
    const Case cases[] = {
        {"weight fe", ET::Get_Element_Weight("fe"), 55.847f},
        {"weight Fe", ET::Get_Element_Weight("Fe"), 55.847f},
        {"weight FE", ET::Get_Element_Weight("FE"), 55.847f},
        {"weight Fe3+", ET::Get_Element_Weight("Fe3+"), 55.847f},
        // One key rule for every lookup: a digit or sign after one letter is O.
        {"weight O2", ET::Get_Element_Weight("O2"), 15.9994f},
        {"weight O-", ET::Get_Element_Weight("O-"), 15.9994f},
        {"volume O2", ET::Get_Element_Volume("O2"), 14.0f},
        {"weight XX", ET::Get_Element_Weight("XX"), 0.0f},
        {"weight empty", ET::Get_Element_Weight(""), 0.0f},
        {"radius O2", ET::Get_Element_Radius("O2"), 0.73f},
        {"radius o'", ET::Get_Element_Radius("o'"), 0.73f},
        {"radius XX", ET::Get_Element_Radius("XX"), 1.4f},
        {"radius blank O", ET::Get_Element_Radius(" O"), 1.4f},
        {"radius YB", ET::Get_Element_Radius("YB"), 0.0f},
        {"radius PU", ET::Get_Element_Radius("PU"), 0.0f},
        {"fermi H", ET::Get_Element_Fermi_Length("H "), -0.3739f},
        {"fermi D", ET::Get_Element_Fermi_Length("D "), 0.6671f},
        {"fermi B", ET::Get_Element_Fermi_Length("B "), 0.53f},
        {"fermi BS", ET::Get_Element_Fermi_Length("BS"), 0.665f},
        {"fermi ZE", ET::Get_Element_Fermi_Length("ZE"), 0.0f},
        {"fermi V", ET::Get_Element_Fermi_Length("V "), -0.0382f},
        {"incoh H", ET::Get_Element_Incoh_Xs("h"), 80.26f},
        {"abs Gd", ET::Get_Element_Abs_Xs("Gd"), 49700.0f},
        {"ionic FE 2", ET::Get_Element_Ionic_Radius("FE", 2), 0.76f},
        {"ionic FE 3", ET::Get_Element_Ionic_Radius("FE", 3), 0.64f},
        {"ionic FE 4", ET::Get_Element_Ionic_Radius("FE", 4), 0.0f},
        {"ionic O -2", ET::Get_Element_Ionic_Radius("O ", -2), 1.4f},
        {"ionic MN 7", ET::Get_Element_Ionic_Radius("MN", 7), 0.46f},
        {"ionic KU 4", ET::Get_Element_Ionic_Radius("KU", 4), 0.0f},
        {"ionic FE 0", ET::Get_Element_Ionic_Radius("FE", 0), 0.0f},
        {"ionic XX 2", ET::Get_Element_Ionic_Radius("XX", 2), 0.0f},
        {"oxid states C -4", ET::Get_Element_Oxid_States("C", -4), 0.15f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

// Neutron columns taken from the packages, against the 1992 compilation as
// printed in the neutron-scattering literature (b in fm / 10, barn).
TEST(ElementLookups, NeutronDataMatchThe1992Compilation) {
    struct Case {
        const char* symbol;
        double b, sigma_inc, sigma_abs;
    };
    const Case cases[] = {
        {"NI", 1.03, 5.2, 4.49},     {"CU", 0.7718, 0.55, 3.78}, {"SI", 0.41491, 0.004, 0.171},
        {"TI", -0.3438, 2.87, 6.09}, {"MN", -0.373, 0.4, 13.3},  {"CD", 0.487, 3.46, 2520.0},
        // Rows whose printed values were slips (a digit off, or 0 for a value
        // left out): Ne absorption 0.039, Hf absorption 104.1, Gd incoherent
        // 151, D (H-2) incoherent 2.05 and absorption 0.000519 barn.
        {"NE", 0.4566, 0.008, 0.039}, {"HF", 0.777, 2.6, 104.1},   {"GD", 0.65, 151.0, 49700.0},
        {"D", 0.6671, 2.05, 0.000519},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ET::Get_Element_Fermi_Length(c.symbol), c.b, 1e-4) << c.symbol;
        EXPECT_NEAR(ET::Get_Element_Incoh_Xs(c.symbol), c.sigma_inc, 1e-3) << c.symbol;
        // The tolerance is 1 % of the value because absorption spans about eight decades: it
        // allows 497 for GD at 49700 but only about 5e-6 for D at 0.000519. One fixed tolerance
        // would be too strict for the first or meaningless for the second.
        EXPECT_NEAR(ET::Get_Element_Abs_Xs(c.symbol), c.sigma_abs, 1e-2 * c.sigma_abs) << c.symbol;
    }
}

TEST(ElementLookups, AtomicNumberFromLabels) {
    struct Case {
        const char* label;
        const char* symbol;
        int z;  // -7: left as the caller set it
    };
    // The cases pin down how a label is reduced. Leading blanks are skipped and case is
    // normalised, so "CL1" gives "Cl". When the two letters are no element but the first one is,
    // the first is taken: "HN1" gives "H " and "OLL" gives "O ". When neither is known the letters
    // are kept and z is not touched, as for "Xx1".
    const Case cases[] = {
        {"   Fe3+", "Fe", 26}, {"O2-", "O ", 8},  {"C12", "C ", 6},  {"D1", "D ", 1},   {"Bs", "Bs", 5},
        {"Ze", "Ze", 1},       {"Ow1", "O ", 8}, {"CL1", "Cl", 17}, {"O_1", "O ", 8}, {"fe", "Fe", 26},
        {"N.2", "N ", 7},      {"S-", "S ", 16},  {"", "  ", -7},   {"HN1", "H ", 1},  {"HA2", "H ", 1},
        {"Ca1", "Ca", 20},     {"OLL", "O ", 8},  {"Xx1", "Xx", -7}, {"Q1", "Q ", -7},
    };
    for (const Case& c : cases) {
        std::string symbol(2, '?');
        int z = -7;
        ET::Get_Element_Z(c.label, symbol, z);
        EXPECT_EQ(symbol, c.symbol) << c.label;
        EXPECT_EQ(z, c.z) << c.label;
    }
    // A longer buffer is blank-padded; a shorter one still gets two characters.
    std::string wide(6, 'x'), empty;
    ET::Get_Element_Z("Mn2+", wide);
    ET::Get_Element_Z("Mn2+", empty);
    EXPECT_EQ(wide, "Mn    ");
    EXPECT_EQ(empty, "Mn");
}

TEST(ElementLookups, AtomicNumberWithoutZLeavesTheTableAbsent) {
    // Removed first because an earlier test may have left the table built, which would hide
    // whether the next call builds it.
    ET::Remove_Element_Table();
    std::string symbol(2, ' ');
    ET::Get_Element_Z("Fe", symbol);
    EXPECT_EQ(symbol, "Fe");
    EXPECT_TRUE(ET::Element_Info.empty());
    int z = 0;
    // Asking for Z needs the table, so this overload builds it when absent; the one without z
    // above must not.
    ET::Get_Element_Z("Fe", symbol, z);
    EXPECT_EQ(z, 26);
    EXPECT_EQ(ET::Element_Info.size(), 108u);
}

TEST(ElementLookups, RowSearchForTablesOfOneColumnPerElement) {
    EXPECT_EQ(ET::Find_Element_Row("Fe3+"), 26);
    // Deuterium keeps its own row although it shares Z 1 with hydrogen, so this result is a row
    // number and can't be used as an atomic number.
    EXPECT_EQ(ET::Find_Element_Row("D"), 108);
    EXPECT_EQ(ET::Find_Element_Row("BS"), 106);
    EXPECT_EQ(ET::Find_Element_Row("Xx"), 0);
}

// --------------------------------------------------------- X-ray form factors

TEST_F(TablesPresent, XrayTableHoldsEveryFixedCellOfItsSource) {
    const auto rows = Read_Csv("xray_form_table.csv");
    ASSERT_EQ(rows.size(), 214u);
    ASSERT_EQ(ET::Xray_Form_Coef.size(), 214u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& c = rows[k];
        const auto& x = ET::Xray_Form_Coef[k];
        const std::string where = "row " + c[0] + " " + c[1];
        EXPECT_EQ(x.Symb, Pad(c[1], 4)) << where;
        if (!c[2].empty()) {
            EXPECT_EQ(x.Z, std::stoi(c[2])) << where;
        }
        // Cells 3 to 6 hold the four amplitudes and 7 to 10 the four exponents, so term j pairs
        // cell 3 + j with cell 7 + j; cell 11 is the constant.
        for (int j = 0; j < 4; ++j) {
            Expect_Cell(c[3 + j], x.a[j], where);
            Expect_Cell(c[7 + j], x.b[j], where);
        }
        Expect_Cell(c[11], x.c, where);
    }
}

// f(0) = a1 + a2 + a3 + a4 + c is the number of electrons of the atom or ion.
TEST_F(TablesPresent, XrayFormFactorAtZeroCountsTheElectrons) {
    for (const auto& row : ET::Xray_Form_Coef) {
        // The coefficients are fitted, so their sum only comes near a whole number. The 0.06
        // leaves room for that, yet a charge wrong by one electron is far outside it.
        EXPECT_NEAR(ET::Xray_Form_Factor(row, 0.0), Electrons(row), 0.06) << row.Symb;
        // Z is that of the element, as the element table numbers it.
        if (row.Symb != "ze  " && row.Symb != "d   ") {
            // Strips the charge and padding to leave the bare element symbol: "fe+3" and "fe  "
            // both give "fe".
            std::string symbol = row.Symb.substr(0, row.Symb.find_first_of("+- "));
            if (symbol == "cv" || symbol == "siv") symbol.pop_back();  // valence rows
            // A miss returns 0, which would make the index on the next line -1; the assertion
            // stops the test before that.
            ASSERT_GT(ET::Find_Element_Row(symbol), 0) << row.Symb;
            EXPECT_EQ(row.Z, ET::Element_Info[ET::Find_Element_Row(symbol) - 1].Z) << row.Symb;
        }
    }
    const auto& h = ET::Xray_Form_Coef[ET::Find_Xray_Form_Row("h") - 1];
    const auto& d = ET::Xray_Form_Coef[ET::Find_Xray_Form_Row("d") - 1];
    const auto& ze = ET::Xray_Form_Coef[ET::Find_Xray_Form_Row("ze") - 1];
    for (double s : {0.0, 0.1, 0.37, 1.0, 2.5}) {
        // Exact equality holds because an isotope has the same electrons: the d row must carry the
        // same coefficients as the h row, not merely similar ones.
        EXPECT_EQ(ET::Xray_Form_Factor(d, s), ET::Xray_Form_Factor(h, s)) << s;
        EXPECT_EQ(ET::Xray_Form_Factor(ze, s), 0.0) << s;
    }
}

TEST_F(TablesPresent, XraySearchMatchesAllFourCharacters) {
    struct Case {
        const char* species;
        const char* key;  // nullptr: a miss
    };
    // Keys are compared whole, not by prefix, so "fe+" finds nothing although "fe+3" exists. The
    // sign has to come before the digit, which makes "fe3+" a miss here even though the element
    // lookups accept "Fe3+".
    const Case cases[] = {
        {"Fe+3", "fe+3"}, {"FE", "fe  "},    {"Si", "si  "},  {"S", "s   "},
        {"cv", "cv  "},   {"H-1", "h-1 "},   {"o-2", "o-2 "}, {"fe3+", nullptr},
        {"fe+", nullptr}, {"fe+4", nullptr}, {"", nullptr},   {"Xx", nullptr},
    };
    for (const Case& c : cases) {
        const int row = ET::Find_Xray_Form_Row(c.species);
        if (!c.key) {
            EXPECT_EQ(row, 0) << c.species;
            continue;
        }
        ASSERT_GT(row, 0) << c.species;
        EXPECT_EQ(ET::Xray_Form_Coef[row - 1].Symb, c.key) << c.species;
    }
    EXPECT_EQ(ET::Find_Xray_Form_Row("h"), 1);
    EXPECT_EQ(ET::Find_Xray_Form_Row("ze"), 213);
    EXPECT_EQ(ET::Find_Xray_Form_Row("d"), 214);
    // The search key: lower case, other characters kept, 4 characters.
    EXPECT_EQ(ET::Xray_Form_Key("Fe+3"), "fe+3");
    EXPECT_EQ(ET::Xray_Form_Key("NA+1x"), "na+1");
    EXPECT_EQ(ET::Xray_Form_Key("Si"), "si  ");
}

TEST_F(TablesPresent, XrayNegativeExponentsAndShortRowsAreKept) {
    // Returns a copy of the row. Only keys present in the table may be passed, since a miss gives
    // row 0 and the index would become -1.
    auto row = [](const char* key) { return ET::Xray_Form_Coef[ET::Find_Xray_Form_Row(key) - 1]; };
    // These negative exponents belong to the source data. With b below zero the term exp(-b s^2)
    // grows with s instead of decaying, so they look like sign errors and must not be "corrected".
    EXPECT_LT(row("o-1").b[3], 0.0f);
    EXPECT_LT(row("k+1").b[2], 0.0f);
    EXPECT_LT(row("ca+2").b[0], 0.0f);
    for (const char* key : {"sc+3", "ti+3", "ti+4"}) EXPECT_LT(row(key).b[2], 0.0f) << key;
    for (const char* key : {"sr+2", "y+3", "zr+4", "rh+3", "rh+4", "sn+4"})
        EXPECT_LT(row(key).b[3], 0.0f) << key;
    // These ions have only three exponential terms; a zero amplitude makes the fourth add nothing,
    // so evaluation needs no special case for them.
    for (const char* key : {"mo+6", "pd+2", "ag+2", "cd+2", "in+3", "sb+5"}) {
        EXPECT_EQ(row(key).a[3], 0.0f) << key;
        EXPECT_EQ(row(key).b[3], 0.0f) << key;
    }
    const auto o2 = row("o-2");
    EXPECT_EQ(o2.a[2] + o2.a[3] + o2.b[2] + o2.b[3], 0.0f);
}

// ------------------------------------------------------- anomalous dispersion

TEST_F(TablesPresent, AnomalousTableHoldsEveryFixedCellOfItsSource) {
    const auto rows = Read_Csv("anomalous_table.csv");
    ASSERT_EQ(rows.size(), 98u);
    ASSERT_EQ(ET::Anomalous_Coef.size(), 98u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& c = rows[k];
        const auto& a = ET::Anomalous_Coef[k];
        const std::string where = "row " + c[0] + " " + c[1];
        EXPECT_EQ(a.Symb, Pad(c[1], 2)) << where;
        for (int j = 0; j < 5; ++j) {
            // The five f' columns come first (cells 2 to 6), then the five f'' columns (cells 7 to
            // 11), both in the same wavelength order.
            Expect_Cell(c[2 + j], a.Dfp[j], where);
            Expect_Cell(c[7 + j], a.Dfpp[j], where);
        }
    }
    const auto tubes = Read_Csv("xray_tube_lines.csv");
    ASSERT_EQ(tubes.size(), 7u);
    for (std::size_t k = 0; k < tubes.size(); ++k) {
        const auto& t = ET::Xray_Tube_Lines[k];
        EXPECT_EQ(t.Anode, tubes[k][1]);
        EXPECT_EQ(t.Kalpha1, std::stof(tubes[k][2]));
        EXPECT_EQ(t.Kalpha2, std::stof(tubes[k][3]));
        EXPECT_EQ(t.Kbeta, std::stof(tubes[k][4]));
    }
}

TEST_F(TablesPresent, AnomalousRowsFollowTheElements) {
    // The first 97 rows run parallel to the element table, so one z indexes both. Row 98 is "ze",
    // not element 98, so the loop has to stop before it.
    for (int z = 1; z <= 97; ++z) {
        const std::string upper = ET::Element_Info[z - 1].Symb;
        const std::string lower = LTCX_String_Utilities::L_Case(upper);
        EXPECT_EQ(ET::Anomalous_Coef[z - 1].Symb, lower) << z;
        EXPECT_EQ(ET::Find_Anomalous_Row(upper), z) << upper;
        // f'' measures absorption and is never negative.
        for (float f2 : ET::Anomalous_Coef[z - 1].Dfpp) EXPECT_GE(f2, 0.0f) << upper;
    }
    const auto& fe = ET::Anomalous_Coef[ET::Find_Anomalous_Row("Fe") - 1];
    // Index 2 is the third column, the one Anomalous_Column picks for 1.5406, the Cu Kalpha1
    // wavelength.
    EXPECT_EQ(fe.Dfp[2], -1.179f);
    EXPECT_EQ(fe.Dfpp[2], 3.204f);
    for (int row : {1, 2, 98})
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(ET::Anomalous_Coef[row - 1].Dfp[k], 0.0f) << row;
            EXPECT_EQ(ET::Anomalous_Coef[row - 1].Dfpp[k], 0.0f) << row;
        }
    EXPECT_EQ(ET::Find_Anomalous_Row("ze"), 98);
    EXPECT_EQ(ET::Find_Anomalous_Row("c"), 6);
    EXPECT_EQ(ET::Find_Anomalous_Row("xx"), 0);
}

TEST(AnomalousColumn, NearestKalpha1LowerColumnOnATie) {
    // Widening to double before adding keeps the midpoint from being rounded to float, which could
    // move it nearer to one line and make this no tie at all.
    const double tie =
        (static_cast<double>(ET::Xray_Tube_Lines[1].Kalpha1) + ET::Xray_Tube_Lines[2].Kalpha1) / 2;
    struct Case {
        double lambda;
        int column;
    };
    // No wavelength is too far away: 0.1 still gets column 5 and 5.0 column 1. Column 0 is kept
    // for input that is no wavelength, namely zero, negative or NaN; NaN needs its own case
    // because comparisons with it are false.
    const Case cases[] = {{1.5406, 3},
                          {2.2, 1},
                          {1.79, 2},
                          {1.40, 3},
                          {0.62, 5},
                          {0.1, 5},
                          {5.0, 1},
                          {tie, 2},
                          {0.0, 0},
                          {-1.54, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_EQ(ET::Anomalous_Column(c.lambda), c.column) << c.lambda;
}

TEST(AnomalousColumn, TubeLinesAreOrderedAsEmissionLines) {
    // Kbeta lies above Kalpha in energy, Kalpha1 above Kalpha2.
    for (const auto& t : ET::Xray_Tube_Lines) {
        // A higher photon energy means a shorter wavelength, so the order by energy is reversed in
        // these comparisons.
        EXPECT_LT(t.Kbeta, t.Kalpha1) << t.Anode;
        EXPECT_LT(t.Kalpha1, t.Kalpha2) << t.Anode;
    }
    // The five columns run in order of decreasing wavelength.
    for (int k = 1; k < 5; ++k) EXPECT_LT(ET::Xray_Tube_Lines[k].Kalpha1, ET::Xray_Tube_Lines[k - 1].Kalpha1);
    EXPECT_NEAR(ET::Xray_Tube_Lines[2].Kalpha1, 1.540593, 1e-4);  // Cu Kalpha1
}

// --------------------------------------------------- magnetic form factors

TEST_F(TablesPresent, MagneticTablesHoldEveryFixedCellOfTheirSources) {
    const std::pair<const char*, std::span<const ET::Magnetic_Form_Factor_Type>> tables[] = {
        {"magnetic_form_j0.csv", ET::Magnetic_Form_J0},
        {"magnetic_form_j2.csv", ET::Magnetic_Form_J2},
        {"magnetic_form_j4.csv", ET::Magnetic_Form_J4},
        {"magnetic_form_j6.csv", ET::Magnetic_Form_J6},
    };
    for (const auto& [file, table] : tables) {
        const auto rows = Read_Csv(file);
        // The row count guards the indexing of table[k] below; cell 1 holds the label and cells 2
        // to 8 the seven coefficients.
        ASSERT_EQ(rows.size(), table.size()) << file;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::string where = std::string(file) + " row " + rows[k][0];
            EXPECT_EQ(table[k].Symb, Pad(rows[k][1], 4)) << where;
            for (int j = 0; j < 7; ++j) Expect_Cell(rows[k][2 + j], table[k].Coef[j], where);
        }
    }
    EXPECT_EQ(ET::Magnetic_Form_J0.size(), 119u);
    EXPECT_EQ(ET::Magnetic_Form_J2.size(), 97u);
    EXPECT_EQ(ET::Magnetic_Form_J4.size(), 97u);
    EXPECT_EQ(ET::Magnetic_Form_J6.size(), 39u);
}

// <j0>(0) = A + B + C + D = 1 for a normalised radial density; <jl>(0) = 0.
TEST_F(TablesPresent, MagneticJ0IsOneAtZero) {
    // Stops at 98 because rows 99 and 100, "MXX1" and "MXX2", are all-zero placeholders that give
    // 0 and not 1; they are checked separately below.
    for (int i = 1; i <= 98; ++i) {
        const auto& row = ET::Magnetic_Form_J0[i - 1];
        EXPECT_NEAR(ET::Magnetic_Form_J0_Value(row, 0.0), 1.0, 0.003) << row.Symb;
        // Row 98 is "MO1 ", which has no companion rows, so only the first 97 share their index
        // with the J2 and J4 tables.
        if (i <= 97) {
            EXPECT_EQ(ET::Magnetic_Form_Jl_Value(ET::Magnetic_Form_J2[i - 1], 0.0), 0.0);
            // The companion rows name the same ion without the leading letter.
            EXPECT_EQ(ET::Magnetic_Form_J2[i - 1].Symb, row.Symb.substr(1) + " ") << i;
            EXPECT_EQ(ET::Magnetic_Form_J4[i - 1].Symb, row.Symb.substr(1) + " ") << i;
        }
        // The J6 table is shorter and has its own numbering, so its row has to be looked up:
        // "MGD3" is row 67 in J0 but row 9 in J6. A 0 means the ion has no J6 row and the check is
        // skipped.
        if (const int j6 = ET::Magnetic_Form_J6_Row(i)) {
            EXPECT_EQ(ET::Magnetic_Form_J6[j6 - 1].Symb, row.Symb.substr(1) + " ") << i;
        }
    }
    for (const char* label : {"MXX1", "MXX2"}) {
        const auto& row = ET::Magnetic_Form_J0[ET::Find_Magnetic_Form_J0(label) - 1];
        for (double s : {0.0, 0.3, 1.2}) EXPECT_EQ(ET::Magnetic_Form_J0_Value(row, s), 0.0) << label;
    }
    // The published <j2> rows of Ni3+ and Ni4+ are the same numbers.
    EXPECT_EQ(ET::Magnetic_Form_J2[36].Coef, ET::Magnetic_Form_J2[37].Coef);
    // <jl>(s) is s^2 times the sum of the exponentials.
    const auto& fe3 = ET::Magnetic_Form_J2[26];
    const double s = 0.4;
    // J0_Value applied to a J2 row gives the bare sum without the s^2 factor, so the two functions
    // can be checked against each other. DOUBLE_EQ allows a few units in the last place, as the
    // factors may be multiplied in another order.
    EXPECT_DOUBLE_EQ(ET::Magnetic_Form_Jl_Value(fe3, s), s * s * ET::Magnetic_Form_J0_Value(fe3, s));
}

TEST_F(TablesPresent, MagneticLabelsAndTheirCompanionRows) {
    struct Case {
        const char* label;
        int j0, j2, j6;
    };
    const Case cases[] = {
        {"MFE3", 27, 27, 0}, {"MGD3", 67, 67, 9}, {"MPR3", 97, 97, 39}, {"JHO2", 111, 0, 0},
        {"JCE2", 101, 0, 0}, {"MO1 ", 98, 0, 0},  {"MO1", 98, 0, 0},    {"MMO1", 50, 50, 0},
        {"MXX1", 99, 0, 0},  {"MXX2", 100, 0, 0}, {"JSM3", 0, 0, 0},    {"JEU3", 0, 0, 0},
        {"mfe3", 0, 0, 0},   {"FE3 ", 0, 0, 0},   {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A missed label gives i = 0, which is then passed on: the companion functions have to
        // answer 0 for it as well, so callers can chain them without a test in between. Labels are
        // case-sensitive ("mfe3" misses), but short ones match their padded form ("MO1").
        const int i = ET::Find_Magnetic_Form_J0(c.label);
        EXPECT_EQ(i, c.j0) << c.label;
        EXPECT_EQ(ET::Magnetic_Form_J2_Row(i), c.j2) << c.label;
        EXPECT_EQ(ET::Magnetic_Form_J4_Row(i), c.j2) << c.label;
        EXPECT_EQ(ET::Magnetic_Form_J6_Row(i), c.j6) << c.label;
    }
    EXPECT_EQ(ET::Magnetic_Form_J2[26].Symb, "FE3 ");
    EXPECT_EQ(ET::Magnetic_Form_J6[8].Symb, "GD3 ");
    EXPECT_EQ(ET::Magnetic_Form_J6[38].Symb, "PR3 ");
}

// ------------------------------------------------------------------ lifecycle

TEST(TableLifecycle, RebuildKeepsRowsAndAddressesAndRemoveIsHarmless) {
    ET::Remove_Element_Table();
    ET::Remove_Element_Table();  // absent: nothing to do
    ET::Remove_Xray_Form_Table();
    ET::Remove_Anomalous_Table();
    ET::Remove_Magnetic_Form_Tables();
    EXPECT_TRUE(ET::Element_Info.empty());
    EXPECT_EQ(ET::Find_Xray_Form_Row("fe"), 0);  // absent: nothing to find
    EXPECT_EQ(ET::Find_Anomalous_Row("fe"), 0);
    EXPECT_EQ(ET::Find_Magnetic_Form_J0("MFE3"), 0);

    // A lookup after a removal builds the table again with the same values.
    EXPECT_EQ(ET::Get_Element_Weight("Fe"), 55.847f);
    EXPECT_EQ(ET::Element_Info.size(), 108u);

    ET::Set_Xray_Form_Table();
    ET::Set_Anomalous_Table();
    ET::Set_Magnetic_Form_Tables();
    // Addresses are recorded so that the repeated Set calls below can be shown to leave storage in
    // place. A rebuild that moved the rows would break references held by callers, even with equal
    // values.
    const auto* element = ET::Element_Info.data();
    const auto* xray = &ET::Xray_Form_Coef[53];
    const auto* anomalous = ET::Anomalous_Coef.data();
    const auto* j6 = ET::Magnetic_Form_J6.data();
    ET::Set_Element_Table();
    ET::Set_Xray_Form_Table();
    ET::Set_Anomalous_Table();
    ET::Set_Magnetic_Form_Tables();
    EXPECT_EQ(ET::Element_Info.data(), element);
    EXPECT_EQ(&ET::Xray_Form_Coef[53], xray);
    EXPECT_EQ(ET::Anomalous_Coef.data(), anomalous);
    EXPECT_EQ(ET::Magnetic_Form_J6.data(), j6);

    // Kept row numbers stay valid across a removal and a new build.
    const int fe3 = ET::Find_Xray_Form_Row("fe+3");
    ET::Remove_Xray_Form_Table();
    ET::Set_Xray_Form_Table();
    EXPECT_EQ(ET::Find_Xray_Form_Row("fe+3"), fe3);
    EXPECT_EQ(&ET::Xray_Form_Coef[53], xray);
}

TEST(TableLifecycle, EightThreadsReadPresentTablesAlike) {
    // Built before any thread starts, because an element lookup on an absent table would build it.
    // With the tables present the threads only read shared data.
    ET::Set_Element_Table();
    ET::Set_Xray_Form_Table();
    ET::Set_Anomalous_Table();
    ET::Set_Magnetic_Form_Tables();
    // One fixed order of additions over the tables, so repeated runs give the same rounding and
    // the sums can be compared exactly.
    auto sweep = [] {
        double sum = 0.0;
        for (const auto& row : ET::Xray_Form_Coef)
            for (double s = 0.0; s < 1.5; s += 0.05) sum += ET::Xray_Form_Factor(row, s);
        for (const auto& row : ET::Magnetic_Form_J0) sum += ET::Magnetic_Form_J0_Value(row, 0.25);
        for (const auto& row : ET::Magnetic_Form_J6) sum += ET::Magnetic_Form_Jl_Value(row, 0.25);
        for (const auto& row : ET::Anomalous_Coef) sum += row.Dfp[2] + row.Dfpp[2];
        for (const auto& e : ET::Element_Info)
            sum += ET::Get_Element_Fermi_Length(e.Symb) + ET::Get_Element_Radius(e.Symb) +
                   ET::Find_Xray_Form_Row(LTCX_Text::Trimmed(e.Symb));
        return sum;
    };
    const double expected = sweep();
    // Sized up front so that each thread writes only its own element and the vector never
    // reallocates while they run.
    std::vector<double> got(8, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Repeating the sweep makes it likelier that the threads really overlap. The index t
            // is captured by value, since the loop variable changes while threads start.
            for (int repeat = 0; repeat < 20; ++repeat) got[t] = sweep();
        });
    // Joining comes before reading the results: it makes the threads' writes visible here, and
    // destroying a std::thread that is still joinable would end the program.
    for (auto& th : threads) th.join();
    for (double g : got) EXPECT_EQ(g, expected);
}
