// GValdris on the recording kit: the input file it writes read back by
// Valdris's instruction reader and by its own loader, the form's checks
// and grids, the CIF import, and the commands with a stand-in program.
#include "gvaldris/gvaldris.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "math/tests/long_path.hpp"
#include "ui/recording_kit.hpp"
#include "valdris/valdris_state.hpp"
#include "math/tests/process_scratch.hpp"

namespace GValdris {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Recording_Kit;

// A file that is missing gives an empty string, not an error. The wait for the viewer's record
// relies on this, since it may ask for the file before it exists.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
}

const fs::path Data = VALDRIS_TEST_DATA;

// Each test gets a folder named after it under the process's scratch path. It is removed before
// use as well as after, so files left by a run that broke off cannot be taken for new output.
class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = LTCX_Testing::Process_Scratch() /
              ("gvaldris_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    fs::path dir;
};

// One run of the program: a kit that records its calls and the data it works on. Step and Command
// queue messages, Loop then hands them to Handle_Message in that order, and the tests look at d
// and at the recorded calls afterwards.
struct App {
    Recording_Kit kit;
    GValdris_Data d;
    // ASSERT_TRUE returns from Start alone, so a test goes on after a failed start, though it is
    // marked as failed.
    void Start(const std::vector<std::string>& args = {}) { ASSERT_TRUE(Start_Up(kit, d, args)); }
    void Step(std::vector<Recording_Kit::Form_Edit> edits, Form_Message m) {
        kit.form_steps.push_back({std::move(edits), m});
    }
    void Command(int c, std::vector<Recording_Kit::Form_Edit> edits = {}) {
        Step(std::move(edits), {Form_Message_Kind::Menu_Command, 0, c, 0, 0});
    }
    void Loop() {
        // The queue is checked before each wait, so Wait_Form_Message is not called with nothing
        // to give. A step that sets done leaves later steps unused.
        for (bool done = false; !done && !kit.form_steps.empty();)
            Handle_Message(kit, d, kit.Wait_Form_Message(), done);
    }
    // Counts over the whole life of the kit, not since the last step: a box shown once keeps a
    // count of 1 in later checks.
    int Boxes(const std::string& text) {
        int n = 0;
        for (const std::string& c : kit.Calls_Named("Show_Message_Box")) n += c.find(text) != std::string::npos;
        return n;
    }
};

// The written file through Valdris's reader.
Valdris::Valdris_Instructions Valdris_Reads(const std::string& text) {
    Valdris::Valdris_Instructions ins;
    const auto lines = Lines_Of(text);
    Valdris::Read_Instructions(lines, {}, ins);
    return ins;
}

