// Buffer files and the c2kvc parameter file of Phaseport.
#include <gtest/gtest.h>

#include "tkr/tests/tkr_fixture.hpp"

using namespace tkr_test;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

namespace {

// Checks the buffer file and the c2kvc file by their exact text, both through direct calls and
// through the menu. For the menu route, scripted form steps are queued in the kit first;
// Menu_Command then plays them, and the test looks at the files, message boxes and program starts
// left behind. Each step applies its edits and presses one button, identified by form and control
// id.
LTCX_UI::Recording_Kit::Form_Step Press(int form, int button, std::vector<Edit> edits = {}) {
    LTCX_UI::Recording_Kit::Form_Step s;
    s.edits = std::move(edits);
    s.message.kind = Form_Message_Kind::Push_Button;
    s.message.form = form;
    s.message.value1 = button;
    return s;
}

}  // namespace

TEST(BufferFile, PatternsInOrderBareOrWithTheFolder) {
    Toolbar_Fixture f("buffer");
    f.Init();
    fs::create_directories(f.dir / "w");
    // Created with b before a, while the expected list has a first, so the result cannot depend on
    // creation order. x.txt matches neither of the first two patterns.
    for (const char* n : {"b.cif", "a.cif", "z.lcf", "x.txt"}) f.Write(f.dir / "w" / n, "x\n");
    TKR::Buffer_Dialog_State b;
    b.folder = (f.dir / "w").string();
    b.patterns = "*.cif *.lcf";
    b.name = "set.buf";
    EXPECT_EQ(TKR::Write_Buffer_File(f.kit, f.st, b), 3);
    EXPECT_EQ(Toolbar_Fixture::Read("set.buf"), "a.cif\nb.cif\nz.lcf\n");
    // The same file name is used again: the exact comparison below also proves that a second write
    // replaces the list and does not append to it.
    b.full_path = true;
    EXPECT_EQ(TKR::Write_Buffer_File(f.kit, f.st, b), 3);
    // The folder was given without a closing slash, so the writer has to supply it.
    const std::string w = (f.dir / "w").string() + "/";
    EXPECT_EQ(Toolbar_Fixture::Read("set.buf"), w + "a.cif\n" + w + "b.cif\n" + w + "z.lcf\n");
    // More than ten patterns all count.
    b.full_path = false;
    // Only the eleventh pattern matches a file, so the count of 1 depends on its being used.
    b.patterns = "*.q1 *.q2 *.q3 *.q4 *.q5 *.q6 *.q7 *.q8 *.q9 *.q10 *.txt";
    EXPECT_EQ(TKR::Write_Buffer_File(f.kit, f.st, b), 1);
    EXPECT_EQ(Toolbar_Fixture::Read("set.buf"), "x.txt\n");
}

TEST(BufferFile, DialogCreatesAndReports) {
    Toolbar_Fixture f("bufdialog");
    f.Init();
    f.st.work_dir = f.Work().string() + "/";
    f.Touch("job.cif");
    f.kit.form_steps = {Press(106, 1126, {{106, 1119, "*.cif"}, {106, 1120, "my.buf"}, {106, 1061, "1"}}),
                        Press(106, 1127)};
    TKR::Menu_Command(f.kit, f.st, 40140);
    EXPECT_EQ(Toolbar_Fixture::Read(f.Work() / "my.buf"), "job.cif\n");
    // Checked with ASSERT because boxes[0] is read next.
    const auto boxes = f.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The file: my.buf has been created with    1 items"), std::string::npos);
    EXPECT_EQ(f.st.buffer_dialog.patterns, "*.cif");  // kept for the next opening
}

TEST(C2kvc, NamesCountsAndLayout) {
    // Only the part after the last dot is replaced; a name with no dot, as in "plain" below,
    // becomes just "c2kvc".
    EXPECT_EQ(TKR::C2kvc_Name("my.set.buf"), "my.set.c2kvc");
    EXPECT_EQ(TKR::C2kvc_Name("run.2026/set.buf"), "run.2026/set.c2kvc");
    EXPECT_EQ(TKR::C2kvc_Name("plain"), "c2kvc");

    Toolbar_Fixture f("c2kvc");
    f.Init();
    TKR::Phaseport_Dialog_State p;
    p.buffer_file = "set.buf";
    // Slot 1 stays blank and is passed over, giving NPATT 2. The last two numbers are written one
    // lower: 2 and 1 become JobType 1 and Integ. Int. 0. In slot 2 the 0 repeats JobType 1 from
    // the pattern before, and its 2 becomes 1.
    p.patterns[0] = {"a.dat", "a.irf", 4, 10, 2, 1};
    p.patterns[2] = {"c.dat", "c.irf", 5, 11, 0, 2};  // no radiation: as the one before
    ASSERT_TRUE(TKR::Write_C2kvc_File(f.kit, f.st, p));
    EXPECT_EQ(Toolbar_Fixture::Read("set.c2kvc"),
              "set.buf\nNPATT  2\n"
              "!                        IRF-Type    JobType\nIRF_FILE: a.irf     4     1\n"
              "!                        Instrm     Integ. Int.\nDAT_FILE: a.dat    10     0\n"
              "!                        IRF-Type    JobType\nIRF_FILE: c.irf     5     1\n"
              "!                        Instrm     Integ. Int.\nDAT_FILE: c.dat    11     1\n");
    // None given: one blank pattern.
    TKR::Phaseport_Dialog_State none;
    none.buffer_file = "e.buf";
    ASSERT_TRUE(TKR::Write_C2kvc_File(f.kit, f.st, none));
    EXPECT_NE(Toolbar_Fixture::Read("e.c2kvc").find("NPATT  1\n"), std::string::npos);
}

TEST(C2kvc, DialogRunsPhaseportWithSeparateArguments) {
    Toolbar_Fixture f("phaseport");
    f.env["KORVEL"] = "/kv";
    f.Init();
    f.kit.form_steps = {Press(104, 1, {{104, 1056, "set.buf"}, {104, 1077, "p3.dat"}, {104, 1083, "1"}}),
                        Press(104, 2)};
    TKR::Menu_Command(f.kit, f.st, 40132);  // no job: the dialog
    ASSERT_EQ(f.starts.size(), 1u);
    // The file handed over is the derived set.c2kvc, not the set.buf typed in the form, and the
    // program name carries no /kv folder.
    const std::vector<std::string> expected = {"xterm", "-geometry", "140", "-bg", "black", "-fg", "green",
                                               "-e", "env", "phaseport", "-file", "set.c2kvc"};
    EXPECT_EQ(f.starts[0], expected);
    const std::string c = Toolbar_Fixture::Read("set.c2kvc");
    EXPECT_NE(c.find("NPATT  1\n"), std::string::npos);
    // With no earlier pattern to take a radiation from, 0 is written one lower as -1.
    EXPECT_NE(c.find("IRF_FILE:      0    -1\n"), std::string::npos);
    EXPECT_NE(c.find("DAT_FILE: p3.dat     0     0\n"), std::string::npos);
}
