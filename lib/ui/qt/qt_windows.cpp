#include "ui/qt/qt_windows.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QGroupBox>
#include <QRadioButton>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ui/qt/qt_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {

Mouse_Button Button_Of(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return Mouse_Button::Left;
        case Qt::RightButton:
            return Mouse_Button::Right;
        case Qt::MiddleButton:
            return Mouse_Button::Middle;
        default:
            return Mouse_Button::None;
    }
}

void Modifiers_Of(const QMouseEvent* e, Message& m) {
    m.shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    m.control = (e->modifiers() & Qt::ControlModifier) != 0;
}

}  // namespace

QImage Blank_Image(int w, int h) {
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    return img;
}

// ---------------------------------------------------------------- texts shown whole

namespace {

// Shown when its window is, a page of a tab control counted as shown.
bool Shown_In(const QWidget* w, const QWidget* window) {
    for (; w && w != window; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
    return w == window;
}

}  // namespace

namespace {

// A control a user types in, chooses from or presses (not a label, frame or
// page holder); the line edit inside a spin or combo box is its box's.
bool Is_Control(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w))
        return !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) && !qobject_cast<const QComboBox*>(w->parentWidget()) &&
               !(w->parentWidget() && qobject_cast<const QAbstractItemView*>(w->parentWidget()->parentWidget()));
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// Inside another control (a cell's editor, a scroll bar of a list).
bool Inside_Control(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (Is_Control(p) || qobject_cast<const QTabBar*>(p)) return true;  // ---- a tab bar's own scroll buttons
    return false;
}

std::string Named(const QWidget* w) {
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() +
           (text.isEmpty() ? std::string() : " \"" + text.toStdString() + "\"");
}

}  // namespace

std::string Geometry_Faults(const QWidget* window) {
    std::string faults;
    const auto rect = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
               std::to_string(r.y());
    };
    if (const QScreen* screen = window->screen())
        if (!screen->availableGeometry().contains(window->frameGeometry()))
            faults += "the window (" + rect(window->frameGeometry()) + ") is not inside the screen (" +
                      rect(screen->availableGeometry()) + ")\n";
    std::vector<const QWidget*> controls;
    for (const QWidget* c : window->findChildren<QWidget*>())
        if (Is_Control(c) && Shown_In(c, window) && !Inside_Control(c, window)) controls.push_back(c);
    // The scroll bars of a scroll area are the area's own, no control of the form.
    std::erase_if(controls, [window](const QWidget* c) {
        for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
            if (const auto* area = qobject_cast<const QScrollArea*>(p))
                return !area->widget() || !area->widget()->isAncestorOf(c);
        return false;
    });
    for (const QWidget* c : controls) {
        // In a scroll area: reachable by scrolling when inside what the area
        // scrolls through, the area itself inside the window.
        const QWidget* within = window;
        for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
            if (const auto* area = qobject_cast<const QScrollArea*>(p)) {
                within = area->widget();
                break;
            }
        const QRect at(c->mapTo(within, QPoint(0, 0)), c->size());
        if (!within->rect().contains(at))
            faults += Named(c) + " (" + rect(at) + ") is outside " +
                      (within == window ? std::string("the window") : std::string("what its window scrolls through")) +
                      " (" + rect(within->rect()) + ")\n";
        if (within != window) {
            const QWidget* area = within->parentWidget() ? within->parentWidget()->parentWidget() : nullptr;
            if (area && !window->rect().contains(QRect(area->mapTo(window, QPoint(0, 0)), area->size())))
                faults += "the scroll area of " + Named(c) + " is outside the window\n";
        }
    }
    // Two controls of one parent that overlap: one hides the other's edge.
    for (std::size_t a = 0; a < controls.size(); ++a)
        for (std::size_t b = a + 1; b < controls.size(); ++b)
            if (controls[a]->parentWidget() == controls[b]->parentWidget() &&
                controls[a]->geometry().intersects(controls[b]->geometry()))
                faults += Named(controls[a]) + " (" + rect(controls[a]->geometry()) + ") overlaps " + Named(controls[b]) +
                          " (" + rect(controls[b]->geometry()) + ")\n";
    return faults;
}

