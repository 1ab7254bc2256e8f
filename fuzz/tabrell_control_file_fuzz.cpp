// Any bytes as a control file opened in the editor (Read_Control_File, as
// Open and Reload read it) and, when it opens, saved (Write_Control_File):
// the opening ends with its message shown or the job read; a file that
// opened is saved whole, and what is saved opens again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "state/fatal.hpp"
#include "tabrell/editor.hpp"
#include "ui/recording_kit.hpp"

namespace {

// Open as the editor's commands do: a stop of the model ends the command.
bool Open(Tabrell::Editor& e, const std::string& path) {
    try {
        return Tabrell::Read_Control_File(e, path);
    } catch (const Korvel::Run_Stop&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LTCX_UI::Recording_Kit kit;
    static Tabrell::Editor* editor = [] {
        // The reading enters the file's folder, where korvel.dim gives the
        // small dimensions; the job's data file stands there too.
        const auto& dir = Korvel_Fuzz::Scratch();
        Korvel_Fuzz::Use_Small_Dimension_File(dir, Korvel_Fuzz::Control_File_Dimensions);
        std::ofstream(dir / "fuzz.dat") << "";
        Korvel_Fuzz::Write_Named_Data_Files(dir);
        return new Tabrell::Editor(kit);
    }();
    Tabrell::Editor& e = *editor;
    kit.calls.clear();   // what the kit recorded of the last input
    kit.calls.shrink_to_fit();
    const std::string path =
        Korvel_Fuzz::Write_Scratch_File("fuzz.kvc", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!Open(e, path)) return 0;
    const std::string saved = (Korvel_Fuzz::Scratch() / "saved.kvc").string();
    Korvel_Fuzz::Check(Tabrell::Write_Control_File(e, saved), "a control file that opened is not saved");
    Korvel_Fuzz::Check(Open(e, saved), "a saved control file does not open again");
    return 0;
}
