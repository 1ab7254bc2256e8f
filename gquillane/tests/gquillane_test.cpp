// GQuillane on the recording kit: the .red file it writes read back by
// quillane's own reader and by its own, the dialog's checks and domain
// rows, and the commands with a stand-in for quillane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "gquillane/gquillane.hpp"
#include "quillane/quillane.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace GQuillane {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Recording_Kit;

std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
}

// The first three lines are the title, the reflection file and the code:
// fragments of keyword lines follow them.
const std::string Head = "TITLE t\nINPFIL t.hkl\nOUTFIL t\n";

Job_Settings Parsed(const std::string& text) {
    Job_Settings j;
    std::string error;
    const auto lines = Lines_Of(text);
    EXPECT_TRUE(Parse_Control_File(lines, j, error)) << error;
    return j;
}

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = LTCX_Testing::Process_Scratch() /
              ("gquillane_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    fs::path dir;
};

const std::string Twin_Red = Slurp(fs::path(KORVEL_TEST_DATA) / "twin.red");

TEST(GQuillane_File, WrittenFileGivesTheSettingsToQuillanesReader) {
    Job_Settings j = Parsed(Twin_Red);
    j.code = "twin";
    const std::string text = Control_File_Text(j);
    std::istringstream in(text);
    std::string title;
    std::getline(in, title);
    EXPECT_EQ(title, "TITLE Twinned test crystal");
    Quillane::Quillane_State q;
    std::ostringstream console;
    q.Console = &console;
    ASSERT_NO_THROW(Quillane::Read_Control_File(q, in, "twin.red")) << console.str();
    const Quillane::Reduction_Job& r = q.Job;
    EXPECT_EQ(r.Input_Name, "data.hkl");
    EXPECT_EQ(r.Output_Code, "twin");
    EXPECT_TRUE(r.Cell_Given);
    EXPECT_FLOAT_EQ(r.Cell.lengths[1], 6.0f);
    EXPECT_FLOAT_EQ(r.Cell.angles[1], 100.0f);
    EXPECT_EQ(r.Spg_Symbol, "P 21/c");
    EXPECT_FLOAT_EQ(r.Wavelength, 0.8f);
    EXPECT_EQ(r.Hkl_Type, 1);
    EXPECT_FLOAT_EQ(r.Warn, 0.3f);
    EXPECT_TRUE(r.Statistics);
    // A small epsilon survives the trip (F12.4 would have written 0).
    EXPECT_TRUE(r.Epsil_Given);
    EXPECT_NEAR(r.Epsilon, 0.00002f, 1e-9f);
    EXPECT_TRUE(r.Kvec_Given);
    EXPECT_FLOAT_EQ(r.Kvec[0], 0.5f);
    EXPECT_TRUE(r.Twin_Given);
    EXPECT_EQ(q.Twin.Law.Twin_Type, 1);
    EXPECT_EQ(q.Twin.Law.N_Twin, 2);
    EXPECT_FLOAT_EQ(q.Twin.Law.Twin_Mat[1][0][0], -1.0f);
    EXPECT_NE(q.Twin.Diffractometer.find("D10"), std::string::npos);
}

TEST(GQuillane_File, LoadSaveLoadKeepsEverything) {
    const Job_Settings a = Parsed(Twin_Red);
    EXPECT_EQ(a.code, "twin");
    const Job_Settings b = Parsed(Control_File_Text(a));
    EXPECT_EQ(Control_File_Text(b), Control_File_Text(a));
    EXPECT_EQ(b.title, "Twinned test crystal");
    EXPECT_EQ(b.twin_name, "Two domains ! kept");  // a comment is part of the name
    EXPECT_EQ(b.diffractometer, "D10");            // but not of the diffractometer
    EXPECT_TRUE(b.statistics);
    EXPECT_TRUE(b.has_warn);
    EXPECT_FLOAT_EQ(b.warn, 0.3f);
    EXPECT_NEAR(b.epsilon, 0.00002f, 1e-9f);
    EXPECT_EQ(b.domain_count, 2);
    EXPECT_TRUE(b.has_k);  // KVEC after TWIN_end
}

