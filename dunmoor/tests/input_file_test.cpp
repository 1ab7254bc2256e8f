// The input file: Save then Read, the keyword rules, the kinds of file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dunmoor/dunmoor.hpp"
#include "math/tests/long_path.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/tests/turkish_locale.hpp"

namespace {

using namespace Dunmoor;
namespace fs = std::filesystem;

fs::path Scratch(const std::string& name) {
    auto dir = LTCX_Testing::Process_Scratch() / ("dunmoor_input_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

const char* const Structure = "Cell 3.905 3.905 3.905 90 90 90\nSpgr P m -3 m\n";
const char* const Atoms = "Atom Sr Sr 0 0 0 0.5\nAtom Ti Ti 0.5 0.5 0.5 0.3\nAtom O O 0.5 0.5 0 0.6\n";

TEST(InputFile, TemplateThenSaveThenReadGivesTheStateBack) {
    auto dir = Scratch("round");
    Dunmoor_State st;
    st.cond.lambda = 1.5406f;
    ASSERT_TRUE(Write_Template(st, (dir / "SrTiO3_Template.lcf").string()));
    EXPECT_EQ(st.job_code, "SrTiO3_Template");
    EXPECT_EQ(st.profile_file, "SrTiO3_Template_dunmoor.dat");
    st.file_name = (dir / st.file_name).string();
    Read_Input_File(st);
    ASSERT_EQ(st.command_state, 0) << st.message;
    ASSERT_EQ(st.atoms.N_Atoms, 3);
    EXPECT_EQ(st.cond.radiation, 1);
    EXPECT_FLOAT_EQ(st.cond.lambda, 1.5406f);

    st.cond.title = "Saved";
    st.cond.radiation = 0;
    st.cond.U = 0.12345f, st.cond.bkg = 33.125f, st.cond.thmax = 120.25f;
    st.supercell = true, st.multipliers = {2, 3, 4}, st.distortion = 0.125f;
    st.reflection_list_flag = true, st.atom_list_flag = true;
    ASSERT_TRUE(Write_Input_File(st, (dir / "saved.lcf").string()));
    Dunmoor_State back;
    back.file_name = (dir / "saved.lcf").string();
    Read_Input_File(back);
    ASSERT_EQ(back.command_state, 0) << back.message;
    EXPECT_EQ(back.cond.title, "Saved");
    EXPECT_EQ(back.cond.radiation, 0);
    EXPECT_NEAR(back.cond.U, 0.12345f, 1e-5f);
    EXPECT_NEAR(back.cond.bkg, 33.125f, 1e-3f);
    EXPECT_NEAR(back.cond.thmax, 120.25f, 1e-2f);
    EXPECT_NEAR(back.cond.lambda, 1.5406f, 1e-5f);
    EXPECT_TRUE(back.supercell);
    EXPECT_TRUE(back.atom_list_flag);
    EXPECT_TRUE(back.reflection_list_flag);
    EXPECT_EQ(back.multipliers, (std::array<int, 3>{2, 3, 4}));
    EXPECT_NEAR(back.distortion, 0.125f, 1e-3f);
    ASSERT_EQ(back.atoms.N_Atoms, 3);
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back.atoms.Atom[std::size_t(a)].X[i], st.atoms.Atom[std::size_t(a)].X[i], 1e-4f);
}

// What a file gives the calculation, as one text: equal texts, equal inputs.
std::string Input_Of(const Dunmoor_State& st) {
    std::ostringstream o;
    o.precision(9);
    const auto& c = st.cond;
    o << c.title << '|' << c.radiation << '|' << c.lambda << ' ' << c.U << ' ' << c.V << ' ' << c.W << ' ' << c.X
      << ' ' << c.Ls << ' ' << c.Gs << ' ' << c.thmin << ' ' << c.step << ' ' << c.thmax << ' ' << c.bkg << '|'
      << st.supercell << st.atom_list_flag << st.reflection_list_flag << ' ' << st.multipliers[0] << ' '
      << st.multipliers[1] << ' ' << st.multipliers[2] << ' ' << st.distortion << '|' << st.spg.HM_Symbol << ' '
      << st.spg.Multiplicity << '|';
    for (int i = 0; i < 3; ++i) o << st.cell.lengths[i] << ' ' << st.cell.angles[i] << ' ';
    for (int a = 0; a < st.atoms.N_Atoms; ++a) {
        const auto& at = st.atoms.Atom[std::size_t(a)];
        o << '\n' << at.Label << ' ' << at.Chem_Symbol << ' ' << at.X[0] << ' ' << at.X[1] << ' ' << at.X[2] << ' '
          << at.Biso << ' ' << at.Occ << ' ' << at.Mult << ' ' << at.Scatt_Symbol << ' ' << at.Thermal_Kind;
        if (at.Thermal_Kind == "aniso")
            for (float b : at.Aniso) o << ' ' << b;
    }
    return o.str();
}

// A file Save writes reads back as the input it was saved from: every value
// the calculation takes, whatever its decimals, and every atom by its label.
TEST(InputFile, SavedFilesReadBackAsTheInputTheyWereSavedFrom) {
    auto dir = Scratch("saved");
    const std::string hexagonal = "Cell 3.2495 3.2495 5.20659 90 90 120\nSpgr P 63 m c\n";
    const std::string zno = "Atom Zn Zn 0.33333 0.66667 0.0 0.6 1\nAtom Oxygen_apical O 0.333333 0.666667 0.3819 0.55 1\n";
    const std::string inputs[] = {
        std::string(Structure) + Atoms,
        // A step and sizes below the written decimals, a background and
        // distortion beyond them, atoms on the thirds of a hexagonal cell.
        "Title ZnO, fine steps\n" + hexagonal + "Pattern 10.005 0.004 120.0125\nSize_LG 0.006 1234.567\n"
            "Backgd 33.1255\nLambda 1.540562\nUVWX 0.000012 -0.0000031 0.1234567 0\nSupCel 2 1 3 Y\n"
            "RandomB 0.0125\n" + zno,
        // Angles of a monoclinic cell beyond two decimals.
        "Cell 5.12345 6.2 7.3 90 103.125 90\nSpgr P 1 21/c 1\nAtom Fe1 Fe 0.12345 0.25 0.56789 0.41234 0.5\n",
        // A group of operators that no symbol names (its centre off the origin).
        "Cell 5 6 7 90 90 90\nSYMM x,y,z\nSYMM -x+1/2,-y+1/2,-z+1/2\nAtom Fe1 Fe 0.25 0.25 0.25 0.4 0.5\n"
        "Atom O1 O 0.1 0.2 0.3 0.5 1\n",
        // Ions: Fe2+ and Fe3+ sharing a site and a label (as the element
        // alone, one species written twice), a charge and a moment of their
        // own columns; anisotropic atoms of each kind of line, with no Biso.
        "Cell 8.39 8.39 8.39 90 90 90\nSpgr F d -3 m\nAtom Fe1 Fe2+ 0.125 0.125 0.125 0.5 0.04166667\n"
        "Atom Fe1 Fe3+ 0.125 0.125 0.125 0.5 0.04166667\nAtom O1 O 0.2549 0.2549 0.2549 0.6 0.16666667 0.0 -2\n"
        "Atom Mn1 Mn 0.5 0.5 0.5 0.4 0.08333333 4.25 3\n",
        "Cell 5.12345 6.2 7.3 90 103.125 90\nSpgr P 1 21/c 1\nAtom Bi1 Bi 0.1234 0.2345 0.3456 0 1\n"
        "U_ij 0.0123 0.0234 0.0156 0.0012 -0.0034 0.0005\nAtom O1 O 0.3 0.1 0.2 0.5 1\n"
        "Beta 0.00512 0.00431 0.00317 -0.0001 0.0002 0.00003\nAtom O2 O 0.4 0.3 0.1 0 1\n"
        "B_ij 0.9 0.8 0.7 0.1 0.05 -0.02\n",
    };
    // The same structures as CIFs: an anisotropic atom with no Uiso, an ion.
    const std::string cifs[] = {
        "data_b\n_cell_length_a 5.12345\n_cell_length_b 6.2\n_cell_length_c 7.3\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 103.125\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_occupancy\nBi1 Bi3+ 0.1234 0.2345 0.3456 1\nO1 O2- 0.3 0.1 0.2 0.5\n"
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
        "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
        "Bi1 0.0123 0.0234 0.0156 0.0012 -0.0034 0.0005\n",
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& t : inputs) files.emplace_back("in.lcf", t);
    for (const std::string& t : cifs) files.emplace_back("in.cif", t);
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(text);
        Write(dir / name, text);
        Dunmoor_State st;
        st.file_name = (dir / name).string();
        Read_Input_File(st);
        ASSERT_EQ(st.command_state, 0) << st.message;
        ASSERT_TRUE(Write_Input_File(st, (dir / "saved.lcf").string())) << st.message;
        Dunmoor_State back;
        back.file_name = (dir / "saved.lcf").string();
        Read_Input_File(back);
        ASSERT_EQ(back.command_state, 0) << back.message;
        EXPECT_EQ(Input_Of(back), Input_Of(st));
        // The charges and moments an LCF held (a CIF's ion takes its charge
        // from the symbol only when read back).
        for (int a = 0; name == "in.lcf" && a < st.atoms.N_Atoms; ++a) {
            EXPECT_EQ(back.atoms.Atom[std::size_t(a)].Charge, st.atoms.Atom[std::size_t(a)].Charge) << a;
            EXPECT_EQ(back.atoms.Atom[std::size_t(a)].Moment, st.atoms.Atom[std::size_t(a)].Moment) << a;
        }
        // Saved again, the same text.
        std::ifstream first(dir / "saved.lcf");
        const std::string saved((std::istreambuf_iterator<char>(first)), {});
        ASSERT_TRUE(Write_Input_File(back, (dir / "again.lcf").string()));
        std::ifstream second(dir / "again.lcf");
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), {}), saved);
    }
}

