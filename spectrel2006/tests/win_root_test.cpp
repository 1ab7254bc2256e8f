/*
 * Drives the main window's handler as a user would, with menu commands, mouse moves, expose,
 * resize and child-window messages, and reads the effect from the shared state s and from what the
 * recording kit wrote down. Each test writes the default preferences before Start; those that need
 * a plot then add slots and mostly remake it before the command. The kit's call list grows with
 * each call, so it is cleared right before a step whose calls or message boxes are checked.
 */
#include "spectrel2006/tests/fixture.hpp"

namespace {

using namespace Spectrel2006;
using Testing::Spectrel_Test;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;

TEST_F(Spectrel_Test, EveryCommandOfTheMenuAndToolbarsHasAnEntry) {
    Write_Default_Preferences();
    Start();
    // No command may start a real program of this machine: each outside
    // program is one that does not exist, and its refusal is the work.
    Config& c = s->config;
    for (std::string* p : {&c.Text_Editor, &c.Web_Browser, &c.PDF_Reader, &c.File_Manager, &c.Terminal,
                           &c.Console_Prefix, &c.Korvel_Exe, &c.Tabrell_Exe, &c.Vistaro_Exe, &c.GValdris_Exe,
                           &c.GIrvenna_Exe, &c.Jorren_Exe, &c.Dicvol_Exe, &c.Vectrix_Exe, &c.Treor_Exe,
                           &c.Numfetch_Exe, &c.Ito_Exe, &c.Pairwell_Exe})
        *p = "no_such_program_for_the_tests";
    s->prefs.Use_Internal_Editor = false;
    const std::vector<int> ids = Command_Ids();
    // Guards the loop below: with an empty or badly shortened list it would pass without having
    // tried much.
    EXPECT_GT(ids.size(), 130u);
    for (int id : ids) {
        // Exit ends the run; 40215 is a check mark only; four buttons have
        // no work of their own.
        if (id == 40005 || id == 40215 || id == 40140 || id == 40112 || id == 40143 || id == 40153) continue;
        EXPECT_GE(id, 40002);
        EXPECT_LE(id, 40227);
        // Each command starts from two loaded profiles in "multi".
        Close_All_Profiles(kit, *s);
        // The order matters: closing and leaving the mode first wipes what the previous command
        // left behind (a view, a calculation mode, a MoveMode), so the two new slots and the
        // remake give each command the same start. The calls are cleared only after this, or the
        // set-up would count as the command's work.
        Set_Mode_None(kit, *s);
        Add_Slot();
        Add_Slot();
        Plot_ReMake(kit, *s);
        kit.calls.clear();
        EXPECT_TRUE(Run_Command(kit, *s, id)) << id;
        EXPECT_FALSE(s->Exit_Requested) << id;
        // What it did: its own work, never a routine that is not built.
        const bool built = std::any_of(kit.calls.begin(), kit.calls.end(), [](const std::string& c) {
            return c.rfind("Show_Message_Box", 0) != 0;
        });
        // Two profiles of a plain load cannot be normalised, nor fitted
        // without a background line, nor give lists of nothing picked:
        // their refusals are their work.
        const bool list = id == 40010 || id == 40098 || id == 40160 || id == 40177 || id == 40191;
        EXPECT_FALSE(Box_Shown("Not yet built")) << id;
        EXPECT_TRUE(built || (id == 40026 && Box_Shown("Normalization impossible")) ||
                    (id == 40150 && Box_Shown("ERROR: The background line is not yet selected!")) ||
                    (list && Box_Shown("No peaks has been selected")) ||
                    (id == 40002 && Box_Shown("No background points has been selected")) ||
                    // Two profiles of no x-space make no grid of the series: the views refuse.
                    ((id == 40022 || id == 40031 || id == 40125 || id == 40227) && Box_Shown("ERROR: ")) ||
                    Box_Shown("could not be started"))
            << id;
    }
    // The buttons skipped above must still be known to the table, which is what the true result
    // says. The ids next to either end of the range, 40001 and 40228, are not.
    for (int id : {40140, 40112, 40143, 40153}) EXPECT_TRUE(Run_Command(kit, *s, id));
    EXPECT_FALSE(Run_Command(kit, *s, 40001));
    EXPECT_FALSE(Run_Command(kit, *s, 40228));
    // Commands outside the range are ignored by the handler.
    kit.calls.clear();
    Command(50000);
    EXPECT_TRUE(kit.calls.empty());
}

TEST_F(Spectrel_Test, NavigationMovesTheLimits) {
    Write_Default_Preferences();
    Start();
    Add_Slot("2theta", "DATA", 11, 10, 1);  // 10..20
    Add_Slot("2theta", "DATA", 11, 10, 1);
    Plot_ReMake(kit, *s);
    // A reference to the live limits: assigning to l sets the view that the next command starts
    // from, and reading l sees what that command did.
    Limits& l = s->plot.Plot_Limits;
    l = {12, 16, 0, 10};
    Command(40109);  // right
    // A step sideways is a tenth of the width: 12 to 16 is 4 wide, so xmin moves by 0.4.
    EXPECT_DOUBLE_EQ(l.xmin, 12.4);
    Command(40106);  // left again
    EXPECT_NEAR(l.xmin, 12, 1e-12);
    EXPECT_NEAR(l.xmax, 16, 1e-12);
    Command(40118);  // go up
    // The vertical step is a twentieth of the height: 10 high gives 0.5.
    EXPECT_DOUBLE_EQ(l.ymin, -0.5);
    Command(40119);
    EXPECT_NEAR(l.ymin, 0, 1e-12);
    // Each side moves by a twentieth of the current width. The first command adds 0.2 on both
    // sides of 12 to 16; the second takes 4.4 / 20 = 0.22 off the widened view. The two are
    // therefore not exact inverses, and the limits do not come back to 12 and 16.
    Command(40136);  // contract: 11.8 .. 16.2
    Command(40137);  // expand with the widened width: 12.02 .. 15.98
    EXPECT_NEAR(l.xmin, 12.02, 1e-12);
    EXPECT_NEAR(l.xmax, 15.98, 1e-12);
    l = {0, 30, 0, 10};
    Command(40116);  // right end: the width kept, below the data's start
    EXPECT_DOUBLE_EQ(l.xmax, 20);
    EXPECT_DOUBLE_EQ(l.xmin, -10);
    // The opposite end: xmin goes to the start of the data at 10 and the width of 30 is kept, so
    // xmax lands at 40, past the last point at 20.
    Command(40133);
    EXPECT_DOUBLE_EQ(l.xmin, 10);
    EXPECT_DOUBLE_EQ(l.xmax, 40);
}

TEST_F(Spectrel_Test, ViewCommandsOutsideTheirModesAreReported) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Add_Slot();
    Plot_ReMake(kit, *s);
    // The 3D view has no horizontal or vertical shift and no focus, so each of these commands must
    // answer with its own text and leave the program running.
    Set_Mode_Graph3D(kit, *s);
    struct Case {
        int id;
        const char* text;
    };
    for (const Case& c : {Case{40106, "/Fault: /spxg_win_root/ihand_winroot/035 Op. not permitted"},
                          Case{40118, "/Fault: /spxg_win_root/ihand_winroot/035 Op. not permited"},
                          Case{40021, "Fault: spxg_win_root/ihand_win_root/017 focus no permited"}}) {
        kit.calls.clear();
        Command(c.id);
        EXPECT_TRUE(Box_Shown(c.text)) << c.id;
        EXPECT_FALSE(s->Exit_Requested);
    }
}