std::string Texts_Not_Shown_Whole(const QWidget* window) {
    std::string faults;
    for (const QWidget* t : window->findChildren<QWidget*>()) {
        QString text;
        int need = 0;
        Qt::Alignment align = Qt::AlignLeft;
        if (const auto* l = qobject_cast<const QLabel*>(t)) {
            if (l->wordWrap() || l->text().isEmpty()) continue;
            text = l->text(), need = l->QLabel::sizeHint().width(), align = l->alignment();
        } else if (qobject_cast<const QCheckBox*>(t) || qobject_cast<const QRadioButton*>(t)) {
            text = static_cast<const QAbstractButton*>(t)->text(), need = t->sizeHint().width();
            if (text.isEmpty()) continue;
        } else if (const auto* g = qobject_cast<const QGroupBox*>(t)) {
            // The title with the frame's margins on its line.
            text = g->title(), need = g->minimumSizeHint().width();
            if (text.isEmpty()) continue;
        } else {
            continue;
        }
        if (!Shown_In(t, window)) continue;
        const QRect at = t->geometry();
        // Where the text stands in its control.
        const int from = align & Qt::AlignRight     ? at.right() + 1 - need
                         : align & Qt::AlignHCenter ? at.left() + (at.width() - need) / 2
                                                    : at.left();
        const std::string named = "\"" + text.toStdString() + "\" (" + std::to_string(need) + " px at x " +
                                  std::to_string(from) + ")";
        if (need > at.width() + 1)
            faults += named + " is cut to the " + std::to_string(at.width()) + " px of its control\n";
        const bool group = qobject_cast<const QGroupBox*>(t) != nullptr;
        // A group's title stands on its top line; what the group holds is no neighbour.
        const QRect line = group ? QRect(at.left(), at.top(), at.width(), t->fontMetrics().height()) : at;
        for (const QObject* o : t->parentWidget()->children()) {
            const auto* s = qobject_cast<const QWidget*>(o);
            if (!s || s == t || s->isHidden() || s->isWindow()) continue;
            const QRect r = s->geometry();
            if (qobject_cast<const QGroupBox*>(s) && r.contains(at)) continue;
            if (group && at.contains(r)) continue;
            const bool same_line = r.top() < line.bottom() && line.top() < r.bottom();
            if (same_line && r.left() > at.left() && r.left() < from + need - 1)
                faults += named + " runs into the control at x " + std::to_string(r.left()) + "\n";
        }
    }
    return faults;
}

namespace {

// The controls Tab stops at as the window shows now: shown, enabled and
// taking the focus from the keyboard (a spin box's own line is the box).
std::vector<QWidget*> Tab_Stops(QWidget* window) {
    std::vector<QWidget*> stops;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops.push_back(w);
    return stops;
}

// The stop a focus widget belongs to (a grid's cell editor is the grid).
QWidget* Stop_Of(QWidget* w, const std::vector<QWidget*>& stops) {
    for (; w; w = w->parentWidget())
        if (std::find(stops.begin(), stops.end(), w) != stops.end()) return w;
    return nullptr;
}

std::string Control_Name(const QWidget* w) {
    std::string name = w->metaObject()->className();
    if (!w->objectName().isEmpty()) name += " " + w->objectName().toStdString();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        name += " \"" + b->text().toStdString() + "\"";
    return name;
}

// Tab (or Shift+Tab) pressed as often as the window has stops and grid
// cells, and once round more: the stops it never reached.
std::string Unreached_Stops(QWidget* window, bool forward) {
    const std::vector<QWidget*> stops = Tab_Stops(window);
    if (stops.empty()) return {};
    std::size_t presses = 2 * stops.size() + 2;
    for (const QWidget* w : stops)
        if (const auto* t = qobject_cast<const QTableWidget*>(w))
            presses += std::size_t(t->rowCount()) * std::size_t(t->columnCount());
    stops.front()->setFocus(Qt::TabFocusReason);
    std::vector<const QWidget*> reached;
    for (std::size_t k = 0; k < presses; ++k) {
        QWidget* now = window->focusWidget() ? window->focusWidget() : window;
        if (const QWidget* at = Stop_Of(now, stops)) reached.push_back(at);
        QKeyEvent key(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                      forward ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::sendEvent(now, &key);
    }
    std::string faults;
    for (const QWidget* w : stops)
        if (std::find(reached.begin(), reached.end(), w) == reached.end())
            faults += std::string(forward ? "Tab" : "Shift+Tab") + " never reaches " + Control_Name(w) + "\n";
    return faults;
}

}  // namespace

std::string Keyboard_Faults(QWidget* window) {
    window->activateWindow();
    std::string faults = Unreached_Stops(window, true) + Unreached_Stops(window, false);
    // Every page of its tabs as well, each in turn.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int was = tabs->currentIndex();
        for (int k = 0; k < tabs->count(); ++k) {
            if (k == was || !tabs->isTabEnabled(k)) continue;
            tabs->setCurrentIndex(k);
            faults += Unreached_Stops(window, true) + Unreached_Stops(window, false);
        }
        tabs->setCurrentIndex(was);
    }
    return faults;
}