TEST(InputFile, KeywordRules) {
    struct Case {
        const char* line;
        bool (*check)(const Dunmoor_State&);
    };
    const Case cases[] = {
        {"PATTERN 5.0 0.1 90.0", [](const Dunmoor_State& s) { return s.cond.thmin == 5.0f && s.cond.thmax == 90.0f; }},
        // Keywords are words: one blank after them is enough (a seven-column
        // field once skipped these lines and kept the defaults).
        {"UVWX 0.015 -0.01 0.1 0.002",
         [](const Dunmoor_State& s) { return s.cond.U == 0.015f && s.cond.V == -0.01f && s.cond.X == 0.002f; }},
        {"UVWX   0.5 0.5 0.5 0.5", [](const Dunmoor_State& s) { return s.cond.U == 0.5f; }},
        {"TITLE rutile", [](const Dunmoor_State& s) { return s.cond.title == "rutile"; }},
        {"Title  Rutile TiO2 ", [](const Dunmoor_State& s) { return s.cond.title == "Rutile TiO2"; }},
        {"  lambda\t1.5406", [](const Dunmoor_State& s) { return s.cond.lambda == 1.5406f; }},
        // Below 2 d(100) = 7.81 A of the cubic cell the (100) reflection diffracts.
        {"Lambda 7.8", [](const Dunmoor_State& s) { return s.cond.lambda == 7.8f; }},
        {"Backgd 42", [](const Dunmoor_State& s) { return s.cond.bkg == 42.0f; }},
        {"PATTERN5.0 0.1 90.0", [](const Dunmoor_State& s) { return s.cond.thmin == 5.0f && s.cond.thmax == 90.0f; }},
        {"POWfile My_Profile.dat", [](const Dunmoor_State& s) { return s.profile_file == "My_Profile.dat"; }},
        {"UVW 0.5 0.5 0.5", [](const Dunmoor_State& s) { return s.cond.U == 0.02f; }},  // names no keyword
        {"LAMBDAS 2.0", [](const Dunmoor_State& s) { return s.cond.lambda == 1.56f; }},
        {"JOBTYPE n", [](const Dunmoor_State& s) { return s.cond.radiation == 1; }},
        {"JOBTYPE xray", [](const Dunmoor_State& s) { return s.cond.radiation == 0; }},
        {"Jobtype Electrons", [](const Dunmoor_State& s) { return s.cond.radiation == 0; }},
        {"SUPCEL 2 2 2 y", [](const Dunmoor_State& s) { return s.supercell && s.atom_list_flag; }},
        {"SUPCEL 2 2 2 N", [](const Dunmoor_State& s) { return s.supercell && !s.atom_list_flag; }},
        {"POWFILE", [](const Dunmoor_State& s) { return s.profile_file == "job_dunmoor.dat"; }},
    };
    auto dir = Scratch("keys");
    for (const Case& c : cases) {
        Dunmoor_State st;
        st.cond.radiation = 1;  // so that X-rays show
        st.job_code = "job";
        Write(dir / "k.lcf", std::string(Structure) + c.line + "\n" + Atoms);
        st.file_name = (dir / "k.lcf").string();
        Read_Input_File(st);
        ASSERT_EQ(st.command_state, 0) << c.line << st.message;
        EXPECT_TRUE(c.check(st)) << c.line;
    }
    // A value that does not read, or that no calculation can take, is
    // refused at its line, never replaced by a default (Lambda 1e39 as 1.56,
    // a profile of NaN for sizes of 0, an empty one for a step of 1e-45).
    struct Bad {
        const char* line;
        const char* message;
    };
    for (const Bad& c : {
             Bad{"LAMBDA x", "The values of the LAMBDA line cannot be read"},
             Bad{"Lambda 1e39", "The values of the LAMBDA line cannot be read"},
             Bad{"Lambda", "The values of the LAMBDA line cannot be read"},
             Bad{"Lambda 1e-45", "The wavelength must lie above 0"},
             Bad{"Lambda -1.5", "The wavelength must lie above 0"},
             Bad{"Lambda 0.001", "The wavelength and the range give about"},
             // Beyond twice the longest edge (3.905 A) no spacing of the cell diffracts.
             Bad{"Lambda 7.82", "The wavelength lies beyond twice the longest cell edge (3.9050 angstroms)"},
             Bad{"Lambda 99999.00 1.59400", "The wavelength lies beyond twice the longest cell edge"},
             Bad{"Pattern 10 0.02", "The values of the PATTERN line cannot be read"},
             Bad{"Pattern 10 1e-45 150", "The pattern would have more than 1000000 points"},
             Bad{"Pattern 10 0 150", "The pattern must lie in 0 to 180 degrees with a step above 0"},
             Bad{"Pattern 150 0.02 10", "The pattern must lie in 0 to 180 degrees"},
             Bad{"Pattern 10 0.02 9e18", "The pattern must lie in 0 to 180 degrees"},
             Bad{"Pattern 10 9e18 150", "The pattern must lie in 0 to 180 degrees with a step above 0 and at most 180"},
             Bad{"Backgd nan", "The values of the BACKGD line cannot be read"},
             Bad{"Backgd 9e18", "The background lies beyond its field"},
             Bad{"Size_LG 0 0", "The Lorentzian and Gaussian sizes must lie above 0"},
             Bad{"Size_LG 1e-45 99999", "The Lorentzian and Gaussian sizes must lie above 0"},
             Bad{"Size_LG 99999", "The values of the SIZE_LG line cannot be read"},
             Bad{"UVWX 0.1 0.1 0.1 x", "The values of the UVWX line cannot be read"},
             Bad{"UVWX 0.1 0.1 9e18 0", "A value of UVWX lies beyond its field"},
             // The form's grid shows U, V, W and X in f10.5: it could show no larger one.
             Bad{"UVWX 99999999 -0.02 0.01 0", "A value of UVWX lies beyond its field (f10.5)"},
             Bad{"UVWX 0.02 -10000 0.01 0", "A value of UVWX lies beyond its field (f10.5)"},
             Bad{"SUPCEL 2 2 2", "The SupCel line ends before its Y or N"},
             Bad{"SupCel 2 x 2 Y", "The three multipliers of the SupCel line cannot be read"},
             Bad{"SupCel 2 2147483648 2 Y", "The three multipliers of the SupCel line cannot be read"},
             Bad{"SupCel 2 0 2 Y", "The multipliers of the SupCel line must be 1 to 200"},
             Bad{"RandomB 0.x", "The distortion of the RandomB line cannot be read"},
             Bad{"RandomB -1", "The distortion of the RandomB line must lie from 0"},
         }) {
        Dunmoor_State st;
        Write(dir / "k.lcf", std::string(Structure) + c.line + "\n" + Atoms);
        st.file_name = (dir / "k.lcf").string();
        Read_Input_File(st);
        EXPECT_EQ(st.command_state, 1) << c.line;
        EXPECT_EQ(st.message.rfind(c.message, 0), 0u) << c.line << ": " << st.message;
        EXPECT_NE(st.message.find(" (" + (dir / "k.lcf").string() + ", line 3)"), std::string::npos) << st.message;
    }
    // Below the first atom line a keyword is not read.
    Dunmoor_State st;
    Write(dir / "below.lcf", std::string(Structure) + Atoms + "LAMBDA 2.0\n");
    st.file_name = (dir / "below.lcf").string();
    Read_Input_File(st);
    EXPECT_EQ(st.command_state, 0);
    EXPECT_FLOAT_EQ(st.cond.lambda, 1.56f);
}

