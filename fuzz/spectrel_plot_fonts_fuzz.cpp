// Any bytes as the font lines and legend-position lines of the plot texts
// (settings, plot-group and plot-state files): the fonts read are written
// back and read again unchanged, and the legend lines never fail loudly.
#include <cstdint>
#include <sstream>

#include "fuzz_input.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    static LTCX_UI::Recording_Kit kit;
    static Spectrel::Session s(kit);
    s.plot = Spectrel::Plot_State{};
    std::istringstream text(std::string(in.Rest()));
    Spectrel::Read_Text_Fonts(s, text);
    Spectrel::Read_Legend_Places(s, text, true);
    const Spectrel::Plot_State read = s.plot;
    std::ostringstream out;
    Spectrel::write_text_fonts(s, out, "spx");
    std::istringstream back(out.str());
    std::string header;
    std::getline(back, header);
    Spectrel::Read_Text_Fonts(s, back);
    // The angle is no part of the line: a font is read without one.
    auto same = [](Spectrel::Plot_Font a, Spectrel::Plot_Font b) {
        a.angle = b.angle = 0;
        return a == b;
    };
    const Spectrel::Plot_State& g = s.plot;
    Korvel_Fuzz::Check(same(g.main_title_font, read.main_title_font) && same(g.x_legend_font, read.x_legend_font) &&
                           same(g.y_legend_font, read.y_legend_font) && same(g.x_grad_font, read.x_grad_font) &&
                           same(g.y_grad_font, read.y_grad_font) && same(g.file_names_font, read.file_names_font) &&
                           same(g.hkl_indices_font, read.hkl_indices_font) && same(g.dialog_font, read.dialog_font),
                       "a font written does not read back");
    kit.calls.clear();
    return 0;
}
