// The fixed-column input file of the supercell search: its first dialog,
// the commensurate and incommensurate dialogs, and the file.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/number_words.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/search/search.hpp"
#include "ui/saves.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

// Fortran-like fields: too wide a value fills the field with asterisks.
std::string Field(const char* format, int width, double v) {
    // 64 bytes hold the longest text asked for here: a float's largest value has 39 digits, and
    // five decimals and a sign still leave room, so an overlong number is measured whole before it
    // is judged too wide.
    char b[64];
    std::snprintf(b, sizeof b, format, width, v);
    std::string t = b;
    // The star in the format sets only a minimum width, so a long number comes out longer than its
    // field. With width 7 and 3 decimals, 12345.678 takes 9 characters and becomes seven
    // asterisks, which keeps the columns after it in place.
    return int(t.size()) > width ? std::string(std::size_t(width), '*') : t;
}
std::string I(int v, int w) {
    char b[32];
    // Right-aligned in w columns: 12 in a width of 4 gives two blanks and then 12, while 12345
    // gives four asterisks.
    std::snprintf(b, sizeof b, "%*d", w, v);
    std::string t = b;
    return int(t.size()) > w ? std::string(std::size_t(w), '*') : t;
}
std::string F(float v, int w, int d) {
    char f[16];
    // The doubled percent sign survives as one, so d = 3 builds the format %*.3f; the width stays
    // a star that Field fills in from its own argument.
    std::snprintf(f, sizeof f, "%%*.%df", d);
    return Field(f, w, double(v));
}
std::string X(int n) { return std::string(std::size_t(n), ' '); }

// A field's number as it is typed: one number ("1,5" is none, not 1); the
// dialogs' fields are checked first, each refused naming it, by
// Typed_Numbers_Read, so what does not read here is a blank.
bool Read_Int(std::string_view text, int& v) { return LTCX_UI::Read_Integer_Text(text, v); }
// On failure v keeps what it held, so each caller either starts from a known value or sets its own
// fallback. A number that reads as a double but does not fit a float counts as a failure too.
bool Read_Real(std::string_view text, float& v) {
    double x = 0;
    if (!LTCX_UI::Read_Real_Text(text, x) || !LTCX_Narrow::Fits<float>(x)) return false;
    v = float(x);
    return true;
}

std::string Num(float v) { return transf_variable_text_formate(v); }
// The result of Find is used without a test, here and in the two helpers below, so an id passed in
// must be one the table was built with.
std::string& Text(Dialog_Table& d, int id) { return d.Find(id)->text; }
bool On(Dialog_Table& d, int id) { return d.Find(id)->value != 0; }
void Set(Dialog_Table& d, int id, bool on) { d.Find(id)->value = on ? 1 : 0; }

// A point value in the space IDAT names (1 2theta, 2 1/d), from the plot's
// X space; false when it has no such value.
bool To_Idat(const Spectrel_Params& st, int idat, float lambda, float x, float& out) {
    constexpr double pi = 3.14159265358979323846;
    double s = 0;  // 1/d
    switch (st.X_space) {
        case 1:
            // An X space of 1 means an angle only for constant-wavelength data; a time or an
            // energy cannot be turned into 1/d here.
            if (!st.cw_data) return false;
            // Bragg's law, with x * pi / 360 being half of 2theta in radians. At 60 degrees and a
            // wavelength of 1.5, 2 * sin(30 degrees) / 1.5 gives 1/d = 0.6667.
            s = 2 * std::sin(double(x) * pi / 360) / lambda;
            break;
        // Q is 2 pi / d, so dividing by 2 pi leaves 1/d.
        case 2: s = x / (2 * pi); break;
        case 3:
            // A d of zero has no inverse, so the point is refused rather than turned into an
            // infinity.
            if (x == 0) return false;
            s = 1 / double(x);
            break;
        // sin(theta)/lambda is 1/(2d), hence the factor of 2.
        case 4: s = 2 * double(x); break;
        case 5: s = x; break;
        default: return false;
    }
    if (idat == 2) {
        out = float(s);
        return true;
    }
    // This is sin(theta), the inverse of case 1: 0.6667 * 1.5 / 2 = 0.5, whose arcsine is 30
    // degrees, and 360 / pi turns the radians straight into 2theta = 60.
    const double half = s * lambda / 2;
    // Above 1 the spacing is too small to be reached at this wavelength, so no angle exists; a
    // negative value is refused as well.
    if (half < 0 || half > 1) return false;
    out = float(360 / pi * std::asin(half));
    return true;
}

}  // namespace

