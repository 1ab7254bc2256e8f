// The Qt kit's clipboard, pop-up list, coloured pane lines, marked lines
// and rubber band (offscreen): the band is painted over the picture and
// leaves the retained image as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QMainWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

// Sends made-up mouse events to the kit's widgets and checks the resulting messages, marked text,
// clipboard and pixels; further drawing goes straight into images. Send delivers an event at once,
// and Next_Of then fetches the message it caused from the kit's queue. Reporting of marked lines,
// the rubber band and mouse reports are switched on before the events that depend on them. The
// pixel checks compare whole images, so a stray mark anywhere fails them.
void Send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Messages of other types are consumed on the way, so a caller cannot ask for them later. The
// result is empty when one wait runs out or when 30 messages have passed without a match.
std::optional<Message> Next_Of(Qt_Kit& kit, Message_Type type) {
    for (int k = 0; k < 30; ++k) {
        const std::optional<Message> m = kit.Wait_Message_For(200);
        if (!m) return m;
        if (m->type == type) return m;
    }
    return std::nullopt;
}

TEST(QtTextMarks, ColouredLinesMarkedLinesAndClipboard) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window({"Main", 0.5, true, {}, 600, 400}));
    const Window_Id w = kit.Open_Child_Window({"Filenames", 400, 300});
    kit.Open_Text_Pane(w);
    // The colour holds for lines appended from here on; the line already written keeps its red
    // when black is set next.
    kit.Set_Line_Colour(w, {255, 0, 0});
    kit.Append_Line(w, "     1. a.dat");
    kit.Set_Line_Colour(w, {0, 0, 0});
    kit.Append_Line(w, "     2. b.dat");
    kit.Append_Line(w, "     3. c.dat");
    auto* e = kit.Window_Widget(w)->findChild<QPlainTextEdit*>();
    ASSERT_NE(e, nullptr);
    QTextBlock b = e->document()->firstBlock();
    // The colour is read from the character format of the block's first fragment, where the text
    // itself carries it.
    EXPECT_EQ(b.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(b.next().begin().fragment().charFormat().foreground().color(), QColor(0, 0, 0));

    kit.Report_Marked_Lines(w, true);
    // Marked from the middle of line 2 into line 3.
    QTextCursor c(e->document()->findBlockByNumber(1));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    // A text edit gets its mouse events through its viewport. On a release the button is named as
    // the cause but no longer counted as held.
    Send(e->viewport(), QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    const std::optional<Message> m = Next_Of(kit, Message_Type::Mouse_Up);
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->text_marked);
    EXPECT_EQ(m->window, w);
    // Both lines come back whole, although the mark begins and ends inside them.
    EXPECT_EQ(kit.Marked_Lines(w), "     2. b.dat\n     3. c.dat");
    kit.Copy_To_Clipboard(kit.Marked_Lines(w));
    // Clearing the mark after the copy shows that the clipboard does not depend on it.
    kit.Clear_Marked_Lines(w);
    EXPECT_EQ(kit.Marked_Lines(w), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "     2. b.dat\n     3. c.dat");
    kit.Close();
}

TEST(QtTextMarks, PopupListAndBandOverThePicture) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window({"Main", 0.5, true, {}, 600, 400}));
    kit.Show_Popup_List(Main_Window, {0.5, 0.5}, 10, 60, {"one", "two"});
    auto* menu = qobject_cast<QMenu*>(kit.Popup_List());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 2);
    // An empty list takes the open pop-up away instead of showing an empty one.
    kit.Show_Popup_List(Main_Window, {0.5, 0.5}, 10, 60, {});
    EXPECT_EQ(kit.Popup_List(), nullptr);

    // A QImage copy keeps its pixels when the original is painted later, so this stays a true
    // picture of the state before the band.
    const QImage before = *kit.Window_Image(Main_Window);
    kit.Set_Rubber_Band(Main_Window, true);
    kit.Report_Mouse(true, true, false);
    QWidget* surface = qobject_cast<QMainWindow*>(kit.Window_Widget(Main_Window))->centralWidget();
    ASSERT_NE(surface, nullptr);
    Send(surface, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    Send(surface, QEvent::MouseMove, {300, 250}, Qt::NoButton, Qt::LeftButton);
    // The band is shown on the screen, not drawn into the retained image.
    EXPECT_EQ(*kit.Window_Image(Main_Window), before);
    // The grabbed picture may have another pixel format, and QImage compares unlike formats as
    // different, so it is converted first.
    const QImage shown = surface->grab().toImage().convertToFormat(before.format());
    EXPECT_NE(shown, before);
    Send(surface, QEvent::MouseButtonRelease, {300, 250}, Qt::LeftButton, Qt::NoButton);
    const std::optional<Message> up = Next_Of(kit, Message_Type::Mouse_Up);
    ASSERT_TRUE(up.has_value());
    EXPECT_TRUE(up->dragged);
    EXPECT_LT(up->start_x, up->x);
    EXPECT_GT(up->start_y, up->y);  // graphics y runs upwards
    // After the release the surface shows just the retained image again, so no trace of the band
    // is left.
    EXPECT_EQ(surface->grab().toImage().convertToFormat(before.format()), before);
    kit.Close();
}

}  // namespace
}  // namespace LTCX_UI

namespace LTCX_UI {
namespace {

// Segments drawn once where they repeat the one before them: the same
// pixels as drawing each; in exclusive-or every one counts.
TEST(QtTextMarks, RepeatedThinSegmentsGiveTheSamePixels) {
    Qt_Kit& kit = Shared_Kit();
    const Image_Id a = kit.Create_Image({200, 100}), b = kit.Create_Image({200, 100});
    std::vector<Segment> many, once;
    // The 40 segments run from x = 50.000 to 50.039, all within one pixel column at one unit to
    // the pixel.
    for (int k = 0; k < 40; ++k) many.push_back({50.0 + 0.001 * k, 20, 50.0 + 0.001 * k, 80});
    // A segment elsewhere after the run shows that a new position is still drawn.
    many.push_back({60, 20, 60, 80});
    once = {{50, 20, 50, 80}, {60, 20, 60, 80}};
    for (const auto& [image, set] : {std::pair{a, &many}, std::pair{b, &once}}) {
        kit.Select_Image(image);
        kit.Set_Plot_Area(0, 1, 0, 1);
        kit.Set_Plot_Units(0, 200, 0, 100);
        kit.Clear();
        kit.Set_Colour({255, 0, 0});
        kit.Plot_Segments(*set);
    }
    EXPECT_EQ(*kit.Image(a), *kit.Image(b));
    // Two exclusive-or passes of one segment leave the picture white.
    kit.Select_Image(a);
    kit.Clear();
    // Here the second pass must undo the first: leaving out the repeat would let the line stay
    // visible at pixel (50, 50).
    kit.Set_Exclusive_Or(true);
    const Segment twice[2] = {{50, 20, 50, 80}, {50, 20, 50, 80}};
    kit.Plot_Segments(twice);
    kit.Set_Exclusive_Or(false);
    EXPECT_EQ(kit.Image(a)->pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
    kit.Destroy_Image(a);
    kit.Destroy_Image(b);
}

}  // namespace
}  // namespace LTCX_UI
