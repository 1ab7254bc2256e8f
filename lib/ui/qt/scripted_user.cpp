#include "ui/qt/scripted_user.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QAbstractItemModel>
#include <QTableWidget>
#include <QToolBar>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <system_error>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

namespace {

constexpr int Tick_ms = 25;

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Stripped(s)); }

// A menu or button text as a user reads it: no '&' marks, no accelerator.
std::string Plain(const QString& text) {
    QString t = text.section('\t', 0, 0);
    t.replace("&&", "\x01");
    t.remove('&');
    t.replace("\x01", "&");
    return t.trimmed().toStdString();
}

bool Same(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

QMainWindow* Shown_Frame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
    return nullptr;
}

// The modal window shown now, if any.
QWidget* Modal_Shown() {
    if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible()) return m;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowModality() != Qt::NonModal) return w;
    return nullptr;
}

QAction* Item_Of(QMainWindow* frame, const std::vector<std::string>& path) {
    QList<QAction*> actions = frame->menuBar()->actions();
    for (std::size_t k = 0; k < path.size(); ++k) {
        QAction* found = nullptr;
        for (QAction* a : actions)
            if (!a->isSeparator() && Same(Plain(a->text()), path[k])) {
                found = a;
                break;
            }
        if (!found) return nullptr;
        if (k + 1 == path.size()) return found;
        if (!found->menu()) return nullptr;
        actions = found->menu()->actions();
    }
    return nullptr;
}

QAbstractButton* Button_In(QWidget* w, const std::string& text) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && Same(Plain(b->text()), text)) return b;
    return nullptr;
}

// The windows a user looks at, the one in front first: the modal window,
// the other windows, then the main window.
std::vector<QWidget*> Windows_Shown() {
    std::vector<QWidget*> shown;
    QWidget* modal = Modal_Shown();
    if (modal) shown.push_back(modal);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != modal && !qobject_cast<QMainWindow*>(w)) shown.push_back(w);
    if (QMainWindow* frame = Shown_Frame(); frame && frame != modal) shown.push_back(frame);
    return shown;
}

// How a label's words match: they are the label's, or also its last words (a
// trailing ':' aside: "Setting" is the label "(Hall, IT Number) Setting:"),
// or also its first words before a blank ("Xmin" is the label "Xmin (10.00) :",
// whose number the program writes from the data).
enum class Match { Whole, Last_Words, First_Words };

bool Label_Matches(const QString& shown, const std::string& wanted, Match how) {
    auto bare = [](std::string t) {
        t = Trim(t);
        while (!t.empty() && t.back() == ':') t.pop_back();
        return Trim(t);
    };
    const std::string a = bare(Plain(shown)), b = bare(wanted);
    if (b.empty()) return false;
    // Each way takes what the ways before it take.
    if (Same(a, b)) return true;
    if (how == Match::Whole || a.size() <= b.size()) return false;
    if (a[a.size() - b.size() - 1] == ' ' && Same(a.substr(a.size() - b.size()), b)) return true;
    return how == Match::First_Words && a[b.size()] == ' ' && Same(a.substr(0, b.size()), b);
}

bool Is_List(QWidget* w) { return qobject_cast<QListWidget*>(w) || qobject_cast<QComboBox*>(w); }
bool Is_Check_Box(QWidget* w) { return qobject_cast<QCheckBox*>(w) != nullptr; }

bool Is_Field(QWidget* w) {
    if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) return true;
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable();
    // A line edit of its own, not the one inside a spin or combo box, nor
    // the editor of a grid's cell.
    return qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
           !qobject_cast<QComboBox*>(w->parentWidget()) &&
           !(w->parentWidget() && qobject_cast<QTableWidget*>(w->parentWidget()->parentWidget()));
}