TEST(GQuillane_File, LineCases) {
    struct Case {
        const char* text;
        std::string input;
    };
    for (const Case& c : {Case{"INPFIL data.hkl\n", "data.hkl"}, Case{"INPFI   data.hkl\n", "data.hkl"},
                          Case{"INPFIL\n", ""}, Case{"   INPFIL data.hkl\n", "data.hkl"}, Case{"INPFIL data.hkl  \n", "data.hkl"}})
        EXPECT_EQ(Parsed("TITLE t\n" + std::string(c.text)).input_file, c.input) << c.text;
    // No TWIN_end: the block runs to the end; twin is set.
    const Job_Settings open = Parsed(Head + "TWIN\nTWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\n");
    EXPECT_TRUE(open.twin);
    EXPECT_EQ(open.twin_kind, 2);
    EXPECT_EQ(open.domain_count, 1);
    // A block of rotations is kept and written back as read.
    const std::string rot = "TWIN\nTWIN_typ 4\nTWIN_rot 0 0 1 180\nTWIN_rot 1 0 0 90\nTWIN_end\n";
    const Job_Settings k4 = Parsed(Head + rot);
    EXPECT_TRUE(k4.twin);
    const std::string back = Control_File_Text(k4);
    EXPECT_NE(back.find("TWIN_typ    4\nTWIN_rot 0 0 1 180\nTWIN_rot 1 0 0 90\n"), std::string::npos) << back;
    // quillane reads the block written back as a law of two rotations.
    Quillane::Quillane_State q;
    std::ostringstream console;
    q.Console = &console;
    std::istringstream in("INPFIL d.hkl\nOUTFIL d\nCELL 5 5 5 90 90 90\n" + back.substr(back.find("TWIN \n")));
    ASSERT_NO_THROW(Quillane::Read_Control_File(q, in, "k4.red")) << console.str();
    EXPECT_EQ(q.Twin.Law.Twin_Type, 4);
    EXPECT_EQ(q.Twin.Law.N_Twin, 3);  // the identity and the two rotations
    // A carriage return before a last blank is no part of the twin block's
    // texts: each is read without it and comes back the same when saved.
    const Job_Settings cr = Parsed(Head + "TWIN\nTWIN_typ 2\nTWIN_nam Two\r \nTWIN_mac D10\r \nTWIN_spg P 1\r \n");
    const Job_Settings cr_back = Parsed(Control_File_Text(cr));
    for (const Job_Settings* j : {&cr, &cr_back}) {
        EXPECT_EQ(j->twin_name, "Two");
        EXPECT_EQ(j->diffractometer, "D10");
        EXPECT_EQ(j->domain_group, "P 1");
    }
    // A keyword given twice: its last line counts, and a second TWIN block is
    // the whole law, as quillane reads the same file: nothing of the first
    // block (its UB matrix, transformation, group, diffractometer) stays,
    // nor what the form held before the file was read.
    const std::string two_blocks =
        Head +
        "WAVE 1.5\nWAVE 0.84\nTWIN\nTWIN_nam first\nTWIN_typ 2\n"
        "TWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_trf 0 1 0 1 0 0 0 0 -1\nTWIN_mac D10\n"
        "TWIN_spg P 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n"
        "TWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\n"
        "TWIN_end\n";
    Job_Settings form;
    form.has_ub = form.has_group = true;
    form.twin_name = "the form's";
    std::string error;
    ASSERT_TRUE(Parse_Control_File(Lines_Of(two_blocks), form, error)) << error;
    Quillane::Quillane_State twice;
    std::ostringstream twice_console;
    twice.Console = &twice_console;
    std::istringstream twice_in(two_blocks.substr(two_blocks.find('\n') + 1));
    ASSERT_NO_THROW(Quillane::Read_Control_File(twice, twice_in, "twice.red")) << twice_console.str();
    EXPECT_FLOAT_EQ(form.wavelength, twice.Job.Wavelength);
    EXPECT_FLOAT_EQ(form.wavelength, 0.84f);
    EXPECT_EQ(std::tuple(form.twin_kind, form.domain_count, form.has_ub, form.has_trf, form.has_group),
              std::tuple(1, 2, false, false, false));
    EXPECT_EQ(std::tuple(form.twin_kind, form.domain_count, form.has_ub, form.has_trf, form.has_group),
              std::tuple(twice.Twin.Law.Twin_Type, twice.Twin.Law.N_Twin, twice.Twin.Has_UB, twice.Twin.Has_T,
                         twice.Twin.Has_Group));
    EXPECT_EQ(form.twin_name, "");
    EXPECT_EQ(form.diffractometer, "");
    // Refusals name the item and the line.
    struct Bad {
        const char* text;
        const char* message;
    };
    for (const Bad& b : {Bad{"TWIN\nTWIN_typ 7\n", "Illegal TWIN_typ"},
                         Bad{"TWIN\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n", "item: TWIN_typ (missing)"},
                         Bad{"TWIN\nTWIN_typ x\n", "Error reading the TWIN law file, item: TWIN_typ"},
                         Bad{"TWIN\nTWIN_mat 1 2\n", "item: TWIN_mat"},
                         Bad{"KVEC 0.5 a\n", "Error reading the propagation vector!"},
                         Bad{"CELL 1 2\n", "cell parameters"}, Bad{"HKL_T 11\n", "HKL_T"}}) {
        Job_Settings j;
        std::string error;
        const auto lines = Lines_Of(Head + b.text);
        EXPECT_FALSE(Parse_Control_File(lines, j, error)) << b.text;
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
        EXPECT_NE(error.find("(line "), std::string::npos) << error;
    }
}

