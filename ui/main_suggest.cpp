// The main window's weave-change search: started beside the window on the
// stored figure, its outcome shown in the Suggest box and the entry chosen
// there put into the weave entry box.
#include <string>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QPushButton>

#include "ui/ask_user.h"
#include "ui/main_window.h"
#include "ui/stored_terms.h"
#include "ui/suggest_dialog.h"
#include "ui/suggest_runner.h"
#include "ui/verdict_line.h"
#include "ui_main_window.h"

namespace cw {

bool MainWindow::suggestRunning() const { return suggest_->running(); }

void MainWindow::startSuggest() {
    if (suggest_->running()) return;
    SuggestOptions options = suggestOptions_;
    // Where the verdict helper is there, single reversals that give an
    // unknot the moves cannot finish are listed too.
    if (VerdictLine::UnknotProof proof = verdict_->unknotProof()) options.provenUnknot = std::move(proof);
    ui_->SuggestButton->setEnabled(false);
    suggest_->start(lom_.state(), std::move(options));
}

void MainWindow::finishSuggest(const SuggestResult& result, const std::vector<int>& searchedTerms) {
    ui_->SuggestButton->setEnabled(true);
    if (storedTerms(lom_.state()) != searchedTerms) {
        showInfoBox("Suggest", "The sequence changed while the search ran: press Suggest again.");
        emit suggestFinished();
        return;
    }
    std::string entry;
    SuggestDialog dialog(result, this);
    if (ask().exec(dialog) == QDialog::Accepted) entry = dialog.chosenEntry();
    if (!entry.empty()) {
        setText(Control::Edit2, entry);
        // Enter then changes the weave.
        ui_->Edit2->setFocus(Qt::OtherFocusReason);
    }
    emit suggestFinished();
}

}  // namespace cw