QRect Place_In(QWidget* top, QWidget* w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

// Whether `r` stands on the line of `at`, on its right: beyond it, or from
// past its middle on to beyond its end (a label laid out wider than its
// text, over the left end of its field).
bool On_The_Right(const QRect& at, const QRect& r) {
    const bool right = r.left() >= at.right() - 2 || (r.left() > at.center().x() && r.right() > at.right());
    return right && r.top() <= at.center().y() && at.center().y() <= r.bottom();
}

// The fields a label names, as a user finds them: inside the frame of that
// title (top to bottom, left to right); else those on the label's right on
// its line, nearest first, up to the next label; else the nearest below it.
std::vector<QWidget*> Fields_Of(QWidget* top, QWidget* l, const std::vector<QWidget*>& fields,
                                const std::vector<QWidget*>& labels) {
    const bool frame = qobject_cast<QGroupBox*>(l) != nullptr;
    const QRect at = Place_In(top, l);
    std::vector<std::pair<long, QWidget*>> found;
    if (frame) {
        for (QWidget* f : fields)
            if (const QRect r = Place_In(top, f); at.contains(r.center()))
                found.emplace_back(long(r.top()) * 100000 + r.left(), f);
    } else {
        int stop = INT_MAX;  // ---- the left edge of the next label on the line
        for (QWidget* other : labels)
            if (const QRect r = Place_In(top, other); other != l && On_The_Right(at, r)) stop = std::min(stop, r.left());
        for (QWidget* f : fields)
            if (const QRect r = Place_In(top, f); On_The_Right(at, r) && r.left() < stop)
                found.emplace_back(r.left() - at.right(), f);
        if (found.empty()) {
            QWidget* below = nullptr;
            long nearest = 0;
            for (QWidget* f : fields) {
                const QRect r = Place_In(top, f);
                if (r.top() >= at.center().y() && r.left() < at.right() && r.right() > at.left() &&
                    (!below || r.top() - at.bottom() < nearest))
                    below = f, nearest = r.top() - at.bottom();
            }
            if (below) found.emplace_back(0, below);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> named;
    for (const auto& [key, f] : found) named.push_back(f);
    return named;
}

// The `order`th field that a label names (the fields of each label of that
// text in turn), in the window in front first: labels of that whole text
// before those that end with it, and those before labels that start with
// it. With no such label, the field on the left
// of the button of that text.
QWidget* Field_Labelled(const std::string& label, int order = 1, bool (*kind)(QWidget*) = Is_Field) {
    for (QWidget* top : Windows_Shown()) {
        std::vector<QWidget*> fields, labels;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            if (kind(w)) fields.push_back(w);
            if (auto* t = qobject_cast<QLabel*>(w); t && !Trim(t->text().toStdString()).empty()) labels.push_back(w);
        }
        for (const Match how : {Match::Whole, Match::Last_Words, Match::First_Words}) {
            int count = 0;
            for (QWidget* l : top->findChildren<QWidget*>()) {
                if (!l->isVisible()) continue;
                const auto* text = qobject_cast<QLabel*>(l);
                const auto* frame = qobject_cast<QGroupBox*>(l);
                if (!(text && Label_Matches(text->text(), label, how)) &&
                    !(frame && Label_Matches(frame->title(), label, how)))
                    continue;
                const std::vector<QWidget*> named = Fields_Of(top, l, fields, labels);
                if (count + int(named.size()) >= order) return named[std::size_t(order - 1 - count)];
                count += int(named.size());
            }
        }
        // A field with no label of its own, before the button that takes
        // what it holds ("Set X-Shift").
        int count = 0;
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || !Same(Plain(b->text()), Trim(label))) continue;
            const QRect at = Place_In(top, b);
            QWidget* best = nullptr;
            for (QWidget* f : fields) {
                const QRect r = Place_In(top, f);
                if (r.right() <= at.left() + 2 && r.top() <= at.center().y() && at.center().y() <= r.bottom() &&
                    (!best || r.left() > Place_In(top, best).left()))
                    best = f;
            }
            if (best && ++count == order) return best;
        }
    }
    return nullptr;
}

// Text typed into a field: what was there is replaced, then Tab leaves it,
// so the program hears of the change as it would from a user.
void Type_Into(QWidget* field, const std::string& text) {
    const QString t = QString::fromStdString(text);
    field->window()->activateWindow();
    field->setFocus(Qt::TabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(field)) {
        e->selectAll();
        e->insert(t);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(field)) {
        p->setPlainText(t);
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(field)) {
        if (auto* line = s->findChild<QLineEdit*>()) line->setText(t);
        s->interpretText();
    } else if (auto* c = qobject_cast<QComboBox*>(field)) {
        c->setEditText(t);
    }
    for (QWidget* next = field->nextInFocusChain(); next && next != field; next = next->nextInFocusChain())
        if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
            next->window() == field->window()) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    QCoreApplication::processEvents();
}

// A heading or a row's label as shown, its lines (a heading broken to fit
// its column) joined by blanks.
std::string Shown_Words(const QVariant& v) { return v.toString().simplified().toStdString(); }

// A heading matches by its whole text or its first words.
bool Heading_Matches(const std::string& shown, const std::string& wanted) {
    return Same(shown, wanted) ||
           (shown.size() > wanted.size() && shown[wanted.size()] == ' ' && Same(shown.substr(0, wanted.size()), wanted));
}

struct Grid_Cell {
    QTableWidget* grid = nullptr;
    int row = -1, column = -1;
};

// The cell of a grid shown, in the window in front first: its row by its
// label (else by the text of its first cell), its column by its heading;
// with no column named, the row's check box.
Grid_Cell Cell_Named(const std::string& row, const std::string& column) {
    for (QWidget* top : Windows_Shown())
        for (QTableWidget* g : top->findChildren<QTableWidget*>()) {
            if (!g->isVisible()) continue;
            QAbstractItemModel* m = g->model();
            for (int r = 0; r < g->rowCount(); ++r) {
                const QTableWidgetItem* first = g->item(r, 0);
                if (!Same(Shown_Words(m->headerData(r, Qt::Vertical)), row) &&
                    !(first && Same(first->text().simplified().toStdString(), row)))
                    continue;
                for (int c = 0; c < g->columnCount(); ++c) {
                    const QTableWidgetItem* it = g->item(r, c);
                    if (column.empty() ? it && it->data(Qt::CheckStateRole).isValid()
                                       : Heading_Matches(Shown_Words(m->headerData(c, Qt::Horizontal)), column))
                        return {g, r, c};
                }
            }
        }
    return {};
}

