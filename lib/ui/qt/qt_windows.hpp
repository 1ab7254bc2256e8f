// The windows that the blocks of the Qt kit share: the main frame and the
// panes by window id, the menu actions by command, and the one queue that
// every window and block posts its messages into. qt_kit.cpp opens and
// closes the windows; the blocks in files of their own (forms, modeless
// dialogs, text marks) reach them here, and say here what they drop when
// the windows close, so the kit's core never calls into a block.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointF>
#include <QWidget>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.hpp"

class QAction;
class QDialog;
class QScrollArea;
class QPlainTextEdit;
class QSplitter;

namespace LTCX_UI {

struct Qt_Windows;

// A white image, at least one pixel each way.
QImage Blank_Image(int w, int h);

// A text as a window can show it: each line (ended by a line feed or a
// carriage return) cut after `columns` bytes, at a character's start, with
// " ..." for what was cut, and at most `lines` lines ("..." after them).
// Qt's text layout takes seconds per megabyte of one line: a line of a
// file quoted whole in a message must not hold the program for a minute.
QString Shown_Lines(std::string_view text, std::size_t columns, std::size_t lines);

// What a window shows, for the reports of tests: its title and texts (a
// box's text, the labels of a dialog); and the same of every window shown.
std::string Shown_Text(const QWidget* w);
std::string Shown_Windows();

// The one-line texts of a window (labels, check boxes, radio buttons, on
// every page of its tabs) that do not show whole: a text wider than its
// control, or running into a control that stands to its right, its width
// taken from the font's metrics. One line each; empty when all show.
std::string Texts_Not_Shown_Whole(const QWidget* window);
// What of a window a user cannot reach or read: its frame beyond the free
// area of its screen, a control outside the window (one in a scroll area:
// outside what the area scrolls through, or the area outside the window),
// two controls of one parent that overlap. Empty when all holds.
std::string Geometry_Faults(const QWidget* window);

// The free area of the screen a window near `w` opens on (its own, else
// the primary screen); the room its frame takes (as the platform draws
// it, else a title bar's and borders' when not yet shown); the largest
// size the window itself may take within that area.
QRect Room_On_Screen(const QWidget* w);
QSize Frame_Room(const QWidget* w);
QSize Most_On_Screen(const QWidget* w);
// A shown window moved so that its frame lies within its screen's free area.
void Keep_On_Screen(QWidget* w);
// A top-level window made to fit its screen's free area: no larger than
// it (a least or fixed size lowered to it, what it holds shrinking or
// scrolling within it) and, when shown, moved onto it.
void Fit_On_Screen(QWidget* w);
// A scroll area that brings the control given the focus (by Tab, by a
// click) into view, so every control of a form larger than its window, its
// buttons too, can be reached.
QScrollArea* Following_Scroll_Area(QWidget* parent);
// A form or dialog of its own window larger than the room on its screen:
// its controls scroll in the window, which is made to fit the screen; it
// stays as it was laid out (what it holds, its fields' places and sizes).
void Fit_Form_Window(QWidget* w);

// What of a window does not hold from the keyboard: a control that Tab,
// or Shift+Tab, never reaches (on each page of its tabs), a grid that
// keeps them in its cells among it. One line each; empty when all holds.
std::string Keyboard_Faults(QWidget* window);

// A part of a status bar. A text without a folder in it is given its whole
// width ("Cell Parameters:", a space group); a path too long for the part
// shows its start and its end with "..." for its middle, so the folder's
// own name stays in view. Full() is the text as the program set it.
class Status_Label : public QLabel {
  public:
    explicit Status_Label(QWidget* parent);
    void Set(const QString& text);
    const QString& Full() const { return full_; }
    // The least width the program asked for (pixels; 0 none).
    void Set_Least(int pixels);
    // The widths again after the frame has changed.
    void Refit();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    int Around() const;  // ---- the frame, margins and indent about the text
    void Show_Fitted();
    QString full_;
    int least_ = 0;
    // The least widths of the parts of a bar, shared within the screen's room.
    static void Share_Status_Room(QWidget* bar);
    int need_ = 0;     // ---- the width asked of the layout
    int natural_ = 0;  // ---- ... before the room was shared
    int want_ = 0;     // ---- the width the whole text takes (not for a path)
    bool path_ = false;
};

// A window's drawing surface: a retained image shown as it is, or a text
// pane, or the splitter of its panes.
class Pane : public QWidget {
  public:
    Pane(Qt_Windows* windows, Window_Id id, QWidget* parent);
    // Qt may delete a pane by itself (a central widget replaced, a parent
    // closed): it takes itself out of the table first.
    ~Pane() override;
    Window_Id Id() const { return id_; }
    QImage& Backing();
    void Set_Backing(const QImage& img) { backing_ = img; }
    // The colour of a fresh backing image (white while invalid).
    void Set_Background(const QColor& c) {
        background_ = c;
        backing_ = QImage();
    }
    QPlainTextEdit* editor = nullptr;
    std::size_t lines = 0;  // lines appended to the editor
    QSplitter* splitter = nullptr;
    // The colour of the lines appended next (invalid: the editor's own).
    QColor line_colour;
    // The rubber band of a drag, painted over the picture, never into it.
    bool band_on = false, band_pressed = false, band_shown = false;
    QPointF band_from, band_to;
    // The data axes of the plot drawn last (Kit::Set_Data_Axes), if told.
    std::optional<Data_Axes> data_axes;
    // The 3D view drawn last into the window (Kit::Draw_Model_View).
    std::optional<View_3D> view_3d;
    // The widget point of a data point, through those axes and the units
    // the mouse positions are given in; none without axes.
    std::optional<QPointF> Point_Of_Data(double x, double y) const;
    // Whether the program has messages of its windows still to take.
    bool Messages_Waiting() const;
    bool Pointer_Waiting() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    Qt_Windows* windows_;
    Window_Id id_;
    QImage backing_;
    QColor background_;
};

// The main window: its close button asks the program; it is kept within
// its screen (Fit_On_Screen) whenever it is shown or resized.
class Main_Frame : public QMainWindow {
  public:
    explicit Main_Frame(Qt_Windows* windows) : windows_(windows) {}

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    Qt_Windows* windows_;
    bool fitting_ = false;
};

struct Qt_Windows {
    const Kit* owner = nullptr;  // its drawing units give the mouse positions
    std::deque<Message> queue;
    bool report_moves = false, report_presses = true, report_releases = false;

