/*
 * Tests reading and writing of magnetic CIF files and the choice of a magnetic form factor code
 * for an ion. A file or a text goes through Readn_Set_Magnetic_Structure_MCIF into a Read_Result
 * holding cell, group and atoms, which the tests compare with fixed values, with a reference list
 * of sites or with what the writer gives back. Success or failure is not part of that result: it
 * stands in the globals ERR_MagSym and ERR_MagSym_Mess, so it has to be looked at before the next
 * read. The writer tests send their output through the same reader, and one of them also through
 * Python CIF parsers.
 */
#include "magnetic/magnetic_cif.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "formats/element_tables.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "math/process.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Magnetic_Symmetry;
namespace fs = std::filesystem;
using LTCX_Structure_Files::File_Lines_Type;

namespace {

// The name may hold a subdirectory, as in "pymatgen/Mn3Ge_IR2.mcif", since it is joined as a path
// below KORVEL_TEST_DATA, which the build has to define.
std::string Fixture(const std::string& name) { return (fs::path(KORVEL_TEST_DATA) / name).string(); }

// What one read gives. After a failed read the fields are not to be relied on, apart from what a
// test checks of them; the failure itself is told only by ERR_MagSym.
struct Read_Result {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
};

// Reads from disk, so error messages carry the full path given here, which the test of the
// incommensurate fixture looks for.
Read_Result Read_File(const std::string& path) {
    Read_Result r;
    Readn_Set_Magnetic_Structure_MCIF(path, r.cell, r.g, r.atoms);
    return r;
}

Read_Result Read_Text(const std::string& text, const std::string& name = "test.mcif") {
    File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(text, lines, name);
    Read_Result r;
    Readn_Set_Magnetic_Structure_MCIF(lines, r.cell, r.g, r.atoms);
    return r;
}

// Gives the first atom with exactly this label, upper and lower case being distinct, or null if
// there is none. The pointer goes into r.atoms.Atom, so r must outlive it: store the Read_Result
// in a variable before calling this, and do not pass a temporary if the pointer is kept.
const LTCX_Atom_Lists::Magnetic_Atom_Type* Atom(const Read_Result& r, const std::string& label) {
    for (const auto& a : r.atoms.Atom)
        if (a.Label == label) return &a;
    return nullptr;
}

// One site of the cell: element, position in [0,1), moment.
struct Site {
    std::string element;
    Vec3<float> x, m;
};

// Expands the atoms of the file to the sites of the whole cell, which makes results comparable
// however the asymmetric unit was chosen. An orbit has at most one image per operator, so buffers
// of Multip entries are enough for each atom. They are reused from atom to atom, and only the
// first n entries belong to the current one.
std::vector<Site> Cell_Content(const Read_Result& r) {
    std::vector<Site> sites;
    std::vector<Vec3<float>> orbit(r.g.Multip), moments(r.g.Multip);
    for (const auto& a : r.atoms.Atom) {
        int n = 0;
        EXPECT_TRUE(Get_Magnetic_Orbit(a.X, a.SkR[0], r.g, n, orbit, moments));
        for (int k = 0; k < n; ++k) {
            Vec3<float> x = orbit[k];
            // The small addend sends a coordinate just under 1 to 0 instead of leaving it at the
            // top of the cell: 0.9999999 becomes about -0.0000001. The result can thus lie a hair
            // below 0, which Same_Site allows for by comparing modulo 1.
            for (float& t : x) t = t - std::floor(t + 1e-6f);
            sites.push_back({a.Chem_Symbol, x, moments[k]});
        }
    }
    return sites;
}

// Compares positions modulo whole cells but moments as they are. For x = 0.9999 and 0.0 the
// difference 0.9999 is reduced by its nearest integer to -0.0001, which is within 2e-4, so the two
// are one site. Moments may differ by 2e-3 in each component, and a reversed moment is a different
// site.
bool Same_Site(const Site& a, const Site& b) {
    if (a.element != b.element) return false;
    for (int i = 0; i < 3; ++i) {
        float d = a.x[i] - b.x[i];
        d -= std::round(d);
        if (std::abs(d) > 2e-4f || std::abs(a.m[i] - b.m[i]) > 2e-3f) return false;
    }
    return true;
}

const char* Small_Group = R"(data_t
loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
1 x,y,z,+1
2 -x,-y,-z,-1
)";

}  // namespace

