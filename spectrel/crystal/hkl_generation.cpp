// The hkl list generation: the dialog of the cell, wavelength, 2theta range
// and space group, the reflections of the library and the two list files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/sorting.hpp"
#include "math/number_words.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/text/text.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

// The module is made at the first call and kept in the session's dialog tables, so later calls get
// the same object and its values last between dialogs. The cast is unchecked: nothing of another
// type may be stored under this key.
Hkl_Gen_Module& Hkl_Gen_Of(Session& s) {
    auto& slot = s.dialog_tables["hkl gen module"];
    if (!slot) slot = std::make_shared<Hkl_Gen_Module>();
    return *static_cast<Hkl_Gen_Module*>(slot.get());
}

int Element_Slot(std::string_view symbol) {
    const auto& t = atomic_weights();
    const std::string_view want = LTCX_Text::Stripped(symbol);
    // Index 0 to 102 becomes slot 1 to 103, and index 103, the last entry, becomes slot 201. The
    // comparison is exact, case included.
    for (std::size_t k = 0; k < t.size(); ++k)
        if (want == t[k].symbol) return k < 103 ? int(k) + 1 : 201;
    return 0;
}

bool Positive_Fields(Session& s, Dialog_Table& d, std::initializer_list<int> ids) {
    for (const int id : ids) {
        // v starts again at 0 for each field. Written as v >= eps, the test below also refuses a
        // NaN, for which the comparison is false.
        double v = 0;
        LTCX_UI::Read_Real_Text(Parts::Item_Text(d, id), v);
        if (v >= s.st.eps) continue;
        Refuse_Field(s, Dialog_Item_Name(d, id) + ": " + Parts::Item_Text(d, id) + " is not above zero");
        return false;
    }
    return true;
}

void init_hkl_generation_parameters(Session& s) {
    Spectrel_Params& st = s.st;
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    for (int k = 0; k < 3; ++k)
        h.cell_lengths[std::size_t(k)] = float(st.cell[k]), h.cell_angles[std::size_t(k)] = float(st.cell[k + 3]);
    // A wavelength of 0.1 or more is kept, so one that read_kvc_file took from a control file
    // before the first opening survives; otherwise the default fills in.
    if (h.wavelength < 0.1f) h.wavelength = float(st.default_wavelength);
    h.two_theta_max = 180, h.two_theta_min = 0;
    h.title.clear();
    h.initialised = true;
}

// Goes from the highest group numbers down, so each test needs just its lower bound: cubic,
// hexagonal axes (trigonal included), tetragonal, orthorhombic, monoclinic with b unique; groups 1
// and 2 stay as typed. Group 150 with lengths 4, 5, 6 becomes 4, 4, 6 with angles 90, 90, 120.
// spg_number must be set before the call.
void verif_cell_parameters(Hkl_Gen_Module& h) {
    auto& l = h.cell_lengths;
    auto& a = h.cell_angles;
    const int n = h.spg_number;
    if (n >= 195) l[1] = l[2] = l[0], a = {90, 90, 90};
    else if (n >= 143) l[1] = l[0], a = {90, 90, 120};
    else if (n >= 75) l[1] = l[0], a = {90, 90, 90};
    else if (n >= 16) a = {90, 90, 90};
    else if (n >= 3) a[0] = a[2] = 90;
}

// s is sin(theta)/wavelength, so x is sin(theta), and its arc sine is taken through the arc
// tangent. With s 0.25 and wavelength 2, x is 0.5, theta 30 and the result 60 degrees. For x of 1
// or more the early return avoids a division by zero or the root of a negative number.
float calcul_2theta(float s, float wavelength) {
    const float x = wavelength * s;
    if (x * x >= 1.0f) return 180.0f;
    return float(2.0 * std::atan(x / std::sqrt(1.0f - x * x)) * 180.0 * (1.0 / std::numbers::pi));
}

