// For the tests that look at every form a window program shows: a
// recording kit on which the program's commands run with a user who
// closes each form as it opens (Esc, button 2, the kit's Cancel), keeping
// every form met with its pages, so that each can then be put on the Qt
// kit (Form_Faults_On_Screen) as the user meets it.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {

class Forms_Met_Kit : public Recording_Kit {
  public:
    struct Met {
        Form_Template form;
        std::vector<Form_Template> pages;
    };
    std::vector<Met> met;  // ---- by their first loading, each form once
    // Waits a command may take before it is taken to be stuck on a form
    // that Esc does not close (the test then fails naming the command).
    int waits_left = 200;

    bool Form_Load(const Form_Template& t, const std::vector<Form_Template>& pages = {}) override {
        if (!Recording_Kit::Form_Load(t, pages)) return false;
        if (std::none_of(met.begin(), met.end(), [&t](const Met& m) { return m.form.id == t.id; }))
            met.push_back({t, pages});
        Form_Step esc;
        esc.message = {Form_Message_Kind::Push_Button, t.id, 2, 1};
        form_steps.push_front(esc);
        return true;
    }
    Form_Message Wait_Form_Message() override {
        if (--waits_left < 0) throw std::runtime_error("a form that Esc does not close");
        return Recording_Kit::Wait_Form_Message();
    }
};

}  // namespace LTCX_UI