// The module lives in the session's table map under a key of its own and is created on the first
// call, so the three dialogs and the file writer all work on the same object. The cast is
// unchecked: nothing of another type may be stored under this key.
Supercell_Module& Supercell_Of(Session& s) {
    auto& slot = s.dialog_tables["supercell_module"];
    if (!slot) slot = std::make_shared<Supercell_Module>();
    return *static_cast<Supercell_Module*>(slot.get());
}

void verif_edit_box(std::string_view text, int& error) {
    float v = 0;
    // Zero and negative numbers are errors as well as unreadable text, so the cell parameters,
    // which start at 0, must be filled in before the first dialog can succeed.
    error = !Read_Real(text, v) || v < 0.0001f ? 1 : 0;
}

Dialog_Table& Supercell_Table(Session& s) {
    Dialog_Table& d = Dialog_Of(s, "dialog_box_supercell");
    using K = Item_Kind;
    if (!d.built) {
        d.form = 415, d.title = "Input parameters for SuperCell", d.width = 400, d.height = 185;
        // The number after the kind is the id by which dialog_box_supercell fills and reads the
        // item. Renumbering an item here means changing the ids there, including the lists given
        // to Typed_Numbers_Read.
        d.items = {Placed_Item(K::Text, 1, "* line_1: TITLE", 10, 10, 60), Placed_Item(K::Edit, 2, "", 70, 10, 200),
                   Placed_Item(K::Text, 3, "* line_2:", 10, 32, 60),       Placed_Item(K::Text, 4, "NOBS:", 20, 43, 30),
                   Placed_Item(K::Edit, 5, "", 50, 43),                    Placed_Item(K::Text, 6, "TOL:", 100, 43, 30),
                   Placed_Item(K::Edit, 7, "", 130, 43),                   Placed_Item(K::Text, 8, "NSOL:", 180, 43, 30),
                   Placed_Item(K::Edit, 9, "", 210, 43),                   Placed_Item(K::Group, 10, "IDAT:", 20, 54, 120, 45),
                   Placed_Item(K::Radio, 11, "1: 2Theta (deg)", 50, 65, 80), Placed_Item(K::Radio, 12, "2: 1/d (A-1)", 50, 75, 80),
                   Placed_Item(K::Group, 13, "IND:", 150, 54, 120, 45),    Placed_Item(K::Radio, 14, "triclinic", 180, 65, 80),
                   Placed_Item(K::Radio, 15, "monoclinic", 180, 75, 80),   Placed_Item(K::Radio, 16, "orthorhombic", 180, 85, 80),
                   Placed_Item(K::Group, 17, "KVT:", 280, 54, 110, 45),    Placed_Item(K::Radio, 18, "0: commensurate", 310, 65, 80),
                   Placed_Item(K::Radio, 19, "1: incommensurate", 310, 75, 80),
                   Placed_Item(K::Text, 20, "* line_3: Cell parameters and wavelength:", 10, 107, 250),
                   Placed_Item(K::Text, 21, "a (A):", 20, 118, 50),        Placed_Item(K::Edit, 22, "", 70, 118),
                   Placed_Item(K::Text, 23, "b (A):", 120, 118, 50),       Placed_Item(K::Edit, 24, "", 170, 118),
                   Placed_Item(K::Text, 25, "c (A):", 220, 118, 50),       Placed_Item(K::Edit, 26, "", 270, 118),
                   Placed_Item(K::Text, 27, "Alfa (\u00b0):", 20, 129, 50),  Placed_Item(K::Edit, 28, "", 70, 129),
                   Placed_Item(K::Text, 29, "Beta (\u00b0):", 120, 129, 50), Placed_Item(K::Edit, 30, "", 170, 129),
                   Placed_Item(K::Text, 31, "Gamma (\u00b0):", 220, 129, 50), Placed_Item(K::Edit, 32, "", 270, 129),
                   Placed_Item(K::Text, 33, "wavelength (A):", 20, 140, 50), Placed_Item(K::Edit, 34, "", 70, 140),
                   Placed_Item(K::OK, 35, "OK", 150, 165),                 Placed_Item(K::Cancel, 36, "Cancel", 250, 165)};
        d.built = true;
    }
    return d;
}

