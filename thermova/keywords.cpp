/*
 * Matches the lines of the job file against the keyword table and reports those that do not count.
 * Lookups return the first matching line, while the final check goes over the stored lines again
 * and sends its messages to both the console and the listing. That check changes no setting, but
 * it needs the job code, the job file's lines and any restraints lines to be loaded already.
 */
#include "thermova/keywords.hpp"

#include <ostream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "messages_console/messages_console.hpp"
#include "thermova/thermova_job.hpp"

namespace Thermova {

namespace {

constexpr std::string_view Shared_Words[] = {"TITLE", "TITL",  "CELL",  "SPGR", "SPACEG", "SUBG",  "SYMM",
                                             "HALL",  "ATOM",  "LATT",  "GENR", "BOX",    "BOND",  "CONN",
                                             "POLY",  "FIX",   "FIXED", "EQUA", "KVEC",   "MATOM", "SKP",
                                             "COLOR", "GVARY", "QMAX",  "DMIN", "D_MIN"};

}  // namespace

const std::span<const std::string_view> Shared_Lcf_Words = Shared_Words;

// The pointer leads into the caller's own lines, so it lasts only while that vector is alive and
// unchanged.
const std::string* First_Line(const File_Lines_Type& lines, const Keyword_Row& row) {
    for (const std::string& l : lines.line)
        if (LTCX_Keyword_Table::Is_Line_Of(row, l)) return &l;
    return nullptr;
}

void Read_Keyword_Lines(Thermova_Job& job) {
    for (std::size_t i = 0; i < job.Lcf_Lines.line.size(); ++i)
        for (const Thermova_Keyword& k : Own_Keywords)
            if (k.read && LTCX_Keyword_Table::Is_Line_Of(k.row, job.Lcf_Lines.line[i]))
                k.read(job, job.Lcf_Lines.line[i], int(i) + 1);
}

void Name_Look_Alikes(Thermova_Job& job) {
    std::ostream& con = *LTCX_Messages_Console::Console().out;
    // With no open listing, Lst() falls back to the console and each message would appear there
    // twice.
    const auto say = [&](const std::string& text) {
        con << text << '\n';
        job.Lst() << text << '\n';
    };
    const auto place = [](const std::string& file) {
        return [path = LTCX_Files::Whole_Path(file)](std::size_t i) {
            return " (" + path + ", line " + std::to_string(i + 1) + ")";
        };
    };
    const auto name = [&](const File_Lines_Type& lines, const std::string& file) {
        for (const std::string& text : LTCX_Keyword_Table::Look_Alike_Lines(All_Keywords, lines.line, Shared_Lcf_Words,
                                                                            "Thermova", place(file)))
            say(text);
    };
    const auto where = place(job.Job_Code + ".lcf");
    name(job.Lcf_Lines, job.Job_Code + ".lcf");
    if (job.Restr_File_Given) name(job.Restr_Lines, job.Restr_File);
    // A keyword given again: the line that does not count is named.
    for (const std::string& text : LTCX_Keyword_Table::Repeated_Lines(All_Keywords, job.Lcf_Lines.line, where))
        say(text);
    // The powder profile's scheme is read up to the profile's own line.
    bool after_profile = false;
    for (std::size_t i = 0; i < job.Lcf_Lines.line.size(); ++i) {
        const std::string& line = job.Lcf_Lines.line[i];
        if (LTCX_Keyword_Table::Is_Line_Of(Keyword("PROFILE-OBS"), line)) after_profile = true;
        else if (after_profile && LTCX_Keyword_Table::Is_Line_Of(Keyword("WEIGHT"), line))
            say(" => The line \"" + std::string(LTCX_Text::Trimmed(line)) +
                "\" is passed over: a WEIGHT line counts only before the PROFILE-OBS line" + where(i));
    }
}

}  // namespace Thermova
