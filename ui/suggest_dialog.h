// Shows the outcome of the weave-change search and lets the user pick one
// of the working sets (or of the reversals that give an unknot the moves do
// not finish) for the weave entry box.
#pragma once

#include <string>

#include <QDialog>

#include "core/weave_suggest.h"

class QListWidget;
class QPushButton;

namespace cw {

class SuggestDialog : public QDialog {
    Q_OBJECT

public:
    // Lists `result`; the first working set is chosen, else the first
    // unknot set.
    SuggestDialog(const SuggestResult& result, QWidget* parent = nullptr);

    // The outcome shown.
    const SuggestResult& result() const { return result_; }
    // The entry for the weave entry box of the set chosen, empty when none.
    std::string chosenEntry() const;
    // Chooses the set whose entry is `entry` (as WeaveEntryText gives it),
    // as a click on it in its list does; false, with the choice unchanged,
    // when neither list has it.
    bool choose(const std::string& entry);

    QListWidget* workingList() const { return working_; }
    QListWidget* unknotList() const { return unknots_; }
    QPushButton* useButton() const { return use_; }

    // Closing keeps the box's size and place for the next one.
    void done(int result) override;

private:
    SuggestResult result_;
    QListWidget* working_ = nullptr;
    QListWidget* unknots_ = nullptr;
    QPushButton* use_ = nullptr;
};

}  // namespace cw