void dialog_box_supercell(Session& s) {
    Spectrel_Params& st = s.st;
    Supercell_Module& m = Supercell_Of(s);
    // Cleared first and set again only on the last line, so every early return, whether a cancel
    // or an error box, tells save_as_supercell_file to stop.
    st.dialog_ok = false;
    Dialog_Table& d = Supercell_Table(s);
    // Done before the boxes are filled, because the wavelength box shows this result and not the
    // value left by the last run.
    m.wavelength = Search_Wavelength(st, m.wavelength);
    Text(d, 2) = Trim(st.main_title.substr(0, std::min<std::size_t>(64, st.main_title.size())));
    // NOBS is offered afresh from the current selection count, whereas TOL and NSOL come back as
    // last accepted.
    Text(d, 5) = std::to_string(st.nb_selected), Text(d, 7) = Num(m.TOL), Text(d, 9) = std::to_string(m.NSOL);
    // A button is preselected only when the plot is already in 2theta or 1/d; for Q, d or
    // sin(theta)/lambda both start off.
    Set(d, 11, st.X_space == 1 && st.cw_data), Set(d, 12, st.X_space == 5);
    // The symmetry and search type return to triclinic and commensurate at each opening, whatever
    // was chosen last time.
    Set(d, 14, true), Set(d, 15, false), Set(d, 16, false), Set(d, 18, true), Set(d, 19, false);
    Text(d, 22) = Num(m.a), Text(d, 24) = Num(m.b), Text(d, 26) = Num(m.c);
    Text(d, 28) = Num(m.alpha), Text(d, 30) = Num(m.beta), Text(d, 32) = Num(m.gamma);
    Text(d, 34) = Num(m.wavelength);
    // A cancel or a refused field returns before any typed value reaches the module.
    if (dialog_box(s, d) != 1 || !Typed_Numbers_Read(s, d, {7, 22, 24, 26, 28, 30, 32, 34}, {5, 9}, true)) return;
    m.title = Trim(Text(d, 2));
    if (!Read_Int(Text(d, 5), m.NOBS) || m.NOBS == 0) m.NOBS = 1;
    // A blank becomes 0.0, reads as zero, falls under the 0.00001 limit below and so ends as 0.03.
    if (Trim(Text(d, 7)).empty()) Text(d, 7) = "0.0";
    // A tolerance that does not read, or is too small to match anything, is
    // the search's usual 0.03 (the dialog starts from a looser 0.3).
    if (!Read_Real(Text(d, 7), m.TOL) || m.TOL < 0.00001f) m.TOL = 0.03f;
    if (Trim(Text(d, 9)).empty()) Text(d, 9) = "5";
    // The fallback covers zero as well, which is what the box shows on the first run, so an
    // untouched NSOL becomes 5.
    if (!Read_Int(Text(d, 9), m.NSOL) || m.NSOL <= 0) m.NSOL = 5;
    if (On(d, 11)) m.IDAT = 1;
    if (On(d, 12)) m.IDAT = 2;
    m.IND = On(d, 14) ? 1 : On(d, 15) ? 2 : 3;
    m.KVT = On(d, 19) ? 1 : 0;
    static const char* names[7] = {"A parameter", "B parameter", "C parameter", "Alfa parameter",
                                   "Beta parameter", "Gamma parameter", "Wavelength"};
    // Same order as the names above and as the assignments from values below; the three must be
    // changed together.
    const int ids[7] = {22, 24, 26, 28, 30, 32, 34};
    float values[7] = {};
    // The seven numbers go into a local array first, so an error in a later box leaves the
    // module's cell parameters as they were. TOL, NSOL and the choices above have already been
    // stored by then.
    for (int k = 0; k < 7; ++k) {
        int error = 0;
        verif_edit_box(Text(d, ids[k]), error);
        if (error) return Box(s, std::string("! Erroneous ") + names[k] + " value !", "Spectrel message: ", true);
        // The result can be ignored, since verif_edit_box has just read the same text
        // successfully.
        Read_Real(Text(d, ids[k]), values[k]);
    }
    m.a = values[0], m.b = values[1], m.c = values[2], m.alpha = values[3], m.beta = values[4];
    m.gamma = values[5], m.wavelength = values[6];
    // The positions: no more than the selection holds, in the space IDAT names.
    const int slot = st.calc_curve ? st.nb_patterns + 1 : st.nb_patterns;
    // Stands in for a slot that does not exist, so that the reference below has something to bind
    // to; NOBS is then more than its zero points and the dialog ends with the message.
    const std::vector<float> none;
    // Slots count from 1: with two patterns and a calculated curve the slot is 3 and the points
    // are st.X[2].
    const std::vector<float>& xs = slot >= 1 && std::size_t(slot) <= st.X.size() ? st.X[std::size_t(slot - 1)] : none;
    // The loop below indexes the points up to NOBS without a test of its own, so this check must
    // come before it.
    if (m.NOBS > int(xs.size()))
        return Box(s, "! NOBS = " + std::to_string(m.NOBS) + " is more than the " + std::to_string(xs.size()) +
                          " selected points !",
                   "Spectrel message: ", true);
    m.positions.clear();
    // The conversion uses the wavelength just typed, so it has to follow the assignments above. A
    // point without a value ends the dialog with a partly filled list, but dialog_ok is still
    // false, so no file is written from it, and the next successful pass clears it.
    for (int i = 0; i < m.NOBS; ++i) {
        float v = xs[std::size_t(i)];
        if ((m.IDAT == 1 || m.IDAT == 2) && !To_Idat(st, m.IDAT, m.wavelength, xs[std::size_t(i)], v))
            return Box(s, "! The point at " + Num(xs[std::size_t(i)]) + " has no " +
                              (m.IDAT == 1 ? "2Theta" : "1/d") + " value !",
                       "Spectrel message: ", true);
        m.positions.push_back(v);
    }
    st.dialog_ok = true;
}

