// The molecular-weight calculator of a text window: the atom types and
// their counts typed line by line, the table of weights and the formula.
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "spectrel/text/text.hpp"
#include "ui/frame.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

namespace {

// Asks in a text window for up to ten atom types, one label and one count at a time, then prints
// each type's share by number and by weight, the formula and the total weight. Each type typed
// fills one entry of a local vector; its slot, looked up from the label, is the key by which the
// small helpers reach the shared weight table. The window's id lives in the session's module, so a
// later call can close a window that was left open. All input is complete before anything is
// summed, since the percentages need the totals.
struct Atom_Type {
    std::string label;
    double count = 0;
    int slot = 0;
};

// Slots count from 1 and the table from 0, so slot 26 reads entry 25 (Fe); slot 201 is deuterium,
// kept in the last entry, 103. Slot 0 means an unknown element and has no entry, so it must be
// turned away before this call, as molecular_weight does.
float Weight_Of(int slot) { return atomic_weights()[std::size_t(slot == 201 ? 103 : slot - 1)].weight; }
const char* Symbol_Of(int slot) { return atomic_weights()[std::size_t(slot == 201 ? 103 : slot - 1)].symbol; }

// The first item of an answer.
std::string First_Item(std::string_view text) {
    const std::size_t i = text.find_first_not_of(" \t,");
    if (i == std::string_view::npos) return "";
    const std::size_t j = text.find_first_of(" \t,", i);
    return std::string(text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
}

}  // namespace

void molecular_weight(Session& s) {
    LTCX_UI::Kit& k = s.kit;
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    LTCX_UI::Window_Id& w = h.weight_window;
    Close_Text_Window(s, w);
    w = Text_Window(s, "Molecular weight calculation: ", 0.25, 0.01, 0.5, 0.4);
    const auto put = [&](std::string_view line) { k.Append_Line(w, line); };
    // One answer to a question: false when the window gave none.
    const auto ask = [&](std::string_view prompt, std::string& answer) {
        put("");
        put(prompt);
        const LTCX_UI::Typed_Line t = k.Read_Line(w);
        answer = t.text;
        return t.status == LTCX_UI::Line_Status::Ok;
    };
    const std::string rule = "     " + std::string(47, '-');
    put(rule), put("            Molecular weight calculation"), put(rule), put("");
    put("   >> Enter number of different atoms in the molecule (max=10):");
    int n = 0;
    for (;;) {
        const LTCX_UI::Typed_Line first = k.Read_Line(w);
        if (first.status != LTCX_UI::Line_Status::Ok) return;
        if (LTCX_Text::Stripped(first.text).empty()) return Close_Text_Window(s, w);
        if (LTCX_UI::Read_Integer_Text(first.text, n)) break;
        // An answer that is no whole number ("1,5") is told and asked again.
        put(" >>> \"" + std::string(LTCX_Text::Stripped(first.text)) + "\" is not a whole number");
        put("   >> Enter number of different atoms in the molecule (max=10):");
    }
    if (n < 1 || n > 10) return Close_Text_Window(s, w);
    std::vector<Atom_Type> atoms(static_cast<std::size_t>(n));
    std::string formula, answer;
    for (int i = 1; i <= n; ++i) {
        Atom_Type& a = atoms[std::size_t(i - 1)];
        do {
            if (!ask("  > Enter label for atom type #" + Fmt_I(i, 2) + ":", answer)) return;
        } while (LTCX_Text::Stripped(answer).empty());
        // At most four characters are kept and the case is set as in the weight table, so "FE2+"
        // is looked up as "Fe2+".
        a.label = First_Item(answer).substr(0, 4);
        a.label[0] = u_case(a.label.substr(0, 1))[0];
        if (a.label.size() > 1) a.label[1] = l_case(a.label.substr(1, 1))[0];
        // Blank lines and counts of zero or less are asked again without a message. Every accepted
        // count is therefore above zero, which keeps the divisions by the totals below defined.
        for (;;) {
            if (!ask("  > Enter number of atoms (integer value) for atom type #" + Fmt_I(i, 2) + ":", answer)) return;
            if (LTCX_Text::Stripped(answer).empty()) continue;
            if (!LTCX_UI::Read_Real_Text(answer, a.count)) {
                put(" >>> \"" + std::string(LTCX_Text::Stripped(answer)) + "\" is not a number");
                continue;
            }
            if (a.count > 0) break;
        }
        a.slot = Element_Slot(a.label);
        if (a.slot == 0) {
            put("");
            put(" >>> incorrect atomic symbol !!");
            put(" Press [return] key to continue");
            if (k.Read_Line(w).status == LTCX_UI::Line_Status::Ok) Close_Text_Window(s, w);
            return;
        }
        // Trimming drops the blank left behind the previous count, so C 12, H 22 and O 11 grow
        // into "C12H22O11".
        formula = std::string(LTCX_Text::Trimmed(formula)) + Symbol_Of(a.slot)[0] + (a.label.size() > 1 ? a.label[1] : ' ');
        formula = std::string(LTCX_Text::Trimmed(formula));
        // The formula shows the count cut to a whole number, 2.5 as 2, and leaves out counts of
        // 1000 and more; the sums below use the count as typed.
        const long c = long(a.count);
        if (c < 1000) formula += std::to_string(c) + " ";
    }
    double total_w = 0, total_n = 0;
    for (const Atom_Type& a : atoms) total_w += a.count * Weight_Of(a.slot), total_n += a.count;
    put(""), put("");
    put("    Atom   Atomic weight   Stoechiometry        % atomic        % weight");
    put("");
    for (const Atom_Type& a : atoms) {
        // For H 2 and O 1 the total is 2 * 1.0079 + 15.9994 = 18.0152, so H has 66.67 % of the
        // atoms and 11.19 % of the weight.
        const double wp = a.count * Weight_Of(a.slot) * 100.0 * (1.0 / total_w), ap = a.count * (1.0 / total_n) * 100.0;
        put(Fmt_A(std::string(8 - std::min<std::size_t>(8, a.label.size()), ' ') + a.label, 8) + Fmt_X(10) +
            Fmt_F(Weight_Of(a.slot), 8, 4) + Fmt_X(8) + Fmt_F(a.count, 6, 2) + Fmt_X(10) + Fmt_F(ap, 6, 2) + Fmt_X(10) +
            Fmt_F(wp, 6, 2));
    }
    const std::string f(LTCX_Text::Trimmed(formula));
    put("");
    // The formula is set flush right in 22 columns to line up with the weight printed below it; a
    // longer one is cut to its first 22 characters.
    put(" >> Molecular formula   :  " + std::string(std::size_t(std::max(0, 22 - int(f.size()))), ' ') + f.substr(0, 22));
    put(" >> Molecular weight (g):  " + Fmt_F(total_w, 22, 2));
    put("");
    put("   Press [return] key to exit");
    if (k.Read_Line(w).status == LTCX_UI::Line_Status::Ok) Close_Text_Window(s, w);
}

}  // namespace Spectrel
