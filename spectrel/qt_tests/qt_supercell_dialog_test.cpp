// The supercell search's first dialog on the Qt kit, offscreen, built from
// its 36 items and saved as a PNG: the edit boxes white at the places of
// the item table (dialog units turned into pixels as the kit does; moved
// right off the end of a label's text where the font shown needs it), the
// group boxes' frames drawn around their radio buttons, every text whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <set>

#include "math/tests/process_scratch.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/search/search.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

TEST(SpectrelQt, SupercellDialogShowsItsEditBoxesAndGroupFrames) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    Spectrel::Dialog_Table& d = Spectrel::Supercell_Table(s);
    ASSERT_EQ(d.items.size(), 36u);
    ASSERT_TRUE(Spectrel::Show_Dialog(s, d));
    kit.Process_Pending();
    QWidget* form = kit.Form_Widget(415);
    ASSERT_NE(form, nullptr);
    const fs::path png = LTCX_Testing::Scratch_Path("spectrel_supercell_dialog.png");
    ASSERT_TRUE(form->grab().save(QString::fromStdString(png.string())));
    const QImage shot(QString::fromStdString(png.string()));
    ASSERT_FALSE(shot.isNull());
    // A dialog unit: a quarter of the mean character width across, an
    // eighth of the font height down.
    const QFontMetricsF fm(QApplication::font());
    const double ux = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0;
    const double uy = fm.height() / 8.0;
    // The columns of boxes moved right off the end of a label's text before
    // one of them on its row (a label as wide as its text in the font shown):
    // the whole column moves together.
    std::set<int> moved_columns;
    for (const Spectrel::Dialog_Item& i : d.items) {
        if (i.kind != Spectrel::Item_Kind::Edit) continue;
        auto* w = form->findChild<QWidget*>(QString::number(i.id));
        ASSERT_NE(w, nullptr) << i.id;
        const QPoint at = w->mapTo(form, QPoint(0, 0));
        for (const QLabel* l : form->findChildren<QLabel*>()) {
            const QRect r(l->mapTo(form, QPoint(0, 0)), l->size());
            const int end = r.left() + l->sizeHint().width();
            if (r.top() < at.y() + w->height() && at.y() < r.bottom() && r.left() < at.x() && end <= at.x() &&
                end > i.x * ux + 1.5)
                moved_columns.insert(i.x);
        }
    }
    int edits = 0;
    for (const Spectrel::Dialog_Item& i : d.items) {
        if (i.kind != Spectrel::Item_Kind::Edit) continue;
        auto* w = form->findChild<QWidget*>(QString::number(i.id));
        ASSERT_NE(w, nullptr) << i.id;
        const QPoint at = w->mapTo(form, QPoint(0, 0));
        if (!moved_columns.count(i.x)) { EXPECT_NEAR(at.x(), i.x * ux, 1.5) << i.id; }
        EXPECT_GE(at.x(), i.x * ux - 1.5) << i.id;
        EXPECT_NEAR(at.y(), i.y * uy, 1.5) << i.id;
        EXPECT_NEAR(w->width(), i.width * ux, 1.5) << i.id;
        // Inside the box, off its frame: the white of an edit field.
        const QPoint c(at.x() + w->width() - 4, at.y() + w->height() / 2);
        EXPECT_EQ(shot.pixel(c) & 0xFFFFFF, 0xFFFFFFu) << i.id;
        ++edits;
    }
    EXPECT_EQ(edits, 11);
    EXPECT_EQ(LTCX_UI::Texts_Not_Shown_Whole(form), "");
    const QRgb background = shot.pixel(shot.width() - 2, shot.height() - 2);
    for (int id : {10, 13, 17}) {
        auto* g = form->findChild<QWidget*>(QString::number(id));
        ASSERT_NE(g, nullptr) << id;
        const QRect r(g->mapTo(form, QPoint(0, 0)), g->size());
        // The frame: pixels other than the background along the bottom edge.
        int drawn = 0;
        for (int y = r.bottom() - 3; y <= r.bottom(); ++y)
            for (int x = r.left() + 4; x < r.right() - 4; ++x)
                if (shot.rect().contains(x, y) && (shot.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++drawn;
        EXPECT_GT(drawn, r.width() / 2) << "group " << id;
        // Its radio buttons lie inside it.
        for (int k = id + 1; k <= (id == 10 ? 12 : id == 13 ? 16 : 19); ++k) {
            auto* radio = form->findChild<QWidget*>(QString::number(k));
            ASSERT_NE(radio, nullptr) << k;
            EXPECT_TRUE(r.contains(radio->mapTo(form, QPoint(2, 2)))) << k;
        }
    }
    kit.Form_Unload();
}

}  // namespace
