/*
 * Gives WindowModel the value part of a sample item and PlainModel its recording members: texts
 * kept per control, sample lookup, and boxes and dialogs stored for tests.
 */
#include "core/plain_model.h"

namespace cw {

// What follows the first '='; "a=b=c" gives "b=c", and an item without '=' comes back whole.
std::string WindowModel::samplesItemValue(int index) const {
    const std::string item = samplesItem(index);
    const auto eq = item.find('=');
    return eq == std::string::npos ? item : item.substr(eq + 1);
}

PlainModel::PlainModel() = default;

std::string PlainModel::text(Control c) const { return texts_[static_cast<int>(c)]; }

void PlainModel::setText(Control c, const std::string& text) { texts_[static_cast<int>(c)] = text; }

std::string PlainModel::samplesItem(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    return items_[static_cast<std::size_t>(index)];
}

void PlainModel::showMessageBox(const std::string& text) { boxes_.push_back(text); }

// Takes the next queued answer, or OK when none is queued, and records it with the sequence
// display's text at that moment.
int PlainModel::messageDialog(const std::string& caption, const std::string& text) {
    int answer = kDialogOk;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    dialogs_.push_back({caption, text, texts_[static_cast<int>(Control::SeqMemo)], answer});
    return answer;
}

}  // namespace cw