// ---------------------------------------------------------------- the window

struct App {
    Recording_Kit kit;
    GQuillane_State st;
    void Start(const std::vector<std::string>& args = {}) { ASSERT_TRUE(Start_Up(kit, st, args)); }
    void Step(std::vector<Recording_Kit::Form_Edit> edits, Form_Message m) {
        kit.form_steps.push_back({std::move(edits), m});
    }
    void Changed(int id) { Step({}, {Form_Message_Kind::Field_Changed, Id::Dialog, id, id, 0}); }
    void Command(int c) { Step({}, {Form_Message_Kind::Menu_Command, 0, c, 0, 0}); }
    void Loop() {
        for (bool done = false; !done && !kit.form_steps.empty();)
            Handle_Message(kit, st, kit.Wait_Form_Message(), done);
    }
    int Boxes(const std::string& text) {
        int n = 0;
        for (const std::string& c : kit.Calls_Named("Show_Message_Box")) n += c.find(text) != std::string::npos;
        return n;
    }
};

std::vector<std::string> Child_Record(const fs::path& folder) { return Lines_Of(Slurp(folder / "child_record.txt")); }

TEST_F(Folder, StartUpReadsTheFileAndShowsFolderCodeAndDate) {
    Write(dir / "job.a.red", Twin_Red);
    App a;
    a.Start({(dir / "job.a.red").string()});
    // The code is the name less its extension: quillane, given it, opens job.a.red.
    EXPECT_EQ(a.st.code, "job.a");
    EXPECT_EQ(a.kit.Status_Text(2), (dir / "").string());
    EXPECT_EQ(a.kit.Status_Text(4), "job.a");
    EXPECT_EQ(a.kit.Status_Text(6), "20/12/2026");
    EXPECT_TRUE(a.kit.Menu_Enabled(Id::Run));
    EXPECT_EQ(a.kit.Form_Text(Id::Dialog, Id::Title), "Twinned test crystal");
    EXPECT_EQ(a.kit.Form_State(Id::Dialog, Id::Twin_Name), LTCX_UI::Field_State::Enabled);
    EXPECT_NE(a.kit.Form_Text(Id::Dialog, Id::Domain_Grid, 1, 2).find("-1.0000"), std::string::npos);
}

TEST_F(Folder, BareNameKeepsTheFolderBrowseFillsTheFileAndPrintMakesAPage) {
    App a;
    a.Start({"nothere.red"});
    EXPECT_EQ(a.st.working_directory, fs::current_path().string());
    EXPECT_EQ(a.st.code, "nothere");
    a.kit.file_choices.push_back({true, "/data/run 1.hkl"});
    a.Step({}, {Form_Message_Kind::Push_Button, Id::Dialog, Id::Browse, 0, 0});
    a.Loop();
    EXPECT_EQ(a.kit.Form_Text(Id::Dialog, Id::Input_File), "/data/run 1.hkl");
    EXPECT_TRUE(a.kit.Menu_Enabled(Id::Save));
    EXPECT_FALSE(a.kit.Menu_Enabled(Id::Print));
    Write(dir / "p.red", Twin_Red);
    App b;
    b.Start({(dir / "p.red").string()});
    b.Command(Id::Print);
    b.Loop();
    ASSERT_EQ(b.kit.Calls_Named("Print_Text_File").size(), 1u);
    EXPECT_NE(b.kit.Calls_Named("Print_Text_File")[0].find("p_red.pdf"), std::string::npos);
}

TEST_F(Folder, AFileThatCannotBeReadKeepsTheProgramAndItsSettings) {
    Write(dir / "good.red", Twin_Red);
    Write(dir / "bad.red", "TITLE bad\nTWIN\nTWIN_typ 9\n");
    App a;
    a.Start({(dir / "good.red").string()});
    a.kit.file_choices.push_back({true, (dir / "bad.red").string()});
    a.Command(Id::Open);
    a.Command(Id::View_Red);
    a.Loop();
    EXPECT_EQ(a.Boxes("Illegal TWIN_typ"), 1);
    EXPECT_EQ(a.st.code, "good");
    EXPECT_EQ(a.st.settings.title, "Twinned test crystal");
    EXPECT_EQ(a.kit.Calls_Named("Edit_File").size(), 1u);  // the program went on
    // Open cancelled: the job stays as the form and status bar show it,
    // and Run runs it.
    a.kit.file_choices.push_back({false, ""});
    a.st.program = {GQUILLANE_CHILD};
    a.Command(Id::Open);
    a.Command(Id::Run);
    a.Loop();
    EXPECT_EQ(a.st.code, "good");
    EXPECT_EQ(a.st.control_name, "good.red");
    EXPECT_EQ(a.st.settings.title, "Twinned test crystal");
    EXPECT_EQ(a.kit.Form_Text(Id::Dialog, Id::Title), "Twinned test crystal");
    EXPECT_EQ(a.Boxes("was empty"), 0);
    ASSERT_EQ(Child_Record(dir).size(), 2u);
    EXPECT_EQ(Child_Record(dir)[1], "4:good");
    // A missing file on the command line: the message, and an empty job.
    App b;
    b.Start({(dir / "none.red").string()});
    EXPECT_EQ(b.Boxes("Cannot Found the Input Quillane File!"), 1);
    EXPECT_FALSE(b.kit.Menu_Enabled(Id::Run));
}

