// Structure imports into a new control file and the simple-calculation
// template: the phase against values worked out from the files by hand,
// the readers' failures leaving the model alone, the import's Save, the
// template's settings and its resolution file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "formats/cif_reader.hpp"
#include "formats/kvc_reader.hpp"
#include "math/files.hpp"
#include "math/string_utilities.hpp"
#include "math/tests/file_kinds.hpp"
#include "model/kvc_model.hpp"
#include "state/run_scalars.hpp"
#include "symmetry/space_group_builder.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Answer;
using LTCX_UI::File_Choice;
using Korvel::Atom_Tables;

constexpr double Two_Pi2 = 19.739208802178716;    // 2 pi^2
constexpr double Eight_Pi2 = 78.956835208714864;  // 8 pi^2

std::string Formats_Data(const std::string& name) {
    return (fs::path(KORVEL_SOURCE_ROOT) / "lib" / "formats" / "tests" / "data" / name).string();
}

class Import_Test : public Editor_Test {
  protected:
    std::string Copy(const std::string& source, const std::string& name) {
        fs::copy_file(source, folder.Path() / name, fs::copy_options::overwrite_existing);
        return Here(name);
    }
    float Atom(int i, int k) const { return e.job->atoms.value[Atom_Tables::Index(i, k)]; }
    const std::string& Label(int i) const { return e.job->atoms.Label[std::size_t(i - 1)]; }
    const std::string& Species(int i) const { return e.job->atoms.Species[std::size_t(i - 1)]; }
    int Nt(int i) const { return e.job->atoms.N_t[std::size_t(i - 1)]; }
    const std::array<float, 6>& Cell() const { return e.job->profile.In_Pattern(1, 1).Cell; }
    // The job of a control file as the refinement program reads it.
    void Expect_Readable(const std::string& path) {
        Recording_Kit k2;
        Editor other(k2);
        EXPECT_TRUE(Read_Control_File(other, path)) << Read_All(path);
        for (const std::string& c : k2.Calls_Named("Show_Message_Box")) ADD_FAILURE() << c;
    }
};

