/*
 * Describes the sequential-options dialog as a table of controls and runs it in a loop that copies
 * the fields into Sequential_Parameters on OK. The identifiers tie both halves together: what the
 * table creates under an id is read back under that id. The dialog must be loaded before a field
 * is touched, and it stays loaded until the fields have been read.
 */
#include "gui/sequential_dialog.hpp"

#include <string>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"

namespace Korvel {

using namespace LTCX_UI;

Dialog_Template Sequential_Dialog_Template() {
    using K = Control_Kind;
    // Each row gives id, kind, text, then left, top, width and height: OK stands at 14, 108 and is
    // 40 wide and 14 high. The rows with bare numbers are labels and group boxes, which the loop
    // never reads.
    return Dialog_Template{
        101,
        "Korvel Sequential Options",
        "MS Sans Serif",
        8,
        397,
        130,
        {
            {1010, K::Group_Box, "Starting KVC File", 8, 8, 138, 32},
            {Seq_Code, K::Edit_Field, "", 14, 20, 126, 14},
            {Seq_Browse, K::Push_Button, "Browse", 157, 20, 40, 14},
            {1006, K::Group_Box, "Data File Code", 9, 52, 208, 51},
            {Seq_Data_Code, K::Edit_Field, "", 15, 64, 117, 14},
            {1008, K::Label, "Extension:", 15, 87, 36, 10},
            {Seq_Extension, K::Edit_Field, "", 54, 84, 40, 14},
            {1012, K::Label, "First:", 149, 66, 18, 10},
            {Seq_First, K::Integer_Spin, "0", 169, 64, 40, 14},
            {1013, K::Label, "Last:", 149, 86, 18, 10},
            {Seq_Last, K::Integer_Spin, "0", 169, 84, 40, 14},
            {1016, K::Group_Box, "Options", 232, 8, 154, 115},
            {Seq_Save_Prf, K::Check_Box, "Save PRF files", 238, 20, 140, 14},
            {Seq_Save_Hkl, K::Check_Box, "Save HKL files of each phase", 238, 41, 140, 14},
            {Seq_Save_Mic, K::Check_Box, "Save MIC/STR/SIZ files of each phase", 238, 62, 140, 14},
            {Seq_Save_Dis, K::Check_Box, "Save DIS files of each phase", 238, 84, 140, 14},
            {Seq_Save_Calc, K::Check_Box, "Save CALC files", 238, 104, 140, 14},
            {Seq_OK, K::Default_Push_Button, "OK", 14, 108, 40, 14},
            {Seq_Cancel, K::Push_Button, "Cancel", 68, 108, 40, 14},
        },
        Seq_Cancel};
}

bool SEQUENTIAL_DIALOG(Kit& kit, Sequential_Parameters& p) {
    // The caller's values are dropped before the dialog appears, so after a cancel or a failed
    // load p holds these starting values.
    p = Sequential_Parameters{};
    p.pause_at_end = false;
    p.extension.clear();
    // A dialog that did not load is neither shown nor unloaded.
    if (!kit.Dialog_Load(Sequential_Dialog_Template())) return false;
    kit.Dialog_Show();
    bool ok = false;
    for (;;) {
        const int button = kit.Dialog_Wait();
        if (button == Seq_OK) {
            p.job_code = std::string(LTCX_Text::Trimmed(kit.Dialog_Get_String(Seq_Code)));
            p.data_base = std::string(LTCX_Text::Trimmed(kit.Dialog_Get_String(Seq_Data_Code)));
            p.extension = std::string(LTCX_Text::Trimmed(kit.Dialog_Get_String(Seq_Extension)));
            p.first = kit.Dialog_Get_Integer(Seq_First);
            p.last = kit.Dialog_Get_Integer(Seq_Last);
            p.save_prf = kit.Dialog_Get_Check_Box(Seq_Save_Prf);
            p.save_hkl = kit.Dialog_Get_Check_Box(Seq_Save_Hkl);
            p.save_mic = kit.Dialog_Get_Check_Box(Seq_Save_Mic);
            p.save_dis = kit.Dialog_Get_Check_Box(Seq_Save_Dis);
            p.save_calc = kit.Dialog_Get_Check_Box(Seq_Save_Calc);
            ok = true;
            break;
        }
        if (button == Seq_Browse) {
            // The field is emptied before the file selection opens, so abandoning the selection
            // leaves it blank and does not bring back the earlier text.
            kit.Dialog_Put_String(Seq_Code, "");
            const File_Choice c =
                kit.Select_Open_File({"Select KVC file", "Starting KVC File (*.kvc)|*.kvc|", "", ""});
            if (c.confirmed) {
                // A point in a folder's name is no extension.
                const std::string code = LTCX_String_Utilities::Without_Extension(c.path);
                kit.Dialog_Put_String(Seq_Code, LTCX_Text::Trimmed(code));
            }
            continue;
        }
        // Any other id just makes the loop wait again.
        if (button == Seq_Cancel) break;
    }
    kit.Dialog_Unload();
    return ok;
}

}  // namespace Korvel