// Exit with edits not saved asks first; Yes saves them, and a save that
// cannot write (a folder stands where the file was) names the file and why,
// offering another name, and keeps the program, its edits with it. With
// nothing edited Exit asks nothing.
TEST_F(Folder, ExitWithEditsAsksAndASaveThatCannotWriteNamesTheFileAndWhy) {
    const fs::path job = dir / "spinel.red";
    Write(job, Twin_Red);
    App a;
    a.Start({job.string()});
    fs::remove(job);
    fs::create_directories(job / "in the way");
    a.kit.box_answers = {LTCX_UI::Answer::Yes};
    a.Step({{0, Id::Title, "Edited title"}}, {Form_Message_Kind::Menu_Command, 0, Id::Exit, 0, 0});
    bool done = false;
    Handle_Message(a.kit, a.st, a.kit.Wait_Form_Message(), done);
    EXPECT_FALSE(done);
    EXPECT_EQ(a.Boxes("Save them before leaving?"), 1);
    EXPECT_EQ(a.Boxes(job.string() + " is a folder: it is not written.\nSave under another name?"), 1);
    EXPECT_EQ(a.kit.Form_Text(Id::Dialog, Id::Title), "Edited title");
    // Written once the folder is gone; then Exit asks nothing more.
    fs::remove_all(job);
    a.kit.box_answers = {LTCX_UI::Answer::Yes};
    a.Command(Id::Exit);
    Handle_Message(a.kit, a.st, a.kit.Wait_Form_Message(), done);
    EXPECT_TRUE(done);
    EXPECT_NE(Slurp(job).find("TITLE Edited title"), std::string::npos);
    App b;
    b.Start({job.string()});
    b.Command(Id::Exit);
    done = false;
    Handle_Message(b.kit, b.st, b.kit.Wait_Form_Message(), done);
    EXPECT_TRUE(done);
    EXPECT_EQ(b.Boxes("Save them"), 0);
}

TEST(GQuillane_Dialog, DomainRowsFollowTheSpinField) {
    App a;
    a.Start();
    a.Step({{0, Id::Twin, "1"}}, {Form_Message_Kind::Field_Changed, Id::Dialog, Id::Twin, Id::Twin, 0});
    const auto count = [&](int n) {
        a.Step({{0, Id::Domain_Count, std::to_string(n)}},
               {Form_Message_Kind::Field_Changed, Id::Dialog, Id::Domain_Count, Id::Domain_Count, 0});
        a.Loop();
    };
    a.Loop();
    count(1);
    count(2);
    count(3);
    EXPECT_EQ(a.kit.Grid_Row_Count(Id::Domain_Grid), 3);
    EXPECT_TRUE(a.kit.Calls_Named("Grid_Label_Row").back().find("Domain 3") != std::string::npos);
    count(4);
    EXPECT_EQ(a.kit.Grid_Row_Count(Id::Domain_Grid), 4);
    count(3);
    EXPECT_EQ(a.kit.Grid_Row_Count(Id::Domain_Grid), 3);
    count(2);
    count(1);
    EXPECT_EQ(a.kit.Grid_Row_Count(Id::Domain_Grid), 3);  // row 2 blanked, not deleted
    EXPECT_EQ(a.st.settings.domain_count, 1);
    EXPECT_TRUE(a.kit.Menu_Enabled(Id::Save));  // editing enables Save and Run after New
}

