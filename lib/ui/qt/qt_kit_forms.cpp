// The Qt kit's editor forms: each form a QWidget with its controls at the
// template's positions (dialog units of the application font), tab pages
// as widgets of a QTabWidget, grids as QTableWidget, pictures as QLabel
// pixmaps; the editor window a QPlainTextEdit in a dialog of its own, and
// printing through QPdfWriter.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QStyle>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QShortcut>
#include <QKeyEvent>
#include <QKeySequence>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "math/files.hpp"
#include "math/latin1.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/saves.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

struct Qt_Kit::Forms {
    struct Form {
        int id = 0, owner = 0;
        QPointer<QWidget> widget;
        std::map<int, QPointer<QWidget>> controls;
        std::map<int, int> group;  // radio button -> group number
        std::map<int, std::vector<Grid_Column>> columns;
        std::map<int, std::vector<QTreeWidgetItem*>> tree_items;  // item k + 1 of each tree
        bool report_fields = false, report_tabs = false;
        bool modeless = false;  // shown by Modeless_Form_Show: the main window stays live
        double place_x = -1, place_y = -1;  // ---- Form_Show's place in the main window
        int default_button = 1;             // ---- the push button Enter presses, 0 none
        Form_Template table;                // ---- its template, for the names of its fields
        QPointer<QWidget> scroll;           // ---- the scroll area it fills the main window through
    };
    std::vector<Form> forms;
    int selected = 0;
    bool read_failed = false;
    std::string read_failure;  // ---- Form_Read_Failure
    bool failure_blank = false;
    // A read of the selected form failed: the flag set and its refusal kept
    // (a text typed that is no number before a blank field).
    void Failed(int id, const QString& text, int column = 0, int row = 0) {
        const bool blank = text.trimmed().isEmpty();
        if (read_failed && !(failure_blank && !blank)) return;
        read_failed = true, failure_blank = blank;
        const Form* f = Find(selected);
        std::string name;
        if (f && column > 0) {
            std::string label;
            auto it = f->controls.find(id);
            if (auto* g = it != f->controls.end() ? qobject_cast<QTableWidget*>(it->second.data()) : nullptr)
                if (const QTableWidgetItem* head = g->verticalHeaderItem(row - 1)) label = head->text().toStdString();
            name = Cell_Name(f->table, id, column, row, label);
        } else if (f) {
            name = Field_Name(f->table, id);
        }
        read_failure = Number_Refusal(name, text.toStdString());
    }
    std::deque<Form_Message> queue;
    double unit_x = 1, unit_y = 1;
    QFont units_font;  // ---- the font the units were measured in
    bool units_set = false;
    std::map<int, QPointer<QTimer>> timers;
    // A tick is posted only when none of the same timer waits in the queue.
    void Tick(int id) {
        for (const Form_Message& m : queue)
            if (m.kind == Form_Message_Kind::Timer && m.value1 == id) return;
        Post({Form_Message_Kind::Timer, 0, id, 0});
    }

    Form* Find(int id) {
        for (Form& f : forms)
            if (f.id == id) return &f;
        return nullptr;
    }
    QWidget* Control(int id, const char* caller) {
        Form* f = Find(selected);
        if (!f) {
            Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no form is selected");
            return nullptr;
        }
        auto it = f->controls.find(id);
        if (it == f->controls.end() || !it->second) {
            Set_Error(ERR_UI, ERR_UI_Mess,
                      std::string(caller) + ": form " + std::to_string(selected) + " has no control " +
                          std::to_string(id));
            return nullptr;
        }
        return it->second;
    }
    template <class W>
    W* As(int id, const char* caller) {
        QWidget* w = Control(id, caller);
        auto* x = qobject_cast<W*>(w);
        if (w && !x) Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": control " + std::to_string(id) +
                                                        " is of another kind");
        return x;
    }
    QTableWidgetItem* Item(int id, int column, int row, const char* caller) {
        auto* g = As<QTableWidget>(id, caller);
        if (!g) return nullptr;
        if (column < 1 || column > g->columnCount() || row < 1 || row > g->rowCount()) {
            Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no cell " + std::to_string(column) + ", " +
                                               std::to_string(row));
            return nullptr;
        }
        QTableWidgetItem* it = g->item(row - 1, column - 1);
        if (!it) {
            it = new QTableWidgetItem();
            g->setItem(row - 1, column - 1, it);
        }
        return it;
    }
    void Post(Form_Message m) { queue.push_back(m); }
    // The form and control number of a widget of a loaded form, if any.
    bool Locate(const QWidget* w, int& form, int& id) const {
        for (const Form& f : forms)
            for (const auto& [k, c] : f.controls)
                if (c && (c == w || c->isAncestorOf(w))) {
                    form = f.id, id = k;
                    return true;
                }
        return false;
    }
    // Leaving a text or spin field names the field left and the one entered.
    void Focus_Moved(QWidget* old, QWidget* now) {
        int form = 0, left = 0, entered = 0, other = 0;
        if (!old || !Locate(old, form, left)) return;
        if (!qobject_cast<QLineEdit*>(old) && !qobject_cast<QAbstractSpinBox*>(old) &&
            !qobject_cast<QAbstractSpinBox*>(old->parentWidget()))
            return;
        if (now) Locate(now, other, entered);
        if (Reports_Fields(form)) Post({Form_Message_Kind::Field_Changed, form, left, entered});
    }
    bool focus_connected = false;
    QObject guard;  // the focus connection ends with the forms
    bool Reports_Fields(int form) {
        Form* f = Find(form);
        while (f && f->owner) f = Find(f->owner);
        Form* self = Find(form);
        return (self && self->report_fields) || (f && f->report_fields);
    }
};

namespace {

// The forms' windows go when the main window closes.
void Clear_Forms(Qt_Kit::Forms& f) {
    for (auto& form : f.forms)
        if (form.widget && form.owner == 0) delete form.widget.data();
    f.forms.clear();
    f.selected = 0;
}

// A grid's headings and widths from its columns.
void Lay_Out_Columns(QTableWidget* g, const std::vector<Grid_Column>& columns, double unit_x) {
    g->setColumnCount(int(columns.size()));
    QStringList heads;
    for (const Grid_Column& col : columns) heads << Q(col.title);
    g->setHorizontalHeaderLabels(heads);
    for (std::size_t k = 0; k < columns.size(); ++k)
        g->setColumnWidth(int(k), int(std::lround(columns[k].width * unit_x)));
}

// A grid shows its rows and titles whole at the size its template gives:
// rows one line high, columns as wide as the template asks when they fit,
// else narrowed towards their titles' longest word and their cells' texts,
// with a title that no longer fits on one line broken at its blanks.
void Fit_Grid(QTableWidget* g, const std::vector<Grid_Column>& columns, double unit_x) {
    const QFontMetrics cell_font(g->font()), head_font(g->horizontalHeader()->font());
    const int row_height = cell_font.height() + 6;
    g->verticalHeader()->setMinimumSectionSize(std::min(row_height, g->verticalHeader()->minimumSectionSize()));
    g->verticalHeader()->setDefaultSectionSize(row_height);
    g->horizontalHeader()->setMinimumSectionSize(12);
    const int n = g->columnCount();
    const int pad = 2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g) + 4, cell_pad = 8;
    const int box = g->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, g) + 6;
    const std::size_t count = static_cast<std::size_t>(std::max(n, 0));
    std::vector<int> want(count), least(count);
    std::vector<QString> titles(count);
    for (int k = 0; k < n; ++k) {
        const Grid_Column* c = std::size_t(k) < columns.size() ? &columns[std::size_t(k)] : nullptr;
        const QString title = c ? Q(c->title) : QString();
        titles[std::size_t(k)] = title;
        int word = 0;
        for (const QString& w : title.split(' ', Qt::SkipEmptyParts)) word = std::max(word, head_font.horizontalAdvance(w));
        int cells = c && c->kind == Grid_Column_Kind::Check_Box ? box : 0;
        for (int r = 0; r < g->rowCount(); ++r)
            if (const QTableWidgetItem* it = g->item(r, k)) {
                // Shown without their blanks (Cell_Editors).
                const QString text = it->text().trimmed();
                int w = text.isEmpty() ? 0 : cell_font.horizontalAdvance(text) + cell_pad;
                if (it->data(Qt::CheckStateRole).isValid()) w += box;
                cells = std::max(cells, w);
            }
        const int base = c ? int(std::lround(c->width * unit_x)) : g->columnWidth(k);
        least[std::size_t(k)] = std::max({word + pad, cells, 12});
        want[std::size_t(k)] = std::max({base, title.isEmpty() ? 0 : head_font.horizontalAdvance(title) + pad, cells});
    }
    // The room the columns have: the frame, the row titles and, when the
    // rows do not all fit, the vertical scroll bar taken off.
    const int rows_high = g->horizontalHeader()->sizeHint().height() + g->rowCount() * row_height + 2 * g->frameWidth();
    // (The row titles' width before the header has been laid out again
    // after a change of its labels is its size hint.)
    QHeaderView* rows = g->verticalHeader();
    int room = g->width() - 2 * g->frameWidth() -
               (rows->isVisibleTo(g) ? std::max(rows->width(), rows->sizeHint().width()) : 0);
    if (rows_high > g->height()) room -= g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
    long total_want = 0, total_least = 0;
    for (int k = 0; k < n; ++k) total_want += want[std::size_t(k)], total_least += least[std::size_t(k)];
    for (int k = 0; k < n; ++k) {
        int w = want[std::size_t(k)];
        if (total_want > room)
            w = total_least >= room ? least[std::size_t(k)]
                                    : least[std::size_t(k)] + int((want[std::size_t(k)] - least[std::size_t(k)]) *
                                                                  double(room - total_least) / double(total_want - total_least));
        g->setColumnWidth(k, w);
        // The title in lines that fit the column, broken at its blanks.
        QString shown;
        QString line;
        for (const QString& word : titles[std::size_t(k)].split(' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            if (!line.isEmpty() && head_font.horizontalAdvance(longer) + pad > w) {
                shown += (shown.isEmpty() ? "" : "\n") + line;
                line = word;
            } else {
                line = longer;
            }
        }
        shown += (shown.isEmpty() ? "" : "\n") + line;
        QTableWidgetItem* head = g->horizontalHeaderItem(k);
        if (!head) g->setHorizontalHeaderItem(k, head = new QTableWidgetItem());
        if (head->text() != shown) head->setText(shown);
    }
    // Rows a little closer when that lets all of them show under titles of
    // two lines; a grid of more rows than its height holds scrolls.
    const int below = g->height() - 2 * g->frameWidth() - g->horizontalHeader()->sizeHint().height() -
                      (total_least > room ? g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g) : 0);
    if (g->rowCount() > 0 && g->rowCount() * row_height > below) {
        const int closer = std::max(cell_font.height() + 2, below / g->rowCount());
        if (closer < row_height) g->verticalHeader()->setDefaultSectionSize(closer);
    }
}