TEST_F(Spectrel_Test, MouseGoesByModeAndMoveMode) {
    Write_Default_Preferences();
    Start();
    const Message move{Message_Type::Mouse_Move, LTCX_UI::Main_Window, 0, LTCX_UI::Mouse_Button::None, 5, 5};
    kit.calls.clear();
    Send(move);  // "none": ignored
    EXPECT_TRUE(kit.calls.empty());
    Add_Slot();
    Add_Slot();
    Plot_ReMake(kit, *s);
    struct Case {
        int move_mode;
        // Serves only as a label when one of the later cases fails; the checks themselves go by
        // move_mode.
        const char* behaviour;
    };
    for (const Case& c : {Case{0, "MouseMovement_Cursor"}, Case{1, "MouseMovement_DragPlot"},
                          Case{2, "MouseMovement_SelExclReg"}, Case{3, "MouseMovement_OffsetAlign"},
                          Case{4, "MouseMovement_ScalingY"}, Case{5, "MouseMovement_ScalingX"}}) {
        s->plot.MoveMode = c.move_mode;
        kit.calls.clear();
        Send(move);
        if (c.move_mode == 0)  // built: the cursor read-out
            EXPECT_FALSE(kit.Calls_Named("Set_Status_Text").empty());
        else if (c.move_mode <= 2)  // built: the drag and the band
            EXPECT_FALSE(Box_Shown("Not yet built")) << c.move_mode;
        else  // built: the gestures' read-out (the point lies outside the view)
            EXPECT_FALSE(kit.Calls_Named("Set_Status_Text").empty()) << c.behaviour;
    }
    // 9 is outside the modes 0 to 5 tried above. The handler has to report it and also put
    // MoveMode back to 0, or the same box would come up again with each further mouse move.
    s->plot.MoveMode = 9;
    kit.calls.clear();
    Send(move);
    EXPECT_TRUE(Box_Shown("Fault: /spxg_win_root/Ihand_WinRoot/17 Unknown MoveMode"));
    EXPECT_EQ(s->plot.MoveMode, 0);  // repaired, and the program goes on
    EXPECT_FALSE(s->Exit_Requested);

    // A .prf slot that points nowhere is found again.
    s->store.Info(2).profile_kind = "PRF";
    s->store.PRF_Loaded = true;
    s->store.ProfilePRFactive = 0;
    kit.calls.clear();
    Send(move);
    EXPECT_TRUE(Box_Shown("Fault: /spxg_win_root/ ProfilePRFactive=0"));
    EXPECT_EQ(s->store.ProfilePRFactive, 2);

    Set_Calculation_Mode(kit, *s, 0);
    s->plot.MoveMode = 1;  // set by hand: the calculation mode ignores it
    kit.calls.clear();
    Send(move);
    EXPECT_FALSE(kit.Calls_Named("Set_Status_Text").empty());  // the cursor read-out
    Set_Mode_Graph2DContour(kit, *s);
    kit.calls.clear();
    Send(move);
    EXPECT_FALSE(kit.Calls_Named("Set_Status_Text").empty());  // the contour read-out
}

