// One microstructure quantity (apparent size or maximum strain) of one
// reflection over the data files of a gathered _seq.mic file.
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/number_words.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/seq/seq_curves.hpp"

namespace Spectrel {

namespace {

// Heading of the reflection table that is looked for once per data file. Lines are compared with
// it as a prefix, so its inner spacing has to match the file exactly.
constexpr std::string_view Mic_Header =
    "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain";

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

// On success the stream stands at the first reflection row under the heading; number has advanced
// by the lines passed, so messages name the right place.
bool To_Header(std::istream& in, std::string& line, int& number) {
    while (Seq_Line(in, line, number))
        if (Seq_Left(line).starts_with(Mic_Header)) return true;
    return false;
}

// Words of a line separated by blanks or commas.
std::vector<std::string> Words(const std::string& line) {
    // A run of blanks, tabs and commas counts as one separator, so an empty item between two
    // commas gives no word and the later ones move up.
    std::vector<std::string> w;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == ' ' || line[k] == ',' || line[k] == '\t')) ++k;
        std::size_t e = k;
        while (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != '\t') ++e;
        if (e > k) w.push_back(line.substr(k, e - k));
        k = e;
    }
    return w;
}

}  // namespace

// Takes the reflection list from the first table of the file, up to an empty line or the end of
// the file. The dialog then asks for a reflection and a quantity and reads the curve itself.
void lecture_seq_mic(Session& s, std::string_view phase_text) {
    Spectrel_Params& st = s.st;
    if (!Open_Curve_Slot(s, {&st.seq_mic_file, &st.seq_mic_loaded, &st.current_reflection})) return;
    const std::string file = Trim(st.seq_mic_file);
    auto fail = [&](int line, const std::string& what) {
        --st.nb_patterns;
        Seq_Bad_Line(s, file, line, what);
    };
    std::ifstream in(LTCX_Files::To_Path(file));
    if (!in) return fail(0, "the file cannot be opened");
    std::string line;
    int number = 0;
    if (!To_Header(in, line, number)) return fail(number, "no reflection column header");
    // A second plot without a reset appends its reflections to the list.
    if (st.nb_reflections == 0) st.H_ref.clear();
    // Brings the list to exactly the counted length, so that the reflections appended below follow
    // directly and the count stays equal to the size.
    st.H_ref.resize(std::size_t(st.nb_reflections));
    while (Seq_Line(in, line, number)) {
        const std::string t = Seq_Left(line);
        if (t.empty()) break;
        long hkl[3] = {};
        for (int k = 0; k < 3; ++k) {
            // The three fields are six characters wide, from offsets 110, 116 and 122 of the
            // left-adjusted line. A line too short for a field gives an empty one, as substr
            // beyond the end would throw.
            std::istringstream field(t.size() >= std::size_t(110 + 6 * k) ? t.substr(std::size_t(110 + 6 * k), 6) : "");
            if (!LTCX_Number_Words::Read_Next(field, hkl[k])) return fail(number, "no h k l in characters 111-128");
        }
        Reflection r;
        r.h = int(hkl[0]), r.k = int(hkl[1]), r.l = int(hkl[2]);
        r.hkl_label = Hkl_Label(hkl[0], hkl[1], hkl[2], 0);
        st.H_ref.push_back(std::move(r));
        // Updated with each row, so the count and the list still agree if a later row fails.
        st.nb_reflections = int(st.H_ref.size());
    }
    st.Max_Refl = std::max(st.Max_Refl, st.nb_reflections);
    in.close();
    mic_hkl_list_dialog_box(s, phase_text);
    Show_Curves(s, "hkl");
}