    Main_Frame* main = nullptr;
    // Every pane alive, by window id; a pane that goes leaves the table
    // (and stops being the drawing target) in its destructor.
    std::map<Window_Id, Pane*> panes;
    Pane* target_pane = nullptr;
    void Pane_Gone(const Pane* p);
    Window_Id next_window = 1;
    std::map<int, QAction*> actions;

    void Post(const Message& m) { queue.push_back(m); }
    Window_Id New_Window_Id() { return next_window++; }
    bool Pending() const { return !queue.empty(); }
    // A press, release or move of the pointer not yet taken by the program
    // (a resize or an expose while it waits in a box is no pointer event).
    bool Pointer_Pending() const {
        for (const Message& m : queue)
            if (m.type == Message_Type::Mouse_Down || m.type == Message_Type::Mouse_Up ||
                m.type == Message_Type::Mouse_Move)
                return true;
        return false;
    }
    // The main frame for Main_Window, else the pane; null when none.
    QWidget* Window(Window_Id w) const;
    QAction* Action(int id) const;
    // The pane, or null with the error state naming the caller.
    Pane* Find(Window_Id w, const char* caller);
    Point Mouse_Position(const Pane* p, QPointF at) const;

    // Under test no one sits at the screen: a modal box or dialog left open
    // `limit_ms` is closed as cancelled, and a wait for the user's next
    // message that long ends with the main window's close request; either
    // is told to `report` with what the windows show, so a test fails with
    // the box's text instead of waiting for ever. Off (0) for a user.
    struct Modal_Guard {
        int limit_ms = 0;
        std::function<void(const std::string&)> report;
        // Told of a wait that gave up instead of `report`, when set.
        std::function<void(const std::string&)> idle;
    };
    Modal_Guard guard;
    // No one at the screen (Kit::Run_Unattended): a modal box or dialog is
    // not shown but told at once, to the guard's report when there is one,
    // else to `unattended_report` (which ends the program).
    bool unattended = false;
    std::function<void(const std::string&)> unattended_report;
    // A modal dialog run to its end under the guard: its exec() result.
    int Run_Modal(QDialog& dialog);
    // Events until `ready` holds; false when the guard's limit passed first
    // (reported, naming `what` the program waited for).
    bool Wait_Until(const std::function<bool()>& ready, const char* what);

    // A block of the kit, when it starts: what it drops when the windows
    // close, and what it frees with the kit. Both run in the order the
    // blocks started.
    void Add_Block(std::function<void()> close, std::function<void()> free);
    void Close_Blocks();
    void Free_Blocks();

  private:
    struct Block {
        std::function<void()> close, free;
    };
    std::vector<Block> blocks_;
};

// A block's state made on its first use: `clear` drops its windows when the
// windows close, and again before the state is freed with the kit.
template <class State, class Clear>
void Start_Block(Qt_Windows& windows, State*& state, Clear clear) {
    if (state) return;
    state = new State;
    windows.Add_Block([&state, clear] { clear(*state); },
                      [&state, clear] {
                          clear(*state);
                          delete state;
                          state = nullptr;
                      });
}

}  // namespace LTCX_UI