void dialog_box_kvt_0(Session& s) {
    Supercell_Module& m = Supercell_Of(s);
    s.st.dialog_ok = false;
    m.heading = "=> Input parameter for a commensurate SuperCell search:";
    // Only a limit still at zero gets the starting value of 5; one accepted in an earlier run is
    // offered again.
    for (int* v : {&m.IAmax, &m.IBmax, &m.ICmax})
        if (*v == 0) *v = 5;
    Dialog_Table& d = Dialog_Of(s, "dialog_box_kvt_0");
    using K = Item_Kind;
    if (!d.built) {
        d.form = 4150, d.title = "Input parameters for SuperCell", d.width = 350, d.height = 246;
        d.items = {Placed_Item(K::Text, 1, "", 10, 10, 300), Placed_Item(K::Text, 2, "* line_5:", 10, 32, 60),
                   Placed_Item(K::Text, 3, "i_Amax:", 20, 43, 30), Placed_Item(K::Edit, 4, "", 50, 43),
                   Placed_Item(K::Text, 5, "i_Bmax:", 100, 43, 30), Placed_Item(K::Edit, 6, "", 130, 43),
                   Placed_Item(K::Text, 7, "i_Cmax:", 180, 43, 30), Placed_Item(K::Edit, 8, "", 210, 43),
                   Placed_Item(K::Text, 9, "* line_6:", 10, 65, 60), Placed_Item(K::Text, 10, "NTRIALS:", 20, 76, 35),
                   Placed_Item(K::Edit, 11, "", 55, 76), Placed_Item(K::Group, 12, "CSYSTEM:", 105, 76, 150, 85)};
        const char* systems[7] = {"1: triclinic", "2: monoclinic", "3: orthorhombic", "4: tetragonal",
                                  "5: rhomboedric", "6: hexagonal", "7: cubic"};
        // Ids 13 to 19 stand for systems 1 to 7, which is why the reading loop below stores k + 1.
        for (int k = 0; k < 7; ++k) d.items.push_back(Placed_Item(K::Radio, 13 + k, systems[k], 145, 87 + 10 * k, 100));
        d.items.push_back(Placed_Item(K::Text, 20, "* line_7:", 10, 179, 60));
        const char* dl[6] = {"delta_A:", "delta_B:", "delta_C:", "delta_Alfa:", "delta_Beta:", "delta_Gamma:"};
        // Labels take the odd ids from 21 and boxes the even ids from 22, in two rows of three.
        // For k = 4, delta_Beta, the box is id 30 at x = 170 in the second row, y = 201.
        for (int k = 0; k < 6; ++k) {
            d.items.push_back(Placed_Item(K::Text, 21 + 2 * k, dl[k], 20 + 100 * (k % 3), k < 3 ? 190 : 201, 50));
            d.items.push_back(Placed_Item(K::Edit, 22 + 2 * k, "", 70 + 100 * (k % 3), k < 3 ? 190 : 201));
        }
        d.items.push_back(Placed_Item(K::OK, 33, "OK", 100, 226));
        d.items.push_back(Placed_Item(K::Cancel, 34, "Cancel", 200, 226));
        d.built = true;
    }
    d.Find(1)->label = Trim(m.heading);
    // These pointers run parallel to the ids, so one index serves both for filling the boxes and
    // for reading them back.
    int* ints[4] = {&m.IAmax, &m.IBmax, &m.ICmax, &m.NTRIALS};
    const int int_ids[4] = {4, 6, 8, 11};
    float* deltas[6] = {&m.delta_A, &m.delta_B, &m.delta_C, &m.delta_ALFA, &m.delta_BETA, &m.delta_GAMMA};
    for (int k = 0; k < 4; ++k) Text(d, int_ids[k]) = std::to_string(*ints[k]);
    for (int k = 0; k < 6; ++k) Text(d, 22 + 2 * k) = Num(*deltas[k]);
    for (int k = 0; k < 7; ++k) Set(d, 13 + k, k == 0);
    if (dialog_box(s, d) != 1 || !Typed_Numbers_Read(s, d, {22, 24, 26, 28, 30, 32}, {4, 6, 8, 11}, true)) return;
    // A blank is read as 1 and a typed 0 is turned into 1. NTRIALS starts at 0 and has no starting
    // value of its own, so left untouched it also ends as 1.
    for (int k = 0; k < 4; ++k)
        if (!Read_Int(Trim(Text(d, int_ids[k])).empty() ? "1" : Text(d, int_ids[k]), *ints[k]) || *ints[k] == 0)
            *ints[k] = 1;
    m.CSYSTEM = 1;
    for (int k = 0; k < 7; ++k)
        if (On(d, 13 + k)) m.CSYSTEM = k + 1;
    // A blank delta becomes 0, unlike the integer boxes, which fall back to 1.
    for (int k = 0; k < 6; ++k)
        if (!Read_Real(Text(d, 22 + 2 * k), *deltas[k])) *deltas[k] = 0;
    s.st.dialog_ok = true;
}