// ---------------------------------------------------------------- status bar parts

Status_Label::Status_Label(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void Status_Label::Set(const QString& text) {
    full_ = text;
    Refit();
}

void Status_Label::Set_Least(int pixels) {
    least_ = std::max(pixels, 0);
    Refit();
}

int Status_Label::Around() const {
    // QLabel's own indent for a framed label: half an "x".
    const int in = indent() >= 0 ? indent() : frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return 2 * frameWidth() + 2 * margin() + in;
}

namespace {

// A folder or file name: from the root, the home or a drive, or with a
// separator that is no space group's ("P 42/m n m", "P 4/m 2/m 2/m": a
// digit, the slash and one glide or mirror letter standing alone) nor a
// fraction's ("1/2 0 0") nor one between words ("3 / 10"), so that a
// relative name of folders with blanks ("my scans 0/my scans 1/job") is one
// as well.
bool Is_Path(const QString& t) {
    if (t.isEmpty()) return false;
    if (t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('~')) || t.startsWith(QLatin1Char('\\')) ||
        (t.size() > 2 && t[1] == QLatin1Char(':') && (t[2] == QLatin1Char('\\') || t[2] == QLatin1Char('/'))))
        return true;
    if (t.contains(QLatin1Char('\\'))) return true;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (t[k] != QLatin1Char('/')) continue;
        // A slash between blanks divides words ("Cycle 3 / 10").
        if (k == 0 || k + 1 == t.size() || t[k - 1] == QLatin1Char(' ') || t[k + 1] == QLatin1Char(' ')) continue;
        const bool group = k > 0 && t[k - 1].isDigit() && k + 1 < t.size() &&
                           QStringLiteral("abcdemn").contains(t[k + 1]) &&
                           (k + 2 == t.size() || t[k + 2] == QLatin1Char(' ') || t[k + 2] == QLatin1Char(':') ||
                            t[k + 2] == QLatin1Char(','));
        const bool fraction = k > 0 && t[k - 1].isDigit() && k + 1 < t.size() && t[k + 1].isDigit();
        if (!group && !fraction) return true;
    }
    return false;
}

}  // namespace

void Status_Label::Refit() {
    path_ = Is_Path(full_.trimmed());
    natural_ = least_;
    want_ = 0;
    if (!path_ && !full_.isEmpty()) {
        // Measured as QLabel measures its own text.
        if (text() != full_) QLabel::setText(full_);
        want_ = QLabel::sizeHint().width();
        natural_ = std::max(least_, want_);
    }
    need_ = natural_;
    // A window narrower than its status bar's texts together grows to
    // show them (within its greatest width).
    // (A status bar asks no width of its window by itself.)
    if (QWidget* bar = parentWidget(); bar && bar->layout()) Share_Status_Room(bar);
    else setMinimumWidth(need_);
    updateGeometry();
    if (QWidget* top = window(); top != this && top->layout()) {
        top->layout()->activate();
        const int w = std::min(top->maximumWidth(), top->minimumSizeHint().width());
        if (top->width() < w) top->resize(w, top->height());
    }
    Show_Fitted();
}

