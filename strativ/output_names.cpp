// Output names (plain, or the first free numbered variant), the banner and
// the length of a text's first word.
#include <filesystem>
#include <ostream>

#include "math/files.hpp"
#include "math/string_utilities.hpp"
#include "strativ/strativ_job.hpp"

namespace Strativ {

// Gives the index just after the last separator, of either kind on any platform: "runs\a/job.stvx"
// gives 7. A path that ends in a separator gives its own length, which is still a valid start for
// substr.
std::size_t File_Name_Start(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? 0 : sep + 1;
}

namespace {

// Cuts blanks at the end only; tabs and leading blanks stay. The result is a view into the
// caller's text and lives no longer than it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// Returns false only when all 999 numbered names are taken, and then leaves name as it was. An
// unset replace counts as false, so existing files are kept by default.
bool GET_OUT_FILENAME(std::string_view base, std::string& name, std::string_view extension,
                      std::optional<bool> replace, std::string* message) {
    base = Trim(base);
    extension = Trim(extension);
    // The stem ends at the last point of the file name (a point in a folder
    // name is no extension).
    const std::size_t start = File_Name_Start(base);
    const std::size_t point = base.substr(start).find_last_of('.');
    // The point was found within the file name, so start is added back: for "run.v2/job.stvx"
    // start is 7 and point 3, and the stem is "run.v2/job".
    const std::string stem(point == std::string_view::npos ? base : base.substr(0, start + point));
    if (replace.value_or(false)) {
        name = stem + std::string(extension);
        return true;
    }
    // The first gap wins: with job_1 and job_3 present the result is job_2.
    for (int n = 1; n <= 999; ++n) {
        std::string candidate = stem + "_" + std::to_string(n) + std::string(extension);
        std::error_code ec;
        if (!std::filesystem::exists(LTCX_Files::To_Path(candidate), ec)) {
            name = std::move(candidate);
            return true;
        }
    }
    if (message)
        *message = "ERROR: the output names " + stem + "_1" + std::string(extension) + " to " + stem +
                   "_999" + std::string(extension) + " are all taken";
    return false;
}

// The extension put after the job code is what GET_OUT_FILENAME takes off again when it forms the
// stem.
std::string Output_Base(const Strativ_Job& job) {
    return job.job_code + LTCX_String_Utilities::File_Extension(job.input_file);
}

void WRITE_BANNER(std::ostream& out) {
    const std::string rule = " ______________________________________________________";
    const std::string blank(55, ' ');
    out << rule << '\n'
        << blank << '\n'
        << "                            " << '\n'
        << rule << '\n'
        << rule << '\n'
        << blank << '\n'
        << "                 " << '\n'
        << "                    " << '\n'
        << blank << '\n'
        << "        STRATIV: diffraction by faulted layer stackings" << '\n'
        << blank << '\n'
        << "   The recursive stacking calculation follows the older" << '\n'
        << "   layer-stacking program of its original authors and" << '\n'
        << "   their institutes; this program, its input file, its" << '\n'
        << "   refinement and its outputs are by the developers of" << '\n'
        << "   the Korvel suite." << '\n'
        << blank << '\n'
        << "                                " << '\n'
        << rule << '\n'
        << '\n'
        << '\n';
}

// Only a blank ends the word: "LAYER 2" gives 5, a leading blank gives 0, and a text without
// blanks its full length.
int WORD_LENGTH(std::string_view text) {
    const std::size_t blank = text.find(' ');
    return int(blank == std::string_view::npos ? text.size() : blank);
}

}  // namespace Strativ