void dialog_box_kvt_1(Session& s) {
    Supercell_Module& m = Supercell_Of(s);
    s.st.dialog_ok = false;
    m.heading = "=> Input parameters for a incommensurate supercell search:";
    Dialog_Table& d = Dialog_Of(s, "dialog_box_kvt_1");
    using K = Item_Kind;
    if (!d.built) {
        d.form = 4151, d.title = "Input parameters for SuperCell", d.width = 350, d.height = 310;
        d.items = {Placed_Item(K::Text, 1, "", 10, 10, 300), Placed_Item(K::Text, 2, "* line_5:", 10, 32, 60),
                   Placed_Item(K::Group, 3, "ILAT:", 20, 43, 195, 65)};
        const char* lat[5] = {"1. primitive lattice", "2. rhomboedral lattice on hexagonal indices",
                              "3. F-centered lattice", "4. I-centered lattice", "5. C-centered lattice"};
        // Ids 4 to 8 stand for lattice types 1 to 5.
        for (int k = 0; k < 5; ++k) d.items.push_back(Placed_Item(K::Radio, 4 + k, lat[k], 50, 54 + 10 * k, 160));
        d.items.push_back(Placed_Item(K::Text, 9, "N_harmonic:", 225, 43, 50));
        d.items.push_back(Placed_Item(K::Edit, 10, "", 275, 43));
        d.items.push_back(Placed_Item(K::Text, 11, "* line_6:", 10, 115, 60));
        d.items.push_back(Placed_Item(K::Group, 12, "IAXE:", 20, 126, 195, 45));
        const char* axes[3] = {"1. K // a*", "2. K // b*", "3. K // c*"};
        for (int k = 0; k < 3; ++k) d.items.push_back(Placed_Item(K::Radio, 13 + k, axes[k], 50, 137 + 10 * k, 150));
        const char* checks[6] = {"Kx = Ky", "Ky = Kz", "Kx = Kz", "Kx = 0.", "Ky = 0.", "Kz = 0."};
        // Ids 16 to 18 are the equalities in the left column and 19 to 21 the zero conditions in
        // the right one: k = 4 is "Ky = 0.", id 20, at x = 150 and y = 146.
        for (int k = 0; k < 6; ++k)
            d.items.push_back(Placed_Item(K::Check, 16 + k, checks[k], k < 3 ? 100 : 150, 136 + 10 * (k % 3), 50));
        d.items.push_back(Placed_Item(K::Check, 22, "ICOND", 225, 125, 50));
        d.items.push_back(Placed_Item(K::Text, 23, "* line_7:", 10, 177, 60));
        // All the minima come first (boxes 25, 27, 29), then the maxima (31, 33, 35). The file
        // pairs them by axis instead, so the two orders differ.
        const char* lim[6] = {"Kx_min:", "Ky_min:", "Kz_min:", "Kx_max:", "Ky_max:", "Kz_max:"};
        for (int k = 0; k < 6; ++k) {
            d.items.push_back(Placed_Item(K::Text, 24 + 2 * k, lim[k], 20 + 80 * (k % 3), k < 3 ? 188 : 199, 30));
            d.items.push_back(Placed_Item(K::Edit, 25 + 2 * k, "", 50 + 80 * (k % 3), k < 3 ? 188 : 199));
        }
        d.items.push_back(Placed_Item(K::Text, 36, "* line_8:", 10, 221, 60));
        const char* dv[3] = {"N_div_a:", "N_div_b:", "N_div_c:"};
        for (int k = 0; k < 3; ++k) {
            d.items.push_back(Placed_Item(K::Text, 37 + 2 * k, dv[k], 20 + 80 * k, 232, 30));
            d.items.push_back(Placed_Item(K::Edit, 38 + 2 * k, "", 50 + 80 * k, 232));
        }
        d.items.push_back(Placed_Item(K::Text, 43, "* line_9:", 10, 254, 60));
        d.items.push_back(Placed_Item(K::Text, 44, "R_admis:", 20, 265, 30));
        d.items.push_back(Placed_Item(K::Edit, 45, "", 50, 265));
        d.items.push_back(Placed_Item(K::OK, 46, "OK", 100, 290));
        d.items.push_back(Placed_Item(K::Cancel, 47, "Cancel", 200, 290));
        d.built = true;
    }
    d.Find(1)->label = Trim(m.heading);
    // Must keep the order of the labels above, or a limit would be shown and stored under another
    // axis.
    float* limits[6] = {&m.Kx_min, &m.Ky_min, &m.Kz_min, &m.Kx_max, &m.Ky_max, &m.Kz_max};
    int* divs[3] = {&m.N_div_a, &m.N_div_b, &m.N_div_c};
    Text(d, 10) = std::to_string(m.N_harmonic);
    for (int k = 0; k < 6; ++k) Text(d, 25 + 2 * k) = Num(*limits[k]);
    for (int k = 0; k < 3; ++k) Text(d, 38 + 2 * k) = std::to_string(*divs[k]);
    Text(d, 45) = Num(m.R_admis);
    // Lattice, axis and conditions restart from their defaults at each opening; the numbers above
    // come back from the module.
    for (int k = 0; k < 5; ++k) Set(d, 4 + k, k == 0);
    for (int k = 0; k < 3; ++k) Set(d, 13 + k, k == 0);
    for (int k = 16; k <= 22; ++k) Set(d, k, false);
    if (dialog_box(s, d) != 1 ||
        !Typed_Numbers_Read(s, d, {25, 27, 29, 31, 33, 35, 45}, {10, 38, 40, 42}, true))
        return;
    // The blank is replaced in the box text itself, so the reads below see a 1: a cleared
    // N_harmonic gives 1, not the 0 of its own fallback.
    for (int id : {10, 25, 27, 29, 31, 33, 35, 38, 40, 42, 45})
        if (Trim(Text(d, id)).empty()) Text(d, id) = "1";
    m.ILAT = 1;
    for (int k = 0; k < 5; ++k)
        if (On(d, 4 + k)) m.ILAT = k + 1;
    if (!Read_Int(Text(d, 10), m.N_harmonic)) m.N_harmonic = 0;
    m.IAXE = 1;
    for (int k = 0; k < 3; ++k)
        if (On(d, 13 + k)) m.IAXE = k + 1;
    // The flags follow the order of the check boxes, equalities and then zeros, which is not the
    // order in which Sat_Lines writes them.
    m.IXY = On(d, 16), m.IYZ = On(d, 17), m.IXZ = On(d, 18), m.IX0 = On(d, 19), m.IY0 = On(d, 20), m.IZ0 = On(d, 21);
    m.ICOND = On(d, 22) ? 1 : 0;
    // With ICOND off the typed limits and divisions are not stored and the module keeps its
    // earlier ones; Sat_Lines leaves their lines out in that case.
    if (m.ICOND == 1) {
        for (int k = 0; k < 6; ++k)
            if (!Read_Real(Text(d, 25 + 2 * k), *limits[k])) *limits[k] = 0;
        // Fewer than one division (the boxes start at 0) is no grid: the
        // search program refuses such a file, so it counts as one.
        for (int k = 0; k < 3; ++k)
            if (!Read_Int(Text(d, 38 + 2 * k), *divs[k]) || *divs[k] < 1) *divs[k] = 1;
    }
    if (!Read_Real(Text(d, 45), m.R_admis)) m.R_admis = 1.0f;
    s.st.dialog_ok = true;
}