// Fits its grid when it shows or changes size, and once more after the
// program has filled it (a refit asked for while the grid is shown).
class Grid_Fitter : public QObject {
  public:
    Grid_Fitter(Qt_Kit::Forms& fs, int form, int grid, QTableWidget* table)
        : QObject(table), fs_(fs), form_(form), grid_(grid), table_(table) {
        setObjectName(Name);
        table->installEventFilter(this);
    }
    // Found again by its name (the class has no meta-object of its own).
    static constexpr const char* Name = "ltcx_grid_fitter";
    void Fit();
    void Later() {
        if (pending_ || !table_->isVisible()) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            Fit();
        });
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == table_ && (e->type() == QEvent::Show || e->type() == QEvent::Resize)) Later();
        return false;
    }

  private:
    Qt_Kit::Forms& fs_;
    int form_, grid_;
    QTableWidget* table_;
    bool pending_ = false;
};

void Grid_Fitter::Fit() {
    const Qt_Kit::Forms::Form* f = fs_.Find(form_);
    if (!f) return;
    const auto it = f->columns.find(grid_);
    Fit_Grid(table_, it != f->columns.end() ? it->second : std::vector<Grid_Column>{}, fs_.unit_x);
}

// A shown grid fitted again after the program changed its rows or cells.
void Refit(QTableWidget* g) {
    if (QObject* fitter = g->findChild<QObject*>(Grid_Fitter::Name, Qt::FindDirectChildrenOnly))
        static_cast<Grid_Fitter*>(fitter)->Later();
}

// Unticked boxes in the check-box cells that have none yet.
void Add_Check_Items(QTableWidget* g, const std::vector<Grid_Column>& columns) {
    for (int r = 0; r < g->rowCount(); ++r)
        for (std::size_t c = 0; c < columns.size() && int(c) < g->columnCount(); ++c)
            if (columns[c].kind == Grid_Column_Kind::Check_Box && !g->item(r, int(c))) {
                auto* it = new QTableWidgetItem();
                it->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                it->setCheckState(Qt::Unchecked);
                g->setItem(r, int(c), it);
            }
}

// Tab and Shift+Tab go from cell to cell of a grid, as in every desktop
// form, and out of it at its last and at its first cell to the form's next
// or previous control (a table of Qt's own would keep them in its cells for
// ever), also while a cell is being edited.
class Form_Grid : public QTableWidget {
  public:
    using QTableWidget::QTableWidget;

  protected:
    bool focusNextPrevChild(bool next) override {
        return Leaves(next) ? QWidget::focusNextPrevChild(next) : QTableWidget::focusNextPrevChild(next);
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        const bool on = hint == QAbstractItemDelegate::EditNextItem, back = hint == QAbstractItemDelegate::EditPreviousItem;
        if ((on || back) && Leaves(on)) {
            QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
            QWidget::focusNextPrevChild(on);
            return;
        }
        QTableWidget::closeEditor(editor, hint);
    }

  private:
    // No cell after the current one that way: the next one would wrap.
    bool Leaves(bool next) {
        if (rowCount() == 0 || columnCount() == 0) return true;
        const QModelIndex now = currentIndex();
        if (!now.isValid()) return false;
        const QModelIndex to = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
        if (!to.isValid() || to == now) return true;
        const auto place = [this](const QModelIndex& i) {
            return std::pair(verticalHeader()->visualIndex(i.row()), horizontalHeader()->visualIndex(i.column()));
        };
        return next ? place(to) < place(now) : place(now) < place(to);
    }
};

// The editors of a grid's cells by their column's kind: a drop-down list of
// the column's items in a combo column (the cell keeps the text chosen),
// whole numbers only in an integer column. The columns are looked up when a
// cell is edited, as Grid_Columns may have changed them.
class Cell_Editors : public QStyledItemDelegate {
  public:
    Cell_Editors(Qt_Kit::Forms& fs, int form, int grid, QObject* parent)
        : QStyledItemDelegate(parent), fs_(fs), form_(form), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Grid_Column* c = Column_Of(index.column());
        if (c && c->kind == Grid_Column_Kind::Combo && !c->items.empty()) {
            auto* box = new QComboBox(parent);
            for (const std::string& item : c->items) box->addItem(Q(item));
            // A choice ends the edit at once, as in a drop-down field.
            auto* self = const_cast<Cell_Editors*>(this);
            QObject::connect(box, QOverload<int>::of(&QComboBox::activated), self, [self, box](int) {
                emit self->commitData(box);
                emit self->closeEditor(box);
            });
            return box;
        }
        QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
        if (c && c->kind == Grid_Column_Kind::Integer)
            if (auto* line = qobject_cast<QLineEdit*>(e))
                line->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*"), line));
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
        else QStyledItemDelegate::setEditorData(editor, index);
    }
    // A cell shows its text without the blanks of its field's width: numbers
    // right-aligned, texts from the left, so a narrow column cuts no digit.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const Grid_Column* c = Column_Of(index.column());
        if (!c || c->kind == Grid_Column_Kind::Check_Box) return;
        option->text = option->text.trimmed();
        const bool number = c->kind == Grid_Column_Kind::Real || c->kind == Grid_Column_Kind::Integer;
        option->displayAlignment = Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) model->setData(index, box->currentText(), Qt::EditRole);
        else QStyledItemDelegate::setModelData(editor, model, index);
    }

  private:
    const Grid_Column* Column_Of(int k) const {
        const Qt_Kit::Forms::Form* f = fs_.Find(form_);
        if (!f) return nullptr;
        const auto it = f->columns.find(grid_);
        return it != f->columns.end() && k >= 0 && k < int(it->second.size()) ? &it->second[std::size_t(k)] : nullptr;
    }
    Qt_Kit::Forms& fs_;
    int form_, grid_;
};

QWidget* Build_Form(Qt_Kit::Forms& fs, const Form_Template& t, int owner, QWidget* parent,
                    const std::vector<Form_Template>& pages);

// Spin fields keep what the user typed: a text that is no number ("1,5",
// a word) stays shown, not put back to the last value when the field is
// left, so the program's read of it fails and names the field rather
// than taking the old number in silence. Numbers read and show as in the
// files in every locale (no group separators: "1,500" is no 1500).
QLocale Files_Locale() {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}
class Form_Integer_Spin : public QSpinBox {
  public:
    using QSpinBox::QSpinBox;
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    int valueFromText(const QString& text) const override {
        bool ok = false;
        const int v = locale().toInt(text.trimmed(), &ok);
        return ok ? v : value();
    }
};
class Form_Real_Spin : public QDoubleSpinBox {
  public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    double valueFromText(const QString& text) const override {
        double v = 0;
        return Read_Real_Text(S(text), v) ? v : value();
    }
};

// A spin field's new value, from its arrows or typed and then left, is a
// field change of its own id, as a check box's is; what the program puts
// into it says nothing (Form_Put_Integer, Form_Put_Real and the ranges
// block its signals).
template <class Spin>
void Report_Spin_Changes(Qt_Kit::Forms& fs, int fid, int id, Spin* e) {
    e->setKeyboardTracking(false);  // ---- one change for a number typed, not one a digit
    QObject::connect(e, &Spin::valueChanged, [&fs, fid, id] {
        if (fs.Reports_Fields(fid)) fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
    });
}

// A control as the template placed it, and how far it has been moved right.
struct Placed {
    QWidget* widget;
    QRect place;  // ---- from the template, in pixels
    Form_Control_Kind kind;
    int text = 0;  // ---- a one-line text's width (its size hint), else 0
    int shift = 0;
};

