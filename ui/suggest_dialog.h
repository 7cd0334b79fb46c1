// Shows the outcome of the weave-change search and lets the user pick one
// of the working sets for the weave entry box.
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
    SuggestDialog(const SuggestResult& result, QWidget* parent = nullptr);

    // The entry for the weave entry box of the set chosen, empty when none.
    std::string chosenEntry() const;

    QListWidget* workingList() const { return working_; }
    QListWidget* unknotList() const { return unknots_; }
    QPushButton* useButton() const { return use_; }

    // Closing keeps the box's size and place for the next one.
    void done(int result) override;

private:
    QListWidget* working_ = nullptr;
    QListWidget* unknots_ = nullptr;
    QPushButton* use_ = nullptr;
};

}  // namespace cw
