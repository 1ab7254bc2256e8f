/*
 * Puts the kit's windows, dialogs, selectors and 2D plotting on Qt widgets and images.
 * Select_Window or Select_Image picks the target; a drawing call opens a Canvas over its pixels
 * from the current drawing state and, when a pane is the target, ends by asking for a repaint.
 * Menu and toolbar clicks go the other way, into a queue that Wait_Message empties, while dialog
 * presses go into a second one read by Dialog_Wait. The tables in Impl hold plain pointers to
 * widgets that Qt parents own, so an entry has to go when its widget does.
 */
#include "ui/qt/qt_kit.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "ui/styled_line.hpp"
#include "ui/qt/dialog_controls.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/qt/scripted_user.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QStatusBar>
#include <QToolBar>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QPen>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <deque>
#include <map>

#include "ui/raster.hpp"
#include "ui/settings_home.hpp"
#include "ui/window_place.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {

// The length goes along with the pointer, so a view into the middle of a longer string converts
// without a terminator.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// What a box and a text pane show of a long line, and the lines of a box.
// A box line holds a message around the longest path a system allows
// (4096 bytes), so a refusal always names its file whole; a line of
// megabytes is cut so Qt never lays it out.
constexpr std::size_t Box_Columns = 4400, Box_Lines = 60, Pane_Columns = 4400;

// A view of the image's own pixels, not a copy. bits() first gives the image its own pixels if it
// shares them with another, so drawing does not show in the other. The stride is counted in
// pixels, hence the division by the 4 bytes of each. The view goes stale once the image is freed
// or its pixels are replaced.
Raster Raster_Of(QImage& img) {
    return Raster{reinterpret_cast<std::uint32_t*>(img.bits()), img.width(), img.height(),
                  img.bytesPerLine() / 4};
}

// Linear map of plot units to pixel positions on a target.
struct Plot_Map {
    // Position = a * unit + b for each direction. With plot units 0 to 10 on pixels 100 to 600, ax
    // is 50 and bx 100, so unit 3 falls on pixel 250.
    double ax, bx, ay, by;
    double X(double u) const { return ax * u + bx; }
    double Y(double u) const { return ay * u + by; }
};

}  // namespace

// The windows, the queue and the menu actions are the shared table's
// (qt_windows.hpp); the rest is the core's own.
struct Qt_Kit::Impl : Qt_Windows {
    // Set by the constructor; the maps, fonts and pens below read the drawing state and the text
    // style through it.
    Qt_Kit* kit;
    // Null when an application already existed as the kit was made; the kit then uses that one and
    // does not end it.
    std::unique_ptr<QApplication> own_app;
    // The program's own check marks by item id. Qt flips a checkable action on a click, and the
    // click handlers put it back from here.
    std::map<int, bool> checks;

    // Entries of a std::map stay where they are while others come and go, so target_image may
    // point into this one until its own entry is erased.
    std::map<Image_Id, QImage> images;
    Image_Id next_image = 1;
    // Null, or the image selected for drawing. Select_Image and Select_Window each clear the
    // other's target, so no more than one is set by them.
    QImage* target_image = nullptr;
    // The end of the last text written, measured when a continued text
    // needs it (pending until then).
    struct Text_End {
        // While true, along still lacks the width of the text; Resolve_Text_End adds it and clears
        // the flag.
        bool pending = false;
        Point at;
        // The angle is in radians, anticlockwise; along is in pixels from the point at, measured
        // on the base line.
        double angle = 0, along = 0;
        Pixel_Size target;
        Drawing_State units;  // as they were when the text was written
        QFont font;
        QString text;
    } text_end;

    QDialog* dialog = nullptr;
    Dialog_Template dialog_table;
    std::map<int, QWidget*> controls;
    // Ids of the buttons pressed and not yet taken by Dialog_Wait, oldest first. Closing the
    // dialog or Esc adds its cancel id.
    std::deque<int> pressed;
    double unit_x = 1, unit_y = 1;

    // Main-window frame: popups by text, toolbar buttons by id (they share
    // the menu item's states), the two toolbars, the status bar's parts.
    std::map<std::string, QMenu*, std::less<>> popups;
    // A list for each id, since the top and the bottom toolbar may both have a button for the same
    // command.
    std::map<int, std::vector<QAction*>> buttons;
    // An id without an entry counts as enabled (Menu_Enabled). Entries may stand for ids that have
    // no item yet, so a toolbar shown later starts in the right state.
    std::map<int, bool> enabled;
    // Index 0 is the top toolbar, 1 the bottom one; bar_ids goes with it and holds 0 where no bar
    // is shown.
    QToolBar* bars[2] = {nullptr, nullptr};
    int bar_ids[2] = {0, 0};
    std::vector<Status_Label*> status;
    void Add_Menu_Item(QWidget* where, const Menu_Item& it, bool in_popup);