// What stands right of a control that has grown past its template's width
// (a label as wide as its text, a tab control as wide as its pages) moves
// right as far, the template's gap kept, so nothing shown overlaps its
// neighbour: a row at a time, the controls of one column (one left edge,
// one kind) moved together, a group box widened around what it holds and
// what it holds moved with it. A
// one-line text reaches as far as the text: a control the template put
// over the end of a label's text moves off it too. The pixels the form has
// grown by.
int Make_Room(std::vector<Placed>& placed) {
    const auto right = [](const Placed& p) { return p.place.left() + p.shift + p.widget->width(); };
    const auto reach = [&right](const Placed& p) { return p.text ? p.place.left() + p.shift + p.text : right(p); };
    const auto holds = [](const Placed& g, const Placed& c) {
        return g.kind == Form_Control_Kind::Group_Box && &g != &c && g.place.contains(c.place);
    };
    for (bool moved = true; moved;) {
        moved = false;
        const auto at_least = [&moved](Placed& c, int shift) {
            if (shift > c.shift) c.shift = shift, moved = true;
        };
        for (const Placed& a : placed)
            for (Placed& c : placed) {
                const bool same_row = c.place.top() <= a.place.bottom() && a.place.top() <= c.place.bottom();
                // Right of it: past its template's right edge, or, for a
                // text, anywhere right of where the text starts.
                const bool beside = a.text ? c.place.left() > a.place.left() : c.place.left() > a.place.right();
                if (&a == &c || !same_row || !beside || holds(a, c) || holds(c, a)) continue;
                const int gap = std::max(0, c.place.left() - a.place.right() - 1);
                if (reach(a) > c.place.left() + c.shift) at_least(c, reach(a) + gap - c.place.left());
            }
        for (const Placed& a : placed)
            for (Placed& c : placed)
                if (a.kind == c.kind && a.place.left() == c.place.left()) at_least(c, a.shift);
        // A group box moved carries what it holds.
        for (const Placed& g : placed)
            for (Placed& c : placed)
                if (holds(g, c)) at_least(c, g.shift);
        for (Placed& g : placed)
            for (const Placed& c : placed)
                if (holds(g, c)) {
                    const int need = right(c) + (g.place.right() - c.place.right()) - (g.place.left() + g.shift);
                    if (need > g.widget->width()) g.widget->resize(need, g.widget->height()), moved = true;
                }
    }
    int was = 0, now = 0;
    for (Placed& p : placed) {
        if (p.shift) p.widget->move(p.widget->x() + p.shift, p.widget->y());
        was = std::max(was, p.place.left() + p.place.width());
        now = std::max(now, right(p));
    }
    return std::max(0, now - was);
}

// One-line fields stacked in a column whose template heights reach past
// the next one's top (rows closer than a field is high, as tables of
// dialogs give them): each ends a pixel above the field below, so none
// covers another's edge, at every font size; never lower than its text.
void Stack_Fields(std::vector<Placed>& placed) {
    const auto one_line = [](const Placed& p) {
        return p.kind == Form_Control_Kind::Edit_Field || p.kind == Form_Control_Kind::Integer_Spin ||
               p.kind == Form_Control_Kind::Real_Spin || p.kind == Form_Control_Kind::Combo_Box;
    };
    for (Placed& a : placed) {
        if (!one_line(a)) continue;
        const QRect at = a.widget->geometry();
        int bottom = at.bottom();
        for (const Placed& b : placed) {
            const QRect r = b.widget->geometry();
            if (&a != &b && one_line(b) && r.top() > at.top() && r.top() <= bottom && r.left() <= at.right() &&
                at.left() <= r.right())
                bottom = r.top() - 1;
        }
        const int least = a.widget->fontMetrics().height() + 2;
        if (bottom < at.bottom() && bottom + 1 - at.top() >= least) a.widget->resize(at.width(), bottom - at.top());
    }
}