std::string Field_Text(QWidget* field) {
    if (auto* e = qobject_cast<QLineEdit*>(field)) return e->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(field)) return p->toPlainText().toStdString();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(field)) return s->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(field)) return c->currentText().toStdString();
    return {};
}

// The plot drawn with its data axes, the main window's first.
Pane* Plot_Shown() {
    std::vector<QWidget*> tops = Windows_Shown();
    std::stable_partition(tops.begin(), tops.end(), [](QWidget* w) { return qobject_cast<QMainWindow*>(w); });
    for (QWidget* top : tops)
        for (QWidget* w : top->findChildren<QWidget*>())
            if (auto* p = dynamic_cast<Pane*>(w); p && p->isVisible() && p->data_axes) return p;
    return nullptr;
}

// The main window's own drawing area.
Pane* Drawing_Area_Shown() {
    QMainWindow* frame = Shown_Frame();
    if (!frame) return nullptr;
    for (QWidget* w : frame->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<Pane*>(w); p && p->isVisible() && p->Id() == Main_Window) return p;
    return nullptr;
}

// "Space Group: #2": the second field so named (no order below 1: the
// step names nothing).
void Take_Order(User_Step& s) {
    if (const std::size_t n = s.what.rfind(" #"); n != std::string::npos && n + 2 < s.what.size() &&
        s.what.find_first_not_of("0123456789", n + 2) == std::string::npos) {
        s.order = s.what.size() - n - 2 <= 6 ? std::stoi(s.what.substr(n + 2)) : 0;
        s.what = Trim(s.what.substr(0, n));
        if (s.order < 1) s.what.clear();
    }
}

}  // namespace

