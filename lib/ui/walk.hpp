// A window program walked as a user finds his way through it, on the
// recording kit, for the tests that look at all of a program at once: its
// menus walked, and every form, dialog and window they open (and the forms
// the buttons of those open, a few levels down) met; then each number field
// of every form and dialog given a text and taken by its OK, and every
// window closed by its close box. The program is started afresh for each
// road (its run given by the test), so what one road does never changes
// what the next finds.
//
// A number field is one the program fills with a number (Form_Put_Real,
// Form_Put_Integer, a grid's number cell, Dialog_Put_Real, or a text that
// reads as one number) or reads as one. What a field holds after its OK is
// judged against Python's float() of the text typed (int() for a field of
// whole numbers): a text that it refuses must be refused in a box naming
// the field; one that it reads must be refused so, or taken as that number,
// which the form shows when it is opened again. A blank may also be taken
// as none given (the form shows it blank again), or as the default that the
// field's name states ("[default= 0.05]").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {

// One step of a road: a command of the main menu, or a push button of a
// form (or dialog) that is shown.
struct Walk_Step {
    enum class Kind { Menu, Press };
    Kind kind = Kind::Menu;
    int form = 0;  // Press: the form or dialog
    int id = 0;    // the command or the button
    bool dialog = false;
    bool operator==(const Walk_Step&) const = default;
};
using Walk_Road = std::vector<Walk_Step>;

struct Walked_Program {
    std::string name;
    // Starts the program on the kit in a fresh state and runs it until it
    // ends; the walk ends it earlier by throwing from a wait, so the run
    // holds what it must free in objects that free themselves.
    std::function<void(Recording_Kit&)> run;
    // Menu items (popups or commands, by their text as the menu gives it,
    // '&' marks and all) not walked.
    std::vector<std::string> left_out;
    // Steps a road may take: a command and the buttons below it.
    int depth = 3;
    // The steps every road begins with (a job opened), and the files the
    // program's file selectors are answered with, in turn, on every road
    // (then cancelled).
    Walk_Road start;
    std::vector<std::string> chosen_files;
    // What the user types into the forms once the start is taken, as the
    // program's example session does (numbers in fields it leaves blank).
    std::vector<Recording_Kit::Form_Edit> typed_first;
    // The texts typed into each number field (all of them: none).
    std::vector<std::string> texts;
};

struct Walk_Report {
    // The menus walked: the main window's as the program started, then
    // those that took its place on the way.
    std::vector<Menu> menus;
    // What was met, each once, with the road that first reached it.
    struct Met {
        Walk_Road road;
        bool dialog = false;
        Form_Template form;  // a dialog's table as a form's
        std::vector<Form_Template> pages;
        Dialog_Template dialog_table;
        int filled = 0;  // its number fields that held numbers on that road
        bool beside = false;  // a form of the main window, or beside it, left shown
    };
    std::vector<Met> forms;
    struct Window_Met {
        Walk_Road road;
        std::string title;
    };
    std::vector<Window_Met> windows;
    int number_fields = 0, trials = 0, closes = 0;
    // Trials whose OK was refused for another field or reason, so that
    // what became of the field typed in could not be seen: each with the
    // box that said so.
    std::vector<std::string> unjudged;
    // Each fault on a line of its own: the program, the road, the field or
    // window, what was typed and what came of it.
    std::vector<std::string> faults;
};

// The menus and buttons walked and everything met (no field typed in).
Walk_Report Walk_Menus(const Walked_Program& p);
// Walk_Menus, then every number field of every form and dialog met given
// each text, and every window met closed by its close box.
Walk_Report Walk_Number_Fields_And_Windows(const Walked_Program& p);
// A close of the main window with an edit not saved: the program started
// (its start taken), `edit` typed into a field of its form, then its close
// box given (or `exit_command` of its menu), every box then answered as Esc
// answers it (its Cancel, else its No). The program must stay, the edit in
// its field, once a question came.
struct Close_With_Edit_Report {
    bool asked = false;    // a question came
    std::string question;  // the first one
    bool ended = false;    // the program ended
    std::string fault;     // empty when it held
};
Close_With_Edit_Report Walk_Close_With_Edit(const Walked_Program& p, const Recording_Kit::Form_Edit& edit,
                                            int exit_command = 0);
// The texts the number fields are given by default: a decimal comma, a
// word, nothing, a blank inside, a plus, a blank after, an exponent.
const std::vector<std::string>& Walk_Texts();
// What a road is, as the user takes it: "Tools > Unit cell volume, [Phases] Add".
std::string Road_Text(const Walk_Report& r, const Walk_Road& road);

}  // namespace LTCX_UI
