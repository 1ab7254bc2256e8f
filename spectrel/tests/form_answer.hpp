// The scripted user's answer to a dialog of the recording kit: the fields
// typed, then the button pressed; and a test for a message box shown.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "spectrel/tests/fixture.hpp"

namespace Spectrel::Testing {

inline LTCX_UI::Recording_Kit::Form_Step Answer(int form, std::vector<std::pair<int, std::string>> edits, int button) {
    LTCX_UI::Recording_Kit::Form_Step st;
    for (auto& [id, text] : edits) st.edits.push_back({0, id, text});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = form;
    st.message.value1 = button;
    return st;
}

inline bool Boxed(const Fixture& f, const std::string& text) {
    for (const std::string& b : f.Boxes())
        if (b.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace Spectrel::Testing
