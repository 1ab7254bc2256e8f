// Small builders for the analysis dialogs' form tables.
#pragma once

#include <string>
#include <vector>

#include "ui/ui.hpp"

namespace Spectrel2006 {

using LTCX_UI::Form_Control;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Template;
using LTCX_UI::Grid_Column;
using LTCX_UI::Grid_Column_Kind;

inline Form_Control Form_Ctl(int id, Form_Control_Kind kind, std::string text, int x, int y, int w, int h) {
    Form_Control c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.x = x, c.y = y, c.width = w, c.height = h;
    return c;
}

inline Grid_Column Grid_Col(std::string title, Grid_Column_Kind kind, int width, std::string format = {}) {
    Grid_Column g;
    g.title = std::move(title);
    g.kind = kind;
    g.width = width;
    g.format = std::move(format);
    return g;
}

// A grid control of the given columns.
inline Form_Control Form_Grid(int id, std::vector<Grid_Column> columns, int x, int y, int w, int h) {
    Form_Control c = Form_Ctl(id, Form_Control_Kind::Grid, {}, x, y, w, h);
    c.columns = std::move(columns);
    return c;
}

// The profile kinds whose ticks are locked in the selection grids.
inline bool Is_Profile_File_Kind(const std::string& kind) {
    const std::string k = kind.substr(0, 10);
    return k == "PRF" || k == "MONO";
}

}  // namespace Spectrel2006