// Nine passes, each map type with each layout. In each, the text goes to Valdris's own reader,
// then through a file to Load_Input of a second App, and the text written from that is compared
// with the first.
TEST_F(Folder, WrittenFileGivesTheFormsSettingsToValdris) {
    fs::copy_file(Data / "mgo.lcf", dir / "mgo.lcf");
    for (int map = 1; map <= 3; ++map)
        for (int layout = 1; layout <= 3; ++layout) {
            App a;
            a.d.working_directory = dir.string();
            a.d.code = "mgo";
            ASSERT_TRUE(Load_Input(a.kit, a.d));
            a.d.map_type = map, a.d.map_layout = layout;
            a.d.map_line = "20 20 20 Li+1 8.0 0.2";
            a.d.distances = 1, a.d.restraints = 1, a.d.soft_bvs = 1, a.d.percolation = 1;
            a.d.dmax = "  3.500  10.000", a.d.tolerance = "  25.000", a.d.restraint_limits = "  2.600  50.000";
            a.d.restraints_file = "my.tkvc";
            a.d.parameters = {"MG+2 O-2 1.693 0.37", "LI+1 O-2 1.0 1.17 5.5 1.9 2.0"};
            // The flag and the count are set by hand, since Input_File_Text writes the list only
            // when parameters_present is true.
            a.d.n_parameters = 2, a.d.parameters_present = true;
            a.d.commands = {"conn Mg O 0 2.4"};
            a.d.n_commands = 1, a.d.commands_present = true;
            const std::string text = Input_File_Text(a.d);
            const Valdris::Valdris_Instructions v = Valdris_Reads(text);
            const std::string where = "map " + std::to_string(map) + " layout " + std::to_string(layout);
            EXPECT_EQ(v.Map_BVS, map == 1) << where;
            EXPECT_EQ(v.Map_BVEL, map == 2) << where;
            // Type 3 writes neither MAP nor BVEL, so there is nothing to compare then. The form's
            // Li+1 comes back from the reader in capitals.
            if (map != 3) {
                EXPECT_EQ(v.Na, 20) << where;
                EXPECT_EQ(v.Test_Ion, "LI+1") << where;
                EXPECT_FLOAT_EQ(v.Map_Dmax, 8.0f) << where;
            }
            // soft_bvs and percolation are 1 in every pass, yet type 3 writes neither keyword and
            // type 1 no PERCOLATION; the map type decides along with the flag.
            EXPECT_EQ(v.SoftBVS, map != 3) << where;
            EXPECT_EQ(v.Percolation, map == 2) << where;
            EXPECT_EQ(v.Outmap, layout > 1) << where;
            EXPECT_EQ(v.Jorr, layout == 3) << where;
            // Kept for every map type: distances, restraints and cutoffs.
            EXPECT_TRUE(v.Distan) << where;
            EXPECT_TRUE(v.Restr) << where;
            EXPECT_EQ(v.Restr_File_Name.substr(0, 7), "my.tkvc") << where;
            EXPECT_FLOAT_EQ(v.Rest_Dist, 2.6f) << where;
            EXPECT_FLOAT_EQ(v.Rest_Angle, 50.0f) << where;
            EXPECT_FLOAT_EQ(v.Dmax, 3.5f) << where;
            EXPECT_FLOAT_EQ(v.Dangl, 10.0f) << where;
            EXPECT_FLOAT_EQ(v.Tol, 25.0f) << where;
            ASSERT_EQ(v.BVPAR_Lines.size(), 1u) << where;  // five words or fewer: BVPARM
            ASSERT_EQ(v.BVELPAR_Lines.size(), 1u) << where;  // six or more: BVELPAR
            ASSERT_EQ(v.KVW_Lines.size(), 1u);
            EXPECT_EQ(v.KVW_Lines[0].substr(0, 15), "conn Mg O 0 2.4");
            // Load, save, load gives the same data.
            Write(dir / "back.lcf", text);
            App b;
            b.d.working_directory = dir.string();
            b.d.code = "back";
            ASSERT_TRUE(Load_Input(b.kit, b.d)) << text;
            // The loader writes the cutoffs in its own layout; the rest is
            // the same text, and saving again changes nothing.
            EXPECT_EQ(b.d.dmax, " 3.500 10.000");
            const std::string again = Input_File_Text(b.d);
            EXPECT_EQ(Valdris_Reads(again).Dangl, 10.0f) << where;
            std::string expected = text;
            // "  3.500  10.000" was written after "DMAX ", and the loader makes " 3.500 10.000" of
            // it, two characters shorter. The tolerance is in F8.3 from the start, so its
            // replacement changes nothing. If either text were absent, find would give npos and
            // replace would throw.
            expected.replace(expected.find("DMAX   3.500  10.000"), 20, "DMAX  3.500 10.000");
            expected.replace(expected.find("TOL    25.000"), 13, "TOL    25.000");
            EXPECT_EQ(again, expected) << where;
            // The second App starts from fresh data, so for type 3 and layout 1, which leave no
            // line in the file, these checks rest on the defaults of GValdris_Data.
            EXPECT_EQ(b.d.map_type, map);
            EXPECT_EQ(b.d.map_layout, layout);
            EXPECT_EQ(b.d.n_atoms, 2);
        }
}