TEST(GQuillane_Dialog, ReadChecksAndTwinBlock) {
    App a;
    a.Start();
    a.kit.Form_Select(Id::Dialog);
    // No cell: refused.
    EXPECT_FALSE(Read_Dialog(a.kit, a.st));
    EXPECT_EQ(a.Boxes("Bad Cell Parameters were introduced!"), 1);
    EXPECT_EQ(a.st.exit_code, 1);
    a.kit.Form_Put_Text(Id::Cell, "5 5 5 90 90 90");
    a.kit.Form_Put_Text(Id::Code, "c1");
    // Average K-domains without a k-vector is unticked at once.
    a.Step({{0, Id::Domain_Average, "1"}},
           {Form_Message_Kind::Field_Changed, Id::Dialog, Id::Domain_Average, Id::Domain_Average, 0});
    a.Loop();
    EXPECT_FALSE(a.kit.Form_Get_Check(Id::Domain_Average));
    a.Step({{0, Id::Kvec, "0.5 0 0"}}, {Form_Message_Kind::Field_Changed, Id::Dialog, Id::Kvec, Id::Domain_Average, 0});
    a.Step({{0, Id::Domain_Average, "1"}},
           {Form_Message_Kind::Field_Changed, Id::Dialog, Id::Domain_Average, Id::Domain_Average, 0});
    a.Loop();
    EXPECT_TRUE(a.kit.Form_Get_Check(Id::Domain_Average));
    // Twin with three domains, the second row blank: zeros.
    a.kit.Form_Put_Check(Id::Twin, true);
    a.kit.Form_Put_Integer(Id::Domain_Count, 3);
    a.kit.Grid_Put_Text(Id::Domain_Grid, 1, 1, "1 0 0 0 1 0 0 0 1");
    a.kit.Grid_Put_Text(Id::Domain_Grid, 1, 3, "0 1 0 1 0 0 0 0 -1");
    ASSERT_TRUE(Read_Dialog(a.kit, a.st));
    std::string text = Control_File_Text(a.st.settings);
    EXPECT_NE(text.find("TWIN_mat       0.0000      0.0000"), std::string::npos) << text;
    EXPECT_NE(text.find("DOMAIN"), std::string::npos);
    EXPECT_NE(text.find("WAVE      1.00000"), std::string::npos);  // the field shows 1.0 after New
    a.kit.Grid_Put_Text(Id::Domain_Grid, 1, 3, "0 1 0");
    EXPECT_FALSE(Read_Dialog(a.kit, a.st));
    EXPECT_EQ(a.Boxes("Bad TWIN Matrix parameters!"), 1);
    // Twin unticked drops the block; the fields keep their contents.
    a.kit.Form_Put_Check(Id::Twin, false);
    ASSERT_TRUE(Read_Dialog(a.kit, a.st));
    text = Control_File_Text(a.st.settings);
    EXPECT_EQ(text.find("TWIN"), std::string::npos) << text;
    EXPECT_EQ(a.kit.Grid_Get_Text(Id::Domain_Grid, 1, 1), "1 0 0 0 1 0 0 0 1");
}

