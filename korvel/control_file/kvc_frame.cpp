/*
 * Takes the control file line by line, checks each data line against a model of its fields, puts
 * the numbers and words straight into the records, and records failures with the file name and
 * line number. Raw is the one source of lines; Raw_Data and Data filter what it gives, and
 * Place_Items builds on Data. The line count, error code and report all live in the shared
 * FindFMT_State, so whatever takes, returns or refuses a line has to keep that count right. The
 * last functions fill a job's table of section readers and writers with defaults.
 */
#include "control_file/kvc_frame.hpp"

#include "control_file/closing_blocks.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/pending.hpp"
#include "math/string_utilities.hpp"

namespace Korvel {

using LTCX_String_Utilities::FindFMT_State;
using LTCX_String_Utilities::FindFMT_Report_Length;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// In place: the data lines are adjusted without a new string each.
void Left_Adjust(std::string& line) {
    const std::size_t lead = line.find_first_not_of(' ');
    line.erase(0, lead == std::string::npos ? line.size() : lead);
}

// Expects a line already left-adjusted, since only its first character is tested. The length test
// comes first, so an empty line is never indexed.
bool Is_Skipped_Data(const std::string& line) {
    return LTCX_Text::Len_Trim(line) == 0 || line[0] == '!' || line[0] == '#';
}

}  // namespace

