// The data-format list on the Qt kit, offscreen: its sixteen radio buttons
// drawn where the table puts them (each one's box holds pixels other than
// the dialog's background), saved as a PNG.
#include <gtest/gtest.h>

#include <QImage>
#include <QRadioButton>
#include <QWidget>
#include <filesystem>

#include "math/tests/process_scratch.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

TEST(SpectrelQt, DataFormatListDrawsItsSixteenRadioButtons) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    Spectrel::Dialog_Table& d = Spectrel::Data_Format_Table(s);
    ASSERT_TRUE(Spectrel::Show_Dialog(s, d));
    kit.Process_Pending();
    QWidget* form = kit.Form_Widget(3501);
    ASSERT_NE(form, nullptr);
    const fs::path png = LTCX_Testing::Scratch_Path("spectrel_format_dialog.png");
    ASSERT_TRUE(form->grab().save(QString::fromStdString(png.string())));
    const QImage shot(QString::fromStdString(png.string()));
    ASSERT_FALSE(shot.isNull());
    const QRgb background = shot.pixel(shot.width() - 2, shot.height() - 2);
    int previous_y = -1;
    for (int k = 1; k <= 16; ++k) {
        auto* radio = form->findChild<QRadioButton*>(QString::number(200 + k));
        ASSERT_NE(radio, nullptr) << k;
        const QRect box(radio->mapTo(form, QPoint(0, 0)), radio->size());
        EXPECT_GT(box.y(), previous_y) << k;  // one below the other, in table order
        previous_y = box.y();
        int drawn = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (shot.rect().contains(x, y) && (shot.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++drawn;
        EXPECT_GT(drawn, 20) << "radio " << k;
    }
    EXPECT_TRUE(form->findChild<QRadioButton*>("201")->isChecked());  // format 1 by default
    kit.Form_Unload();
}

}  // namespace