// A number field given what is no number is refused naming it and nothing
// of the form is taken; blank is none given (no line written).
TEST(GQuillane_Dialog, NumberFieldsRefuseWhatIsNoNumber) {
    struct Case {
        int id;
        const char* text;
        const char* refusal;  // none: taken
        const char* line;     // the line written, or what is not
    };
    for (const Case& c : {Case{Id::Wave, "1,5", "Wavelength: \"1,5\" is not a number", ""},
                          Case{Id::Wave, "one", "Wavelength: \"one\" is not a number", ""},
                          Case{Id::Scale, "2,0", "Scale Factor: \"2,0\" is not a number", ""},
                          Case{Id::Wave, "1.54056", "", "WAVE      1.54056"}, Case{Id::Wave, " ", "", "no WAVE"}}) {
        SCOPED_TRACE(c.text);
        App a;
        a.Start();
        a.kit.Form_Select(Id::Dialog);
        a.kit.Form_Put_Text(Id::Cell, "5 5 5 90 90 90");
        a.kit.Form_Put_Text(Id::Code, "c1");
        ASSERT_TRUE(Read_Dialog(a.kit, a.st));
        const Job_Settings before = a.st.settings;
        a.kit.Form_Put_Text(Id::Title, "edited");
        a.kit.Form_Put_Text(c.id, c.text);
        EXPECT_EQ(Read_Dialog(a.kit, a.st), !*c.refusal);
        if (*c.refusal) {
            EXPECT_EQ(a.Boxes(c.refusal), 1);
            EXPECT_EQ(a.st.settings.title, before.title);  // nothing of the form taken
            continue;
        }
        const std::string text = Control_File_Text(a.st.settings);
        if (std::string(c.line) == "no WAVE") EXPECT_EQ(text.find("WAVE"), std::string::npos) << text;
        else EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

// The stand-in's record: its folder, then its arguments.

TEST_F(Folder, RunSavesEditsStartsQuillaneInTheJobFolderAndShowsTheOutput) {
    const std::string odd = "my job; $(touch x) 'q\"";
    const fs::path job = dir / "a folder; $(echo)";
    fs::create_directories(job);
    Write(job / (odd + ".red"), Twin_Red);
    App a;
    a.st.program = {GQUILLANE_CHILD};
    a.Start({(job / (odd + ".red")).string()});
    // An edit not saved reaches quillane: Run saves it first.
    a.Step({{0, Id::Title, "Edited title"}}, {Form_Message_Kind::Menu_Command, 0, Id::Run, 0, 0});
    a.Loop();
    const auto rec = Child_Record(job);
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(fs::path(rec[0].substr(4)), fs::canonical(job));
    EXPECT_EQ(rec[1], std::to_string(odd.size()) + ":" + odd);
    EXPECT_EQ(Slurp(job / (odd + ".red")).substr(0, 19), "TITLE Edited title\n");
    EXPECT_FALSE(fs::exists(job / "x"));
    // The .out named by the output code is shown; the cursor was busy meanwhile.
    ASSERT_EQ(a.kit.Calls_Named("Edit_File").size(), 1u);
    EXPECT_NE(a.kit.Calls_Named("Edit_File")[0].find("twin.out"), std::string::npos);
    const auto cursors = a.kit.Calls_Named("Set_Cursor");
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_EQ(cursors[0], "Set_Cursor(busy)");
}

TEST_F(Folder, NewAndSaveNameTheOutputsAfterTheCodeAndMissingOutputsAreReported) {
    App a;
    a.st.program = {GQUILLANE_CHILD};
    a.Start();
    a.Command(Id::View_Out);  // blank output code: ".out" does not exist
    a.Step({{0, Id::Code, "fresh"}, {0, Id::Cell, "4 4 4 90 90 90"}, {0, Id::Input_File, "f.hkl"}},
           {Form_Message_Kind::Menu_Command, 0, Id::Save, 0, 0});
    a.kit.save_choices.push_back({true, (dir / "fresh.red").string()});
    a.Loop();
    EXPECT_EQ(a.Boxes("The file .out does not exist!"), 1);
    ASSERT_TRUE(fs::exists(dir / "fresh.red"));
    EXPECT_EQ(a.st.settings.output_code, "fresh");
    setenv("CHILD_NO_OUTPUT", "1", 1);
    a.Command(Id::Run);
    a.Loop();
    unsetenv("CHILD_NO_OUTPUT");
    EXPECT_EQ(a.Boxes("The file fresh.out does not exist!"), 1);
    EXPECT_EQ(Child_Record(dir).size(), 2u);
}

// Save writes over the file open, with no selector, each line ended as the
// file's were (LF, CR LF, a lone CR); Save As asks for a name, and so does
// Save after New, the new file with LF ends.
TEST_F(Folder, SaveWritesTheOpenFileWithItsLineEndsAndSaveAsAsks) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
        std::string text = "TITLE spinel\nINPFIL spinel.hkl\nOUTFIL spinel\nCELL 8.083 8.083 8.083 90 90 90\nHKL_T 0\n";
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += end.size())
            text.replace(at, 1, end);
        Write(dir / "spinel.red", text);
        App a;
        a.st.program = {GQUILLANE_CHILD};
        a.Start({(dir / "spinel.red").string()});
        a.Step({{0, Id::Title, "Edited title"}}, {Form_Message_Kind::Menu_Command, 0, Id::Save, 0, 0});
        a.Loop();
        EXPECT_TRUE(a.kit.Calls_Named("Select_Save_File").empty());
        const std::string saved = Slurp(dir / "spinel.red");
        EXPECT_EQ(saved.substr(0, 18 + end.size()), "TITLE Edited title" + end);
        // Every line end is the file's: no other CR or LF.
        std::size_t ends = 0, breaks = 0;
        for (std::size_t at = 0; (at = saved.find(end, at)) != std::string::npos; at += end.size()) ++ends;
        for (char c : saved) breaks += c == '\n' || c == '\r';
        EXPECT_EQ(breaks, ends * end.size()) << saved;
        EXPECT_GE(ends, 5u);
        a.kit.save_choices.push_back({true, (dir / "copy.red").string()});
        a.Command(Id::Save_As);
        a.Loop();
        EXPECT_EQ(a.kit.Calls_Named("Select_Save_File").size(), 1u);
        EXPECT_EQ(Slurp(dir / "copy.red"), saved);
        a.Command(Id::New);
        a.Step({{0, Id::Code, "fresh"}, {0, Id::Cell, "4 4 4 90 90 90"}, {0, Id::Input_File, "f.hkl"}},
               {Form_Message_Kind::Menu_Command, 0, Id::Save, 0, 0});
        a.kit.save_choices.push_back({true, (dir / "fresh.red").string()});
        a.Loop();
        EXPECT_EQ(a.kit.Calls_Named("Select_Save_File").size(), 2u);
        EXPECT_EQ(Slurp(dir / "copy.red"), saved);
        const std::string fresh = Slurp(dir / "fresh.red");
        EXPECT_EQ(fresh.find('\r'), std::string::npos);
        EXPECT_NE(fresh.find("INPFIL f.hkl\n"), std::string::npos);
    }
}

