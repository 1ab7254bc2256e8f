// The live plot of the GUI build: one pattern (the control file's pattern
// to plot) drawn after every cycle into an off-screen image that is copied
// to the plot window in one step: observations, calculation, difference,
// reflection marks, excluded regions masked, axes and a caption.
#pragma once

#include <string>
#include <vector>

#include "ui/ui.hpp"

namespace Korvel {

struct Job_State;

struct Plot_State {
    LTCX_UI::Window_Id PLOT_WINDOW = LTCX_UI::No_Window;
    double PLOT_XMIN = 0, PLOT_XMAX = 1, PLOT_YMIN = 0, PLOT_YMAX = 1;
    double PLOT_YSTEP = 0.08;  // 0.08 (PLOT_YMAX - PLOT_YMIN): the bands below the data
    bool PLOT_READY = false;   // set up once
    bool PLOT_REDO = false;    // a run ended: the next run sets the plot up again
    LTCX_UI::Image_Id PLOT_BITMAP = 0;
    std::string PLOT_CAPTION;
    int counter = 0;  // the cycle (or evaluation) number of the last drawing

    // Work buffers kept between drawings, so a cycle's drawing allocates
    // nothing once the first has sized them.
    std::vector<float> calc, diff;
    std::vector<LTCX_UI::Segment> marks;
};

// The pattern shown (the control file's pattern to plot, within the job).
int Plotted_Pattern(const Job_State& job);

// The limits of the plotted pattern. A range that holds no point (or whose
// points all lie in excluded regions) falls back to the whole pattern.
void PLOT_RANGE(const Job_State& job, Plot_State& plot);
// Graphics area and units 0 to 1, cleared, plot area 0.15 to 0.85, user
// units from the limits (three steps below the data, one above).
void PLOT_SETUP(LTCX_UI::Kit& kit, const Plot_State& plot);
// Draws the plotted pattern into a new image of the window's size and
// copies it to the window. `redraw` (the mouse's redraws) draws the
// calculation as it stands, without the background added.
void PLOT_PATTERN(LTCX_UI::Kit& kit, const Job_State& job, Plot_State& plot, bool redraw = false);
// After a cycle: the set-up when needed (first call, or after a run), then
// the drawing when n >= 1.
void PLOT_CYCLE(LTCX_UI::Kit& kit, const Job_State& job, Plot_State& plot, int n);

// The parts of a drawing, for the drawing and its tests: the reflection
// marks (vertical segments in plot units, all phases in order), and the
// caption of cycle `counter`.
void Reflection_Marks(const Job_State& job, const Plot_State& plot, std::vector<LTCX_UI::Segment>& marks);
std::string Plot_Caption(const Job_State& job, int counter);

}  // namespace Korvel
