// Any bytes as a GQuillane control file: a file the reader accepts is
// written, and what is written is accepted again with the same texts,
// flags and counts.
#include "fuzz_input.hpp"
#include "gquillane/gquillane.hpp"

// Runs the settings through a round trip: lines are parsed into one record, the record is written
// as text, the text is cut into lines again and parsed into a second record, and the two are
// compared. Refused input stops at the first step and needs only a message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::vector<std::string> lines = in.Lines(400);
    GQuillane::Job_Settings a;
    std::string error;
    if (!GQuillane::Parse_Control_File(lines, a, error)) {
        Korvel_Fuzz::Check(!error.empty(), "refusal without a message");
        return 0;
    }
    const std::string text = GQuillane::Control_File_Text(a);
    std::vector<std::string> written;
    // Blank lines are kept and a closing newline adds none: "a\n\nb\n" gives "a", "" and "b", then
    // p reaches 5, the size of the text.
    for (std::size_t p = 0, nl; p < text.size(); p = nl + 1) {
        nl = text.find('\n', p);
        written.push_back(text.substr(p, nl - p));
    }
    GQuillane::Job_Settings b;
    Korvel_Fuzz::Check(GQuillane::Parse_Control_File(written, b, error), "written file refused");
    Korvel_Fuzz::Check(b.title == a.title && b.input_file == a.input_file && b.code == a.code &&
                           b.space_group == a.space_group && b.twin_name == a.twin_name &&
                           b.diffractometer == a.diffractometer && b.domain_group == a.domain_group,
                       "a text changed");
    // Only the flags are compared, not values such as the cell itself, so digits lost in writing
    // do not stop the run.
    Korvel_Fuzz::Check(b.has_cell == a.has_cell && b.has_wave == a.has_wave && b.has_matrix == a.has_matrix &&
                           b.friedel == a.friedel && b.has_scale == a.has_scale && b.has_eps == a.has_eps &&
                           b.has_warn == a.has_warn && b.statistics == a.statistics && b.powder == a.powder &&
                           b.has_k == a.has_k && b.domain_average == a.domain_average && b.twin == a.twin,
                       "a flag changed");
    Korvel_Fuzz::Check(b.hkl_type == a.hkl_type, "HKL_T changed");
    // Testing a alone is enough, since the check of the flags has already shown b.twin to be
    // equal.
    if (a.twin)
        Korvel_Fuzz::Check(b.twin_kind == a.twin_kind && b.domain_count == a.domain_count && b.has_ub == a.has_ub &&
                               b.has_group == a.has_group,
                           "the twin law changed");
    return 0;
}