// quillane's own layout takes its first three lines by their place (title,
// a labelled reflection file, a labelled output code): GQuillane reads them
// there too, and what it still skipped is named before a save over the
// file; Run over an edited form writes it only on Yes (No runs nothing and
// leaves the file as it was).
TEST_F(Folder, AFileReadInPartIsWrittenOverOnlyOnTheUsersWord) {
    const std::string positional =
        "Spinel, the title line\nINPUT spinel.hkl\nOUTPUT spinel\n! a comment\nCELL 8.083 8.083 8.083 90 90 90\n#note\n"
        "HKL_T 0\nTWIN\nTWIN_typ 1\nTWIN_zzz 1\nTWIN_end\n";
    Job_Settings j;
    std::string error;
    std::vector<std::string> unread;
    ASSERT_TRUE(Parse_Control_File(Lines_Of(positional), j, error, &unread)) << error;
    EXPECT_EQ(unread, (std::vector<std::string>{"line 6: #note", "line 10: TWIN_zzz 1"}));
    EXPECT_EQ(std::tuple(j.title, j.input_file, j.output_code, j.code),
              std::tuple("Spinel, the title line", "spinel.hkl", "spinel", "spinel"));
    // The title line is the title whole, whatever keyword it starts with;
    // only GQuillane's own "TITLE " head is cut.
    for (const char* title : {"Cell of MgAl2O4 spinel, own layout", "Twin of spinel", "Scale 1", "Wave 0.71",
                              "Spgr F d -3 m", "KVEC 1 2", "Title of spinel", "TITLEs"}) {
        Job_Settings t;
        unread.clear();
        const std::string text = std::string(title) + "\nINPUT  spinel.hkl\nOUTPUT monopos\nSPGR F d -3 m\n" +
                                 "CELL 8.083 8.083 8.083 90 90 90\nWAVE 0.71073\nHKL_T 0\n";
        ASSERT_TRUE(Parse_Control_File(Lines_Of(text), t, error, &unread)) << error;
        EXPECT_EQ(std::tuple(t.title, t.input_file, t.code, t.twin || t.has_scale || t.has_k), std::tuple(title, "spinel.hkl", "monopos", false));
        EXPECT_FLOAT_EQ(t.cell[0], 8.083f);
        EXPECT_TRUE(unread.empty()) << unread.front();
    }
    unread.clear();
    ASSERT_TRUE(Parse_Control_File(Lines_Of(Twin_Red), j, error, &unread));
    EXPECT_TRUE(unread.empty()) << unread.front();

    Write(dir / "old.red", positional);
    App a;
    a.st.program = {GQUILLANE_CHILD};
    a.Start({(dir / "old.red").string()});
    a.kit.box_answers = {LTCX_UI::Answer::No};
    a.Step({{0, Id::Title, "Edited"}}, {Form_Message_Kind::Menu_Command, 0, Id::Run, 0, 0});
    a.Loop();
    ASSERT_EQ(a.Boxes("GQuillane did not read these lines of old.red"), 1);
    EXPECT_EQ(a.Boxes("line 10: TWIN_zzz 1"), 1);
    EXPECT_EQ(a.Boxes("INPUT"), 0);
    EXPECT_EQ(Slurp(dir / "old.red"), positional);
    EXPECT_TRUE(Child_Record(dir).empty());
    a.kit.box_answers = {LTCX_UI::Answer::Yes};
    a.Command(Id::Run);
    a.Loop();
    EXPECT_EQ(a.Boxes("GQuillane did not read these lines of old.red"), 2);
    EXPECT_EQ(Slurp(dir / "old.red").substr(0, 13), "TITLE Edited\n");
    EXPECT_EQ(Child_Record(dir).size(), 2u);
    // Written whole once: no question the next time.
    a.Step({{0, Id::Title, "Again"}}, {Form_Message_Kind::Menu_Command, 0, Id::Run, 0, 0});
    a.Loop();
    EXPECT_EQ(a.Boxes("GQuillane did not read"), 2);
}