bool get_hkl_generation_parameters(Session& s) {
    Spectrel_Params& st = s.st;
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    std::vector<std::string> entries;
    entries.reserve(230);
    // The number and the dot open each entry because the chosen group is read back from the
    // entry's text after the dialog.
    for (int i = 1; i <= 230; ++i) entries.push_back(Fmt_I(i, 3) + ". " + spg_table()[std::size_t(i - 1)]);
    for (float& v : h.cell_lengths)
        if (v < 0.1f) v = 10.0f;
    for (float& v : h.cell_angles)
        if (v < 0.1f) v = 90.0f;
    if (h.spg_number < 1 || h.spg_number > 230) h.spg_number = 1;
    using Parts::Edit;
    using Parts::Text;
    Dialog_Table& d = Parts::Fresh(s, "get_hkl_generation_parameters", 3710, "Enter HKL generation parameters:", 300);
    d.items = {Text(1, "TITLE :", 10, 10, 100), Edit(2, std::string(LTCX_Text::Trimmed(h.title)), 35, 10, 100, ""),
               Text(3, "a (A):", 10, 32, 100), Edit(4, Fmt_F(h.cell_lengths[0], 10, 5), 35, 32, 50, ""),
               Text(5, "b (A):", 10, 43, 100), Edit(6, Fmt_F(h.cell_lengths[1], 10, 5), 35, 43, 50, ""),
               Text(7, "c (A):", 10, 54, 100), Edit(8, Fmt_F(h.cell_lengths[2], 10, 5), 35, 54, 50, ""),
               Text(9, "alpha (deg):", 100, 32, 100), Edit(10, Fmt_F(h.cell_angles[0], 10, 3), 150, 32, 50, ""),
               Text(11, "beta (deg) :", 100, 43, 100), Edit(12, Fmt_F(h.cell_angles[1], 10, 3), 150, 43, 50, ""),
               Text(13, "gamma (deg):", 100, 54, 100), Edit(14, Fmt_F(h.cell_angles[2], 10, 3), 150, 54, 50, ""),
               Text(15, "Enter wavelength (A):", 10, 76, 100), Edit(16, Fmt_F(h.wavelength, 10, 5), 85, 76, 50, ""),
               Text(17, "2Theta_min (deg):", 10, 87, 100),
               Edit(18, transf_variable_text_formate(h.two_theta_min), 85, 87, 50, ""),
               Text(19, "2Theta_max (deg):", 10, 98, 100),
               Edit(20, transf_variable_text_formate(h.two_theta_max), 85, 98, 50, ""),
               Text(21, "Space group:", 10, 109, 100)};
    Dialog_Item list = Placed_Item(Item_Kind::Combo, 22, "Space group", 85, 109, 100, 100);
    list.entries = entries;
    list.value = h.spg_number;
    d.items.push_back(std::move(list));
    d.items.push_back(Parts::Button(Item_Kind::OK, 23, 66, 131, 30));
    d.items.push_back(Parts::Button(Item_Kind::Cancel, 24, 133, 131, 30));
    if (dialog_box(s, d) != 1) return false;
    // Every number of the dialog read, or none: a field that holds no
    // number, or a cell or wavelength not above zero, is refused naming it.
    double v[9] = {};
    // The 2theta fields must hold numbers but are left out of the test for positive values, since
    // 0 is a valid lower limit.
    if (!Parts::Read_Numbers(s, d, {4, 6, 8, 10, 12, 14, 16, 18, 20},
                             {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]}) ||
        !Positive_Fields(s, d, {4, 6, 8, 10, 12, 14, 16}))
        return false;
    h.title = std::string(LTCX_Text::Stripped(Parts::Item_Text(d, 2))).substr(0, 32);
    float* cell_values[7] = {&h.cell_lengths[0], &h.cell_lengths[1], &h.cell_lengths[2], &h.cell_angles[0],
                             &h.cell_angles[1], &h.cell_angles[2], &h.wavelength};
    for (int k = 0; k < 7; ++k) *cell_values[k] = float(v[k]);
    // A limit of zero or below becomes the end of the full range, 0 or 180. A minimum above the
    // maximum is not swapped but opens the whole range: 50 to 30 becomes 0 to 180.
    h.two_theta_min = v[7] < 1.0e-6 ? 0.0f : float(v[7]);
    h.two_theta_max = v[8] < 1.0e-6 ? 180.0f : float(v[8]);
    if (h.two_theta_max < h.two_theta_min) h.two_theta_min = 0, h.two_theta_max = 180;
    const Dialog_Item* chosen = d.Find(22);
    const std::string entry = chosen ? chosen->text.substr(0, 20) : entries[0];
    const std::size_t dot = entry.find('.');
    int number = 0;
    // The blanks must go because from_chars does not skip them, and the numbers are padded to
    // three places. For "225. F m 3 m" the head is "225" and the text after the dot is the symbol.
    // An entry without a leading number leaves 0, which the clamp turns into group 1.
    const std::string head(LTCX_Text::Stripped(entry.substr(0, dot)));
    std::from_chars(head.data(), head.data() + head.size(), number);
    h.spg_number = std::clamp(number, 1, 230);
    h.spg_symbol = dot == std::string::npos ? entry : entry.substr(dot + 1);
    // Handed back so that the cell-volume dialog opens with the same cell; these are the values as
    // typed, before verif_cell_parameters fits them to the group.
    for (int k = 0; k < 3; ++k) st.cell[k] = h.cell_lengths[std::size_t(k)], st.cell[k + 3] = h.cell_angles[std::size_t(k)];
    return true;
}