int Fill_Form(Qt_Kit::Forms& fs, Qt_Kit::Forms::Form& form, const Form_Template& t, QWidget* w,
              const std::vector<Form_Template>& pages) {
    auto px = [](int units, double unit) { return int(std::lround(units * unit)); };
    const int fid = t.id;
    std::vector<Placed> placed;
    int pages_grown = 0;  // ---- the widest page's growth past its template
    int group = 0;
    bool in_group = false;
    for (const Form_Control& c : t.controls) {
        QWidget* x = nullptr;
        const int id = c.id;
        in_group = in_group && c.kind == Form_Control_Kind::Radio_Button;
        switch (c.kind) {
            case Form_Control_Kind::Group_Box:
                x = new QGroupBox(Q(c.text), w);
                break;
            case Form_Control_Kind::Label:
                x = new QLabel(Q(c.text), w);
                break;
            case Form_Control_Kind::Edit_Field:
                x = new QLineEdit(Q(c.text), w);  // reported on leaving (Focus_Moved)
                break;
            case Form_Control_Kind::Integer_Spin: {
                auto* e = new Form_Integer_Spin(w);
                e->setLocale(Files_Locale());  // ---- numbers read and shown as in the files
                e->setRange(INT_MIN, INT_MAX);
                // The template's text is the box's first value, as the
                // recording kit takes it (an empty or unreadable one is 0).
                e->setValue(Q(c.text).trimmed().toInt());
                Report_Spin_Changes(fs, fid, id, e);
                x = e;
                break;
            }
            case Form_Control_Kind::Real_Spin: {
                auto* e = new Form_Real_Spin(w);
                // A number typed or read back as text ("1.5") is the
                // files' number in every locale: the program reads the
                // field's text as it reads a file.
                e->setLocale(Files_Locale());
                e->setRange(-1e30, 1e30);
                e->setDecimals(6);
                double v = 0;
                if (Read_Real_Text(c.text, v)) e->setValue(v);
                Report_Spin_Changes(fs, fid, id, e);
                x = e;
                break;
            }
            case Form_Control_Kind::Check_Box: {
                auto* e = new QCheckBox(Q(c.text), w);
                QObject::connect(e, &QCheckBox::clicked, [&fs, fid, id] {
                    if (fs.Reports_Fields(fid)) fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
                });
                x = e;
                break;
            }
            case Form_Control_Kind::Radio_Button: {
                if (!in_group) ++group;
                in_group = true;
                auto* e = new QRadioButton(Q(c.text), w);
                e->setAutoExclusive(false);  // groups are the kit's
                QObject::connect(e, &QRadioButton::clicked, [&fs, fid, id, w] {
                    Qt_Kit::Forms::Form* f = fs.Find(fid);
                    if (!f) return;
                    const int g = f->group[id];
                    for (auto& [k, gg] : f->group)
                        if (gg == g && k != id)
                            if (auto* r = qobject_cast<QRadioButton*>(f->controls[k].data())) r->setChecked(false);
                    if (auto* r = qobject_cast<QRadioButton*>(f->controls[id].data())) r->setChecked(true);
                    (void)w;
                    if (fs.Reports_Fields(fid)) fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
                });
                form.group[id] = group;
                x = e;
                break;
            }
            case Form_Control_Kind::Combo_Box: {
                auto* e = new QComboBox(w);
                for (const std::string& s : c.items) e->addItem(Q(s));
                QObject::connect(e, QOverload<int>::of(&QComboBox::activated), [&fs, fid, id](int) {
                    if (fs.Reports_Fields(fid)) fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
                });
                x = e;
                break;
            }
            case Form_Control_Kind::List_Box: {
                auto* e = new QListWidget(w);
                for (const std::string& s : c.items) e->addItem(Q(s));
                // In a modeless form the user's choice (items put by the
                // program send nothing) is a field change; the semi-modeless
                // forms keep reading their lists on their buttons.
                QObject::connect(e, &QListWidget::itemClicked, [&fs, fid, id](QListWidgetItem*) {
                    const Qt_Kit::Forms::Form* f = fs.Find(fid);
                    while (f && f->owner) f = fs.Find(f->owner);
                    if (f && f->modeless && fs.Reports_Fields(fid))
                        fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
                });
                x = e;
                break;
            }
            case Form_Control_Kind::Push_Button: {
                auto* e = new QPushButton(Q(c.text), w);
                e->setAutoDefault(false);
                QObject::connect(e, &QPushButton::clicked,
                                 [&fs, fid, id] { fs.Post({Form_Message_Kind::Push_Button, fid, id, 0}); });
                x = e;
                break;
            }
            case Form_Control_Kind::Picture: {
                auto* e = new QLabel(w);
                e->setScaledContents(true);
                x = e;
                break;
            }
            case Form_Control_Kind::Tab_Control: {
                auto* e = new QTabWidget(w);
                for (int page : c.pages) {
                    auto pt = std::find_if(pages.begin(), pages.end(), [&](const Form_Template& p) { return p.id == page; });
                    Form_Template empty;
                    empty.id = page;
                    empty.caption = "Page " + std::to_string(page);
                    const Form_Template& p = pt != pages.end() ? *pt : empty;
                    QWidget* pw = Build_Form(fs, p, fid, nullptr, pages);
                    pages_grown = std::max(pages_grown, pw->minimumWidth() - px(p.width, fs.unit_x));
                    e->addTab(pw, Q(p.caption));
                }
                QObject::connect(e, &QTabWidget::currentChanged, [&fs, fid, id, c](int k) {
                    Qt_Kit::Forms::Form* f = fs.Find(fid);
                    if (f && f->report_tabs && k >= 0 && k < int(c.pages.size()))
                        fs.Post({Form_Message_Kind::Tab_Changed, fid, id, c.pages[std::size_t(k)]});
                });
                x = e;
                break;
            }
            case Form_Control_Kind::Tree_View: {
                auto* e = new QTreeWidget(w);
                e->setHeaderHidden(true);
                x = e;
                break;
            }
            case Form_Control_Kind::Text_Box: {
                auto* e = new QPlainTextEdit(w);
                e->setLineWrapMode(QPlainTextEdit::NoWrap);
                e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                x = e;
                break;
            }
            case Form_Control_Kind::Trackbar: {
                if (c.scroll_bar) {
                    // ---- a scroll bar: every change of position is reported
                    auto* b = new QScrollBar(Qt::Horizontal, w);
                    b->setSingleStep(std::max(1, c.step));
                    b->setPageStep(std::max(1, c.step));
                    QObject::connect(b, &QScrollBar::valueChanged, [&fs, fid, id](int) {
                        if (fs.Reports_Fields(fid)) fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
                    });
                    x = b;
                    break;
                }
                auto* e = new QSlider(Qt::Horizontal, w);
                QObject::connect(e, &QSlider::sliderReleased, [&fs, fid, id] {
                    if (fs.Reports_Fields(fid)) fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
                });
                QObject::connect(e, &QSlider::actionTriggered, [&fs, fid, id, e](int action) {
                    // Keyboard and page steps; a drag reports once, on release.
                    if (action != QAbstractSlider::SliderMove && !e->isSliderDown() && fs.Reports_Fields(fid))
                        QTimer::singleShot(0, e, [&fs, fid, id] {
                            fs.Post({Form_Message_Kind::Field_Changed, fid, id, id});
                        });
                });
                x = e;
                break;
            }
            case Form_Control_Kind::Progress_Bar: {
                auto* e = new QProgressBar(w);
                e->setTextVisible(false);
                x = e;
                break;
            }
            case Form_Control_Kind::Image_Button: {
                auto* e = new QToolButton(w);
                e->setText(Q(c.text));
                e->setToolButtonStyle(Qt::ToolButtonTextOnly);
                QObject::connect(e, &QToolButton::clicked,
                                 [&fs, fid, id] { fs.Post({Form_Message_Kind::Push_Button, fid, id, 0}); });
                x = e;
                break;
            }
            case Form_Control_Kind::Grid: {
                auto* e = new Form_Grid(0, int(c.columns.size()), w);
                Lay_Out_Columns(e, c.columns, fs.unit_x);
                form.columns[id] = c.columns;
                e->setItemDelegate(new Cell_Editors(fs, fid, id, e));
                new Grid_Fitter(fs, fid, id, e);
                QObject::connect(e, &QTableWidget::cellChanged, [&fs, fid, id](int row, int col) {
                    if (!fs.Reports_Fields(fid)) return;
                    const int cell = Pack_Cell(col + 1, row + 1);
                    fs.Post({Form_Message_Kind::Field_Changed, fid, cell, cell, id});
                });
                x = e;
                break;
            }
        }
        if (c.bold) {  // ---- headings in the bold dialog font
            QFont bold = x->font();
            bold.setBold(true);
            x->setFont(bold);
        }
        x->setObjectName(QString::number(c.id));
        // From the rounded edges: controls that meet in the template meet
        // on the screen and do not overlap by a pixel.
        const int left = px(c.x, fs.unit_x), top = px(c.y, fs.unit_y);
        x->setGeometry(left, top, px(c.x + c.width, fs.unit_x) - left, px(c.y + c.height, fs.unit_y) - top);
        placed.push_back({x, x->geometry(), c.kind});
        if (auto* combo = qobject_cast<QComboBox*>(x)) {
            // A template's combo height may be its open list's: closed, the
            // box is one line, no taller than the templates' one-line field
            // (12 units), and a list height of several lines sets how many
            // items the open list shows.
            const int list = x->height();
            const int line = std::min({list, combo->sizeHint().height(), px(c.y + 12, fs.unit_y) - top});
            combo->resize(combo->width(), line);
            const int item = combo->fontMetrics().height() + 2;
            if (list - line >= 2 * item) combo->setMaxVisibleItems((list - line) / item);
        }
        // A label as tall as two lines or more breaks its text into them,
        // as the templates' static texts do, rather than cutting it at its
        // right edge.
        if (auto* label = qobject_cast<QLabel*>(x); label && c.kind == Form_Control_Kind::Label &&
                                                     x->height() >= 2 * label->fontMetrics().lineSpacing())
            label->setWordWrap(true);
        // A one-line label, check box or radio button is as wide as its text
        // at least: a width counted in dialog units may fall short of a text
        // in the font shown (a bold heading above all), which would be cut.
        const bool wraps = c.kind == Form_Control_Kind::Label && static_cast<QLabel*>(x)->wordWrap();
        if ((c.kind == Form_Control_Kind::Label && !wraps) || c.kind == Form_Control_Kind::Check_Box ||
            c.kind == Form_Control_Kind::Radio_Button)
            if (const int need = x->sizeHint().width(); x->width() < need) x->resize(need, x->height());
        // A group box as wide as its title at least, the neighbours on its
        // right moved off it as they are off a widened label.
        if (c.kind == Form_Control_Kind::Group_Box && !c.text.empty())
            if (const int need = x->minimumSizeHint().width(); x->width() < need) x->resize(need, x->height());
        if (((c.kind == Form_Control_Kind::Label && !wraps) || c.kind == Form_Control_Kind::Check_Box ||
             c.kind == Form_Control_Kind::Radio_Button) && !c.text.empty())
            placed.back().text = x->sizeHint().width();
        if (c.kind == Form_Control_Kind::Tab_Control && pages_grown > 0) x->resize(x->width() + pages_grown, x->height());
        pages_grown = 0;
        if (c.kind == Form_Control_Kind::Group_Box) x->lower();
        form.controls[c.id] = x;
    }
    Stack_Fields(placed);
    return Make_Room(placed);
}

// A form window closed from its frame, or Esc pressed in it, stands for
// Cancel (button 2). A form shown in the main window leaves Esc to it.
// Enter presses the push button that has the focus, else the form's
// default button (its OK), the field being typed in left for it as a click
// would leave it; a multi-line text and a cell being edited keep their Enter.
class Form_Window : public QWidget {
  public:
    Form_Window(Qt_Kit::Forms& fs, int id, QWidget* parent) : QWidget(parent), fs_(fs), id_(id) {}

  protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        fs_.Post({Form_Message_Kind::Push_Button, id_, 2, 1});
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && isWindow()) {
            e->accept();
            fs_.Post({Form_Message_Kind::Push_Button, id_, 2, 1});
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && Press_Default()) {
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }

  private:
    bool Press_Default() {
        // The focus of this window (active or not yet, as a window just
        // raised may be).
        QWidget* focus = focusWidget();
        // In a cell being edited, Enter ends the edit (and is the grid's);
        // a grid with no cell open (the focus a form opens with) leaves
        // Enter to the form.
        for (QWidget* w = focus; w && w != this; w = w->parentWidget())
            if (qobject_cast<QTableWidget*>(w) && w != focus) return false;  // ---- the focus in a cell's editor
        QAbstractButton* button = nullptr;
        if (focus && isAncestorOf(focus) && (qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus)))
            button = static_cast<QAbstractButton*>(focus);
        const Qt_Kit::Forms::Form* f = fs_.Find(id_);
        if (!button && f && f->default_button != 0)
            if (const auto it = f->controls.find(f->default_button); it != f->controls.end())
                button = qobject_cast<QPushButton*>(it->second.data());
        if (!button || !button->isEnabled() || !button->isVisibleTo(this)) return false;
        if (focus && focus != button) fs_.Focus_Moved(focus, button);
        button->click();
        return true;
    }
    Qt_Kit::Forms& fs_;
    int id_;
};

QWidget* Build_Form(Qt_Kit::Forms& fs, const Form_Template& t, int owner, QWidget* parent,
                    const std::vector<Form_Template>& pages) {
    QWidget* w = owner == 0 ? new Form_Window(fs, t.id, parent) : new QWidget(parent);
    if (owner == 0) {
        // The help key sends button 9 to the form's own loop.
        auto* help = new QShortcut(QKeySequence(Qt::Key_F1), w);
        const int fid = t.id;
        QObject::connect(help, &QShortcut::activated,
                         [&fs, fid] { fs.Post({Form_Message_Kind::Push_Button, fid, 9, 0}); });
    }
    w->setWindowTitle(Q(t.caption));
    w->setMinimumSize(int(std::lround(t.width * fs.unit_x)), int(std::lround(t.height * fs.unit_y)));
    fs.forms.push_back({});
    const std::size_t k = fs.forms.size() - 1;
    fs.forms[k].id = t.id;
    fs.forms[k].owner = owner;
    fs.forms[k].widget = w;
    fs.forms[k].place_x = t.place_x, fs.forms[k].place_y = t.place_y;
    fs.forms[k].default_button = t.default_button;
    fs.forms[k].table = t;
    Qt_Kit::Forms::Form form = fs.forms[k];
    if (const int grown = Fill_Form(fs, form, t, w, pages); grown > 0) w->setMinimumWidth(w->minimumWidth() + grown);
    // Every control inside the form, as far as they have grown past the
    // template (texts wider, fields taller in a large font), with the
    // template's margin on the right and below.
    const QRect held = w->childrenRect();
    if (!held.isEmpty()) {
        const int margin = int(std::lround(4 * fs.unit_x));
        w->setMinimumSize(w->minimumSize().expandedTo(QSize(held.right() + 1 + margin, held.bottom() + 1 + margin)));
    }
    // Filling may have added the pages behind this form: find it again.
    Qt_Kit::Forms::Form* self = fs.Find(t.id);
    self->controls = form.controls;
    self->group = form.group;
    self->columns = form.columns;
    return w;
}

}  // namespace

