// One reflection of a sequential run: its intensity (with sigma), position
// or width over the data files of a gathered _kvseq.hkl file.
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_words.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/seq/seq_curves.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

// The free-format first word of a line as an integer.
bool First_Int(const std::string& line, long& value) {
    std::istringstream words(line);
    std::string w;
    if (!(words >> w)) return false;
    char* end = nullptr;
    // The whole word has to be a number: "12" is taken, "12a" is refused because end stops at the
    // letter.
    value = std::strtol(w.c_str(), &end, 10);
    return end && *end == '\0';
}

}  // namespace

// Each index takes a field of four characters, so the part up to l is 13 characters long with the
// parenthesis; read_kvseq_hkl_file cuts the label there for its title. The vector field is left
// out when vector is 0.
std::string Hkl_Label(long h, long k, long l, long vector) {
    using LTCX_Format::Fmt_I;
    return "(" + Fmt_I(h, 4) + Fmt_I(k, 4) + Fmt_I(l, 4) + (vector != 0 ? Fmt_I(vector, 4) : "") + ")";
}

// Builds the list of reflections from the head of the file, then hands over to the dialog, which
// reads the curve of the chosen one. Open_Curve_Slot has to succeed first, and a failure while the
// list is read takes one off nb_patterns again.
void lecture_kvseq_hkl_list(Session& s, std::string_view phase_text) {
    Spectrel_Params& st = s.st;
    if (!Open_Curve_Slot(s, {&st.seq_hkl_file, &st.seq_hkl_loaded, &st.current_reflection})) return;
    const std::string file = Trim(st.seq_hkl_file);
    auto fail = [&](int line, const std::string& what) {
        --st.nb_patterns;
        Seq_Bad_Line(s, file, line, what);
    };
    std::ifstream in(LTCX_Files::To_Path(file));
    if (!in) return fail(0, "the file cannot be opened");
    std::string line;
    int number = 0;
    // Eight lines are read and the last one stays in line: it carries the reflection count.
    for (int k = 1; k <= 8; ++k)
        if (!Seq_Line(in, line, number)) return fail(number + 1, "the file ends before its reflection count");
    long count = 0;
    if (!First_Int(line, count) || count < 0) return fail(8, "no reflection count");
    if (!Seq_Line(in, line, number)) return fail(number + 1, "the file ends before its reflections");
    long nk = 0;
    bool pending = true;
    if (line.find("Number of propagation vectors:") != std::string::npos) {
        if (!Count_After_Colon(line, nk) || nk < 0) return fail(number, "no number of propagation vectors");
        for (long k = 0; k < nk; ++k)
            if (!Seq_Line(in, line, number)) return fail(number + 1, "the file ends in the propagation vectors");
        // The last line read is now a vector, so the reflection loop has to fetch a new one;
        // without this the vector would be taken for the first reflection.
        pending = false;
    }
    // The list grows with the file: no count is refused for want of room.
    st.H_ref.assign(std::size_t(count), Reflection{});
    st.Max_Refl = std::max(st.Max_Refl, int(count));
    for (long i = 0; i < count; ++i) {
        if (!pending && !Seq_Line(in, line, number)) return fail(number + 1, "the file ends in the reflection list");
        pending = false;
        long h = 0, k = 0, l = 0, n = 0;
        // Fixed columns, because wide indices such as -100 can touch their neighbours with no
        // blank between. The vector number is read only when the file announces vectors; otherwise
        // n stays 0 and the label has three indices.
        if (!Column_Int(line, 1, 4, h) || !Column_Int(line, 5, 8, k) || !Column_Int(line, 9, 12, l) ||
            (nk > 0 && !Column_Int(line, 13, 16, n)))
            return fail(number, "no h k l in columns 1-" + std::string(nk > 0 ? "16" : "12"));
        Reflection& r = st.H_ref[std::size_t(i)];
        r.h = int(h), r.k = int(k), r.l = int(l), r.k_index = int(n);
        r.hkl_label = Hkl_Label(h, k, l, n);
    }
    st.nb_reflections = int(count);
    // Closed here because the dialog leads to read_kvseq_hkl_file, which reads the same file from
    // its start with a stream of its own.
    in.close();
    hkl_list_dialog_box(s, phase_text);
    Show_Curves(s, "hkl");
}