namespace {

// False with `where` (the list's whole path and the system's reason) when a
// list could not be written.
bool Write_Lists(Session& s, const std::vector<LTCX_Reflections_Utilities::Reflect_Type>& refl,
                 const std::vector<int>& order, std::string& where) {
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    // Both files are opened before anything is written, so if one cannot be opened neither gets a
    // line.
    LTCX_Files::Output_File out(h.out_file), txt(h.txt_file);
    if (!out || !txt) {
        where = (!out ? out : txt).Path_And_Reason();
        return false;
    }
    std::ofstream &o = out.Stream(), &t = txt.Stream();
    const std::string title = Parts::Padded(h.title, 32), symbol = Parts::Padded(h.space_group.HM_Symbol, 20);
    std::string cell, angles;
    for (int k = 0; k < 3; ++k)
        cell += Fmt_F(h.cell_lengths[std::size_t(k)], 10, 5), angles += Fmt_F(h.cell_angles[std::size_t(k)], 10, 5);
    const std::string head[] = {"HKL list generation:",
                                std::string(19, '-'),
                                "",
                                "Title:       " + title,
                                "Wavelength:  " + Fmt_F(h.wavelength, 10, 5),
                                "2theta_min:  " + Fmt_F(h.two_theta_min, 10, 5),
                                "2theta_max:  " + Fmt_F(h.two_theta_max, 10, 5),
                                "Space group: " + symbol,
                                "Cell parameters: " + cell,
                                "Cell angles:     " + angles,
                                "",
                                "> Number of reflexions: " + Fmt_I(h.num_ref, 6),
                                ""};
    for (const std::string& l : head) o << ' ' << l << '\n', t << '!' << l << '\n';
    o << "          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)\n \n";
    t << "!         2theta(deg)    h   k   l\n!\n";
    for (int n = 1; n <= h.num_ref; ++n) {
        // order holds positions counted from 1, as n is, hence the two subtractions: if order[0]
        // is 7, the first line shows refl[6].
        const auto& r = refl[std::size_t(order[std::size_t(n - 1)] - 1)];
        const float stl = r.SinTh_Lda, tt = calcul_2theta(stl, h.wavelength);
        const std::string hkl = Fmt_I(r.H[0], 4) + Fmt_I(r.H[1], 4) + Fmt_I(r.H[2], 4);
        o << Fmt_I(n, 6) << ' ' << hkl << Fmt_I(r.Mult, 6) << Fmt_X(6) << Fmt_F(stl, 8, 5) << Fmt_X(4)
          << LTCX_Format::Fmt_F_Wide(0.5f / stl, 8, 5) << Fmt_X(8) << Fmt_F(tt, 7, 3) << '\n';
        t << Fmt_F(tt, 7, 3) << Fmt_X(3) << '(' << hkl << ")\n";
    }
    if (!out.Commit()) return where = out.Path_And_Reason(), false;
    if (!txt.Commit()) return where = txt.Path_And_Reason(), false;
    return true;
}

}  // namespace