void Qt_Kit::Start_Forms() { Start_Block(*w_, f_, Clear_Forms); }

bool Qt_Kit::Form_Load(const Form_Template& t, const std::vector<Form_Template>& pages) {
    Start_Forms();
    // Measured again when the application's font has changed since: the
    // forms loaded from then on are laid out in it.
    if (!f_->units_set || f_->units_font != QApplication::font()) {
        f_->units_set = true;
        f_->units_font = QApplication::font();
        const QFontMetricsF fm(QApplication::font());
        f_->unit_x = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                     52.0 / 4.0;
        f_->unit_y = fm.height() / 8.0;
    }
    if (!f_->focus_connected) {
        f_->focus_connected = true;
        Forms* fs = f_;
        QObject::connect(qApp, &QApplication::focusChanged, &fs->guard,
                         [fs](QWidget* old, QWidget* now) { fs->Focus_Moved(old, now); });
    }
    if (f_->Find(t.id)) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Load: form " + std::to_string(t.id) + " is loaded already");
        return false;
    }
    QWidget* w = Build_Form(*f_, t, 0, nullptr, pages);
    w->setWindowFlag(Qt::Dialog, true);
    f_->selected = t.id;
    return true;
}

bool Qt_Kit::Form_Select(int form) {
    if (!f_ || !f_->Find(form)) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Select: form " + std::to_string(form) + " is not loaded");
        return false;
    }
    f_->selected = form;
    return true;
}

int Qt_Kit::Form_Selected() { return f_ ? f_->selected : 0; }

void Qt_Kit::Form_Show(Form_Place place) {
    Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    if (!f || !f->widget) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Show: no form is selected");
        return;
    }
    auto* main = qobject_cast<QMainWindow*>(Main_Widget());
    if (place == Form_Place::In_Main_Window && main) {
        f->widget->setWindowFlag(Qt::Dialog, false);
        // In a scroll area that fills the main window: a form wider or
        // taller than the screen keeps the window on it, and scrolls.
        QScrollArea* area = Following_Scroll_Area(nullptr);
        area->setWidgetResizable(true);
        area->setWidget(f->widget);
        f->scroll = area;
        main->setCentralWidget(area);
        f->widget->show();
        const QRect room = Room_On_Screen(main);
        const QSize frame = Frame_Room(main);
        main->resize(main->size().boundedTo(room.size() - frame));
        Keep_On_Screen(main);
        return;
    }
    if (main) main->setEnabled(false);
    if (f->widget->isWindow()) Fit_Form_Window(f->widget);
    if (main && f->place_x >= 0 && f->place_y >= 0 && f->widget->isWindow()) {
        // ---- at fractions of the main window, from its top-left corner
        const QRect g = main->geometry();
        f->widget->move(g.x() + int(std::lround(f->place_x * g.width())),
                        g.y() + int(std::lround(f->place_y * g.height())));
    }
    f->widget->show();
    f->widget->raise();
    if (f->widget->isWindow()) Keep_On_Screen(f->widget);
}

void Qt_Kit::Form_Unload() {
    if (!f_) return;
    const int id = f_->selected;
    Forms::Form* f = f_->Find(id);
    if (!f) return;
    const bool embedded = f->widget && f->widget->parentWidget() != nullptr;
    if (f->scroll) delete f->scroll.data();  // ---- with the form it holds
    else if (f->widget) delete f->widget.data();
    // ---- the form with its pages and their nested pages
    std::vector<int> gone{id};
    for (bool more = true; more;) {
        more = false;
        for (const Forms::Form& x : f_->forms)
            if (std::find(gone.begin(), gone.end(), x.owner) != gone.end() &&
                std::find(gone.begin(), gone.end(), x.id) == gone.end())
                gone.push_back(x.id), more = true;
    }
    std::erase_if(f_->forms, [&gone](const Forms::Form& x) { return std::find(gone.begin(), gone.end(), x.id) != gone.end(); });
    // What the forms sent and no one read goes with them (the focus leaving
    // a field as its window closes among it): the next loop sees none.
    std::erase_if(f_->queue, [&gone](const Form_Message& m) {
        return m.form != 0 && std::find(gone.begin(), gone.end(), m.form) != gone.end();
    });
    // ----
    f_->selected = 0;
    // The main window is disabled while any form of its own window is up.
    bool others = false;
    for (const Forms::Form& x : f_->forms)
        if (x.owner == 0 && !x.modeless && x.widget && x.widget->isWindow() && x.widget->isVisible()) others = true;
    if (!embedded && !others)
        if (QWidget* m = Main_Widget()) m->setEnabled(true);
}

void Qt_Kit::Form_Report_Changes(bool fields, bool tabs) {
    if (Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr) f->report_fields = fields, f->report_tabs = tabs;
}

Form_Message Qt_Kit::Wait_Form_Message() {
    Start_Forms();
    if (!w_->Wait_Until([this] { return !f_->queue.empty() || Message_Pending(); }, "the user's next command"))
        return {Form_Message_Kind::Close_Request, 0, 0, 0};
    if (!f_->queue.empty()) {
        const Form_Message m = f_->queue.front();
        f_->queue.pop_front();
        return m;
    }
    const Message m = Wait_Message();
    Form_Message r;
    switch (m.type) {
        case Message_Type::Menu_Command:
            r = {Form_Message_Kind::Menu_Command, 0, m.command, 0};
            break;
        case Message_Type::Expose:
            r = {Form_Message_Kind::Expose, 0, 0, 0};
            break;
        case Message_Type::Resize:
            r = {Form_Message_Kind::Resize, 0, m.width, m.height};
            break;
        case Message_Type::Close_Request:
            // The window whose close box (or Esc) it was: the main window's
            // is 0, a child window's its own id.
            r = {Form_Message_Kind::Close_Request, m.window, 0, 0};
            break;
        default:
            r = {Form_Message_Kind::Expose, 0, 0, 0};
    }
    return r;
}

bool Qt_Kit::Form_Read_Failed() {
    if (!f_) return false;
    const bool r = f_->read_failed;
    f_->read_failed = false;
    if (!r) f_->read_failure.clear();
    return r;
}

bool Qt_Kit::Any_Message_Pending() const { return Message_Pending() || (f_ && !f_->queue.empty()); }

std::string Qt_Kit::Form_Read_Failure() { return f_ ? f_->read_failure : std::string(); }

std::string Qt_Kit::Form_Field_Name(int id) {
    const Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    return f ? Field_Name(f->table, id) : std::string();
}

void Qt_Kit::Form_Put_Text(int id, std::string_view text) {
    if (!f_) return;
    QWidget* w = f_->Control(id, "Form_Put_Text");
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Q(text));
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setPlainText(Q(Text_Box_Text(text)));
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Q(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(Q(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(Q(text));
}

std::string Qt_Kit::Form_Get_Text(int id) {
    if (!f_) return {};
    QWidget* w = f_->Control(id, "Form_Get_Text");
    if (auto* e = qobject_cast<QLineEdit*>(w)) return S(e->text());
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return S(t->toPlainText());
    if (auto* l = qobject_cast<QLabel*>(w)) return S(l->text());
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return S(s->text());
    if (auto* c = qobject_cast<QComboBox*>(w)) return S(c->currentText());
    return {};
}

void Qt_Kit::Form_Put_Integer(int id, int value) {
    if (!f_) return;
    QWidget* w = f_->Control(id, "Form_Put_Integer");
    const QSignalBlocker quiet(qobject_cast<QSpinBox*>(w));
    if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(value);  // clamped by its range
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::number(value));
    else if (auto* t = qobject_cast<QAbstractSlider*>(w)) t->setValue(value);
    else if (auto* p = qobject_cast<QProgressBar*>(w)) p->setValue(value);
}

bool Qt_Kit::Form_Get_Integer(int id, int& value) {
    if (!f_) return false;
    QWidget* w = f_->Control(id, "Form_Get_Integer");
    bool ok = false;
    int v = 0;
    // A spin's text as typed: one that is no whole number fails.
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        ok = Read_Integer_Text(S(s->cleanText()), v);
        if (ok) v = std::clamp(v, s->minimum(), s->maximum());
    }
    else if (auto* e = qobject_cast<QLineEdit*>(w)) ok = Read_Integer_Text(S(e->text()), v);
    else if (auto* t = qobject_cast<QAbstractSlider*>(w)) v = t->value(), ok = true;
    else if (auto* p = qobject_cast<QProgressBar*>(w)) v = p->value(), ok = true;
    if (ok) value = v;
    else f_->Failed(id, Q(Form_Get_Text(id)));
    return ok;
}

void Qt_Kit::Form_Put_Real(int id, double value, std::string_view format) {
    if (!f_) return;
    QWidget* w = f_->Control(id, "Form_Put_Real");
    const QSignalBlocker quiet(qobject_cast<QDoubleSpinBox*>(w));
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) s->setValue(value);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Q(Real_Field_Text(value, format)));
}

