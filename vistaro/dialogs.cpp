// The edit dialogs beside the view: symmetry, box, cell, atoms, bond rules,
// propagation vectors and the lamp, as modeless dialogs. Their lists are
// text boxes of numbered entries; the entry an Insert or Delete acts on is
// the number in the dialog's "Entry" field (the last, "-New ...-", adds).
// Enter (button 1) applies 102, 103, 105 and 118; button 2 hides a dialog.
#include <cmath>
#include <cstdio>

#include "math/fixed_format.hpp"
#include "vistaro/viewer.hpp"

namespace Vistaro {

using namespace LTCX_UI;

namespace {

Dialog_Control Label(int id, std::string text, int x, int y, int w = 60) {
    return {id, Control_Kind::Label, std::move(text), x, y, w, 10};
}
Dialog_Control Edit(int id, int x, int y, int w = 50) { return {id, Control_Kind::Edit_Field, "", x, y, w, 12}; }
Dialog_Control Button(int id, std::string text, int x, int y, bool default_button = false) {
    return {id, default_button ? Control_Kind::Default_Push_Button : Control_Kind::Push_Button, std::move(text), x, y,
            50, 14};
}

// Labelled edit fields one under the other, from y = 8.
void Fields(Dialog_Template& t, std::initializer_list<std::pair<int, const char*>> fields, int x = 8, int y = 8) {
    int label = 4000 + int(t.controls.size());
    for (const auto& [id, text] : fields) {
        t.controls.push_back(Label(label++, text, x, y + 2));
        t.controls.push_back(Edit(id, x + 64, y));
        y += 16;
    }
}

std::string Number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

bool Read_Number(Program_State& p, Window_Id w, int id, double& v) {
    return Read_Real_Text(p.kit->Modeless_Get_String(w, id), v) && std::isfinite(v);
}

std::string Lines_Of(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += LTCX_Format::Fmt_I(long(i) + 1, 3) + "  " + Trim(names[i]) + (i + 1 < names.size() ? "\n" : "");
    return text;
}

std::vector<std::string> K_Vector_Names(const Viewer_State& s) {
    std::vector<std::string> names;
    if (s.mag_symmetry)
        for (std::size_t i = 0; i < s.mag_symmetry->k_vectors.size(); ++i) {
            const auto& k = s.mag_symmetry->k_vectors[i];
            names.push_back(LTCX_Format::Fmt_I(long(i) + 1, 2) + "- " + LTCX_Format::Fmt_F(k[0], 7, 3) +
                            LTCX_Format::Fmt_F(k[1], 7, 3) + LTCX_Format::Fmt_F(k[2], 7, 3));
        }
    names.push_back("-New k vector-");
    return names;
}

// The entry chosen in a list dialog: 1 to count; anything else is none.
int Entry(Program_State& p, Window_Id w, int id, int count) {
    double v = 0;
    if (!Read_Number(p, w, id, v) || v != std::floor(v) || v < 1 || v > count) return 0;
    return int(v);
}

}  // namespace

Dialog_Template Edit_Dialog_Template(int n) {
    Dialog_Template t;
    t.id = n;
    t.width = 200;
    switch (n) {
        case 102:
            t.caption = "Symmetry...";
            Fields(t, {{1008, "Space group symbol :"}, {1061, "Herman-Mauguin Symbol :"}, {1057, "Hall Symbol :"},
                       {1059, "System :"}});
            t.controls.push_back({1012, Control_Kind::Text_Box, "", 8, 74, 184, 60});
            t.height = 160;
            break;
        case 103:
            t.caption = "Box limits...";
            Fields(t, {{1015, "Xmin :"}, {1017, "Xmax :"}, {1019, "Ymin :"}, {1021, "Ymax :"}, {1023, "Zmin :"},
                       {1025, "Zmax :"}});
            t.height = 130;
            break;
        case 105:
            t.caption = "Cell parameters...";
            Fields(t, {{1029, "a :"}, {1031, "b:"}, {1033, "c:"}, {1035, "alpha :"}, {1037, "beta :"}, {1039, "gamma :"}});
            t.height = 130;
            break;
        case 107:
            t.caption = "Atoms...";
            t.controls.push_back({1069, Control_Kind::Text_Box, "", 8, 8, 184, 60});
            Fields(t, {{1074, "Entry :"}, {1080, "Label:"}, {1081, "Symbol :"}, {1082, "x :"}, {1083, "y :"},
                       {1084, "z :"}, {1103, "Radius"}, {1101, "Show atom (1/0)"}, {1085, "Multiplicity :"}},
                   8, 74);
            t.controls.push_back(Button(1070, "Insert", 8, 222));
            t.controls.push_back(Button(1071, "Delete", 64, 222));
            t.height = 244;
            break;
        case 110:
            t.caption = "Magnetic phase...";
            t.controls.push_back({1113, Control_Kind::Text_Box, "", 8, 8, 184, 50});
            Fields(t, {{1114, "Entry :"}, {1117, "kx :"}, {1118, "ky :"}, {1119, "kz :"}}, 8, 64);
            t.controls.push_back(Button(1120, "Insert", 8, 132));
            t.controls.push_back(Button(1112, "Delete", 64, 132));
            t.height = 154;
            break;
        case 112:
            t.caption = "Bonds...";
            t.controls.push_back({1139, Control_Kind::Text_Box, "", 8, 8, 184, 50});
            Fields(t, {{1147, "Entry :"}, {1144, "By symbol (1/0)"}, {1168, "Atom 1"}, {1169, "Atom 2"},
                       {1149, "Min distance"}, {1150, "Max distance"}, {1156, "Radius"}, {1154, "Show bond (1/0)"}},
                   8, 64);
            t.controls.push_back(Button(1142, "Insert", 8, 196));
            t.controls.push_back(Button(1140, "Delete", 64, 196));
            t.height = 218;
            break;
        case 118:
            t.caption = "Lamp...";
            Fields(t, {{1189, "X"}, {1190, "Y"}, {1191, "Z"}, {1196, "Red"}, {1197, "Green"}, {1198, "Blue"}});
            t.height = 130;
            break;
        default: return t;
    }
    const int y = t.height - 20;
    const bool enter = n == 102 || n == 103 || n == 105 || n == 118;
    if (enter) t.controls.push_back(Button(1, "OK", 90, y, true));
    t.controls.push_back(Button(2, "Close", 144, y));
    return t;
}

void Refresh_Atom_Pages(Program_State& p) {
    auto it = p.dialogs.find(107);
    if (it == p.dialogs.end()) return;
    const Window_Id w = it->second;
    Kit& k = *p.kit;
    const int n = Entry(p, w, 1074, int(p.scene.atoms.size()) + 1);
    const Scene_Atom_Type a = Get_Atom(p.scene, n);
    k.Modeless_Put_String(w, 1080, Trim(a.label));
    k.Modeless_Put_String(w, 1081, Trim(a.symbol));
    for (int c = 0; c < 3; ++c) k.Modeless_Put_String(w, 1082 + c, Number(a.xyz[std::size_t(c)], 4));
    k.Modeless_Put_String(w, 1103, Number(a.radius, 4));
    k.Modeless_Put_String(w, 1101, a.nodisplay ? "0" : "1");
    k.Modeless_Put_String(w, 1085, std::to_string(a.multiplicity));
}

void Refresh_Bond_Pages(Program_State& p) {
    auto it = p.dialogs.find(112);
    if (it == p.dialogs.end()) return;
    const Window_Id w = it->second;
    Kit& k = *p.kit;
    const int n = Entry(p, w, 1147, int(p.scene.bond_rules.size()) + 1);
    Colour c;
    const Bond_Rule_Type r = Get_Bond_Rule(p.scene, n, c);
    k.Modeless_Put_String(w, 1144, r.by_species ? "1" : "0");
    k.Modeless_Put_String(w, 1168, Trim(r.from_name));
    k.Modeless_Put_String(w, 1169, Trim(r.to_name));
    k.Modeless_Put_String(w, 1149, Number(r.dmin, 4));
    k.Modeless_Put_String(w, 1150, Number(r.dmax, 4));
    k.Modeless_Put_String(w, 1156, Number(r.radius, 4));
    k.Modeless_Put_String(w, 1154, r.nodisplay ? "0" : "1");
}

void Refresh_K_Vector_List(Program_State& p) {
    auto it = p.dialogs.find(110);
    if (it == p.dialogs.end()) return;
    const auto names = K_Vector_Names(p.scene);
    p.kit->Modeless_Put_String(it->second, 1113, Lines_Of(names));
    p.kit->Modeless_Put_String(it->second, 1114, std::to_string(names.size()));
}

void Refresh_Dialogs(Program_State& p) {
    Set_Status(p, p.scene_file_name);
    Kit& k = *p.kit;
    const Viewer_State& s = p.scene;
    for (const auto& [n, w] : p.dialogs) {
        switch (n) {
            case 102:
                if (s.space_group) {
                    const auto& g = *s.space_group;
                    const bool valid = g.Multiplicity > 0;
                    k.Modeless_Put_String(w, 1008, valid ? Trim(g.HM_Symbol).empty() ? Trim(g.Hall_Symbol)
                                                                                       : Trim(g.HM_Symbol)
                                                         : "--Non valid--");
                    k.Modeless_Put_String(w, 1061, valid ? Trim(g.HM_Symbol) : "-NA-");
                    k.Modeless_Put_String(w, 1057, valid ? Trim(g.Hall_Symbol) : "-NA-");
                    k.Modeless_Put_String(w, 1059, valid ? Trim(g.Crystal_System) : "-NA-");
                    std::string ops;
                    for (int i = 0; i < g.Multiplicity; ++i)
                        ops += LTCX_Format::Fmt_I(i + 1, 3) + "  " + Trim(std::string(g.SymopSymb[std::size_t(i)])) +
                               (i + 1 < g.Multiplicity ? "\n" : "");
                    k.Modeless_Put_String(w, 1012, valid ? ops : "  1  X,Y,Z");
                }
                break;
            case 103:
                if (s.box)
                    for (int i = 0; i < 6; ++i) k.Modeless_Put_String(w, 1015 + 2 * i, Number((*s.box)[std::size_t(i)], 2));
                break;
            case 105:
                if (s.cell) {
                    const float v[6] = {s.cell->a, s.cell->b, s.cell->c, s.cell->alpha, s.cell->beta, s.cell->gamma};
                    for (int i = 0; i < 6; ++i) k.Modeless_Put_String(w, 1029 + 2 * i, Number(v[i], 4));
                }
                break;
            case 107: {
                const auto names = Atom_Names(s);
                k.Modeless_Put_String(w, 1069, Lines_Of(names));
                k.Modeless_Put_String(w, 1074, std::to_string(std::max<std::size_t>(s.atoms.size(), 1)));
                break;
            }
            case 112: {
                const auto names = Bond_Rule_Names(s);
                k.Modeless_Put_String(w, 1139, Lines_Of(names));
                k.Modeless_Put_String(w, 1147, std::to_string(std::max<std::size_t>(s.bond_rules.size(), 1)));
                break;
            }
            case 118: {
                const auto& l = p.view.lighting;
                for (int i = 0; i < 3; ++i) k.Modeless_Put_String(w, 1189 + i, Number(l.lamp_position[std::size_t(i)], 2));
                k.Modeless_Put_String(w, 1196, std::to_string(int(l.lamp_colour.red * 100)));
                k.Modeless_Put_String(w, 1197, std::to_string(int(l.lamp_colour.green * 100)));
                k.Modeless_Put_String(w, 1198, std::to_string(int(l.lamp_colour.blue * 100)));
                break;
            }
            default: break;
        }
    }
    Refresh_Atom_Pages(p);
    Refresh_Bond_Pages(p);
    Refresh_K_Vector_List(p);
}

void Show_Edit_Dialog(Program_State& p, int n) {
    if (!p.dialogs.count(n)) {
        const Window_Id w = p.kit->Modeless_Load(Edit_Dialog_Template(n), -1, -1);
        if (w == No_Window) return;
        p.dialogs[n] = w;
    }
    Refresh_Dialogs(p);
}

int Dialog_Of(const Program_State& p, Window_Id w) {
    for (const auto& [n, id] : p.dialogs)
        if (id == w) return n;
    return 0;
}

void Hide_Edit_Dialog(Program_State& p, int n) {
    auto it = p.dialogs.find(n);
    if (it == p.dialogs.end()) return;
    p.kit->Modeless_Unload(it->second);
    p.dialogs.erase(it);
}

void Edit_Dialog_Button(Program_State& p, int n, int button) {
    const Window_Id w = p.dialogs.at(n);
    Viewer_State& s = p.scene;
    Kit& k = *p.kit;
    double v[6];
    auto read = [&](std::initializer_list<int> ids) {
        int i = 0;
        for (int id : ids)
            if (!Read_Number(p, w, id, v[i++])) return false;
        return true;
    };
    if (button == 2) {
        Hide_Edit_Dialog(p, n);
        return;
    }
    if (button == 9) {
        Show_Help(p);
        return;
    }
    if (button == 1) {
        switch (n) {
            case 102: {
                const std::string symbol = Trim(k.Modeless_Get_String(w, 1008));
                if (!symbol.empty() && Set_Scene_Group(s, symbol)) p.changed = true;
                Refresh_Dialogs(p);
                break;
            }
            case 103:
                if (read({1015, 1017, 1019, 1021, 1023, 1025}) &&
                    Set_Box_Limits(s, float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5])))
                    p.changed = true;
                break;
            case 105:
                if (read({1029, 1031, 1033, 1035, 1037, 1039}) && v[0] > 0 && v[1] > 0 && v[2] > 0 && v[3] > 0 &&
                    v[4] > 0 && v[5] > 0) {
                    Set_Cell(s, float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]));
                    p.changed = true;
                }
                break;
            case 118:
                // The kit's modeless dialogs send no field changes: the colour
                // is applied with the position.
                if (read({1189, 1190, 1191}))
                    for (int i = 0; i < 3; ++i) p.view.lighting.lamp_position[std::size_t(i)] = float(v[i]);
                if (read({1196, 1197, 1198})) {
                    auto c = [](double x) { return float(std::clamp(x, 0.0, 100.0) / 100); };
                    p.view.lighting.lamp_colour = {c(v[0]), c(v[1]), c(v[2]), 1};
                }
                break;
            default: break;
        }
        return;
    }
    if (n == 107 && (button == 1070 || button == 1071)) {
        const int count = int(s.atoms.size());
        const int e = Entry(p, w, 1074, count + 1);
        if (button == 1071) {
            if (e >= 1 && e <= count) Remove_Atom(s, e), p.changed = true;
        } else if (e >= 1) {
            double x[3], radius;
            const std::string label = Trim(k.Modeless_Get_String(w, 1080)), symbol = Trim(k.Modeless_Get_String(w, 1081));
            if (label.empty() || symbol.empty() || !read({1082, 1083, 1084}) || !Read_Number(p, w, 1103, radius))
                return;
            for (int i = 0; i < 3; ++i) x[i] = v[i];
            const Vec3f xyz{float(x[0]), float(x[1]), float(x[2])};
            if (e == count + 1) {
                Add_Atom(s, Pad(label, 10), Pad(symbol, 2), xyz, 0.5f, float(radius),
                         Trim(k.Modeless_Get_String(w, 1101)) == "0");
            } else {
                Atom_Change c;
                c.label = Pad(label, 10), c.symbol = Pad(symbol, 2), c.xyz = xyz, c.radius = float(radius);
                Set_Atom(s, e, c);
            }
            p.changed = true;
        }
        Refresh_Dialogs(p);
    } else if (n == 112 && (button == 1142 || button == 1140)) {
        const int count = int(s.bond_rules.size());
        const int e = Entry(p, w, 1147, count + 1);
        if (button == 1140) {
            if (e >= 1 && e <= count) Remove_Bond_Rule(s, e), p.changed = true;
        } else if (e == count + 1) {
            double radius;
            if (!read({1149, 1150}) || !Read_Number(p, w, 1156, radius)) return;
            const bool by_symbol = Trim(k.Modeless_Get_String(w, 1144)) != "0";
            if (Add_Bond_Rule(s, Trim(k.Modeless_Get_String(w, 1168)), Trim(k.Modeless_Get_String(w, 1169)),
                              float(v[0]), float(v[1]), float(radius), Trim(k.Modeless_Get_String(w, 1154)) == "0",
                              by_symbol))
                p.changed = true;
        }
        Refresh_Dialogs(p);
    } else if (n == 110 && (button == 1120 || button == 1112)) {
        const int count = s.mag_symmetry ? int(s.mag_symmetry->k_vectors.size()) : 0;
        const int e = Entry(p, w, 1114, count + 1);
        if (button == 1112) {
            if (e >= 1 && e <= count) Remove_K_Vector(s, e), p.changed = true;
        } else if (e >= 1 && read({1117, 1118, 1119})) {
            const Vec3f kv{float(v[0]), float(v[1]), float(v[2])};
            if (e == count + 1) Append_K_Vector(s, kv);
            else Replace_K_Vector(s, e, kv);
            p.changed = true;
        }
        Refresh_K_Vector_List(p);
    }
}

}  // namespace Vistaro
