// The Qt kit's modeless dialogs: a QDialog without modality beside the main
// window, its buttons and its close button posted into the kit's message
// queue under the dialog's window id.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QUrl>
#include <QPointer>
#include <map>

#include "ui/qt/dialog_controls.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/qt/qt_windows.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {

// The frame's close button and Escape ask the program; it unloads.
class Modeless_Dialog : public QDialog {
  public:
    Modeless_Dialog(QWidget* parent, std::function<void()> close_request)
        : QDialog(parent), close_request_(std::move(close_request)) {}
    void reject() override { close_request_(); }

  protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        close_request_();
    }

  private:
    std::function<void()> close_request_;
};

// What ends the wait for a typed line: Escape in the line, or a close of
// the window (which the pane still reports as its Close_Request).
class Line_Watch : public QObject {
  public:
    bool cancelled = false, closed = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) closed = true;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) cancelled = true;
        return false;
    }
};

}  // namespace

struct Qt_Kit::Modeless_Set {
    struct Dialog {
        QPointer<QDialog> widget;
        int table_id = 0;
        std::map<int, QPointer<QWidget>> controls;
    };
    std::map<Window_Id, Dialog> open;

    Dialog* Find(Window_Id w, const char* caller) {
        auto it = open.find(w);
        if (it != open.end() && it->second.widget) return &it->second;
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no modeless dialog " + std::to_string(w));
        return nullptr;
    }
    QWidget* Control(Window_Id w, int id, const char* caller) {
        Dialog* d = Find(w, caller);
        if (!d) return nullptr;
        auto it = d->controls.find(id);
        if (it != d->controls.end() && it->second) return it->second;
        Set_Error(ERR_UI, ERR_UI_Mess,
                  std::string(caller) + ": dialog " + std::to_string(d->table_id) + " has no control " +
                      std::to_string(id));
        return nullptr;
    }
};

namespace {

// The dialogs go when the main window closes.
void Clear_Modeless(Qt_Kit::Modeless_Set& m) {
    for (auto& [w, d] : m.open) delete d.widget.data();
    m.open.clear();
}

}  // namespace

void Qt_Kit::Start_Modeless() { Start_Block(*w_, m_, Clear_Modeless); }

Window_Id Qt_Kit::Modeless_Load(const Dialog_Template& t, int x, int y) {
    for (std::size_t a = 0; a < t.controls.size(); ++a)
        for (std::size_t b = a + 1; b < t.controls.size(); ++b)
            if (t.controls[a].id == t.controls[b].id) {
                Set_Error(ERR_UI, ERR_UI_Mess,
                          "Modeless_Load: control " + std::to_string(t.controls[a].id) + " appears twice in dialog " +
                              std::to_string(t.id));
                return No_Window;
            }
    Start_Modeless();
    const Window_Id w = New_Window_Id();
    auto* dialog = new Modeless_Dialog(Main_Widget(), [this, w] { Post_Message(Message{Message_Type::Close_Request, w}); });
    dialog->setModal(false);
    dialog->setWindowTitle(QString::fromStdString(t.caption));
    // Without a caption the box is a notice: no title bar.
    if (t.caption.empty()) dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    QFont font(QString::fromStdString(t.font_name), t.font_size);
    dialog->setFont(font);
    const Dialog_Units u = Units_Of(font);
    dialog->setFixedSize(u.X(t.width), u.Y(t.height));
    Modeless_Set::Dialog& d = m_->open[w];
    d.widget = dialog;
    d.table_id = t.id;
    for (const Dialog_Control& c : t.controls)
        d.controls[c.id] = Build_Dialog_Control(dialog, c, u, [this, w](int id) {
            Post_Message(Message{Message_Type::Menu_Command, w, id});
        });
    if (x >= 0 && y >= 0) dialog->move(x, y);
    Fit_Form_Window(dialog);
    dialog->show();
    Fit_On_Screen(dialog);
    QCoreApplication::processEvents();
    return w;
}

