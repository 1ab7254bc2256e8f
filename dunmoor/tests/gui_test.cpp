// Dunmoor's window on the recording kit: the commands as scripts (New,
// Template, Open, Save as, Close, Exit, Pattern Calculation with a stand-in
// plotter, View Results), the form's reading with its messages, and the
// reactions to field changes.
#include "dunmoor/gui.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "math/tests/long_path.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Dunmoor {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Answer;
using LTCX_UI::Field_State;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Recording_Kit;
using Edit = Recording_Kit::Form_Edit;

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each test runs in a folder of its own, which is the current folder (the
// program names its files in the current folder).
class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        home = fs::current_path();
        // In the process's own folder: test runs of other build folders may
        // run the same case at the same time.
        dir = LTCX_Testing::Process_Scratch() /
              ("dunmoor_gui_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        st.seed_set = true;
        st.seed = 7;
        ASSERT_TRUE(Start_Up(kit, st));
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
    }
    void Step(std::vector<Edit> edits, Form_Message m) { kit.form_steps.push_back({std::move(edits), m}); }
    void Command(int c, std::vector<Edit> edits = {}) {
        Step(std::move(edits), {Form_Message_Kind::Menu_Command, 0, c, 0, 0});
    }
    void Changed(int id, std::vector<Edit> edits = {}) {
        Step(std::move(edits), {Form_Message_Kind::Field_Changed, Id::Dialog, id, id, 0});
    }
    // Runs the script; true when the program ended.
    bool Loop() {
        bool done = false;
        while (!done && !kit.form_steps.empty()) Handle_Message(kit, st, kit.Wait_Form_Message(), done);
        return done;
    }
    int Boxes(const std::string& text) {
        int n = 0;
        for (const std::string& c : kit.Calls_Named("Show_Message_Box")) n += c.find(text) != std::string::npos;
        return n;
    }
    std::string Text(int id, int column = 0, int row = 0) { return kit.Form_Text(Id::Dialog, id, column, row); }
    Field_State State(int id) { return kit.Form_State(Id::Dialog, id); }
    // Template into this folder.
    void Template() {
        kit.save_choices.push_back({true, (dir / "SrTiO3_Template.lcf").string()});
        Command(Id::Template);
        ASSERT_FALSE(Loop());
        ASSERT_EQ(st.atoms.N_Atoms, 3);
    }

    Recording_Kit kit;
    Dunmoor_State st;
    fs::path home, dir;
};

TEST_F(Window, StartNewAndExitWithoutChanges) {
    ASSERT_EQ(kit.Calls_Named("Open_Main_Window").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Open_Main_Window")[0].find("Powder Pattern Calculator"), std::string::npos);
    EXPECT_EQ(kit.Menu_Prompt(Id::Calculate), "Pattern calculation");
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), Id::Toolbar);
    EXPECT_EQ(kit.Toolbar_At(LTCX_UI::Toolbar_Place::Top)->button_pixels, 24);
    EXPECT_EQ(kit.Calls_Named("Show_Toolbar")[0],
              "Show_Toolbar(top, 30101: 40004 40002=open 40005 40003=save 40007=print | 40009 | 40011 | 40008)");
    for (int id : Structure_Commands) EXPECT_FALSE(kit.Menu_Enabled(id)) << id;
    for (int id : {Id::New, Id::Template, Id::Open}) EXPECT_TRUE(kit.Menu_Enabled(id)) << id;
    for (int id : Plain_Fields) EXPECT_EQ(State(id), Field_State::Disabled) << id;
    EXPECT_EQ(State(Id::Atoms), Field_State::Disabled);

    // Print, About and Manual do nothing; New enables and clears.
    Command(Id::Print), Command(Id::About), Command(Id::Manual), Command(Id::New);
    EXPECT_FALSE(Loop());
    for (int id : Structure_Commands) EXPECT_TRUE(kit.Menu_Enabled(id)) << id;
    EXPECT_EQ(State(Id::Title), Field_State::Enabled);
    EXPECT_EQ(State(Id::Distortion), Field_State::Disabled);
    EXPECT_EQ(State(Id::Atoms), Field_State::Disabled);
    EXPECT_EQ(Text(Id::Multipliers, 2, 1), "1");
    EXPECT_EQ(Text(Id::Work_Folder), fs::current_path().string());
    EXPECT_NEAR(st.cond.sintlmax, 0.61918f, 1e-5f);
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    // Nothing typed since New: Exit asks nothing.
    Command(Id::Exit);
    EXPECT_TRUE(Loop());
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
}

