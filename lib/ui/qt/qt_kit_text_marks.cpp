// The clipboard, the pop-up lists shown for reading, and the marked lines
// of text panes handed to the program when the marking ends.
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>
#include <cmath>
#include <functional>

#include "ui/qt/qt_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {

QPlainTextEdit* Editor_In(Qt_Kit& kit, Window_Id w, const char* caller) {
    QWidget* pane = kit.Window_Widget(w);
    QPlainTextEdit* e = pane ? pane->findChild<QPlainTextEdit*>() : nullptr;
    if (!e) Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": window " + std::to_string(w) + " has no text pane");
    return e;
}

// Watches the release of the mouse in an editor's text: a marking that
// ended is told to the program.
class Mark_Watch : public QObject {
  public:
    Mark_Watch(QPlainTextEdit* editor, std::function<void()> ended)
        : QObject(editor), editor_(editor), ended_(std::move(ended)) {
        setObjectName(Name);
    }
    // Found again by its name (the class has no meta-object of its own).
    static constexpr const char* Name = "ltcx_mark_watch";

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease && editor_->textCursor().hasSelection()) ended_();
        return QObject::eventFilter(o, e);
    }

  private:
    QPlainTextEdit* editor_;
    std::function<void()> ended_;
};

}  // namespace

void Qt_Kit::Popup_Deleter::operator()(QWidget* w) const { delete w; }

void Qt_Kit::Copy_To_Clipboard(std::string_view text) {
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void Qt_Kit::Show_Popup_List(Window_Id w, Point at, int dx, int dy, const std::vector<std::string>& items) {
    popup_.reset();
    QWidget* pane = Window_Widget(w);
    // The main window's drawing surface is its central widget.
    if (auto* frame = qobject_cast<QMainWindow*>(pane)) pane = frame->centralWidget();
    if (!pane) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Show_Popup_List: no window " + std::to_string(w));
        return;
    }
    if (items.empty()) return;
    auto* menu = new QMenu;
    for (const std::string& item : items) menu->addAction(QString::fromStdString(item));
    const Point px = State().Graphics_To_Pixel(at, {pane->width(), pane->height()});
    const QPoint screen = pane->mapToGlobal(QPoint(int(std::floor(px.x)) + dx, int(std::floor(px.y)) + dy));
    popup_.reset(menu);
    menu->popup(screen);  // not waited for: the list is only read
}

void Qt_Kit::Report_Marked_Lines(Window_Id w, bool on) {
    QPlainTextEdit* e = Editor_In(*this, w, "Report_Marked_Lines");
    if (!e) return;
    for (QObject* old : e->findChildren<QObject*>(Mark_Watch::Name, Qt::FindDirectChildrenOnly)) delete old;
    if (!on) return;
    auto* watch = new Mark_Watch(e, [this, w] {
        Message m{Message_Type::Mouse_Up, w, 0, Mouse_Button::Left};
        m.text_marked = true;
        Post_Message(m);
    });
    e->viewport()->installEventFilter(watch);
}

std::string Qt_Kit::Marked_Lines(Window_Id w) {
    QPlainTextEdit* e = Editor_In(*this, w, "Marked_Lines");
    if (!e) return {};
    const QTextCursor c = e->textCursor();
    if (!c.hasSelection()) return {};
    QTextDocument* doc = e->document();
    const int first = doc->findBlock(c.selectionStart()).blockNumber();
    // A marking that ends at the very start of a line does not take that line.
    QTextBlock end = doc->findBlock(c.selectionEnd());
    int last = end.blockNumber();
    if (last > first && c.selectionEnd() == end.position()) --last;
    std::string out;
    for (QTextBlock b = doc->findBlockByNumber(first); b.isValid() && b.blockNumber() <= last; b = b.next()) {
        if (!out.empty()) out += '\n';
        out += b.text().toStdString();
    }
    return out;
}

void Qt_Kit::Clear_Marked_Lines(Window_Id w) {
    QPlainTextEdit* e = Editor_In(*this, w, "Clear_Marked_Lines");
    if (!e) return;
    QTextCursor c = e->textCursor();
    c.clearSelection();
    e->setTextCursor(c);
}

}  // namespace LTCX_UI