TEST_F(Spectrel_Test, ExposeCopiesTheImageResizeRedraws) {
    Write_Default_Preferences();
    Start();
    kit.calls.clear();
    // Uncovering the window needs no new drawing, only one copy of the image already held. A
    // resize does need one, since the old image has the wrong size.
    Send({Message_Type::Expose, LTCX_UI::Main_Window});
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size(), 1u);
    EXPECT_TRUE(kit.Calls_Named("Create_Image").empty());
    kit.calls.clear();
    Send({Message_Type::Resize, LTCX_UI::Main_Window, 0, LTCX_UI::Mouse_Button::None, 0, 0, 640, 480});
    EXPECT_EQ(kit.Calls_Named("Create_Image").size(), 1u);  // the empty window drawn again
}

TEST_F(Spectrel_Test, DragPairAndSelectingExcludedRegions) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Plot_ReMake(kit, *s);
    // 40105 starts dragging and 40113 ends it. Of the two menu entries just one is enabled at a
    // time, so they must be switched together with MoveMode and the cursor.
    Command(40105);
    EXPECT_EQ(s->plot.MoveMode, 1);
    EXPECT_EQ(kit.Cursor(), LTCX_UI::Cursor_Shape::Move);
    EXPECT_FALSE(kit.Menu_Enabled(40105));
    EXPECT_TRUE(kit.Menu_Enabled(40113));
    Command(40113);
    EXPECT_EQ(s->plot.MoveMode, 0);
    EXPECT_EQ(kit.Cursor(), LTCX_UI::Cursor_Shape::Arrow);
    EXPECT_TRUE(kit.Menu_Enabled(40105));
    EXPECT_FALSE(kit.Menu_Enabled(40113));
    Command(40110);
    EXPECT_EQ(s->plot.MoveMode, 2);
    EXPECT_FALSE(kit.Menu_Enabled(40110));
}