TEST_F(Folder, LoaderCases) {
    const std::string head = Slurp(Data / "mgo.lcf");
    struct Case {
        std::string extra;
        std::string dmax, tolerance, restraint_limits;
        int distances;
    };
    // The layout of a text tells where it came from. "   30.00" is the default left alone, as no
    // TOL line was met; "  30.000" is the loader's fallback after a TOL without a number. In the
    // same way "   2.500  45.000" follows from RESTDA x. TOLERANCE is another word than TOL, so
    // its 25 is not taken.
    for (const Case& c : {Case{"DISTANCE\n", "  3.200  0.000", "   30.00", "  2.500  45.00", 1},
                          // One number is the distance, with no angle cut-off, as Valdris reads it.
                          Case{"DIST\nDMAX 2.9\n", " 2.900 0.000", "   30.00", "  2.500  45.00", 1},
                          Case{"TOLERANCE 25\nDMAX 2.9 5\n", " 2.900 5.000", "   30.00", "  2.500  45.00", 0},
                          Case{"TOL 25\nRESTDA x\n", "  3.200  0.000", "  25.000", "   2.500  45.000", 0},
                          Case{"TOL\n", "  3.200  0.000", "  30.000", "  2.500  45.00", 0}}) {
        Write(dir / "c.lcf", head + c.extra);
        App a;
        a.d.working_directory = dir.string();
        a.d.code = "c";
        ASSERT_TRUE(Load_Input(a.kit, a.d)) << c.extra;
        EXPECT_EQ(a.d.dmax, c.dmax) << c.extra;
        EXPECT_EQ(a.d.tolerance, c.tolerance) << c.extra;
        EXPECT_EQ(a.d.restraint_limits, c.restraint_limits) << c.extra;
        EXPECT_EQ(a.d.distances, c.distances) << c.extra;
    }
    // A MAP line: map type 1 with its line; more ATOM lines than atoms.
    Write(dir / "m.lcf", head + "MAP 10 10 10 Li+1 8.0 0.2\n");
    App a;
    a.d.working_directory = dir.string();
    a.d.code = "m";
    ASSERT_TRUE(Load_Input(a.kit, a.d));
    EXPECT_EQ(a.d.map_type, 1);
    EXPECT_EQ(a.d.map_line, "10 10 10 Li+1 8.0 0.2");
    EXPECT_EQ(a.d.atoms[0].substr(0, 8), "Mg1 Mg2+");
    // Missing file and a file without atoms.
    a.d.code = "none";
    EXPECT_FALSE(Load_Input(a.kit, a.d));
    EXPECT_EQ(a.Boxes("Operation Cancelled: File does not exist"), 1);
    Write(dir / "e.lcf", "TITLE empty\nCELL 4 4 4 90 90 90\nSPGR P 1\n");
    a.d.code = "e";
    EXPECT_FALSE(Load_Input(a.kit, a.d));
    // One box for the missing file and one for the file without atoms; the successful load before
    // them added none.
    EXPECT_EQ(a.kit.Calls_Named("Show_Message_Box").size(), 2u);
}