bool Qt_Kit::Form_Get_Real(int id, double& value) {
    if (!f_) return false;
    QWidget* w = f_->Control(id, "Form_Get_Real");
    bool ok = false;
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
        // The number typed, within the field's range (what the spin
        // shows once it has taken it).
        double typed = 0;
        ok = Read_Real_Text(S(s->cleanText()), typed);
        if (ok) value = std::clamp(typed, s->minimum(), s->maximum());
    }
    else if (auto* e = qobject_cast<QLineEdit*>(w)) ok = Read_Real_Text(S(e->text()), value);
    if (!ok) f_->Failed(id, Q(Form_Get_Text(id)));
    return ok;
}

void Qt_Kit::Form_Put_Check(int id, bool checked) {
    if (auto* b = f_ ? f_->As<QCheckBox>(id, "Form_Put_Check") : nullptr) b->setChecked(checked);
}

bool Qt_Kit::Form_Get_Check(int id) {
    auto* b = f_ ? f_->As<QCheckBox>(id, "Form_Get_Check") : nullptr;
    return b && b->isChecked();
}

void Qt_Kit::Form_Put_Radio(int id) {
    Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    if (!f || !f_->As<QRadioButton>(id, "Form_Put_Radio")) return;
    const int g = f->group[id];
    for (auto& [k, gg] : f->group)
        if (gg == g)
            if (auto* r = qobject_cast<QRadioButton*>(f->controls[k].data())) r->setChecked(k == id);
}

int Qt_Kit::Form_Get_Radio(int id) {
    Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    if (!f || !f_->As<QRadioButton>(id, "Form_Get_Radio")) return 0;
    const int g = f->group[id];
    for (auto& [k, gg] : f->group)
        if (gg == g)
            if (auto* r = qobject_cast<QRadioButton*>(f->controls[k].data()); r && r->isChecked()) return k;
    return 0;
}

void Qt_Kit::Form_Put_Options(int id, const std::vector<std::string>& items, int selected) {
    if (!f_) return;
    QWidget* w = f_->Control(id, "Form_Put_Options");
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->clear();
        for (const std::string& s : items) c->addItem(Q(s));
        c->setCurrentIndex(selected - 1);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        l->clear();
        for (const std::string& s : items) l->addItem(Q(s));
        l->setCurrentRow(selected - 1);
    }
}

void Qt_Kit::Form_Put_Option(int id, int selected) {
    if (!f_) return;
    QWidget* w = f_->Control(id, "Form_Put_Option");
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(selected - 1);
    else if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(selected - 1);
}

int Qt_Kit::Form_Get_Option(int id) {
    if (!f_) return 0;
    QWidget* w = f_->Control(id, "Form_Get_Option");
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex() + 1;
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow() + 1;
    return 0;
}

void Qt_Kit::Form_Integer_Range(int id, int lo, int hi) {
    QWidget* w = f_ ? f_->Control(id, "Form_Integer_Range") : nullptr;
    const QSignalBlocker quiet(qobject_cast<QSpinBox*>(w));
    if (auto* s = qobject_cast<QSpinBox*>(w)) s->setRange(lo, hi);
    else if (auto* t = qobject_cast<QAbstractSlider*>(w)) t->setRange(lo, hi);
    else if (auto* p = qobject_cast<QProgressBar*>(w)) p->setRange(lo, hi);
    else if (w) Set_Error(ERR_UI, ERR_UI_Mess, "Form_Integer_Range: control " + std::to_string(id) + " has no range");
}

void Qt_Kit::Form_Real_Range(int id, double lo, double hi, double small_step, double large_step) {
    if (auto* s = f_ ? f_->As<QDoubleSpinBox>(id, "Form_Real_Range") : nullptr) {
        const QSignalBlocker quiet(s);
        s->setRange(lo, hi);
        s->setSingleStep(small_step);
        (void)large_step;  // Page Up/Down take ten small steps in Qt
    }
}

void Qt_Kit::Form_Field_State(int id, Field_State state) {
    QWidget* w = f_ ? f_->Control(id, "Form_Field_State") : nullptr;
    if (!w) return;
    w->setEnabled(state != Field_State::Disabled);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(state == Field_State::Read_Only);
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setReadOnly(state == Field_State::Read_Only);
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->setReadOnly(state == Field_State::Read_Only);
    if (auto* g = qobject_cast<QTableWidget*>(w))
        g->setEditTriggers(state == Field_State::Read_Only ? QAbstractItemView::NoEditTriggers
                                                           : QAbstractItemView::AllEditTriggers);
}

Field_State Qt_Kit::Form_Get_Field_State(int id) {
    QWidget* w = f_ ? f_->Control(id, "Form_Get_Field_State") : nullptr;
    if (!w || !w->isEnabled()) return Field_State::Disabled;
    if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly()) return Field_State::Read_Only;
    if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && t->isReadOnly()) return Field_State::Read_Only;
    return Field_State::Enabled;
}

void Qt_Kit::Form_Text_Colour(int id, Colour c) {
    QWidget* w = f_ ? f_->Control(id, "Form_Text_Colour") : nullptr;
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor(c.red, c.green, c.blue));
    p.setColor(QPalette::Text, QColor(c.red, c.green, c.blue));
    p.setColor(QPalette::ButtonText, QColor(c.red, c.green, c.blue));
    w->setPalette(p);
}

// ---- background colour of a form field: the field's base (where its
// text is edited) and its own background.
void Qt_Kit::Form_Field_Colour(int id, Colour background) {
    QWidget* w = f_ ? f_->Control(id, "Form_Field_Colour") : nullptr;
    if (!w) return;
    const QColor c(background.red, background.green, background.blue);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        QPalette q = child->palette();
        q.setColor(QPalette::Base, c);
        child->setPalette(q);
    }
}
// ----

void Qt_Kit::Form_Tab_Page(int tab, int page) {
    auto* t = f_ ? f_->As<QTabWidget>(tab, "Form_Tab_Page") : nullptr;
    Forms::Form* pf = f_ ? f_->Find(page) : nullptr;
    if (!t || !pf || !pf->widget) return;
    const int k = t->indexOf(pf->widget);
    if (k >= 0) t->setCurrentIndex(k);
}

int Qt_Kit::Form_Tab_Current(int tab) {
    auto* t = f_ ? f_->As<QTabWidget>(tab, "Form_Tab_Current") : nullptr;
    if (!t) return 0;
    for (const Forms::Form& f : f_->forms)
        if (f.widget && f.widget == t->currentWidget()) return f.id;
    return 0;
}

void Qt_Kit::Form_Tab_Page_Enabled(int tab, int page, bool enabled) {
    auto* t = f_ ? f_->As<QTabWidget>(tab, "Form_Tab_Page_Enabled") : nullptr;
    Forms::Form* pf = f_ ? f_->Find(page) : nullptr;
    if (!t || !pf || !pf->widget) return;
    const int k = t->indexOf(pf->widget);
    if (k >= 0) t->setTabEnabled(k, enabled);
}

void Qt_Kit::Grid_Rows(int id, int rows) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Rows") : nullptr;
    if (!g) return;
    const QSignalBlocker quiet(g);
    g->setRowCount(std::max(0, rows));
    Add_Check_Items(g, f_->Find(f_->selected)->columns[id]);
    Refit(g);
}

bool Qt_Kit::Grid_Columns(int id, const std::vector<Grid_Column>& columns) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Columns") : nullptr;
    if (!g) return false;
    const QSignalBlocker quiet(g);
    Lay_Out_Columns(g, columns, f_->unit_x);
    f_->Find(f_->selected)->columns[id] = columns;
    Add_Check_Items(g, columns);
    Refit(g);
    return true;
}

int Qt_Kit::Grid_Row_Count(int id) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Row_Count") : nullptr;
    return g ? g->rowCount() : 0;
}

void Qt_Kit::Grid_Label_Row(int id, int row, std::string_view label) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Label_Row") : nullptr;
    if (!g || row < 1 || row > g->rowCount()) return;
    g->setVerticalHeaderItem(row - 1, new QTableWidgetItem(Q(label)));
    Refit(g);
}

void Qt_Kit::Grid_Put_Text(int id, int column, int row, std::string_view text) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Put_Text") : nullptr;
    if (!g) return;
    const QSignalBlocker quiet(g);
    if (QTableWidgetItem* it = f_->Item(id, column, row, "Grid_Put_Text")) it->setText(Q(text));
    Refit(g);
}

std::string Qt_Kit::Grid_Get_Text(int id, int column, int row) {
    QTableWidgetItem* it = f_ ? f_->Item(id, column, row, "Grid_Get_Text") : nullptr;
    return it ? S(it->text()) : std::string();
}

void Qt_Kit::Grid_Put_Real(int id, int column, int row, double value, std::string_view format) {
    Grid_Put_Text(id, column, row, Real_Field_Text(value, format));
}

bool Qt_Kit::Grid_Get_Real(int id, int column, int row, double& value) {
    QTableWidgetItem* it = f_ ? f_->Item(id, column, row, "Grid_Get_Real") : nullptr;
    const bool ok = it && Read_Real_Text(S(it->text()), value);
    if (!ok && f_) f_->Failed(id, it ? it->text() : QString(), column, row);
    return ok;
}

