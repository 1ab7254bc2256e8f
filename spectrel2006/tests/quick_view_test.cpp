// The quick-view window on the recording kit: a folder of three profile
// files and a broken one stepped through, the temperature texts, the
// hand-over to the main window and the zoom.
#include "spectrel2006/analysis/quick_view.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Message;
using LTCX_UI::Message_Type;

// Each test begins with the program started on default preferences and a folder holding three
// copies of one readable profile, a damaged .prf and a text file. The quick-view window is still
// closed at that point, so a test opens it itself. The blank in the folder's name makes each path
// carry one.
class Quick_View : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        folder_ = root_ / "prf files";
        fs::create_directories(folder_);
        for (const char* f : {"a.prf", "b.prf", "c.prf"})
            fs::copy_file(fs::path(KORVEL_TEST_DATA) / "fixed_column.prf", folder_ / f);
        Write(folder_ / "broken.prf", "not a profile\n");
        Write(folder_ / "notes.txt", "x\n");
    }
    LTCX_UI::Window_Id Win() const { return s->config.QuickView_Win; }
    void QV(int command) { Send(Message{Message_Type::Menu_Command, Win(), command}); }
    std::string Part(int k) { return kit.Child_Status_Text(Win(), k); }
    bool On(int id) { return kit.Child_Button_Enabled(Win(), id); }
    // The folder choice has to be queued before command 40127 is sent, because the command takes
    // its answer while it runs. A failed ASSERT here leaves only this helper; the calling test
    // goes on.
    void Open_And_Scan() {
        Command(40030);
        ASSERT_TRUE(s->plot.QuickView_Open);
        kit.folder_choices.push_back({true, folder_.string()});
        QV(40127);
    }
    fs::path folder_;
};

TEST_F(Quick_View, AFolderIsSteppedThroughAndTheBrokenFileListed) {
    Command(40030);
    ASSERT_NE(kit.Child_Toolbar(Win()), nullptr);
    EXPECT_EQ(kit.Child_Toolbar(Win())->id, 30105);
    EXPECT_FALSE(kit.Menu_Enabled(40030));
    // With no folder scanned there is nothing to step through or hand over, so step back (40103),
    // step forward (40131) and hand-over (40126) are off and only the choice of a folder (40127)
    // is on.
    for (int id : {40103, 40131, 40126}) EXPECT_FALSE(On(id)) << id;
    EXPECT_TRUE(On(40127));
    EXPECT_FALSE(kit.Calls_Named("Text").empty());  // "Select the directory to view"

    kit.folder_choices.push_back({true, folder_.string()});
    QV(40127);
    // Four files have the extension .prf, but the broken one is not counted; it is named in the
    // box instead, and the readable ones are not.
    ASSERT_EQ(s->qv.QV_Count, 3);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("Unkown format files:"), std::string::npos) << Boxes().back();
    EXPECT_NE(Boxes().back().find("broken.prf"), std::string::npos);
    EXPECT_EQ(Boxes().back().find("a.prf"), std::string::npos);
    EXPECT_TRUE(Box_Shown("Attention"));
    EXPECT_EQ(kit.Forms_Loaded(), std::vector<int>{});  // the progress dialog is gone
    // The recorded load shows that the progress dialog was up, which the empty list of loaded
    // forms alone would not tell.
    EXPECT_FALSE(kit.Calls_Named("Form_Load").empty());
    EXPECT_EQ(Part(2), "( 001 / 003 )");
    EXPECT_NE(Part(1).find("a.prf"), std::string::npos);
    // The Celsius text matches 0 K, 0 - 273.15 = -273.15, while the kelvin text is dashes.
    EXPECT_NE(Part(1).find("K --  -273.15 C"), std::string::npos) << Part(1);
    // The step buttons follow the position: at 1 of 3 there is no way back, at 2 both are on, at 3
    // there is no way forward.
    EXPECT_FALSE(On(40103));
    EXPECT_TRUE(On(40131));
    EXPECT_TRUE(On(40126));
    QV(40131);
    EXPECT_EQ(Part(2), "( 002 / 003 )");
    EXPECT_TRUE(On(40103));
    QV(40131);
    EXPECT_EQ(Part(2), "( 003 / 003 )");
    EXPECT_NE(Part(1).find("c.prf"), std::string::npos);
    EXPECT_FALSE(On(40131));
    QV(40103);
    EXPECT_EQ(Part(2), "( 002 / 003 )");
    EXPECT_TRUE(On(40131));
    QV(40114);
    EXPECT_FALSE(s->plot.QuickView_Open);
    EXPECT_TRUE(kit.Menu_Enabled(40030));
}

