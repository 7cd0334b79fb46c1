// The Collection window: a table of figures kept in a CSV file (the columns
// `name` and `sequence`, and any others, which are kept as they are), with
// what the program finds for each figure: whether Check Input takes it,
// crossings, whether the moves unravel it, the verdict and knot name, and
// the design and shape codes. Sorting and filtering by any column, groups of
// equal designs or shapes with their counts, New, Open..., Save, Save As...
// and recent files; unsaved changes are never dropped without asking.
// Names, sequences and the file's own columns are edited in place, rows
// added and deleted, each step undone and redone (an undo stack whose clean
// state is the saved file). Files from spreadsheets are read as core/csv
// reads them (semicolons or tabs, UTF-16, Windows-1252) and saved in UTF-8
// with their own separator.
//
// Opening is quick: the file is read and shown at once, and the analysis
// columns are filled in the background (Qt Concurrent); the verdicts of the
// figures the analysis does not settle come from the verdict helper
// (collection_verdicts.h), with the words of the command line's records.
// Every box and dialog goes through an AskUser (ui/ask_user.h).
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QShowEvent;
class QInputDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSettings;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;
class QTreeWidget;
class QUndoStack;

namespace cw {

class AskUser;
class CollectionModel;
class CollectionVerdicts;
struct CollectionAnalysis;

class CollectionWindow : public QWidget {
    Q_OBJECT

public:
    // Columns of the table before the file's own columns other than name and
    // sequence.
    enum Column { NameColumn, CheckColumn, CrossingsColumn, UnravelsColumn, VerdictColumn, DesignColumn,
                  ShapeColumn, SequenceColumn, FirstExtraColumn };
    enum class Grouping { None, Design, Shape };
    // Most recent files kept in the settings (key kRecentKey).
    static constexpr int kMaxRecent = 8;
    static constexpr const char* kRecentKey = "Collection/recentFiles";

    // `settings` keeps the recent files; null: QSettings("Cradlewise",
    // "Cradlewise"). The window does not own it.
    explicit CollectionWindow(QWidget* parent = nullptr, QSettings* settings = nullptr);
    ~CollectionWindow() override;

    // File actions without dialogs. openFile and saveFile return false after
    // showing the reason (on the status line and in a warning box) (with line and column for a bad file); openFile on a
    // bad file changes nothing. newCollection and openFile do not ask about
    // unsaved changes (the buttons do, through maybeSave()).
    void newCollection();
    bool openFile(const QString& path);
    bool saveFile(const QString& path);

    // Adds a figure at the end (its other columns empty) as a step that can
    // be undone; its analysis follows in the background.
    void addFigure(const QString& name, const QString& sequenceText);
    // Add row: an empty row after the current one, its name cell opened
    // for editing. Delete rows: the selected rows, as one step.
    void addRow();
    void deleteSelectedRows();
    // Every edit, added and deleted row; clean when the file on the disk
    // has what the table shows.
    QUndoStack* undoStack() const { return undo_; }

    // Where "Add current figure" gets the checked sequence (as the sequence
    // display shows it, empty when none is stored). Without it the button
    // is hidden and the main window calls addFigure itself.
    void setCurrentSequenceSource(std::function<QString()> source);
    // The name "Add current figure" offers for the checked sequence: the
    // row last loaded from here, or the sample, whose checked sequence it
    // is; empty otherwise.
    QString suggestedName() const;
    // The box that asks the name, filled with suggestedName() and wide
    // enough for its title; "Add current figure" shows it.
    std::unique_ptr<QInputDialog> createNameDialog();

    // The verdict helper; empty (the default) looks in the usual places
    // (topology::defaultHelperPath). Off, or no helper found: the figures
    // the analysis does not settle say "(no verdict program)". Both take
    // effect at the next verdicts asked.
    void setVerdictHelper(const QString& path);
    void setVerdictEnabled(bool on);