bool Kvc_Lines::Raw(std::string& line) {
    // Lines given back come before the stream. Returning here skips the echo and the Bragg R list,
    // which took the line when it was first read; only the count is raised again.
    if (!back_.empty()) {
        line = std::move(back_.front());
        back_.pop_front();
        ++FindFMT_State.line_count;
        return true;
    }
    if (!LTCX_Lines::Get_Line(in_, line)) {
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested here, before any caller filters the line, because Raw_Data and Data drop the '!'
    // lines without handing them on.
    if (line.find("==> Current R_Bragg for Pattern#") != std::string::npos) bragg_r_lines_.push_back(line);
    ++FindFMT_State.line_count;
    if (echo_ && *echo_) *echo_ << Trimmed(line) << '\n';
    return true;
}

// Unlike Data, this returns blank lines and '#' lines, so a caller can meet an empty string with a
// true result.
bool Kvc_Lines::Raw_Data(std::string& line) {
    while (Raw(line)) {
        Left_Adjust(line);
        if (line.empty() || line[0] != '!') return true;
    }
    return false;
}

void Kvc_Lines::Give_Back(std::string line) {
    back_.push_front(std::move(line));
    --FindFMT_State.line_count;
}

bool Kvc_Lines::Data(std::string_view model, std::string& line, std::string& format) {
    for (;;) {
        if (!Raw(line)) {
            FindFMT_State.code = 0;
            // The code is -1 here and 100 in Fail, which lets a caller tell the end of the file
            // from a damaged line.
            return Fail_Code(-1, {" => Non FATAL End of file !,  logical unit: " + LTCX_Format::Fmt_I(1, 4)});
        }
        Left_Adjust(line);
        if (!Is_Skipped_Data(line)) break;
    }
    // FindFMT counts the line it checks itself.
    --FindFMT_State.line_count;
    if (LTCX_String_Utilities::FindFMT(nullptr, line, model, format) != 0) {
        // The checker has already left its code and report, so only the place is added; Fail_Code
        // would start the report afresh.
        Add_Place_Line();
        return false;
    }
    return true;
}

namespace {

// The places of a line read with its format, as Read_Formatted reads a
// list of items: the fields of the record the line checker just accepted
// taken as they stand (or, for a flat format, at their columns) up to the
// first that is not plain, the rest by the general reader.
template <bool Words>
bool Read_Places(std::string_view record, std::string_view format, std::string& error, const Kvc_Line_Places& places) {
    const std::span<const Kvc_Value_Place> items = places.All();
    using namespace LTCX_Format;
    const Checked_Record& c = Last_Checked_Record();
    // The checker's fields are used only if they belong to this very record and format; otherwise
    // the format is looked up and the fields are found from it.
    const bool checked = c.valid && (!c.format_built || c.format.flat) && Detail::Same_Text(format, c.format_text) &&
                         Detail::Same_Text(record, c.record);
    const Read_Format* f = checked && c.format_built ? &c.format : nullptr;
    if (!checked && !(f = Cached_Format(format, error))) return false;
    std::size_t taken = 0;
    // The loop below has no increment of its own: the functions called here are handed `taken` and
    // have to advance it when they succeed. A false result leaves it at the first place for the
    // general reader.
    const auto take = [&](const Kvc_Value_Place& v) {
        // Only a line with a word asks for one (the lines of numbers alone
        // are read for every line of a pattern's points).
        if constexpr (Words)
            if (!v.real && !v.integer) {
                std::string& text = *places.word_at[taken];
                return checked ? taken < c.fields.size() && Detail::Take_Checked_Field(c, record, taken, text)
                               : f->flat && Detail::Take_Flat_Field(*f, record, taken, text);
            }
        if (checked)
            return taken < c.fields.size() &&
                   (v.real ? Detail::Take_Checked_Field(c, record, taken, *v.real)
                           : Detail::Take_Checked_Field(c, record, taken, *v.integer));
        return f->flat && (v.real ? Detail::Take_Flat_Field(*f, record, taken, *v.real)
                                  : Detail::Take_Flat_Field(*f, record, taken, *v.integer));
    };
    while (taken < items.size() && take(items[taken])) {}
    if (taken == items.size()) return true;
    // `f` is still null when the checked record came without a built format. The lookup is left
    // until a field needs the general reader, so a plain line never pays for it.
    if (!f && !(f = Cached_Format(format, error))) return false;
    Formatted_Reader r(record, *f, checked ? c.fields.data() : nullptr);
    // Places already filled are passed over. With five places and two taken, the reader starts at
    // the third field and fills places 2 to 4.
    if (taken > 0) r.Skip_Fields(taken);
    for (std::size_t k = taken; k < items.size(); ++k)
        if (!(Words && !items[k].real && !items[k].integer ? r.Read(*places.word_at[k])
              : items[k].real                              ? r.Read(*items[k].real)
                                                           : r.Read(*items[k].integer))) {
            error = r.Error();
            return false;
        }
    return true;
}

}  // namespace

bool Kvc_Lines::Place_Items(const Kvc_Line_Places& places) {
    if (places.flag_at) [[unlikely]] {
        // The flag's integer read where it stands, then the flag set from it.
        Kvc_Line_Places read = places;
        int value = 0;
        // The copy points at the same records as the original, except that the flag's slot now
        // leads to the local integer. Clearing `flag_at` keeps the inner call from entering this
        // branch again. The flag itself changes only if the whole line was read and within its
        // bounds.
        read.at[read.flag_slot] = {.integer = &value};
        read.flag_at = nullptr;
        if (!Place_Items(read)) return false;
        *places.flag_at = value != 0;
        return true;
    }
    const std::span<const Kvc_Value_Place> items = places.All();
    if (!Data(places.Model(), line_, format_)) return false;
    std::string error;
    bool read = false;
    if (!places.words) [[likely]]
        read = Read_Places<false>(line_, format_, error, places);
    else
        read = Read_Places<true>(line_, format_, error, places);
    if (!read) return Fail({" => Unreadable line: " + error});
    // The bounds at once, in one pass over the line; the message is made
    // only for a line that has a value beyond one.
    bool within = true;
    // Written as "not above the bound" so that a NaN, for which the comparison is false, is
    // refused along with the infinities. The values are already in the records by now, so after a
    // false return they may hold the refused number.
    for (const Kvc_Value_Place& v : items)
        if (v.real && v.bound != Kvc_Bound::Any)
            within &= std::fabs(*v.real) <= (v.bound == Kvc_Bound::Counts ? Max_Count_Value : Max_Kvc_Value);
    return within || Beyond_Bounds(items);
}

bool Kvc_Lines::Beyond_Bounds(std::span<const Kvc_Value_Place> items) {
    for (const Kvc_Value_Place& v : items)
        if (v.real && v.bound == Kvc_Bound::Quantity && !In_Range(*v.real)) return false;
    for (const Kvc_Value_Place& v : items)
        if (v.real && v.bound == Kvc_Bound::Counts && !In_Count_Range(*v.real)) return false;
    return true;
}

bool Kvc_Lines::Fail_Code(int code, std::initializer_list<std::string> lines) {
    auto& st = FindFMT_State;
    st.code = code;
    // Starts a new report, discarding an earlier one. Messages beyond the report's capacity are
    // dropped, and so is the place line when no slot is left.
    st.report_count = 0;
    for (const std::string& text : lines)
        if (st.report_count < int(st.report.size()))
            st.report[std::size_t(st.report_count++)] = LTCX_Text::Padded_Text(text, FindFMT_Report_Length);
    Add_Place_Line();
    return false;
}

bool Kvc_Lines::Fail_At(int line, std::initializer_list<std::string> lines) {
    auto& st = FindFMT_State;
    const int now = st.line_count;
    // Add_Place_Line takes its number from the shared count, so the count is lent the earlier line
    // and then restored; without that, later lines would be misnumbered.
    st.line_count = line;
    Fail_Code(100, lines);
    st.line_count = now;
    return false;
}

// Keeps the code and messages already recorded, unlike Fail_At, which replaces them.
void Kvc_Lines::Place_At(int line) {
    auto& st = FindFMT_State;
    const int now = st.line_count;
    st.line_count = line;
    Add_Place_Line();
    st.line_count = now;
}

bool Kvc_Lines::Fail_Field(int code, std::string_view line, int position) {
    // Set before the call below, which is passed only the line and position and not the code.
    FindFMT_State.code = code;
    LTCX_String_Utilities::FindFMT_Err(line, position);
    Add_Place_Line();
    return false;
}

void Kvc_Lines::Add_Place_Line() {
    auto& st = FindFMT_State;
    if (st.report_count >= int(st.report.size())) return;
    st.report[std::size_t(st.report_count++)] = LTCX_Text::Padded_Text(
        " => Control file: " + file_ + ", line " + std::to_string(st.line_count) +
            (expected_.empty() ? std::string() : ", where the reader expected " + expected_),
        FindFMT_Report_Length);
}

void Split_Data_Name(std::string_view text, std::string& name, std::string& ext) {
    // The extension whole, as the command line takes it: one cut short
    // would name another file.
    const std::string_view t = Trimmed(text);
    name = LTCX_String_Utilities::Without_Extension(t);
    ext = LTCX_String_Utilities::File_Extension(t);
}

// ---- the default section table -----------------------------------------------------

Kvc_Sections Default_Kvc_Sections() {
    Kvc_Sections s;
    s.READ_KVC_SOFT_CONSTRAINTS = READ_KVC_SOFT_CONSTRAINTS;
    s.READ_KVC_CLOSING = READ_KVC_CLOSING;
    s.WRITE_KVC_CLOSING = WRITE_KVC_CLOSING;
    Install_Phase_Sections(s);
    return s;
}

const Kvc_Sections& Kvc_Sections_Of(Job_State& job) {
    Kvc_Sections& s = job.kvc_sections;
    // The test and the fills below name the same seven slots; a new section needs adding to both,
    // or an empty slot goes unnoticed. Once all are bound, later calls build no default table.
    if (!s.READ_KVC_PHASE || !s.READ_KVC_ATOMS || !s.READ_KVC_PROFILE || !s.READ_KVC_SOFT_CONSTRAINTS ||
        !s.READ_KVC_CLOSING || !s.WRITE_KVC_PHASE || !s.WRITE_KVC_CLOSING) {
        const Kvc_Sections d = Default_Kvc_Sections();
        const auto fill = [](auto& slot, const auto& with) {
            // A slot the caller has bound is kept, so a job can replace one section and take the
            // defaults for the rest.
            if (!slot) slot = with;
        };
        fill(s.READ_KVC_PHASE, d.READ_KVC_PHASE), fill(s.READ_KVC_ATOMS, d.READ_KVC_ATOMS);
        fill(s.READ_KVC_PROFILE, d.READ_KVC_PROFILE), fill(s.READ_KVC_SOFT_CONSTRAINTS, d.READ_KVC_SOFT_CONSTRAINTS);
        fill(s.READ_KVC_CLOSING, d.READ_KVC_CLOSING), fill(s.WRITE_KVC_PHASE, d.WRITE_KVC_PHASE);
        fill(s.WRITE_KVC_CLOSING, d.WRITE_KVC_CLOSING);
    }
    return s;
}

}  // namespace Korvel