// Fields are placed by column, so each width and gap belongs to the layout and not just to its
// looks. KVT must match the dialog that was run, since it selects which block of the module's
// values is written.
std::string Sat_Lines(const Supercell_Module& m) {
    std::string t = Trim(m.title) + "\n";
    t += "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT\n";
    // For NOBS = 12 and TOL = 0.03 the line starts with three blanks, 12, three blanks and 0.030:
    // each number is right-aligned in its field after a gap of one.
    t += X(1) + I(m.NOBS, 4) + X(1) + F(m.TOL, 7, 3) + X(1) + I(m.NSOL, 3) + X(7) + I(m.IDAT, 1) + X(22) +
         I(m.IND, 1) + X(21) + I(m.KVT, 1) + "\n";
    t += "!    a          b         c         alpha       beta      gamma   Wavelength\n";
    // Nine columns with five decimals hold values up to 999.99999; 1000 would need ten and comes
    // out as asterisks.
    t += X(1) + F(m.a, 9, 5);
    for (float v : {m.b, m.c, m.alpha, m.beta, m.gamma}) t += X(2) + F(v, 9, 5);
    // The wavelength has one column less than the cell values, so it must stay below 100.
    t += X(2) + F(m.wavelength, 8, 5) + "\n";
    t += m.IDAT == 1 ? "! 2*theta (deg.)\n" : "! 1/d (A-1)\n";
    // One position a line, in plot order. The first dialog stores exactly NOBS of them, which
    // keeps the count on the second line true.
    for (float x : m.positions) t += F(x, 9, 5) + "\n";
    if (m.KVT == 0) {
        t += "!     IAmax   IBmax   ICmax\n";
        t += X(5) + I(m.IAmax, 3) + X(5) + I(m.IBmax, 3) + X(5) + I(m.ICmax, 3) + "\n";
        t += "!     NTRIALS  CSYSTEM\n";
        t += X(5) + I(m.NTRIALS, 4) + X(5) + I(m.CSYSTEM, 4) + "\n";
        t += "! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA\n";
        for (float v : {m.delta_A, m.delta_B, m.delta_C}) t += X(2) + F(v, 7, 4);
        // The angles have a wider gap than the lengths, to stand under their longer headings.
        for (float v : {m.delta_ALFA, m.delta_BETA, m.delta_GAMMA}) t += X(5) + F(v, 7, 4);
        t += "\n";
    } else {
        t += "!     Lattice_Type   Harmonics\n";
        t += X(10) + I(m.ILAT, 2) + X(10) + I(m.N_harmonic, 2) + "\n";
        t += "!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions\n";
        t += X(2);
        // The order is that of the heading just written, with equalities and zeros alternating.
        // Axis 3 with only Kx = Ky ticked gives 3 1 0 0 0 0 0 0, two columns each.
        for (int v : {m.IAXE, m.IXY, m.IZ0, m.IYZ, m.IX0, m.IXZ, m.IY0, m.ICOND}) t += I(v, 2);
        t += "\n";
        // The limits and divisions appear only when the conditions flag, the last number of the
        // line before, is not 0.
        if (m.ICOND != 0) {
            t += "! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max\n";
            t += F(m.Kx_min, 8, 2) + F(m.Kx_max, 8, 2) + X(4) + F(m.Ky_min, 8, 2) + F(m.Ky_max, 8, 2) + X(4) +
                 F(m.Kz_min, 8, 2) + F(m.Kz_max, 8, 2) + "\n";
            t += "!    ndiv_a  ndiv_b  ndiv_c\n";
            t += X(4) + I(m.N_div_a, 4) + X(4) + I(m.N_div_b, 4) + X(4) + I(m.N_div_c, 4) + "\n";
        }
    }
    t += "! R_admis (max. value)\n" + X(2) + F(m.R_admis, 6, 3) + "\n";
    return t;
}