TEST_F(Window, TemplateWritesReadsAndFillsTheForm) {
    Template();
    ASSERT_TRUE(fs::exists(dir / "SrTiO3_Template.lcf"));
    const auto sel = kit.Calls_Named("Select_Save_File");
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_NE(sel[0].find("Saving Template for Powder Pattern Calculation"), std::string::npos);
    EXPECT_NE(sel[0].find("SrTiO3_Template.lcf"), std::string::npos);
    EXPECT_EQ(st.job_code, "SrTiO3_Template");
    EXPECT_EQ(Text(Id::Space_Group), "P m -3 m");
    EXPECT_EQ(Text(Id::Atoms, 1, 3), "O");
    EXPECT_NE(Text(Id::Atoms, 3, 1).find("0.5000"), std::string::npos);
    EXPECT_EQ(kit.Grid_Row_Count(Id::Atoms), 5);
    EXPECT_EQ(Text(Id::Profile_File), "SrTiO3_Template_dunmoor.dat");
    EXPECT_EQ(Text(Id::Neutrons), "1");
    EXPECT_EQ(State(Id::Atoms), Field_State::Enabled);
    EXPECT_EQ(State(Id::Distortion), Field_State::Disabled);
    EXPECT_TRUE(kit.Menu_Enabled(Id::Calculate));
    // Rows 4 and 5 have their cells disabled.
    bool row5 = false;
    for (const std::string& c : kit.Calls_Named("Grid_Cell_State"))
        row5 |= c.find("7, 5") != std::string::npos && c.find("disabled") != std::string::npos;
    EXPECT_TRUE(row5);
    // Read back unchanged: Exit asks nothing.
    Command(Id::Exit);
    EXPECT_TRUE(Loop());
    EXPECT_EQ(Boxes("Save them"), 0);
}

TEST_F(Window, CancelledSelectorsChangeNothingAndTheProgramGoesOn) {
    Template();
    const std::string title = st.cond.title;
    kit.file_choices.push_back({false, ""});
    Command(Id::Open);
    kit.save_choices.push_back({false, ""});
    Command(Id::Template);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(st.file_name, "SrTiO3_Template.lcf");
    EXPECT_EQ(st.job_code, "SrTiO3_Template");
    EXPECT_EQ(st.cond.title, title);
    EXPECT_EQ(st.atoms.N_Atoms, 3);
    EXPECT_EQ(Text(Id::Atoms, 1, 1), "Sr");
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    // Open on a start with nothing loaded, cancelled: still running.
    Recording_Kit fresh;
    Dunmoor_State s2;
    ASSERT_TRUE(Start_Up(fresh, s2));
    fresh.file_choices.push_back({false, ""});
    fresh.form_steps.push_back({{}, {Form_Message_Kind::Menu_Command, 0, Id::Open, 0, 0}});
    bool done = false;
    Handle_Message(fresh, s2, fresh.Wait_Form_Message(), done);
    EXPECT_FALSE(done);
    EXPECT_FALSE(fresh.Menu_Enabled(Id::Save));
}

TEST_F(Window, OpenReadsAFileInItsFolderAndAFailureIsShown) {
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "perov.lcf") << "Title  Opened\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\n"
                                             << "Pattern 10 0.1 100\nAtom Sr Sr 0 0 0 0.5\n";
    kit.file_choices.push_back({true, (dir / "sub" / "perov.lcf").string()});
    Command(Id::Open);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(fs::current_path(), fs::canonical(dir / "sub"));
    EXPECT_EQ(st.job_code, "perov");
    EXPECT_EQ(Text(Id::Title), "Opened");
    EXPECT_NE(Text(Id::Range, 3, 1).find("100.00"), std::string::npos);
    EXPECT_EQ(Text(Id::Work_Folder), fs::current_path().string());
    // A kind the reader refuses: its message, the program goes on.
    std::ofstream(dir / "sub" / "x.txt") << "nothing\n";
    kit.file_choices.push_back({true, (dir / "sub" / "x.txt").string()});
    Command(Id::Open);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("Extention file unknown!"), 1);
    EXPECT_EQ(st.command_state, 0);
}

