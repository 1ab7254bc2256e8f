// The format lists on the recording kit: the open commands with each
// entry chosen, the filter in the selector's request, Cancel, the last
// choice kept for the next opening, and the one routine of every dialog.
#include <gtest/gtest.h>

#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Step = LTCX_UI::Recording_Kit::Form_Step;

Step Pick(int form, int radio, int button = 1) {
    Step st;
    if (radio) st.edits.push_back({0, 200 + radio, "1"});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = form;
    st.message.value1 = button;
    return st;
}

TEST(Format_Dialogs, EachEntryOfTheThreeListsGivesItsNumberAndFilter) {
    Fixture f("format_lists");
    struct List {
        void (*routine)(Session&);
        int form;
        const std::vector<Format_Entry>& formats;
    };
    for (const List& l : {List{dialog_box_format, 3501, Data_Formats()}, List{dialog_box_format_raw_data, 3502, Raw_Formats()},
                          List{select_rietveld_format, 3503, Profile_Formats()}}) {
        for (std::size_t k = 0; k < l.formats.size(); ++k) {
            f.kit.form_steps.push_back(Pick(l.form, int(k) + 1));
            l.routine(f.s);
            EXPECT_EQ(f.s.st.format_number, l.formats[k].number);
            EXPECT_EQ(f.s.st.format_filter[1], l.formats[k].filter);
        }
        // Cancel: no format, the filter as it was.
        const std::string kept = f.s.st.format_filter[1];
        f.kit.form_steps.push_back(Pick(l.form, 1, 2));
        l.routine(f.s);
        EXPECT_EQ(f.s.st.format_number, 0);
        EXPECT_EQ(f.s.st.format_filter[1], kept);
    }
    EXPECT_EQ(f.s.st.last_raw_data_format, 58);
    EXPECT_TRUE(f.s.st.profile_kind[106 - 100]);
    EXPECT_FALSE(f.kit.script_ran_out);
}

TEST(Format_Dialogs, TheLastChoiceIsShownAtTheNextOpening) {
    Fixture f("format_last");
    f.s.st.last_data_format = 4;  // as the settings give it
    f.kit.form_steps.push_back(Pick(3501, 7));
    dialog_box_format(f.s);
    // The next opening: no edit, OK: the radio of format 7 is still set.
    f.kit.form_steps.push_back(Pick(3501, 0));
    dialog_box_format(f.s);
    EXPECT_EQ(f.s.st.format_number, 7);
    // A first opening selects the settings' format.
    Fixture g("format_first");
    g.s.st.last_rietveld_format = 104;
    g.kit.form_steps.push_back(Pick(3503, 0));
    select_rietveld_format(g.s);
    EXPECT_EQ(g.s.st.format_number, 104);
    EXPECT_EQ(g.s.st.format_filter[0], "104: Debvin GRA file");
    EXPECT_TRUE(g.s.st.dialog_ok);
}

TEST(Format_Dialogs, OpenCommandReadsTheChosenFileAndCancelChangesNothing) {
    Fixture f("format_open");
    const std::string file = f.Write("a.xy", "10 1\n11 2\n");
    f.Fake("dessin");
    f.Fake("display_file_infos");
    f.kit.form_steps.push_back(Pick(3501, 1));
    f.kit.file_choices.push_back({true, file});
    rw_control(f.s, 101);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    const auto selector = f.kit.Calls_Named("Select_Open_File");
    ASSERT_EQ(selector.size(), 1u);
    EXPECT_NE(selector[0].find("1. X,Y data + INSTRM=10|*.XY;*.DAT;*.BGR;*.EPF;*.XYN|"), std::string::npos) << selector[0];
    // The reading box: one left, the "process" one.
    EXPECT_EQ(f.kit.Calls_Named("Modeless_Load").size(), f.kit.Calls_Named("Modeless_Unload").size() + 1);
    // Cancel in the list: no selector, nothing loaded.
    f.kit.form_steps.push_back(Pick(3501, 2, 2));
    rw_control(f.s, 101);
    EXPECT_EQ(f.kit.Calls_Named("Select_Open_File").size(), 1u);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
}

TEST(Dialog_Box, BlankFieldsTakeTheirDefaultAndABadFieldChangesNothing) {
    Fixture f("dialog_box");
    Dialog_Table d;
    d.form = 3600;
    Dialog_Item a, b;
    a.kind = b.kind = Item_Kind::Edit;
    a.id = 11, a.label = "step";
    b.id = 12, b.label = "width";
    a.text = "1", b.text = "2";
    Dialog_Item ok;
    ok.kind = Item_Kind::OK, ok.id = 1;
    d.items = {a, b, ok};
    Step blank = Pick(3600, 0);
    blank.edits = {{0, 11, ""}, {0, 12, "abc"}};
    f.kit.form_steps.push_back(blank);
    ASSERT_EQ(dialog_box(f.s, d), 1);
    EXPECT_EQ(d.Find(11)->text, "0.0");
    double x = 5, y = 6;
    EXPECT_FALSE(Read_Dialog_Numbers(f.s, d, {11, 12}, {&x, &y}));
    EXPECT_EQ(x, 5);  // the first field read, yet nothing changed
    EXPECT_NE(f.Boxes().back().find("width"), std::string::npos);
    // Cancel keeps the records as the last OK left them.
    Step cancel = Pick(3600, 0, 2);
    cancel.edits = {{0, 11, "9"}};
    f.kit.form_steps.push_back(cancel);
    EXPECT_EQ(dialog_box(f.s, d), 2);
    EXPECT_EQ(d.Find(11)->text, "0.0");
    d.Find(12)->text = "3";
    EXPECT_TRUE(Read_Dialog_Numbers(f.s, d, {11, 12}, {&x, &y}));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 3);
}

}  // namespace
}  // namespace Spectrel
