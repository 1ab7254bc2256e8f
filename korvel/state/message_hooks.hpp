// Where the run's messages, boxes, replies and live-plot calls go.
//
// The message routines (messages.hpp) compose every line the same way in all
// builds; a build differs only in where a line, a box or a prompt's reply
// goes. Every run starts with Console_Hooks (console_hooks.hpp), tests
// install Recording_Hooks, and the GUI shell will install its own.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel {

struct Job_State;

class Message_Hooks {
public:
    virtual ~Message_Hooks() = default;
    // A message of WRITE_MESSAGE for the console: `text` as the caller gave
    // it, `line` as a text channel receives it (" => " rule). The GUI pane
    // shows its own form of `text`; a console writes `line`.
    virtual void Message(std::string_view text, std::string_view line) = 0;
    // A line composed in full (WRITE_MESSAGE_VALUES, CONSOLE_LINE).
    virtual void Line(std::string_view line) = 0;
    // The stop-or-warning box (the console shows it as a message line).
    virtual void Stop_Warning(Job_State& job, std::string_view text) = 0;
    // The error box with its title (the console shows a message line).
    virtual void Error_Box(Job_State& job, std::string_view text, std::string_view title) = 0;
    // The reply to the prompt just written; false at the end of the input.
    virtual bool Read_Reply(std::string& reply) = 0;
    // Live plot after a cycle and the stop-file poll; nothing in the console.
    // A finish request sets `cycle` beyond the job's last cycle.
    virtual void Plot_Cycle(Job_State& job, int cycle) { (void)job, (void)cycle; }
    virtual void Check_Stop_Request(Job_State& job, int& cycle) { (void)job, (void)cycle; }
};

// Keeps everything for tests to inspect; replies come from a queue (blank
// when it is empty, as in the GUI build).
class Recording_Hooks : public Message_Hooks {
public:
    std::vector<std::string> lines;          // console lines in the text-channel form
    std::vector<std::string> messages;       // texts given to WRITE_MESSAGE
    std::vector<std::string> stop_boxes, error_boxes, error_titles;
    std::deque<std::string> replies;
    std::vector<int> plot_cycles, stop_polls;

    void Message(std::string_view text, std::string_view line) override {
        messages.emplace_back(text);
        lines.emplace_back(line);
    }
    void Line(std::string_view line) override { lines.emplace_back(line); }
    void Stop_Warning(Job_State&, std::string_view text) override { stop_boxes.emplace_back(text); }
    void Error_Box(Job_State&, std::string_view text, std::string_view title) override {
        error_boxes.emplace_back(text);
        error_titles.emplace_back(title);
    }
    bool Read_Reply(std::string& reply) override {
        if (replies.empty()) {
            reply.clear();
        } else {
            reply = replies.front();
            replies.pop_front();
        }
        return true;
    }
    void Plot_Cycle(Job_State&, int cycle) override { plot_cycles.push_back(cycle); }
    void Check_Stop_Request(Job_State&, int& cycle) override { stop_polls.push_back(cycle); }
};

}  // namespace Korvel