// The last argument of Take_Name chooses the point at which the name is cut: true takes the first
// one in the file's own name, false the last. So mgo.old.lcf gives mgo or mgo.old, and the point
// in tmp.Xq3 counts in neither case.
TEST(GValdris_Names, CommandLinePathsAndVESTAWords) {
    GValdris_Data d;
    Take_Name(d, "/data/NaCl.lcf", true);
    EXPECT_EQ(d.path, "/data/NaCl");
    EXPECT_EQ(d.code, "NaCl");
    GValdris_Data w;
    w.separator = '\\';
    Take_Name(w, "C:\\data\\NaCl.lcf", true);
    EXPECT_EQ(w.path, "C:\\data\\NaCl");
    EXPECT_EQ(w.code, "NaCl");
    // The point of the file's own name: one in a folder's name is no extension.
    Take_Name(d, "data.old/x.lcf", true);
    EXPECT_EQ(d.path, "data.old/x");
    EXPECT_EQ(d.code, "x");
    Take_Name(d, "/tmp/tmp.Xq3/k/mgo.old.lcf", true);
    EXPECT_EQ(d.path, "/tmp/tmp.Xq3/k/mgo");
    Take_Name(d, "/tmp/tmp.Xq3/k/mgo.old.lcf", false);
    EXPECT_EQ(d.path, "/tmp/tmp.Xq3/k/mgo.old");
    EXPECT_EQ(Name_Point(d, "/tmp/tmp.Xq3/k/mgo", true), std::string::npos);
    // A path with blanks and no quotes stays one word. Quotes are what lets options such as -open
    // follow it.
    EXPECT_EQ(VESTA_Words("/opt/VESTA dir/VESTA"), std::vector<std::string>{"/opt/VESTA dir/VESTA"});
    EXPECT_EQ(VESTA_Words("\"/opt/VESTA dir/VESTA\" -open"),
              (std::vector<std::string>{"/opt/VESTA dir/VESTA", "-open"}));
    EXPECT_TRUE(VESTA_Words("  ").empty());
}

TEST(GValdris_Names, SettingsFileGivesTheVESTAPath) {
    const fs::path f = LTCX_Testing::Scratch_Path("gvaldris_tkr.set");
    // The line as the toolbar writes it, indented, after a blank line and a comment.
    std::ofstream(f) << "! settings\n   \n  ! VESTA = a comment\nEDITOR=vi\n  VESTA =  /opt/vesta/VESTA \nVESTA=second\n";
    // The first VESTA line that is not a comment wins, with the blanks around name and value
    // removed; the commented one before it and the second one after it are passed over.
    EXPECT_EQ(Read_VESTA_Path(f.string()), "/opt/vesta/VESTA");
    fs::remove(f);
    EXPECT_EQ(Read_VESTA_Path(f.string()), "");
}

// Read_And_Check is called directly for the checks, while the grid and New go through queued
// messages. One App is carried through, so the order of the blocks matters: the second one sets
// what the first one found lacking.
TEST(GValdris_Form, ChecksGridsAndClear) {
    App a;
    a.Start();
    // Form_Put_Text and its like name a field but no form, so the form must be selected first.
    a.kit.Form_Select(Id::Form);
    // Several failures, each with its box, in the order of the steps.
    a.kit.Form_Put_Radio(Id::BVEL_Map);
    Read_And_Check(a.kit, a.d);
    EXPECT_TRUE(a.d.check_failed);
    const auto boxes = a.kit.Calls_Named("Show_Message_Box");
    // Three boxes show that a failed check does not stop the ones after it.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("Codefil is not defined"), std::string::npos);
    EXPECT_NE(boxes[1].find("Space Group is not defined"), std::string::npos);
    EXPECT_NE(boxes[2].find("should be suplied!"), std::string::npos);
    // User symmetry and no map: an empty space group and map line pass.
    a.kit.Form_Put_Text(Id::Code, "job");
    a.kit.Form_Put_Check(Id::User_Symmetry, true);
    a.kit.Form_Put_Radio(Id::No_Map);
    Read_And_Check(a.kit, a.d);
    EXPECT_FALSE(a.d.check_failed);
    // Two atoms: a blank cell fails; zero atoms disables the grid, 3 rows.
    a.Step({{0, Id::N_Atoms, "2"}}, {Form_Message_Kind::Field_Changed, Id::Form, Id::N_Atoms, Id::N_Atoms, 0});
    a.Loop();
    EXPECT_EQ(a.kit.Grid_Row_Count(Id::Atom_Grid), 2);
    EXPECT_NE(a.kit.Calls_Named("Grid_Label_Row").back().find("Atom #  2"), std::string::npos);
    a.kit.Grid_Put_Text(Id::Atom_Grid, 1, 1, "Mg1 Mg2+ 0 0 0 0.3 1");
    Read_And_Check(a.kit, a.d);
    EXPECT_TRUE(a.d.check_failed);
    EXPECT_EQ(a.Boxes("Atom information lines are not defined"), 1);
    a.Step({{0, Id::N_Atoms, "0"}}, {Form_Message_Kind::Field_Changed, Id::Form, Id::N_Atoms, Id::N_Atoms, 0});
    a.Loop();
    EXPECT_EQ(a.kit.Grid_Row_Count(Id::Atom_Grid), 3);
    EXPECT_EQ(a.kit.Form_State(Id::Form, Id::Atom_Grid), LTCX_UI::Field_State::Disabled);
    // New keeps the map type and layout; the defaults agree with Valdris.
    a.d.map_type = 2, a.d.map_layout = 3;
    a.Command(Id::New);
    a.Loop();
    EXPECT_EQ(a.d.map_type, 2);
    EXPECT_EQ(a.d.map_layout, 3);
    // The default texts are read by Valdris's reader, on top of its own defaults. An angle equal
    // to that of fresh instructions shows that a form left alone asks for what Valdris would do
    // without the line.
    const Valdris::Valdris_Instructions v = Valdris_Reads("RESTDA " + a.d.restraint_limits + "\nTOL " + a.d.tolerance);
    EXPECT_FLOAT_EQ(v.Rest_Angle, Valdris::Valdris_Instructions{}.Rest_Angle);
    EXPECT_FLOAT_EQ(v.Tol, 30.0f);
}