bool Parse_User_Script(std::string_view script, std::vector<User_Step>& steps, std::string& error) {
    steps.clear();
    std::istringstream in{std::string(script)};
    int number = 0;
    for (std::string raw; LTCX_Lines::Get_Line(in, raw);) {
        ++number;
        // "#" starts a comment, but "#2" is a field's number.
        std::size_t hash = raw.find('#');
        while (hash != std::string::npos && hash + 1 < raw.size() && std::isdigit((unsigned char)raw[hash + 1]))
            hash = raw.find('#', hash + 1);
        std::string line = Trim(raw.substr(0, hash));
        if (line.empty()) continue;
        const std::size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : Trim(line.substr(blank + 1));
        User_Step s;
        s.line = line;
        if (word == "menu") {
            s.kind = User_Step::Kind::Menu;
            // Cut at " > " where the path holds one: an item's own ">"
            // ("INS -> KVC") stays in its text.
            const std::string cut = rest.find(" > ") != std::string::npos ? " > " : ">";
            std::size_t from = 0;
            while (from <= rest.size()) {
                const std::size_t to = std::min(rest.find(cut, from), rest.size());
                s.path.push_back(Trim(rest.substr(from, to - from)));
                from = to + cut.size();
            }
        } else if (word == "button") {
            s.kind = User_Step::Kind::Button, s.what = rest;
        } else if (word == "file") {
            s.kind = User_Step::Kind::File, s.what = rest;
        } else if (word == "box") {
            s.kind = User_Step::Kind::Box;
            const std::size_t colon = rest.find(':');
            s.what = Trim(rest.substr(0, colon));
            if (colon != std::string::npos) s.text = Trim(rest.substr(colon + 1));
        } else if (word == "close") {
            s.kind = User_Step::Kind::Close, s.what = rest;
        } else if (word == "press") {
            s.kind = User_Step::Kind::Press, s.what = rest;
        } else if (word == "picture") {
            s.kind = User_Step::Kind::Picture, s.what = rest;
        } else if (word == "wait") {
            s.kind = User_Step::Kind::Wait, s.what = rest;
        } else if (word == "append") {
            const std::size_t at = rest.find(" = ");
            if (at == std::string::npos) {
                error = "line " + std::to_string(number) + " of the script has no \"=\": " + line;
                return false;
            }
            s.kind = User_Step::Kind::Append, s.what = Trim(rest.substr(0, at)), s.text = rest.substr(at + 3);
        } else if (word == "type" || word == "copy" || word == "choose") {
            // The label, then " = " and the text typed or the item, or " > "
            // and the file.
            const std::string mark = word == "copy" ? " > " : " = ";
            std::size_t at = word == "copy" ? rest.rfind(mark) : rest.find(mark);
            // "type Wavelength: =": nothing typed (the field emptied).
            if (at == std::string::npos && word == "type" && rest.size() > 2 && rest.ends_with(" ="))
                at = rest.size() - 2;
            s.kind = word == "type"   ? User_Step::Kind::Type
                     : word == "copy" ? User_Step::Kind::Copy
                                      : User_Step::Kind::Choose;
            if (at == std::string::npos) {
                error = "line " + std::to_string(number) + " of the script has no \"" + Trim(mark) + "\": " + line;
                return false;
            }
            s.what = Trim(rest.substr(0, at));
            s.text = at + mark.size() <= rest.size() ? Trim(rest.substr(at + mark.size())) : std::string();
            Take_Order(s);
            // No file or no item: the step names nothing.
            if (s.kind != User_Step::Kind::Type && s.text.empty()) s.what.clear();
        } else if (word == "cell" || word == "tick") {
            // The row, ", " and the column, then for a cell " = " and the
            // text typed.
            s.kind = word == "cell" ? User_Step::Kind::Cell : User_Step::Kind::Tick;
            std::string place = rest;
            if (s.kind == User_Step::Kind::Cell) {
                const std::size_t at = rest.find(" = ");
                if (at == std::string::npos) {
                    error = "line " + std::to_string(number) + " of the script has no \"=\": " + line;
                    return false;
                }
                place = rest.substr(0, at);
                s.text = Trim(rest.substr(at + 3));
            }
            const std::size_t comma = place.find(',');
            s.what = Trim(place.substr(0, comma));
            if (comma != std::string::npos) s.column = Trim(place.substr(comma + 1));
            if (s.kind == User_Step::Kind::Cell && s.column.empty()) s.what.clear();
            if (s.kind == User_Step::Kind::Tick && s.column.empty()) Take_Order(s);
        } else if (word == "click" || word == "drag") {
            // "right" (and for a drag "view") or nothing, then the points.
            s.kind = word == "click" ? User_Step::Kind::Click : User_Step::Kind::Drag;
            std::istringstream words(rest);
            std::vector<std::string> point;
            for (std::string w; words >> w;) point.push_back(w);
            std::size_t from = 0;
            for (; from < point.size(); ++from)
                if (point[from] == "right" && !s.right) s.right = true;
                else if (point[from] == "view" && !s.view && s.kind == User_Step::Kind::Drag) s.view = true;
                else break;
            const auto read = [](const std::string& t, double& v) {
                char* end = nullptr;
                v = std::strtod(t.c_str(), &end);
                return !t.empty() && end == t.c_str() + t.size() && std::isfinite(v);
            };
            const std::size_t count = s.kind == User_Step::Kind::Click ? 2 : 4;
            double* to[4] = {&s.x, &s.y, &s.x2, &s.y2};
            bool read_all = point.size() == from + count;
            for (std::size_t k = 0; read_all && k < count; ++k) read_all = read(point[from + k], *to[k]);
            if (!read_all) {
                error = "line " + std::to_string(number) + " of the script names no " +
                        (count == 2 ? "point x y: " : "points x1 y1 x2 y2: ") + line;
                return false;
            }
            s.what = rest;
        } else if (word == "axes") {
            s.kind = User_Step::Kind::Axes, s.what = rest;
        } else if (word == "view") {
            s.kind = User_Step::Kind::View, s.what = rest;
        } else if (word == "idle") {
            s.kind = User_Step::Kind::Idle, s.what = "idle";
        } else if (word == "fits") {
            s.kind = User_Step::Kind::Fits, s.what = "fits";
        } else if (word == "enter") {
            s.kind = User_Step::Kind::Enter, s.what = rest;
        } else if (word == "key") {
            if (rest != "Esc" && rest != "Enter" && rest != "Tab" && rest != "Shift+Tab") {
                error = "line " + std::to_string(number) +
                        " of the script names no key it knows (Esc, Enter, Tab, Shift+Tab): " + line;
                return false;
            }
            s.kind = User_Step::Kind::Key, s.what = rest;
        } else {
            error = "line " + std::to_string(number) + " of the script is no step: " + line;
            return false;
        }
        const bool needs_word = s.kind != User_Step::Kind::Close && s.kind != User_Step::Kind::Enter;
        if ((needs_word && s.what.empty() && s.path.empty()) ||
            (s.kind == User_Step::Kind::Menu && std::find(s.path.begin(), s.path.end(), "") != s.path.end())) {
            error = "line " + std::to_string(number) + " of the script names nothing: " + line;
            return false;
        }
        steps.push_back(std::move(s));
    }
    return true;
}

Scripted_User::Scripted_User(std::vector<User_Step> steps, std::function<void(const std::string&)> fail, int limit_ms,
                             bool end_when_done, std::function<bool()> pending)
    : steps_(std::move(steps)), fail_(std::move(fail)), pending_(std::move(pending)), limit_ms_(limit_ms),
      end_when_done_(end_when_done) {
    std::error_code ec;
    base_folder_ = std::filesystem::current_path(ec).string();
    // A file a wait step names may stand there from an earlier run: the
    // step waits for the one the program writes now.
    waited_before_.resize(steps_.size());
    for (std::size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].kind == User_Step::Kind::Wait) waited_before_[i] = File_Stamp(Waited_Path(steps_[i]));
    QObject::connect(&timer_, &QTimer::timeout, &guard_, [this] { Tick(); });
    timer_.start(Tick_ms);
}

Scripted_User::~Scripted_User() { timer_.stop(); }

std::filesystem::path Scripted_User::Waited_Path(const User_Step& s) const {
    std::filesystem::path path(s.what);
    if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
    return path;
}

std::optional<std::string> Scripted_User::File_Stamp(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    const auto time = std::filesystem::last_write_time(path, ec);
    const auto size = std::filesystem::file_size(path, ec);
    return std::to_string(time.time_since_epoch().count()) + " " + std::to_string(ec ? 0 : size);
}