    // The selected target, or null (with the error state) when none.
    QImage* Target(const char* caller) {
        if (target_image) return target_image;
        if (target_pane) return &target_pane->Backing();
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no window or image is selected");
        return nullptr;
    }
    // Asks for a repaint of the pane, which Qt does later from the backing image; several calls
    // before that cost one repaint. An image target has nothing on the screen to refresh.
    void Drawn() {
        if (!target_image && target_pane) target_pane->update();
    }
    // Carries two opposite corners of the plot units through to pixels and fits a line through
    // them for each direction. The two ends of a user range must differ, since their difference is
    // the divisor. A range given backwards simply turns the sign of the factor.
    Plot_Map Map_For(Pixel_Size t) const {
        const Drawing_State& s = kit->State();
        const Point a = s.Graphics_To_Pixel(s.Plot_To_Graphics({s.user_x1, s.user_y1}), t);
        const Point b = s.Graphics_To_Pixel(s.Plot_To_Graphics({s.user_x2, s.user_y2}), t);
        const double ax = (b.x - a.x) / (s.user_x2 - s.user_x1), ay = (b.y - a.y) / (s.user_y2 - s.user_y1);
        return {ax, a.x - ax * s.user_x1, ay, a.y - ay * s.user_y1};
    }
    // Pixels of the plot area: data never spill over the axes and titles.
    Pixel_Box Plot_Box(Pixel_Size t) const {
        const Drawing_State& s = kit->State();
        // The plot area is given as fractions of the graphics units: with units 0 to 200 and
        // plot_x1 of 0.1, the left edge is at 20.
        const double gx1 = s.units_x1 + s.plot_x1 * (s.units_x2 - s.units_x1);
        const double gx2 = s.units_x1 + s.plot_x2 * (s.units_x2 - s.units_x1);
        const double gy1 = s.units_y1 + s.plot_y1 * (s.units_y2 - s.units_y1);
        const double gy2 = s.units_y1 + s.plot_y2 * (s.units_y2 - s.units_y1);
        const Point a = s.Graphics_To_Pixel({gx1, gy1}, t), b = s.Graphics_To_Pixel({gx2, gy2}, t);
        return Box_Between(a.x, a.y, b.x, b.y, t);
    }
    Pixel_Box Area_Box(Pixel_Size t) const {
        const Drawing_State& s = kit->State();
        const Point a = s.Graphics_To_Pixel({s.units_x1, s.units_y1}, t);
        const Point b = s.Graphics_To_Pixel({s.units_x2, s.units_y2}, t);
        return Box_Between(a.x, a.y, b.x, b.y, t);
    }
    // The drawing area is a fraction of the target, so half the height of a target of 600 rows
    // gives 300 pixels. fabs allows for either order of its ends.
    double Area_Height_Px(Pixel_Size t) const {
        return std::fabs(kit->State().area_y2 - kit->State().area_y1) * t.height;
    }
    QFont Text_Font(Pixel_Size t) const {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // The text height is a fraction of the drawing area's height: 0.03 of 600 pixels gives 18.
        // Below 8 pixels it is held at 8 so small windows keep readable text.
        f.setPixelSize(std::max(8, int(std::lround(kit->State().text_height * Area_Height_Px(t)))));
        // The text style of the plots (line_style.hpp).
        const Text_Style& ts = kit->Current_Text_Style();
        const LTCX_UI::Text_Font& tf = kit->Current_Text_Font();
        static const char* const families[] = {"Courier", "Helvetica", "Times", "Symbol"};
        if (!tf.face.empty()) {
            // A named face goes before the numbered family; the style hint tells Qt which sort of
            // font to take should the family not be there.
            const Face_Kind kind = Face_Kind_Of(tf.face);
            f.setFamily(Face_Family(tf.face));
            f.setStyleHint(kind == Face_Kind::Mono ? QFont::Monospace
                           : kind == Face_Kind::Sans ? QFont::SansSerif
                                                     : QFont::Serif);
        } else if (ts.family >= 1 && ts.family <= 4) {
            // Families count from 1, the table from 0; a number outside 1 to 4 leaves the system's
            // general font.
            f.setFamily(families[ts.family - 1]);
            f.setStyleHint(ts.family == 1 ? QFont::Monospace : ts.family == 3 ? QFont::Serif : QFont::SansSerif);
        }
        // A size in points replaces the one taken from the drawing area, so the text no longer
        // grows with the window. The factor is that of 96 pixels to an inch: 12 points become 16
        // pixels.
        if (tf.point_size > 0) f.setPixelSize(std::max(1, int(std::lround(tf.point_size * 4.0 / 3.0))));
        f.setBold(ts.bold);
        f.setItalic(ts.italic);
        f.setUnderline(tf.underline);
        f.setStrikeOut(tf.strike_out);
        return f;
    }
    // The system's family of a face: the face itself when a family of that
    // name (any case) is installed, else the first installed of its kind
    // (the Greek of the Symbol font is drawn in a serif face).
    QString Face_Family(const std::string& face) const {
        // Each face is looked up among the installed families once and then answered from the
        // table, since fonts are asked for with every text drawn or measured.
        const auto it = face_families.find(face);
        if (it != face_families.end()) return it->second;
        const QStringList installed = QFontDatabase::families();
        const QString want = QString::fromStdString(face);
        QString found;
        const Face_Kind kind = Face_Kind_Of(face);
        // The Symbol face is not sought by name, as its letters are turned into Greek characters
        // by Drawn_Text and need a family that has those.
        if (kind != Face_Kind::Symbol)
            for (const QString& name : installed)
                if (name.compare(want, Qt::CaseInsensitive) == 0) {
                    found = name;
                    break;
                }
        if (found.isEmpty()) {
            static const char* const serif[] = {"DejaVu Serif", "Liberation Serif", "Times New Roman", "Times"};
            static const char* const mono[] = {"DejaVu Sans Mono", "Liberation Mono", "Courier New", "Courier"};
            static const char* const sans[] = {"DejaVu Sans", "Liberation Sans", "Arial", "Helvetica"};
            const char* const* list = kind == Face_Kind::Mono ? mono : kind == Face_Kind::Sans ? sans : serif;
            // The list is the outer loop, so its order decides: the first listed name that is
            // installed wins, wherever Qt has it among its own.
            for (int k = 0; k < 4 && found.isEmpty(); ++k)
                for (const QString& name : installed)
                    if (name.compare(QString(list[k]), Qt::CaseInsensitive) == 0) {
                        found = name;
                        break;
                    }
        }
        if (found.isEmpty()) found = want;  // left to Qt's own substitution
        face_families.emplace(face, found);
        return found;
    }
    // Mutable because the font methods are const and still fill it. It lasts as long as the kit,
    // so a family installed meanwhile is not seen for a face already looked up.
    mutable std::map<std::string, QString> face_families;
    // The text as drawn: the Symbol font's Latin letters as Greek.
    QString Drawn_Text(std::string_view text) const {
        // Drawing and measuring both go through here, so a width is that of the characters really
        // drawn, Greek ones included.
        const LTCX_UI::Text_Font& ts = kit->Current_Text_Font();
        if (!ts.face.empty() && Face_Kind_Of(ts.face) == Face_Kind::Symbol)
            return QString::fromStdString(Symbol_To_Greek(text));
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    // 0.012 of the drawing area's height: 500 pixels give 6; small areas keep 3.
    int Tick_Length(Pixel_Size t) const { return std::max(3, int(std::lround(0.012 * Area_Height_Px(t)))); }
    QColor Pen() const {
        const Colour c = kit->State().colour;
        return QColor(c.red, c.green, c.blue);
    }
};

// ---------------------------------------------------------------- program and windows

// Without a display and without a platform named, Qt aborts the process
// (and may leave a core file); a user on a terminal without one is told so
// instead, before anything is opened, and the program's main ends it.
std::optional<int> Refuse_Without_Display(int argc, char** argv) {
#if defined(__linux__)
    // Any of these leaves the matter to Qt: an application already running, a platform named in
    // the environment, or a display given for X or Wayland. A variable set but empty counts as not
    // set.
    if (QApplication::instance() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::nullopt;
    // A platform named on the command line may need no display, so the kit then starts as usual.
    for (int i = 1; i < argc; ++i)
        if (argv[i] && (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform"))
            return std::nullopt;
    const std::string_view path = argc > 0 && argv[0] ? std::string_view(argv[0]) : std::string_view("program");
    // The name after the last slash: "/opt/bin/plot" is told as "plot", and a path without a slash
    // is taken whole.
    const std::string name(path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1));
    std::fprintf(stderr,
                 "%s: no display to open a window on (DISPLAY is not set). Run it on a desktop, or with "
                 "QT_QPA_PLATFORM=offscreen to run without a screen.\n",
                 name.c_str());
    return 1;
#else
    (void)argc;
    (void)argv;
    return std::nullopt;
#endif
}

namespace {

#if defined(__linux__)
// While the application starts: a display that does not answer (DISPLAY
// set over ssh without X forwarding) makes Qt abort the process; the user
// is told which display could not be opened instead, and the program ends
// with exit code 1. Qt's own lines about the platform are left out. The
// same holds when QT_QPA_PLATFORM names the platform of that display (xcb
// for DISPLAY, wayland for WAYLAND_DISPLAY) and Qt has its plugin: then it
// is the display, not the installation, that failed.
void Display_Failure(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Ordinary warnings still reach the user while this handler is in place, without those of Qt's
    // platform categories, whose names begin with "qt.qpa".
    if (type != QtFatalMsg) {
        if (!(context.category && std::string_view(context.category).starts_with("qt.qpa")))
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    const char* name = program_invocation_short_name;
    // Options may follow the platform's name after a colon, so the part before the first one is
    // compared.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0).trimmed();
    // Stays null for a platform that uses neither display variable; the message then falls to the
    // last branch, which quotes Qt's own text.
    const char* variable = nullptr;
    if (platform.isEmpty())
        variable = qEnvironmentVariableIsEmpty("DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY";
    else if (platform == QLatin1String("xcb"))
        variable = "DISPLAY";
    else if (platform.startsWith(QLatin1String("wayland")))
        variable = "WAYLAND_DISPLAY";
    // Qt lists the plugins it has after "Available platform plugins are:".
    const QString listed = text.section(QLatin1String("plugins are:"), 1).section(QLatin1Char('\n'), 0, 0);
    // With no platform named there is no plugin to look for in Qt's list, so the failure is put
    // down to the display.
    bool installed = platform.isEmpty();
    // The names are parted by commas and the list ends in a full stop, so " xcb." is cut to "xcb"
    // before it is compared.
    for (const QString& p : listed.split(QLatin1Char(','), Qt::SkipEmptyParts))
        installed = installed || p.trimmed().section(QLatin1Char('.'), 0, 0) == platform;
    const QByteArray display = variable ? qgetenv(variable) : QByteArray();
    if (variable && installed && !display.isEmpty())
        std::fprintf(stderr,
                     "%s: the display %s cannot be opened. Run it on a desktop, or with QT_QPA_PLATFORM=offscreen "
                     "to run without a screen.\n",
                     name, display.constData());
    else if (variable && installed)
        std::fprintf(stderr,
                     "%s: no display to open a window on (%s is not set). Run it on a desktop, or with "
                     "QT_QPA_PLATFORM=offscreen to run without a screen.\n",
                     name, variable);
    else
        std::fprintf(stderr, "%s: no window can be opened (%s)\n", name, text.toLocal8Bit().constData());
    // _Exit neither flushes streams nor runs destructors, so the message is pushed out first. The
    // handler does not return, because Qt aborts the process after a fatal message.
    std::fflush(stderr);
    std::_Exit(1);
}
#endif

// Under KORVEL_UI_SCRIPT a test plays the user: a failure of its script, or
// a box no one answers, ends the program at once with the failure told.
[[noreturn]] void Script_Failure(const std::string& text) {
    // Ends with _Exit and so without destructors: this can be called from deep inside a wait, with
    // windows and boxes still open.
    std::fprintf(stderr, "KORVEL_UI_SCRIPT: %s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// On a platform with no screen (offscreen, as the tests run) no one can
// answer a box: one left open ends the program with its text. A program
// idle there, its work done, is closed as if its window were.
void Unanswered_Note(const std::string& text) {
    // The note by itself lets the program go on; Unanswered_Failure writes it and then ends the
    // process. The constructor gives the guard both, each for its own case.
    std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(), text.c_str());
    std::fflush(stderr);
}
[[noreturn]] void Unanswered_Failure(const std::string& text) {
    Unanswered_Note(text);
    std::_Exit(1);
}

// Qt keeps settings of its own (the file selectors' last folder and view)
// under the home's .config. Without a home from the root (HOME unset,
// empty or ".") that would be the folder the program runs in, a job
// folder, or the root: they go to no file, as the programs' own settings
// do then.
void Keep_Qt_Settings_Home() {
    if (Settings_Home()) return;
    // QSettings keeps a separate path for each format, so both have to be turned away.
    for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(f, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// Asks Qt which platform it really started, so it has an answer only after the application is
// made.
bool Without_Screen() {
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

}  // namespace

// The order matters: the application comes first, then the locale that starting it has changed,
// then the guard or the script. argc and argv are handed to QApplication, which takes its own
// options out of them and keeps using them, so they must last as long as the application.
Qt_Kit::Qt_Kit(int& argc, char** argv) : d_(std::make_unique<Impl>()) {
    d_->kit = this;
    d_->owner = this;
    w_ = d_.get();
    if (!QApplication::instance()) {
#if defined(__linux__)
        // Display_Failure stands in only while the application starts; afterwards messages go to
        // the handler that was there before.
        const QtMessageHandler previous = qInstallMessageHandler(Display_Failure);
        d_->own_app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(previous);
#else
        d_->own_app = std::make_unique<QApplication>(argc, argv);
#endif
    }
    // Qt has set the process's locale from the environment: under a
    // comma-decimal one strtod would read "1.5" as 1 and printf write
    // "1,5"; under a Turkish one toupper('i') is 'i' (0xDD in ISO-8859-9),
    // so a keyword with an i is never found. Numbers and keywords in files
    // read and write alike in every locale, so the numeric and character
    // parts stay the C locale's for the whole process, the latter in UTF-8
    // as Qt wants it (the other parts, and the window texts, follow the
    // user's).
    std::setlocale(LC_NUMERIC, "C");
    // setlocale returns null and changes nothing when the system has no such locale; plain "C" is
    // the fallback.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
    d_->unattended_report = Unanswered_Failure;
    if (const char* name = std::getenv("KORVEL_UI_SCRIPT"); name && *name) {
        // Copied before the variable is removed below, as the pointer from getenv need not hold
        // after that.
        const std::string file = name;
        // The script plays the user of this program alone: a program it
        // starts (a plotter) does not inherit it.
        qunsetenv("KORVEL_UI_SCRIPT");
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<User_Step> steps;
        std::string error;
        if (!in) Script_Failure("cannot read the script " + file);
        if (!Parse_User_Script(text.str(), steps, error)) Script_Failure(error);
        constexpr int limit_ms = 20000;
        // A box waiting longer than 20 seconds counts as unanswered. The same limit goes to the
        // scripted user.
        d_->guard = {limit_ms, Script_Failure, {}};
        script_ = std::make_unique<Scripted_User>(std::move(steps), Script_Failure, limit_ms, true,
                                                  [this] { return Any_Message_Pending(); });
    } else if (Without_Screen()) {
        // Without a script there is still no one to answer on such a platform, so the same 20
        // seconds apply, with an error exit for an open box and a note for an idle program.
        d_->guard = {20000, Unanswered_Failure, Unanswered_Note};
    }
    Keep_Qt_Settings_Home();
}

void Qt_Kit::Run_Unattended(bool on) { d_->unattended = on; }

// Replaces the whole guard, the one set by the constructor included, and leaves its third member
// empty.
void Qt_Kit::Guard_Modals(int limit_ms, std::function<void(const std::string&)> report) {
    d_->guard = {limit_ms, std::move(report), {}};
}

void Delete_Run_Time(Qt_Kit::Run_Time* r);
void Clear_Run_Time(Qt_Kit::Run_Time* r);
void Delete_Printing(Qt_Kit::Printing* p);

// The scripted user goes first because its callback asks this kit for pending messages. Close then
// deletes the windows while the application still stands; the application itself is held by Impl
// and goes after this body, as Qt needs it for as long as widgets exist.
Qt_Kit::~Qt_Kit() {
    script_.reset();
    popup_.reset();  // before the application goes
    Close();
    d_->Free_Blocks();
    Delete_Run_Time(r_);
    Delete_Printing(p_);
    r_ = nullptr;
}

// Hands out a copy of the list, but the actions in it belong to their toolbar and go with it.
std::vector<QAction*> Qt_Kit::Toolbar_Actions(int id) const {
    auto it = d_->buttons.find(id);
    return it == d_->buttons.end() ? std::vector<QAction*>{} : it->second;
}

// Anything open from before is closed first, so the tables start empty. The central pane is
// entered as Main_Window and covers the whole inside of the frame; menus are filled before the
// window is shown, so its first layout counts them.
bool Qt_Kit::Open_Main_Window(const Main_Window_Spec& spec) {
    Close();
    Impl& d = *d_;
    d.main = new Main_Frame(&d);
    d.main->setWindowTitle(Q(spec.title));
    for (const Menu_Item& item : spec.menu) {
        // An item without sub-items becomes a command on the bar itself; others become popups,
        // found again later by their text.
        if (item.items.empty()) {
            d.Add_Menu_Item(d.main->menuBar(), item, false);
        } else {
            QMenu* popup = d.main->menuBar()->addMenu(Q(item.text));
            d.popups[item.text] = popup;
            for (const Menu_Item& sub : item.items) d.Add_Menu_Item(popup, sub, true);
        }
    }
    auto* central = new Pane(&d, Main_Window, d.main);
    if (spec.has_background)
        central->Set_Background(QColor(spec.background.red, spec.background.green, spec.background.blue));
    d.panes[Main_Window] = central;
    d.main->setCentralWidget(central);
    const Pixel_Size screen = Screen_Size();
    // Pixels count only when both are given; otherwise both sides come from the screen, so 0.8 of
    // 1920 by 1080 opens 1536 by 864.
    const bool pixels = spec.width > 0 && spec.height > 0;
    const int w = pixels ? spec.width : int(std::lround(screen.width * spec.screen_fraction));
    const int h = pixels ? spec.height : int(std::lround(screen.height * spec.screen_fraction));
    d.main->resize(w, h);
    if (!spec.resizable) d.main->setFixedSize(w, h);
    // A negative coordinate leaves the place to the window system.
    if (spec.x >= 0 && spec.y >= 0) d.main->move(spec.x, spec.y);
    d.main->show();
    // Lets Qt show and lay out the window now, so the caller finds the pane at its real size.
    QCoreApplication::processEvents();
    return true;
}


// Takes everything down in an order that leaves no pointer in use to something deleted: first what
// hangs on the windows, then the windows, then the tables. With nothing open it does no harm, so
// opening and the destructor both call it. Window and image numbers are not reset, so an old id is
// not given out again.
void Qt_Kit::Close() {
    Impl& d = *d_;
    popup_.reset();
    d.Close_Blocks();
    Clear_Run_Time(r_);
    Dialog_Unload();
    // The windows of their own; children of the main window go with it.
    std::vector<QPointer<Pane>> windows;
    // Collected before anything is deleted, since a pane leaves the table as it goes and would
    // upset this loop. The QPointers turn null if deleting one window takes another along, and
    // deleting null does nothing.
    for (auto& [id, pane] : d.panes)
        if (pane->isWindow()) windows.emplace_back(pane);
    for (const QPointer<Pane>& pane : windows) delete pane.data();
    // Takes the panes, menus, toolbars and status labels below it along; the tables cleared next
    // hold pointers to them.
    delete d.main;
    d.main = nullptr;
    d.panes.clear();
    d.actions.clear();
    d.checks.clear();
    d.popups.clear();
    d.buttons.clear();
    d.enabled.clear();
    d.bars[0] = d.bars[1] = nullptr;
    d.bar_ids[0] = d.bar_ids[1] = 0;
    d.status.clear();
    d.images.clear();
    // Both targets pointed into what has just been cleared; a drawing call now finds none and sets
    // the error state.
    d.target_pane = nullptr;
    d.target_image = nullptr;
    d.queue.clear();
}

Pixel_Size Qt_Kit::Screen_Size() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // With no screen to ask, a size of 1024 by 768 is assumed, so sizes worked out from it are not
    // zero.
    return s ? Pixel_Size{s->size().width(), s->size().height()} : Pixel_Size{1024, 768};
}

Pixel_Size Qt_Kit::Window_Size(Window_Id w) {
    const Pane* p = d_->Find(w, "Window_Size");
    return p ? Pixel_Size{p->width(), p->height()} : Pixel_Size{};
}

void Qt_Kit::Set_Menu_Check(int id, bool checked) {
    auto it = d_->actions.find(id);
    // The count is asked first because [] would enter an empty list for an unknown id.
    const bool button = d_->buttons.count(id) && !d_->buttons[id].empty();
    if (it == d_->actions.end() && !button) {  // a toolbar-only button is an item too
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Menu_Check: no menu item " + std::to_string(id));
        return;
    }
    // Kept first: the click handlers read this table to put back a mark that Qt has flipped.
    d_->checks[id] = checked;
    if (it != d_->actions.end()) {
        it->second->setCheckable(true);
        it->second->setChecked(checked);
    }
    for (QAction* b : d_->buttons[id]) {
        b->setCheckable(true);
        b->setChecked(checked);
    }
}

bool Qt_Kit::Menu_Check(int id) {
    auto it = d_->checks.find(id);
    return it != d_->checks.end() && it->second;
}

// The new panes are children of a splitter inside the host pane and get ids of their own, left to
// right or top to bottom. An unknown window or a count below 1 gives an empty list.
std::vector<Window_Id> Qt_Kit::Split_Window(Window_Id w, Split_Direction dir, int n) {
    std::vector<Window_Id> ids;
    Pane* host = d_->Find(w, "Split_Window");
    if (!host || n < 1) return ids;
    auto* splitter = new QSplitter(dir == Split_Direction::Stacked ? Qt::Vertical : Qt::Horizontal, host);
    // The user can drag a divider but not squeeze a pane away entirely.
    splitter->setChildrenCollapsible(false);
    QList<int> sizes;
    for (int k = 0; k < n; ++k) {
        auto* pane = new Pane(d_.get(), d_->next_window, splitter);
        splitter->addWidget(pane);
        d_->panes[d_->next_window] = pane;
        ids.push_back(d_->next_window++);
        // Just the proportions count, as the splitter scales the sizes to its room: equal numbers
        // give equal panes.
        sizes << 1024;
    }
    splitter->setSizes(sizes);
    host->layout()->addWidget(splitter);
    host->splitter = splitter;
    splitter->show();
    QCoreApplication::processEvents();
    return ids;
}

Window_Id Qt_Kit::Open_Child_Window(const Child_Window_Spec& spec) {
    const Window_Id id = d_->next_window++;
    // Made without a parent, so it is a window of its own. Deleting the main window does not take
    // it along, which is why Close looks for such panes itself.
    auto* pane = new Pane(d_.get(), id, nullptr);
    pane->setWindowTitle(Q(spec.title));
    const Pixel_Size screen = Screen_Size();
    // Each side not given is half the screen's. Fit_On_Screen comes after show, when the frame
    // around the pane is known.
    pane->resize(spec.width > 0 ? spec.width : screen.width / 2,
                 spec.height > 0 ? spec.height : screen.height / 2);
    if (spec.x >= 0 && spec.y >= 0) pane->move(spec.x, spec.y);
    d_->panes[id] = pane;
    pane->show();
    Fit_On_Screen(pane);
    QCoreApplication::processEvents();
    return id;
}

void Qt_Kit::Close_Child_Window(Window_Id w) {
    Pane* p = d_->Find(w, "Close_Child_Window");
    // Panes of a split and the main window are left alone without an error; the latter goes
    // through Close.
    if (!p || !p->isWindow() || w == Main_Window) return;
    delete p;  // the panes of its splits go with it, each out of the table
}

// ---------------------------------------------------------------- text panes

bool Qt_Kit::Open_Text_Pane(Window_Id w) {
    Pane* p = d_->Find(w, "Open_Text_Pane");
    if (!p) return false;
    // A second call keeps the editor and empties it. The line count goes back to 0 with the text,
    // or Append_Line would begin with an empty line.
    if (!p->editor) {
        p->editor = new QPlainTextEdit(p);
        p->editor->setReadOnly(true);
        // Without undo, Qt keeps no history of the lines appended, which would otherwise grow with
        // a long output.
        p->editor->setUndoRedoEnabled(false);
        p->editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        p->editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        p->layout()->addWidget(p->editor);
        p->editor->show();
    }
    p->editor->clear();
    p->lines = 0;
    return true;
}

namespace {
// Null means the call cannot go on: the window is unknown or was never given a text pane. The
// callers then return an empty result.
QPlainTextEdit* Editor_Of(Qt_Kit::Impl& d, Window_Id w, const char* caller) {
    Pane* p = d.Find(w, caller);
    if (!p) return nullptr;
    if (!p->editor)
        Set_Error(ERR_UI, ERR_UI_Mess,
                  std::string(caller) + ": window " + std::to_string(w) + " has no text pane");
    return p->editor;
}
}  // namespace

void Qt_Kit::Append_Line(Window_Id w, std::string_view line) {
    QPlainTextEdit* e = Editor_Of(*d_, w, "Append_Line");
    if (!e) return;
    // An empty document already holds one empty line: the first line goes
    // into it, every later one into a new block. (Qt's own append treats a
    // document holding one empty line as empty, and loses that line.)
    QTextCursor c = e->textCursor();
    // The cursor may stand elsewhere, from a click or from Set_Scroll_Position; lines go to the
    // end regardless.
    c.movePosition(QTextCursor::End);
    Pane* p = d_->panes[w];
    if (p->lines++ > 0) c.insertBlock();
    // A line colour is valid once Set_Line_Colour was called for the pane; until then the text
    // keeps the editor's own colour. Long lines are cut at Pane_Columns, while SIZE_MAX leaves the
    // number of lines open.
    if (p->line_colour.isValid()) {
        QTextCharFormat f;
        f.setForeground(p->line_colour);
        c.insertText(Shown_Lines(line, Pane_Columns, SIZE_MAX), f);
    } else {
        c.insertText(Shown_Lines(line, Pane_Columns, SIZE_MAX));
    }
    e->setTextCursor(c);
    e->ensureCursorVisible();
    // Down to the new line, but from the left: a long line must not turn
    // the pane so that the starts of all lines are cut.
    e->horizontalScrollBar()->setValue(0);
}

std::size_t Qt_Kit::Text_Length(Window_Id w) {
    QPlainTextEdit* e = Editor_Of(*d_, w, "Text_Length");
    // Qt counts the closing paragraph mark too, so an empty document has one character and the
    // length comes out as 0.
    return e ? std::size_t(std::max(0, e->document()->characterCount() - 1)) : 0;
}

std::string Qt_Kit::Pane_Text(Window_Id w) {
    QPlainTextEdit* e = Editor_Of(*d_, w, "Pane_Text");
    return e ? S(e->toPlainText()) : std::string();
}

// ---------------------------------------------------------------- boxes and selectors

Answer Qt_Kit::Show_Message_Box(const Message_Box& box) {
    // The box belongs to the main window when there is one. Run_Modal does the waiting in place of
    // exec, so the guard and a scripted user can end a box no one answers.
    QMessageBox mb(d_->main);
    mb.setWindowTitle(Q(box.caption));
    // A box is read, not scrolled: a line quoted from a file is cut.
    mb.setText(Shown_Lines(box.text, Box_Columns, Box_Lines));
    switch (box.icon) {
        case Icon::Stop:
            mb.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            mb.setIcon(QMessageBox::Question);
            break;
        case Icon::Exclamation:
            mb.setIcon(QMessageBox::Warning);
            break;
        case Icon::Information:
            mb.setIcon(QMessageBox::Information);
            break;
    }
    if (box.buttons == Buttons::Ok) {
        mb.setStandardButtons(QMessageBox::Ok);
        mb.setDefaultButton(QMessageBox::Ok);
        d_->Run_Modal(mb);
        // With one button there is one answer, however the box was closed.
        return Answer::Ok;
    }
    if (box.buttons == Buttons::Ok_Cancel) {
        mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        mb.setDefaultButton(box.default_button == 2 ? QMessageBox::Cancel : QMessageBox::Ok);
        // Esc and the window's close button count as Cancel here.
        mb.setEscapeButton(QMessageBox::Cancel);
        return d_->Run_Modal(mb) == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
    }
    if (box.buttons == Buttons::Yes_No_Cancel) {
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        mb.setDefaultButton(box.default_button == 2 ? QMessageBox::No : QMessageBox::Yes);
        mb.setEscapeButton(QMessageBox::Cancel);
        const int r = d_->Run_Modal(mb);
        // Yes and No are told apart, and anything else the box returns is taken as Cancel.
        return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
    }
    // What remains is the question with Yes and No. It has no Cancel, so Esc is made to mean No.
    mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    mb.setDefaultButton(box.default_button == 2 ? QMessageBox::No : QMessageBox::Yes);
    mb.setEscapeButton(QMessageBox::No);
    return d_->Run_Modal(mb) == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

namespace {

// The selectors: Qt's own dialog (the same on every platform), the
// request's filters and name; the chosen paths, none when cancelled.
QStringList Run_File_Dialog(Qt_Windows& w, const File_Request& r, QFileDialog::FileMode mode, bool save) {
    // Built on the stack, so it is gone on return whichever way it was closed.
    QFileDialog fd(w.main, Q(r.title), Q(r.folder));
    fd.setOption(QFileDialog::DontUseNativeDialog, true);
    fd.setFileMode(mode);
    fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (mode == QFileDialog::Directory) fd.setOption(QFileDialog::ShowDirsOnly, true);
    QStringList filters;
    for (const File_Filter& f : Parse_Filter(r.filter)) {
        QStringList pats;
        for (const std::string& p : f.patterns) pats << Q(p);
        // Qt reads the patterns from the brackets, parted by blanks: a filter "Data" with "*.dat"
        // and "*.txt" becomes "Data (*.dat *.txt)".
        filters << Q(f.name) + " (" + pats.join(' ') + ")";
    }
    if (!filters.isEmpty()) fd.setNameFilters(filters);
    if (!r.initial_name.empty()) fd.selectFile(Q(r.initial_name));
    // Cancelled and nothing chosen look alike to the callers: an empty list, which they turn into
    // a choice that is not confirmed.
    if (w.Run_Modal(fd) != QDialog::Accepted) return {};
    return fd.selectedFiles();
}

}  // namespace

File_Choice Qt_Kit::Select_Open_File(const File_Request& r) {
    const QStringList f = Run_File_Dialog(*d_, r, QFileDialog::ExistingFile, false);
    return f.isEmpty() ? File_Choice{} : File_Choice{true, S(f.front())};
}

// ---------------------------------------------------------------- dialogs

bool Qt_Kit::Dialog_Load(const Dialog_Template& t) {
    // The dialog before is gone even when the new table is refused below, so after a refusal no
    // dialog is loaded.
    Dialog_Unload();
    Impl& d = *d_;
    // Ids are the key of the control table: with two alike, the second would hide the first from
    // the calls that read and set controls.
    for (std::size_t a = 0; a < t.controls.size(); ++a)
        for (std::size_t b = a + 1; b < t.controls.size(); ++b)
            if (t.controls[a].id == t.controls[b].id)
                return Set_Error(ERR_UI, ERR_UI_Mess,
                                 "Dialog_Load: control " + std::to_string(t.controls[a].id) +
                                     " appears twice in dialog " + std::to_string(t.id));
    d.dialog_table = t;
    d.dialog = new QDialog(d.main);
    d.dialog->setWindowTitle(Q(t.caption));
    // While it waits for its buttons the rest of the program takes no input,
    // as with a modal dialog; it stays open between the presses.
    d.dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog units come from the dialog's own font, so places and sizes grow with the font its
    // controls inherit.
    QFont font(Q(t.font_name), t.font_size);
    d.dialog->setFont(font);
    const Dialog_Units u = Units_Of(font);
    d.unit_x = u.x;
    d.unit_y = u.y;
    d.dialog->setFixedSize(u.X(t.width), u.Y(t.height));
    const int cancel = t.cancel_id;
    // Esc and the window's close button reject the dialog; they arrive as a press of the cancel
    // id, so Dialog_Wait has one kind of answer to give.
    QObject::connect(d.dialog, &QDialog::rejected, [this, cancel] { d_->pressed.push_back(cancel); });
    for (const Dialog_Control& c : t.controls)
        d.controls[c.id] = Build_Dialog_Control(d.dialog, c, u, [this](int id) { d_->pressed.push_back(id); });
    return true;
}

void Qt_Kit::Dialog_Show() {
    if (!d_->dialog) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Dialog_Show: no dialog is loaded");
        return;
    }
    // Larger than its screen's room, its controls scroll: every button stays
    // within reach.
    Fit_Form_Window(d_->dialog);
    d_->dialog->show();
    Fit_On_Screen(d_->dialog);
    d_->dialog->raise();
}

// Presses are queued, so one made before this call is returned at once and two quick ones come out
// in their order. The dialog stays loaded afterwards; the program reads its controls and calls
// again or unloads it.
int Qt_Kit::Dialog_Wait() {
    Impl& d = *d_;
    if (!d.dialog) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Dialog_Wait: no dialog is loaded");
        return 0;
    }
    // A wait that ended without a press counts as cancelled.
    if (!d.Wait_Until([&d] { return !d.pressed.empty(); }, "a button of the dialog")) return d.dialog_table.cancel_id;
    const int id = d.pressed.front();
    d.pressed.pop_front();
    return id;
}

namespace {
// A null return has already set the error state. The callers therefore report a wrong kind only
// for a control that was found but did not fit.
QWidget* Control_Of(Qt_Kit::Impl& d, int id, const char* caller) {
    if (!d.dialog) {
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no dialog is loaded");
        return nullptr;
    }
    auto it = d.controls.find(id);
    if (it != d.controls.end()) return it->second;
    Set_Error(ERR_UI, ERR_UI_Mess,
              std::string(caller) + ": dialog " + std::to_string(d.dialog_table.id) + " has no control " +
                  std::to_string(id));
    return nullptr;
}
void Wrong_Kind(int id, const char* caller) {
    Set_Error(ERR_UI, ERR_UI_Mess,
              std::string(caller) + ": control " + std::to_string(id) + " is of another kind");
}
}  // namespace

std::string Qt_Kit::Dialog_Get_String(int id) {
    QWidget* w = Control_Of(*d_, id, "Dialog_Get_String");
    std::string text;
    if (w && !Control_Get_Text(w, text)) Wrong_Kind(id, "Dialog_Get_String");
    return text;
}

int Qt_Kit::Dialog_Get_Integer(int id) {
    QWidget* w = Control_Of(*d_, id, "Dialog_Get_Integer");
    // qobject_cast of a null pointer gives null, so a control not found falls through these casts
    // to the return below.
    if (auto* s = qobject_cast<QSpinBox*>(w)) return s->value();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        int v = 0;
        // A text that is no integer gives 0 as well, so just the error state tells it from a field
        // that holds 0.
        if (Read_Integer_Text(S(e->text()), v)) return v;
        Set_Error(ERR_UI, ERR_UI_Mess,
                  "Dialog_Get_Integer: control " + std::to_string(id) + " holds no integer: " + S(e->text()));
        return 0;
    }
    if (w) Wrong_Kind(id, "Dialog_Get_Integer");
    return 0;
}

bool Qt_Kit::Dialog_Get_Check_Box(int id) {
    QWidget* w = Control_Of(*d_, id, "Dialog_Get_Check_Box");
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked();
    if (w) Wrong_Kind(id, "Dialog_Get_Check_Box");
    return false;
}

void Qt_Kit::Dialog_Put_String(int id, std::string_view text) {
    QWidget* w = Control_Of(*d_, id, "Dialog_Put_String");
    if (w && !Control_Put_Text(w, text)) Wrong_Kind(id, "Dialog_Put_String");
}

void Qt_Kit::Dialog_Put_Integer(int id, int value) {
    QWidget* w = Control_Of(*d_, id, "Dialog_Put_Integer");
    if (auto* s = qobject_cast<QSpinBox*>(w)) return s->setValue(value);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(QString::number(value));
    if (w) Wrong_Kind(id, "Dialog_Put_Integer");
}

void Qt_Kit::Dialog_Put_Check_Box(int id, bool checked) {
    QWidget* w = Control_Of(*d_, id, "Dialog_Put_Check_Box");
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->setChecked(checked);
    if (w) Wrong_Kind(id, "Dialog_Put_Check_Box");
}

void Qt_Kit::Dialog_Unload() {
    Impl& d = *d_;
    if (!d.dialog) return;
    // Cut off before the deletion, so that closing down cannot add a cancel press to the queue.
    QObject::disconnect(d.dialog, nullptr, nullptr, nullptr);
    delete d.dialog;
    d.dialog = nullptr;
    d.controls.clear();
    d.pressed.clear();
}

// ---------------------------------------------------------------- messages

Message Qt_Kit::Wait_Message() {
    Impl& d = *d_;
    // When the wait ends with no message, the program is told to close, as if its window had been
    // closed; a loop around this call then comes to its end.
    if (!d.Wait_Until([&d] { return !d.queue.empty(); }, "the user's next command"))
        return Message{Message_Type::Close_Request, Main_Window};
    const Message m = d.queue.front();
    d.queue.pop_front();
    // Done before the message is handed over, while the queue no longer holds it.
    Redraw_For(m);
    return m;
}

// Turns moves and releases on or off together; Report_Mouse sets them one by one. Qt reports moves
// without a button held only for widgets that track the mouse, hence the setting on the open
// panes. A pane opened later is not reached by this loop.
void Qt_Kit::Report_Mouse_Moves(bool on) {
    d_->report_moves = on;
    d_->report_releases = on;
    for (auto& [id, pane] : d_->panes) pane->setMouseTracking(on);
}

// Lets Qt handle what is waiting and returns without waiting for more; commands found that way
// stay in the queue for Wait_Message.
void Qt_Kit::Process_Pending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// ---------------------------------------------------------------- targets

void Qt_Kit::Select_Window(Window_Id w) {
    Pane* p = d_->Find(w, "Select_Window");
    if (!p) return;
    d_->target_pane = p;
    // An image would go before the pane in Target, so it has to be given up here.
    d_->target_image = nullptr;
}

Image_Id Qt_Kit::Create_Image(Pixel_Size size) {
    if (size.width <= 0 || size.height <= 0) {
        // The error returns 0, which is no image's number since they count from 1.
        Set_Error(ERR_UI, ERR_UI_Mess, "Create_Image: empty size");
        return 0;
    }
    const Image_Id id = d_->next_image++;
    d_->images[id] = Blank_Image(size.width, size.height);
    return id;
}

void Qt_Kit::Select_Image(Image_Id image) {
    auto it = d_->images.find(image);
    if (it == d_->images.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Select_Image: no image " + std::to_string(image));
        return;
    }
    d_->target_image = &it->second;
    d_->target_pane = nullptr;
}

void Qt_Kit::Copy_Image(Image_Id image, Window_Id w) {
    auto it = d_->images.find(image);
    Pane* p = d_->Find(w, "Copy_Image");
    if (it == d_->images.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Copy_Image: no image " + std::to_string(image));
        return;
    }
    if (!p) return;
    // With equal sizes the pane takes the image itself, which Qt shares without copying its
    // pixels. Otherwise it is drawn from the top left corner: a smaller image leaves the rest of
    // the pane as it was, a larger one is cut.
    if (it->second.size() == p->size()) {
        p->Set_Backing(it->second);  // shared until either is drawn into again
    } else {
        QPainter painter(&p->Backing());
        painter.drawImage(0, 0, it->second);
    }
    p->update();
}

void Qt_Kit::Destroy_Image(Image_Id image) {
    auto it = d_->images.find(image);
    if (it == d_->images.end()) return;
    // Given up before the entry is erased, as it points into it. Drawing then finds no target
    // until one is selected again.
    if (d_->target_image == &it->second) d_->target_image = nullptr;
    d_->images.erase(it);
}

// ---------------------------------------------------------------- 2D drawing

namespace {

// What a drawing call needs of the selected target.
struct Canvas {
    // Valid for one drawing call: raster points into the image's pixels, and plot and plot_box
    // hold the drawing state as it was on opening.
    QImage* image = nullptr;
    Pixel_Size size;
    Raster raster;
    Plot_Map plot{};
    Pixel_Box plot_box;
};

// Worked out anew for each call, because the target's size, the units and the plot area may have
// changed since the last. False means no target is selected; the error state then names the
// caller.
bool Open_Canvas(Qt_Kit::Impl& d, const char* caller, Canvas& c) {
    c.image = d.Target(caller);
    if (!c.image) return false;
    c.size = {c.image->width(), c.image->height()};
    c.raster = Raster_Of(*c.image);
    c.plot = d.Map_For(c.size);
    c.plot_box = d.Plot_Box(c.size);
    return true;
}

// A rectangle of pixels, filled or outlined as the fill mode says.
void Draw_Box(const Drawing_State& s, Canvas& c, Pixel_Box clip, Pixel_Box box, int hatch = 0) {
    // A hatch counts for solid fills alone; an outline is drawn the same with or without one.
    if (s.fill == Fill_Mode::Solid && hatch > 0)
        Fill_Hatched_Box(c.raster, clip, box, hatch, Pixel_Value(s.colour), s.exclusive_or);
    else if (s.fill == Fill_Mode::Solid)
        Fill_Box(c.raster, clip, box, Pixel_Value(s.colour), s.exclusive_or);
    else
        Outline_Box(c.raster, clip, box, Pixel_Value(s.colour), s.exclusive_or);
}

// A painter for text in the current colour and text size.
void Prepare_Text(const Qt_Kit::Impl& d, QPainter& p, Pixel_Size t) {
    p.setFont(d.Text_Font(t));
    p.setPen(d.Pen());
}

}  // namespace

void Qt_Kit::Clear() {
    Canvas c;
    if (!Open_Canvas(*d_, "Clear", c)) return;
    // Whitens the drawing area, not the whole target, so several areas on one window can be
    // cleared one at a time. Clear_To_Colour covers the whole of it.
    Fill_Box(c.raster, Whole(c.raster), d_->Area_Box(c.size), 0xFFFFFFFFu, false);
    d_->Drawn();
}

void Qt_Kit::Rectangle(double x1, double y1, double x2, double y2) {
    Canvas c;
    if (!Open_Canvas(*d_, "Rectangle", c)) return;
    const Point a = state_.Graphics_To_Pixel({x1, y1}, c.size),
                b = state_.Graphics_To_Pixel({x2, y2}, c.size);
    // In graphics units and clipped to the target alone, so boxes can stand beside the plot;
    // Plot_Rectangle takes plot units and stays inside the plot area.
    Draw_Box(state_, c, Whole(c.raster), Box_Between(a.x, a.y, b.x, b.y, c.size), fill_hatch_);
    d_->Drawn();
}

void Qt_Kit::Line(double x1, double y1, double x2, double y2) {
    Canvas c;
    if (!Open_Canvas(*d_, "Line", c)) return;
    const Point a = state_.Graphics_To_Pixel({x1, y1}, c.size),
                b = state_.Graphics_To_Pixel({x2, y2}, c.size);
    Draw_Styled_Line(c.raster, Whole(c.raster), {a.x, a.y, b.x, b.y}, {Pixel_Value(state_.colour), state_.exclusive_or}, line_style_);
    d_->Drawn();
}

// Draws in a painter moved to the given point and turned there, so that justifying is a plain
// shift along the turned base line. The end of the text is kept for Text_Continued, either
// measured or still to be measured.
void Qt_Kit::Text(double x, double y, std::string_view text) {
    Canvas c;
    if (!Open_Canvas(*d_, "Text", c)) return;
    const Point a = state_.Graphics_To_Pixel({x, y}, c.size);
    QPainter p(c.image);
    Prepare_Text(*d_, p, c.size);
    // Justified along the base line, turned about the given point.
    const Text_Style& ts = text_style_;
    const QString drawn = d_->Drawn_Text(text);
    const QFontMetricsF fm(p.font());
    // A left-justified text on no ground is not measured here: its end is
    // measured only when a continued text needs it (shaping costs most).
    const bool measured = ts.justify != Text_Justify::Left || text_font_.background >= 0;
    const double advance = measured ? fm.horizontalAdvance(drawn) : 0;
    const double w = ts.justify == Text_Justify::Left ? 0 : advance;
    // For a text 40 pixels wide the shift is 0 when left-justified, -20 when centred and -40 when
    // right-justified; w is 0 in the first case, measured or not.
    const double shift = ts.justify == Text_Justify::Centre ? -0.5 * w : -w;
    p.translate(a.x, a.y);
    // Qt turns clockwise for positive angles and the kit anticlockwise, hence the sign.
    if (ts.angle != 0) p.rotate(-ts.angle);
    // The base line is lifted by the descent, so the lowest strokes of the letters end at the
    // point given rather than below it.
    const double base = -fm.descent();
    if (text_font_.background >= 0) {
        // The ground is filled before the text goes over it, from the top of the ascent to the
        // bottom of the descent.
        const Colour b = Colour_From_RGB(text_font_.background);
        p.fillRect(QRectF(shift, base - fm.ascent(), advance, fm.ascent() + fm.descent()),
                   QColor(b.red, b.green, b.blue));
    }
    p.drawText(QPointF(shift, base), drawn);
    // The next continued text starts at the end of this one's base line.
    Impl::Text_End& e = d_->text_end;
    // The drawing state and the font are copied because both may change before a continued text
    // asks for the end. If the text was not measured, advance is 0 here and the flag is set so
    // that the width is added later.
    e = {!measured, a, ts.angle * 3.14159265358979323846 / 180, shift + advance, c.size, state_, p.font(), drawn};
    if (measured) Resolve_Text_End();
    d_->Drawn();
}

void Qt_Kit::Resolve_Text_End() {
    Impl::Text_End& e = d_->text_end;
    // The flag is cleared with the addition, so a second call does not add the width twice.
    if (e.pending) e.along += QFontMetricsF(e.font).horizontalAdvance(e.text), e.pending = false;
    // Pixel rows grow downwards while the angle turns anticlockwise, so the sine is taken off: at
    // 90 degrees and 40 pixels along, the next text starts 40 rows higher. The units used are
    // those of the time of writing.
    text_next_ = e.units.Pixel_To_Graphics({e.at.x + e.along * std::cos(e.angle), e.at.y - e.along * std::sin(e.angle)},
                                           e.target);
}

void Qt_Kit::Text_Continued(std::string_view text) {
    // The base method writes at text_next_, which is out of date while the end is pending.
    if (d_->text_end.pending) Resolve_Text_End();
    Kit::Text_Continued(text);
}

Point Qt_Kit::Text_Extent(std::string_view text) {
    Canvas cv;
    if (!Open_Canvas(*d_, "Text_Extent", cv)) return {};
    const QFontMetricsF m(d_->Text_Font(cv.size));
    const double w = m.horizontalAdvance(d_->Drawn_Text(text)), h = m.ascent() + m.descent();
    // The difference between two converted points is the size in graphics units; where the origin
    // lies drops out of it.
    const Point a = state_.Pixel_To_Graphics({0, 0}, cv.size), b = state_.Pixel_To_Graphics({w, h}, cv.size);
    return {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// ---------------------------------------------------------------- presentation plots

void Qt_Kit::Plot_Data(const Data_Set& set) {
    Canvas c;
    if (!Open_Canvas(*d_, "Plot_Data", c)) return;
    const Plot_Map& m = c.plot;
    const Pixel_Box clip = c.plot_box;
    Raster& r = c.raster;
    const std::uint32_t value = Pixel_Value(set.colour);
    const bool xor_mode = state_.exclusive_or;
    // Points are pairs, so what the longer of the two lists has beyond the other is ignored.
    const std::size_t n = std::min(set.x.size(), set.y.size());
    if (set.style == Plot_Style::Error_Bars) {
        const std::size_t ne = set.error.size();
        for (std::size_t k = 0; k < n; ++k) {
            // A point beyond the end of the error list gets an error of 0, which leaves a bar of
            // no length at its value.
            const double e = k < ne ? set.error_scale * set.error[k] : 0.0, px = m.X(set.x[k]);
            const double y0 = m.Y(set.y[k] - e), y1 = m.Y(set.y[k] + e);
            Draw_Styled_Line(r, clip, {px, y0, px, y1}, {value, xor_mode}, line_style_);
            if (set.error_cap > 0) {
                // error_cap is the half width of the end strokes in plot units of x, so they widen
                // and narrow with the x range.
                const double a = m.X(set.x[k] - set.error_cap), b = m.X(set.x[k] + set.error_cap);
                Draw_Styled_Line(r, clip, {a, y0, b, y0}, {value, xor_mode}, line_style_);
                Draw_Styled_Line(r, clip, {a, y1, b, y1}, {value, xor_mode}, line_style_);
            }
        }
    } else if (set.style == Plot_Style::Lines) {
        // Starts at the second point, as each segment joins a point to the one before; a single
        // point draws nothing. The last argument is false for the first segment and true for the
        // rest.
        for (std::size_t k = 1; k < n; ++k)
            Draw_Styled_Line(r, clip, {m.X(set.x[k - 1]), m.Y(set.y[k - 1]), m.X(set.x[k]), m.Y(set.y[k])}, {value, xor_mode}, line_style_, k > 1);
    } else {
        const double area_w = std::fabs(state_.area_x2 - state_.area_x1) * c.size.width;
        const double area_h = std::fabs(state_.area_y2 - state_.area_y1) * c.size.height;
        // The width is a fraction of the drawing area: 0.01 of 800 pixels gives 8, and a marker is
        // at least one pixel wide.
        const int mw = std::max(1, int(std::lround(set.marker_width * area_w)));
        const int mh = std::max(1, int(std::lround(set.marker_height * area_h)));
        for (std::size_t k = 0; k < n; ++k) {
            const double px = m.X(set.x[k]), py = m.Y(set.y[k]);
            // Written so that a NaN fails it too. Such positions are skipped because turning them
            // into an int is undefined when they do not fit.
            if (!(std::fabs(px) < 1e9 && std::fabs(py) < 1e9)) continue;
            const int cx = int(std::floor(px)), cy = int(std::floor(py));
            // The box takes in its first column and row but not its last: around cx = 100 a width
            // of 5 covers pixels 98 to 102, and a width of 4 covers 99 to 102.
            const Pixel_Box box{cx - (mw - 1) / 2, cy - (mh - 1) / 2, cx - (mw - 1) / 2 + mw,
                                cy - (mh - 1) / 2 + mh};
            switch (set.marker) {
                case Marker_Shape::Filled_Square:
                    Fill_Box(r, clip, box, value, xor_mode);
                    break;
                case Marker_Shape::Plus:
                    Fill_Box(r, clip, {box.x0, cy, box.x1, cy + 1}, value, xor_mode);
                    // The upright stroke is drawn in two parts around the middle row, which the
                    // level stroke has already covered. Drawn in one piece, its middle pixel would
                    // be flipped back in exclusive-or mode.
                    Fill_Box(r, clip, {cx, box.y0, cx + 1, cy}, value, xor_mode);
                    Fill_Box(r, clip, {cx, cy + 1, cx + 1, box.y1}, value, xor_mode);
                    break;
                case Marker_Shape::Cross:
                    // The ends are pixels inside the box, so 1 is taken from the sides the box
                    // does not include.
                    Draw_Line(r, clip, {double(box.x0), double(box.y0), double(box.x1 - 1), double(box.y1 - 1)},
                              {value, xor_mode});
                    Draw_Line(r, clip, {double(box.x1 - 1), double(box.y0), double(box.x0), double(box.y1 - 1)},
                              {value, xor_mode});
                    break;
                default:  // the filled shapes of the plot preferences
                    Fill_Marker(r, clip, box, set.marker, value, xor_mode);
                    break;
            }
        }
    }
    d_->Drawn();
}

void Qt_Kit::Plot_Segments(std::span<const Segment> segments) {
    Canvas c;
    if (!Open_Canvas(*d_, "Plot_Segments", c)) return;
    const std::uint32_t value = Pixel_Value(state_.colour);
    // A thin solid segment on the same pixels as the one before it (many
    // marks of one column) is not drawn again; exclusive-or draws every one.
    const bool thin = !state_.exclusive_or && line_style_.width <= 1 && line_style_.pattern == Line_Pattern::Solid;
    const Pixel_Box box = Intersect(c.plot_box, Whole(c.raster));
    // Both ends must lie within the visible box, short of its last column and row, before their
    // pixels are compared; that also keeps them in the range of an int.
    auto inside = [&](double x, double y) { return x >= box.x0 && x < box.x1 - 1 && y >= box.y0 && y < box.y1 - 1; };
    bool have_last = false;
    int last[4] = {0, 0, 0, 0};
    for (const Segment& s : segments) {
        const double x1 = c.plot.X(s.x1), y1 = c.plot.Y(s.y1), x2 = c.plot.X(s.x2), y2 = c.plot.Y(s.y2);
        if (thin && inside(x1, y1) && inside(x2, y2)) {
            const int now[4] = {int(std::floor(x1)), int(std::floor(y1)), int(std::floor(x2)), int(std::floor(y2))};
            // Ends at 10.2 and 10.7 share pixel 10, so a second segment between the same two
            // pixels is passed over.
            if (have_last && std::equal(now, now + 4, last)) continue;
            std::copy(now, now + 4, last);
            have_last = true;
        } else {
            // Something else has been drawn since, so the next segment is not compared with the
            // older one.
            have_last = false;
        }
        Draw_Styled_Line(c.raster, c.plot_box, {x1, y1, x2, y2}, {value, state_.exclusive_or}, line_style_);
    }
    d_->Drawn();
}

void Qt_Kit::Plot_Rectangle(double x1, double y1, double x2, double y2) {
    Canvas c;
    if (!Open_Canvas(*d_, "Plot_Rectangle", c)) return;
    Draw_Box(state_, c, c.plot_box,
             Box_Between(c.plot.X(x1), c.plot.Y(y1), c.plot.X(x2), c.plot.Y(y2), c.size), fill_hatch_);
    d_->Drawn();
}

void Qt_Kit::Plot_Axes(const Axes& axes) {
    Canvas c;
    if (!Open_Canvas(*d_, "Plot_Axes", c)) return;
    const Plot_Map& m = c.plot;
    Raster& r = c.raster;
    const std::uint32_t value = Pixel_Value(state_.colour);
    const Drawing_State& s = state_;
    // The x axis stands at a value of y and the y axis at a value of x, so the two may cross
    // anywhere in the plot.
    const double ax_y = m.Y(axes.x_axis_at), ax_x = m.X(axes.y_axis_at);
    // Axes are drawn plainly: the line style and the exclusive-or mode of the data do not apply to
    // them.
    Draw_Line(r, Whole(r), {m.X(s.user_x1), ax_y, m.X(s.user_x2), ax_y}, {value, false});
    Draw_Line(r, Whole(r), {ax_x, m.Y(s.user_y1), ax_x, m.Y(s.user_y2)}, {value, false});
    if (axes.style == Axis_Style::Line_Only) return d_->Drawn();

    const int tick = d_->Tick_Length(c.size);
    QPainter p(c.image);
    Prepare_Text(*d_, p, c.size);
    const QFontMetrics fm = p.fontMetrics();
    const bool numbers = axes.style == Axis_Style::Ticks_And_Numbers;
    double step = 0;
    // The call works out the spacing along with the ticks; Tick_Label takes that step as well as
    // the value, so the labels of an axis can agree in their form.
    for (double v : Axis_Ticks(s.user_x1, s.user_x2, 8, step)) {
        const double x = m.X(v);
        Draw_Line(r, Whole(r), {x, ax_y, x, ax_y + tick}, {value, false});
        if (!numbers) continue;
        const QString label = Q(Tick_Label(v, step));
        // Centred under its tick. drawText takes the base line, so the ascent is added to bring
        // the top of the digits just below the tick's end.
        p.drawText(QPointF(x - fm.horizontalAdvance(label) / 2.0, ax_y + tick + fm.ascent() + 1), label);
    }
    for (double v : Axis_Ticks(s.user_y1, s.user_y2, 6, step)) {
        const double y = m.Y(v);
        Draw_Line(r, Whole(r), {ax_x - tick, y, ax_x, y}, {value, false});
        if (!numbers) continue;
        const QString label = Q(Tick_Label(v, step));
        // Ends 3 pixels short of the tick, whatever its length, so the numbers line up on the
        // right; half the ascent brings their middle to the height of the tick.
        p.drawText(QPointF(ax_x - tick - 3 - fm.horizontalAdvance(label), y + fm.ascent() / 2.0 - 1), label);
    }
    d_->Drawn();
}

void Qt_Kit::Axis_Titles(std::string_view x_title, std::string_view y_title) {
    Canvas c;
    if (!Open_Canvas(*d_, "Axis_Titles", c)) return;
    const Pixel_Box plot = c.plot_box;
    QPainter p(c.image);
    Prepare_Text(*d_, p, c.size);
    const QFontMetrics fm = p.fontMetrics();
    const int tick = d_->Tick_Length(c.size);
    // Below the numbers of the x axis, and left of those of the y axis.
    const QString xt = Q(x_title), yt = Q(y_title);
    // Leaves room for the tick and one row of numbers under the plot box. It goes by the box, not
    // by where the axes cross, so an axis through the middle of the plot does not move its title.
    p.drawText(QPointF((plot.x0 + plot.x1) / 2.0 - fm.horizontalAdvance(xt) / 2.0,
                       plot.y1 + tick + fm.height() + fm.ascent() + 2),
               xt);
    p.save();
    // The width of "00000.0" stands for the column of numbers, so the title keeps its place when
    // the labels change. Turned by -90 the text runs upwards, so it starts half its length below
    // the middle of the box.
    p.translate(plot.x0 - tick - 6 - fm.horizontalAdvance(QStringLiteral("00000.0")) - fm.descent(),
                (plot.y0 + plot.y1) / 2.0 + fm.horizontalAdvance(yt) / 2.0);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), yt);
    p.restore();
    d_->Drawn();
}

void Qt_Kit::Plot_Title(std::string_view title) {
    Canvas c;
    if (!Open_Canvas(*d_, "Plot_Title", c)) return;
    QPainter p(c.image);
    Prepare_Text(*d_, p, c.size);
    const QFontMetrics fm = p.fontMetrics();
    const QString text = Q(title);
    // Centred over the plot box, with the lowest strokes of the letters 4 pixels above it.
    p.drawText(QPointF((c.plot_box.x0 + c.plot_box.x1) / 2.0 - fm.horizontalAdvance(text) / 2.0,
                       c.plot_box.y0 - fm.descent() - 4),
               text);
    d_->Drawn();
}

// ---------------------------------------------------------------- test access

const QImage* Qt_Kit::Image(Image_Id image) const {
    // The pointer holds until the image is destroyed or the kit closes; later drawing shows
    // through it.
    auto it = d_->images.find(image);
    return it == d_->images.end() ? nullptr : &it->second;
}

const QImage* Qt_Kit::Window_Image(Window_Id w) const {
    auto it = d_->panes.find(w);
    return it == d_->panes.end() ? nullptr : &it->second->Backing();
}

QWidget* Qt_Kit::Dialog_Widget() const { return d_->dialog; }

QWidget* Qt_Kit::Dialog_Control_Widget(int id) const {
    auto it = d_->controls.find(id);
    return it == d_->controls.end() ? nullptr : it->second;
}

double Qt_Kit::Dialog_Unit_X() const { return d_->unit_x; }
double Qt_Kit::Dialog_Unit_Y() const { return d_->unit_y; }

bool Qt_Kit::Save_Screenshot(const std::string& png_path) {
    // Repaints still waiting are done first, so the picture shows what has been drawn. Window 0
    // stands for the whole screen.
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return Set_Error(ERR_UI, ERR_UI_Mess, "Save_Screenshot: no screen");
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(Q(png_path), "PNG"))
        return Set_Error(ERR_UI, ERR_UI_Mess, "Save_Screenshot: cannot write " + png_path);
    return true;
}

// ---------------------------------------------------------------- main-window frame

void Qt_Kit::Impl::Add_Menu_Item(QWidget* where, const Menu_Item& it, bool in_popup) {
    // On the menu bar itself the cast fails and a separator is dropped without a word, as a bar
    // has no addSeparator of a menu.
    if (it.id == 0 && it.text.empty() && it.items.empty()) {  // a separator line
        if (auto* menu = qobject_cast<QMenu*>(where)) menu->addSeparator();
        return;
    }
    if (!it.items.empty()) {  // a popup inside a popup
        // The cast holds because items with sub-items come here from inside a popup; the popups on
        // the bar are made by the callers.
        auto* menu = static_cast<QMenu*>(where)->addMenu(Q(it.text));
        popups[it.text] = menu;
        for (const Menu_Item& sub : it.items) Add_Menu_Item(menu, sub, true);
        return;
    }
    auto* action = new QAction(Q(it.text), where);
    // Menu accelerators: the text after a tab names the key ("Open\tCtrl+O").
    if (const std::size_t tab = it.text.find('\t'); tab != std::string::npos) {
        action->setText(Q(it.text.substr(0, tab)));
        // The key is taken off the text and given to the action, so Qt shows it at the right of
        // the item and also acts on it, whichever window of the program has the focus.
        action->setShortcut(QKeySequence(Q(it.text.substr(tab + 1))));
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // Popup items can be checked from the start, which leaves room for a mark; one on the bar is
    // made so when it begins checked.
    action->setCheckable(in_popup || it.checked);
    action->setChecked(it.checked);
    where->addAction(action);
    // The tables hold one action for an id: with two items of the same id, later calls reach the
    // one added last.
    actions[it.id] = action;
    checks[it.id] = it.checked;
    enabled[it.id] = true;
    const int id = it.id;
    QObject::connect(action, &QAction::triggered, [this, id](bool) {
        // Check marks are the program's: undo Qt's own toggle.
        actions[id]->setChecked(checks[id]);
        Post(Message{Message_Type::Menu_Command, Main_Window, id});
    });
}

void Qt_Kit::Set_Menu_Enabled(int id, bool on) {
    // Kept for an id without an item as well, because Show_Toolbar asks Menu_Enabled when it makes
    // a button later.
    d_->enabled[id] = on;
    if (auto it = d_->actions.find(id); it != d_->actions.end()) it->second->setEnabled(on);
    for (QAction* b : d_->buttons[id]) b->setEnabled(on);
}

bool Qt_Kit::Menu_Enabled(int id) {
    auto it = d_->enabled.find(id);
    return it == d_->enabled.end() || it->second;
}

void Qt_Kit::Set_Popup_Enabled(std::string_view popup_text, bool on) {
    // The table compares without a string of its own type, so the view is looked up as it is.
    auto it = d_->popups.find(popup_text);
    if (it == d_->popups.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Popup_Enabled: no popup " + std::string(popup_text));
        return;
    }
    it->second->setEnabled(on);
    // The menu's own action is its title on the bar, which is what the user sees greyed.
    it->second->menuAction()->setEnabled(on);
}

void Qt_Kit::Set_Menu_Text(int id, std::string_view text) {
    auto it = d_->actions.find(id);
    if (it == d_->actions.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Menu_Text: no menu item " + std::to_string(id));
        return;
    }
    it->second->setText(Q(text));
}

std::string Qt_Kit::Menu_Text(int id) {
    auto it = d_->actions.find(id);
    return it == d_->actions.end() ? std::string() : S(it->second->text());
}

namespace {

QIcon Icon_Of(const Toolbar_Icon& icon, int pixels = 16) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16 && c < int(icon.rows[r].size()); ++c) {
            const char ch = icon.rows[r][c];
            for (const auto& [key, rgb] : icon.palette)
                if (key == ch) {
                    const Colour k = Colour_From_RGB(rgb);
                    img.setPixel(c, r, qRgb(k.red, k.green, k.blue));
                }
        }
    // Scaled without smoothing, so the pixels of the picture keep hard edges.
    if (pixels > 0 && pixels != 16) img = img.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return QIcon(QPixmap::fromImage(img));
}

}  // namespace

void Qt_Kit::Show_Toolbar(Toolbar_Place place, const Toolbar& bar) {
    Impl& d = *d_;
    if (!d.main) return;
    // The bar at that place goes first, and its buttons leave the tables with it.
    Remove_Toolbar(place);
    const int k = place == Toolbar_Place::Top ? 0 : 1;
    auto* tb = new QToolBar(d.main);
    // 16 pixels, the size the pictures are drawn in, unless the bar asks for another.
    const int pixels = bar.button_pixels > 0 ? bar.button_pixels : 16;
    tb->setIconSize(QSize(pixels, pixels));
    tb->setMovable(false);
    d.main->addToolBar(k == 0 ? Qt::TopToolBarArea : Qt::BottomToolBarArea, tb);
    for (const Toolbar_Button& b : bar.buttons) {
        if (b.id == 0) {
            tb->addSeparator();
            continue;
        }
        QAction* a = tb->addAction(
            Icon_Of(b.picture == Standard_Picture::None ? b.icon : Standard_Toolbar_Icon(b.picture), pixels),
            Q(b.tooltip));
        a->setToolTip(Q(b.tooltip));
        // A new button takes over the state its command already has, so menu and toolbar agree
        // from the start.
        a->setEnabled(Menu_Enabled(b.id));
        if (d.checks.count(b.id) && d.checks[b.id]) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        const int id = b.id;
        QObject::connect(a, &QAction::triggered, [this, id, a](bool) {
            // The mark goes back to what the program last set, as for menu items, and the click is
            // then posted as the same command.
            a->setChecked(d_->checks[id]);
            d_->Post(Message{Message_Type::Menu_Command, Main_Window, id});
        });
        d.buttons[id].push_back(a);
    }
    d.bars[k] = tb;
    d.bar_ids[k] = bar.id;
    Apply_Button_States();
}

void Qt_Kit::Remove_Toolbar(Toolbar_Place place) {
    Impl& d = *d_;
    const int k = place == Toolbar_Place::Top ? 0 : 1;
    if (!d.bars[k]) return;
    // The actions belong to the bar and go with it below, so they are taken out of the lists by id
    // beforehand. The menu items of those ids stay.
    for (QAction* a : d.bars[k]->actions())
        for (auto& [id, list] : d.buttons) std::erase(list, a);
    d.main->removeToolBar(d.bars[k]);
    delete d.bars[k];
    d.bars[k] = nullptr;
    d.bar_ids[k] = 0;
}

int Qt_Kit::Toolbar_Shown(Toolbar_Place place) { return d_->bar_ids[place == Toolbar_Place::Top ? 0 : 1]; }

// ---------------------------------------------------------------- child-window frame
// The toolbar and the status bar are children of the child window's pane,
// found again by their type; a button's id is its action's data.

namespace {

// Looks among the pane's direct children alone, so a bar that belongs to a pane further inside is
// not taken for this one.
QToolBar* Child_Bar(QWidget* pane) { return pane->findChild<QToolBar*>(QString(), Qt::FindDirectChildrenOnly); }
QStatusBar* Child_Status(QWidget* pane) {
    return pane->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
}
QAction* Child_Action(QWidget* pane, int id) {
    if (QToolBar* tb = Child_Bar(pane))
        for (QAction* a : tb->actions())
            if (a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
}

// The item of that id in the pane's menu bar (Set_Child_Menu), at any depth.
QAction* Child_Menu_Action(QWidget* pane, int id) {
    auto* bar = pane->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar) return nullptr;
    // Items of nested popups are found too, as this search goes through all levels below the bar.
    // Popup titles have no data and are passed over, which matters because missing data would read
    // as 0.
    for (QAction* a : bar->findChildren<QAction*>())
        if (a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
}

// The toolbar button and the menu item of an id in a child window's pane;
// ERR_UI in the caller's name when it has neither.
std::array<QAction*, 2> Child_Id_Actions(QWidget* pane, int id, const char* caller) {
    // Both places are returned, so a change reaches the button and the menu item of the same
    // command together.
    const std::array<QAction*, 2> a{Child_Action(pane, id), Child_Menu_Action(pane, id)};
    if (!a[0] && !a[1]) Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no button " + std::to_string(id));
    return a;
}

}  // namespace

void Qt_Kit::Show_Child_Toolbar(Window_Id w, const Toolbar& bar) {
    Pane* p = d_->Find(w, "Show_Child_Toolbar");
    if (!p || w == Main_Window) return;
    // One toolbar for each child window: the earlier one is deleted, and deleting none does
    // nothing.
    delete Child_Bar(p);
    auto* tb = new QToolBar(p);
    const int pixels = bar.button_pixels > 0 ? bar.button_pixels : 16;
    tb->setIconSize(QSize(pixels, pixels));
    tb->setMovable(false);
    for (const Toolbar_Button& b : bar.buttons) {
        if (b.id == 0) {
            tb->addSeparator();
            continue;
        }
        QAction* a = tb->addAction(
            Icon_Of(b.picture == Standard_Picture::None ? b.icon : Standard_Toolbar_Icon(b.picture), pixels),
            Q(b.tooltip));
        a->setToolTip(Q(b.tooltip));
        // The id travels with the action, so no table of the kit has to be kept in step when the
        // window closes.
        a->setData(b.id);
        const int id = b.id;
        // Here now is the state after Qt's own flip, so its opposite is the mark as it was before
        // the click.
        QObject::connect(a, &QAction::triggered, [this, w, id, a](bool now) {
            // A check mark is the program's to set (Set_Child_Button_Checked),
            // not the click's.
            if (a->isCheckable()) a->setChecked(!now);
            d_->Post(Message{Message_Type::Menu_Command, w, id});
        });
    }
    // Below a menu bar of the window when it has one (Set_Child_Menu).
    if (p->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        static_cast<QVBoxLayout*>(p->layout())->insertWidget(0, tb, 0, Qt::AlignTop);
    else
        p->layout()->setMenuBar(tb);
    tb->show();
}

void Qt_Kit::Set_Child_Button_Enabled(Window_Id w, int id, bool enabled) {
    Pane* p = d_->Find(w, "Set_Child_Button_Enabled");
    if (!p) return;
    for (QAction* a : Child_Id_Actions(p, id, "Set_Child_Button_Enabled"))
        if (a) a->setEnabled(enabled);
}

bool Qt_Kit::Child_Button_Enabled(Window_Id w, int id) {
    auto it = d_->panes.find(w);
    if (it == d_->panes.end()) return false;
    // The toolbar is asked before the menu, and an unknown window or id gives false without
    // touching the error state.
    QAction* a = Child_Action(it->second, id);
    if (!a) a = Child_Menu_Action(it->second, id);
    return a && a->isEnabled();
}

void Qt_Kit::Set_Child_Button_Checked(Window_Id w, int id, bool checked) {
    Pane* p = d_->Find(w, "Set_Child_Button_Checked");
    if (!p) return;
    for (QAction* a : Child_Id_Actions(p, id, "Set_Child_Button_Checked"))
        if (a) a->setCheckable(true), a->setChecked(checked);
}

bool Qt_Kit::Child_Button_Checked(Window_Id w, int id) {
    auto it = d_->panes.find(w);
    if (it == d_->panes.end()) return false;
    const QAction* a = Child_Action(it->second, id);
    return (a || (a = Child_Menu_Action(it->second, id))) && a->isChecked();
}

void Qt_Kit::Set_Child_Status_Parts(Window_Id w, std::span<const int> widths) {
    Pane* p = d_->Find(w, "Set_Child_Status_Parts");
    if (!p || w == Main_Window) return;
    QStatusBar* bar = Child_Status(p);
    if (!bar) {
        bar = new QStatusBar(p);
        bar->setSizeGripEnabled(false);
        auto* layout = static_cast<QVBoxLayout*>(p->layout());
        // The stretch takes the free height and holds the bar at the bottom. It is added once,
        // with the bar; later calls change the labels alone.
        layout->addStretch(1);
        layout->addWidget(bar);
    }
    // The old parts are deleted outright, so the labels found under the bar afterwards are the new
    // ones, numbered from 1.
    for (QLabel* l : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->removeWidget(l);
        delete l;
    }
    for (int width : widths) {
        auto* l = new Status_Label(bar);
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // ---- as wide as asked, the last the rest
        // A positive width is a least width in pixels, held to 2000; a part of 0 gets the stretch
        // and shares what is left.
        if (width > 0) l->Set_Least(std::min(width, 2000));
        bar->addWidget(l, width > 0 ? 0 : 1);
    }
    bar->show();
}

void Qt_Kit::Set_Child_Status_Text(Window_Id w, int part, std::string_view text) {
    Pane* p = d_->Find(w, "Set_Child_Status_Text");
    QStatusBar* bar = p ? Child_Status(p) : nullptr;
    const auto labels = bar ? bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly) : QList<QLabel*>();
    // Parts count from 1. An unknown window ends here too, as its list of labels is empty.
    if (part < 1 || part > int(labels.size())) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Child_Status_Text: no status part " + std::to_string(part));
        return;
    }
    if (auto* l = dynamic_cast<Status_Label*>(labels[part - 1])) l->Set(Q(text));
}

std::string Qt_Kit::Child_Status_Text(Window_Id w, int part) {
    auto it = d_->panes.find(w);
    QStatusBar* bar = it != d_->panes.end() ? Child_Status(it->second) : nullptr;
    if (!bar) return {};
    const auto labels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (part < 1 || part > int(labels.size())) return {};
    const auto* l = dynamic_cast<const Status_Label*>(labels[part - 1]);
    // The whole text as it was set, which a label too narrow for it need not be showing.
    return S(l ? l->Full() : labels[part - 1]->text());
}

void Qt_Kit::Set_Status_Parts(std::span<const int> widths) {
    Impl& d = *d_;
    if (!d.main) return;
    QStatusBar* bar = d.main->statusBar();
    for (QLabel* l : d.status) {
        bar->removeWidget(l);
        delete l;
    }
    d.status.clear();
    for (int w : widths) {
        auto* l = new Status_Label(bar);
        // A width of 1500 gives a stretch of 3, while 200 still gives 1 because a stretch of 0
        // would leave the part no share.
        bar->addWidget(l, w > 0 ? std::max(1, w / 500) : 1);  // widths in proportion; 0 the rest
        d.status.push_back(l);
    }
}

void Qt_Kit::Set_Status_Text(int part, std::string_view text) {
    if (part < 1 || part > int(d_->status.size())) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Status_Text: no status part " + std::to_string(part));
        return;
    }
    d_->status[part - 1]->Set(Q(text));
}

std::string Qt_Kit::Status_Text(int part) {
    if (part < 1 || part > int(d_->status.size())) return {};
    // Reads back the text that was set, in the same numbering from 1 as Set_Status_Text.
    return S(d_->status[part - 1]->Full());
}

void Qt_Kit::Set_Cursor(Cursor_Shape shape) {
    // A shape not named below gives the ordinary arrow.
    Qt::CursorShape q = Qt::ArrowCursor;
    if (shape == Cursor_Shape::Cross) q = Qt::CrossCursor;
    if (shape == Cursor_Shape::Move) q = Qt::SizeAllCursor;
    if (shape == Cursor_Shape::Busy) q = Qt::WaitCursor;
    // The frame too: a form shown in the main window takes the place of
    // its central pane.
    if (d_->main) d_->main->setCursor(q);
    for (auto& [id, pane] : d_->panes) pane->setCursor(q);
}

void Qt_Kit::Report_Mouse(bool press, bool release, bool move) {
    d_->report_presses = press;
    d_->report_releases = release;
    d_->report_moves = move;
    // Tracking follows the moves alone: presses and releases reach a pane without it, and
    // switching it off spares the events of an idle mouse.
    for (auto& [id, pane] : d_->panes) pane->setMouseTracking(move);
}

File_Choice Qt_Kit::Select_Save_File(const File_Request& r) {
    const QStringList f = Run_File_Dialog(*d_, r, QFileDialog::AnyFile, true);
    return f.isEmpty() ? File_Choice{} : File_Choice{true, S(f.front())};
}

Files_Choice Qt_Kit::Select_Open_Files(const File_Request& r) {
    Files_Choice c;
    for (const QString& f : Run_File_Dialog(*d_, r, QFileDialog::ExistingFiles, false)) c.paths.push_back(S(f));
    // A cancelled selector leaves the list empty, so having a path at all is the sign of a choice.
    c.confirmed = !c.paths.empty();
    return c;
}

File_Choice Qt_Kit::Select_Folder(const File_Request& r) {
    const QStringList f = Run_File_Dialog(*d_, r, QFileDialog::Directory, false);
    return f.isEmpty() ? File_Choice{} : File_Choice{true, S(f.front())};
}

Colour_Choice Qt_Kit::Choose_Colour(Colour initial) {
    QColorDialog box(QColor(initial.red, initial.green, initial.blue), d_->main);
    // A default QColor is invalid, which marks the cancelled case; the result then keeps the
    // colour the caller came with.
    const QColor q = d_->Run_Modal(box) == QDialog::Accepted ? box.selectedColor() : QColor();
    Colour_Choice c{false, initial};
    if (q.isValid()) {
        c.confirmed = true;
        c.colour = Colour{(unsigned char)q.red(), (unsigned char)q.green(), (unsigned char)q.blue()};
    }
    return c;
}

Font_Choice Qt_Kit::Choose_Font(const Font_Spec& initial) {
    QFont f(Q(initial.family), initial.size);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    QFontDialog box(f, d_->main);
    const bool ok = d_->Run_Modal(box) == QDialog::Accepted;
    // Read in both cases but used only when the box was accepted; otherwise the caller gets its
    // own font back, not confirmed.
    const QFont got = box.selectedFont();
    Font_Choice c{false, initial};
    if (ok) {
        c.confirmed = true;
        c.font = Font_Spec{S(got.family()), got.pointSize(), got.bold(), got.italic()};
    }
    return c;
}

void Qt_Kit::Dialog_Put_Real(int id, double value, std::string_view format) {
    Dialog_Put_String(id, Real_Field_Text(value, format));
}

bool Qt_Kit::Dialog_Get_Real(int id, double& value) { return Read_Real_Text(Dialog_Get_String(id), value); }

void Qt_Kit::Clear_To_Colour(Colour c) {
    Canvas cv;
    if (!Open_Canvas(*d_, "Clear_To_Colour", cv)) return;
    // Covers the target from edge to edge, drawing area or not, and ignores the exclusive-or mode.
    Fill_Box(cv.raster, Whole(cv.raster), Whole(cv.raster), Pixel_Value(c), false);
    d_->Drawn();
}

void Qt_Kit::Plot_Disc(double x, double y, double x_radius, double aspect) {
    Canvas cv;
    if (!Open_Canvas(*d_, "Plot_Disc", cv)) return;
    // Both radii come from the x scale, so an aspect of 1 is round on the screen whatever the
    // range of y. With 50 pixels to a unit, a radius of 0.2 and an aspect of 0.5 give 10 by 5
    // pixels.
    const double rx = std::fabs(cv.plot.ax * x_radius), ry = rx * aspect;
    QPainter p(cv.image);
    // The painter knows nothing of the plot box, so it is given the same limits the raster calls
    // take.
    p.setClipRect(QRect(cv.plot_box.x0, cv.plot_box.y0, cv.plot_box.x1 - cv.plot_box.x0,
                        cv.plot_box.y1 - cv.plot_box.y0));
    if (state_.exclusive_or) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(d_->Pen());
    if (state_.fill == Fill_Mode::Solid) p.setBrush(d_->Pen());
    if (rx < 0.5 && ry < 0.5)  // under a pixel: the pixel holding the centre, so the point shows
        p.fillRect(QRectF(std::floor(cv.plot.X(x)), std::floor(cv.plot.Y(y)), 1, 1), d_->Pen());
    else
        p.drawEllipse(QPointF(cv.plot.X(x), cv.plot.Y(y)), rx, ry);
    d_->Drawn();
}

// Straight into the pixels, one span a row: a picture of many thousand
// points is drawn in one pass.
void Qt_Kit::Plot_Discs(std::span<const Disc> discs) {
    Canvas cv;
    if (!Open_Canvas(*d_, "Plot_Discs", cv)) return;
    // Radii are scaled by x alone, as in Plot_Disc, so the discs stay round. They are drawn in the
    // order given, later ones over earlier ones, and the pane is refreshed once at the end.
    for (const Disc& d : discs)
        Fill_Disc(cv.raster, cv.plot_box, cv.plot.X(d.x), cv.plot.Y(d.y), std::fabs(cv.plot.ax * d.radius),
                  Pixel_Value(d.colour), state_.exclusive_or);
    d_->Drawn();
}

double Qt_Kit::Text_Width(std::string_view text) {
    Canvas cv;
    if (!Open_Canvas(*d_, "Text_Width", cv)) return 0;
    const QFontMetricsF m(d_->Text_Font(cv.size));
    const double px = m.horizontalAdvance(d_->Drawn_Text(text));
    // One pixel length between two points at the same height; fabs keeps the width positive when
    // the units run from right to left.
    const Point a = state_.Pixel_To_Graphics({0, 0}, cv.size), b = state_.Pixel_To_Graphics({px, 0}, cv.size);
    return std::fabs(b.x - a.x);
}

// ---------------------------------------------------------------- launcher frame

namespace {

QIcon Large_Icon_Of(const Large_Toolbar_Icon& icon) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // The same reading as in Icon_Of at twice the size: short rows and characters outside the
    // palette stay transparent.
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32 && c < int(icon.rows[r].size()); ++c)
            for (const auto& [key, rgb] : icon.palette)
                if (key == icon.rows[r][c]) {
                    const Colour k = Colour_From_RGB(rgb);
                    img.setPixel(c, r, qRgb(k.red, k.green, k.blue));
                }
    return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// Built as an ordinary top toolbar (so the buttons share the menu states),
// then given the large pictures.
void Qt_Kit::Show_Large_Toolbar(const Large_Toolbar& bar) {
    Toolbar plain{bar.id, {}};
    // The buttons go over without a picture but with their ids, separators included, so
    // Show_Toolbar gives them their states and their click handling.
    for (const Large_Toolbar_Button& b : bar.buttons) plain.buttons.push_back(Toolbar_Button{b.id, {}, b.tooltip});
    Show_Toolbar(Toolbar_Place::Top, plain);
    QToolBar* tb = d_->bars[0];
    // There is no bar when no main window is open.
    if (!tb) return;
    tb->setIconSize(QSize(32, 32));
    // Tight buttons, so a launcher's row of them fits its window.
    tb->setStyleSheet("QToolButton { padding: 0px; margin: 0px; } QToolBar { spacing: 0px; }");
    std::size_t k = 0;
    for (QAction* a : tb->actions()) {
        while (k < bar.buttons.size() && bar.buttons[k].id == 0) ++k;
        // Separators are passed over on both sides, which keeps pictures and buttons in step: for
        // ids 5, 0, 7 the second real action gets the third entry's picture.
        if (a->isSeparator() || k >= bar.buttons.size()) continue;
        a->setIcon(Large_Icon_Of(bar.buttons[k].icon));
        ++k;
    }
}

void Qt_Kit::Set_Status_Layout(std::span<const int> widths, std::span<const Status_Style> styles) {
    // Makes one label for each width, so the index k below fits both lists. The labels are then
    // taken out and put back with the finer stretches of this layout.
    Set_Status_Parts(widths);
    Impl& d = *d_;
    if (!d.main) return;
    QStatusBar* bar = d.main->statusBar();
    int used = 0;
    for (int w : widths) used += std::max(0, w);
    for (QLabel* l : d.status) bar->removeWidget(l);
    for (std::size_t k = 0; k < d.status.size(); ++k) {
        Status_Label* l = d.status[k];
        // The stretch sets the width, no narrower than a text that is not
        // a path needs (Status_Label).
        const bool sunken = k < styles.size() && styles[k] == Status_Style::Sunken;
        l->setFrameStyle(sunken ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
        l->Refit();
        // The widths are shares of 10000: with 3000 and 0, the second part gets the remaining
        // 7000. Even when the sum leaves nothing, a part keeps a stretch of 1.
        const int w = widths[k] > 0 ? widths[k] : std::max(1, 10000 - used);
        bar->addWidget(l, w);
        // Taking a label out of a status bar hides it, so it has to be shown again.
        l->show();
    }
}

void Qt_Kit::Set_Stay_On_Top(bool on) {
    if (!d_->main) return;
    const bool shown = d_->main->isVisible();
    d_->main->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) d_->main->show();  // changing a flag hides the window
}

void Qt_Kit::Shrink_To_Frame() {
    QMainWindow* m = d_->main;
    if (!m) return;
    // The frame is to hold its bars and nothing else, so the central widget gives up its height.
    if (QWidget* c = m->centralWidget()) c->setFixedHeight(0);
    const int w = m->width();
    // Lifts limits left from an earlier fixed size, which would stand against the new height.
    m->setMinimumSize(0, 0);
    m->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Summed from the parts: before the window is shown its layout does
    // not count them yet.
    int h = m->menuBar() ? m->menuBar()->sizeHint().height() : 0;
    for (QToolBar* tb : m->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) h += tb->sizeHint().height();
    if (m->statusBar()) h += m->statusBar()->sizeHint().height();
    m->setFixedSize(w, h);
}

// The selected target for the plot-graphics block (qt_kit_plot_graphics.cpp).
QImage* Qt_Kit::Selected_Target(const char* caller) { return d_->Target(caller); }
// Lets drawing done outside this file's own calls end in the same way, with the repaint of the
// selected pane.
void Qt_Kit::Target_Drawn() { d_->Drawn(); }
void Qt_Kit::Target_Viewed(const View_3D& view) {
    // The view is kept with a pane, where later input can use it; an image has no pane to keep it
    // in.
    if (!d_->target_image && d_->target_pane) d_->target_pane->view_3d = view;
}

// A new menu bar in place of the old one (QMainWindow deletes the old bar
// with its menus and actions, so their entries are dropped first).
void Qt_Kit::Replace_Menu(const Menu& menu) {
    Impl& d = *d_;
    if (!d.main) return;
    QMenuBar* old = d.main->menuBar();
    for (auto it = d.actions.begin(); it != d.actions.end();) {
        bool in_old = false;
        // Climbs from the action through its menus; one that meets the old bar on the way belongs
        // to it. Actions from elsewhere keep their entries.
        for (QObject* p = it->second->parent(); p && !in_old; p = p->parent()) in_old = p == old;
        // erase returns the entry after the one removed, so the loop goes on without using an
        // iterator that is gone.
        it = in_old ? d.actions.erase(it) : std::next(it);
    }
    for (auto it = d.popups.begin(); it != d.popups.end();) {
        bool in_old = false;
        for (QObject* p = it->second->parent(); p && !in_old; p = p->parent()) in_old = p == old;
        it = in_old ? d.popups.erase(it) : std::next(it);
    }
    auto* bar = new QMenuBar(d.main);
    d.main->setMenuBar(bar);
    // Filled in the same way as in Open_Main_Window. An id that comes back gets the checked state
    // of the new table and is enabled again.
    for (const Menu_Item& item : menu) {
        if (item.items.empty()) {
            d.Add_Menu_Item(bar, item, false);
        } else {
            QMenu* popup = bar->addMenu(Q(item.text));
            d.popups[item.text] = popup;
            for (const Menu_Item& sub : item.items) d.Add_Menu_Item(popup, sub, true);
        }
    }
}

void Qt_Kit::Set_Title(std::string_view title) {
    if (d_->main) d_->main->setWindowTitle(Q(title));
}

// ---------------------------------------------------------------- text-pane colours and the rubber band
// (the clipboard, pop-up lists and marked lines are in qt_kit_text_marks.cpp)

void Qt_Kit::Set_Line_Colour(Window_Id w, Colour c) {
    // Holds for lines appended from now on; those already in the pane keep the colour they were
    // written in.
    if (Pane* p = d_->Find(w, "Set_Line_Colour")) p->line_colour = QColor(c.red, c.green, c.blue);
}

void Qt_Kit::Set_Scroll_Position(Window_Id w, int line, int column) {
    QPlainTextEdit* e = Editor_Of(*d_, w, "Set_Scroll_Position");
    if (!e) return;
    // The cursor goes to the line's start (or the last line), the view to
    // put that line at the top, and the horizontal bar to the column.
    QTextBlock b = e->document()->findBlockByNumber(std::max(0, line - 1));
    // A line beyond the end has no block, and the last one is used instead.
    if (!b.isValid()) b = e->document()->lastBlock();
    QTextCursor c(b);
    e->setTextCursor(c);
    // The bar counts lines here, as the pane does not wrap them, so the block's number counted
    // from 0 puts it at the top. It comes after the cursor is set, since setting the cursor can
    // scroll the view itself.
    e->verticalScrollBar()->setValue(b.blockNumber());
    // Columns count from 1 and are as wide as a blank, which suits the pane's fixed font: column 5
    // moves the view by four blanks.
    e->horizontalScrollBar()->setValue(std::max(0, column - 1) * e->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
}

void Qt_Kit::Set_Rubber_Band(Window_Id w, bool on) {
    Pane* p = d_->Find(w, "Set_Rubber_Band");
    if (!p) return;
    p->band_on = on;
    // A band still on the screen has to be wiped. update asks for the repaint and returns, so the
    // flags cleared on the next line are what the repaint sees.
    if (!on && p->band_shown) p->update();
    if (!on) p->band_pressed = p->band_shown = false;
}

void Qt_Kit::Set_Data_Axes(Window_Id w, const Data_Axes& axes) {
    if (Pane* p = d_->Find(w, "Set_Data_Axes")) p->data_axes = axes;
}

// ---------------------------------------------------------------- child-window menus
// A child window's menu bar heads its pane's layout (a toolbar moves below
// it); its commands are posted as the window's own.

namespace {

void Add_Child_Items(Qt_Kit::Impl* d, Window_Id w, QWidget* where, const Menu_Item& it, bool in_popup);

}  // namespace

void Qt_Kit::Set_Child_Menu(Window_Id w, const Menu& menu) {
    Pane* p = d_->Find(w, "Set_Child_Menu");
    if (!p || w == Main_Window) return;
    // The old bar takes its menus and actions along. They are found through the pane, not through
    // a table, so there is nothing else to drop.
    delete p->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    auto* bar = new QMenuBar(p);
    for (const Menu_Item& item : menu) Add_Child_Items(d_.get(), w, bar, item, false);
    // A toolbar shown before any menu sits in the layout's place for a menu bar. That place is
    // emptied first and the toolbar set at the top of the layout, so both can be seen.
    if (QToolBar* tb = Child_Bar(p)) {
        p->layout()->setMenuBar(nullptr);
        static_cast<QVBoxLayout*>(p->layout())->insertWidget(0, tb, 0, Qt::AlignTop);
    }
    p->layout()->setMenuBar(bar);
    bar->show();
}

namespace {

void Add_Child_Items(Qt_Kit::Impl* d, Window_Id w, QWidget* where, const Menu_Item& it, bool in_popup) {
    if (it.id == 0 && it.items.empty() && it.text.empty()) {
        if (auto* menu = qobject_cast<QMenu*>(where)) menu->addSeparator();
        return;
    }
    // An id of 0 with a text is a popup here even with no items in it, unlike in Add_Menu_Item,
    // where having items decides.
    if (it.id == 0) {
        // The first level hangs on the bar and the deeper ones on a menu; in_popup tells which
        // cast holds.
        QMenu* menu = in_popup ? static_cast<QMenu*>(where)->addMenu(Q(it.text))
                               : static_cast<QMenuBar*>(where)->addMenu(Q(it.text));
        for (const Menu_Item& sub : it.items) Add_Child_Items(d, w, menu, sub, true);
        return;
    }
    auto* action = new QAction(Q(it.text), where);
    // Child_Menu_Action finds the item again by this number.
    action->setData(it.id);
    if (it.checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    where->addAction(action);
    const int id = it.id;
    // The message carries the child window's id, so the program can tell the same command given in
    // two windows apart.
    QObject::connect(action, &QAction::triggered, [d, w, id](bool) {
        d->Post(Message{Message_Type::Menu_Command, w, id});
    });
}

}  // namespace

// ---------------------------------------------------------------- colour-scaled images

// The cell colours first, then every pixel of the image's box within the
// plot area takes the colour of the cell under its centre.
void Qt_Kit::Plot_Value_Image(const Value_Image& image, const Colour_Scale& scale) {
    const std::size_t n = std::size_t(image.columns > 0 ? image.columns : 0) *
                          std::size_t(image.rows > 0 ? image.rows : 0);
    // An empty image, or one with fewer values than its columns and rows need, draws nothing;
    // further values are ignored.
    if (n == 0 || image.values.size() < n) return;
    Canvas cv;
    if (!Open_Canvas(*d_, "Plot_Value_Image", cv)) return;
    // One colour for each cell, worked out once however many pixels the cell covers.
    std::vector<std::uint32_t> cells(n);
    for (std::size_t k = 0; k < n; ++k) cells[k] = Pixel_Value(Scale_Colour(scale, image.values[k]));
    const double ax = cv.plot.X(image.x1), bx = cv.plot.X(image.x2);
    const double ay = cv.plot.Y(image.y1), by = cv.plot.Y(image.y2);
    // Two equal edges would divide by zero below. Edges in reverse order are fine and turn the
    // picture over.
    if (!(ax != bx && ay != by)) return;
    const Pixel_Box box = Intersect(Intersect(cv.plot_box, Whole(cv.raster)),
                                    Box_Between(ax, ay, bx, by, cv.size));
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    // The column under each pixel is the same in all rows, so it is worked out once and looked up
    // after that.
    std::vector<int> column_of(std::size_t(box.x1 - box.x0));
    for (int x = box.x0; x < box.x1; ++x) {
        // With the image from pixel 100 to 500 in 4 columns, pixel 250 gives (250.5 - 100) / 400 *
        // 4 = 1.505, so column 1. The clamp catches a centre that falls just outside an edge of
        // the image.
        const int c = int(std::floor((x + 0.5 - ax) / (bx - ax) * image.columns));
        column_of[std::size_t(x - box.x0)] = std::clamp(c, 0, image.columns - 1);
    }
    const bool xor_mode = state_.exclusive_or;
    for (int y = box.y0; y < box.y1; ++y) {
        // Row 0 lies at the y1 end of the image, wherever that is on the screen.
        const int r = std::clamp(int(std::floor((y + 0.5 - ay) / (by - ay) * image.rows)), 0, image.rows - 1);
        const std::uint32_t* src = cells.data() + std::size_t(r) * std::size_t(image.columns);
        std::uint32_t* row = cv.raster.pixels + std::ptrdiff_t(y) * cv.raster.stride;
        for (int x = box.x0; x < box.x1; ++x) {
            const std::uint32_t v = src[column_of[std::size_t(x - box.x0)]];
            // In exclusive-or mode the pixel is flipped by the inverse of the colour: white leaves
            // it as it is, black inverts it, and drawing the same image again restores it. The
            // mask leaves the top byte alone.
            row[x] = xor_mode ? (row[x] ^ (~v & 0x00FFFFFFu)) : v;
        }
    }
    d_->Drawn();
}

}  // namespace LTCX_UI