// The stand-in's record: its folder, then its arguments.
std::vector<std::string> Child_Record(const fs::path& folder) { return Lines_Of(Slurp(folder / "child_record.txt")); }

// The names hold characters that a shell would act on. The checks show that they reach the program
// as plain text, and that the title edited in the form is in the input file after the run.
TEST_F(Folder, RunStartsValdrisInTheJobFolderAndShowsTheListing) {
    const std::string odd = "mg o; $(touch x) 'q\"";
    const fs::path job = dir / "a folder; $(echo)";
    fs::create_directories(job);
    fs::copy_file(Data / "mgo.lcf", job / (odd + ".lcf"));
    App a;
    a.d.program_command = {GVALDRIS_CHILD, "--as", "valdris"};
    a.Start({(job / (odd + ".lcf")).string()});
    ASSERT_EQ(a.d.code, "mg o; $(touch x) 'q\"");  // the first point is that of ".lcf"
    a.Command(Id::Run, {{0, Id::Title, "Edited"}});
    a.Loop();
    const auto rec = Child_Record(job);
    // The folder comes first, then four arguments: --as, valdris, the code and dummy. So the code
    // is in rec[3], after its length and a colon.
    ASSERT_EQ(rec.size(), 5u);
    EXPECT_EQ(fs::path(rec[0].substr(4)), fs::canonical(job));
    EXPECT_EQ(rec[3], std::to_string(odd.size()) + ":" + odd);
    EXPECT_EQ(rec[4], "5:dummy");
    // A shell would have run touch x from the code and left this file in the job folder.
    EXPECT_FALSE(fs::exists(job / "x"));
    EXPECT_EQ(Slurp(job / (odd + ".lcf")).substr(0, 13), "Title Edited\n");
    ASSERT_EQ(a.kit.Calls_Named("Edit_File").size(), 1u);
    EXPECT_NE(a.kit.Calls_Named("Edit_File")[0].find(odd + ".bvs"), std::string::npos);
    EXPECT_EQ(a.d.title, "Edited");  // loaded again after the run
    // No listing: the information box.
    setenv("CHILD_NO_OUTPUT", "1", 1);
    fs::remove(job / (odd + ".bvs"));
    a.Command(Id::Run);
    a.Loop();
    unsetenv("CHILD_NO_OUTPUT");
    EXPECT_EQ(a.Boxes("The file " + odd + ".bvs does not exist!"), 1);
}