bool Qt_Kit::Modeless_Loaded(Window_Id w) {
    if (!m_) return false;
    auto it = m_->open.find(w);
    return it != m_->open.end() && it->second.widget;
}

void Qt_Kit::Modeless_Unload(Window_Id w) {
    if (!m_) return;
    auto it = m_->open.find(w);
    if (it == m_->open.end()) return;
    delete it->second.widget.data();
    m_->open.erase(it);
}

void Qt_Kit::Modeless_Put_String(Window_Id w, int id, std::string_view text) {
    Start_Modeless();
    QWidget* c = m_->Control(w, id, "Modeless_Put_String");
    if (c && !Control_Put_Text(c, text))
        Set_Error(ERR_UI, ERR_UI_Mess, "Modeless_Put_String: control " + std::to_string(id) + " takes no text");
}

std::string Qt_Kit::Modeless_Get_String(Window_Id w, int id) {
    Start_Modeless();
    QWidget* c = m_->Control(w, id, "Modeless_Get_String");
    std::string text;
    if (c && !Control_Get_Text(c, text))
        Set_Error(ERR_UI, ERR_UI_Mess, "Modeless_Get_String: control " + std::to_string(id) + " holds no text");
    return text;
}

bool Qt_Kit::Show_Document(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

namespace {

// The pane that holds the window's text: its own, or one of its splits.
// For the main window that is the central pane, never the frame: the
// frame's own layout takes no widgets (and would leak the item it is
// offered).
Pane* Text_Pane_Of(const Qt_Windows& windows, Window_Id w) {
    const auto it = windows.panes.find(w);
    if (it == windows.panes.end()) return nullptr;
    Pane* own = it->second;
    if (own->editor) return own;
    for (const auto& [id, p] : windows.panes)
        if (p->editor && own->isAncestorOf(p)) return p;
    return nullptr;
}

}  // namespace

Typed_Line Qt_Kit::Read_Line(Window_Id w) {
    // The typed line goes under the text, in the text pane's own layout.
    Pane* pane = Text_Pane_Of(*w_, w);
    if (!pane || !pane->layout()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Read_Line: window " + std::to_string(w) + " has no text pane");
        return {};
    }
    auto* edit = pane->findChild<QLineEdit*>("typed line");
    if (!edit) {
        edit = new QLineEdit(pane);
        edit->setObjectName("typed line");
        edit->setMaxLength(int(Max_Typed_Line));
        edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        pane->layout()->addWidget(edit);
    }
    edit->clear();
    edit->show();
    edit->setFocus();
    Line_Watch watch;
    bool done = false;
    QPointer<QWidget> alive(pane);
    QPointer<QLineEdit> line(edit);
    edit->installEventFilter(&watch);
    pane->window()->installEventFilter(&watch);
    const auto c = QObject::connect(edit, &QLineEdit::returnPressed, [&done] { done = true; });
    if (!w_->Wait_Until([&] { return done || watch.cancelled || watch.closed || !alive || !line; }, "a typed line"))
        watch.cancelled = true;
    QObject::disconnect(c);
    Typed_Line t;
    if (!alive || !line) return t;
    edit->removeEventFilter(&watch);
    pane->window()->removeEventFilter(&watch);
    edit->hide();
    if (done) {
        t = {Line_Status::Ok, edit->text().toStdString()};
        Append_Line(w, t.text);
    } else if (watch.cancelled) {
        t.status = Line_Status::Cancelled;
    }
    return t;
}

QWidget* Qt_Kit::Modeless_Widget(Window_Id w, int id) const {
    if (!m_) return nullptr;
    auto it = m_->open.find(w);
    if (it == m_->open.end()) return nullptr;
    if (id == 0) return it->second.widget;
    auto c = it->second.controls.find(id);
    return c == it->second.controls.end() ? nullptr : c->second.data();
}

}  // namespace LTCX_UI