TEST_F(Quick_View, OneReadableFileLeavesBothStepsOffAndAnEmptyFolderIsSaid) {
    // One readable file is first and last at once, so neither step has a target. The broken file
    // stays in the folder and does not count as a second.
    fs::remove(folder_ / "b.prf");
    fs::remove(folder_ / "c.prf");
    Open_And_Scan();
    EXPECT_EQ(Part(2), "( 001 / 001 )");
    EXPECT_FALSE(On(40103));
    EXPECT_FALSE(On(40131));
    kit.folder_choices.push_back({true, (root_ / "data").string()});
    QV(40127);
    EXPECT_TRUE(Box_Shown("No PRF/QTF file in the selected directory"));
}

TEST_F(Quick_View, SetToMainRefusedInAContourModeAppendedIntoAnEmptyWindowAskedOverAProfileFile) {
    Open_And_Scan();
    s->plot.Plot_Mode = "graph2dcontour";
    // The scan has already put up a box for broken.prf; clearing the record leaves only what the
    // hand-over shows.
    kit.calls.clear();
    QV(40126);
    EXPECT_TRUE(Box_Shown("Unable to add profile to main"));
    EXPECT_TRUE(Box_Shown("window in mode 2D contour, 3D, 3D Surf"));
    EXPECT_TRUE(Box_Shown("Warning"));
    EXPECT_EQ(s->store.nperfiles, 0);
    // With the plot mode back at "none" and the store empty, the same command appends without a
    // question. Profiles in the store are numbered from 1.
    s->plot.Plot_Mode = "none";
    QV(40126);
    ASSERT_EQ(s->store.nperfiles, 1);
    EXPECT_TRUE(s->store.PRF_Loaded);
    EXPECT_EQ(s->store.Data(1).npts, s->qv.QV_Data.npts);
    // A second hand-over asks before the profile file is replaced.
    QV(40131);
    kit.box_answers.push_back(LTCX_UI::Answer::No);
    QV(40126);
    EXPECT_TRUE(Box_Shown("Do you want overwrite this profile?"));
    EXPECT_EQ(s->store.nperfiles, 1);
    EXPECT_EQ(s->store.Info(1).file_name, "a.prf");
    // Yes replaces the profile: the name at number 1 changes from a.prf to b.prf.
    kit.box_answers.push_back(LTCX_UI::Answer::Yes);
    QV(40126);
    EXPECT_EQ(s->store.Info(1).file_name, "b.prf");
}

TEST_F(Quick_View, ADragZoomsANarrowDragKeepsTheViewARightClickReturns) {
    Open_And_Scan();
    // A copy, since the zoom below changes QV_View and the right click is checked against the
    // limits from before it.
    const Limits full = s->qv.QV_View;
    auto mouse = [&](Message_Type t, LTCX_UI::Mouse_Button b, double x, double y) {
        Message m{t, Win()};
        m.button = b;
        m.x = x, m.y = y;
        Send(m);
    };
    using B = LTCX_UI::Mouse_Button;
    mouse(Message_Type::Mouse_Down, B::Left, 0.3, 0.3);
    mouse(Message_Type::Mouse_Move, B::None, 0.6, 0.7);
    EXPECT_EQ(Part(3).rfind("X= ", 0), 0u);
    mouse(Message_Type::Mouse_Up, B::Left, 0.6, 0.7);
    const Limits zoom = s->qv.QV_View;
    EXPECT_GT(zoom.xmin, full.xmin);
    EXPECT_LT(zoom.xmax, full.xmax);
    EXPECT_LT(zoom.ymin, zoom.ymax);
    // A drag narrower than 0.02 in x redraws the same view.
    mouse(Message_Type::Mouse_Down, B::Left, 0.5, 0.3);
    mouse(Message_Type::Mouse_Up, B::Left, 0.5, 0.7);
    EXPECT_DOUBLE_EQ(s->qv.QV_View.xmin, zoom.xmin);
    EXPECT_DOUBLE_EQ(s->qv.QV_View.xmax, zoom.xmax);
    mouse(Message_Type::Mouse_Down, B::Right, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(s->qv.QV_View.xmin, full.xmin);
    EXPECT_DOUBLE_EQ(s->qv.QV_View.ymax, full.ymax);
    mouse(Message_Type::Mouse_Move, B::None, 0.01, 0.01);  // outside the plot
    EXPECT_EQ(Part(3), "");
}

}  // namespace
}  // namespace Spectrel2006::Testing
