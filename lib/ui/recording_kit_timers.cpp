// The recording kit's timers and arrows: timers are only remembered (the
// script sends their ticks), arrows are one line of the record.
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

void Recording_Kit::Start_Timer(int id, int interval_ms) {
    const bool restart = timers_.count(id) != 0;
    Record("Start_Timer(" + std::to_string(id) + ", " + std::to_string(interval_ms) + ")" +
           (restart ? " restarted" : ""));
    timers_[id] = interval_ms;
}

void Recording_Kit::Stop_Timer(int id) {
    Record("Stop_Timer(" + std::to_string(id) + ")");
    timers_.erase(id);
}

int Recording_Kit::Timer_Interval(int id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second;
}

void Recording_Kit::Plot_Arrow(double x1, double y1, double x2, double y2, double head) {
    Record("Plot_Arrow(" + Record_Number(x1) + ", " + Record_Number(y1) + ", " + Record_Number(x2) + ", " +
           Record_Number(y2) + ", " + Record_Number(head) + ")");
}

}  // namespace LTCX_UI