void Scripted_User::Fail(const std::string& text) {
    timer_.stop();  // a script that went wrong takes no further step
    if (fail_) fail_(text);
}

// One look at the screen: the next step when it can be taken. The time a
// step may wait is counted in looks, so a long calculation (the program
// not looking at its events) is not taken for a step that cannot be done.
// Every one-line text of every window shown shows whole; else a failure.
bool Scripted_User::Texts_Shown_Whole() {
    for (QWidget* w : Windows_Shown()) {
        if (qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w) ||
            std::find(looked_.begin(), looked_.end(), w) != looked_.end())
            continue;
        looked_.push_back(w);
        if (const std::string cut = Texts_Not_Shown_Whole(w); !cut.empty()) {
            Fail("a text of the window [" + w->windowTitle().toStdString() + "] does not show whole: " + cut);
            return false;
        }
    }
    return true;
}

void Scripted_User::Tick() {
    if (!pointer_.empty()) {
        // What the pointer does next: a click's release, a drag's move or
        // its release; the button held is the press's. Each once the
        // program has taken what came before.
        if (pointer_to_ && static_cast<Pane*>(pointer_to_.data())->Pointer_Waiting()) {
            if (++waiting_since_ * Tick_ms > limit_ms_)
                Fail("the program has not taken the pointer's last event: " + Shown_Windows());
            return;
        }
        waiting_since_ = 0;
        const Pointer_Event e = pointer_.front();
        pointer_.pop_front();
        if (QWidget* to = pointer_to_) {
            const Qt::MouseButtons held = e.type == QEvent::MouseMove ? Qt::MouseButtons(e.button) : Qt::NoButton;
            QMouseEvent event(e.type, e.at, to->mapToGlobal(e.at), e.type == QEvent::MouseMove ? Qt::NoButton : e.button,
                              held, Qt::NoModifier);
            QApplication::sendEvent(to, &event);
        } else {
            pointer_.clear();
        }
        return;
    }
    QWidget* modal = Modal_Shown();
    if (!Texts_Shown_Whole()) return;
    if (Finished()) {
        if (modal) {
            const std::string text = Shown_Text(modal);
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            return Fail("a window shown after the last step of the script: " + text);
        }
        if (end_when_done_ && ++waiting_since_ * Tick_ms > limit_ms_)
            Fail("the script has ended and the program still runs: " + Shown_Windows());
        return;
    }
    const User_Step& s = steps_[next_];
    using K = User_Step::Kind;
    const bool expected = modal && ((s.kind == K::File && qobject_cast<QFileDialog*>(modal)) || s.kind == K::Key ||
                                    s.kind == K::Append || s.kind == K::Idle ||
                                    (s.kind == K::Box && qobject_cast<QMessageBox*>(modal)) ||
                                    ((s.kind == K::Close || s.kind == K::Type || s.kind == K::Copy ||
                                      s.kind == K::Choose || s.kind == K::Enter || s.kind == K::Cell ||
                                      s.kind == K::Tick || s.kind == K::Press) &&
                                     !qobject_cast<QMessageBox*>(modal) && !qobject_cast<QFileDialog*>(modal)));
    if (modal && !expected) {
        const std::string text = Shown_Text(modal);
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        return Fail("a window the script does not expect before its step `" + s.line + "`: " + text);
    }
    if (Take(s)) {
        ++next_;
        waiting_since_ = 0;
        looked_.clear();
        return;
    }
    if (timer_.isActive() && ++waiting_since_ * Tick_ms > limit_ms_)
        Fail("the step `" + s.line + "` could not be taken: " + Shown_Windows());
}

void Scripted_User::Write_File(const std::string& name, const std::string& text, const std::string& what) {
    std::filesystem::path path(name);
    if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
    LTCX_Files::Output_File out(path);
    if (out) out.Stream() << text;
    if (!out || !out.Commit()) Fail(what + " cannot be written");
}

bool Scripted_User::Take_File(const User_Step& s, QWidget* modal) {
    auto* fd = qobject_cast<QFileDialog*>(modal);
    if (!fd) return false;
    // "@name": the name alone typed in the folder the selector offers.
    const bool offered = s.what.starts_with('@');
    std::filesystem::path path(offered ? s.what.substr(1) : s.what);
    if (offered) path = std::filesystem::path(fd->directory().absolutePath().toStdString()) / path;
    else if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
    // Typed into the name field in its folder, as a user would; its
    // own accept would wait for the folder's listing.
    fd->setDirectory(QString::fromStdString(path.parent_path().string()));
    // The name typed replaces a name the program offered: an open
    // selector would still hold that one as its selection.
    fd->selectFile(QString::fromStdString(path.string()));
    if (auto* name = fd->findChild<QLineEdit*>("fileNameEdit"))
        name->setText(QString::fromStdString(path.filename().string()));
    static_cast<QDialog*>(fd)->done(QDialog::Accepted);
    return true;
}