TEST_F(Window, AFileRefusedFromADeepFolderIsNamedWholeInOneBox) {
    const LTCX_Testing::Deep_Folder deep("dunmoor_box", 249);
    const std::string lcf = deep.Write("TiO2.lcf", "Title  Rutile\nCell 4.59 4.59 x 90 90 90\nSpgr P 42/m n m\n"
                                                   "Atom Ti Ti 0 0 0 0.4 0.125\n");
    kit.file_choices.push_back({true, lcf});
    Command(Id::Open);
    EXPECT_FALSE(Loop());
    const auto boxes = kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes.back());
    EXPECT_NE(boxes[0].find("Bad Cell Parameters... (" + lcf + ", line 2)"), std::string::npos) << boxes[0];
    // Pattern Calculation on what was left of the form: the refusal again,
    // not what the builder makes of the group that was never read.
    Command(Id::Calculate);
    EXPECT_FALSE(Loop());
    for (const std::string& b : kit.Calls_Named("Show_Message_Box"))
        EXPECT_EQ(b.find("IBRAVL"), std::string::npos) << b;
    EXPECT_EQ(Boxes("Nothing was calculated:  Bad Cell Parameters... (" + lcf + ", line 2)"), 1);
    // A file cut before its Cell line: the file is named whole, no line that is not at fault.
    const std::string cut = deep.Write("cut.lcf", "Title  Rutile\n! cut here\n");
    kit.file_choices.push_back({true, cut});
    Command(Id::Open);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("Bad Cell Parameters... no CELL line (" + cut + ")"), 1);
    // A blank group typed in a new form says so.
    Command(Id::New);
    Command(Id::Calculate, {{0, Id::Title, "typed"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("No space group is given"), 1);
}

TEST_F(Window, SaveAsNamesTheJobAfterTheChosenFile) {
    Template();
    kit.save_choices.push_back({true, (dir / "other.lcf").string()});
    Command(Id::Save_As, {{0, Id::Title, "Saved as other"}});
    Command(Id::Calculate);
    EXPECT_FALSE(Loop());
    ASSERT_TRUE(fs::exists(dir / "other.lcf"));
    EXPECT_EQ(Slurp(dir / "other.lcf").substr(0, 21), "Title  Saved as other");
    EXPECT_EQ(st.job_code, "other");
    EXPECT_TRUE(fs::exists(dir / "other.powder"));  // not ".powder"
    EXPECT_FALSE(fs::exists(dir / ".powder"));
    // The next Save writes other.lcf without asking.
    Command(Id::Save, {{0, Id::Title, "Second save"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(kit.Calls_Named("Select_Save_File").size(), 2u);
    EXPECT_EQ(Slurp(dir / "other.lcf").substr(0, 18), "Title  Second save");
    // Save as cancelled: nothing written, the code kept.
    kit.save_choices.push_back({false, ""});
    Command(Id::Save_As);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(st.job_code, "other");
}

TEST_F(Window, AFileThatCannotBeWrittenIsReported) {
    Template();
    fs::create_directories(dir / "locked.lcf");  // a folder in the file's place
    kit.save_choices.push_back({true, (dir / "locked.lcf").string()});
    Command(Id::Save_As);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("locked.lcf"), 1);
    EXPECT_EQ(st.command_state, 0);  // reset by the loop
    EXPECT_TRUE(fs::is_directory(dir / "locked.lcf"));
    kit.save_choices.push_back({true, (dir / "sub" / "none" / "t.lcf").string()});
    Command(Id::Template);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("t.lcf"), 1);
}

TEST_F(Window, CloseWithABadFieldKeepsEverythingAndAGoodOneClears) {
    Template();
    Command(Id::Close, {{0, Id::Cell, "", 1, 1}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("Problems reading cell parameters!"), 1);
    EXPECT_TRUE(kit.Menu_Enabled(Id::Save));
    EXPECT_EQ(State(Id::Title), Field_State::Enabled);
    EXPECT_EQ(Text(Id::Atoms, 1, 1), "Sr");
    // Mended: Close writes SrTiO3_Template.lcf, clears and disables.
    Command(Id::Close, {{0, Id::Cell, "4.0", 1, 1}});
    EXPECT_FALSE(Loop());
    EXPECT_NE(Slurp(dir / "SrTiO3_Template.lcf").find("Cell     4.0000"), std::string::npos);
    EXPECT_FALSE(kit.Menu_Enabled(Id::Save));
    EXPECT_EQ(State(Id::Title), Field_State::Disabled);
    EXPECT_EQ(Text(Id::Atoms, 1, 1), "");
    EXPECT_TRUE(st.job_code.empty());
}

TEST_F(Window, ExitAndCloseRequestAskWhenTheFormChanged) {
    Template();
    // No: ends without writing.
    const std::string before = Slurp(dir / "SrTiO3_Template.lcf");
    kit.box_answers.push_back(Answer::No);
    Command(Id::Exit, {{0, Id::Title, "Edited"}});
    EXPECT_TRUE(Loop());
    EXPECT_EQ(Boxes("Save them before leaving?"), 1);
    EXPECT_EQ(Slurp(dir / "SrTiO3_Template.lcf"), before);
    // Yes with a bad field: the message, and the program goes on.
    kit.box_answers.push_back(Answer::Yes);
    Step({{0, Id::Lambda, "abc"}}, {Form_Message_Kind::Close_Request, 0, 0, 0, 0});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("Problem reading wavelength value!"), 1);
    // Yes: saves first, then ends.
    kit.box_answers.push_back(Answer::Yes);
    Step({{0, Id::Lambda, "1.54"}}, {Form_Message_Kind::Close_Request, 0, 0, 0, 0});
    EXPECT_TRUE(Loop());
    const std::string after = Slurp(dir / "SrTiO3_Template.lcf");
    EXPECT_NE(after.find("Title  Edited"), std::string::npos);
    EXPECT_NE(after.find("Lambda      1.54000"), std::string::npos);
}

// The stand-in plotter's record: its arguments, waited for (it may start late).
std::vector<std::string> Plotter_Record(const fs::path& folder) {
    const fs::path rec = folder / "plotter_record.txt";
    for (int k = 0; k < 2400 && !fs::exists(rec); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::vector<std::string> v;
    std::istringstream in(Slurp(rec));
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
}

TEST_F(Window, CalculationStartsThePlotterOnTheProfileAsOneArgument) {
    Template();
    st.plotter = {DUNMOOR_CHILD};
    const std::string odd = "my pattern; $(touch x) 'q\" `y`.dat";
    Command(Id::Calculate, {{0, Id::Profile_File, odd}});
    EXPECT_FALSE(Loop());
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    ASSERT_TRUE(fs::exists(dir / odd));
    EXPECT_TRUE(fs::exists(dir / "SrTiO3_Template.powder"));
    const auto rec = Plotter_Record(dir);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0], std::to_string(odd.size()) + ":" + odd);
    EXPECT_FALSE(fs::exists(dir / "x"));
    // The report is shown in the editor window.
    Command(Id::View_Results);
    EXPECT_FALSE(Loop());
    ASSERT_EQ(kit.Calls_Named("Edit_File").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Edit_File")[0].find("\"Dunmoor Text Editor\", \"SrTiO3_Template.powder\""),
              std::string::npos);
}