void Status_Label::Share_Status_Room(QWidget* bar) {
    // Its parts side by side: their least widths, the spaces between them,
    // its margins and its size grip; never wider together than the screen
    // lets the window be. A text longer than that shows its start and end
    // (its whole text in its tooltip): else the window, made to fit the
    // screen, and the bar asking for more would undo each other for ever.
    std::vector<Status_Label*> parts;
    for (QLabel* l : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* s = dynamic_cast<Status_Label*>(l)) parts.push_back(s);
    const int around = std::max(6, bar->layout()->spacing()) * std::max(int(parts.size()) - 1, 0) + 24;
    int total = 0;
    for (const Status_Label* l : parts) total += l->natural_;
    int excess = total - (Most_On_Screen(bar->window()).width() - around);
    std::vector<Status_Label*> widest = parts;
    std::stable_sort(widest.begin(), widest.end(), [](const Status_Label* a, const Status_Label* b) {
        return a->natural_ > b->natural_;
    });
    int least = 0;
    for (Status_Label* l : widest) {
        const int floor = std::min(l->natural_, l->fontMetrics().horizontalAdvance(QStringLiteral("xxxxxxxx")));
        const int cut = std::clamp(excess, 0, l->natural_ - floor);
        l->need_ = l->natural_ - cut;
        excess -= cut;
        l->setMinimumWidth(l->need_);
        least += l->need_;
    }
    bar->setMinimumWidth(least + around);
}

QSize Status_Label::sizeHint() const { return {need_, QLabel::sizeHint().height()}; }
QSize Status_Label::minimumSizeHint() const { return {need_, QLabel::minimumSizeHint().height()}; }

void Status_Label::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    Show_Fitted();
}

void Status_Label::Show_Fitted() {
    // A couple of pixels to spare: QLabel measures a text by its bounds.
    const int room = width() - Around() - 3;
    QString shown = (!path_ && width() >= want_) || room <= 0 ? full_
                                                              : fontMetrics().elidedText(full_, Qt::ElideMiddle, room);
    if (shown != text()) QLabel::setText(shown);
    // The text as the label measures it (glyphs of another font, the
    // ellipsis among them, may come out wider than the eliding counted; a
    // path the eliding found short enough may still be wider by the label's
    // bounds): narrowed until it fits.
    for (int r = room; (path_ || shown != full_) && r > 0;) {
        const int over = QLabel::sizeHint().width() - width();
        if (over <= 0) break;
        r -= over;
        shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(r, 1));
        QLabel::setText(shown);
    }
    setToolTip(shown != full_ ? full_ : QString());
}

// ---------------------------------------------------------------- panes and the main frame

Pane::Pane(Qt_Windows* windows, Window_Id id, QWidget* parent) : QWidget(parent), windows_(windows), id_(id) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(40, 30);
}

Pane::~Pane() { windows_->Pane_Gone(this); }

QImage& Pane::Backing() {
    if (backing_.size() != size()) {
        QImage fresh = Blank_Image(width(), height());
        if (background_.isValid()) fresh.fill(background_);
        if (!backing_.isNull()) {
            QPainter p(&fresh);
            p.drawImage(0, 0, backing_);
        }
        backing_ = fresh;
    }
    return backing_;
}

void Pane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Backing());
    if (band_shown) {
        const QRectF r = QRectF(band_from, band_to).normalized();
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(r);
    }
}