bool Scripted_User::Take_Box(const User_Step& s, QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return false;
    const std::string text = box->text().toStdString();
    if (!s.text.empty() && text.find(s.text) == std::string::npos) {
        box->reject();
        Fail("the box of the step `" + s.line + "` says: " + text);
        return false;
    }
    for (QAbstractButton* b : box->buttons())
        if (Same(Plain(b->text()), s.what)) {
            boxes_.push_back(text);
            b->click();
            return true;
        }
    box->reject();
    Fail("the box of the step `" + s.line + "` has no such button: " + text);
    return false;
}

bool Scripted_User::Take_Close(const User_Step& s, QWidget* modal) {
    auto* d = qobject_cast<QDialog*>(modal);
    if (!d && !modal && !s.what.empty()) {
        // A window of that title, the main window too, closed from
        // its frame.
        for (QWidget* w : Windows_Shown())
            if (w->windowTitle().toStdString().find(s.what) != std::string::npos) {
                w->close();
                return true;
            }
        return false;
    }
    if (!d) return false;
    if (!s.what.empty() && d->windowTitle().toStdString().find(s.what) == std::string::npos) {
        const std::string text = Shown_Text(d);
        d->reject();
        Fail("the window of the step `" + s.line + "` is another: " + text);
        return false;
    }
    d->reject();
    return true;
}

bool Scripted_User::Take_Press(const User_Step& s, QWidget* modal) {
    std::vector<QWidget*> places;
    if (modal) places.push_back(modal);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != modal && !qobject_cast<QMainWindow*>(w)) places.push_back(w);
    if (QMainWindow* frame = Shown_Frame(); frame && frame->isEnabled()) places.push_back(frame);
    // Clicked from the event loop, not from this look: a button that
    // opens a modal box (the editor's Save) returns only when the box
    // is answered, and the box is the next step's.
    for (QWidget* w : places)
        if (QAbstractButton* b = Button_In(w, s.what)) {
            worked_in_ = b->window();
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            return true;
        }
    return false;
}

bool Scripted_User::Take_Cell(const User_Step& s) {
    const Grid_Cell at = Cell_Named(s.what, s.column);
    QTableWidgetItem* item = at.grid ? at.grid->item(at.row, at.column) : nullptr;
    if (!item || !at.grid->isEnabled() || !(item->flags() & Qt::ItemIsEditable) ||
        !(item->flags() & Qt::ItemIsEnabled))
        return false;
    // Into the cell's own editor, as a user types there, and Enter
    // ends the edit: the editor's rules (whole numbers only, the
    // items of a list) hold for the script too.
    worked_in_ = at.grid->window();
    at.grid->window()->activateWindow();
    at.grid->setFocus(Qt::MouseFocusReason);
    at.grid->setCurrentCell(at.row, at.column);
    const QModelIndex index = at.grid->model()->index(at.row, at.column);
    // A grid that edits the cell made current has opened its editor.
    if (!at.grid->indexWidget(index)) at.grid->editItem(item);
    QWidget* editor = at.grid->indexWidget(index);
    if (!editor) return false;
    const QString t = QString::fromStdString(s.text);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const int k = box->findText(t, Qt::MatchFixedString);
        if (k < 0) {
            Fail("the list of the cell of the step `" + s.line + "` has no such item");
            return false;
        }
        box->setCurrentIndex(k);
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        // A key at a time: what the cell's rules refuse is left out.
        e->selectAll();
        for (const QChar c : t) e->insert(QString(c));
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
        if (auto* line = spin->findChild<QLineEdit*>()) line->setText(t);
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
    QApplication::sendEvent(editor, &release);
    QCoreApplication::processEvents();
    return true;
}

bool Scripted_User::Take_Tick(const User_Step& s) {
    const Grid_Cell at = Cell_Named(s.what, s.column);
    QTableWidgetItem* item = at.grid ? at.grid->item(at.row, at.column) : nullptr;
    if (!at.grid && s.column.empty()) {
        // No grid row of that name: the check box on the line of
        // that label (a box with no text of its own, an "Auto"
        // beside a field), clicked as a user clicks it.
        auto* box = qobject_cast<QCheckBox*>(Field_Labelled(s.what, s.order, Is_Check_Box));
        if (!box || !box->isEnabled()) return false;
        box->click();
        QCoreApplication::processEvents();
        return true;
    }
    if (!item || !at.grid->isEnabled() || !item->data(Qt::CheckStateRole).isValid() ||
        !(item->flags() & Qt::ItemIsUserCheckable) || !(item->flags() & Qt::ItemIsEnabled))
        return false;
    // What a click on its box does: the model told the new state.
    at.grid->setCurrentCell(at.row, at.column);
    at.grid->model()->setData(at.grid->model()->index(at.row, at.column),
                              item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                              Qt::CheckStateRole);
    QCoreApplication::processEvents();
    return true;
}

