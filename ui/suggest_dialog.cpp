// The Suggest box: the outcome of the weave-change search, and the set the
// user picks from it.
#include "ui/suggest_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace cw {
namespace {

// The key under which the dialog's size and place are kept between runs: read in the constructor,
// written in done.
constexpr const char* kGeometryKey = "SuggestDialog/geometry";

// Each call opens the same organisation and application store, so what done writes is what the
// next dialog's constructor reads back.
QSettings settings() { return QSettings(QStringLiteral("Cradlewise"), QStringLiteral("Cradlewise")); }

// One row for each set, in the order given, each shown as the weave entry box would hold it; a
// non-empty list starts with its first row current.
QListWidget* listOf(const std::vector<std::vector<int>>& sets, QWidget* parent) {
    auto* list = new QListWidget(parent);
    for (const auto& set : sets) list->addItem(QString::fromStdString(WeaveEntryText(set)));
    if (list->count() > 0) list->setCurrentRow(0);
    return list;
}

}  // namespace

SuggestDialog::SuggestDialog(const SuggestResult& result, QWidget* parent) : QDialog(parent), result_(result) {
    setWindowTitle(QStringLiteral("Suggested weave changes"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* summary = new QLabel(QString::fromStdString(DescribeSuggestResult(result)), this);
    summary->setObjectName(QStringLiteral("Summary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    layout->addWidget(summary);

    // Hidden when the search found no working sets; the Use button can still be enabled by unknot
    // sets below.
    working_ = listOf(result.sets, this);
    working_->setObjectName(QStringLiteral("WorkingSets"));
    working_->setVisible(!result.sets.empty());
    layout->addWidget(working_);

    auto* unknotHeading = new QLabel(
        QStringLiteral("These reversals give an unknot that the moves do not finish:"), this);
    unknots_ = listOf(result.unknotSets, this);
    unknots_->setObjectName(QStringLiteral("UnknotSets"));
    unknotHeading->setVisible(!result.unknotSets.empty());
    unknots_->setVisible(!result.unknotSets.empty());
    layout->addWidget(unknotHeading);
    layout->addWidget(unknots_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    use_ = buttons->addButton(QStringLiteral("&Use for weave entry"), QDialogButtonBox::AcceptRole);
    // Use is enabled while either list has a row, so an empty outcome can only be closed.
    use_->setEnabled(!result.sets.empty() || !result.unknotSets.empty());
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Choosing in one list clears the other, so "Use" takes what was chosen
    // last; a double click chooses and closes.
    connect(working_, &QListWidget::itemClicked, this, [this] { unknots_->clearSelection(); });
    // A click in the unknot list clears the working list; this matters because chosenEntry asks
    // the working list first.
    connect(unknots_, &QListWidget::itemClicked, this, [this] { working_->clearSelection(); });
    connect(working_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(unknots_, &QListWidget::itemDoubleClicked, this, [this] {
        working_->clearSelection();
        accept();
    });
    // With no working sets, the first unknot set is chosen, so Use takes it straight away.
    if (result.sets.empty()) unknots_->setCurrentRow(0);

    const QByteArray geometry = settings().value(QLatin1String(kGeometryKey)).toByteArray();
    // Nothing is stored on first use; then the size the layout gives stands.
    if (!geometry.isEmpty()) restoreGeometry(geometry);
}

// Accept and reject both end here, so the geometry is saved however the dialog is closed.
void SuggestDialog::done(int result) {
    settings().setValue(QLatin1String(kGeometryKey), saveGeometry());
    QDialog::done(result);
}

// Selects the row whose text equals `entry` exactly, looking in the working sets first. It clears
// the other list so that chosenEntry returns this row. It returns false, leaving the selection as
// it was, when neither list holds that text.
bool SuggestDialog::choose(const std::string& entry) {
    const QString text = QString::fromStdString(entry);
    for (QListWidget* list : {working_, unknots_}) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        if (found.isEmpty()) continue;
        QListWidget* other = list == working_ ? unknots_ : working_;
        other->clearSelection();
        list->setCurrentItem(found.first());
        found.first()->setSelected(true);
        return true;
    }
    return false;
}

std::string SuggestDialog::chosenEntry() const {
    // The working list is asked first, so while both lists hold a selection its row wins; empty
    // when nothing is selected.
    for (QListWidget* list : {working_, unknots_}) {
        const auto selected = list->selectedItems();
        if (!selected.isEmpty()) return selected.first()->text().toStdString();
    }
    return {};
}

}  // namespace cw