TEST_F(Folder, VESTAIsNotWaitedForAndNeedsItsFile) {
    fs::copy_file(Data / "mgo.lcf", dir / "mgo.lcf");
    App a;
    a.Start({(dir / "mgo.lcf").string()});
    a.d.vesta_path = std::string("\"") + GVALDRIS_CHILD + "\"";
    a.Command(Id::Run_VESTA);
    a.Loop();
    EXPECT_EQ(a.Boxes("The file: mgo_str.vesta does not exist!"), 1);
    EXPECT_EQ(a.Boxes("Info_Message"), 1);
    Write(dir / "mgo_str.vesta", "#VESTA_FORMAT_VERSION 3\n");
    // The viewer stays open until it is let go: the command returns while
    // it still waits (one that waited would return only when the viewer
    // gives up, two minutes on).
    const fs::path release = dir / "release_the_viewer";
    // Set before the command, because the child takes its environment when it starts.
    // CHILD_NO_OUTPUT keeps it from writing mgo_str.vesta.bvs as well.
    setenv("CHILD_HOLD", release.c_str(), 1);
    setenv("CHILD_NO_OUTPUT", "1", 1);
    const auto t0 = std::chrono::steady_clock::now();
    a.Command(Id::Run_VESTA);
    a.Loop();
    const auto waited = std::chrono::steady_clock::now() - t0;
    unsetenv("CHILD_HOLD");
    // The child holds for up to 6000 waits of 20 ms, or 120 s. A command that waited for it would
    // take that long, so 60 s separates the two cases even on a slow machine.
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_FALSE(fs::exists(dir / "child_record.txt"));  // still waiting
    Write(release, "go\n");
    // Until the viewer has written its whole record (the file shows before its lines).
    for (int k = 0; k < 3000 && Child_Record(dir).size() < 2; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    unsetenv("CHILD_NO_OUTPUT");
    const auto rec = Child_Record(dir);
    // The folder and one argument. The file name comes without its folder, so the viewer must be
    // started in the job folder, where the record was found.
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[1], "13:mgo_str.vesta");
}

TEST_F(Folder, SaveAsCancelledWritesNothingAndImportMakesTheLcfFile) {
    fs::copy_file(Data / "mgo.lcf", dir / "mgo.lcf");
    App a;
    a.Start({(dir / "mgo.lcf").string()});
    const std::string before = Slurp(dir / "mgo.lcf");
    a.kit.save_choices.push_back({false, ""});
    a.Command(Id::Save_As, {{0, Id::Title, "Changed"}});
    a.Loop();
    EXPECT_EQ(Slurp(dir / "mgo.lcf"), before);
    a.kit.save_choices.push_back({true, (dir / "other.lcf").string()});
    a.Command(Id::Save_As);
    a.Loop();
    // The second Save_As makes no edit, so this title was typed before the cancelled one: a
    // cancelled save keeps the edit in the data.
    EXPECT_EQ(Slurp(dir / "other.lcf").substr(0, 14), "Title Changed\n");
    EXPECT_EQ(a.d.code, "other");
    // Open and Import CIF cancelled, and a CIF that cannot be read: the job
    // stays as the form shows it.
    Write(dir / "bad.cif", "data_bad\n_cell_length_a 4\n");
    a.kit.file_choices.push_back({false, ""});
    a.kit.file_choices.push_back({false, ""});
    // Open and the first import take the two cancelled choices, the second import takes this file.
    // It has a cell length and no atoms, so Import_CIF puts the earlier data back.
    a.kit.file_choices.push_back({true, (dir / "bad.cif").string()});
    a.Command(Id::Open);
    a.Command(Id::Import_CIF);
    a.Command(Id::Import_CIF);
    a.Loop();
    EXPECT_EQ(std::tuple(a.d.code, a.d.title, a.d.n_atoms, a.d.working_directory),
              std::tuple("other", "Changed", 2, (dir / "").string()));
    EXPECT_EQ(a.kit.Form_Text(Id::Form, Id::Code), "other");
    // abc.cif to abc_lcf.lcf, loaded, with the code abc_lcf.
    fs::copy_file(Data / "mgo.cif", dir / "abc.cif");
    a.kit.file_choices.push_back({true, (dir / "abc.cif").string()});
    a.Command(Id::Import_CIF);
    a.Loop();
    ASSERT_TRUE(fs::exists(dir / "abc_lcf.lcf"));
    const std::string lcf = Slurp(dir / "abc_lcf.lcf");
    EXPECT_EQ(lcf.rfind("Title   LCF-file imported from CIF-file:abc.cif\n", 0), 0u);
    EXPECT_NE(lcf.find("DISTANCE\nDMAX   3.200  0.000\n"), std::string::npos);
    EXPECT_EQ(a.d.code, "abc_lcf");
    EXPECT_EQ(a.d.n_atoms, 2);
    // Set by the DISTANCE line of the new file when it is loaded; Import_CIF itself writes that
    // line but does not set the flag.
    EXPECT_EQ(a.d.distances, 1);
    EXPECT_EQ(a.kit.Form_Text(Id::Form, Id::Code), "abc_lcf");
}

