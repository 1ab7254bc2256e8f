// A user played by a script on the Qt kit, for the tests that drive a
// window program on its own road: menu items chosen, file selectors and
// boxes answered, windows closed and buttons pressed, each step taken when
// the screen shows what it needs, through the widgets a user would touch.
// A box or modal window that the next step does not expect, and a step
// that cannot be taken within the time limit, is a failure told with what
// the screen shows; the unexpected box is closed as cancelled.
//
// A program on the Qt kit plays the script of the file that the
// environment variable KORVEL_UI_SCRIPT names (a test of the program
// itself; a failure ends the program with exit code 1 and the failure on
// its standard error). One step a line, "#" starts a comment (but not
// "#2", a field's number):
//   menu File > Open            the item of the main window's menu bar
//                               (cut at " > " where the path holds one,
//                               so "Conversions > INS -> KVC" names the
//                               item "INS -> KVC"; else at each ">")
//   button Open file            the toolbar button of that tooltip
//   file TiO2.lcf               the file selector answered with that file
//                               (a relative name from the starting folder)
//   file @saved.kvc             ... with that name typed in the folder the
//                               selector offers
//   box OK                      the next box answered with its OK button
//   box No: holds lines         ... after checking that its text holds that
//   close Valdris Text Editor   the modal window of that title closed (with
//                               none shown, the window of that title, the
//                               main window too, closed from its frame)
//   press OK                    a button of a dialog or form window pressed
//                               (never a box's: a message box or file
//                               selector shown then is one the script does
//                               not expect, a refusal it passed over)
//   picture plot.png            the main window saved as a PNG picture
//   wait spinel.kvc             until that file is written (what a program
//                               started without waiting writes): one that
//                               stood there when the script began must be
//                               written again
//   type Space Group: = P 6/m m m   text typed into the field of that label
//                               (a label on its left or above it, or the
//                               frame around it), then Tab to the next; a
//                               label matches by its whole text first,
//                               else by its last words ("W:" is the label
//                               "W:", not the formula "... + V.tan(q) + W"),
//                               else by its first words ("Xmin" is the
//                               label "Xmin (10.00) :"); a field on its
//                               right may start under a label laid out
//                               wider than its text (from past its middle);
//                               with no label of that text, the field on
//                               the left of the button of that text
//   type Wavelength: =          ... the field emptied (nothing typed)
//   type dtt1 / dtt2 #2 = 0.5   the second field so named: the fields of a
//                               label on its right up to the next label,
//                               then those of the next label of that text
//                               ("Space Group: #2", the second such label)
//   copy Other Information > report.txt   the text of the field of that
//                               label (else of the text window of that
//                               title, else of the one whose first line
//                               not blank is that text) written to the file
//   choose System: = Hexagonal  that item of the list or drop-down list of
//                               that label chosen ("#2" too, as for type)
//   cell Domain 2, Twin matrix = 0 1 0 1 0 0 0 0 -1   text typed into the
//                               cell of a grid shown: its row by the label
//                               on its left (else by its first cell's
//                               text), its column by its heading (whole, or
//                               its first words); Enter ends the edit
//   tick a.dat, Sel             the check box of that cell clicked (ticked,
//                               or unticked when it was); without a column,
//                               the row's check box, and with no grid row
//                               of that name, the check box on the right of
//                               the label of that text, on its line (as
//                               type finds a field: "tick Number of major X
//                               intervals:", the box with no text beside
//                               that field; "#2" its second box)
//   enter 0.25 0.5 0            a line typed into the window's text
//                               console and Enter pressed (none: Enter)
//   click 12.5 300              a left click (a move there, a press, and
//                               the release at the next look) on the
//                               plot at that point of its data: x and y
//                               mapped through the axes the program drew
//                               to the point of its window (the main
//                               window's plot first); a point outside the
//                               window is a failure
//   click right 12.5 300        ... with the right button
//   drag 12.5 300 20 100        a drag on the plot from the first data
//                               point to the second, as for click: a move
//                               to the first point and the press there,
//                               then, each at a look of its own, moves
//                               with the button held to a quarter, half
//                               and three quarters of the straight way and
//                               to its end, and the release there (a click,
//                               a drag and each of their events wait until
//                               the program has taken its messages)
//   drag right 12.5 300 20 100  ... with the right button
//   drag view 0.5 0.5 0.75 0.5  ... on the main window's drawing area
//                               (a 3D view, which has no data axes): its
//                               points as fractions of the area's width
//                               from its left edge and of its height from
//                               its top edge, 0 to 1 ("drag right view"
//                               with the right button)
//   axes zoomed.txt             the data axes of the plot (the one click
//                               takes) written to the file, as the program
//                               told them last, in the line
//                               "x X1 at GX1, X2 at GX2; y Y1 at GY1, Y2 at
//                               GY2" (data values at graphics points, each
//                               to six digits): the range the plot shows
//   view turned.txt             the 3D view of the main window's drawing
//                               area written to the file, as the program
//                               drew it last, in the line "x L to R, y B to
//                               T; viewport X Y W H": the part of space the
//                               view's square shows across and up (the
//                               model's units, each to six digits) and
//                               that square in pixels, from the area's
//                               lower left corner, its width and height
//   key Esc                     Esc pressed in the window in front (the
//                               modal one, else the window of the field,
//                               cell or button of the step before, else a
//                               form or dialog, not the main one);
//                               also Enter, Tab and Shift+Tab, pressed
//                               where the focus is in that window
//   append notes.txt = a line   the line appended to that file, as
//                               another program would while the windows stay
//   idle                        until the program has taken every message
//                               the steps before gave it and waits for the
//                               next (what it reads as it starts is read)
//   fits                        once the program waits for the user
//                               (as idle, or a second on), every window
//                               shown lies within
//                               its screen's free area and every control
//                               of it within its window or the scroll area
//                               it is in (Geometry_Faults); else a failure
// Before each step, and after the last, every window shown is looked at:
// a one-line text that does not show whole (Texts_Not_Shown_Whole) is a
// failure too.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_UI {