// Reads four structures and checks the same fields of each against a table, then looks closer at
// single files for the items that only some of them hold.
TEST(MagneticCifReader, FixturesGiveTheirCellGroupAtomsAndMoments) {
    struct Case {
        const char* file;
        const char* bns;
        // multip counts the operators with all centrings applied. num_lat includes the zero
        // translation, so it is 1 for a primitive lattice, while num_alat counts only translations
        // that carry time reversal. For cr_type4.mcif 32 is therefore 16 operators times (1 + 1).
        int multip, mag_type, num_lat, num_alat, atoms;
        Vec3<float> lengths;
        const char* moment_atom;
        Vec3<float> moment;
        const char* form_code;
    };
    for (const Case& c : {
             Case{"lamno3_old_tags.mcif",
                  "Pn'ma'",
                  8,
                  3,
                  1,
                  0,
                  4,
                  {5.7385f, 7.6994f, 5.5378f},
                  "Mn1",
                  {3.87f, 0, 0},
                  "MMN3"},
             Case{"lamno3_new_tags.mcif",
                  "Pn'ma'",
                  8,
                  3,
                  1,
                  0,
                  4,
                  {5.7385f, 7.6994f, 5.5378f},
                  "Mn1",
                  {3.87f, 0, 0},
                  "MMN3"},
             Case{"mnf2.mcif",
                  "P4_2'/mnm'",
                  16,
                  3,
                  1,
                  0,
                  2,
                  {4.8734f, 4.8734f, 3.2995f},
                  "Mn1",
                  {0, 0, 4.6f},
                  "MMN2"},
             Case{"cr_type4.mcif",
                  "P_I4/mm'm'",
                  32,
                  4,
                  1,
                  1,
                  1,
                  {2.8839f, 2.8839f, 2.8839f},
                  "Cr1",
                  {0, 0, 0.62f},
                  "MCR2"},
         }) {
        SCOPED_TRACE(c.file);
        const Read_Result r = Read_File(Fixture(c.file));
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        EXPECT_EQ(r.g.BNS_Symbol, c.bns);
        EXPECT_EQ(r.g.Multip, c.multip);
        EXPECT_EQ(r.g.MagType, c.mag_type);
        EXPECT_EQ(r.g.Num_Lat, c.num_lat);
        EXPECT_EQ(r.g.Num_aLat, c.num_alat);
        EXPECT_TRUE(r.g.Magnetic_Cell);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(r.cell.lengths[i], c.lengths[i]);
            EXPECT_FLOAT_EQ(r.cell.angles[i], 90.0f);
        }
        ASSERT_EQ(r.atoms.N_Atoms, c.atoms);
        const auto* a = Atom(r, c.moment_atom);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->SkR[0], c.moment);
        // Moment is not the length of the vector in SkR: Mn1 with 3.87 along one axis holds 99
        // here, while O1 further down, an atom without a moment, holds 0.
        EXPECT_EQ(a->Moment, 99.0f);
        // Index[1] is a row of Magnetic_Form_J0 counted from 1, with 0 for no row found. The
        // assertion has to come first, as the next line subtracts 1 to index the table.
        ASSERT_GT(a->Index[1], 0);
        EXPECT_EQ(LTCX_Element_Tables::Magnetic_Form_J0[a->Index[1] - 1].Symb, c.form_code);
    }
    // The older file: parent, numbers, transformation, deviations.
    const Read_Result r = Read_File(Fixture("lamno3_old_tags.mcif"));
    EXPECT_EQ(r.g.Parent_Symbol, "P n m a");
    EXPECT_EQ(r.g.Parent_Number, 62);
    EXPECT_EQ(r.g.BNS_Number, "62.448");
    EXPECT_EQ(r.g.OG_Number, "62.8.509");
    EXPECT_EQ(r.g.Trans_From_Parent, "a,b,c;0,0,0");
    EXPECT_TRUE(r.g.Standard_Setting);
    EXPECT_FLOAT_EQ(r.cell.length_sigmas[1], 0.0002f);
    EXPECT_EQ(r.g.Centred, 2);
    // U 0.0100(5) -> B 8 pi^2 U; occupancy 1.0(1) at multiplicity 4 of 8.
    const auto* mn = Atom(r, "Mn1");
    EXPECT_FLOAT_EQ(mn->Uequiv, 0.01f);
    // 8 pi^2 is 78.9568, so U = 0.0100 gives 0.78957 and its deviation 0.0005 gives 0.039478. The
    // deviation of the occupancy is scaled like the occupancy itself: 0.1 * 4 / 8 = 0.05.
    EXPECT_NEAR(mn->Biso, 0.7895683f, 1e-6);
    EXPECT_NEAR(mn->Biso_Sigma, 0.03947842f, 1e-7);
    EXPECT_FLOAT_EQ(mn->Occ, 0.5f);
    EXPECT_FLOAT_EQ(mn->Occ_Sigma, 0.05f);
    EXPECT_EQ(mn->Mult, 4);
    EXPECT_EQ(mn->Wyckoff, "b");
    EXPECT_EQ(mn->Scatt_Symbol, "Mn3+");
    EXPECT_EQ(Atom(r, "O2")->Mult, 8);
    // Without a multiplicity column: the orbit size.
    const Read_Result n = Read_File(Fixture("lamno3_new_tags.mcif"));
    EXPECT_EQ(Atom(n, "Mn1")->Mult, 4);
    EXPECT_EQ(Atom(n, "O2")->Mult, 8);
    // O2 is on a general position, so its factor is 8 / 8 and the occupancy stays 1.
    EXPECT_FLOAT_EQ(Atom(n, "O2")->Occ, 1.0f);
    EXPECT_EQ(Atom(n, "O1")->Moment, 0.0f);
    // The transformation to the standard setting under each name it is
    // written by: the refinement program's (transform_BNS_Pp_abc) too.
    {
        std::ifstream in(Fixture("mnf2.mcif"));
        std::string mnf2((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t own = mnf2.find("_magnetic_space_group.transform_to_standard_Pp_abc");
        ASSERT_NE(own, std::string::npos);
        // Takes the fixture's own item out, leaving an empty line. Otherwise the first tag of the
        // loop below would stand twice in the data block, which the reader refuses, and for the
        // other tags the value found could come from the original item.
        mnf2.erase(own, mnf2.find('\n', own) - own);
        for (const char* tag : {"_magnetic_space_group.transform_to_standard_Pp_abc", "_space_group_magn.transform_BNS_Pp_abc",
                                "_magnetic_space_group.transform_BNS_Pp_abc"}) {
            const Read_Result t = Read_Text(mnf2 + "\n" + tag + "  'a,b,c;1/2,0,0'\n");
            EXPECT_FALSE(ERR_MagSym) << tag << ERR_MagSym_Mess;
            EXPECT_EQ(t.g.Trans_To_Standard, "a,b,c;1/2,0,0") << tag;
        }
    }
    // MnF2: constraint row, k vector, moment loop with a symmform column.
    const Read_Result f = Read_File(Fixture("mnf2.mcif"));
    EXPECT_TRUE(f.g.Moment_Constraints);
    ASSERT_EQ(f.g.Num_Kvec, 1);
    EXPECT_EQ(f.g.Kvec_Label[0], "k1");
    EXPECT_EQ(f.g.Kvec[0], (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(Atom(f, "Mn1")->Info, "Mn1 0,0,mz");
    EXPECT_NEAR(Atom(f, "F1")->Biso, 0.62f, 1e-6);
    EXPECT_EQ(f.g.Parent_Symbol, "P 42/m n m");
    // The moment constraints of the site agree with the file's row.
    Vec3<float> moment{1, 2, 3}, codes{1, 2, 3};
    int last = 0;
    // Moment and codes start with non-zero values in all three places, so the zeros found in the
    // first two codes must come from the call. At the origin only the z component is free, in
    // accord with the file's 0,0,mz.
    ASSERT_TRUE(Get_Moment_Constraints({0, 0, 0}, moment, f.g, last, codes));
    EXPECT_EQ(codes[0], 0.0f);
    EXPECT_EQ(codes[1], 0.0f);
    EXPECT_NE(codes[2], 0.0f);
}

// The reference file holds blocks made of the word "file", a name, one more word and the number of
// operators, followed by "site" rows with element, position and moment. Each named fixture is
// read, expanded to its whole cell and compared with its block, whatever the order of the sites.
TEST(MagneticCifReader, CellContentsAgreeWithPymatgenAndSpglib) {
    std::ifstream in(Fixture("mcif_pymatgen.txt"));
    ASSERT_TRUE(in) << "reference file";
    std::string word;
    int files = 0;
    while (in >> word) {
        ASSERT_EQ(word, "file");
        std::string name;
        int ops = 0;
        in >> name >> word >> ops;
        SCOPED_TRACE(name);
        std::vector<Site> ref;
        // The word that ends this loop is already consumed when the outer loop reads on. Each
        // block therefore needs one closing word after its sites; without it the next "file" would
        // be swallowed here and the outer assertion would meet a file name.
        while (in >> word && word == "site") {
            Site s;
            in >> s.element >> s.x[0] >> s.x[1] >> s.x[2] >> s.m[0] >> s.m[1] >> s.m[2];
            ref.push_back(s);
        }
        const Read_Result r = Read_File(Fixture(name));
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        EXPECT_EQ(r.g.Multip, ops);
        const std::vector<Site> ours = Cell_Content(r);
        ASSERT_EQ(ours.size(), ref.size());
        // Searching in one direction is enough when the reference sites are distinct, because the
        // two lists were just found to have the same length: an extra site on our side would leave
        // a reference site unmatched.
        for (const Site& s : ref) {
            bool found = false;
            for (const Site& o : ours) found = found || Same_Site(s, o);
            EXPECT_TRUE(found) << s.element << " " << s.x[0] << " " << s.x[1] << " " << s.x[2] << " moment "
                               << s.m[0] << " " << s.m[1] << " " << s.m[2];
        }
        ++files;
    }
    // Guards against a reference file that is empty or cut short, for which the loop would end
    // early without a single failed comparison.
    EXPECT_EQ(files, 7);
    // The older tags (pymatgen reads none of them) give the same cell.
    const auto old_sites = Cell_Content(Read_File(Fixture("lamno3_old_tags.mcif")));
    const auto new_sites = Cell_Content(Read_File(Fixture("lamno3_new_tags.mcif")));
    ASSERT_EQ(old_sites.size(), new_sites.size());
    for (const Site& s : old_sites) {
        bool found = false;
        for (const Site& o : new_sites) found = found || Same_Site(s, o);
        EXPECT_TRUE(found) << s.element;
    }
}

// Without a multiplicity column a site's multiplicity is its orbit, a
// position written to four or five decimals (0.3333 for 1/3) being one
// site: Ge on 2c and Mn on 6h of Mn3Ge (24 operators).
TEST(MagneticCifReader, RoundedSpecialPositionsAreOneSite) {
    std::ifstream in(Fixture("pymatgen/Mn3Ge_IR2.mcif"));
    std::stringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    // Edits the text in place and insists that the piece to replace is there, so a changed fixture
    // cannot make the test pass on unedited data. The assertion leaves only the lambda, not the
    // test, so the steps after a failed replacement still run.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Removing the column's tag means its value must go from both atom rows too (6 for Mn1, 2 for
    // Ge1), or the later columns would shift by one. GEX and GEY are placeholders that the loop
    // below fills in with the rounding under test.
    replace("_atom_site_symmetry_multiplicity\n", "");
    replace("Mn1 Mn   6 h 0.84900 0.69800", "Mn1 Mn   h 0.849 0.698");
    replace("Ge1 Ge   2 c 0.33333 0.66667", "Ge1 Ge   c GEX GEY");
    struct Case {
        const char *x, *y;
    };
    for (const Case& c : {Case{"0.33333", "0.66667"}, Case{"0.3333", "0.6667"}, Case{"0.333333", "0.666667"}}) {
        std::string t = text;
        t.replace(t.find("GEX"), 3, c.x);
        t.replace(t.find("GEY"), 3, c.y);
        const Read_Result r = Read_Text(t);
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        ASSERT_EQ(r.g.Multip, 24);
        // With 0.3333, 0.6667 a threefold operator -y,x-y gives 0.3333, 0.6666 after reduction to
        // the cell, which is 0.0001 off the starting point. Both must count as one site; otherwise
        // the orbit would come out larger than 2 and the occupancy factor 2 / 24 would be wrong.
        EXPECT_EQ(Atom(r, "Ge1")->Mult, 2) << c.x;
        EXPECT_FLOAT_EQ(Atom(r, "Ge1")->Occ, 2.0f / 24.0f) << c.x;
        EXPECT_EQ(Atom(r, "Mn1")->Mult, 6) << c.x;
    }
}

TEST(MagneticCifReader, OperatorRowsCentringsAndVectors) {
    // x,y,z,+1 and -x,-y,-z,-1: moment matrices from the operators.
    Read_Result r = Read_Text(Small_Group);
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    ASSERT_EQ(r.g.Multip, 2);
    EXPECT_EQ(r.g.MSymOp[0].Phase, 1.0f);
    EXPECT_EQ(r.g.MSymopSymb[0], "mx,my,mz");
    EXPECT_EQ(r.g.MSymOp[1].Phase, -1.0f);
    // A moment is an axial vector, which the inversion alone leaves unchanged since det(R) * R is
    // the identity. The three minus signs thus come from the time reversal of -1 in the operator
    // row.
    EXPECT_EQ(r.g.MSymopSymb[1], "-mx,-my,-mz");
    EXPECT_FALSE(r.g.Magnetic_Cell);
    // With a centring row carrying time reversal: Multip 4, the shifted
    // operators with moment matrices and phases negated; the centrings are
    // applied on every operator path, and in any case of tags and values.
    for (const char* centring :
         {"loop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.xyz\n"
          "1 x,y,z,+1\n2 x+1/2,y+1/2,z,-1\n",
          "loop_\n_SPACE_GROUP_SYMOP.MAGN_CENTERING_ID\n_space_group_symop.magn_centering_xyz\n"
          "1 'x,y,z,+1'\n2 \"x+1/2,y+1/2,z,-1\"\n"}) {
        r = Read_Text(std::string(Small_Group) + centring);
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        EXPECT_EQ(r.g.Multip, 4);
        EXPECT_EQ(r.g.MagType, 4);
        // The list of time-reversing translations has no entry for the zero translation, so one
        // centring row gives 1 and stands at index 0. Num_Lat does count the zero translation: the
        // ordinary centring in the next text makes it 2.
        ASSERT_EQ(r.g.Num_aLat, 1);
        EXPECT_EQ(r.g.aLatt_trans[0], (Vec3<float>{0.5f, 0.5f, 0}));
    }
    // The same group in the form with separate columns for the moment part and the time reversal,
    // so the sign is not read from the end of the xyz string. Its centring has no time reversal,
    // and 2 operators times 2 translations give 4.
    const std::string four_col =
        "data_t\nloop_\n_magnetic_space_group_symop_id\n"
        "_magnetic_space_group_symop_operation_xyz\n_magnetic_space_group_symop_operation_mxmymz\n"
        "_magnetic_space_group_symop_operation_timereversal\n1 x,y,z mx,my,mz 1\n"
        "2 -x,-y,-z -mx,-my,-mz -1\n"
        "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
        "1 x,y,z,+1\n2 x+1/2,y+1/2,z,+1\n";
    r = Read_Text(four_col);
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    EXPECT_EQ(r.g.Multip, 4);
    EXPECT_EQ(r.g.Num_Lat, 2);
    // Propagation vectors: quoted triplet, any blanks, three columns.
    struct K {
        const char* loop;
        Vec3<float> k;
    };
    // A row in brackets has to be taken as one value although blanks stand inside it: split at the
    // blanks, k1 [1/2 0 0] would give four values for a loop of two columns. The last entry also
    // has a comment after the bracket, which must not become part of the vector.
    for (const K& k :
         {K{"_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n1 '0,0,1/2'\n",
            {0, 0, 0.5f}},
          K{"_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n1 '0,  0.5,\t0'\n",
            {0, 0.5f, 0}},
          K{"_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kx\n"
            "_magnetic_propagation_vector_ky\n_magnetic_propagation_vector_kz\n1 0   0  0.5\n",
            {0, 0, 0.5f}},
          // As public magnetic CIFs write them: in brackets, bare or quoted.
          K{"_parent_propagation_vector.id\n_parent_propagation_vector.kxkykz\nk1 [1/2 0 0]\n", {0.5f, 0, 0}},
          K{"_parent_propagation_vector.id\n_parent_propagation_vector.kxkykz\nk1 [0 0 0]\n", {0, 0, 0}},
          K{"_parent_propagation_vector.id\n_parent_propagation_vector.kxkykz\nk1 '[1/2 0 0]'\n", {0.5f, 0, 0}},
          K{"_parent_propagation_vector.id\n_parent_propagation_vector.kxkykz\nk1 [0,1/2,-1/3] # k\n",
            {0, 0.5f, -1.0f / 3}}}) {
        // The texts of the table begin with their tags, so the loop_ line is put in front of them
        // here.
        r = Read_Text(std::string(Small_Group) + "loop_\n" + k.loop);
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        ASSERT_EQ(r.g.Num_Kvec, 1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.g.Kvec[0][i], k.k[i], 1e-6f) << k.loop;
    }
    // A bracket left open on its line is no list: the row is refused, not misread.
    r = Read_Text(std::string(Small_Group) +
                  "loop_\n_parent_propagation_vector.id\n_parent_propagation_vector.kxkykz\nk1 [1/2 0\n");
    EXPECT_TRUE(ERR_MagSym);
    // Single-value items: unquoted yes, unquoted parent symbol whole.
    r = Read_Text(std::string(Small_Group) +
                  "_magnetic_space_group.standard_setting yes\n_parent_space_group.name_H-M Pnma\n"
                  "_space_group.magn_name_BNS \"P n' m a\"\n");
    EXPECT_TRUE(r.g.Standard_Setting);
    EXPECT_EQ(r.g.Parent_Symbol, "Pnma");
    // Blanks are taken out of the BNS symbol, whereas the parent symbol keeps those of the file,
    // as "P n m a" in the fixture test shows.
    EXPECT_EQ(r.g.BNS_Symbol, "Pn'ma");
    // Representations, with a ? row.
    r = Read_Text(
        std::string(Small_Group) +
        "loop_\n_irrep_id\n_irrep_dimension\n_small_irrep_dimension\n_irrep_direction_type\n_irrep_action\n"
        "mGM1+ 2 1 (a,0) primary\n");
    ASSERT_EQ(r.g.Num_Irreps, 1);
    EXPECT_EQ(r.g.Irrep_Id[0], "mGM1+");
    EXPECT_EQ(r.g.Irrep_Dim[0], 2);
    EXPECT_EQ(r.g.Small_Irrep_Dim[0], 1);
    EXPECT_EQ(r.g.Irrep_Action[0], "primary");
    r = Read_Text(std::string(Small_Group) + "loop_\n_irrep_id\n_irrep_dimension\n? ?\n");
    // A row of question marks holds no representation, so it is not counted. This lets a file keep
    // the loop as an empty form, as the writer does.
    EXPECT_EQ(r.g.Num_Irreps, 0);
}

// Covers how an atom is put together from several loops: position, moment, moment constraint and
// atom type are matched by label or symbol, and what the file leaves out is derived from the label
// or from the group.
TEST(MagneticCifReader, AtomRowsConstraintsAndAtomTypes) {
    const std::string atoms =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "Fe1 0.1 0.2 0.3\nFe2 0 0 0\nO1 0.25 0.1 0.1\n"
        "loop_\n_atom_site_moment_label\n_atom_site_moment_crystalaxis_x\n"
        "_atom_site_moment_crystalaxis_y\n_atom_site_moment_crystalaxis_z\nFe1 1 3 2\nFe2 1 3 2\n"
        "loop_\n_magnetic_atom_site_moment_symmetry_constraints_label\n"
        "_atom_site_magnetic_moment_symmetry_constraints_mxmymz\nFe1 mx,mx,0\nFe2 'mx mx 0'\n"
        "loop_\n_atom_type_symbol\n_atom_type_symbol_magn\nFe Fe3\nO .\n";
    const Read_Result r = Read_Text(std::string(Small_Group) + atoms);
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    // The constraint row overrides the numbers of the moment row. From 1 3 2 and mx,mx,0 the
    // second component takes the value of the first and the third becomes 0. The row of Fe2 says
    // the same in quotes and with blanks.
    EXPECT_EQ(Atom(r, "Fe1")->SkR[0], (Vec3<float>{1, 1, 0}));
    // Here the constraint row decides, not the symmetry of the site: -x,-y,-z,-1 keeps the origin
    // in place and reverses the moment, yet Fe2 comes back with (1,1,0).
    EXPECT_EQ(Atom(r, "Fe2")->SkR[0], (Vec3<float>{1, 1, 0}));
    EXPECT_EQ(Atom(r, "Fe1")->Mult, 2);
    EXPECT_EQ(Atom(r, "Fe2")->Mult, 1);
    // The origin is mapped onto itself by both operators, so the multiplicity is 1 and a full
    // occupancy becomes 1 * 1 / 2.
    EXPECT_FLOAT_EQ(Atom(r, "Fe2")->Occ, 0.5f);
    EXPECT_EQ(Atom(r, "O1")->Chem_Symbol, "O");
    EXPECT_EQ(Atom(r, "Fe1")->Scatt_Symbol, "Fe3");
    EXPECT_EQ(Atom(r, "O1")->Moment, 0.0f);
    EXPECT_EQ(LTCX_Element_Tables::Magnetic_Form_J0[Atom(r, "Fe1")->Index[1] - 1].Symb, "MFE3");

    // Columns found by name after an unknown tag, in any order.
    const Read_Result u = Read_Text(std::string(Small_Group) +
                                    "loop_\n_atom_site_label\n_atom_site_calc_flag\n_atom_site_fract_z\n"
                                    "_atom_site_occupancy\n_atom_site_fract_y\n_atom_site_fract_x\n"
                                    "_Atom_Site_Symmetry_Multiplicity\nCo1 d 0.3 0.5(1) 0.2 0.1 2\n");
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    EXPECT_EQ(Atom(u, "Co1")->X, (Vec3<float>{0.1f, 0.2f, 0.3f}));
    // The given multiplicity equals the number of operators, so the factor is 2 / 2 and 0.5(1) is
    // kept together with its deviation of 0.1. The values must be found by tag, as x, y and z
    // stand in reverse order with other columns between them.
    EXPECT_FLOAT_EQ(Atom(u, "Co1")->Occ, 0.5f);
    EXPECT_FLOAT_EQ(Atom(u, "Co1")->Occ_Sigma, 0.1f);

    // A type naming no element (Open Babel's "*" for an atom it found none
    // for) is no scattering type: the label gives both.
    const Read_Result t = Read_Text(std::string(Small_Group) +
                                    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                                    "_atom_site_fract_y\n_atom_site_fract_z\nMN1 * 0.1 0.2 0.3\nO1 O2- 0 0 0\n");
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    EXPECT_EQ(Atom(t, "MN1")->Chem_Symbol, "Mn");
    EXPECT_EQ(Atom(t, "MN1")->Scatt_Symbol, "Mn");
    EXPECT_EQ(Atom(t, "O1")->Scatt_Symbol, "O2-");
}

// An atom given only in the anisotropic loop gets B = 8 pi^2 U_eq; on
// monoclinic axes U_eq = (U22 + (U11 + U33 + 2 U13 cos beta) / sin^2 beta) / 3.
// A U_iso_or_equiv the file gives stands.
TEST(MagneticCifReader, TensorOnlyAtomsGetTheirEquivalentB) {
    const double cb = std::cos(105.0 * M_PI / 180.0), sb = std::sin(105.0 * M_PI / 180.0);
    const double b8 = 8.0 * M_PI * M_PI;
    // With cos = -0.2588 and sin^2 = 0.9330 this is (0.018 + 0.032894 / 0.9330) / 3 = 0.01775,
    // hence B = 1.4016. An average that ignored the angle would give 0.018, a difference in B of
    // about 0.02, far more than the tolerance of 1e-4.
    const double ueq = (0.018 + (0.012 + 0.024 + 2.0 * 0.006 * cb) / (sb * sb)) / 3.0;
    const std::string cell = "_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n_cell_angle_alpha 90\n"
                             "_cell_angle_beta 105\n_cell_angle_gamma 90\n";
    const std::string atoms =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "_atom_site_U_iso_or_equiv\nFe1 0.1 0.2 0.3 ?\nO1 0.25 0.1 0.1 0.011\n";
    for (const char* tensor : {"_atom_site_aniso_U", "_atom_site_aniso_B"}) {
        // Index 17 is the last character of the tag stem, the letter U or B. A tensor given as B
        // has its values multiplied by 8 pi^2 beforehand, so both runs must end at the same
        // isotropic value.
        const bool is_b = tensor[17] == 'B';
        const double f = is_b ? b8 : 1.0;
        std::string aniso = "loop_\n_atom_site_aniso_label\n";
        for (const char* ij : {"_11", "_22", "_33", "_12", "_13", "_23"}) aniso += std::string(tensor) + ij + "\n";
        // The values follow the order of the tags written above, so 0.006 in fifth place is the 13
        // component, the one that enters with cos beta.
        aniso += "Fe1 " + std::to_string(0.012 * f) + " " + std::to_string(0.018 * f) + " " +
                 std::to_string(0.024 * f) + " 0 " + std::to_string(0.006 * f) + " 0\n" +
                 "O1 0.02 0.02 0.02 0 0 0\n";
        const Read_Result r = Read_Text(std::string(Small_Group) + cell + atoms + aniso);
        ASSERT_FALSE(ERR_MagSym) << tensor << ": " << ERR_MagSym_Mess;
        EXPECT_NEAR(Atom(r, "Fe1")->Biso, b8 * ueq, 1e-4) << tensor;
        // The tensor row of O1 must not replace its own U of 0.011, which gives 0.8685. For Fe1
        // the "?" in that column counts as not given, so its tensor is used.
        EXPECT_NEAR(Atom(r, "O1")->Biso, b8 * 0.011, 1e-5) << tensor;
    }
}

TEST(MagneticFormCode, CodesOfIonsAndTheirRows) {
    struct Case {
        const char* symbol;
        const char* code;
    };
    // Find_Magnetic_Form_J0 searches a table that this call fills, so it has to run before the
    // lookups below.
    LTCX_Element_Tables::Set_Magnetic_Form_Tables();
    // A symbol without a charge gets a default one that depends on the element: 3 for Ho, 2 for
    // Mn, Fe and Cr. The plus sign does not matter, Fe3 and Fe3+ giving one code, and a letter
    // after the element, as in Ndx, is not taken for a charge.
    for (const Case& c : {Case{"Mn3+", "MMN3"}, Case{"Ho3+", "JHO3"}, Case{"Ho", "JHO3"}, Case{"Mn", "MMN2"},
                          Case{"Fe3", "MFE3"}, Case{"Fe3+", "MFE3"}, Case{"Fe", "MFE2"}, Case{"Sm3+", "MSM3"},
                          Case{"Eu3+", "MEU3"}, Case{"Nd3+", "JND3"}, Case{"Co2+", "MCO2"},
                          Case{"Cr", "MCR2"}, Case{"Ndx", "JND3"}}) {
        EXPECT_EQ(Write_Magnetic_Form_Code(c.symbol), c.code) << c.symbol;
        EXPECT_GT(LTCX_Element_Tables::Find_Magnetic_Form_J0(c.code), 0) << c.code;
    }
    // Rare earths only by their element symbol: Sc and Ge hold no "ce"/"ge".
    EXPECT_EQ(Write_Magnetic_Form_Code("Sce"), "MSCE");
    // A code is composed from element and charge without asking whether the table holds it. The
    // lookup then returns 0, which the reader reports as a missing form factor for an atom with a
    // moment, as the Nd4+ case of the next test shows.
    EXPECT_EQ(Write_Magnetic_Form_Code("Nd4+"), "MND4");
    EXPECT_EQ(LTCX_Element_Tables::Find_Magnetic_Form_J0("MND4"), 0);
}

// Each entry pairs a text with the start of the message it must give. Most of the texts extend a
// valid beginning by a single faulty item, so the line named in the message can be counted from
// the pieces.
TEST(MagneticCifReader, BadFilesAreReportedWithFileAndLine) {
    struct Case {
        std::string text;
        const char* message;
    };
    const std::string ops = Small_Group;
    const std::string atom_head =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    for (const Case& c : {
             Case{"data_t\n_space_group_magn.name_BNS P1\n",
                  " No symmetry operators have been provided in the MCIF file test.mcif"},
             // An ordinary CIF named .mcif: its operators are there, and not magnetic.
             Case{"data_t\n_space_group_name_H-M_alt 'P -1'\nloop_\n_space_group_symop_operation_xyz\nx,y,z\n-x,-y,-z\n",
                  " The symmetry operators of the file (_space_group_symop_operation_xyz) are not magnetic: a magnetic "
                  "CIF gives them with their time reversal (_space_group_symop_magn_operation_xyz) (test.mcif, line 3)"},
             Case{"data_t\nloop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation."
                  "xyz\n1 x,y,z,+2\n",
                  " Error reading the time inversion in line: 1 x,y,z,+2 (test.mcif, line 5)"},
             Case{"data_t\nloop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation."
                  "xyz\n1 x,y,q,+1\n",
                  " Error reading the symmetry operator in line: 1 x,y,q,+1 (test.mcif, line 5)"},
             Case{"data_t\nloop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation."
                  "xyz\n1 -x,y,z,+1\n",
                  "The identity operator is not provided in the mCIF file (test.mcif, line 2)"},
             // A second loop of operators: its names stand twice in the block.
             Case{ops + ops.substr(7),
                  " CIF syntax error: data name _space_group_symop_magn_operation.id given twice in one data block "
                  "(first at line 3) (test.mcif, line 8)"},
             Case{ops + atom_head + "Fe1 0.1 abc 0.3\n",
                  " Error reading the coordinates of the atom Fe1: Fe1 0.1 abc 0.3 (test.mcif, line 12)"},
             Case{ops + "loop_\n_atom_site_label\n_atom_site_fract_x\nFe1 0.1\n",
                  " Error reading the asymmetric unit of magnetic atoms (test.mcif, line 7)"},
             Case{ops + atom_head +
                      "Nd1 0 0 0\nloop_\n_atom_site_moment_label\n_atom_site_moment_crystalaxis_x\n"
                      "_atom_site_moment_crystalaxis_y\n_atom_site_moment_crystalaxis_z\nNd1 1 ? 0\n",
                  " Error reading magnetic moment #   1 -> Nd1 1 ? 0 (test.mcif, line 18)"},
             Case{ops + "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_"
                        "fract_y\n"
                        "_atom_site_fract_z\nNd1 Nd4+ 0 0 0\nloop_\n_atom_site_moment_label\n"
                        "_atom_site_moment_crystalaxis_x\n_atom_site_moment_crystalaxis_y\n"
                        "_atom_site_moment_crystalaxis_z\nNd1 1 0 0\n",
                  " No magnetic form factor for the atom Nd1 (Nd4+ -> MND4) (test.mcif, line 13)"},
             // "Wox" read as tungsten, which the formula lacks (a water label
             // "Wat" would be its oxygen).
             Case{ops + "_chemical_formula_sum 'Fe O H2'\n" + atom_head + "Wox 0.1 0.1 0.5\n",
                  " Error reading atoms: the label Wox (and no _atom_site_type_symbol) reads as W, which the "
                  "formula 'Fe O H2' does not hold: the atom's _atom_site_type_symbol names its element (test.mcif, "
                  "line 13)"},
             Case{ops + "_cell_length_a 5.1(x\n", " Error reading the magnetic unit cell parameter 'a': '5.1(x' is no CIF number"},
             Case{ops + "_parent_space_group.IT_number 6x\n",
                  " Error reading the number of the parent space group (test.mcif, line 7)"},
             Case{ops + "_parent_space_group.IT_number -99999999\n",
                  " The number of the parent space group must lie from 1 to 230: -99999999 (test.mcif, line 7)"},
             Case{ops + "_parent_space_group.IT_number 231\n",
                  " The number of the parent space group must lie from 1 to 230: 231 (test.mcif, line 7)"},
             // An incommensurate structure: no three-dimensional group to read.
             Case{ops + "_cell_modulation_dimension 1\n",
                  " The MCIF file describes a modulated structure (_cell_modulation_dimension 1), which is not "
                  "read (test.mcif, line 7)"},
             Case{"data_t\n_cell_modulation_dimension 0\nloop_\n_space_group_symop.magn_ssg_id\n"
                  "_space_group_symop.magn_ssg_operation_algebraic\n1 x1,x2,x3,x4,+1\n",
                  " The MCIF file describes an incommensurate structure by a superspace group "
                  "(_space_group_symop_magn_ssg_id), which is not read (test.mcif, line 3)"},
             Case{ops + "loop_\n_space_group_symop_magn_centering.xyz\nx,y,z,+1\n"
                        "loop_\n_space_group_symop.magn_centering_xyz\nx+1/2,y,z,+1\n",
                  " A second loop of centring operators in the MCIF file (test.mcif, line 10)"},
         }) {
        const Read_Result r = Read_Text(c.text);
        EXPECT_TRUE(ERR_MagSym) << c.text;
        // Only as many characters as the table gives are compared, so an entry may leave out the
        // end of a message. A blank at the start of an entry is part of the comparison.
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_MagSym_Mess)).substr(0, std::string(c.message).size()),
                  c.message);
    }
    // The same for a file the Bilbao server wrote: its superspace loop is named.
    Read_Result r = Read_File(Fixture("pymatgen/magnetic.incommensurate.example.Cr.mcif"));
    EXPECT_TRUE(ERR_MagSym);
    EXPECT_NE(ERR_MagSym_Mess.find("superspace group (_space_group_symop_magn_ssg_id), which is not read (" +
                                   Fixture("pymatgen/magnetic.incommensurate.example.Cr.mcif") + ", line 94)"),
              std::string::npos)
        << ERR_MagSym_Mess;
    // After the refusal no atoms may be left in the result, so a caller cannot mistake a partly
    // read structure for a complete one.
    EXPECT_EQ(r.atoms.N_Atoms, 0);
    r = Read_File("/nonexistent/file.mcif");
    EXPECT_TRUE(ERR_MagSym);
    EXPECT_NE(ERR_MagSym_Mess.find("file.mcif"), std::string::npos);
}