void Qt_Kit::Grid_Put_Integer(int id, int column, int row, int value) {
    Grid_Put_Text(id, column, row, std::to_string(value));
}

bool Qt_Kit::Grid_Get_Integer(int id, int column, int row, int& value) {
    QTableWidgetItem* it = f_ ? f_->Item(id, column, row, "Grid_Get_Integer") : nullptr;
    bool ok = false;
    int v = 0;
    if (it) ok = Read_Integer_Text(S(it->text()), v);
    if (ok) value = v;
    else if (f_) f_->Failed(id, it ? it->text() : QString(), column, row);
    return ok;
}

void Qt_Kit::Grid_Put_Check(int id, int column, int row, bool checked) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Put_Check") : nullptr;
    if (!g) return;
    const QSignalBlocker quiet(g);
    if (QTableWidgetItem* it = f_->Item(id, column, row, "Grid_Put_Check")) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

bool Qt_Kit::Grid_Get_Check(int id, int column, int row) {
    QTableWidgetItem* it = f_ ? f_->Item(id, column, row, "Grid_Get_Check") : nullptr;
    return it && it->checkState() == Qt::Checked;
}

void Qt_Kit::Grid_Cell_Colour(int id, int column, int row, Colour text) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Cell_Colour") : nullptr;
    if (!g) return;
    const QSignalBlocker quiet(g);
    if (QTableWidgetItem* it = f_->Item(id, column, row, "Grid_Cell_Colour"))
        it->setForeground(QColor(text.red, text.green, text.blue));
}

bool Qt_Kit::Grid_Column_Title(int id, int column, std::string_view title) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Column_Title") : nullptr;
    if (!g) return false;
    if (column < 1 || column > g->columnCount()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Grid_Column_Title: grid " + std::to_string(id) + " has no column " +
                                           std::to_string(column));
        return false;
    }
    g->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(Q(title)));
    if (Forms::Form* f = f_->Find(f_->selected)) {
        auto& cols = f->columns[id];
        if (std::size_t(column) <= cols.size()) cols[std::size_t(column - 1)].title = std::string(title);
    }
    Refit(g);
    return true;
}

void Qt_Kit::Grid_Cell_State(int id, int column, int row, Field_State state) {
    auto* g = f_ ? f_->As<QTableWidget>(id, "Grid_Cell_State") : nullptr;
    if (!g) return;
    const QSignalBlocker quiet(g);
    if (QTableWidgetItem* it = f_->Item(id, column, row, "Grid_Cell_State")) {
        Qt::ItemFlags fl = it->flags();
        fl.setFlag(Qt::ItemIsEnabled, state != Field_State::Disabled);
        fl.setFlag(Qt::ItemIsEditable, state == Field_State::Enabled);
        it->setFlags(fl);
    }
}

void Qt_Kit::Tree_Clear(int id) {
    auto* t = f_ ? f_->As<QTreeWidget>(id, "Tree_Clear") : nullptr;
    if (!t) return;
    t->clear();
    f_->Find(f_->selected)->tree_items[id].clear();
}

int Qt_Kit::Tree_Add(int id, int parent, std::string_view text) {
    auto* t = f_ ? f_->As<QTreeWidget>(id, "Tree_Add") : nullptr;
    if (!t) return 0;
    auto& items = f_->Find(f_->selected)->tree_items[id];
    if (parent < 0 || parent > int(items.size())) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Tree_Add: tree " + std::to_string(id) + " has no item " + std::to_string(parent));
        return 0;
    }
    auto* item = parent == 0 ? new QTreeWidgetItem(t) : new QTreeWidgetItem(items[std::size_t(parent - 1)]);
    item->setText(0, Q(text));
    item->setExpanded(true);
    items.push_back(item);
    return int(items.size());
}

void Qt_Kit::Tree_Select(int id, int item) {
    auto* t = f_ ? f_->As<QTreeWidget>(id, "Tree_Select") : nullptr;
    if (!t) return;
    const auto& items = f_->Find(f_->selected)->tree_items[id];
    if (item >= 1 && item <= int(items.size())) t->setCurrentItem(items[std::size_t(item - 1)]);
    else t->setCurrentItem(nullptr);
}

int Qt_Kit::Tree_Selected(int id) {
    auto* t = f_ ? f_->As<QTreeWidget>(id, "Tree_Selected") : nullptr;
    if (!t) return 0;
    const auto& items = f_->Find(f_->selected)->tree_items[id];
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k] == t->currentItem()) return int(k) + 1;
    return 0;
}

void Qt_Kit::Form_Caption(std::string_view caption) {
    Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    if (f && f->widget) f->widget->setWindowTitle(Q(caption));
}

bool Qt_Kit::Form_Picture(int id, const std::string& path) {
    QWidget* w = f_ ? f_->Control(id, "Form_Picture") : nullptr;
    auto* l = qobject_cast<QLabel*>(w);
    auto* b = qobject_cast<QToolButton*>(w);
    if (!l && !b) {
        if (w) Set_Error(ERR_UI, ERR_UI_Mess, "Form_Picture: control " + std::to_string(id) + " shows no picture");
        return false;
    }
    QPixmap pm;
    if (!pm.load(Q(path))) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Picture: cannot read " + path);
        return false;
    }
    if (l) {
        l->setPixmap(pm);
    } else {
        b->setIcon(QIcon(pm));
        b->setIconSize(b->size());
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return true;
}

void Qt_Kit::Start_Timer(int id, int interval_ms) {
    Start_Forms();
    QPointer<QTimer>& t = f_->timers[id];
    if (!t) {
        t = new QTimer(&f_->guard);
        Forms* fs = f_;
        QObject::connect(t, &QTimer::timeout, &f_->guard, [fs, id] { fs->Tick(id); });
    }
    t->start(std::max(interval_ms, 1));  // a restart when running
}

void Qt_Kit::Stop_Timer(int id) {
    if (!f_) return;
    auto it = f_->timers.find(id);
    if (it == f_->timers.end()) return;
    if (it->second) it->second->stop();
    // A tick already queued is not delivered after the stop.
    std::erase_if(f_->queue, [id](const Form_Message& m) { return m.kind == Form_Message_Kind::Timer && m.value1 == id; });
}

void Qt_Kit::Insert_Menu_Item(int after, int id, std::string_view text) {
    Start_Forms();
    QAction* a = Menu_Action(after);
    if (!a) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Insert_Menu_Item: no menu item " + std::to_string(after));
        return;
    }
    // Inserted items send their command like the others: through the main
    // window's own action table, which Set_Menu_Text and friends reach.
    auto* menu = qobject_cast<QMenu*>(a->parent());
    if (!menu) return;
    auto* n = new QAction(Q(text), menu);
    const QList<QAction*> list = menu->actions();
    const qsizetype k = list.indexOf(a);
    menu->insertAction(k + 1 < list.size() ? list[k + 1] : nullptr, n);
    QObject::connect(n, &QAction::triggered, [this, id] {
        if (f_) f_->Post({Form_Message_Kind::Menu_Command, 0, id, 0});
    });
}

void Qt_Kit::Set_Menu_Prompt(int id, std::string_view prompt) {
    if (QAction* a = Menu_Action(id)) a->setStatusTip(Q(prompt));
}

namespace {

// The columns of a text's widest line (a tab to the next multiple of 8) and
// its number of lines (the empty one after a last line end too). Counting
// stops at `most_columns`: no screen is wider.
std::pair<int, int> Listing_Extent(const QString& text, int most_columns) {
    int widest = 0, column = 0, lines = 1;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            ++lines;
            column = 0;
            continue;
        }
        if (c == QLatin1Char('\r') || column >= most_columns) continue;
        column = c == QLatin1Char('\t') ? (column / 8 + 1) * 8 : column + 1;
        widest = std::max(widest, column);
    }
    return {widest, std::max(lines, 1)};
}

}  // namespace

namespace {

// The editor's window: its close box and Esc ask first while the text holds
// edits not saved, Cancel (and Esc) keeping the window and the edits.
class Editor_Box : public QDialog {
  public:
    using QDialog::QDialog;
    std::function<bool()> may_close;
    void reject() override {
        if (!may_close || may_close()) QDialog::reject();
    }
};

}  // namespace