// A file opened after another takes the profile name its own POWFILE line
// gives, else its own code's: the second pattern never goes over the
// first's file, and the plotter is started on the second's.
TEST_F(Window, ASecondFileOpenedNamesItsOwnProfile) {
    st.plotter = {DUNMOOR_CHILD};
    const std::string structure = "Cell 3.25 3.25 5.2 90 90 120\nSpgr P 63 m c\nPattern 10 0.1 60\n"
                                  "Atom Zn Zn 0.3333 0.6667 0.0 0.5\nAtom O O 0.3333 0.6667 0.382 0.5\n";
    std::ofstream(dir / "zno.lcf") << "Title  ZnO\n" << structure;
    std::ofstream(dir / "named.lcf") << "Title  named\nPowfile own_name.dat\n" << structure;
    std::ofstream(dir / "mono.lcf") << "Title  Monoclinic\nCell 5.1 6.2 7.3 90 101.5 90\nSpgr P 21/c\n"
                                    << "Pattern 10 0.1 60\nAtom Fe Fe 0.1 0.2 0.3 0.5\n";
    struct Case {
        const char *first, *second, *first_profile, *second_profile;
    };
    for (const Case c : {Case{"zno.lcf", "mono.lcf", "zno_dunmoor.dat", "mono_dunmoor.dat"},
                         Case{"named.lcf", "mono.lcf", "own_name.dat", "mono_dunmoor.dat"},
                         Case{"mono.lcf", "named.lcf", "mono_dunmoor.dat", "own_name.dat"}}) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        for (const char* f : {"zno_dunmoor.dat", "mono_dunmoor.dat", "own_name.dat", "plotter_record.txt"})
            fs::remove(dir / f);
        kit.file_choices.push_back({true, (dir / c.first).string()});
        Command(Id::Open);
        Command(Id::Calculate);
        EXPECT_FALSE(Loop());
        ASSERT_EQ(Plotter_Record(dir).size(), 1u);
        fs::remove(dir / "plotter_record.txt");
        const std::string first = Slurp(dir / c.first_profile);
        ASSERT_FALSE(first.empty());
        kit.file_choices.push_back({true, (dir / c.second).string()});
        Command(Id::Open);
        EXPECT_FALSE(Loop());
        EXPECT_EQ(Text(Id::Profile_File), c.second_profile);
        Command(Id::Calculate);
        EXPECT_FALSE(Loop());
        EXPECT_TRUE(Slurp(dir / c.first_profile) == first) << "the first pattern was written over";
        EXPECT_TRUE(fs::exists(dir / c.second_profile));
        const auto rec = Plotter_Record(dir);
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0], std::to_string(std::string(c.second_profile).size()) + ":" + c.second_profile);
    }
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
}