// Values of MnF2 that no structure holds are refused at their line, as
// the other structure readers refuse them (never a template of asterisks).
TEST(MagneticCifReader, ValuesBeyondAnyStructureAreRefusedAtTheirLine) {
    std::ifstream in(Fixture("mnf2.mcif"));
    const std::string mnf2((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        std::string from, to;
        int line;
    };
    // The values are valid numbers for a general parser, apart from nan, but extreme ones:
    // 2147483648 is one more than the largest 32-bit int, 1e-45 is near the smallest positive
    // float, and 9e18 is close to the limit of a 64-bit integer. They are put in lengths, an
    // angle, a coordinate, a displacement parameter, a moment and the group number.
    for (const Case& c : {Case{"_cell_length_c 3.2995(1)", "_cell_length_c 2147483648", 14},
                          Case{"_cell_length_a 4.8734(2)", "_cell_length_a 1e-45", 12},
                          Case{"_cell_angle_gamma 90.", "_cell_angle_gamma 9e18", 17},
                          Case{"F1 F 0.3053(3) 0.3053(3) 0 0.62(3)", "F1 F 9e18 0.3053(3) 0 0.62(3)", 32},
                          Case{"F1 F 0.3053(3) 0.3053(3) 0 0.62(3)", "F1 F 0.3053(3) 0.3053(3) 0 9e18", 32},
                          Case{"Mn1 0.0 0.0 4.6(1) 0,0,mz", "Mn1 0.0 2147483648 4.6(1) 0,0,mz", 40},
                          Case{"_space_group_magn.number_BNS 136.499", "_space_group_magn.number_BNS nan", 7}}) {
        // Each case starts from a fresh copy with one item replaced. No replacement adds or
        // removes a line break, so the expected line numbers are those of the fixture itself.
        std::string text = mnf2;
        ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
        text.replace(text.find(c.from), c.from.size(), c.to);
        Read_Text(text, "mnf2.mcif");
        EXPECT_TRUE(ERR_MagSym) << c.to;
        EXPECT_NE(ERR_MagSym_Mess.find("(mnf2.mcif, line " + std::to_string(c.line) + ")"), std::string::npos)
            << c.to << ": " << ERR_MagSym_Mess;
    }
}

TEST(MagneticCifReader, CutAndGarbledFilesGiveAnErrorNeverACrash) {
    for (const char* name : {"lamno3_old_tags.mcif", "mnf2.mcif", "cr_type4.mcif"}) {
        std::ifstream in(Fixture(name));
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        // Cuts the text after 0, 7, 14 and so on characters, so the first read gets an empty text
        // and later ones end inside tags, values and loops. The results are thrown away: the test
        // passes by getting through all the reads, not by what any of them returned.
        for (std::size_t cut = 0; cut < text.size(); cut += 7) {
            Read_Text(text.substr(0, cut));
            std::string garbled = text;
            garbled[cut] = "'\";_#?x"[cut % 7];
            Read_Text(garbled);
        }
    }
    SUCCEED();
}

// Each fixture is read, written, read again and compared field by field. The written texts are
// also stored as files, since a reader and a writer that share a mistake would agree with each
// other and only another parser could tell.
TEST(MagneticCifWriter, WrittenFilesReadBackAndParseElsewhere) {
    const fs::path dir = LTCX_Testing::Scratch_Path("mcif_writer");
    fs::create_directories(dir);
    std::vector<std::string> written;
    for (const char* name : {"lamno3_old_tags.mcif", "lamno3_new_tags.mcif", "mnf2.mcif", "cr_type4.mcif"}) {
        SCOPED_TRACE(name);
        const Read_Result a = Read_File(Fixture(name));
        ASSERT_FALSE(ERR_MagSym);
        std::ostringstream out;
        Write_Magnetic_Structure_MCIF(out, a.cell, a.g, a.atoms);
        const std::string text = out.str();
        // 6 is the length of "loop_\n", so the tag must come directly after its loop line. If the
        // tag were absent, the left side would be npos and the right side would wrap round to 5,
        // so the loop has to be there in each written file.
        EXPECT_EQ(text.find("_irrep_id"), text.find("loop_\n_irrep_id") + 6);
        const Read_Result b = Read_Text(text, "written.mcif");
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess << "\n" << text;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(b.cell.lengths[i], a.cell.lengths[i]);
            EXPECT_FLOAT_EQ(b.cell.length_sigmas[i], a.cell.length_sigmas[i]);
            EXPECT_FLOAT_EQ(b.cell.angles[i], a.cell.angles[i]);
        }
        EXPECT_EQ(b.g.BNS_Symbol, a.g.BNS_Symbol);
        EXPECT_EQ(b.g.Multip, a.g.Multip);
        // Operators are compared for exact equality and in order, because atoms, symbols and
        // moment matrices refer to them by position.
        EXPECT_EQ(b.g.SymOp, a.g.SymOp);
        EXPECT_EQ(b.g.MSymOp, a.g.MSymOp);
        EXPECT_EQ(b.g.Num_Kvec, a.g.Num_Kvec);
        EXPECT_EQ(b.g.Kvec, a.g.Kvec);
        EXPECT_EQ(b.g.Moment_Constraints, a.g.Moment_Constraints);
        ASSERT_EQ(b.atoms.N_Atoms, a.atoms.N_Atoms);
        for (int k = 0; k < a.atoms.N_Atoms; ++k) {
            const auto &p = a.atoms.Atom[k], &q = b.atoms.Atom[k];
            EXPECT_EQ(q.Label, p.Label);
            EXPECT_EQ(q.X, p.X);
            EXPECT_EQ(q.Mult, p.Mult);
            // Occ holds the occupancy times Mult / Multip, and the reader applies that factor. The
            // writer must take it out again, or the 0.5 of Mn1 in the older LaMnO3 file would come
            // back as 0.25.
            EXPECT_NEAR(q.Occ, p.Occ, 1e-6);
            // U is written to the digits its deviation allows.
            EXPECT_NEAR(q.Biso, p.Biso, p.Biso_Sigma + 1e-5);
            EXPECT_EQ(q.SkR[0], p.SkR[0]);
            EXPECT_EQ(q.Moment, p.Moment);
            EXPECT_EQ(q.Index[1], p.Index[1]);
        }
        const fs::path file = dir / (std::string("written_") + name);
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before another program opens the file.
        std::ofstream(file) << text;
        written.push_back(file.string());
    }
    // gemmi and PyCifRW parse every written file and find the magnetic CIF
    // dictionary's names; pymatgen, where it is installed, reads the
    // operators under them and gives each magnetic atom of the cell its
    // moment (here: as many sites with a moment as the orbit has images).
    const std::string script =
        "import sys, warnings\ntry:\n    import gemmi, CifFile\nexcept ImportError:\n    sys.exit(77)\n"
        "try:\n    from pymatgen.io.cif import CifParser\nexcept ImportError:\n    CifParser = None\n"
        "for f in sys.argv[1:]:\n"
        "    b = gemmi.cif.read_file(f).sole_block()\n"
        "    assert b.find_loop('_space_group_symop_magn_operation.xyz'), f\n"
        "    assert b.find_value('_space_group_magn.name_BNS'), f\n"
        "    assert not b.find_loop('_space_group_magn_symop_operation.xyz'), f\n"
        "    CifFile.ReadCif(f)\n"
        "    if CifParser:\n"
        "        with warnings.catch_warnings():\n"
        "            warnings.simplefilter('ignore')\n"
        "            s = CifParser(f).get_structures(primitive=False)[0]\n"
        "        moments = [x.properties['magmom'].moment for x in s if 'magmom' in x.properties]\n"
        "        big = [m for m in moments if sum(v * v for v in m) > 1e-4]\n"
        "        assert len(big) > 0, f\n";
    // The script is passed with -c, so the file names after it arrive as sys.argv[1:]. It exits
    // with 77 if gemmi or CifFile cannot be imported, and a failed assertion or parse error ends
    // it with another non-zero code. A missing pymatgen only drops the check of the moments.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), written.begin(), written.end());
    // In CI the references are installed, so their absence is a failure there.
    const bool in_ci = std::getenv("CI") != nullptr;
    if (!fs::exists("/usr/bin/python3")) {
        ASSERT_FALSE(in_ci) << "no system Python";
        GTEST_SKIP() << "no system Python";
    }
    const auto res = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait);
    // The program has been waited for, so nothing reads the files any more. They are removed
    // before the result is looked at because the skip and the assertions below can leave the test
    // early.
    fs::remove_all(dir);
    if (res.exit_code == 77) {
        ASSERT_FALSE(in_ci) << "gemmi or PyCifRW missing";
        GTEST_SKIP() << "gemmi or PyCifRW missing";
    }
    EXPECT_TRUE(res.exited);
    EXPECT_EQ(res.exit_code, 0) << res.message;
}

