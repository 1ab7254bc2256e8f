#include "ui/qt/scripted_user.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "math/fixed_text.hpp"
#include "ui/qt/qt_windows.hpp"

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

}  // namespace

bool Parse_User_Script(std::string_view script, std::vector<User_Step>& steps, std::string& error) {
    steps.clear();
    std::istringstream in{std::string(script)};
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const std::size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : Trim(line.substr(blank + 1));
        User_Step s;
        s.line = line;
        if (word == "menu") {
            s.kind = User_Step::Kind::Menu;
            std::size_t from = 0;
            while (from <= rest.size()) {
                const std::size_t to = std::min(rest.find('>', from), rest.size());
                s.path.push_back(Trim(rest.substr(from, to - from)));
                from = to + 1;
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
        } else {
            error = "line " + std::to_string(number) + " of the script is no step: " + line;
            return false;
        }
        const bool needs_word = s.kind != User_Step::Kind::Close;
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
                             bool end_when_done)
    : steps_(std::move(steps)), fail_(std::move(fail)), limit_ms_(limit_ms), end_when_done_(end_when_done) {
    std::error_code ec;
    base_folder_ = std::filesystem::current_path(ec).string();
    QObject::connect(&timer_, &QTimer::timeout, &guard_, [this] { Tick(); });
    timer_.start(Tick_ms);
}

Scripted_User::~Scripted_User() { timer_.stop(); }

void Scripted_User::Fail(const std::string& text) {
    timer_.stop();  // a script that went wrong takes no further step
    if (fail_) fail_(text);
}

// One look at the screen: the next step when it can be taken. The time a
// step may wait is counted in looks, so a long calculation (the program
// not looking at its events) is not taken for a step that cannot be done.
void Scripted_User::Tick() {
    QWidget* modal = Modal_Shown();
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
    const bool expected = modal && ((s.kind == K::File && qobject_cast<QFileDialog*>(modal)) ||
                                    (s.kind == K::Box && qobject_cast<QMessageBox*>(modal)) ||
                                    (s.kind == K::Close && !qobject_cast<QMessageBox*>(modal) &&
                                     !qobject_cast<QFileDialog*>(modal)) ||
                                    s.kind == K::Press);
    if (modal && !expected) {
        const std::string text = Shown_Text(modal);
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        return Fail("a window the script does not expect before its step `" + s.line + "`: " + text);
    }
    if (Take(s)) {
        ++next_;
        waiting_since_ = 0;
        return;
    }
    if (timer_.isActive() && ++waiting_since_ * Tick_ms > limit_ms_)
        Fail("the step `" + s.line + "` could not be taken: " + Shown_Windows());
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
        case K::File: {
            auto* fd = qobject_cast<QFileDialog*>(modal);
            if (!fd) return false;
            std::filesystem::path path(s.what);
            if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
            // Typed into the name field in its folder, as a user would; its
            // own accept would wait for the folder's listing.
            fd->setDirectory(QString::fromStdString(path.parent_path().string()));
            if (auto* name = fd->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(QString::fromStdString(path.filename().string()));
            else
                fd->selectFile(QString::fromStdString(path.string()));
            static_cast<QDialog*>(fd)->done(QDialog::Accepted);
            return true;
        }
        case K::Box: {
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
        case K::Close: {
            auto* d = qobject_cast<QDialog*>(modal);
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
        case K::Press: {
            std::vector<QWidget*> places;
            if (modal) places.push_back(modal);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != modal && !qobject_cast<QMainWindow*>(w)) places.push_back(w);
            if (QMainWindow* frame = Shown_Frame(); frame && frame->isEnabled()) places.push_back(frame);
            for (QWidget* w : places)
                if (QAbstractButton* b = Button_In(w, s.what)) {
                    b->click();
                    return true;
                }
            return false;
        }
        case K::Wait: {
            std::filesystem::path path(s.what);
            if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
            std::error_code ec;
            return std::filesystem::exists(path, ec);
        }
        case K::Picture: {
            QMainWindow* frame = Shown_Frame();
            if (!frame || modal) return false;
            QCoreApplication::processEvents();  // what was drawn last is on the screen
            std::filesystem::path path(s.what);
            if (path.is_relative()) path = std::filesystem::path(base_folder_) / path;
            if (!frame->grab().save(QString::fromStdString(path.string()), "PNG"))
                Fail("the picture of the step `" + s.line + "` cannot be written");
            return true;
        }
    }
    return false;
}

}  // namespace LTCX_UI