// A file in quillane's own layout, run without an edit: the file stays as
// it was and the listing quillane wrote is shown; Save As writes the
// reflection file and the code it named, which quillane's reader takes.
TEST_F(Folder, QuillanesOwnLayoutRunsShowsItsListingAndSavesWhole) {
    const std::string positional = "Monoclinic test\nINPUT  mono.hkl\nOUTPUT monopos\nCELL 5.1 6.2 7.3 90 101.5 90\n"
                                   "SPGR P 21/c\nWAVE 0.71073\nHKL_T 0\n";
    Write(dir / "positional.red", positional);
    App a;
    a.st.program = {GQUILLANE_CHILD};
    a.Start({(dir / "positional.red").string()});
    EXPECT_EQ(a.kit.Form_Text(Id::Dialog, Id::Code), "monopos");
    EXPECT_EQ(a.kit.Form_Text(Id::Dialog, Id::Input_File), "mono.hkl");
    a.Command(Id::Run);
    a.Loop();
    EXPECT_EQ(Slurp(dir / "positional.red"), positional);
    ASSERT_EQ(Child_Record(dir).size(), 2u);
    ASSERT_TRUE(fs::exists(dir / "monopos.out"));
    ASSERT_EQ(a.kit.Calls_Named("Edit_File").size(), 1u);
    EXPECT_NE(a.kit.Calls_Named("Edit_File")[0].find("monopos.out"), std::string::npos);
    EXPECT_TRUE(a.kit.Calls_Named("Show_Message_Box").empty());

    a.kit.save_choices.push_back({true, (dir / "saved.red").string()});
    a.Command(Id::Save_As);
    a.Loop();
    const std::string saved = Slurp(dir / "saved.red");
    std::istringstream in(saved);
    std::string title;
    std::getline(in, title);
    EXPECT_EQ(title, "TITLE Monoclinic test");
    Quillane::Quillane_State q;
    std::ostringstream console;
    q.Console = &console;
    ASSERT_NO_THROW(Quillane::Read_Control_File(q, in, (dir / "saved.red").string())) << console.str();
    EXPECT_EQ(fs::path(q.Job.Input_Name).filename(), "mono.hkl");
    EXPECT_EQ(fs::path(q.Job.Output_Code).filename(), "monopos");
    EXPECT_EQ(q.Job.Spg_Symbol, "P 21/c");
    EXPECT_TRUE(a.kit.Calls_Named("Show_Message_Box").empty());
}

// A form without a reflection file or an output code is saved only on the
// user's word, told which it lacks; Run on such a file starts nothing.
TEST_F(Folder, AFormWithoutItsFileOrCodeSaysWhichBeforeWriting) {
    Write(dir / "bare.red", "TITLE bare\nCELL 4 4 4 90 90 90\nHKL_T 0\n");
    App a;
    a.st.program = {GQUILLANE_CHILD};
    a.Start({(dir / "bare.red").string()});
    a.Command(Id::Run);
    a.Loop();
    EXPECT_EQ(a.Boxes("The file bare.red names no reflection file (INPFIL) and no output code (OUTFIL)"), 1);
    EXPECT_TRUE(Child_Record(dir).empty());
    a.kit.box_answers = {LTCX_UI::Answer::No};
    a.kit.save_choices.push_back({true, (dir / "new.red").string()});
    a.Command(Id::Save_As);
    a.Loop();
    EXPECT_EQ(a.Boxes("The form names no reflection file (INPFIL) and no output code (OUTFIL): quillane cannot "
                      "run new.red without it. Save it anyway?"),
              1);
    EXPECT_FALSE(fs::exists(dir / "new.red"));
    a.kit.box_answers = {LTCX_UI::Answer::Yes};
    a.kit.save_choices.push_back({true, (dir / "new.red").string()});
    a.Step({{0, Id::Input_File, "f.hkl"}}, {Form_Message_Kind::Menu_Command, 0, Id::Save_As, 0, 0});
    a.Loop();
    EXPECT_EQ(a.Boxes("The form names no output code (OUTFIL)"), 1);
    EXPECT_NE(Slurp(dir / "new.red").find("INPFIL f.hkl\n"), std::string::npos);
}

TEST(GQuillane_App, ManualNeedsTheSuiteFolderAndRunNeedsACode) {
    unsetenv("KORVEL");
    App a;
    a.Start();
    a.Command(Id::Manual);
    a.Step({}, {Form_Message_Kind::Push_Button, Id::Dialog, Id::Help_Button, 0, 0});
    a.Command(Id::Run);
    a.Command(Id::About_Box);
    a.Loop();
    EXPECT_TRUE(a.kit.Calls_Named("Show_Document").empty());
    EXPECT_EQ(a.Boxes("The input file passed to Quillane program was empty!"), 1);
    a.st.suite_folder = "/opt/korvel";
    a.Command(Id::Manual);
    a.Loop();
    ASSERT_EQ(a.kit.Calls_Named("Show_Document").size(), 1u);
    EXPECT_NE(a.kit.Calls_Named("Show_Document")[0].find("/opt/korvel/Html/quillane.html"), std::string::npos);
    bool version = false;
    for (const std::string& c : a.kit.calls) version |= c.find("Version: July - 2010") != std::string::npos;
    EXPECT_TRUE(version);
}

}  // namespace
}  // namespace GQuillane
