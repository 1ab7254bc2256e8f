// The windows that the blocks of the Qt kit share: the main frame and the
// panes by window id, the menu actions by command, and the one queue that
// every window and block posts its messages into. qt_kit.cpp opens and
// closes the windows; the blocks in files of their own (forms, modeless
// dialogs, text marks) reach them here, and say here what they drop when
// the windows close, so the kit's core never calls into a block.
#pragma once

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QPointF>
#include <QWidget>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "ui/ui.hpp"

class QAction;
class QPlainTextEdit;
class QSplitter;

namespace LTCX_UI {

struct Qt_Windows;

// A white image, at least one pixel each way.
QImage Blank_Image(int w, int h);

// A window's drawing surface: a retained image shown as it is, or a text
// pane, or the splitter of its panes.
class Pane : public QWidget {
  public:
    Pane(Qt_Windows* windows, Window_Id id, QWidget* parent);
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

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent* e) override;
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

// The main window: its close button asks the program.
class Main_Frame : public QMainWindow {
  public:
    explicit Main_Frame(Qt_Windows* windows) : windows_(windows) {}

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    Qt_Windows* windows_;
};

struct Qt_Windows {
    const Kit* owner = nullptr;  // its drawing units give the mouse positions
    std::deque<Message> queue;
    bool report_moves = false, report_presses = true, report_releases = false;

    Main_Frame* main = nullptr;
    std::map<Window_Id, Pane*> panes;
    Window_Id next_window = 1;
    std::map<int, QAction*> actions;

    void Post(const Message& m) { queue.push_back(m); }
    Window_Id New_Window_Id() { return next_window++; }
    bool Pending() const { return !queue.empty(); }
    // The main frame for Main_Window, else the pane; null when none.
    QWidget* Window(Window_Id w) const;
    QAction* Action(int id) const;
    // The pane, or null with the error state naming the caller.
    Pane* Find(Window_Id w, const char* caller);
    Point Mouse_Position(const Pane* p, QPointF at) const;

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