// Rutile with U_ij: the cell, the ion symbols as elements, occupancies as
// site over general multiplicity (16 in P 42/m n m: Ti on 2a, O on 4f),
// betas 2 pi^2 U_ij a*_i a*_j (tetragonal: a* = 1/a, c* = 1/c).
TEST_F(Import_Test, CifGivesThePhaseWithOccupanciesAndBetas) {
    e.st.code = Copy(Formats_Data("rutile_aniso.cif"), "rutile.cif").substr(0, Here("rutile.cif").size() - 4);
    ASSERT_TRUE(Import_CIF(e));
    const Korvel::Job_State& job = *e.job;
    EXPECT_EQ(job.kvc.Nph, 1);
    EXPECT_EQ(job.dims.NumPATT, 1);
    EXPECT_EQ(job.phase.In_Pattern(1, 1).Contribution, 1);
    EXPECT_EQ(job.kvc.Kvc, 1);
    EXPECT_EQ(job.kvc.Aut, 1);
    EXPECT_TRUE(job.kvc_frame.Single_Pattern_Layout);
    EXPECT_NEAR(Cell()[0], 4.5937, 1e-5);
    EXPECT_NEAR(Cell()[2], 2.9587, 1e-5);
    EXPECT_NEAR(Cell()[5], 90.0, 1e-5);
    EXPECT_EQ(job.phase.phase[0].SpaceGroup_Symbol, "P 42/m n m");
    ASSERT_EQ(job.phase.phase[0].Nat, 2);
    EXPECT_EQ(Label(1), "Ti1");
    EXPECT_EQ(Species(1), "Ti");
    EXPECT_EQ(Species(2), "O");
    EXPECT_NEAR(Atom(2, 1), 0.30478, 1e-5);
    EXPECT_NEAR(Atom(2, 2), 0.30478, 1e-5);
    EXPECT_NEAR(Atom(1, 5), 2.0 / 16.0, 1e-6);
    EXPECT_NEAR(Atom(2, 5), 4.0 / 16.0, 1e-6);
    const double a = 4.5937, c = 2.9587;
    // Ti1: U11 U22 U33 U12 = 0.0066 0.0066 0.0043 0.0003.
    const double beta[6] = {Two_Pi2 * 0.0066 / (a * a), Two_Pi2 * 0.0066 / (a * a), Two_Pi2 * 0.0043 / (c * c),
                            Two_Pi2 * 0.0003 / (a * a), 0.0, 0.0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(Atom(1, 13 + k), beta[k], 1e-5 * std::abs(beta[k]) + 1e-9) << k;
    EXPECT_EQ(Nt(1), 2);
    EXPECT_EQ(Atom(1, 4), 0.0f);
    EXPECT_EQ(job.kvc.Title.rfind("COMM", 0), 0u);
    EXPECT_TRUE(e.st.imported);
}

// Type symbols and labels that name no element as they stand: an ion (in
// either order of charge and sign, in any case) gives its element, the
// role marks of water and hydroxyl oxygens and water hydrogens (Ow, Oh,
// Wat, Hw) theirs, D stays deuterium, a potassium written Ka is K; without
// type symbols a label Wat or WA is a water oxygen, not tungsten, and W1
// is tungsten. Every species is one the refinement program's tables hold.
TEST_F(Import_Test, CifTypeSymbolsAndWaterLabelsGiveTheirElements) {
    const struct {
        const char* file;
        std::vector<const char*> species;
    } cases[] = {
        {"type_symbols.cif", {"Fe", "Nb", "Ca", "Si", "O", "O", "O", "O", "O", "H", "D", "K", "K"}},
        {"water_labels.cif", {"Mg", "O", "O", "O", "W"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path source = fs::path(KORVEL_SOURCE_ROOT) / "korvel" / "console" / "tests" / "data" / "cif_roads" / c.file;
        e.st.code = Copy(source.string(), "t.cif").substr(0, Here("t.cif").size() - 4);
        ASSERT_TRUE(Import_CIF(e));
        ASSERT_EQ(e.job->phase.phase[0].Nat, int(c.species.size()));
        for (int i = 1; i <= int(c.species.size()); ++i)
            EXPECT_EQ(LTCX_String_Utilities::U_Case(Species(i)),
                      LTCX_String_Utilities::U_Case(c.species[std::size_t(i - 1)]))
                << Label(i);
    }
}

// Glycine (.res, LATT 1 with one SYMM): the wavelength for both lines,
// the centrosymmetric P 21/n, B = 8 pi^2 U_eq of an isotropic atom, the
// reader's occupancies; an anisotropic atom has its displacement in its
// betas alone (kv2k adds Biso to them).
TEST_F(Import_Test, ShelxGivesWavelengthGroupAndIsotropicB) {
    Copy(Formats_Data("glycine.res"), "gly.res");
    e.st.code = Here("gly");
    ASSERT_TRUE(Import_SHELX(e));
    const Korvel::Job_State& job = *e.job;
    const Korvel::Pattern_Entry& p = job.patt.pattern[0];
    EXPECT_FLOAT_EQ(p.Lambda1, 0.71073f);
    EXPECT_FLOAT_EQ(p.Lambda2, 0.71073f);
    EXPECT_FLOAT_EQ(p.Ratio, 1.0f);
    EXPECT_NEAR(Cell()[1], 11.9688, 1e-4);
    EXPECT_NEAR(Cell()[4], 111.697, 1e-4);
    EXPECT_EQ(job.phase.phase[0].Name, "glycine: a test of the unit cell reader in P2(1)/n");
    EXPECT_EQ(job.kvc.Title, "COMM glycine: a test of the unit cell reader in P2(1)/n");
    EXPECT_EQ(job.phase.phase[0].SpaceGroup_Symbol, "P 1 21/n 1");
    ASSERT_GE(job.phase.phase[0].Nat, 4);
    EXPECT_EQ(Label(3), "N1");
    EXPECT_EQ(Species(3), "N");
    EXPECT_EQ(Nt(3), 0);
    EXPECT_NEAR(Atom(3, 4), Eight_Pi2 * 0.0232, 1e-5 * Eight_Pi2 * 0.0232);
    EXPECT_EQ(Nt(1), 2);
    EXPECT_EQ(Atom(1, 4), 0.0f);
    EXPECT_GT(Atom(1, 13), 0.0f);
}

// Atom lines that leave out their sof and U import as the same lines with
// SHELX's defaults written (11.0 0.05); a damaged UNIT, ZERR or continuation
// line is refused in a box naming the file and the line.
TEST_F(Import_Test, ShelxValuesLeftOutAndDamagedLines) {
    const std::string head = "TITL t\nCELL 1.0 5 6 7 90 90 90\nZERR 4 0.001 0.001 0.001 0 0 0\nLATT 1\n"
                             "SYMM -X,Y+1/2,-Z\nSFAC C O\nUNIT 8 8\n";
    Write_All(Here("left.ins"), head + "C1 1 0 0 0\nO1 2 0.1 0.2 0.3\nHKLF 4\n");
    Write_All(Here("written.ins"), head + "C1 1 0 0 0 11.0 0.05\nO1 2 0.1 0.2 0.3 11.0 0.05\nHKLF 4\n");
    std::vector<float> values[2];
    for (int f = 0; f < 2; ++f) {
        e.st.code = Here(f == 0 ? "left" : "written");
        ASSERT_TRUE(Import_SHELX(e)) << e.st.code;
        ASSERT_EQ(e.job->phase.phase[0].Nat, 2);
        for (int i = 1; i <= 2; ++i)
            for (int k = 1; k <= 5; ++k) values[f].push_back(Atom(i, k));
    }
    EXPECT_EQ(values[0], values[1]);
    EXPECT_NEAR(values[0][3], Eight_Pi2 * 0.05, 1e-5);  // B of U 0.05
    const struct {
        std::string text;
        const char* why;
        int line;
    } damaged[] = {
        {"TITL t\nCELL 1.0 5 6 7 90 90 90\nZERR 2.5 0 0 0 0 0 0\nSFAC C\nC1 1 0.1 0.2 0.3\nHKLF 4\n",
         "Bad ZERR instruction", 3},
        {"TITL t\nCELL 1.0 5 6 7 90 90 90\nSFAC C O\nUNIT 4.04.0\nC1 1 0.1 0.2 0.3\nHKLF 4\n", "Bad UNIT instruction",
         4},
        {"TITL t\nCELL 1.0 5 6 7 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.01 0.02 =\n 0.03 0 0.00.0 0\nHKLF 4\n",
         "'0.00.0' of atom C1 is no number", 5},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.why);
        Write_All(Here("bad.ins"), c.text);
        e.st.code = Here("bad");
        const std::size_t boxes = kit.Calls_Named("Show_Message_Box").size();
        EXPECT_FALSE(Import_SHELX(e));
        const auto calls = kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(calls.size(), boxes + 1);
        EXPECT_NE(calls.back().find(c.why), std::string::npos) << calls.back();
        EXPECT_NE(calls.back().find("bad.ins, line " + std::to_string(c.line) + ")"), std::string::npos)
            << calls.back();
    }
}

// The lattice codes: the inversion for a positive code, the centring
// translations by its magnitude; the group the model names holds both.
TEST_F(Import_Test, ShelxLatticeCodesGiveCentringAndInversion) {
    const struct {
        int latt;
        const char* symbol;
    } cases[] = {{1, "P -1"}, {-1, "P 1"}, {2, "I -1"}, {-2, "I 1"}, {4, "F -1"}, {-4, "F 1"},
                 {-5, "A 1"}, {-6, "B 1"}, {7, "C -1"},  {-7, "C 1"}};
    for (const auto& c : cases) {
        Write_All(Here("latt.ins"), "TITL t\nCELL 1.0 5 6 7 90 90 90\nLATT " + std::to_string(c.latt) +
                                        "\nSFAC C\nC1 1 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n");
        e.st.code = Here("latt");
        ASSERT_TRUE(Import_SHELX(e)) << c.latt;
        EXPECT_EQ(e.job->phase.phase[0].SpaceGroup_Symbol, c.symbol) << c.latt;
    }
}

TEST_F(Import_Test, KeywordFileGivesTitleCellGroupAndAtoms) {
    Write_All(Here("nacl.txt"), "title  Rock salt\ncell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\n"
                                "atom Na Na 0 0 0 0.7 0.02083\natom Cl Cl 0.5 0.5 0.5 0.9\n");
    ASSERT_TRUE(Import_LCF(e, Here("nacl.txt")));
    const Korvel::Job_State& job = *e.job;
    EXPECT_EQ(job.kvc.Title, "COMM Rock salt");
    EXPECT_EQ(job.phase.phase[0].Name, Korvel::Phase_Entry{}.Name);  // the keyword file names no phase
    EXPECT_EQ(job.phase.phase[0].SpaceGroup_Symbol, "F m -3 m");
    EXPECT_NEAR(Cell()[0], 5.64, 1e-5);
    ASSERT_EQ(job.phase.phase[0].Nat, 2);
    EXPECT_EQ(Label(2), "Cl");
    EXPECT_NEAR(Atom(2, 1), 0.5, 1e-6);
    EXPECT_NEAR(Atom(1, 4), 0.7, 1e-6);
    EXPECT_NEAR(Atom(1, 5), 0.02083, 1e-6);
    EXPECT_NEAR(Atom(2, 4), 0.9, 1e-6);
}

// Every failure: the message (with the file and its line where the reader
// gives one) and the model of the open file as it was.
TEST_F(Import_Test, FailuresLeaveTheModelAsItWas) {
    const std::string kvc = Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    ASSERT_TRUE(Read_Control_File(e, kvc));
    const std::string title = e.job->kvc.Title;
    const int nat = e.job->phase.phase[0].Nat;
    Write_All(Here("empty.cif"), "");
    Write_All(Here("badcell.cif"), "data_x\n_cell_length_a 4.0\n_cell_length_b abc\n_cell_length_c 3\n"
                                   "_space_group_name_H-M_alt 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                                   "_atom_site_fract_y\n_atom_site_fract_z\nA 0 0 0\n");
    Write_All(Here("badatom.ins"), "TITL t\nCELL 1.0 5 6 7 90 90 90\nLATT 9\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02\n");
    Write_All(Here("cell5.txt"), "title x\ncell 5 5 5 90 90\nspgr P 1\natom A C 0 0 0\n");
    Write_All(Here("badspg.txt"), "title x\ncell 5 5 5 90 90 90\nspgr Q 9 z\natom A C 0 0 0\n");
    // P1 structures of as many atoms as a job holds, and one more.
    const auto many = [&](const std::string& name, int n) {
        std::string text = "data_x\n_cell_length_a 60\n_cell_length_b 60\n_cell_length_c 60\n_cell_angle_alpha 90\n"
                           "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_name_H-M_alt 'P 1'\nloop_\n"
                           "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
        for (int i = 0; i < n; ++i)
            text += "C" + std::to_string(i + 1) + " " + std::to_string(0.01 + 0.1 * (i % 10)) + " " +
                    std::to_string(0.1 * (i / 10 % 10)) + " " + std::to_string(0.1 * (i / 100)) + "\n";
        Write_All(Here(name), text);
    };
    many("full.cif", Korvel::NATS);
    many("over.cif", Korvel::NATS + 1);
    const struct {
        const char* what;
        std::function<bool()> run;
        std::vector<std::string> said;
    } cases[] = {
        {"missing cif", [&] { e.st.code = Here("none"); return Import_CIF(e); }, {"The required input file wasn't found"}},
        {"missing shelx", [&] { e.st.code = Here("none"); return Import_SHELX(e); }, {"The required input file wasn't found"}},
        {"empty cif", [&] { e.st.code = Here("empty"); return Import_CIF(e); }, {"No lines could be read"}},
        {"bad cell", [&] { e.st.code = Here("badcell"); return Import_CIF(e); }, {"badcell.cif", "line 3"}},
        {"bad latt", [&] { e.st.code = Here("badatom"); return Import_SHELX(e); }, {"badatom.ins", "LATT"}},
        {"five cell numbers", [&] { return Import_LCF(e, Here("cell5.txt")); }, {"Cannot read Cell parameters!", "cell5.txt"}},
        {"bad group", [&] { return Import_LCF(e, Here("badspg.txt")); }, {"badspg.txt", "line 3"}},
        {"missing keyword file", [&] { return Import_LCF(e, Here("none.txt")); }, {"No lines could be read"}},
        {"more atoms than a job holds", [&] { e.st.code = Here("over"); return Import_CIF(e); },
         {"Too many atoms: the atom loop holds more than 830", "over.cif, line 844"}},
    };
    for (const auto& c : cases) {
        kit.calls.clear();
        EXPECT_FALSE(c.run()) << c.what;
        for (const std::string& s : c.said) EXPECT_TRUE(Box_Said(s)) << c.what << ": " << s;
        EXPECT_EQ(e.job->kvc.Title, title) << c.what;
        EXPECT_EQ(e.job->phase.phase[0].Nat, nat) << c.what;
        EXPECT_FALSE(e.st.imported) << c.what;
    }
    // A .ins that is no text file is refused naming it and what it is,
    // never passed over for the .res beside it.
    Copy(Formats_Data("glycine.res"), "cx.res");
    for (const LTCX_Testing::File_Kind_Row& row : LTCX_Testing::File_Kinds()) {
        if (row.kind == LTCX_Testing::File_Kind::Sparse && !LTCX_Testing::Holes_Kept(folder.Path())) continue;
        LTCX_Testing::Plant_File_Kind(folder.Path() / "cx.ins", row.kind, Read_All(Here("cx.res")));
        kit.calls.clear();
        e.st.code = Here("cx");
        EXPECT_FALSE(Import_SHELX(e)) << row.name;
        const std::string said = row.kind == LTCX_Testing::File_Kind::Empty ? "No lines could be read" : row.said;
        EXPECT_TRUE(Box_Said(LTCX_Files::Whole_Path(Here("cx.ins")))) << row.name;
        EXPECT_TRUE(Box_Said(said)) << row.name << ": " << testing::PrintToString(kit.Calls_Named("Show_Message_Box"));
        EXPECT_FALSE(Box_Said("cx.res")) << row.name;
        EXPECT_EQ(e.job->kvc.Title, title) << row.name;
    }
    fs::remove_all(folder.Path() / "cx.ins");
    e.st.code = Here("cx");
    EXPECT_TRUE(Import_SHELX(e));  // with no .ins there, the .res
    // As many atoms as the job holds: all of them.
    e.st.code = Here("full");
    ASSERT_TRUE(Import_CIF(e));
    EXPECT_EQ(e.job->phase.phase[0].Nat, Korvel::NATS);
    EXPECT_EQ(Label(Korvel::NATS), "C830");
}

// The imported model saved, read back by the control-file reader and
// written again: the same file.
TEST_F(Import_Test, ImportedModelSurvivesSaveReadWrite) {
    for (const char* name : {"rutile_aniso.cif", "glycine.res"}) {
        const std::string ext = fs::path(name).extension().string();
        Copy(Formats_Data(name), std::string("s") + ext);
        e.st.code = Here("s");
        ASSERT_TRUE(ext == ".cif" ? Import_CIF(e) : Import_SHELX(e)) << name;
        ASSERT_TRUE(Write_Control_File(e, Here("one.kvc"))) << name;
        Recording_Kit k2;
        Editor other(k2);
        ASSERT_TRUE(Read_Control_File(other, Here("one.kvc"))) << Read_All(Here("one.kvc"));
        ASSERT_TRUE(Write_Control_File(other, Here("two.kvc")));
        // The Files comment names where the file was read; the rest is the job.
        auto job_lines = [](std::string text) {
            const std::size_t at = text.find("! Files =>");
            if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
            return text;
        };
        EXPECT_EQ(job_lines(Read_All(Here("one.kvc"))), job_lines(Read_All(Here("two.kvc")))) << name;
        EXPECT_EQ(other.job->phase.phase[0].Nat, e.job->phase.phase[0].Nat) << name;
        fs::remove(Here(std::string("s") + ext));
    }
}

// Tools > CIF -> KVC, the template with neutrons and a resolution file,
// OK, then Save: <code>.kvc exists, the replacement is refused (default
// No) and Save As writes a file the reader takes without error.
TEST_F(Import_Test, CifConversionTemplateAndSave) {
    Copy(Formats_Data("rutile_aniso.cif"), "x.cif");
    Write_All(Here("x.kvc"), "keep me\n");
    Write_All(Here("inst.irf"), "Synchrotron beamline  ireso 1\nJOBT NEUT\nWAVE 1.5940 1.5940 0.0\n"
                                "THRG 2.0 0.05 160.0\nGEOM debye-scherrer\n! U V W X Y Z\n"
                                "  0.0012  -0.0008  0.00055  0.0061  0.0009  0.0\n");
    kit.file_choices = {File_Choice{true, Here("x.cif")}};
    kit.save_choices = {File_Choice{true, Here("fresh.kvc")}};
    kit.box_answers = {Answer::No};  // replace x.kvc? no
    kit.form_steps = {Menu(40015),
                      Button(213, 1, {{213, 1379, "1"}, {213, 1450, "1"}, {213, 1370, Here("inst.irf")}}),
                      Menu(40008), Close_Window()};
    Editor_Main(e);
    EXPECT_EQ(Read_All(Here("x.kvc")), "keep me\n");
    bool asked = false;
    for (const std::string& c : kit.calls)
        if (c.find("x.kvc exists already") != std::string::npos) asked = c.find("default 2") != std::string::npos;
    EXPECT_TRUE(asked);
    ASSERT_TRUE(fs::exists(Here("fresh.kvc")));
    EXPECT_EQ(e.st.code, Here("fresh"));
    const Korvel::Pattern_Entry& p = e.job->patt.pattern[0];
    EXPECT_EQ(p.Job, 3);
    EXPECT_EQ(p.Res, 1);
    EXPECT_EQ(p.Prf, 3);
    EXPECT_EQ(p.Ls2, 4);
    EXPECT_EQ(e.job->shell.IRF_FILE_NAME[1], Here("inst.irf"));
    EXPECT_EQ(kit.Status_Text(2), "Profiles:  1");
    EXPECT_EQ(kit.Status_Text(3), "Phases:  1");
    // What the template shows is CifConversionShowsTheCellAndAtomsInTheTemplate's:
    // the call recorded here before was made on a grid without rows.
    Expect_Readable(Here("fresh.kvc"));
}

// Tools > CIF -> KVC on an orthorhombic perovskite as a database hands it
// out: the template's cell grid shows the CIF's own cell (three different
// lengths, each in its column) and the atoms page its four sites.
TEST_F(Import_Test, CifConversionShowsTheCellAndAtomsInTheTemplate) {
    const std::string cif =
        Copy((fs::path(KORVEL_SOURCE_ROOT) / "tabrell" / "tests" / "data" / "catio3.cif").string(), "catio3.cif");
    kit.file_choices = {File_Choice{true, cif}};
    kit.form_steps = {Menu(40015), Button(213, 2), Close_Window()};
    std::vector<std::string> cell, atoms;
    int cell_rows = -1;
    kit.on_form_step = [&] {
        const std::vector<int> up = kit.Forms_Loaded();
        if (std::find(up.begin(), up.end(), 213) == up.end() || !cell.empty()) return;
        for (int k = 1; k <= 6; ++k) cell.push_back(kit.Form_Text(252, 1372, k, 1));
        for (int r = 1; r <= 4; ++r)
            for (int k : {1, 3, 4, 5}) atoms.push_back(kit.Form_Text(259, 1374, k, r));
        kit.Form_Select(252);
        cell_rows = kit.Grid_Row_Count(1372);
        kit.Form_Select(213);
    };
    Editor_Main(e);
    EXPECT_EQ(cell_rows, 1);
    EXPECT_EQ(cell, (std::vector<std::string>{"   5.379600", "   5.442300", "   7.640100", "     90.000", "     90.000",
                                              "     90.000"}));
    EXPECT_EQ(atoms, (std::vector<std::string>{"Ca1", "   0.99350", "   0.03470", "   0.25000",  //
                                               "Ti1", "   0.00000", "   0.50000", "   0.00000",  //
                                               "O1", "   0.07120", "   0.48330", "   0.25000",   //
                                               "O2", "   0.71040", "   0.28930", "   0.03720"}));
    EXPECT_FALSE(Box_Said("Error"));
}

// The template without an import: T.O.F. and default values give a fresh
// job of one pattern and one phase, not tied to the file that was open.
TEST_F(Import_Test, TemplateWithoutImportIsANewFile) {
    const std::string kvc = Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    const std::string before = Read_All(kvc);
    e.args = {kvc};
    kit.save_choices = {File_Choice{true, Here("calc.kvc")}};
    kit.form_steps = {Menu(40018), Button(213, 1, {{213, 1384, "1"}}), Menu(40008), Close_Window()};
    Editor_Main(e);
    EXPECT_EQ(Read_All(kvc), before);
    const Korvel::Pattern_Entry& p = e.job->patt.pattern[0];
    EXPECT_EQ(p.Job, -3);
    EXPECT_EQ(p.Uni, 1);
    EXPECT_EQ(p.Ls2, 4);
    EXPECT_EQ(p.Prf, 3);
    EXPECT_EQ(e.job->kvc.Title, "COMM ");
    EXPECT_EQ(e.job->kvc.Nph, 1);
    EXPECT_EQ(e.job->dims.NumPATT, 1);
    EXPECT_EQ(e.st.code, Here("calc"));
    EXPECT_TRUE(fs::exists(Here("calc.kvc")));
}

// "IRF File" with no name keeps the dialog open; a resolution file that
// cannot be read is reported and gives Res 0; Cancel of the Cif selector
// still counts as a structure given (OK keeps the model).
TEST_F(Import_Test, TemplateResolutionFileFailures) {
    kit.box_answers = {Answer::Ok, Answer::Ok};
    kit.file_choices = {File_Choice{false, ""}};
    kit.form_steps = {Menu(40006),
                      Menu(40018),
                      Button(213, 1452),
                      Button(213, 1, {{213, 1450, "1"}}),
                      Button(213, 1, {{213, 1370, Here("missing.irf")}}),
                      Close_Window()};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said("Instrumental Resolution File is neccesary..."));
    EXPECT_TRUE(Box_Said("missing.irf"));
    EXPECT_EQ(e.job->patt.pattern[0].Res, 0);
    EXPECT_EQ(e.job->patt.pattern[0].Prf, 3);
    EXPECT_EQ(e.job->dims.NumPATT, 0);  // New's model kept: the Cif button was pressed
}

TEST_F(Import_Test, IresoNumberOfTheFirstLine) {
    const struct {
        const char* line;
        int res;
    } cases[] = {{"D2B instrument  ireso 5", 5}, {"ireso 6 ", 6}, {"ireso 0", 0}, {"no word here 5", 0},
                 {"ireso 5 6", 0},            {"IRESO 5", 0},  {"ireso", 0},
                 // No whole number names no kind: not 2, 0 or an int's end.
                 {"ireso 2.5", 0}, {"ireso 1e-45", 0}, {"ireso 5e9", 0}, {"ireso 5.0", 5}};
    for (const auto& c : cases) {
        Write_All(Here("r.irf"), std::string(c.line) + "\nJOBT NEUT\n");
        EXPECT_EQ(Read_IRF_Ireso(Here("r.irf")), c.res) << c.line;
    }
    EXPECT_EQ(Read_IRF_Ireso(Here("absent.irf")), 0);
    Write_All(Here("empty.irf"), "");
    EXPECT_EQ(Read_IRF_Ireso(Here("empty.irf")), 0);
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// A time-of-flight resolution file with "ireso 5": Res 5, Npr 9 and the
// instrumental widths of the phase zeroed; read by the refinement
// program's reader.
TEST_F(Import_Test, TemplateTimeOfFlightResolutionFile) {
    Copy(Formats_Data("rutile_aniso.cif"), "x.cif");
    std::string tof = Read_All(fs::path(KORVEL_SOURCE_ROOT) / "korvel" / "resolution" / "tests" / "data" / "tof.irf");
    tof = "Backscattering bank  ireso 5" + tof.substr(tof.find('\n'));
    Write_All(Here("bank.irf"), tof);
    kit.file_choices = {File_Choice{true, Here("x.cif")}};
    kit.form_steps = {Menu(40015),
                      Button(213, 1, {{213, 1384, "1"}, {213, 1450, "1"}, {213, 1370, Here("bank.irf")}}),
                      Close_Window()};
    kit.box_answers = {Answer::No};
    Editor_Main(e);
    const Korvel::Job_State& job = *e.job;
    EXPECT_EQ(job.patt.pattern[0].Res, 5);
    EXPECT_EQ(job.patt.pattern[0].Job, -3);
    EXPECT_EQ(job.phase.In_Pattern(1, 1).Npr, 9);
    for (int k : {3, 4, 5, 14, 15, 16, 33, 37, 43, 49, 60, 63})
        EXPECT_EQ(job.phase_params.value[Korvel::Phase_Params::Index(1, k, 1)], 0.0f) << k;
    EXPECT_FLOAT_EQ(job.irf.pattern[0].Dtt1_i, 6000.0f);
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// After an import, opening a control file makes Save plain again: no
// question about replacing the file just read.
TEST_F(Import_Test, OpenAfterImportSavesWithoutAsking) {
    Copy(Formats_Data("rutile_aniso.cif"), "x.cif");
    const std::string kvc = Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    kit.file_choices = {File_Choice{true, Here("x.cif")}, File_Choice{true, kvc}};
    kit.box_answers = {Answer::No};  // the import's unsaved model: not saved
    kit.form_steps = {Menu(40015), Button(213, 2), Menu(40007), Menu(40008), Close_Window()};
    Editor_Main(e);
    EXPECT_FALSE(Box_Said("exists already"));
    EXPECT_EQ(e.st.code, Here("corundum_xray"));
    EXPECT_TRUE(e.st.saved);
}

// Published CIFs (COD entries, an IUCr supplement, a file whose one block
// is data_global) through CIF -> KVC: the model holds what the library
// reader gives (that reader is compared with gemmi and cctbx on the same
// files), and the saved control file, read back, gives the same cell, the
// same operators (an origin-2 file whose symbol names no origin, an old
// symbol "F m 3 m"), every atom with its position, occupancy and
// displacement to the precision of the file's fields.
TEST_F(Import_Test, PublishedCifsKeepTheirStructureThroughTheControlFile) {
    namespace SF = LTCX_Structure_Files;
    for (const char* name :
         {"cod_9008459_ag.cif", "cod_9008569_graphite.cif", "cod_9008565_si.cif", "cod_2102763_si_setting2.cif",
          "cod_9009086_anatase.cif", "cod_9008878_wurtzite.cif", "cod_1513252_batio3.cif",
          "cod_7103910_paracetamol.cif", "cod_1502677_lidocaine_menthol.cif", "iucr_cu3182_sup1.cif", "thpp.cif"}) {
        SCOPED_TRACE(name);
        Copy(Formats_Data(name), "r.cif");
        SF::File_Lines_Type cif;
        SF::Get_File_Lines(Here("r.cif"), cif);
        SF::Cell_Type cell;
        SF::Space_Group_Type spg;
        SF::Atom_List_Type atoms;
        SF::Init_Err_Files();
        SF::Read_CIF_Structure(cif, cell, spg, atoms);
        ASSERT_FALSE(SF::ERR_Files) << SF::ERR_Files_Mess;
        e.st.code = Here("r");
        ASSERT_TRUE(Import_CIF(e));
        const int n = int(atoms.Atom.size());
        ASSERT_EQ(e.job->phase.phase[0].Nat, n);
        for (int i = 1; i <= n; ++i) {
            const SF::Atom_Type& a = atoms.Atom[std::size_t(i - 1)];
            for (int k = 0; k < 3; ++k) EXPECT_EQ(Atom(i, k + 1), a.X[k]) << a.Label;
            EXPECT_EQ(Atom(i, 5), a.Occ) << a.Label;
        }
        ASSERT_TRUE(Write_Control_File(e, Here("r.kvc")));
        SF::File_Lines_Type kvc;
        SF::Get_File_Lines(Here("r.kvc"), kvc);
        SF::Cell_Type cell2;
        SF::Space_Group_Type spg2;
        SF::Atom_List_Type back;
        SF::Read_KVC_Structure(kvc, cell2, spg2, back);
        ASSERT_FALSE(SF::ERR_Files) << SF::ERR_Files_Mess << Read_All(Here("r.kvc"));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(cell2.lengths[k], cell.lengths[k], 1e-4);
            EXPECT_NEAR(cell2.angles[k], cell.angles[k], 1e-3);
        }
        EXPECT_TRUE(LTCX_Crystallographic_Symmetry::Same_Group_Operators(spg, spg2))
            << spg.HM_Symbol << " / " << spg2.HM_Symbol;
        ASSERT_EQ(int(back.Atom.size()), n);
        for (int i = 0; i < n; ++i) {
            const SF::Atom_Type& a = atoms.Atom[std::size_t(i)];
            const SF::Atom_Type& b = back.Atom[std::size_t(i)];
            EXPECT_EQ(b.Label, a.Label.substr(0, 6));
            EXPECT_EQ(b.Chem_Symbol, a.Chem_Symbol) << a.Label;
            EXPECT_EQ(b.Mult, a.Mult) << a.Label;
            // Atoms of one kind within 0.001 of an earlier one share its site
            // in the control file (thpp's N3/C3 mixed site, 0.0007 A apart).
            const SF::Atom_Type* site = &a;
            for (int q = i - 1; q >= 0 && site == &a; --q) {
                const SF::Atom_Type& o = atoms.Atom[std::size_t(q)];
                if (o.Thermal_Kind == a.Thermal_Kind && std::fabs(o.X[0] - a.X[0]) <= 0.001f &&
                    std::fabs(o.X[1] - a.X[1]) <= 0.001f && std::fabs(o.X[2] - a.X[2]) <= 0.001f)
                    site = &o;
            }
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.X[k], site->X[k], 1e-5) << a.Label;
            EXPECT_NEAR(b.Occ, a.Occ, 1e-5) << a.Label;
            EXPECT_EQ(b.Thermal_Kind, a.Thermal_Kind) << a.Label;
            if (a.Thermal_Kind == "aniso")
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.Aniso[k], a.Aniso[k], 1e-5) << a.Label << " beta " << k;
            else
                EXPECT_NEAR(b.Biso, a.Biso, 1e-3) << a.Label;
        }
    }
}

}  // namespace
}  // namespace Tabrell::Testing
