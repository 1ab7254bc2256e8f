/*
 * Keeps, for one control-file reading, a map from an item and its two indices to a line number,
 * plus a list of data files read. The lookups turn these into " => " message fragments that are
 * empty when nothing was noted, so callers can append or skip them without a test of their own.
 */
#include "state/kvc_places.hpp"

#include "state/job_state.hpp"
#include "state/messages.hpp"

namespace Korvel {

void Kvc_Places::Start(std::string file) {
    file_ = std::move(file);
    lines_.clear();
    data_files_.clear();
}

void Kvc_Places::Note(Kvc_Item item, int line, int i, int j) {
    // A line of 0 or less is not stored, so 0 from Line can only mean "none noted"; noting the
    // same key again replaces its line.
    if (line > 0) lines_[{int(item), i, j}] = line;
}

int Kvc_Places::Line(Kvc_Item item, int i, int j) const {
    const auto it = lines_.find({int(item), i, j});
    return it == lines_.end() ? 0 : it->second;
}

std::string Kvc_Places::Place(Kvc_Item item, int i, int j, std::string_view what) const {
    if (file_.empty()) return {};
    std::string text = File_Place();
    if (const int line = Line(item, i, j); line > 0) text += ", line " + std::to_string(line);
    if (!what.empty()) text += " (" + std::string(what) + ")";
    return text;
}

std::string Kvc_Places::File_Place() const { return file_.empty() ? std::string() : " => Control file: " + file_; }

void Kvc_Places::Note_Data_File(const std::string& name) {
    if (name.empty()) return;
    for (const std::string& f : data_files_)
        if (f == name) return;
    data_files_.push_back(name);
}

void Kvc_Places::Note_Data_Detail(const std::string& name, const std::string& detail) {
    for (std::string& f : data_files_)
        if (f == name) f += " (" + detail + ")";
}

std::string Kvc_Places::Data_Files_Place() const {
    if (data_files_.empty()) return {};
    std::string text = data_files_.size() == 1 ? " => Data file: " : " => Data files: ";
    for (std::size_t k = 0; k < data_files_.size(); ++k) text += (k > 0 ? ", " : "") + data_files_[k];
    return text;
}

void WRITE_KVC_PLACE(Job_State& job, Kvc_Item item, int i, int j, std::string_view what) {
    // The place already starts with " =>", so WRITE_MESSAGE adds no second arrow.
    if (const std::string place = job.kvc_places.Place(item, i, j, what); !place.empty()) WRITE_MESSAGE(job, place);
}

}  // namespace Korvel
