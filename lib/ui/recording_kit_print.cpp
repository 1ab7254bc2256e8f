// The recording kit's print jobs: the dialog answered from the script, the
// page an off-screen image whose drawing record is kept when it is sent.
#include "math/error_state.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

// A nonzero print_image_ marks an open job. A second start, a script without answers, an answer of
// no and a failed image all record "cancelled"; only the missing answer sets script_ran_out.
Kit::Print_Job Recording_Kit::Start_Print(std::string_view title) {
    Print_Job job;
    if (print_image_ != 0) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Start_Print: a print job is already open");
    } else if (print_answers.empty()) {
        script_ran_out = true;
    } else {
        const bool print = print_answers.front();
        print_answers.pop_front();
        if (print) {
            print_image_ = Create_Image(print_page);
            job.started = print_image_ != 0;
        }
    }
    Record("Start_Print(" + Record_Text(title) + ") -> " +
           (job.started ? std::to_string(print_page.width) + "x" + std::to_string(print_page.height) : "cancelled"));
    if (job.started) {
        job.page = print_page;
        Select_Image(print_image_);
        // Taken after the start line and the selection of the image, so neither belongs to the
        // page. It is an index because calls may move in memory as it grows.
        print_from_ = calls.size();
    }
    return job;
}

bool Recording_Kit::End_Print() {
    if (print_image_ == 0) {
        Set_Error(ERR_UI, ERR_UI_Mess, "End_Print: no print job was started");
        Record("End_Print() -> false");
        return false;
    }
    printed_pages.emplace_back(calls.begin() + std::ptrdiff_t(print_from_), calls.end());
    Destroy_Image(print_image_);
    print_image_ = 0;
    Select_Window(Main_Window);
    Record("End_Print() -> true");
    return true;
}

}  // namespace LTCX_UI