void Pane::resizeEvent(QResizeEvent*) {
    Backing();
    if (isVisible())
        windows_->Post(Message{Message_Type::Resize, id_, 0, Mouse_Button::None, 0, 0, width(), height()});
}
void Pane::showEvent(QShowEvent*) { windows_->Post(Message{Message_Type::Expose, id_}); }
void Pane::closeEvent(QCloseEvent* e) {
    // The program decides: the window stays until it closes it.
    e->ignore();
    windows_->Post(Message{Message_Type::Close_Request, id_});
}
void Pane::keyPressEvent(QKeyEvent* e) {
    // Esc in a child window asks the program as its close box does; in the
    // line a window reads (Kit::Read_Line) it cancels the line alone.
    const QWidget* focus = focusWidget();
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && isWindow() && id_ != Main_Window &&
        !(focus && focus->objectName() == "typed line")) {
        windows_->Post(Message{Message_Type::Close_Request, id_});
        return;
    }
    QWidget::keyPressEvent(e);
}
void Pane::mousePressEvent(QMouseEvent* e) {
    if (band_on && e->button() == Qt::LeftButton) band_pressed = true, band_shown = false, band_from = e->position();
    if (!windows_->report_presses) return;
    const Point g = windows_->Mouse_Position(this, e->position());
    Message m{Message_Type::Mouse_Down, id_, 0, Button_Of(e->button()), g.x, g.y};
    Modifiers_Of(e, m);
    windows_->Post(m);
}
void Pane::mouseReleaseEvent(QMouseEvent* e) {
    bool dragged = false;
    if (band_pressed && e->button() == Qt::LeftButton) {
        const QPointF d = e->position() - band_from;
        dragged = std::fabs(d.x()) >= 2 || std::fabs(d.y()) >= 2;
        band_pressed = band_shown = false;
        update();
    }
    // The end of a band's drag is the band's purpose: it comes in any case.
    if (!windows_->report_releases && !dragged) return;
    const Point g = windows_->Mouse_Position(this, e->position());
    Message m{Message_Type::Mouse_Up, id_, 0, Button_Of(e->button()), g.x, g.y};
    Modifiers_Of(e, m);
    if (dragged) {
        const Point a = windows_->Mouse_Position(this, band_from);
        m.dragged = true, m.start_x = a.x, m.start_y = a.y;
    }
    windows_->Post(m);
}
void Pane::mouseMoveEvent(QMouseEvent* e) {
    if (band_pressed) {
        band_to = e->position(), band_shown = true;
        update();
    }
    if (!windows_->report_moves) return;
    const Point g = windows_->Mouse_Position(this, e->position());
    Message m{Message_Type::Mouse_Move, id_, 0, Mouse_Button::None, g.x, g.y};
    Modifiers_Of(e, m);
    windows_->Post(m);
}

// A press of the wheel's direction for each notch (120 eighths of a degree).
void Pane::wheelEvent(QWheelEvent* e) {
    if (!windows_->report_presses) return;
    const int steps = e->angleDelta().y() / 120;
    const Point g = windows_->Mouse_Position(this, e->position());
    for (int k = 0; k < std::abs(steps); ++k)
        windows_->Post(Message{Message_Type::Mouse_Down, id_, 0, steps > 0 ? Mouse_Button::Wheel_Forward : Mouse_Button::Wheel_Back,
                           g.x, g.y});
}

// ---------------------------------------------------------------- on the screen

QRect Room_On_Screen(const QWidget* w) {
    QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize Frame_Room(const QWidget* w) {
    const QSize known = w->frameGeometry().size() - w->geometry().size();
    return w->isVisible() && (known.width() > 0 || known.height() > 0) ? known : QSize(8, 32);
}

QSize Most_On_Screen(const QWidget* w) {
    const QRect room = Room_On_Screen(w);
    const QSize frame = Frame_Room(w);
    return {std::max(room.width() - frame.width(), 1), std::max(room.height() - frame.height(), 1)};
}

void Keep_On_Screen(QWidget* w) {
    const QRect room = Room_On_Screen(w), frame = w->frameGeometry();
    if (room.contains(frame)) return;
    const int x = std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
    w->move(w->pos() + QPoint(x - frame.x(), y - frame.y()));
}

void Fit_On_Screen(QWidget* w) {
    if (!w || !w->isWindow()) return;
    const QSize most = Most_On_Screen(w);
    const bool larger = w->width() > most.width() || w->height() > most.height();
    if (w->minimumSize() == w->maximumSize()) {
        if (larger) w->setFixedSize(w->size().boundedTo(most));
    } else {
        if (w->minimumWidth() > most.width() || w->minimumHeight() > most.height())
            w->setMinimumSize(w->minimumSize().boundedTo(most));
        if (larger) w->resize(w->size().boundedTo(most));
    }
    if (w->isVisible()) Keep_On_Screen(w);
}

QScrollArea* Following_Scroll_Area(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("ltcx_form_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // The form's own background where it does not reach (below a panel).
    area->setBackgroundRole(QPalette::Window);
    area->viewport()->setBackgroundRole(QPalette::Window);
    area->viewport()->setAutoFillBackground(true);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now, 8, 8);
    });
    return area;
}