TEST_F(Spectrel_Test, CopyProfileCopiesSlotOneToTheEnd) {
    Write_Default_Preferences();
    Start();
    // The slots get 4, 5 and 6 points, so that an npts of 4 in the copy proves it was taken from
    // slot 1.
    for (int i = 0; i < 3; ++i) Add_Slot("2theta", "DATA", 4 + i);
    // The trailing blanks are there on purpose: the copy's title must come out trimmed, as "Copy
    // of first.dat".
    s->store.Info(1).file_name = "first.dat   ";
    Command(40102);
    ASSERT_EQ(s->store.nperfiles, 4);
    EXPECT_EQ(s->store.Data(4).title, "Copy of first.dat");
    EXPECT_EQ(s->store.Info(4).file_name, "<copy>");
    EXPECT_EQ(s->store.Info(4).profile_kind, "COPY");
    EXPECT_EQ(s->store.Data(4).npts, 4);
    EXPECT_EQ(s->store.Data(4).x, s->store.Data(1).x);
    // A full store is not overrun.
    s->store.nperfiles = Max_Profiles;
    kit.calls.clear();
    Command(40102);
    EXPECT_EQ(s->store.nperfiles, Max_Profiles);
    EXPECT_TRUE(Box_Shown("The maximum number of profiles has been attained!"));
}

TEST_F(Spectrel_Test, XSpaceCommandsWithMixedProfiles) {
    Write_Default_Preferences();
    Start();
    Add_Slot("2theta");
    Add_Slot("TOF");
    Plot_ReMake(kit, *s);
    ASSERT_TRUE(s->plot.Mixed_Scat_Var);
    kit.calls.clear();
    Command(40042);
    EXPECT_TRUE(Box_Shown("Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of "
                          "origin."));
    // One box only: the refusal ends the command, with no second report from the conversion behind
    // it.
    EXPECT_EQ(Boxes().size(), 1u);
    kit.calls.clear();
    Command(40017);  // d-space is tried anyway: the mixed x-space is no x-space to convert from
    // The expected text is built from the XSpace in force, so the test does not depend on what the
    // mixed x-space is called.
    EXPECT_TRUE(Box_Shown("Spectrel in unknown xspace : " + s->plot.XSpace)) << s->plot.XSpace;
}

TEST_F(Spectrel_Test, FileSelectorCancelStillRemakes) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    kit.calls.clear();
    // No file choice has been queued, so the selector comes back cancelled. Plot_ReMake was not
    // called by the test either, which makes "single" below the work of this command.
    Command(40016);
    const auto sel = kit.Calls_Named("Select_Open_File");
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_NE(sel[0].find("\"Select PRF files to open\", \"Input PRF File (*.prf)|*.prf;*.qtf|\""),
              std::string::npos);
    EXPECT_FALSE(Box_Shown("Open_Prf_File"));
    EXPECT_EQ(s->plot.Plot_Mode, "single");  // remade
    // The queued choice names a file that does not exist; the reader's own error is enough to show
    // that the command got as far as opening it.
    kit.file_choices.push_back({true, "/d/a.tz1"});
    kit.calls.clear();
    Command(40157);
    EXPECT_TRUE(Box_Shown("ERROR 00: File not found"));  // the raw-file reader is reached
}

