// The recording kit's clipboard, pop-up list, coloured pane lines, marked
// lines and the rubber band of a drag.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

// A move carries no button, while any other type gets the left one; x and y are in graphics units
// of the window, not pixels.
Message Mouse(Message_Type t, Window_Id w, double x, double y) {
    Message m;
    m.type = t, m.window = w, m.button = t == Message_Type::Mouse_Move ? Mouse_Button::None : Mouse_Button::Left;
    m.x = x, m.y = y;
    return m;
}

TEST(Text_Marks, ColouredLinesMarkedLinesAndTheClipboard) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}, 1000, 500});
    const Window_Id w = kit.Open_Child_Window({"Filenames", 300, 200});
    kit.Open_Text_Pane(w);
    // A line colour holds for the lines appended after it and leaves earlier ones alone: the first
    // line stays red after the change to black, and the third is black without a call of its own.
    kit.Set_Line_Colour(w, {255, 0, 0});
    kit.Append_Line(w, "     1. a.dat");
    kit.Set_Line_Colour(w, {0, 0, 0});
    kit.Append_Line(w, "     2. b.dat");
    kit.Append_Line(w, "     3. c.dat");
    const std::vector<Colour> colours = kit.Line_Colours(w);
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], (Colour{255, 0, 0}));
    EXPECT_EQ(colours[1], (Colour{0, 0, 0}));
    EXPECT_EQ(colours[2], (Colour{0, 0, 0}));

    // A marking is told only to a pane that asked for it.
    Message marked{Message_Type::Mouse_Up, w, 0, Mouse_Button::Left};
    // push_back queues a copy, so this message keeps its flag and can be queued again below, even
    // though the kit hands out the first copy with the flag cleared.
    marked.text_marked = true;
    kit.messages.push_back(marked);
    EXPECT_FALSE(kit.Wait_Message().text_marked);
    kit.Report_Marked_Lines(w, true);
    // Lines count from 1 and both ends are included: 2 to 3 gives two lines, joined by a newline
    // with none after the last.
    kit.Mark_Lines(w, 2, 3);
    kit.messages.push_back(marked);
    EXPECT_TRUE(kit.Wait_Message().text_marked);
    EXPECT_EQ(kit.Marked_Lines(w), "     2. b.dat\n     3. c.dat");
    // Copied before the marks are cleared, since the text comes from the marks; the clipboard then
    // keeps it when they are gone.
    kit.Copy_To_Clipboard(kit.Marked_Lines(w));
    kit.Clear_Marked_Lines(w);
    EXPECT_EQ(kit.clipboard, "     2. b.dat\n     3. c.dat");
    EXPECT_EQ(kit.Marked_Lines(w), "");
}

TEST(Text_Marks, PopupListAtTheScreenPointOfTheWindow) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}, 1000, 500});
    // Graphics units from 0 to 1, y upwards: (0.25, 0.75) is pixel (250, 125).
    kit.Show_Popup_List(Main_Window, {0.25, 0.75}, 10, 60, {"one", "two"});
    // The offsets are pixels, added to the right and downwards: 250 + 10 = 260 and 125 + 60 = 185.
    EXPECT_EQ(kit.popup_at, (Pixel_Size{260, 185}));
    EXPECT_EQ(kit.popup_items, (std::vector<std::string>{"one", "two"}));
    // An empty list replaces the items of the last one instead of leaving them.
    kit.Show_Popup_List(Main_Window, {0.25, 0.75}, 10, 60, {});
    EXPECT_TRUE(kit.popup_items.empty());
}

TEST(Text_Marks, BandFollowsADragAndItsEndCarriesTheStart) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}, 1000, 500});
    kit.Report_Mouse(true, true, true);
    // Without a band a release is a plain release.
    kit.messages = {Mouse(Message_Type::Mouse_Down, Main_Window, 0.3, 0.4),
                    Mouse(Message_Type::Mouse_Up, Main_Window, 0.6, 0.7)};
    kit.Wait_Message();
    EXPECT_FALSE(kit.Wait_Message().dragged);
    kit.Set_Rubber_Band(Main_Window, true);
    kit.messages = {Mouse(Message_Type::Mouse_Down, Main_Window, 0.3, 0.4),
                    Mouse(Message_Type::Mouse_Move, Main_Window, 0.5, 0.5),
                    Mouse(Message_Type::Mouse_Up, Main_Window, 0.6, 0.7)};
    // The press and then the move must be taken from the queue before the band is there to see;
    // the release is still waiting.
    kit.Wait_Message();
    kit.Wait_Message();
    EXPECT_TRUE(kit.Band_Shown());
    EXPECT_EQ(kit.Calls_Named("Rubber_Band").size(), 1u);
    // The release takes the band away and brings the point of the press, (0.3, 0.4), as its start.
    const Message up = kit.Wait_Message();
    EXPECT_FALSE(kit.Band_Shown());
    EXPECT_TRUE(up.dragged);
    EXPECT_DOUBLE_EQ(up.start_x, 0.3);
    EXPECT_DOUBLE_EQ(up.start_y, 0.4);
    EXPECT_EQ(kit.Calls_Named("Rubber_Band_Away").size(), 1u);
    // A release within a pixel of the press is a click.
    kit.messages = {Mouse(Message_Type::Mouse_Down, Main_Window, 0.3, 0.4),
                    Mouse(Message_Type::Mouse_Up, Main_Window, 0.3005, 0.4)};
    // The band is still on, but 0.0005 of a width of 1000 is half a pixel, too little for a drag.
    kit.Wait_Message();
    EXPECT_FALSE(kit.Wait_Message().dragged);
}

}  // namespace
}  // namespace LTCX_UI