struct User_Step {
    enum class Kind { Menu, Button, File, Box, Close, Press, Picture, Wait, Type, Copy, Choose, Enter, Key, Append, Cell, Tick, Click, Drag, Axes, View, Idle, Fits };
    Kind kind = Kind::Menu;
    std::vector<std::string> path;  // Menu: the texts from the bar down
    std::string what;  // Button: tooltip; File, Picture, Wait, Copy: name; Box: button; Close: title;
                       // Press: text; Type, Copy: the field's label; Enter: the line; Key: the key;
                       // Cell, Tick: the row
    std::string text;  // Box: what its text must hold; Type, Cell: what is typed; Choose: the item;
                       // Append: the line
    std::string column;  // Cell, Tick: the column's heading (Tick: may be empty)
    int order = 1;       // Type, Copy, Choose, Tick: which of the fields so named (#2: the second)
    double x = 0, y = 0;    // Click: the data point; Drag: where it starts
    double x2 = 0, y2 = 0;  // Drag: where it ends
    bool right = false;     // Click, Drag: the right button
    bool view = false;      // Drag: points as fractions of the main window's drawing area
    std::string line;               // as written, for the reports
};

// The steps of a script; false with `error` naming the line it refuses.
bool Parse_User_Script(std::string_view script, std::vector<User_Step>& steps, std::string& error);

class Scripted_User {
  public:
    // `fail` is told each failure; relative file names are taken from the
    // folder current now. With `end_when_done`, a program still running
    // `limit_ms` after the last step is a failure too.
    // `pending` tells whether the program has messages it has not taken
    // yet (for the idle step).
    Scripted_User(std::vector<User_Step> steps, std::function<void(const std::string&)> fail, int limit_ms = 20000,
                  bool end_when_done = false, std::function<bool()> pending = {});
    ~Scripted_User();
    Scripted_User(const Scripted_User&) = delete;
    Scripted_User& operator=(const Scripted_User&) = delete;

    bool Finished() const { return next_ >= steps_.size() && pointer_.empty(); }
    std::size_t Steps_Taken() const { return next_; }
    // The texts of the boxes answered, in order.
    const std::vector<std::string>& Boxes() const { return boxes_; }

  private:
    void Tick();
    bool Take(const User_Step& step);
    // One kind of step each, modal the modal window shown now, if any.
    bool Take_File(const User_Step& step, QWidget* modal);
    bool Take_Box(const User_Step& step, QWidget* modal);
    bool Take_Close(const User_Step& step, QWidget* modal);
    bool Take_Press(const User_Step& step, QWidget* modal);
    bool Take_Cell(const User_Step& step);
    bool Take_Tick(const User_Step& step);
    bool Take_Copy(const User_Step& step);
    bool Take_Choose(const User_Step& step);
    bool Take_Key(const User_Step& step, QWidget* modal);
    bool Take_View(const User_Step& step, QWidget* modal);
    bool Take_Pointer(const User_Step& step, QWidget* modal);
    bool Take_Fits(QWidget* modal);
    bool Take_Picture(const User_Step& step, QWidget* modal);
    void Fail(const std::string& text);
    bool Texts_Shown_Whole();
    // The text written whole as the file of that name (from the starting
    // folder); else the failure `what` names.
    void Write_File(const std::string& name, const std::string& text, const std::string& what);
    // The file a wait step names, from the starting folder.
    std::filesystem::path Waited_Path(const User_Step& s) const;
    // The time and size of a file; nothing when there is none.
    static std::optional<std::string> File_Stamp(const std::filesystem::path& path);
    std::vector<std::optional<std::string>> waited_before_;  // ---- each wait step's file when the script began
    std::vector<User_Step> steps_;
    std::function<void(const std::string&)> fail_;
    std::function<bool()> pending_;
    int limit_ms_;
    bool end_when_done_;
    std::string base_folder_;
    std::size_t next_ = 0;
    qint64 waiting_since_ = 0;
    std::vector<QPointer<QWidget>> looked_;  // ---- the windows looked at since the last step
    std::vector<std::string> boxes_;
    // ---- what the pointer does next, one event a look: a click's release,
    // a drag's moves and release, sent once the program has taken the press
    struct Pointer_Event {
        QEvent::Type type;
        QPointF at;
        Qt::MouseButton button;
    };
    QPointer<QWidget> pointer_to_;  // ---- a Pane
    QPointer<QWidget> worked_in_;   // ---- the window of the last field typed in, cell or button
    std::deque<Pointer_Event> pointer_;
    QObject guard_;
    QTimer timer_;
};

}  // namespace LTCX_UI