// Same course as hkl_list_dialog_box, but the buttons show the quantity chosen last time; a
// quantity other than Max_strain shows as Size.
void mic_hkl_list_dialog_box(Session& s, std::string_view phase_text) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "mic_hkl_list_dialog_box");
    using K = Item_Kind;
    if (!d.built) {
        d.form = 9220, d.width = 150, d.height = 180;
        d.items = {Placed_Item(K::List, 1, "", -4, -4, 100, 80),       Placed_Item(K::Radio, 2, "Size", -4, 100),
                   Placed_Item(K::Radio, 3, "Max_strain", -4, 115),   Placed_Item(K::Text, 4, "X legend:", -4, 130, 150),
                   Placed_Item(K::Edit, 5, "", 60, 130, 80, 10),       Placed_Item(K::OK, 6, "OK", 20, 155),
                   Placed_Item(K::Cancel, 7, "Cancel", 70, 155)};
        d.Find(5)->default_text.clear();
        d.built = true;
    }
    d.title = Seq_List_Title("Select reflexion to plot", phase_text);
    Dialog_Item& list = *d.Find(1);
    list.entries.clear();
    for (const Reflection& r : st.H_ref) list.entries.push_back(r.hkl_label);
    list.value = st.current_reflection == 0 ? 1 : st.current_reflection;
    const bool strain = Trim(st.seq_quantity) == "Max_strain";
    d.Find(2)->value = strain ? 0 : 1, d.Find(3)->value = strain ? 1 : 0;
    d.Find(5)->text = Trim(st.x_legend);
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // With no reflection listed the bounds become 1 and 1, which keeps std::clamp valid.
    st.current_reflection = std::clamp(list.value, 1, std::max(1, st.nb_reflections));
    if (d.Find(2)->value) st.seq_quantity = "Size";
    if (d.Find(3)->value) st.seq_quantity = "Max_strain";
    st.x_legend = Trim(d.Find(5)->text);
    st.dialog_ok = true;
    read_kvseq_mic_file(s);
}

// Gathers one value per data file for the chosen reflection: it goes to the next table heading,
// steps down to the row and picks the column of the wanted quantity. Slot nb_patterns receives the
// curve.
void read_kvseq_mic_file(Session& s) {
    Spectrel_Params& st = s.st;
    const int p = st.nb_patterns;
    const std::string file = Trim(st.seq_mic_file);
    std::ifstream in;
    int number = 0;
    if (!Start_Curve(s, file, in, number, p)) return;
    const bool strain = Trim(st.seq_quantity) == "Max_strain";
    std::string line;
    for (int k = 1; k <= st.nb_data_files; ++k) {
        if (!To_Header(in, line, number))
            return Seq_Bad_Line(s, file, number, "no column header for data file " + std::to_string(k));
        // Row r under the heading is reflection r, so reflection 3 is the third line read here.
        for (int r = 1; r <= st.current_reflection; ++r)
            if (!Seq_Line(in, line, number))
                return Seq_Bad_Line(s, file, number + 1, "fewer reflections than the one chosen");
        const std::vector<std::string> w = Words(line);
        // The heading names 11 columns; App-size is the tenth, index 9, and Max-strain the
        // eleventh, index 10. A row with fewer words gives an empty string instead of an index
        // past the end, and the reference keeps that temporary alive.
        const std::string& v = w.size() >= 11 ? w[strain ? 10 : 9] : std::string();
        double y = 0.0;
        if (!LTCX_Number_Words::Read_Real(v, y) || !LTCX_Narrow::Fits<float>(y))
            return Seq_Bad_Line(s, file, number, strain ? "no Max-strain" : "no App-size");
        st.Y_Of(p)[std::size_t(k - 1)] = float(y);
        st.sigY[std::size_t(p - 1)][std::size_t(k - 1)] = 0.0f;
        // No X value is taken from this file: the points stand at 1, 2, 3 and so on in the order
        // of the data files.
        st.X_Of(p)[std::size_t(k - 1)] = float(k);
    }
    in.close();
    const int c = st.current_reflection;
    // The label is looked up only if the index lies within H_ref; otherwise the curve gets an
    // empty name.
    const std::string name = c >= 1 && std::size_t(c) <= st.H_ref.size() ? st.H_ref[std::size_t(c - 1)].hkl_label : "";
    Finish_Curve(s, p, name, st.seq_mic_loaded);
    // The reflection titles the plot for the first curve; a further curve clears the title, since
    // it would describe just one of them.
    st.main_title = p == 1 ? Trim(name) : std::string();
    st.y_legend = strain ? "strain (%% x10000)" : "size (\u00c5)";
}

}  // namespace Spectrel
