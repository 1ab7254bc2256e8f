// The recording kit's value images: the call as one line, the colours kept
// for tests.
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

void Recording_Kit::Plot_Value_Image(const Value_Image& image, const Colour_Scale& scale) {
    // A negative size becomes 0 before the conversion, since std::size_t(-1) would be a huge
    // count.
    const std::size_t n = std::size_t(image.columns > 0 ? image.columns : 0) *
                          std::size_t(image.rows > 0 ? image.rows : 0);
    // Extra values are allowed: a 3x2 image needs 6, and with 8 the last two are ignored.
    const bool drawn = n > 0 && image.values.size() >= n;
    Record("Plot_Value_Image(" + std::to_string(image.columns) + "x" + std::to_string(image.rows) + ", " +
           Record_Number(image.x1) + ", " + Record_Number(image.y1) + ", " + Record_Number(image.x2) + ", " +
           Record_Number(image.y2) + ", scale " + Record_Number(scale.low) + ".." + Record_Number(scale.high) +
           ", " + std::to_string(scale.palette.size()) + (scale.granulated ? " steps" : " smooth") + ")" +
           (drawn ? "" : " not drawn"));
    // An image not drawn leaves the size and colours of the one before in place.
    if (!drawn) return;
    image_columns = image.columns;
    image_rows = image.rows;
    image_colours.resize(n);
    // Colours keep the order of the values, so index k means the same pixel in both.
    for (std::size_t k = 0; k < n; ++k) image_colours[k] = Scale_Colour(scale, image.values[k]);
}

}  // namespace LTCX_UI