TEST(InputFile, AProfileFileOfAnyLengthIsTakenWhole) {
    const LTCX_Testing::Deep_Folder deep("dunmoor_input");
    ASSERT_EQ(deep.Path().size(), 200u);
    const std::string profile = deep.File("the_profile_of_a_user.dat");
    Dunmoor_State st;
    st.file_name = deep.Write("job.lcf", std::string(Structure) + "POWFILE " + profile + "\n" + Atoms);
    Read_Input_File(st);
    ASSERT_EQ(st.command_state, 0) << st.message;
    EXPECT_EQ(st.profile_file, profile);
}

TEST(InputFile, KindsOfFile) {
    auto dir = Scratch("kinds");
    Dunmoor_State st;
    Read_Input_File(st);
    EXPECT_EQ(st.command_state, -1);  // blank name: nothing read
    st.file_name = (dir / "abc.txt").string();
    Read_Input_File(st);
    EXPECT_EQ(st.command_state, 1);
    EXPECT_EQ(st.message, "Extention file unknown!");
    st.file_name = (dir / "abc").string();
    Read_Input_File(st);
    EXPECT_EQ(st.command_state, 1);
    // With both abc.cif and abc.lcf the CIF is taken.
    Write(dir / "abc.lcf", std::string(Structure) + Atoms);
    Write(dir / "abc.cif",
          "data_x\n_cell_length_a 4.0\n_cell_length_b 4.0\n_cell_length_c 4.0\n_cell_angle_alpha 90\n"
          "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P m -3 m'\n"
          "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
          "_atom_site_fract_z\nSr Sr 0 0 0\n");
    st.file_name = (dir / "abc").string();
    Read_Input_File(st);
    EXPECT_EQ(st.command_state, 0) << st.message;
    EXPECT_EQ(fs::path(st.file_name).filename(), "abc.cif");
    EXPECT_NEAR(st.cell.lengths[0], 4.0f, 1e-5f);
    // A file cut before its atoms: refused at the reading, naming the file,
    // not taken for a form the calculation then refuses without it.
    Write(dir / "cut.lcf", std::string(Structure));
    st = Dunmoor_State{};
    st.file_name = (dir / "cut.lcf").string();
    Read_Input_File(st);
    EXPECT_EQ(st.command_state, 1);
    EXPECT_NE(st.message.find("holds no atom"), std::string::npos) << st.message;
    EXPECT_NE(st.message.find((dir / "cut.lcf").string()), std::string::npos) << st.message;
}