TEST(MagneticCifWriter, SkeletonRowsAndWholeLabels) {
    // The two iron labels differ only in their last letter. If the reader or the writer cut them
    // to a fixed width, both atoms could share one name and their moments would get mixed up.
    Read_Result r =
        Read_Text(std::string(Small_Group) +
                  "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                  "Fe1_long_a 0.1 0.2 0.3\nFe1_long_b 0.3 0.2 0.1\nO1 0 0 0\n"
                  "loop_\n_atom_site_moment_label\n_atom_site_moment_crystalaxis_x\n"
                  "_atom_site_moment_crystalaxis_y\n_atom_site_moment_crystalaxis_z\nFe1_long_a 1 0 0\n"
                  "Fe1_long_b 0 1 0\n");
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    r.g.Moment_Constraints = true;  // but no atom has a constraint row
    std::ostringstream out;
    Write_Magnetic_Structure_MCIF(out, r.cell, r.g, r.atoms);
    const std::string text = out.str();
    // A loop with nothing to put in it gets one row of question marks. Single items without a
    // value, such as the OG number or the cell lengths checked next, are left out instead.
    EXPECT_NE(text.find("\n ?  ?  ?  ?  ?  ?\n"), std::string::npos);
    EXPECT_EQ(text.find("_space_group_magn.number_OG"), std::string::npos);
    EXPECT_EQ(text.find("_cell_length_a"), std::string::npos);
    // The flag alone must not bring out the loop: a CIF loop header without any row is a syntax
    // error.
    EXPECT_EQ(text.find("_magnetic_atom_site_moment_symmetry_constraints_label"), std::string::npos);
    EXPECT_NE(text.find("\n  2 -x,-y,-z,-1 -mx,-my,-mz\n"), std::string::npos);
    EXPECT_NE(text.find("\n  1 x,y,z,+1 mx,my,mz\n"), std::string::npos);
    const Read_Result b = Read_Text(text);
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    EXPECT_EQ(Atom(b, "Fe1_long_a")->SkR[0], (Vec3<float>{1, 0, 0}));
    EXPECT_EQ(Atom(b, "Fe1_long_b")->SkR[0], (Vec3<float>{0, 1, 0}));
    EXPECT_EQ(Atom(b, "O1")->Moment, 0.0f);
    // A small moment given is a moment: 0.005 muB is written and read back,
    // as an atom of no moment (0) is left out of the moment loop.
    Read_Result weak = r;
    // The vector and Moment are set together so that they agree: the length of (0.003, 0, 0.004)
    // is 0.005. The writer must not treat so small a value as zero and leave the atom out of the
    // moment loop.
    for (auto& a : weak.atoms.Atom)
        if (a.Label == "Fe1_long_a") a.Moment = 0.005f, a.SkR[0] = {0.003f, 0.0f, 0.004f};
    std::ostringstream small;
    Write_Magnetic_Structure_MCIF(small, weak.cell, weak.g, weak.atoms);
    const Read_Result s = Read_Text(small.str());
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    EXPECT_EQ(Atom(s, "Fe1_long_a")->SkR[0], (Vec3<float>{0.003f, 0.0f, 0.004f})) << small.str();
    EXPECT_EQ(Atom(s, "O1")->Moment, 0.0f);

    // Representations: the header's columns in every row, "?" where missing.
    r.g.Num_Irreps = 2;
    r.g.Irrep_Id = {"mGM1", "mGM2"};
    r.g.Irrep_Dim = {2, 1};
    // A 0 here or in Irrep_Modes_Number marks a value that is not known. It has to come back as 0
    // and keep its place in the row: if it were simply omitted, the columns after it would shift
    // and the row would be too short.
    r.g.Small_Irrep_Dim = {0, 1};
    r.g.Irrep_Modes_Number = {3, 0};
    r.g.Irrep_Direction = {"(a,0)", "(a)"};
    r.g.Irrep_Action = {"primary", "secondary"};
    r.g.Num_Kvec = 1;
    r.g.Kvec_Label = {"k1"};
    // One third has no finite decimal form, so this checks how many digits are written: 0.333333
    // is 3.3e-7 off and within the tolerance of 1e-6, while 0.33333 would not be.
    r.g.Kvec = {{0, 0.5f, -1.0f / 3.0f}};
    std::ostringstream out2;
    Write_Magnetic_Structure_MCIF(out2, r.cell, r.g, r.atoms);
    const Read_Result c = Read_Text(out2.str());
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    ASSERT_EQ(c.g.Num_Irreps, 2);
    EXPECT_EQ(c.g.Small_Irrep_Dim, (std::vector<int>{0, 1}));
    EXPECT_EQ(c.g.Irrep_Modes_Number, (std::vector<int>{3, 0}));
    EXPECT_EQ(c.g.Irrep_Action[1], "secondary");
    ASSERT_EQ(c.g.Num_Kvec, 1);
    EXPECT_NEAR(c.g.Kvec[0][1], 0.5f, 1e-6);
    EXPECT_NEAR(c.g.Kvec[0][2], -1.0f / 3.0f, 1e-6);
}
