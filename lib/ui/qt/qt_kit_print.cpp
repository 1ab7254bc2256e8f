// Print jobs of the Qt kit: Qt's print dialog, the page drawn as an
// off-screen image of the paper's printable area, then painted onto the
// printer, or, when the dialog named a PDF file in place of a printer,
// written to that file whole through Output_File; either way losslessly.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "math/error_state.hpp"
#include "math/files.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/qt/qt_windows.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

// The printer chosen last (kept, so the next job offers it again) and the
// page of the open job.
struct Qt_Kit::Printing {
    QPrinter printer{QPrinter::HighResolution};
    Image_Id page = 0;
};

void Delete_Printing(Qt_Kit::Printing* p) { delete p; }

namespace {

// The page picture: fine enough for paper, light enough for memory.
constexpr double Page_Dots_Per_Inch = 150;

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The picture over the whole printable area, its shape kept.
void Paint_Page(QPainter& painter, const QImage& image) {
    const QRect area = painter.viewport();
    const double scale = std::min(double(area.width()) / std::max(image.width(), 1),
                                  double(area.height()) / std::max(image.height(), 1));
    const int w = int(std::lround(image.width() * scale)), h = int(std::lround(image.height() * scale));
    painter.setWindow(area);
    // Line art on the page without loss: a PDF (the file, or what the print
    // system makes of the job) would store it as JPEG, fringing thin curves.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h), image);
}

}  // namespace

Kit::Print_Job Qt_Kit::Start_Print(std::string_view title) {
    Print_Job job;
    if (p_ && p_->page) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Start_Print: a print job is already open");
        return job;
    }
    if (!p_) {
        p_ = new Printing;
        p_->printer.setPageOrientation(QPageLayout::Landscape);  // plots are wider than high
    }
    QPrinter& printer = p_->printer;
    printer.setDocName(title.empty() ? QCoreApplication::applicationName() : Q(title));
    QPrintDialog dialog(&printer, Main_Widget());
    if (w_->Run_Modal(dialog) != QDialog::Accepted) return job;
    const QRectF inches = printer.pageLayout().paintRect(QPageLayout::Inch);
    const Pixel_Size size{std::max(1, int(std::lround(inches.width() * Page_Dots_Per_Inch))),
                          std::max(1, int(std::lround(inches.height() * Page_Dots_Per_Inch)))};
    p_->page = Create_Image(size);
    if (!p_->page) return job;
    Select_Image(p_->page);
    job.started = true;
    job.page = size;
    return job;
}

bool Qt_Kit::End_Print() {
    if (!p_ || !p_->page) {
        Set_Error(ERR_UI, ERR_UI_Mess, "End_Print: no print job was started");
        return false;
    }
    QPrinter& printer = p_->printer;
    const QImage* image = Image(p_->page);
    bool ok = image != nullptr;
    if (!ok) {
        Set_Error(ERR_UI, ERR_UI_Mess, "End_Print: the page is gone");
    } else if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        ok = false;
        Set_Error(ERR_UI, ERR_UI_Mess, "End_Print: the print dialog named no file to print to");
    } else if (printer.outputFormat() == QPrinter::PdfFormat) {
        const std::string path = printer.outputFileName().toStdString();
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter pdf(&buffer);
            pdf.setTitle(printer.docName());
            pdf.setCreator(QCoreApplication::applicationName());
            pdf.setPageLayout(printer.pageLayout());
            QPainter painter(&pdf);
            Paint_Page(painter, *image);
        }
        LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
        if (out) out.Stream().write(bytes.constData(), bytes.size());
        ok = out && out.Commit();
        if (!ok) Set_Error(ERR_UI, ERR_UI_Mess, "End_Print: cannot write " + out.Path_And_Reason());
    } else {
        QPainter painter;
        ok = painter.begin(&printer);
        if (ok) {
            Paint_Page(painter, *image);
            ok = painter.end() && printer.printerState() != QPrinter::Error;
        }
        if (!ok) Set_Error(ERR_UI, ERR_UI_Mess, "End_Print: the printer " + printer.printerName().toStdString() +
                                                    " refused the page");
    }
    Destroy_Image(p_->page);
    p_->page = 0;
    Select_Window(Main_Window);
    return ok;
}

}  // namespace LTCX_UI
