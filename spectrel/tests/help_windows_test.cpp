// The guide passage and the document windows, the documents in the editor,
// the settings window, the environment variables and the dialog of the
// system applications with its Browse buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "spectrel/shell/shell.hpp"
#include "spectrel/tests/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Msg = LTCX_UI::Form_Message_Kind;
using Spectrel::Testing::Fixture;

// The windows opened, by the titles they were opened with.
std::vector<std::string> Opened(const Fixture& f) { return f.kit.Calls_Named("Open_Child_Window"); }

TEST(Help_Windows, TheGuidePassageFromItsHeadingToTheNext) {
    Fixture f("help_passage");
    fs::create_directories(f.dir / "docs");
    std::ofstream(f.dir / "docs" / "spectrel.ins")
        << "intro\n   6.9 Profile fitting   \n  line a\n  line b\n6.10 Reload\nafter\n";
    Spectrel::spectrel_ins_text(f.s, "6.9 Profile fitting", "6.10 Reload");
    const LTCX_UI::Window_Id w = f.s.menus.spectrel_guide_window;
    ASSERT_NE(w, LTCX_UI::No_Window);
    // The heading line is shown (its leading blanks kept), the end heading not.
    EXPECT_EQ(f.kit.Pane_Text(w), "   6.9 Profile fitting\n  line a\n  line b");
    ASSERT_EQ(Opened(f).size(), 1u);
    EXPECT_NE(Opened(f)[0].find("Spectrel.ins: " + (f.dir / "docs" / "spectrel.ins").string()), std::string::npos);
    // Through the routine table, a heading alone ends at "1.2  open ".
    std::ofstream(f.dir / "docs" / "spectrel.ins") << "the data files format:\n 1 X,Y\n1.2  open files\nnot\n";
    Spectrel::Call(f.s, "spectrel_ins_text", "the data files format:");
    EXPECT_EQ(f.kit.Pane_Text(f.s.menus.spectrel_guide_window), "the data files format:\n 1 X,Y");
    Spectrel::Call(f.s, "close_help_text_window");
    EXPECT_EQ(f.s.menus.spectrel_guide_window, LTCX_UI::No_Window);
    // No guide: the window is closed, no message.
    fs::remove(f.dir / "docs" / "spectrel.ins");
    Spectrel::spectrel_ins_text(f.s, "6.9", "6.10");
    EXPECT_EQ(f.s.menus.spectrel_guide_window, LTCX_UI::No_Window);
    EXPECT_TRUE(f.kit.Calls_Named("Show_Message_Box").empty());
}

TEST(Help_Windows, DocumentsUnderTheirFoldersOrAMissingFileBox) {
    Fixture f("help_documents");
    const fs::path suite = f.dir / "suite";
    fs::create_directories(suite / "docs");
    std::ofstream(suite / "docs" / "korvel.ins") << "Korvel guide\nline 2\n";
    // KORVEL is read at the call, its closing separator dropped.
    f.s.environment = [d = f.dir.string(), k = suite.string()](const std::string& name) {
        return name == "KORVEL" ? k + "/" : name == "SPECTREL" ? d : std::string();
    };
    Spectrel::korvel_ins_affichage(f.s);
    ASSERT_NE(f.s.menus.korvel_guide_window, LTCX_UI::No_Window);
    EXPECT_EQ(f.kit.Pane_Text(f.s.menus.korvel_guide_window), "Korvel guide\nline 2");
    EXPECT_NE(Opened(f).back().find("Korvel user's guide: " + (suite / "docs" / "korvel.ins").string()),
              std::string::npos);
    // Missing documents: the path and " does not exist", each its title.
    Spectrel::Call(f.s, "windic_ins_affichage");
    Spectrel::Call(f.s, "treor_ins_affichage");
    Spectrel::Call(f.s, "spectrel_ins");  // no message for the plotter's guide
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find((f.dir / "docs" / "ordaxel04.ins").string() + " does not exist"), std::string::npos);
    EXPECT_NE(boxes[0].find("Spectrel message:"), std::string::npos);
    EXPECT_NE(boxes[1].find("Spectrel message\""), std::string::npos) << boxes[1];
    // Without the suite's folder there is no news window and no box.
    f.s.environment = [](const std::string&) { return std::string(); };
    Spectrel::Call(f.s, "korvel_news");
    EXPECT_EQ(f.kit.Calls_Named("Show_Message_Box").size(), 2u);
}

TEST(Help_Windows, UsersGuidesInTheEditor) {
    Fixture f("help_editor");
    fs::create_directories(f.dir / "docs");
    std::ofstream(f.dir / "docs" / "treor.ins") << "x\n";
    f.s.run.editor_program = "true";
    Spectrel::Call(f.s, "edit_user_guide", "\"treor.ins\"");
    EXPECT_NE(f.s.st.last_command.find((f.dir / "docs" / "treor.ins").string()), std::string::npos);
    EXPECT_TRUE(f.kit.Calls_Named("Show_Message_Box").empty());
    Spectrel::Call(f.s, "edit_user_guide", "\"ito.ins\"");
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find((f.dir / "docs" / "ito.ins").string() + " does not exist"), std::string::npos);
}

