// The format lists asked before a pattern file is opened, and the
// INSTRM=11 data kind.
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

// Lets the user pick a file format from a list of radio buttons and leaves the choice in the
// session state. Each list is built at its first use and kept, then shown; the radio found set is
// matched to its format entry, whose number, label and filter are copied to the state. Table and
// format vector are tied only by position, so both must list the formats in the same order. The
// question about the INSTRM=11 data kind uses a table of its own, made anew at each call.
Dialog_Item Item(Item_Kind kind, int id, std::string label, int value, int x, int y, int width, int height) {
    Dialog_Item i;
    i.kind = kind, i.id = id, i.label = std::move(label), i.value = value;
    i.x = x, i.y = y, i.width = width, i.height = height;
    return i;
}

// Filled by position in the calls below, so the order of the fields matters: swapping two of the
// four integers at the end would still compile.
struct List_Layout {
    const char* routine;
    int form;
    const char* heading;
    const char* title;
    int group_width, radio_width, ok_y, width;  // ok_y 0: buttons placed by the kit
};

// Builds the list at its first call; the radio of `last` is set then.
Dialog_Table& Format_List(Session& s, const List_Layout& l, const std::vector<Format_Entry>& formats, int last) {
    Dialog_Table& d = Dialog_Of(s, l.routine);
    // From the second call on, the kept table is returned as it stands, so `last` and the format
    // labels count only for the first build, and the radios stay as the last OK left them.
    if (d.built) return d;
    d.form = l.form;
    d.title = std::string(6, ' ') + l.title;
    d.width = l.width;
    d.items.push_back(Item(Item_Kind::Text, 100, l.heading, 0, 10, 4, l.group_width, 8));
    // The frame grows by 11 units for each format plus a margin of 10: five formats give a height
    // of 65.
    d.items.push_back(Item(Item_Kind::Group, 101, "", 0, 5, 16, l.group_width, 11 * int(formats.size()) + 10));
    // Radio k gets the id 201 + k, which Choice uses to get back from the set radio to formats[k].
    for (std::size_t k = 0; k < formats.size(); ++k)
        d.items.push_back(Item(Item_Kind::Radio, 200 + int(k) + 1,
                               std::string(LTCX_Text::Trimmed(formats[k].label)), formats[k].number == last ? 1 : 0,
                               10, 20 + 11 * (int(k) + 1), l.radio_width, 8));
    // With ok_y 0 the buttons go below the last radio: for four formats y = 20 + 11 * 5 + 12 = 87.
    const int y = l.ok_y ? l.ok_y : 20 + 11 * (int(formats.size()) + 1) + 12;
    d.items.push_back(Item(Item_Kind::OK, 1, "OK", 0, 10, y, 40, 12));
    d.items.push_back(Item(Item_Kind::Cancel, 2, "Cancel", 0, 60, y, 40, 12));
    d.built = true;
    return d;
}

// The chosen entry (nullptr on Cancel or without a set radio).
const Format_Entry* Choice(Session& s, Dialog_Table& d, const std::vector<Format_Entry>& formats) {
    if (dialog_box(s, d) != 1) return nullptr;
    // The result points into `formats`, so that vector has to live as long as the entry is used.
    for (std::size_t k = 0; k < formats.size(); ++k)
        if (const Dialog_Item* i = d.Find(200 + int(k) + 1); i && i->value) return &formats[k];
    return nullptr;
}

void Give(Session& s, const Format_Entry& e) {
    s.st.format_number = e.number;
    s.st.format_filter[0] = std::string(LTCX_Text::Trimmed(e.label));
    s.st.format_filter[1] = e.filter;
}

