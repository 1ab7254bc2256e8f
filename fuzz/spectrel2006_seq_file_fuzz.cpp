// Sequential-refinement result files of the plotter, the selection dialog
// answered with OK and the Y quantity of row 4 ticked: a file that reads
// gives one point per block in every curve, and every curve kind draws it;
// one that does not leaves an empty store.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel2006/generic/generic.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = LTCX_Testing::Scratch_Path("spectrel_seq_fuzz.seq")
                                 .string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    static Spectrel2006::S_State s;
    LTCX_UI::Recording_Kit kit;
    kit.form_steps = {{{{175, 1634, "1", 1, 4}}, {LTCX_UI::Form_Message_Kind::Push_Button, 175, 1, 0}}};
    Spectrel2006::Generic_Window w;
    int status = -1;
    Spectrel2006::Read_Seq_File(kit, s, w, path, true, status);
    const Spectrel2006::Generic_Store& g = w.g;
    if (status != 0) {
        Korvel_Fuzz::Check(status == 1 && g.curve_count == 0, "a failure leaves counts behind");
        return 0;
    }
    Korvel_Fuzz::Check(g.curve_count >= 1 && g.curve_count <= Spectrel2006::Max_Generic_Curves,
                       "curve count");
    Korvel_Fuzz::Check(
        g.rows == int(w.seq.blocks.size()) && g.x.size() == std::size_t(g.rows) * std::size_t(g.columns),
        "array shape");
    for (const char* kind : {"polyl", "histo", "polar", "piech"}) {
        w.g.plot_type = kind;
        Spectrel2006::Redraw_Generic_Graphics(kit, s, g);
    }
    return 0;
}
