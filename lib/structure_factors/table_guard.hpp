// A built-in chemical table present for the span of a routine: built on
// entry when absent and released on the way out, so a routine leaves the
// table as its caller had it (a caller that built it keeps it). Internal.
#pragma once

#include "formats/element_tables.hpp"

namespace LTCX_Structure_Factors {

class Table_Guard {
public:
    enum Table { Elements, Xray_Forms, Anomalous };
    explicit Table_Guard(Table t) : table_(t), was_present_(Present(t)) {
        namespace ET = LTCX_Element_Tables;
        if (t == Elements) ET::Set_Element_Table();
        if (t == Xray_Forms) ET::Set_Xray_Form_Table();
        if (t == Anomalous) ET::Set_Anomalous_Table();
    }
    ~Table_Guard() {
        namespace ET = LTCX_Element_Tables;
        if (was_present_) return;
        if (table_ == Elements) ET::Remove_Element_Table();
        if (table_ == Xray_Forms) ET::Remove_Xray_Form_Table();
        if (table_ == Anomalous) ET::Remove_Anomalous_Table();
    }
    Table_Guard(const Table_Guard&) = delete;
    Table_Guard& operator=(const Table_Guard&) = delete;

private:
    static bool Present(Table t) {
        namespace ET = LTCX_Element_Tables;
        if (t == Elements) return !ET::Element_Info.empty();
        if (t == Xray_Forms) return !ET::Xray_Form_Coef.empty();
        return !ET::Anomalous_Coef.empty();
    }
    Table table_;
    bool was_present_;
};

}  // namespace LTCX_Structure_Factors