bool Scripted_User::Take_Copy(const User_Step& s) {
    QWidget* field = Field_Labelled(s.what, s.order);
    // Else the text of a window of that title (a text window).
    for (QWidget* w : Windows_Shown())
        if (!field && w->windowTitle().toStdString().find(s.what) != std::string::npos)
            for (QPlainTextEdit* text : w->findChildren<QPlainTextEdit*>())
                if (text->isVisible()) {
                    field = text;
                    break;
                }
    // Else the text window whose first line that is not blank is
    // that text (a window the program left without a title).
    for (QWidget* w : Windows_Shown())
        for (QPlainTextEdit* text : w->findChildren<QPlainTextEdit*>()) {
            if (field || !text->isVisible()) continue;
            std::istringstream lines(text->toPlainText().toStdString());
            std::string first;
            while (std::getline(lines, first) && Trim(first).empty()) {
            }
            if (Same(Trim(first), s.what)) field = text;
        }
    if (!field) return false;
    Write_File(s.text, Field_Text(field), "the text of the step `" + s.line + "`");
    return true;
}

bool Scripted_User::Take_Choose(const User_Step& s) {
    QWidget* list = Field_Labelled(s.what, s.order, Is_List);
    if (!list || !list->isEnabled()) return false;
    if (auto* l = qobject_cast<QListWidget*>(list)) {
        for (int k = 0; k < l->count(); ++k)
            if (Same(Trim(l->item(k)->text().toStdString()), s.text)) {
                l->setCurrentRow(k);
                emit l->itemClicked(l->item(k));
                return true;
            }
    } else if (auto* c = qobject_cast<QComboBox*>(list)) {
        const int k = c->findText(QString::fromStdString(s.text), Qt::MatchFixedString);
        if (k >= 0) {
            c->setCurrentIndex(k);
            emit c->activated(k);
            return true;
        }
    }
    Fail("the list of the step `" + s.line + "` has no such item");
    return false;
}

bool Scripted_User::Take_Key(const User_Step& s, QWidget* modal) {
    // The window in front: the modal one, else the one the user
    // worked in last (several forms may be shown beside each
    // other), else a form or dialog.
    QWidget* front = modal;
    if (!front && worked_in_ && worked_in_->isVisible() && !qobject_cast<QMainWindow*>(worked_in_.data()))
        front = worked_in_;
    for (QWidget* w : Windows_Shown())
        if (!front && !qobject_cast<QMainWindow*>(w)) front = w;
    if (!front) return false;
    front->activateWindow();
    QWidget* to = front->focusWidget() ? front->focusWidget() : front;
    const Qt::Key key = s.what == "Enter"       ? Qt::Key_Return
                        : s.what == "Tab"       ? Qt::Key_Tab
                        : s.what == "Shift+Tab" ? Qt::Key_Backtab
                                                : Qt::Key_Escape;
    const Qt::KeyboardModifiers held = s.what == "Shift+Tab" ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, held);
    QKeyEvent release(QEvent::KeyRelease, key, held);
    QApplication::sendEvent(to, &press);
    QApplication::sendEvent(to, &release);
    return true;
}

bool Scripted_User::Take_View(const User_Step& s, QWidget* modal) {
    Pane* area = modal ? nullptr : Drawing_Area_Shown();
    // The program at rest, its last frame drawn.
    if (!area || !area->window()->isEnabled() || area->Messages_Waiting() || !area->view_3d) return false;
    const View_3D& v = *area->view_3d;
    const auto g = [](double x) { return Record_Number(x); };
    Write_File(s.what,
               "x " + g(v.left) + " to " + g(v.right) + ", y " + g(v.bottom) + " to " + g(v.top) +
                   "; viewport " + std::to_string(v.viewport_x) + ' ' + std::to_string(v.viewport_y) + ' ' +
                   std::to_string(v.viewport_width) + ' ' + std::to_string(v.viewport_height) + '\n',
               "the view of the step `" + s.line + "`");
    return true;
}