void hkl_list_dialog_box(Session& s, std::string_view phase_text) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "hkl_list_dialog_box");
    using K = Item_Kind;
    // The layout is built on the first call and kept; the list, the buttons and the X legend are
    // filled in again at each opening.
    if (!d.built) {
        d.form = 9200, d.width = 150, d.height = 195;
        d.items = {Placed_Item(K::List, 1, "", -4, -4, 100, 80),   Placed_Item(K::Radio, 2, "Intensity", -4, 100),
                   Placed_Item(K::Radio, 3, "Position", -4, 115),   Placed_Item(K::Radio, 4, "FWHM(\u00b0)", -4, 130),
                   Placed_Item(K::Text, 5, "X legend: ", -4, 145, 150), Placed_Item(K::Edit, 6, "", 60, 145, 80, 10),
                   Placed_Item(K::OK, 7, "OK", 20, 170),            Placed_Item(K::Cancel, 8, "Cancel", 70, 170)};
        d.Find(6)->default_text.clear();
        d.built = true;
    }
    d.title = Seq_List_Title("Select reflexion to plot", phase_text).substr(0, 128);
    Dialog_Item& list = *d.Find(1);
    list.entries.clear();
    for (int i = 0; i < st.nb_reflections; ++i) list.entries.push_back(st.H_ref[std::size_t(i)].hkl_label);
    // 0 means that no reflection has been chosen yet, and the first row is then preselected.
    list.value = st.current_reflection == 0 ? 1 : st.current_reflection;
    // Each opening starts again with Intensity, whatever was plotted before.
    d.Find(2)->value = 1, d.Find(3)->value = d.Find(4)->value = 0;
    d.Find(6)->text = Trim(st.x_legend);
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // The inner max keeps the upper bound at 1 or more for an empty list; std::clamp needs bounds
    // in order.
    st.current_reflection = std::clamp(list.value, 1, std::max(1, st.nb_reflections));
    st.plotted_quantity = d.Find(3)->value ? "position" : d.Find(4)->value ? "fwhm" : "intensity";
    st.x_legend = d.Find(6)->text;
    st.dialog_ok = true;
    read_kvseq_hkl_file(s);
}

