// 3D views of the Qt kit: the shared rasteriser fills the target's pixels,
// QPainter letters the texts over them; and the wait with a time-out.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "math/error_state.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/raster.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

// Renders the model straight into the selected image's memory, then paints the returned texts over
// it. Without a target it returns an empty result. Wait_Message_For runs the event loop until a
// message or the deadline comes.
View_Result Qt_Kit::Draw_Model_View(List_Id list, const View_3D& view) {
    QImage* image = Selected_Target("Draw_Model_View");
    if (!image) return {};
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32)
        *image = image->convertToFormat(QImage::Format_RGB32);
    // Taken after the conversion, which replaces the pixel buffer. The stride counts pixels: 3200
    // bytes a line give 800.
    Raster r{reinterpret_cast<std::uint32_t*>(image->bits()), image->width(), image->height(),
             std::ptrdiff_t(image->bytesPerLine() / 4)};
    View_Result result = Render_Model(model_, list, view, r, view_scratch_);
    if (!result.texts.empty()) {
        QPainter p(image);
        QFont font = p.font();
        // A viewport 1000 wide gives 20 pixels; below 500 it stays at 10.
        font.setPixelSize(std::max(10, view.viewport_width / 50));
        p.setFont(font);
        for (const Placed_Text& t : result.texts) {
            if (t.depth < 0 || t.depth > 1) continue;
            p.setPen(QColor(Channel_Byte(t.colour.red), Channel_Byte(t.colour.green), Channel_Byte(t.colour.blue)));
            p.drawText(QPointF(t.x, t.y), QString::fromStdString(t.text));
        }
    }
    Target_Viewed(view);
    Target_Drawn();
    return result;
}

std::optional<Message> Qt_Kit::Wait_Message_For(int timeout_ms) {
    // Also wakes the event loop, which could otherwise sleep past the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(0, timeout_ms));
    while (!Message_Pending() && wake.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A message that arrives just as time runs out is still returned.
    if (!Message_Pending()) return std::nullopt;
    return Wait_Message();
}

}  // namespace LTCX_UI
