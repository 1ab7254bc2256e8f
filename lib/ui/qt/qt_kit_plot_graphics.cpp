// Filled polygons and image files of the Qt kit: polygons by our own scan
// conversion (pixel centres inside, even-odd), image files encoded by
// QImage and written through Output_File.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "math/error_state.hpp"
#include "math/files.hpp"
#include "ui/plot_graphics.hpp"
#include "ui/qt/qt_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

// Fills the batch into the selected target image. Vertices of successive polygons lie end to end
// in batch.points, and batch.counts says how many belong to each. Without a target the call draws
// nothing.
void Qt_Kit::Plot_Polygons(const Polygon_Batch& batch) {
    QImage* image = Selected_Target("Plot_Polygons");
    if (!image) return;
    const Pixel_Size size{image->width(), image->height()};
    const Drawing_State& s = state_;
    // Plot units to pixel positions, as the other plot calls map them.
    const Point a = s.Graphics_To_Pixel(s.Plot_To_Graphics({s.user_x1, s.user_y1}), size);
    const Point b = s.Graphics_To_Pixel(s.Plot_To_Graphics({s.user_x2, s.user_y2}), size);
    const double ax = (b.x - a.x) / (s.user_x2 - s.user_x1), ay = (b.y - a.y) / (s.user_y2 - s.user_y1);
    const double bx = a.x - ax * s.user_x1, by = a.y - ay * s.user_y1;
    // plot_x1 to plot_y2 act as fractions of the units range: with units 0 to 200 and plot_x1 =
    // 0.1, gx1 is 20. The resulting box limits the fill to the plot area, even for vertices
    // outside the user range.
    const double gx1 = s.units_x1 + s.plot_x1 * (s.units_x2 - s.units_x1);
    const double gx2 = s.units_x1 + s.plot_x2 * (s.units_x2 - s.units_x1);
    const double gy1 = s.units_y1 + s.plot_y1 * (s.units_y2 - s.units_y1);
    const double gy2 = s.units_y1 + s.plot_y2 * (s.units_y2 - s.units_y1);
    const Point c1 = s.Graphics_To_Pixel({gx1, gy1}, size), c2 = s.Graphics_To_Pixel({gx2, gy2}, size);
    const Pixel_Box clip = Box_Between(c1.x, c1.y, c2.x, c2.y, size);
    // The stride is counted in 32-bit pixels, not bytes, so this relies on the target having four
    // bytes per pixel.
    Raster r{reinterpret_cast<std::uint32_t*>(image->bits()), image->width(), image->height(),
             std::ptrdiff_t(image->bytesPerLine() / 4)};
    std::vector<Point> pixels;
    std::size_t first = 0;
    for (std::size_t k = 0; k < batch.counts.size(); ++k) {
        const std::size_t n = std::size_t(batch.counts[k]);
        // A count that runs past the points ends the batch, and polygons already filled stay. With
        // counts 3 and 4 but six points, 3 + 4 exceeds 6 and only the first is drawn.
        if (first + n > batch.points.size()) break;
        pixels.resize(n);
        for (std::size_t v = 0; v < n; ++v)
            pixels[v] = {ax * batch.points[first + v].x + bx, ay * batch.points[first + v].y + by};
        // A polygon beyond the end of the colour list takes the current drawing colour.
        Fill_Polygon(r, clip, pixels, Pixel_Value(k < batch.colours.size() ? batch.colours[k] : s.colour),
                     polygon_scratch_);
        first += n;
    }
    Target_Drawn();
}

bool Qt_Kit::Save_Image(Image_Id id, const std::string& path) {
    const QImage* image = Image(id);
    const std::string kind = Image_File_Kind(path);
    if (!image || kind.empty()) {
        Set_Error(ERR_UI, ERR_UI_Mess,
                  !image ? "Save_Image: no image " + std::to_string(id) : "Save_Image: not a PNG or BMP name: " + path);
        return false;
    }
    // Encoding goes to memory first, so a failure there returns before the output file is opened.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, kind == "png" ? "PNG" : "BMP")) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Save_Image: the image cannot be encoded as " + kind);
        return false;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) out.Stream().write(bytes.constData(), bytes.size());
    // Commit is tried only on a file that opened; either failure ends in the same message with the
    // reason.
    if (!out || !out.Commit()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Save_Image: cannot write " + out.Path_And_Reason());
        return false;
    }
    return true;
}

// PDF and SVG are built in bytes and written at the end, while PostScript goes straight to the
// stream.
bool Qt_Kit::Save_Hard_Copy(Image_Id id, const std::string& path) {
    const QImage* image = Image(id);
    const std::string kind = Hard_Copy_Kind(path);
    if (!image || kind.empty()) {
        Set_Error(ERR_UI, ERR_UI_Mess,
                  !image ? "Save_Hard_Copy: no image " + std::to_string(id)
                         : "Save_Hard_Copy: not a PDF, SVG or PostScript name: " + path);
        return false;
    }
    QByteArray bytes;
    if (kind == "pdf") {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        // One image pixel becomes one point of page size, so an 800 by 600 image gives a page of
        // 800 by 600 points. At 96 dots per inch its viewport is about 1066 wide, which is why the
        // picture is scaled to the page below.
        pdf.setPageSize(QPageSize(QSizeF(image->width(), image->height()), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        const QRect page = painter.viewport();
        painter.setRenderHint(QPainter::LosslessImageRendering);  // line art: no JPEG fringes
        painter.drawImage(QRect(0, 0, page.width(), page.width() * image->height() / std::max(image->width(), 1)),
                          *image);
        // Ending the painter completes the PDF in the buffer, which must happen before bytes is
        // written out.
        painter.end();
    } else if (kind == "svg") {
        // The picture as a PNG inside an SVG page of the image's size.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image->save(&buffer, "PNG");
        const QByteArray w = QByteArray::number(image->width()), h = QByteArray::number(image->height());
        bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " +
                w + " " + h + "\">\n<image width=\"" + w + "\" height=\"" + h +
                "\" xlink:href=\"data:image/png;base64," + png.toBase64() + "\"/>\n</svg>\n";
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) {
        if (kind == "ps") {
            // The converted copy guarantees the four-byte pixels that Raster expects, whatever
            // format the stored image has.
            QImage rgb = image->convertToFormat(QImage::Format_RGB32);
            const Raster r{reinterpret_cast<std::uint32_t*>(rgb.bits()), rgb.width(), rgb.height(),
                           std::ptrdiff_t(rgb.bytesPerLine() / 4)};
            Write_PostScript_Image(out.Stream(), r);
        } else {
            out.Stream().write(bytes.constData(), bytes.size());
        }
    }
    if (!out || !out.Commit()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Save_Hard_Copy: cannot write " + out.Path_And_Reason());
        return false;
    }
    return true;
}

}  // namespace LTCX_UI