void Fit_Form_Window(QWidget* w) {
    const QRect room = Room_On_Screen(w);
    const QSize frame = Frame_Room(w);
    const QSize most(room.width() - frame.width(), room.height() - frame.height());
    const QSize need = w->minimumSize().expandedTo(w->size());
    if ((need.width() <= most.width() && need.height() <= most.height()) ||
        w->findChild<QScrollArea*>(QStringLiteral("ltcx_form_scroll"), Qt::FindDirectChildrenOnly))
        return;
    auto* content = new QWidget;
    const QObjectList held = w->children();  // ---- a copy: each control leaves the list
    for (QObject* o : held)
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) {
            const QRect at = c->geometry();
            c->setParent(content);
            c->setGeometry(at);
        }
    content->setMinimumSize(need);
    content->resize(need);
    QScrollArea* area = Following_Scroll_Area(w);
    area->setWidget(content);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    const QSize fit(std::min(need.width() + bar + 2, most.width()), std::min(need.height() + bar + 2, most.height()));
    w->setMinimumSize(std::min(fit.width(), 320), std::min(fit.height(), 240));
    w->resize(fit);
}

bool Main_Frame::event(QEvent* e) {
    const bool done = QMainWindow::event(e);
    // Grown past the screen (a toolbar, a status bar, a form put in it, a
    // size the program asked for): brought back within it.
    if ((e->type() == QEvent::Resize || e->type() == QEvent::Show) && !fitting_) {
        fitting_ = true;
        Fit_On_Screen(this);
        fitting_ = false;
    }
    return done;
}

void Main_Frame::closeEvent(QCloseEvent* e) {
    e->ignore();
    windows_->Post(Message{Message_Type::Close_Request, Main_Window});
}


// ---------------------------------------------------------------- the shared table

QWidget* Qt_Windows::Window(Window_Id w) const {
    if (w == Main_Window && main) return main;
    auto it = panes.find(w);
    return it == panes.end() ? nullptr : it->second;
}

void Qt_Windows::Pane_Gone(const Pane* p) {
    std::erase_if(panes, [p](const auto& entry) { return entry.second == p; });
    if (target_pane == p) target_pane = nullptr;
}

QAction* Qt_Windows::Action(int id) const {
    auto it = actions.find(id);
    return it == actions.end() ? nullptr : it->second;
}

Pane* Qt_Windows::Find(Window_Id w, const char* caller) {
    auto it = panes.find(w);
    if (it != panes.end()) return it->second;
    Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no window " + std::to_string(w));
    return nullptr;
}

Point Qt_Windows::Mouse_Position(const Pane* p, QPointF at) const {
    return owner->State().Pixel_To_Graphics({at.x(), at.y()}, {p->width(), p->height()});
}

// The inverse of Mouse_Position: the program is told the data point back.
std::optional<QPointF> Pane::Point_Of_Data(double x, double y) const {
    if (!data_axes || !windows_->owner) return std::nullopt;
    const Data_Axes& a = *data_axes;
    if (a.x2 == a.x1 || a.y2 == a.y1) return std::nullopt;
    const Point g{a.gx1 + (x - a.x1) * (a.gx2 - a.gx1) / (a.x2 - a.x1), a.gy1 + (y - a.y1) * (a.gy2 - a.gy1) / (a.y2 - a.y1)};
    const Point px = windows_->owner->State().Graphics_To_Pixel(g, {width(), height()});
    return QPointF(px.x, px.y);
}

bool Pane::Messages_Waiting() const { return windows_->Pending(); }
bool Pane::Pointer_Waiting() const { return windows_->Pointer_Pending(); }

