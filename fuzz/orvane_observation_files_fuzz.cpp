// Any bytes as the spot file (REFFIL) or the angle file (ANGFIL) of the
// visualiser's input: the first byte chooses the file and the
// diffractometer geometry the angles are read for (0 to 5, or one no
// instrument has). A file that reads gives one entry a line for the angles
// (intensities scaled to 100 at most) and at least one spot; one that does
// not keeps no observations of its own.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "orvane/visualiser.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        const auto d = LTCX_Testing::Scratch_Path("orvane_files_fuzz");
        std::filesystem::create_directories(d);
        return d;
    }();
    Korvel_Fuzz::Input in(data, size);
    const std::uint8_t choice = in.Byte();
    const bool angles = choice & 1;
    const std::string path = (dir / (angles ? "fuzz.ang" : "fuzz.spt")).string();
    std::ofstream(path, std::ios::binary) << in.Rest();
    LTCX_UI::Recording_Kit kit;
    Orvane::Visualiser v(kit);
    std::ostringstream console;
    v.console = &console;
    if (!angles) {
        if (!Orvane::Read_Spot_List(v, path)) {
            Korvel_Fuzz::Check(v.refl.Spot_List.empty() && v.view.Input_Error, "a refused spot file keeps spots");
            return 0;
        }
        Korvel_Fuzz::Check(!v.refl.Spot_List.empty() && v.refl.Num_Observations == int(v.refl.Spot_List.size()),
                           "spots and their count");
        return 0;
    }
    v.instrument.Geometry_Code = int(choice >> 1) % 7;   // 6: no instrument's
    if (!Orvane::Read_Angle_List(v, path)) {
        Korvel_Fuzz::Check(!v.view.Angles_Loaded && v.refl.Angle_List.empty(), "a refused angle file kept");
        return 0;
    }
    Korvel_Fuzz::Check(v.instrument.Geometry_Code <= 5 && v.view.Angles_Loaded, "angles of an unknown geometry");
    Korvel_Fuzz::Check(v.refl.Num_Observations == int(v.refl.Angle_List.size()), "angles and their count");
    for (const auto& e : v.refl.Angle_List)
        // The top one is 100 within a rounding of single precision.
        Korvel_Fuzz::Check(!(e[Orvane::Angle_Slot::Intensity] > 100.0001f), "an intensity above 100");
    return 0;
}
