// An in-memory window: holds the texts, the message line's colour and look,
// the sample list, and records every box and dialog. Dialogs are answered
// from a queue (OK when the queue is empty).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/window_model.h"

namespace cw {

class PlainModel : public WindowModel {
public:
    struct Dialog {
        std::string caption;
        std::string text;
        std::string seqMemo;  // what the sequence display showed when it opened
        int answer = kDialogOk;
    };

    PlainModel();

    std::string text(Control c) const override;
    void setText(Control c, const std::string& text) override;
    int label8Color() const override { return label8Color_; }
    void setLabel8Color(int bgr) override { label8Color_ = bgr; }
    void setLabel8Background(int bgr) override { label8Background_ = bgr; }
    void setLabel8Bold(bool bold) override { label8Bold_ = bold; }
    void setLabel8FontSize(int points) override { label8FontSize_ = points; }
    int samplesItemIndex() const override { return samplesIndex_; }
    int samplesItemCount() const override { return static_cast<int>(items_.size()); }
    std::string samplesItem(int index) const override;
    void showMessageBox(const std::string& text) override;
    int messageDialog(const std::string& caption, const std::string& text) override;
    void closeWindow() override { closed_ = true; }
    void tracePaused() override { ++tracePauses_; }

    // Test side.
    void setSamplesItems(std::vector<std::string> items) { items_ = std::move(items); }
    void selectSample(int index) { samplesIndex_ = index; }
    void queueAnswer(int answer) { answers_.push_back(answer); }
    const std::vector<std::string>& boxes() const { return boxes_; }
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    int label8Background() const { return label8Background_; }
    bool label8Bold() const { return label8Bold_; }
    int label8FontSize() const { return label8FontSize_; }
    bool closed() const { return closed_; }
    int tracePauses() const { return tracePauses_; }

private:
    std::string texts_[6];
    int label8Color_ = 0;
    int label8Background_ = 0;
    bool label8Bold_ = false;
    int label8FontSize_ = 0;
    int samplesIndex_ = -1;
    std::vector<std::string> items_;
    std::deque<int> answers_;
    std::vector<std::string> boxes_;
    std::vector<Dialog> dialogs_;
    bool closed_ = false;
    int tracePauses_ = 0;
};

}  // namespace cw