TEST(InputFile, UncreatableFileIsAnError) {
    Dunmoor_State st;
    EXPECT_FALSE(Write_Input_File(st, "/nonexistent_dir_for_dunmoor/a.lcf"));
    EXPECT_EQ(st.command_state, 1);
    EXPECT_FALSE(Write_Template(st, "/nonexistent_dir_for_dunmoor/t.lcf"));
}

}  // namespace

namespace {

// The shipped TiO2.lcf read and saved again in `dir`: the saved text.
std::string Read_And_Save(const fs::path& dir) {
    Dunmoor_State st;
    st.file_name = (dir / "TiO2.lcf").string();
    Read_Input_File(st);
    if (st.command_state != 0) return "not read: " + st.message;
    if (!Write_Input_File(st, (dir / "saved.lcf").string())) return "not saved: " + st.message;
    std::ifstream in(dir / "saved.lcf", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Under a Turkish locale (toupper('i') is 'i' or 0xDD) the keywords with an
// i (Title, Reflist, Size_LG, Jobtype ...) read as under C: the shipped
// file opened and saved gives the same text, byte for byte.
TEST(InputFile, ASavedFileIsTheSameUnderATurkishLocale) {
    const auto dir = Scratch("turkish");
    fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "examples" / "dunmoor" / "TiO2.lcf", dir / "TiO2.lcf");
    const std::string under_c = Read_And_Save(dir);
    ASSERT_NE(under_c.find("Reflist"), std::string::npos) << under_c;
    ASSERT_NE(under_c.find("Title"), std::string::npos) << under_c;
    int made = 0;
    for (const char* charmap : {"UTF-8", "ISO-8859-9"}) {
        const std::string name = LTCX_Testing::Turkish_Locale(charmap);
        if (name.empty()) continue;
        ++made;
        const LTCX_Testing::Scoped_Locale turkish(name);
        EXPECT_EQ(Read_And_Save(dir), under_c) << name;
    }
    if (made == 0) GTEST_SKIP() << "no Turkish locale can be made here (localedef and Debian's locales)";
}
