// The table model of the Collection window: the rows of a collection (the
// file's own columns, as read) and what the background analysis and the
// verdicts found for each. Edits of a cell and rows added or deleted go
// through an undo stack as commands, so that each can be undone and redone.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QUndoStack;

namespace cw {

// What the background analysis finds for one row.
struct CollectionAnalysis {
    bool accepted = false;
    QString check;  // "ok" or Check Input's message
    int crossings = 0;
    bool unravels = false;
    QString design;
    QString shape;
    std::vector<int> terms;           // the checked terms
    std::vector<int> remainingTerms;  // what the moves leave (empty when it unravels)
};

class CollectionModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The role the window's proxy sorts by (numbers as numbers).
    static constexpr int kSortRole = Qt::UserRole;

    struct Row {
        std::vector<std::string> fields;  // the file's columns, in its order
        std::optional<CollectionAnalysis> analysis;
        QString verdict;  // empty while unknown
        // Given anew whenever the row gets a sequence; background results
        // carry it, so that a result for a sequence no longer there is dropped.
        quint64 id = 0;
    };

    // Starts with the header name,sequence and no rows. `undo` (not owned)
    // takes the commands of edits, added and deleted rows.
    CollectionModel(QUndoStack& undo, QObject* parent);

    // Replaces everything; `name` and `sequence` index `header`, and every
    // row is as long as it. The undo stack is left alone (the window clears it).
    void reset(std::vector<std::string> header, std::size_t name, std::size_t sequence, std::vector<Row> rows);

    // Pushes a command that adds a row (`name`, `sequence`, the other
    // fields empty) before source row `at` (0..rows()); returns `at`.
    int addRow(int at, const std::string& name, const std::string& sequence, const QString& what);
    // Pushes a command that deletes these source rows (any order, no
    // repeats); nothing when the list is empty.
    void deleteRows(QList<int> rows);

    // What the background work found for source row `row` (and its verdict,
    // when the analysis settled it); analysisChanged then tells the views
    // about rows first..last.
    void setAnalysis(int row, CollectionAnalysis a);
    void analysisChanged(int first, int last);
    void setVerdict(int row, const QString& verdict);

    // The source row of the row with this id, looked for at `hint` first;
    // -1 when it is gone or has another sequence now.
    int find(quint64 id, int hint) const;

    const Row& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    int rows() const { return static_cast<int>(rows_.size()); }
    QString name(int r) const { return QString::fromStdString(row(r).fields[name_]); }
    QString sequence(int r) const { return QString::fromStdString(row(r).fields[sequence_]); }
    const std::vector<std::string>& header() const { return header_; }
    // The index in the file's fields of a column of the table; npos for
    // the analysis columns.
    std::size_t fieldOf(int column) const;
    std::vector<std::vector<std::string>> fieldRows() const;

    // For the undo commands: set one field (a new sequence drops what was
    // found for the old one), put rows in and take them out.
    void setField(int row, std::size_t field, const std::string& value);
    void insertRowsAt(const std::vector<std::pair<int, Row>>& rows);  // ascending positions
    std::vector<std::pair<int, Row>> takeRows(std::vector<int> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of name, sequence or one of the file's columns, as a command.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // These source rows have no analysis yet (added, given another
    // sequence, or put back before their analysis came in).
    void analysisNeeded(const QList<int>& rows);
    // A name, a row added or a row deleted: what groups rows by name or
    // index is out of date.
    void rowsEdited();

private:
    quint64 nextId() { return ++lastId_; }

    QUndoStack& undo_;
    std::vector<std::string> header_;
    std::size_t name_ = 0;
    std::size_t sequence_ = 1;
    std::vector<std::size_t> extra_;
    std::vector<Row> rows_;
    quint64 lastId_ = 0;
};

}  // namespace cw
