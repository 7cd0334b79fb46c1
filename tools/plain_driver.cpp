/*
 * Runs scenarios on the in-memory model, with no window. ReportingModel lets the plain model
 * handle each message box and dialog, then passes it to the Events callbacks. PlainDriver turns
 * the runner's typed texts, button clicks, sample choices and queued answers into calls on that
 * model and on the TLOM01 form built over it. model_ is declared before lom_, so the model is
 * already constructed when the form receives it.
 */
#include <deque>

#include "core/plain_model.h"
#include "tools/scenario_driver.h"
#include "ui/catalogue.h"
#include "ui/lom01.h"

namespace cw::scenario {
namespace {

// The plain model, reporting boxes and dialogs as they open.
class ReportingModel : public PlainModel {
public:
    explicit ReportingModel(const Events& events) : events_(events) {}

    void showMessageBox(const std::string& text) override {
        PlainModel::showMessageBox(text);
        if (events_.box) events_.box(text);
    }

    int messageDialog(const std::string& caption, const std::string& text) override {
        const int answer = PlainModel::messageDialog(caption, text);
        // The reported sequence memo comes from the last entry of dialogs(), read after the plain
        // model has answered.
        if (events_.dialog) events_.dialog(caption, text, dialogs().back().seqMemo, answer);
        return answer;
    }

private:
    Events events_;
};

class PlainDriver : public Driver {
public:
    // The sample items are set before FormCreate runs, so the form starts with the list filled.
    explicit PlainDriver(const Events& events) : model_(events), lom_(model_) {
        std::vector<std::string> items;
        for (auto item : kSampleItems) items.emplace_back(item);
        model_.setSamplesItems(std::move(items));
        lom_.FormCreate();
    }

    void type(Control c, const std::string& text) override { model_.setText(c, text); }

    // Each button calls the form handler of the same name as its window control, for example Weave
    // calls Button4Click.
    void click(Button b) override {
        switch (b) {
            case Button::Check: lom_.Button1Click(); break;
            case Button::Analyse: lom_.Button2Click(); break;
            case Button::Weave: lom_.Button4Click(); break;
            case Button::Help: lom_.Button5Click(); break;
            case Button::Clear: lom_.Button6Click(); break;
            case Button::Quit: lom_.QuitClick(); break;
        }
    }

    // An index of -1, which the runner allows, selects nothing and empties the Samples text.
    void choose(int index) override {
        model_.selectSample(index);
        // Choosing an item shows its text in the box, as a real list does.
        model_.setText(Control::Samples, index >= 0 ? model_.samplesItem(index) : std::string());
        lom_.SamplesChange();
    }

    void queueAnswer(int answer) override { model_.queueAnswer(answer); }

    StateLine state() override { return readState(model_, lom_.state()); }

private:
    ReportingModel model_;
    TLOM01 lom_;
};

}  // namespace

std::unique_ptr<Driver> makePlainDriver(const Events& events) { return std::make_unique<PlainDriver>(events); }

}  // namespace cw::scenario