bool Qt_Kit::Edit_File(const Child_Window_Spec& spec, const std::string& path) {
    Editor_Box box(Main_Widget());
    box.setWindowTitle(Q(spec.title));
    auto* layout = new QVBoxLayout(&box);
    auto* edit = new QPlainTextEdit(&box);
    auto* save = new QPushButton(QStringLiteral("Save"), &box);
    // A listing keeps its columns: one line a line, in a fixed-width font,
    // as in the kit's other editors.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(edit);
    layout->addWidget(save);
    // The file's bytes are what a save gives back where the user edited
    // nothing: a Latin-1 file stays Latin-1, CR LF line ends stay.
    const auto read = [&path](std::string& bytes) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        bytes = ss.str();
        return bool(in);
    };
    std::string original;
    bool existed = read(original);
    // What the file holds as the editor last read or wrote it: another
    // program's change since then is asked about before a save.
    std::string on_disk = original;
    LTCX_Latin1::Editor_Text form;
    // The document takes a paragraph separator (U+2029) inside a line for
    // a line break: it would split the line, and its character would be
    // lost on a save. It stands in the document as a private-use character
    // the file does not hold, and goes back on a save.
    const QChar paragraph_mark(char16_t(0xE029));
    bool marked = false;
    // The document's own characters: toPlainText() would give a no-break
    // space as a blank.
    const auto document_text = [edit, &marked, paragraph_mark] {
        QString raw = edit->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        if (marked) raw.replace(paragraph_mark, QChar::ParagraphSeparator);
        return S(raw);
    };
    std::string shown;
    QString text;
    const auto load = [&] {
        form = LTCX_Latin1::Text_For_Editor(original);
        text = Q(form.utf8);
        marked = text.contains(QChar::ParagraphSeparator) && !text.contains(paragraph_mark);
        if (marked) text.replace(QChar::ParagraphSeparator, paragraph_mark);
        edit->setPlainText(text);
        edit->document()->setModified(false);
        shown = document_text();
    };
    load();
    if (spec.width > 0 && spec.height > 0) {
        box.resize(spec.width, spec.height);
    } else {
        // Without a size from the caller: wide enough for the widest line
        // and high enough for every line, within the screen's free area.
        const QRect screen = box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 800, 600);
        const QFontMetricsF fm(edit->font());
        const double cell = std::max(fm.horizontalAdvance(QLatin1Char('M')), 1.0);
        const double line = std::max(fm.lineSpacing(), 1.0);
        const auto [columns, lines] = Listing_Extent(text, int(screen.width() / cell) + 1);
        const int bar = edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, edit);
        const int margins = 2 * (edit->frameWidth() + int(std::ceil(edit->document()->documentMargin())));
        const QSize wanted(int(std::ceil(std::max(columns, 40) * cell)) + margins + bar + 2,
                           int(std::ceil(std::min(std::max(lines, 10), int(screen.height() / line) + 1) * line)) +
                               margins + bar + 2);
        // The rest of the window (its margins, the Save button) as the layout has it.
        const QSize around = box.sizeHint() - edit->sizeHint();
        // The window's frame stays on the screen too, where it is known.
        const QSize frame = box.frameGeometry().size() - box.geometry().size();
        box.resize(std::min(wanted.width() + around.width(), screen.width() - frame.width()),
                   std::min(wanted.height() + around.height(), screen.height() - frame.height()));
    }
    if (spec.x >= 0 && spec.y >= 0) box.move(spec.x, spec.y);
    bool ok = true;
    QObject::connect(save, &QPushButton::clicked, [&] {
        // A file the user made read-only is not written: the window says so.
        if (const std::string why = Read_Only_Reason(LTCX_Files::To_Path(path)); !why.empty()) {
            QMessageBox refused(QMessageBox::Warning, box.windowTitle(), Q(why + ": it is not written."),
                                QMessageBox::Ok, &box);
            w_->Run_Modal(refused);
            ok = false;
            return;
        }
        std::string now;
        const bool exists = read(now);
        if (exists != existed || now != on_disk) {
            // Changed by another program since it was read: the user says
            // whether to read it again, write over it, or leave it.
            QMessageBox ask(QMessageBox::Warning, box.windowTitle(),
                            Q(path) + QStringLiteral(" has been changed on disk since the editor read it."),
                            QMessageBox::NoButton, &box);
            ask.setInformativeText(QStringLiteral(
                "Reload it (the edits here are lost), overwrite it with the text shown here (the other change is "
                "lost), or cancel the save?"));
            QAbstractButton* reload = ask.addButton(QStringLiteral("Reload"), QMessageBox::DestructiveRole);
            QAbstractButton* overwrite = ask.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
            ask.addButton(QMessageBox::Cancel);
            w_->Run_Modal(ask);
            if (ask.clickedButton() == reload) {
                original = on_disk = now;
                existed = exists;
                load();
                return;
            }
            if (ask.clickedButton() != overwrite) return;
        }
        const std::string bytes = LTCX_Latin1::Bytes_For_File(document_text(), shown, form, original);
        LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
        if (out) out.Stream() << bytes;
        ok = out && out.Commit();
        // A save that failed leaves the edits unsaved: the close asks.
        if (ok) on_disk = bytes, existed = true, edit->document()->setModified(false);
    });
    box.may_close = [&] {
        if (!edit->document()->isModified()) return true;
        QMessageBox ask(QMessageBox::Question, box.windowTitle(),
                        Q(path) + QStringLiteral(" has edits that are not saved. Save them before closing?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &box);
        ask.setDefaultButton(QMessageBox::Yes);
        ask.setEscapeButton(QMessageBox::Cancel);
        const int a = w_->Run_Modal(ask);
        if (a == QMessageBox::No) return true;
        if (a != QMessageBox::Yes) return false;
        // Closed once the edits are written; a save refused or cancelled keeps the window.
        save->click();
        return !edit->document()->isModified();
    };
    w_->Run_Modal(box);  // the caller's loop waits here until the window is closed
    return ok;
}

bool Qt_Kit::Print_Text_File(const std::string& path, const std::string& pdf_path) {
    QFile in(Q(path));
    if (!in.open(QIODevice::ReadOnly)) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Print_Text_File: cannot read " + path);
        return false;
    }
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8(in.readAll()));
    doc.setDefaultFont(QFont(QStringLiteral("Monospace"), 9));
    QPdfWriter pdf(Q(pdf_path));
    pdf.setTitle(Q(path));
    doc.print(&pdf);
    return QFile::exists(Q(pdf_path));
}

QWidget* Qt_Kit::Form_Widget(int form) const {
    if (!f_) return nullptr;
    for (const Forms::Form& f : f_->forms)
        if (f.id == form) return f.widget;
    return nullptr;
}

// ---------------------------------------------------------------- modeless forms

void Qt_Kit::Modeless_Form_Show(int x, int y) {
    Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    if (!f || !f->widget || f->owner != 0) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Modeless_Form_Show: no form is selected");
        return;
    }
    f->modeless = true;
    f->report_fields = f->report_tabs = true;
    if (f->widget->isWindow()) Fit_Form_Window(f->widget);
    if (x >= 0 && y >= 0) f->widget->move(x, y);
    f->widget->show();
    f->widget->raise();
    if (f->widget->isWindow()) Keep_On_Screen(f->widget);
}

bool Qt_Kit::Form_Show_In_Pane(Window_Id w) {
    Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    if (!f || !f->widget || f->owner != 0) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Show_In_Pane: no form is selected");
        return false;
    }
    QWidget* pane = w == Main_Window ? nullptr : Window_Widget(w);
    if (!pane || pane->isWindow() || !pane->layout()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Show_In_Pane: no pane " + std::to_string(w));
        return false;
    }
    f->modeless = true;
    f->report_fields = f->report_tabs = true;
    f->widget->setWindowFlag(Qt::Dialog, false);
    f->widget->setAutoFillBackground(true);  // over the pane's drawing surface
    // A panel taller than its pane (a large font) scrolls in it, every
    // control within reach; it needs the room of its controls only (the
    // template's height may be a window's).
    int width = f->widget->minimumWidth();
    if (const QRect held = f->widget->childrenRect(); !held.isEmpty())
        f->widget->setMinimumHeight(held.bottom() + 1 + int(std::lround(4 * f_->unit_y)));
    if (f->widget->minimumHeight() > pane->height()) {
        QScrollArea* area = Following_Scroll_Area(pane);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(f->widget);
        f->scroll = area;
        pane->layout()->addWidget(area);
        width += area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    } else {
        f->widget->setParent(pane);
        pane->layout()->addWidget(f->widget);
    }
    // The pane as wide as the form; the other panes share the rest.
    pane->setMinimumWidth(width);
    if (auto* split = qobject_cast<QSplitter*>(pane->parentWidget())) {
        QList<int> sizes = split->sizes();
        const int index = split->indexOf(pane);
        int total = 0;
        for (int v : sizes) total += v;
        if (index >= 0 && sizes.size() > 1 && total > width) {
            const int rest = (total - width) / int(sizes.size() - 1);
            for (int k = 0; k < int(sizes.size()); ++k) sizes[k] = k == index ? width : rest;
            split->setSizes(sizes);
        }
    }
    f->widget->show();
    QCoreApplication::processEvents();
    return true;
}

void Qt_Kit::Modeless_Form_Hide() {
    Forms::Form* f = f_ ? f_->Find(f_->selected) : nullptr;
    if (!f || !f->widget || !f->modeless) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Modeless_Form_Hide: no form shown beside the main window is selected");
        return;
    }
    f->widget->hide();
}

Any_Message Qt_Kit::Wait_Any_Message(int timeout_ms) {
    Start_Forms();
    QTimer wake;
    wake.setSingleShot(true);
    if (timeout_ms >= 0) wake.start(timeout_ms);
    if (timeout_ms < 0) {
        if (!w_->Wait_Until([this] { return !f_->queue.empty() || Message_Pending(); }, "the user's next command")) {
            Any_Message closing;
            closing.source = Any_Source::Window;
            closing.window = Message{Message_Type::Close_Request, Main_Window};
            return closing;
        }
    }
    while (f_->queue.empty() && !Message_Pending() && wake.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Any_Message a;
    if (!f_->queue.empty()) {
        a.source = Any_Source::Form;
        a.form = f_->queue.front();
        f_->queue.pop_front();
    } else if (Message_Pending()) {
        a.source = Any_Source::Window;
        a.window = Wait_Message();
    }
    return a;
}

}  // namespace LTCX_UI