TEST_F(Window, TheWorkFolderAndTheProfileFileTakePathsOf200Characters) {
    Template();
    st.plotter = {DUNMOOR_CHILD};
    const LTCX_Testing::Deep_Folder deep("dunmoor");
    ASSERT_EQ(deep.Path().size(), 200u);
    const std::string profile = deep.File("the_profile_of_a_user.dat");
    Command(Id::Calculate, {{0, Id::Work_Folder, deep.Path()}, {0, Id::Profile_File, profile}});
    EXPECT_FALSE(Loop());
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_EQ(st.work_folder, deep.Path());
    EXPECT_EQ(fs::current_path().string(), deep.Path());
    EXPECT_TRUE(fs::exists(profile));
    const auto rec = Plotter_Record(deep.Path());
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0], std::to_string(profile.size()) + ":" + profile);
    fs::current_path(dir);
}

TEST_F(Window, ThePlotterIsNotWaitedFor) {
    Template();
    // A plotter that stays open until it is let go: the command returns
    // while it still waits (a command that waited for it would return only
    // when the plotter gives up, two minutes on).
    st.plotter = {DUNMOOR_CHILD};
    const fs::path release = dir / "release_the_plotter";
    setenv("DUNMOOR_CHILD_HOLD", release.c_str(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    Command(Id::Calculate);
    EXPECT_FALSE(Loop());
    unsetenv("DUNMOOR_CHILD_HOLD");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    EXPECT_FALSE(fs::exists(dir / "plotter_record.txt"));
    std::ofstream(release) << "go\n";
    EXPECT_EQ(Plotter_Record(dir).size(), 1u);
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    // A plotter that cannot be started is reported.
    st.plotter = {(dir / "no-such-plotter").string()};
    Command(Id::Calculate);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("could not be started"), 1);
}

TEST_F(Window, FailedCalculationAndMissingReport) {
    Template();
    Command(Id::View_Results);
    EXPECT_FALSE(Loop());
    // Each box names its file whole.
    const std::string here = fs::current_path().string() + "/";
    EXPECT_EQ(Boxes("The file " + here + "SrTiO3_Template.powder does not exist!"), 1);
    EXPECT_TRUE(kit.Calls_Named("Edit_File").empty());
    // A group the builder refuses: its message, no calculation.
    st.plotter = {DUNMOOR_CHILD};
    Command(Id::Calculate, {{0, Id::Space_Group, "Q 9 z"}});
    EXPECT_FALSE(Loop());
    ASSERT_EQ(kit.Calls_Named("Show_Message_Box").size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "SrTiO3_Template_dunmoor.dat"));
    EXPECT_EQ(st.spg.HM_Symbol, "P m -3 m");  // the group held is kept
    // A profile file that cannot be created: its message, no plotter.
    fs::create_directories(dir / "pdir.dat");
    Command(Id::Calculate, {{0, Id::Space_Group, "P m -3 m"}, {0, Id::Profile_File, "pdir.dat"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("the file " + here + "pdir.dat:"), 1);
    EXPECT_FALSE(fs::exists(dir / "plotter_record.txt"));
    // A blank job code looks for ".powder".
    st.job_code.clear();
    Command(Id::View_Results);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Boxes("The file " + here + ".powder does not exist!"), 1);
}

TEST_F(Window, EachGroupOfTheFormHasItsMessage) {
    struct Case {
        std::vector<Edit> edits;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{{0, Id::Cell, "x", 4, 1}}, "Problems reading cell parameters!"},
        {{{0, Id::Cell, "190", 6, 1}}, "Problems reading cell parameters!"},
        {{{0, Id::Supercell, "1"}, {0, Id::Distortion, ""}}, "Problem reading Random distortion parameter!"},
        {{{0, Id::Supercell, "1"}, {0, Id::Distortion, "0.1"}, {0, Id::Multipliers, "0", 2, 1}},
         "Problem reading the SuperCell dimensions!"},
        {{{0, Id::Atom_Count, "0"}}, "No atoms was defined!"},
        {{{0, Id::Atom_Count, "4"}}, "Problem reading atoms parameters!"},
        {{{0, Id::Atoms, "a", 5, 2}}, "Problem reading atoms parameters!"},
        {{{0, Id::Lambda, ""}}, "Problem reading wavelength value!"},
        {{{0, Id::UVWX, "?", 3, 1}}, "Problem reading UVW, X parameters!"},
        {{{0, Id::Range, "-1", 1, 1}}, "Problem reading Thmin, Step, Thmax parameters!"},
        {{{0, Id::Background, "b"}}, "Problem reading Background level!"},
        {{{0, Id::Gaussian, ""}}, "Problem reading Lorentzian/Gaussian size parameter!"},
        {{{0, Id::Work_Folder, (fs::temp_directory_path() / "dunmoor no such folder").string()}},
         "cannot be used!"},
        // An R symbol without its axes on the cubic cell: neither axes.
        {{{0, Id::Space_Group, "R -3 m"}}, "leaves the axes of its R lattice open"},
    };
    Template();
    for (const Case& c : cases) {
        st.supercell = false;
        kit.Form_Put_Check(Id::Supercell, false);
        Fill_Main_Form(kit, st);
        kit.calls.clear();
        Command(Id::Save, c.edits);
        EXPECT_FALSE(Loop());
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 1u) << c.message;
        EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
    }
    // No atoms: the wavelength is not read.
    st.supercell = false;
    kit.Form_Put_Check(Id::Supercell, false);
    Fill_Main_Form(kit, st);
    kit.calls.clear();
    Command(Id::Save, {{0, Id::Atom_Count, "0"}});
    Loop();
    EXPECT_TRUE(kit.Calls_Named("Form_Get_Real").empty());
    // The atoms held survive a bad row.
    EXPECT_EQ(st.atoms.N_Atoms, 3);
    // On a rhombohedral cell the same symbol means rhombohedral axes.
    Fill_Main_Form(kit, st);
    Command(Id::Save, {{0, Id::Space_Group, "R -3 m"}, {0, Id::Cell, "60", 4, 1}, {0, Id::Cell, "60", 5, 1},
                       {0, Id::Cell, "60", 6, 1}});
    Loop();
    EXPECT_EQ(st.spg.Multiplicity, 12);
    EXPECT_EQ(st.spg_text, "R -3 m");
}