TEST(Help_Windows, EditingAFileKindShowsItsGuideWhenHelpFilesAreOn) {
    Fixture f("help_edit_kinds");
    fs::create_directories(f.dir / "docs");
    std::ofstream(f.dir / "docs" / "spectrel.ins") << "1. x\n2. From a .PIK file\n pik lines\n3. Handling mode\n";
    std::ofstream(f.dir / "docs" / "treor.ins") << "treor guide\n";
    std::ofstream(f.dir / "a.pik") << "p\n";
    std::ofstream(f.dir / "a.inp") << "i\n";
    f.s.run.editor_program = "true";
    f.s.st.help_files_on = true;
    f.kit.file_choices.push_back({true, (f.dir / "a.pik").string()});
    Spectrel::edit_file(f.s, "*.pik");
    EXPECT_EQ(f.kit.Pane_Text(f.s.menus.spectrel_guide_window), "2. From a .PIK file\n pik lines");
    f.kit.file_choices.push_back({true, (f.dir / "a.inp").string()});
    Spectrel::edit_file(f.s, "*.inp");
    EXPECT_EQ(f.kit.Pane_Text(f.s.menus.treor_guide_window), "treor guide");
    // With help files off no guide opens.
    f.s.st.help_files_on = false;
    const std::size_t opened = Opened(f).size();
    f.kit.file_choices.push_back({true, (f.dir / "a.inp").string()});
    Spectrel::edit_file(f.s, "*.inp");
    EXPECT_EQ(Opened(f).size(), opened);
}

TEST(Help_Windows, TheSettingsWindowAndTheEnvironment) {
    Fixture f("help_settings");
    f.s.st.settings_file = (f.dir / "spectrel.set").string();
    f.kit.box_answers = {LTCX_UI::Answer::Ok};
    Spectrel::spectrel_set(f.s);
    ASSERT_EQ(f.kit.Calls_Named("Show_Message_Box").size(), 1u);
    const std::string shown = f.kit.Pane_Text(f.s.menus.settings_window);
    EXPECT_NE(shown.find(" Max_Patterns =     15! max. number of patterns"), std::string::npos) << shown;
    EXPECT_NE(shown.find("! Sigma arrays: N"), std::string::npos);
    std::ofstream(f.s.st.settings_file) << "[OPTIONS]\nkvc_history = Y\n";
    Spectrel::spectrel_set(f.s);
    EXPECT_EQ(f.kit.Pane_Text(f.s.menus.settings_window), "[OPTIONS]\nkvc_history = Y");
    EXPECT_NE(Opened(f).back().find("Spectrel.set: " + f.s.st.settings_file), std::string::npos);

    // SPECTREL unset, KORVEL with a closing separator: the reading of the
    // command takes no fallback.
    f.s.environment = [](const std::string& name) { return name == "KORVEL" ? std::string("/opt/korvel/") : ""; };
    Spectrel::get_environment_variables(f.s);
    EXPECT_TRUE(f.s.st.spectrel_directory.empty());
    EXPECT_FALSE(f.s.st.spectrel_env_defined);
    EXPECT_EQ(f.s.st.korvel_directory, "/opt/korvel");
    EXPECT_TRUE(f.s.st.korvel_env_defined);
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    EXPECT_NE(boxes.back().find(" SPECTREL:  not defined"), std::string::npos);
    EXPECT_NE(boxes.back().find(" KORVEL:   /opt/korvel"), std::string::npos);
    EXPECT_NE(boxes.back().find("Spectrel message: Environment variables:"), std::string::npos);
}

TEST(Help_Windows, SystemApplicationsBrowseOkAndCancel) {
    Fixture f("help_applications");
    auto& st = f.s.st;
    st.viewer_paths[2] = "\"/opt/pdf viewer\"";
    f.s.run.editor_program = "vi";
    const int form = 3943;
    // Browse on the PDF row (button 303), then an emptied browser field and OK.
    f.kit.file_choices.push_back({true, "/usr/bin/okular  "});
    f.kit.form_steps.push_back({{}, {Msg::Push_Button, form, 303, 0}});
    f.kit.form_steps.push_back({{{form, 201, ""}}, {Msg::Push_Button, form, 1, 0}});
    Spectrel::define_system_applications(f.s);
    EXPECT_TRUE(st.dialog_ok);
    EXPECT_EQ(st.viewer_paths[2], "/usr/bin/okular");
    EXPECT_TRUE(st.viewer_paths[0].empty());
    EXPECT_EQ(f.s.run.editor_program, "vi");
    // The selector starts on the stored path without its quotes.
    const auto selectors = f.kit.Calls_Named("Select_Open_File");
    ASSERT_EQ(selectors.size(), 1u);
    EXPECT_NE(selectors[0].find("Select PDF reader"), std::string::npos);
    EXPECT_NE(selectors[0].find(", \"/opt/pdf viewer\", "), std::string::npos) << selectors[0];
    // Browse (PostScript row), then Cancel: the old path stays.
    f.kit.file_choices.push_back({true, "/usr/bin/gv"});
    f.kit.form_steps.push_back({{}, {Msg::Push_Button, form, 302, 0}});
    f.kit.form_steps.push_back({{}, {Msg::Push_Button, form, 2, 0}});
    Spectrel::define_system_applications(f.s);
    EXPECT_FALSE(st.dialog_ok);
    EXPECT_EQ(st.viewer_paths[1], "");
    EXPECT_EQ(st.viewer_paths[2], "/usr/bin/okular");
}

}  // namespace
