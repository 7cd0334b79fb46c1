// The Look-alikes window: every weave that the crossings marked unknown can
// take on a figure's drawing, decided on all cores beside the window, with
// the count so far, Cancel at any time, and the look-alikes (the weaves that
// are unknots) listed as they come, grouped by design code, each with a
// small drawing. Choosing one hands its full sequence on.
#pragma once

#include "core/lookalikes.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace cw {

// One look-alike as listed: its full sequence and its design code.
struct LookalikeEntry {
    QString text;
    QString design;
};

// What the worker hands the window now and then.
struct LookalikeBatch {
    LookalikeSummary summary;
    std::vector<LookalikeEntry> entries;  // look-alikes found since the last batch
    QString error;                        // the input was refused: why
    QString note;                         // a remark for the status line (e.g. no verdict helper)
    bool last = false;                    // the run's final tally
};

class LookalikesWindow : public QWidget {
    Q_OBJECT

public:
    // Where the window's place is kept between runs.
    static constexpr const char* kGeometryKey = "LookalikesWindow/geometry";
    // The drawings' size in the list, in pixels.
    static constexpr int kThumbnailSize = 88;
    // The verdict's time limit for one diagram, so that Cancel is never long in coming.
    static constexpr int kVerdictMilliseconds = 3000;

    explicit LookalikesWindow(QWidget* parent = nullptr);
    ~LookalikesWindow() override;

    // Decides every weave of the sequence, whose unknown crossings are
    // written ?n at both places; a run still going is cancelled first. Bad
    // input shows the reason in the window and starts nothing.
    void start(const QString& sequenceWithMarks);
    // Stops the run; what was found so far stays listed.
    void cancel();
    bool running() const;

    // The verdict helper used to name knots and settle what the moves and the
    // determinant leave; empty (the default) looks in the usual places. With
    // the verdict off, those weaves count as undecided (knots proven by the
    // determinant as unnamed).
    void setVerdictHelper(const QString& path);
    void setVerdictEnabled(bool on);

    // What the window shows, for tests and the lead's wiring. Its controls
    // have object names: "lookalikesList" (the groups and the look-alikes),
    // "cancelButton" and "useButton".
    QString inputText() const { return input_; }
    QString errorText() const;
    QString progressText() const;
    QString summaryText() const;
    const LookalikeSummary& summary() const { return summary_; }
    // Every listed look-alike's sequence, in list order.
    QStringList listedSequences() const;
    // The number of design-code groups in the list.
    int groupCount() const;
    // How many rows have their drawing by now.
    int drawnThumbnails() const { return static_cast<int>(thumbnails_.size()); }

signals:
    // A look-alike was chosen (double click, Enter, or Use sequence): its
    // full sequence, terms separated by single spaces.
    void useSequence(const QString& sequenceText);
    // A run ended (done, cancelled or refused).
    void finished();
    // New counts or look-alikes are shown.
    void progressed();
    // Drawings were added to the list.
    void thumbnailsDrawn();

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Run;
    void takeBatches(int begin, int end);
    void runFinished();
    void addEntries(const std::vector<LookalikeEntry>& entries);
    void showSummary();
    void setRunning(bool on);
    void chooseCurrent();
    void scheduleThumbnails();
    void drawVisibleThumbnails();
    void rememberGeometry() const;

    QLabel* inputLabel_;
    QLabel* errorLabel_;
    QProgressBar* progressBar_;
    QLabel* progressLabel_;
    QPushButton* cancelButton_;
    QLabel* summaryLabel_;
    QTreeWidget* tree_;
    QPushButton* useButton_;

    QString input_;
    QString error_;
    QString note_;
    LookalikeSummary summary_;
    bool running_ = false;
    bool verdictOn_ = true;
    QString helper_;

    std::shared_ptr<Run> run_;                 // the current run
    QList<QFuture<LookalikeBatch>> futures_;   // every run not yet seen to end
    QFutureWatcher<LookalikeBatch> watcher_;
    QThreadPool pool_;                         // the run itself (one at a time)
    QThreadPool workers_;                      // its parallel parts

    QHash<QString, QTreeWidgetItem*> groups_;  // by design code
    QHash<QString, QTreeWidgetItem*> items_;   // by sequence text
    int listed_ = 0;
    QHash<QString, QImage> thumbnails_;        // by sequence text
    QSet<QString> drawing_;                    // being drawn now
    QFutureWatcher<std::vector<std::pair<QString, QImage>>> thumbWatcher_;
    bool thumbScheduled_ = false;
};

}  // namespace cw