bool Scripted_User::Take_Pointer(const User_Step& s, QWidget* modal) {
    using K = User_Step::Kind;
    if (modal) return false;
    Pane* plot = s.kind == K::Drag && s.view ? Drawing_Area_Shown() : Plot_Shown();
    // The program at rest: what it was told before is taken (a drag
    // before it drawn, a run ended), so the plot is what it shows.
    if (!plot || !plot->window()->isEnabled() || plot->Messages_Waiting()) return false;
    if (s.kind == K::Axes) {
        const Data_Axes& a = *plot->data_axes;
        const auto g = [](double v) { return Record_Number(v); };
        Write_File(s.what,
                   "x " + g(a.x1) + " at " + g(a.gx1) + ", " + g(a.x2) + " at " + g(a.gx2) + "; y " + g(a.y1) +
                       " at " + g(a.gy1) + ", " + g(a.y2) + " at " + g(a.gy2) + '\n',
                   "the axes of the step `" + s.line + "`");
        return true;
    }
    // The points in the pane: through the data axes, or as
    // fractions of the drawing area.
    const auto place = [&](double x, double y) -> std::optional<QPointF> {
        if (s.kind == K::Drag && s.view) {
            if (x < 0 || x > 1 || y < 0 || y > 1) return std::nullopt;
            return QPointF(x * plot->width(), y * plot->height());
        }
        return plot->Point_Of_Data(x, y);
    };
    const std::optional<QPointF> at = place(s.x, s.y);
    const std::optional<QPointF> end = s.kind == K::Drag ? place(s.x2, s.y2) : at;
    const QRectF inside(plot->rect());
    if (!at || !end || !inside.contains(*at) || !inside.contains(*end)) {
        Fail("the point of the step `" + s.line + "` lies outside the plot's window");
        return false;
    }
    // The pointer arrives at the point, then a press there, as the
    // mouse gives them (a program may take the point of the last
    // move for the click's). What follows comes a look at a time,
    // once the program has taken what came before (a press may be
    // what asks for moves and releases to be told): a drag's moves
    // with the button held, then the release.
    const Qt::MouseButton button = s.right ? Qt::RightButton : Qt::LeftButton;
    const QPointF global = plot->mapToGlobal(*at);
    QMouseEvent move(QEvent::MouseMove, *at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QMouseEvent press(QEvent::MouseButtonPress, *at, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    pointer_to_ = plot;
    if (s.kind == K::Drag)
        for (const double f : {0.25, 0.5, 0.75, 1.0})
            pointer_.push_back({QEvent::MouseMove, f == 1.0 ? *end : *at + f * (*end - *at), button});
    pointer_.push_back({QEvent::MouseButtonRelease, *end, button});
    return true;
}

bool Scripted_User::Take_Fits(QWidget* modal) {
    // Once the program waits for the user (its messages taken, or a
    // second gone by: a program reading a line from its console
    // takes its messages after the line): every window shown within
    // its screen, each of its controls within reach.
    if (modal || (pending_ && pending_() && waiting_since_ * Tick_ms < 1000)) return false;
    for (QWidget* w : Windows_Shown()) {
        if (qobject_cast<QFileDialog*>(w)) continue;
        if (const std::string faults = Geometry_Faults(w); !faults.empty()) {
            Fail("the window [" + w->windowTitle().toStdString() + "] does not fit its screen: " + faults);
            return false;
        }
    }
    return true;
}

bool Scripted_User::Take_Picture(const User_Step& s, QWidget* modal) {
    QMainWindow* frame = Shown_Frame();
    if (!frame || modal) return false;
    QCoreApplication::processEvents();  // what was drawn last is on the screen
    std::filesystem::path path(s.what);
    if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
    if (!frame->grab().save(QString::fromStdString(path.string()), "PNG"))
        Fail("the picture of the step `" + s.line + "` cannot be written");
    return true;
}

bool Scripted_User::Take(const User_Step& s) {
    using K = User_Step::Kind;
    QWidget* modal = Modal_Shown();
    switch (s.kind) {
        case K::Menu: {
            QMainWindow* frame = Shown_Frame();
            if (!frame || modal || !frame->isEnabled()) return false;
            QAction* a = Item_Of(frame, s.path);
            if (!a || !a->isEnabled() || a->menu()) return false;
            a->trigger();
            return true;
        }
        case K::Button: {
            QMainWindow* frame = Shown_Frame();
            if (!frame || modal || !frame->isEnabled()) return false;
            for (QToolBar* bar : frame->findChildren<QToolBar*>())
                for (QAction* a : bar->actions())
                    if (a->isVisible() && a->isEnabled() && Same(Plain(a->toolTip()), s.what)) {
                        a->trigger();
                        return true;
                    }
            return false;
        }
        case K::File:
            return Take_File(s, modal);
        case K::Box:
            return Take_Box(s, modal);
        case K::Close:
            return Take_Close(s, modal);
        case K::Press:
            return Take_Press(s, modal);
        case K::Type: {
            QWidget* field = Field_Labelled(s.what, s.order);
            if (!field || !field->isEnabled()) return false;
            worked_in_ = field->window();
            Type_Into(field, s.text);
            return true;
        }
        case K::Cell:
            return Take_Cell(s);
        case K::Tick:
            return Take_Tick(s);
        case K::Copy:
            return Take_Copy(s);
        case K::Choose:
            return Take_Choose(s);
        case K::Enter: {
            for (QWidget* top : Windows_Shown())
                for (QLineEdit* e : top->findChildren<QLineEdit*>("typed line"))
                    if (e->isVisible() && e->isEnabled()) {
                        e->setText(QString::fromStdString(s.what));
                        emit e->returnPressed();
                        return true;
                    }
            return false;
        }
        case K::Key:
            return Take_Key(s, modal);
        case K::View:
            return Take_View(s, modal);
        case K::Click:
        case K::Drag:
        case K::Axes:
            return Take_Pointer(s, modal);
        case K::Append: {
            std::filesystem::path path(s.what);
            if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
            std::string error;
            if (!LTCX_Files::Append_To_File(path, s.text + '\n', error))
                Fail("the line of the step `" + s.line + "` cannot be appended: " + error);
            return true;
        }
        case K::Idle:
            // Looks come only from the program's event loops: with nothing
            // left to take, it is back waiting for the next.
            return !pending_ || !pending_();
        case K::Fits:
            return Take_Fits(modal);
        case K::Wait: {
            const std::optional<std::string> now = File_Stamp(Waited_Path(s));
            return now && now != waited_before_[std::size_t(&s - steps_.data())];
        }
        case K::Picture:
            return Take_Picture(s, modal);
    }
    return false;
}

}  // namespace LTCX_UI