// A CIF whose atoms are given only by their U tensors (CaTiO3, orthorhombic:
// U_eq is the mean of the diagonal) comes in with B = 8 pi^2 U_eq for each.
TEST_F(Folder, ImportedTensorOnlyAtomsKeepTheirDisplacement) {
    fs::copy_file(Data / ".." / ".." / ".." / "lib" / "formats" / "tests" / "data" / "catio3_aniso_only.cif",
                  dir / "cto.cif");
    App a;
    a.Start({});
    a.kit.file_choices.push_back({true, (dir / "cto.cif").string()});
    a.Command(Id::Import_CIF);
    a.Loop();
    ASSERT_TRUE(fs::exists(dir / "cto_lcf.lcf"));
    const double b8 = 8.0 * M_PI * M_PI;
    // For Ti1 the mean of the diagonal is (0.0059 + 0.0052 + 0.0045) / 3 = 0.0052, and 8 pi^2 =
    // 78.957 makes it 0.41058.
    const std::map<std::string, double> expected = {{"Ti1", b8 * (0.0059 + 0.0052 + 0.0045) / 3.0},
                                                    {"Ca1", b8 * (0.0082 + 0.0083 + 0.0079) / 3.0},
                                                    {"O1", b8 * (0.0082 + 0.0086 + 0.0045) / 3.0},
                                                    {"O2", b8 * (0.0065 + 0.0060 + 0.0095) / 3.0}};
    std::istringstream in(Slurp(dir / "cto_lcf.lcf"));
    std::map<std::string, double> got;
    // Lines with fewer than seven words, or with another keyword, are passed over; b is the
    // seventh word, the Biso column of an atom line.
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key, label, type, x, y, z, b;
        if (w >> key >> label >> type >> x >> y >> z >> b && key == "Atom") got[label] = std::stod(b);
    }
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [label, b] : expected) EXPECT_NEAR(got[label], b, 1e-4) << label;
    ASSERT_EQ(a.d.atoms.size(), 4u);
    // The B of the tensor with every figure of its float.
    EXPECT_NE(a.d.atoms[0].find("0.4105755"), std::string::npos) << a.d.atoms[0];
}

TEST_F(Folder, BrowsePutsTheFolderAndResultsShowTheirFiles) {
    fs::copy_file(Data / "mgo.lcf", dir / "mgo.lcf");
    Write(dir / "mgo_sum.bvs", "summary\n");
    App a;
    a.Start({(dir / "mgo.lcf").string()});
    a.kit.folder_choices.push_back({true, "/tmp/elsewhere"});
    a.Step({}, {Form_Message_Kind::Push_Button, Id::Form, Id::Browse, 0, 0});
    a.Command(Id::View_Summary);
    a.Command(Id::View_Restraints);
    a.Command(Id::Edit_Input);
    a.Loop();
    EXPECT_EQ(a.kit.Form_Text(Id::Form, Id::Working_Directory), "/tmp/elsewhere");
    const auto edits = a.kit.Calls_Named("Edit_File");
    // Three commands, two files opened: no restraints file exists, so View_Restraints shows the
    // box tested below instead.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_NE(edits[0].find("mgo_sum.bvs"), std::string::npos);
    EXPECT_NE(edits[1].find("mgo.lcf"), std::string::npos);
    EXPECT_EQ(a.Boxes("The file LTCX_Restraints.tkvc does not exist!"), 1);
}