void create_sat_file(Session& s) {
    Spectrel_Params& st = s.st;
    Supercell_Module& m = Supercell_Of(s);
    const std::string path = LTCX_UI::Choose_Save_Name(
        s.kit, {"Save as SuperCell input file", "Save as SuperCell input file|*.sat|", m.file_name, st.working_directory},
        "Spectrel message: ");
    // An empty name means nothing was chosen: no file is made and the name of the last one is
    // kept.
    if (path.empty()) return;
    // Kept in the module so that the next save offers the same name.
    m.file_name = path;
    Split_Path(s, path);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) out.Stream() << Sat_Lines(m);
    // The file counts as written only once Commit succeeds, so a failure to open, write or finish
    // ends in the same message with its reason.
    if (!out || !out.Commit()) return Box(s, "! Cannot write " + out.Path_And_Reason() + " !", "Spectrel message: ", true);
    Box(s, Trim(st.short_name) + " has been created ", "Spectrel message: ");
}

// Each dialog clears dialog_ok on entry and sets it only when complete, so the flag has to be
// tested after each one, before the next step runs. The first dialog also sets KVT, which picks
// the second.
void save_as_supercell_file(Session& s) {
    dialog_box_supercell(s);
    if (!s.st.dialog_ok) return;
    if (Supercell_Of(s).KVT == 0) dialog_box_kvt_0(s);
    else dialog_box_kvt_1(s);
    if (!s.st.dialog_ok) return;
    create_sat_file(s);
}

}  // namespace Spectrel