// The order of the steps counts: the cell is fitted to the group before its volume is computed,
// the volume is needed for the reflection estimate, and the estimate sizes the buffer Hkl_Gen
// gets. The wavelength is a divisor here and must not be 0, which the dialog sees to.
bool Generate_Hkl_Lists(Session& s) {
    Spectrel_Params& st = s.st;
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    verif_cell_parameters(h);
    // Division by 360 instead of 180 halves the 2theta angle while turning it into radians: 60
    // degrees and a wavelength of 2 give sin(30)/2 = 0.25.
    h.stl_min = float(std::sin(std::numbers::pi * h.two_theta_min * (1.0 / 360.0)) / h.wavelength);
    h.stl_max = float(std::sin(std::numbers::pi * h.two_theta_max * (1.0 / 360.0)) / h.wavelength);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({h.cell_lengths[0], h.cell_lengths[1], h.cell_lengths[2]},
                                           {h.cell_angles[0], h.cell_angles[1], h.cell_angles[2]}, h.cell);
    h.num_ref = LTCX_Reflections_Utilities::Get_Maxnumref(h.stl_max, h.cell.volume, h.stl_min);
    std::vector<LTCX_Reflections_Utilities::Reflect_Type> refl(std::size_t(std::max(h.num_ref, 1)));
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(h.spg_symbol, h.space_group);
    LTCX_Reflections_Utilities::Hkl_Gen(h.cell, h.space_group, true, h.stl_min, h.stl_max, h.num_ref, refl);
    // num_ref was an estimate before Hkl_Gen and may come back changed; the clamp keeps the loops
    // here and in Write_Lists inside refl.
    h.num_ref = std::clamp(h.num_ref, 0, int(refl.size()));
    // The sort keys are copied out, so refl stays as generated and order alone carries the
    // sequence of the lists.
    std::vector<float> stl(std::size_t(h.num_ref));
    for (int n = 0; n < h.num_ref; ++n) stl[std::size_t(n)] = refl[std::size_t(n)].SinTh_Lda;
    std::vector<int> order(std::size_t(h.num_ref));
    if (h.num_ref > 0) LTCX_Math_General::Sort_R(stl, h.num_ref, order);
    // The lists go to the working folder, not wherever the process runs.
    const std::filesystem::path folder(st.working_directory.empty() ? std::filesystem::current_path().string()
                                                                     : st.working_directory);
    h.out_file = (folder / "gen_hkl.out").string(), h.txt_file = (folder / "gen_hkl_out.txt").string();
    std::string where;
    if (Write_Lists(s, refl, order, where)) return true;
    Box(s, "! The hkl lists cannot be written in " + folder.string() + ": " + where + " !", "Spectrel message:");
    return false;
}

void hkl_generation(Session& s) {
    Spectrel_Params& st = s.st;
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    // Done once per session, so the title, range and group of the last run reappear at the next
    // opening. Cancel, a refused field or a list that cannot be written ends the tool before the
    // window is made.
    if (!h.initialised) init_hkl_generation_parameters(s);
    if (!get_hkl_generation_parameters(s) || !Generate_Hkl_Lists(s)) return;
    h.window = Text_Window(s, "HKL list: " + h.out_file, 0.5, 0.05, 0.45, 0.45);
    Show_File(s, h.window, h.out_file);
    st.message = "hkl list stored in the " + h.out_file + " and " + h.txt_file + " file";
    Box(s, st.message, "Spectrel message:");
}

}  // namespace Spectrel