TEST(GValdris_App, HelpNeedsKorvelAndViewListShowsTheOperators) {
    // Removed before Start, so that the result of Help does not depend on the environment the
    // tests run in.
    unsetenv("KORVEL");
    App a;
    a.Start({(Data / "mgo.lcf").string()});
    a.Command(Id::Help);
    a.Step({}, {Form_Message_Kind::Push_Button, Id::Form, Id::Help_Button, 0, 0});
    a.Step({}, {Form_Message_Kind::Push_Button, Id::Form, Id::View_List, 0, 0});
    a.Loop();
    EXPECT_TRUE(a.kit.Calls_Named("Show_Document").empty());
    const auto puts = a.kit.Calls_Named("Dialog_Put_String");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts[0].find("Symm  x,y,z"), std::string::npos) << puts[0];
    a.d.suite_folder = "/opt/korvel";
    a.Command(Id::Help);
    a.Loop();
    ASSERT_EQ(a.kit.Calls_Named("Show_Document").size(), 1u);
    EXPECT_NE(a.kit.Calls_Named("Show_Document")[0].find("/opt/korvel/Html/valdris.html"), std::string::npos);
}

// A structure in a folder of 200 characters with a point in a folder's name
// (a folder made by mktemp, a beamtime.2024): the file is loaded, its
// operators listed, its restraints file and the VESTA path taken whole.
TEST(GValdris_App, FileFieldsTakePathsOf200Characters) {
    const LTCX_Testing::Deep_Folder deep("gvaldris");
    // The checks that follow mean little if the folder is shorter, so its length is tested first.
    ASSERT_EQ(deep.Path().size(), 200u);
    const fs::path folder = fs::path(deep.Path()) / "beamtime.2024";
    fs::create_directories(folder);
    const std::string restraints = (folder / "the_restraints_of_a_user.tkvc").string();
    std::ofstream(restraints) << "restraints\n";
    std::ofstream(folder / "mgo.lcf")
        << Slurp(Data / "mgo.lcf") << "RESTRAINTS\nRESTR_FILE " << restraints << "\n";
    App a;
    a.Start({(folder / "mgo.lcf").string()});
    // The point in beamtime.2024 must not be taken for that of the extension.
    EXPECT_EQ(a.d.path, (folder / "mgo").string());
    EXPECT_EQ(a.d.code, "mgo");
    EXPECT_EQ(a.d.restraints_file, restraints);
    a.Step({}, {Form_Message_Kind::Push_Button, Id::Form, Id::View_List, 0, 0});
    a.Command(Id::View_Restraints);
    a.Loop();
    // No box at all: the load, the list of operators and the restraints file each went through
    // without a message.
    EXPECT_TRUE(a.kit.Calls_Named("Show_Message_Box").empty());
    const auto puts = a.kit.Calls_Named("Dialog_Put_String");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts[0].find("Symm  x,y,z"), std::string::npos) << puts[0];
    const auto edits = a.kit.Calls_Named("Edit_File");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_NE(edits[0].find(restraints), std::string::npos) << edits[0];

    const std::string vesta = deep.File("VESTA-gtk3/VESTA");
    EXPECT_EQ(Read_VESTA_Path(deep.Write("tkr.set", "! settings\nVESTA = " + vesta + "\n")), vesta);
}

}  // namespace
}  // namespace GValdris