// The data formats with the labels and filters the settings give (the
// fixed ones where they give none); the texts stay in the state.
std::vector<Format_Entry> Settings_Data_Formats(const Spectrel_Params& st) {
    std::vector<Format_Entry> v = Data_Formats();
    for (Format_Entry& e : v) {
        // Format numbers count from 1 and the settings from 0: format 3 uses slot 2. A number of 0
        // would wrap to a huge index, fail both bounds checks and keep its fixed texts.
        const std::size_t k = std::size_t(e.number - 1);
        if (k < st.spectrel_data_file.size() && !LTCX_Text::Trimmed(st.spectrel_data_file[k]).empty())
            e.label = st.spectrel_data_file[k].c_str();
        if (k < 16 && !st.settings.data_file_extension[k].empty()) e.filter = st.settings.data_file_extension[k].c_str();
    }
    return v;
}

}  // namespace

// Gives the table without showing it. The format vector may be a temporary, since the items hold
// their own copies of the labels.
Dialog_Table& Data_Format_Table(Session& s) {
    return Format_List(s, {"dialog_box_format", 3501, "Format of data file:", "Format of the data file", 150, 150, 218, 170},
                       Settings_Data_Formats(s.st), s.st.last_data_format);
}

void dialog_box_format(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.help_files_on) Call(s, "spectrel_ins_text", "the data files format:");
    Dialog_Table& d = Data_Format_Table(s);
    // Cleared before the dialog opens, so that 0 tells the caller of a Cancel; last_data_format
    // changes only with a real choice.
    st.format_number = 0;
    // Held in a local because the entry that Choice returns points into it.
    const std::vector<Format_Entry> formats = Settings_Data_Formats(st);
    if (const Format_Entry* e = Choice(s, d, formats)) {
        Give(s, *e);
        st.last_data_format = e->number;
    }
    if (st.help_files_on) Call(s, "close_help_text_window");
}

void dialog_box_format_raw_data(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.help_files_on) Call(s, "spectrel_ins_text", "the raw data files format:");
    Dialog_Table& d = Format_List(s, {"dialog_box_format_raw_data", 3502, "Format of raw data file:", "Format of the raw data file", 110, 130, 130, 150},
                                  Raw_Formats(), st.last_raw_data_format);
    st.format_number = 0;
    if (const Format_Entry* e = Choice(s, d, Raw_Formats())) {
        Give(s, *e);
        st.last_raw_data_format = e->number;
    }
    // Reached after OK and after Cancel alike; a return placed before it would leave the help
    // window open.
    if (st.help_files_on) Call(s, "close_help_text_window");
}

void select_rietveld_format(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Format_List(s, {"select_rietveld_format", 3503, "Format of Rietveld/profile data file:", "Format of Rietveld data file", 140, 140, 0, 160},
                                  Profile_Formats(), st.last_rietveld_format);
    st.format_number = 0;
    st.dialog_ok = false;
    if (const Format_Entry* e = Choice(s, d, Profile_Formats())) {
        Give(s, *e);
        st.last_rietveld_format = e->number;
        // The index is the format number less 100, so 103 sets flag 3. The flags of other kinds
        // are left as they are.
        st.profile_kind[e->number - 100] = true;
        st.dialog_ok = true;
    }
}

// `normalised` is written only on OK; on Cancel the caller's value stays, and both the result and
// dialog_ok are false.
bool instrm11_data_type(Session& s, bool& normalised) {
    Dialog_Table d;  // built afresh each time: the first kind is proposed
    d.form = 3504;
    d.title = "INSTRM = 11 data file:";
    d.width = 150, d.height = 70;
    d.items = {Item(Item_Kind::Radio, 201, "normalised data", 1, 30, 10, 100, 8),
               Item(Item_Kind::Radio, 202, "raw un-normalised data", 0, 30, 20, 100, 8),
               Item(Item_Kind::OK, 1, "OK", 0, 30, 50, 40, 12),
               Item(Item_Kind::Cancel, 2, "Cancel", 0, 80, 50, 40, 12)};
    s.st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return false;
    normalised = d.Find(201)->value != 0;
    s.st.dialog_ok = true;
    return true;
}

}  // namespace Spectrel
