/*
 * Reads a scenario line by line and drives a Driver with it. Each command types a text, clicks a
 * button, chooses a sample, queues a dialog answer, or prints the current state as one compact
 * JSON line. readState gathers the window texts and figure state into a StateLine, and stateJson
 * writes it with its keys in a fixed order. Blank lines and '#' lines are skipped. The first
 * unknown line ends the run with status 2, and "click Quit" ends it with status 0.
 */
#include <istream>
#include <ostream>
#include <string>

#include "core/json_text.h"
#include "tools/scenario_driver.h"

namespace cw::scenario {

StateLine readState(const WindowModel& win, const FigureState& st) {
    StateLine s;
    s.Inputpanel = win.text(Control::Inputpanel);
    s.Edit2 = win.text(Control::Edit2);
    s.SeqMemo = win.text(Control::SeqMemo);
    s.WeaveMemo = win.text(Control::WeaveMemo);
    s.Label8 = win.text(Control::Label8);
    s.Samples = win.text(Control::Samples);
    s.Label8Color = win.label8Color();
    s.CSlen = st.CSlen;
    s.MaxLabel = st.MaxLabel;
    s.DesignMaxLabel = st.DesignMaxLabel;
    s.RepeatSeen = st.RepeatSeen;
    s.TraceMode = st.TraceMode;
    s.LastInput = st.LastInput;
    return s;
}

namespace {

// Decodes \n, \r, \t and \\ in a typed text; any other backslash stays.
std::string decode(const std::string& s) {
    // Example: the typed text a\nb becomes 'a', a newline and 'b'. A trailing lone backslash fails
    // the i + 1 check and is copied unchanged.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[i + 1];
            if (n == 'n' || n == 'r' || n == 't' || n == '\\') {
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string stateJson(const StateLine& s) {
    // ordered_json keeps insertion order, so the keys always print in the order written here.
    nlohmann::ordered_json show;
    show["Inputpanel"] = s.Inputpanel;
    show["Edit2"] = s.Edit2;
    show["SeqMemo"] = s.SeqMemo;
    show["WeaveMemo"] = s.WeaveMemo;
    show["Label8"] = s.Label8;
    show["Samples"] = s.Samples;
    show["Label8Color"] = s.Label8Color;
    show["CSlen"] = s.CSlen;
    show["MaxLabel"] = s.MaxLabel;
    show["DesignMaxLabel"] = s.DesignMaxLabel;
    show["RepeatSeen"] = s.RepeatSeen;
    show["TraceMode"] = s.TraceMode;
    show["LastInput"] = s.LastInput;
    nlohmann::ordered_json line;
    line["show"] = std::move(show);
    return jsonText(line, JsonSpacing::Compact);
}

bool parseInt(const std::string& s, int& value) {
    // At most six characters keeps the value within "-99999".."999999", so v cannot overflow. An
    // empty string, "-" alone or a '+' sign is rejected.
    if (s.empty() || s.size() > 6) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    value = s[0] == '-' ? -v : v;
    return true;
}

}  // namespace

int run(std::istream& in, std::ostream& out, std::ostream& err, Driver& driver) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // scenario files written on Windows
        if (line.empty() || line[0] == '#') continue;

        // "type Inputpanel" is 15 characters. Requiring the end or a space there rejects "type
        // InputpanelX". The text starts after that space, so both "type Inputpanel" and "type
        // Inputpanel " type an empty text.
        if (line.rfind("type Inputpanel", 0) == 0 && (line.size() == 15 || line[15] == ' ')) {
            driver.type(Control::Inputpanel, line.size() > 16 ? decode(line.substr(16)) : std::string());
        } else if (line.rfind("type Edit2", 0) == 0 && (line.size() == 10 || line[10] == ' ')) {
            driver.type(Control::Edit2, line.size() > 11 ? decode(line.substr(11)) : std::string());
        } else if (line == "click Check") {
            driver.click(Button::Check);
        } else if (line == "click Analyse") {
            driver.click(Button::Analyse);
        } else if (line == "click Weave") {
            driver.click(Button::Weave);
        } else if (line == "click Help") {
            driver.click(Button::Help);
        } else if (line == "click Clear") {
            driver.click(Button::Clear);
        } else if (line == "click Quit") {
            driver.click(Button::Quit);
            // Quit prints the closed line and returns at once, so later lines are never read.
            out << "{\"closed\":true}\n";
            out.flush();
            return 0;
        } else if (line == "answer ok") {
            driver.queueAnswer(kDialogOk);
        } else if (line == "answer cancel") {
            driver.queueAnswer(kDialogCancel);
        } else if (line == "show") {
            out << stateJson(driver.state()) << "\n";
        } else {
            int index = 0;
            // Only -1..12 is accepted. Example: "choose 3" chooses index 3, while "choose 13" or
            // "choose x" fall to the error.
            if (line.rfind("choose ", 0) == 0 && parseInt(line.substr(7), index) && index >= -1 && index <= 12) {
                driver.choose(index);
            } else {
                err << "cradlewise-scenario: line " << number << ": unknown command: " << line << "\n";
                return 2;
            }
        }
        // Flushed after every command, so each printed line appears as soon as its command has
        // run.
        out.flush();
    }
    return 0;
}

}  // namespace cw::scenario