    // Who is asked about unsaved changes and for file names, and shown every
    // other box (warnings, the name of a figure to add); null (the default):
    // the real boxes and dialogs. The window does not own it.
    void setAskUser(AskUser* ask) { ask_ = ask; }

    // Asks what to do with unsaved changes (Save, Discard, Cancel) and acts;
    // true when it is fine to go on.
    bool maybeSave();

    bool isModified() const { return modified_; }
    QString fileName() const { return fileName_; }
    QStringList recentFiles() const;
    void setGrouping(Grouping g);
    Grouping grouping() const { return grouping_; }
    void setFilter(const QString& text, int column = -1);  // -1: any column

    // For tests and the lead: the views and the state of the background work.
    QTableView* table() const { return table_; }
    QTreeWidget* groups() const { return groups_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }
    QString lastMessage() const { return lastMessage_; }
    // How the open file was read, as the window shows it (encoding and
    // separator), e.g. "Windows-1252, semicolons (saved as UTF-8)".
    QString fileFormat() const;
    bool analysisRunning() const;
    // Whether verdicts asked of the helper are still to come (closing the
    // window stops them; showing it again resumes).
    bool verdictsRunning() const;
    int rowCount() const;
    // The file's value of a column (by header name) in source row `row`.
    QString field(int row, const QString& header) const;

signals:
    // A row was chosen: load it into Input as a chosen sample is.
    void loadSequence(const QString& name, const QString& sequenceText);
    // The analysis columns (not the verdicts) are complete.
    void analysisFinished();
    // Every verdict asked for has come in.
    void verdictsFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void openClicked();
    bool saveClicked();
    bool saveAsClicked();
    void newClicked();
    void addCurrentClicked();
    void loadRow(const QModelIndex& proxyIndex);
    void setModified(bool modified);
    void updateTitle();
    void rememberRecent(const QString& path);
    void rebuildRecentMenu();
    void rebuildGroups();
    void resetFilterColumns();
    // Widens the columns in proportion to fill the table's width; the
    // widths the user gives are kept as the proportions.
    void fitColumns();
    void startAnalysis(const QList<int>& rows);
    // Asks the verdict of every analysed row that has none yet (unless
    // verdicts are being asked already: the rows left are asked when those
    // are in); verdictsFinished when none is asked.
    // Drops the verdicts under way: the settling task's result and every
    // helper.
    void stopVerdicts();
    void startVerdicts();
    // Whether an analysed row still has no verdict.
    bool verdictsWanted() const;
    void verdictDone();
    void showMessage(const QString& text, bool problem);
    QSettings& settings();
    AskUser& ask() const;

    std::unique_ptr<QSettings> ownSettings_;
    QSettings* settings_ = nullptr;
    CollectionModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QTreeWidget* groups_ = nullptr;
    QComboBox* groupBox_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    QComboBox* filterColumn_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* format_ = nullptr;
    QUndoStack* undo_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QToolButton* recentButton_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    std::function<QString()> currentSequence_;
    AskUser* ask_ = nullptr;
    CollectionVerdicts* verdicts_ = nullptr;
    // The task settling the verdicts known without the helper, while it runs.
    QFutureWatcherBase* settling_ = nullptr;
    QString fileName_;
    QString lastMessage_;
    bool modified_ = false;
    bool bom_ = false;        // saved with a UTF-8 byte order mark
    char delimiter_ = ',';    // the file's separator, kept on save
    QString loadedName_;      // the row last loaded into Input
    QString loadedSequence_;  // and its sequence as Check Input shows it
    std::vector<double> columnShares_;  // the columns' widths before fitting
    bool fitting_ = false;
    Grouping grouping_ = Grouping::None;

    // Background analysis: batches of rows, each tagged with the generation
    // of the collection it was started for (Open and New start a new one).
    quint64 generation_ = 0;
    int pendingBatches_ = 0;
    bool analysisQueued_ = false;  // openFile has asked for it; not started yet
};

}  // namespace cw