// Walks through the blocks of the data files and takes one point from each. In a block it finds
// the "Pattern#" line, reads the count and X, passes any propagation vectors, steps to the chosen
// reflection and cuts the quantity out of its columns. The curve goes into slot nb_patterns, so
// callers set that first.
void read_kvseq_hkl_file(Session& s) {
    Spectrel_Params& st = s.st;
    const int p = st.nb_patterns;
    const std::string file = Trim(st.seq_hkl_file);
    std::ifstream in;
    int number = 0;
    if (!Start_Curve(s, file, in, number, p)) return;
    const std::string quantity = Trim(st.plotted_quantity);
    long vector = 0;
    std::string line;
    for (int i = 1; i <= st.nb_data_files; ++i) {
        do {
            if (!Seq_Line(in, line, number))
                return Seq_Bad_Line(s, file, number + 1, "the file ends before data file " + std::to_string(i));
        } while (line.find("Pattern#") == std::string::npos);
        if (!Seq_Line(in, line, number)) return Seq_Bad_Line(s, file, number + 1, "no count line");
        std::istringstream words(line);
        long count = 0, unused = 0;
        double x = 0;
        // The second number of the line is read just to reach the third, which is the X value.
        if (!LTCX_Number_Words::Read_Next(words, count, unused, x)) return Seq_Bad_Line(s, file, number, "no count and X value");
        // Overwritten by each block, so the count of the last one remains and is the limit
        // plot_following_hkl steps against.
        st.nb_reflections = int(count);
        if (!Seq_Line(in, line, number)) return Seq_Bad_Line(s, file, number + 1, "no reflection lines");
        bool pending = true;
        if (line.find("Number of propagation vectors:") != std::string::npos) {
            long nk = 0;
            if (!Count_After_Colon(line, nk) || nk < 0) return Seq_Bad_Line(s, file, number, "no vector count");
            for (long k = 0; k < nk; ++k)
                if (!Seq_Line(in, line, number)) return Seq_Bad_Line(s, file, number + 1, "no vector line");
            pending = false;
        }
        // Leaves the chosen reflection in line. For reflection 3 without vectors, the first is
        // already there and two more lines are read; after a vector block three are read.
        for (int k = 1; k <= st.current_reflection; ++k) {
            if (!pending && !Seq_Line(in, line, number))
                return Seq_Bad_Line(s, file, number + 1, "fewer reflections than the one chosen");
            pending = false;
        }
        double y = 0, sig = 0;
        bool ok = true;
        // Intensity is the one quantity with a sigma, from columns 37 to 51; position and width
        // keep sig at 0.
        if (quantity == "position") ok = Column_Real(line, 52, 64, y);
        else if (quantity == "fwhm") ok = Column_Real(line, 65, 77, y);
        else ok = Column_Real(line, 22, 36, y) && Column_Real(line, 37, 51, sig);
        if (!ok || !Column_Int(line, 13, 16, vector)) return Seq_Bad_Line(s, file, number, "no value in its columns");
        // Points are stored by index, not appended, so the three arrays must already have
        // nb_data_files entries when the loop starts.
        st.Y_Of(p)[std::size_t(i - 1)] = float(y);
        st.sigY[std::size_t(p - 1)][std::size_t(i - 1)] = float(sig);
        st.X_Of(p)[std::size_t(i - 1)] = float(x);
    }
    in.close();
    const int r = st.current_reflection;
    const std::string name = r >= 1 && std::size_t(r) <= st.H_ref.size() ? st.H_ref[std::size_t(r - 1)].hkl_label : "";
    Finish_Curve(s, p, name, st.seq_hkl_loaded);
    if (p == 1) {
        const std::string t = Trim(name);
        // The first 13 characters hold the parenthesis with h, k and l, and the rest holds the
        // vector number, which is set off by k#. The length test also keeps substr(13) from
        // throwing on a shorter label.
        st.main_title = vector == 0 || t.size() < 13 ? t : t.substr(0, 13) + "  \\ k#" + Trim(t.substr(13));
    } else {
        st.main_title.clear();
    }
    st.y_legend = quantity == "position" ? "Bragg position" : quantity == "fwhm" ? "FWHM (\u00b0)" : "Intensity (arb. units)";
}

// Steps to a neighbouring reflection and redraws. At either end of the list the index is put back
// in range and nothing is read or drawn: with 12 reflections, a step of 1 from 12 gives 13 and
// returns to 12.
void plot_following_hkl(Session& s, int step) {
    Spectrel_Params& st = s.st;
    st.current_reflection += step;
    if (st.current_reflection <= 0) {
        st.current_reflection = 1;
        return;
    }
    if (st.current_reflection > st.nb_reflections) {
        st.current_reflection = st.nb_reflections;
        return;
    }
    // Set before reading, because the readers take nb_patterns as their slot: the new curve
    // replaces the first one, and further curves are no longer counted.
    st.nb_patterns = 1;
    if (st.seq_hkl_loaded) read_kvseq_hkl_file(s);
    else if (st.seq_mic_loaded) read_kvseq_mic_file(s);
    Call(s, "dessin");
}

}  // namespace Spectrel
