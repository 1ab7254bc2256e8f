// Every form that Spectrel-2006's menus open, met as a user meets them
// (the commands run on a recording kit with a profile loaded, each form
// closed by Esc as it opens), then put on the Qt kit offscreen: its texts
// and group titles whole at two font sizes, Tab and Shift+Tab reaching
// every control and leaving every grid, Enter its default button, Esc its
// Cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "math/tests/process_scratch.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "ui/qt/forms_met.hpp"
#include "ui/qt/shared_kit.hpp"

namespace Spectrel2006 {
namespace {

namespace fs = std::filesystem;

// The commands of the menus but those that start another program, open
// the help or end the program.
void Commands_Of(const LTCX_UI::Menu& menu, std::vector<int>& ids) {
    static const std::set<std::string> left_out = {"&Ext. Applications", "&Help"};
    for (const LTCX_UI::Menu_Item& item : menu) {
        if (left_out.count(item.text)) continue;
        if (!item.items.empty()) Commands_Of(item.items, ids);
        else if (item.id != 0 && item.id != 40005) ids.push_back(item.id);
    }
}

TEST(QtForms, EveryFormOfTheMenusHoldsOnTheScreen) {
    const fs::path root = LTCX_Testing::Scratch_Path("spectrel2006_qt_forms");
    fs::remove_all(root);
    for (const char* d : {"home/.kvs", "suite", "start"}) fs::create_directories(root / d);
    const fs::path was = fs::current_path();
    fs::current_path(root / "start");
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "fixed_column.prf", root / "start" / "job.prf");

    LTCX_UI::Forms_Met_Kit rec;
    S_State s;
    s.env.home = (root / "home").string();
    s.env.korvel = (root / "suite").string();
    s.env.system = "linux";
    ASSERT_EQ(Testing::Write_Default_Preferences_For(s.env), "");  // ---- the start shows no box
    const std::vector<std::string> args{"job.prf"};
    ASSERT_TRUE(Start_Spectrel2006(rec, args, s));
    std::vector<int> ids;
    Commands_Of(Main_Menu(), ids);
    for (const int id : ids) {
        rec.waits_left = 200;
        s.Msg = LTCX_UI::Message{LTCX_UI::Message_Type::Menu_Command, LTCX_UI::Main_Window, id};
        try {
            Dispatch_Message(rec, s);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "command " << id << ": " << e.what();
        }
    }
    fs::current_path(was);
    EXPECT_GE(rec.met.size(), 10u);  // the forms of the menus, not a few

    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    for (const LTCX_UI::Forms_Met_Kit::Met& m : rec.met)
        EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, m.form, m.pages), "") << m.form.id << " " << m.form.caption;
    fs::remove_all(root);
}

}  // namespace
}  // namespace Spectrel2006