TEST_F(Window, SupercellFieldsFollowTheCheckBoxAndTheListFlagIsReadOnlyWithIt) {
    Template();
    st.atom_list_flag = false;
    Changed(Id::Supercell, {{0, Id::Supercell, "1"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(State(Id::Distortion), Field_State::Enabled);
    EXPECT_EQ(State(Id::Multipliers), Field_State::Enabled);
    // The check box alone changes the flag at once.
    Changed(Id::Atom_List, {{0, Id::Atom_List, "1"}});
    Changed(Id::Supercell, {{0, Id::Supercell, "0"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(State(Id::Distortion), Field_State::Disabled);
    EXPECT_TRUE(st.atom_list_flag);
    // Unticked supercell: neither its fields nor the list flag are read.
    st.atom_list_flag = true;
    Command(Id::Save, {{0, Id::Distortion, "junk"}, {0, Id::Atom_List, "0"}});
    EXPECT_FALSE(Loop());
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_FALSE(st.supercell);
    EXPECT_TRUE(st.atom_list_flag);
    // Ticked: read, and written to the file.
    Command(Id::Save, {{0, Id::Supercell, "1"},
                       {0, Id::Distortion, "0.2"},
                       {0, Id::Multipliers, "2", 1, 1},
                       {0, Id::Multipliers, "3", 2, 1},
                       {0, Id::Multipliers, "1", 3, 1},
                       {0, Id::Atom_List, "0"}});
    EXPECT_FALSE(Loop());
    EXPECT_TRUE(st.supercell);
    EXPECT_FALSE(st.atom_list_flag);
    EXPECT_NE(Slurp(dir / "SrTiO3_Template.lcf").find("SupCel    2   3   1    N"), std::string::npos);
}

TEST_F(Window, AtomRowsFollowTheSpinArrowsOnly) {
    Template();
    Changed(Id::Atom_Count, {{0, Id::Atom_Count, "4"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(kit.Grid_Row_Count(Id::Atoms), 9);
    EXPECT_EQ(State(Id::Atoms), Field_State::Enabled);
    Changed(Id::Atom_Count, {{0, Id::Atom_Count, "12"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(kit.Grid_Row_Count(Id::Atoms), 12);
    Changed(Id::Atom_Count, {{0, Id::Atom_Count, "0"}});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(State(Id::Atoms), Field_State::Disabled);
    // Typed and left with the keyboard: two field numbers, nothing changes.
    Step({{0, Id::Atom_Count, "3"}}, {Form_Message_Kind::Field_Changed, Id::Dialog, Id::Atom_Count, Id::Lambda, 0});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(State(Id::Atoms), Field_State::Disabled);
}

TEST_F(Window, ProfileNameAndThetaLimit) {
    Template();
    st.job_code = "x";
    struct Case {
        std::string typed, name;
    };
    for (const Case& c : {Case{"", "x_dunmoor.dat"}, Case{"run1", "run1.dat"}, Case{"a.dat.old", "a.dat.old"}}) {
        kit.Form_Put_Text(Id::Profile_File, c.typed);
        ASSERT_TRUE(Read_Main_Form(kit, st));
        EXPECT_EQ(st.profile_file, c.name);
    }
    kit.Grid_Put_Real(Id::Range, 3, 1, 175.0, "(f12.2)");
    ASSERT_TRUE(Read_Main_Form(kit, st));
    EXPECT_NEAR(st.cond.sintlmax, 1.0f / st.cond.lambda, 1e-6f);  // theta limit 90
}

// The form shows reals rounded (atoms to 4 decimals, lambda to 5, the range
// to 2, the background to 3); what it reads back is the file's value while a
// field shows what it was filled with, and what was typed once it changed.
TEST_F(Window, TheFormReadsTheValuesBehindItsRoundedDisplay) {
    std::ofstream(dir / "rutile.lcf")
        << "Title  Rutile\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
        << "Lambda  1.594373\nPattern  10.004 0.02 150.0\nBackgd  12.3456\n"
        << "Atom Ti Ti 0 0 0 0.41234 0.125\nAtom O O 0.30478 0.30478 0 0.61234 0.25\n";
    kit.file_choices.push_back({true, (dir / "rutile.lcf").string()});
    Command(Id::Open);
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Text(Id::Atoms, 3, 2), "    0.3048");
    EXPECT_EQ(Text(Id::Lambda), "     1.59437");
    // The form as the user sees it, to be typed again after New.
    std::vector<Edit> as_shown;
    for (const auto& c : Main_Dialog().controls) {
        using K = LTCX_UI::Form_Control_Kind;
        if (c.kind == K::Edit_Field || c.kind == K::Integer_Spin || c.kind == K::Check_Box ||
            (c.kind == K::Radio_Button && Text(c.id) == "1"))
            as_shown.push_back({0, c.id, Text(c.id)});
        if (c.kind == K::Grid)
            for (int r = 1; r <= kit.Grid_Row_Count(c.id); ++r)
                for (int k = 1; k <= int(c.columns.size()); ++k)
                    as_shown.push_back({0, c.id, Text(c.id, k, r), k, r});
    }

    Command(Id::Save, {{0, Id::Atoms, "0.31", 3, 2}});
    EXPECT_FALSE(Loop());
    ASSERT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    const auto& o = st.atoms.Atom[1];
    EXPECT_FLOAT_EQ(o.X[0], 0.31f);  // typed
    EXPECT_FLOAT_EQ(o.X[1], 0.30478f);
    EXPECT_FLOAT_EQ(o.Biso, 0.61234f);
    EXPECT_FLOAT_EQ(st.atoms.Atom[0].Biso, 0.41234f);
    EXPECT_FLOAT_EQ(st.cond.lambda, 1.594373f);
    EXPECT_FLOAT_EQ(st.cond.thmin, 10.004f);
    EXPECT_FLOAT_EQ(st.cond.bkg, 12.3456f);
    EXPECT_EQ(Text(Id::Atoms, 3, 2), "0.31");

    // New forgets the values behind the cleared fields: the same texts typed
    // again are read as they stand.
    kit.save_choices.push_back({true, (dir / "typed.lcf").string()});
    Command(Id::New);
    Command(Id::Save, as_shown);
    EXPECT_FALSE(Loop());
    ASSERT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_FLOAT_EQ(st.atoms.Atom[1].X[0], 0.3048f);
    EXPECT_FLOAT_EQ(st.atoms.Atom[1].X[1], 0.3048f);
    EXPECT_FLOAT_EQ(st.atoms.Atom[1].Biso, 0.6123f);
    EXPECT_FLOAT_EQ(st.cond.lambda, 1.59437f);
    EXPECT_FLOAT_EQ(st.cond.thmin, 10.0f);
    EXPECT_FLOAT_EQ(st.cond.bkg, 12.346f);
}

TEST_F(Window, AFileOfMoreThanAHundredAtomsIsShownAndSavedWhole) {
    std::ofstream f(dir / "big.lcf");
    f << "Title  Big\nCell 20 20 20 90 90 90\nSpgr P 1\n";
    for (int a = 1; a <= 120; ++a) f << "Atom C" << a << " C " << a / 200.0 << " 0.1 0.2 0.5\n";
    f.close();
    kit.file_choices.push_back({true, (dir / "big.lcf").string()});
    Command(Id::Open);
    Command(Id::Save, {{0, Id::Title, "Big again"}});
    EXPECT_FALSE(Loop());
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_EQ(kit.Grid_Row_Count(Id::Atoms), 120);
    const std::string saved = Slurp(dir / "big.lcf");
    EXPECT_NE(saved.find("Title  Big again"), std::string::npos);
    EXPECT_NE(saved.find("Atom C120"), std::string::npos);
    EXPECT_EQ(st.atoms.N_Atoms, 120);
}

TEST_F(Window, BrowseShowsTheChosenFolderOrTheCurrentOne) {
    Template();
    kit.folder_choices.push_back({true, "/data/runs"});
    Step({}, {Form_Message_Kind::Push_Button, Id::Dialog, Id::Browse, 0, 0});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Text(Id::Work_Folder), "/data/runs");
    EXPECT_EQ(fs::current_path(), fs::canonical(dir));  // entered only when the form is read
    ASSERT_EQ(kit.Calls_Named("Select_Folder").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Select_Folder")[0].find("Selecting Work Directory for Dunmoor"), std::string::npos);
    kit.folder_choices.push_back({false, ""});
    Step({}, {Form_Message_Kind::Push_Button, Id::Dialog, Id::Browse, 0, 0});
    EXPECT_FALSE(Loop());
    EXPECT_EQ(Text(Id::Work_Folder), fs::current_path().string());
}

}  // namespace
}  // namespace Dunmoor
