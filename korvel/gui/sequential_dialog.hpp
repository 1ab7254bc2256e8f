// The sequential-options dialog (dialog 101): the starting control file
// (with Browse), the data-file code, its extension, the first and last
// numbers and the five save options.
#pragma once

#include "run/sequential.hpp"
#include "ui/ui.hpp"

namespace Korvel {

enum Sequential_Dialog_Id : int {
    Seq_OK = 1,
    Seq_Cancel = 2,
    Seq_Save_Calc = 1001,
    Seq_Browse = 1002,
    Seq_Code = 1007,
    Seq_Data_Code = 1009,
    Seq_Extension = 1011,
    Seq_First = 1014,
    Seq_Last = 1015,
    Seq_Save_Prf = 1017,
    Seq_Save_Hkl = 1018,
    Seq_Save_Mic = 1019,
    Seq_Save_Dis = 1020,
};

LTCX_UI::Dialog_Template Sequential_Dialog_Template();

// Shows the dialog, loaded afresh (fields empty, numbers 0, boxes clear),
// until OK or Cancel; Browse fills the code with the chosen file's path
// without its extension. False when cancelled; with OK, `p` holds the
// fields as typed (the data code is not split at a point).
bool SEQUENTIAL_DIALOG(LTCX_UI::Kit& kit, Sequential_Parameters& p);

}  // namespace Korvel