TEST_F(Spectrel_Test, SpectralLinesAndTheTargetMark) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Command(40220);
    EXPECT_TRUE(s->plot.Lines_Mode);
    EXPECT_TRUE(kit.Menu_Check(40215));
    EXPECT_TRUE(kit.Menu_Enabled(40216));
    EXPECT_FALSE(kit.Menu_Enabled(40220));
    // at(0) throws when no form was loaded, so a missing dialog fails the test instead of reading
    // past the end of the list.
    EXPECT_EQ(kit.Calls_Named("Form_Load").at(0), "Form_Load(191, \"Wavelengths for Spectral Lines\")");  // no wavelength yet
    Command(40217);
    EXPECT_EQ(s->plot.Line_Ka2, 1);
    EXPECT_TRUE(kit.Menu_Check(40217));
    Command(40217);
    EXPECT_EQ(s->plot.Line_Ka2, 0);
    // Left switched on, unlike 40217 above, so that 40221 has a line to clear: it must reset
    // Line_Kb and its check mark as well as the mode.
    Command(40218);
    Command(40221);
    EXPECT_EQ(s->plot.Line_Kb, 0);
    EXPECT_FALSE(kit.Menu_Check(40218) || kit.Menu_Check(40215));
    EXPECT_FALSE(kit.Menu_Enabled(40216));
    Command(40111);
    EXPECT_TRUE(kit.Menu_Check(40111));
    Command(40111);
    EXPECT_FALSE(kit.Menu_Check(40111));
}

TEST_F(Spectrel_Test, ResetEmptiesEverything) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Add_Slot();
    Plot_ReMake(kit, *s);
    // Any value but 30 would do: the reset must bring the fit settings back too, not just empty
    // the store.
    s->fit.Fit_Cycles = 5;
    Command(40019);
    EXPECT_EQ(s->store.nperfiles, 0);
    EXPECT_EQ(s->plot.Plot_Mode, "none");
    EXPECT_EQ(s->fit.Fit_Cycles, 30);
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
}

TEST_F(Spectrel_Test, ClipboardAndEditorWindows) {
    Write_Default_Preferences();
    Start();
    s->plot.Clipboard_Open = true;
    LTCX_UI::Dialog_Template t;
    t.id = 128;
    t.controls = {{1264, LTCX_UI::Control_Kind::Text_Box, ""}};
    s->plot.Clipboard_Win = kit.Modeless_Load(t, 200, 100);
    // Kept apart from the state, so that the window can still be asked for after the handler has
    // closed it.
    const LTCX_UI::Window_Id Clipboard_Win = s->plot.Clipboard_Win;
    kit.Modeless_Put_String(Clipboard_Win, 1264, "old lines\r\n");
    // These messages have the same type as those of the main menu; the window id tells the handler
    // whose they are. 1266 empties the text box but leaves the window open, and 1267 unloads it
    // and clears the flag.
    Send({Message_Type::Menu_Command, Clipboard_Win, 1266});  // Clear
    EXPECT_TRUE(s->plot.Clipboard_Open);
    EXPECT_EQ(kit.Modeless_Text(Clipboard_Win, 1264), "");
    Send({Message_Type::Menu_Command, Clipboard_Win, 1267});  // Close
    EXPECT_FALSE(s->plot.Clipboard_Open);
    EXPECT_FALSE(kit.Modeless_Loaded(Clipboard_Win));
    s->plot.Clipboard_Open = true;
    s->plot.Clipboard_Win = kit.Modeless_Load(t, 200, 100);
    // The close box of the clipboard must do the same as its Close button. It ends that window
    // alone, so Exit_Requested has to stay false.
    Send({Message_Type::Close_Request, s->plot.Clipboard_Win});
    EXPECT_FALSE(s->plot.Clipboard_Open);
    EXPECT_FALSE(kit.Modeless_Loaded(s->plot.Clipboard_Win));
    EXPECT_FALSE(s->Exit_Requested);

    s->config.Editor_Win = kit.Open_Child_Window({"Editor"});
    kit.calls.clear();
    // Command 5 must leave the editor window open, and only command 2 closes it. Without the first
    // check, a handler that closed on any command would pass.
    Send({Message_Type::Menu_Command, s->config.Editor_Win, 5});
    EXPECT_TRUE(kit.Calls_Named("Close_Child_Window").empty());
    Send({Message_Type::Menu_Command, s->config.Editor_Win, 2});
    EXPECT_EQ(kit.Calls_Named("Close_Child_Window").size(), 1u);
}

}  // namespace
