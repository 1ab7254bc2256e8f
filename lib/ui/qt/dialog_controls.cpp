/*
 * Builds the widget for one entry of a dialog table and reads or writes its text without the
 * caller knowing its kind. Units_Of turns a font into pixels per dialog unit, Build_Dialog_Control
 * places the widget with them, and the two text functions find the kind again by qobject_cast.
 * Nothing is kept here: the parent widget owns what is built.
 */
#include "ui/qt/dialog_controls.hpp"

#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <climits>
#include <cmath>

namespace LTCX_UI {

namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

int Dialog_Units::X(int units) const { return int(std::lround(units * x)); }
int Dialog_Units::Y(int units) const { return int(std::lround(units * y)); }

// A quarter of the font's mean letter width, an eighth of its height.
Dialog_Units Units_Of(const QFont& font) {
    // The advance of the 52 letters over 52 is the mean width: 416 pixels give a mean of 8, so a
    // unit across is 2 pixels.
    const QFontMetricsF fm(font);
    return {fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0,
            fm.height() / 8.0};
}

QWidget* Build_Dialog_Control(QWidget* parent, const Dialog_Control& c, const Dialog_Units& u,
                              const std::function<void(int)>& pressed) {
    QWidget* w = nullptr;
    switch (c.kind) {
        case Control_Kind::Group_Box:
            w = new QGroupBox(Q(c.text), parent);
            break;
        case Control_Kind::Label:
            w = new QLabel(Q(c.text), parent);
            break;
        case Control_Kind::Edit_Field:
            w = new QLineEdit(Q(c.text), parent);
            break;
        case Control_Kind::Integer_Spin: {
            auto* spin = new QSpinBox(parent);
            // Numbers as in the files, in every locale: no group separator
            // ("1,500" is no 1500).
            QLocale files = QLocale::c();
            files.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
            spin->setLocale(files);
            // Set before the value, because a new QSpinBox runs from 0 to 99 and would hold the
            // value inside that.
            spin->setRange(INT_MIN, INT_MAX);
            // A text that is no integer gives 0.
            spin->setValue(Q(c.text).toInt());
            w = spin;
            break;
        }
        case Control_Kind::Check_Box:
            w = new QCheckBox(Q(c.text), parent);
            break;
        case Control_Kind::Push_Button:
        case Control_Kind::Default_Push_Button: {
            auto* button = new QPushButton(Q(c.text), parent);
            // Otherwise Qt lets Enter press whichever push button has the focus, instead of the
            // one default button.
            button->setAutoDefault(false);
            button->setDefault(c.kind == Control_Kind::Default_Push_Button);
            const int id = c.id;
            // The callback and the id are copied into the connection, which can outlast this call
            // and its table entry.
            QObject::connect(button, &QPushButton::clicked, [pressed, id] { pressed(id); });
            w = button;
            break;
        }
        case Control_Kind::Text_Box: {
            auto* box = new QPlainTextEdit(Q(Text_Box_Text(c.text)), parent);
            box->setLineWrapMode(QPlainTextEdit::NoWrap);
            w = box;
            break;
        }
    }
    w->setObjectName(QString::number(c.id));
    w->setGeometry(u.X(c.x), u.Y(c.y), u.X(c.width), u.Y(c.height));
    if (c.kind == Control_Kind::Group_Box) w->lower();  // a frame behind the controls it holds
    return w;
}

bool Control_Get_Text(const QWidget* w, std::string& text) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return text = S(e->text()), true;
    if (auto* s = qobject_cast<const QSpinBox*>(w)) return text = std::to_string(s->value()), true;
    if (auto* b = qobject_cast<const QPlainTextEdit*>(w)) return text = S(b->toPlainText()), true;
    return false;
}

bool Control_Put_Text(QWidget* w, std::string_view text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(Q(text)), true;
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        // A text that is no integer leaves the field's number as it was and returns false.
        const int v = Q(text).trimmed().toInt(&ok);
        if (ok) s->setValue(v);
        return ok;
    }
    if (auto* b = qobject_cast<QPlainTextEdit*>(w)) return b->setPlainText(Q(Text_Box_Text(text))), true;
    if (auto* l = qobject_cast<QLabel*>(w)) return l->setText(Q(text)), true;
    // Push buttons and check boxes share this base class, so a check box takes a new caption here
    // although Control_Get_Text reads none from it.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->setText(Q(text)), true;
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->setTitle(Q(text)), true;
    return false;
}

}  // namespace LTCX_UI