QString Shown_Lines(std::string_view text, std::size_t columns, std::size_t lines) {
    std::string shown;
    std::size_t from = 0, count = 0;
    while (from <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos) end = text.size();
        if (++count > lines) {
            shown += "...";
            break;
        }
        std::string_view line = text.substr(from, end - from);
        if (line.size() > columns) {
            std::size_t cut = columns;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            shown.append(line.substr(0, cut)).append(" ...");
        } else {
            shown.append(line);
        }
        if (end == text.size()) break;
        shown += text[end];
        from = end + 1;
    }
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

std::string Shown_Text(const QWidget* w) {
    std::string text = "[" + w->windowTitle().toStdString() + "]";
    if (const auto* box = qobject_cast<const QMessageBox*>(w)) {
        text += " " + box->text().toStdString();
        if (!box->informativeText().isEmpty()) text += " " + box->informativeText().toStdString();
        return text;
    }
    if (qobject_cast<const QFileDialog*>(w)) return text + " (a file selector)";
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) text += " " + l->text().toStdString();
    // The last lines a text pane shows: what a console-like window said just
    // before it waited (a refusal, a question).
    for (const QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>()) {
        if (!e->isVisible()) continue;
        QStringList lines = e->toPlainText().split('\n');
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        const qsizetype from = std::max<qsizetype>(0, lines.size() - 3);
        for (qsizetype k = from; k < lines.size(); ++k) text += " | " + lines[k].trimmed().toStdString();
    }
    return text;
}

std::string Shown_Windows() {
    std::string text;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) text += (text.empty() ? "" : "; ") + Shown_Text(w);
    return text.empty() ? "no window is shown" : text;
}

int Qt_Windows::Run_Modal(QDialog& dialog) {
    if (unattended) {
        const std::string text = "A modal box was shown with no one to answer it: " + Shown_Text(&dialog);
        if (guard.report) guard.report(text);
        else if (unattended_report) unattended_report(text);
        return QDialog::Rejected;
    }
    // Within the screen once shown (a long text, a file selector's own size).
    QTimer::singleShot(0, &dialog, [&dialog] { Fit_On_Screen(&dialog); });
    if (guard.limit_ms <= 0) return dialog.exec();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &dialog, [this, &dialog] {
        if (!dialog.isVisible()) return;
        const std::string text = "A modal box was shown with no one to answer it: " + Shown_Text(&dialog);
        dialog.reject();
        if (guard.report) guard.report(text);
    });
    limit.start(guard.limit_ms);
    return dialog.exec();
}

bool Qt_Windows::Wait_Until(const std::function<bool()>& ready, const char* what) {
    if (guard.limit_ms <= 0) {
        while (!ready()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }
    QElapsedTimer waited;
    waited.start();
    QTimer wake;  // so that a wait with nothing happening still ends
    wake.start(std::min(guard.limit_ms, 250));
    while (!ready()) {
        if (waited.elapsed() >= guard.limit_ms) {
            const std::string text =
                std::string("The program waited for ") + what + " with no one to give it: " + Shown_Windows();
            if (guard.idle) guard.idle(text);
            else if (guard.report) guard.report(text);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Qt_Windows::Add_Block(std::function<void()> close, std::function<void()> free) {
    blocks_.push_back({std::move(close), std::move(free)});
}

void Qt_Windows::Close_Blocks() {
    for (const Block& b : blocks_) b.close();
}

void Qt_Windows::Free_Blocks() {
    for (const Block& b : blocks_) b.free();
    blocks_.clear();
}

// ---------------------------------------------------------------- the kit's side

void Qt_Kit::Post_Message(const Message& m) { w_->Post(m); }
Window_Id Qt_Kit::New_Window_Id() { return w_->New_Window_Id(); }
bool Qt_Kit::Message_Pending() const { return w_->Pending(); }
QAction* Qt_Kit::Menu_Action(int id) const { return w_->Action(id); }
QWidget* Qt_Kit::Main_Widget() const { return w_->main; }
QWidget* Qt_Kit::Window_Widget(Window_Id w) const { return w_->Window(w); }

}  // namespace LTCX_UI
