// The Collection window's table model and the undo commands of its edits;
// see collection_model.h.
#include "ui/collection_model.h"

#include <QColor>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

#include "ui/collection_window.h"

namespace cw {
namespace {

using Col = CollectionWindow::Column;

// One cell of the file's columns changed.
class EditCellCommand : public QUndoCommand {
public:
    // Holds both texts of one field so that redo and undo each only set a value; the row is
    // addressed by its source index, which relies on the stack undoing later commands first, so
    // the row is back at that index when this runs.
    EditCellCommand(CollectionModel& model, int row, std::size_t field, std::string before, std::string after,
                    const QString& text)
        : QUndoCommand(text), model_(model), row_(row), field_(field), before_(std::move(before)),
          after_(std::move(after)) {}
    // setField renumbers the row when the field is the sequence, so undoing or redoing a sequence
    // edit also asks for a fresh analysis.
    void redo() override { model_.setField(row_, field_, after_); }
    void undo() override { model_.setField(row_, field_, before_); }

private:
    CollectionModel& model_;
    int row_;
    std::size_t field_;
    std::string before_, after_;
};

// Rows added (`added`) or deleted: the rows with their places, held while
// they are out of the table.
class RowsCommand : public QUndoCommand {
public:
    // For an added row, `rows` holds the one new row; for deleted rows, it holds copies taken
    // while they are still in the table, in ascending order.
    RowsCommand(CollectionModel& model, std::vector<std::pair<int, CollectionModel::Row>> rows, bool added,
                const QString& text)
        : QUndoCommand(text), model_(model), rows_(std::move(rows)), added_(added) {
        // The positions are kept apart from rows_ because putBack empties rows_ and takeOut still
        // needs to know where to take from.
        for (const auto& r : rows_) at_.push_back(r.first);
    }
    // The first redo runs inside QUndoStack::push: an added row goes in, deleted rows come out and
    // replace the copies held here with the moved originals.
    void redo() override { added_ ? putBack() : takeOut(); }
    void undo() override { added_ ? takeOut() : putBack(); }

private:
    // Inserting in ascending order puts each row straight at its final place: rows taken from 2
    // and 5 go back at 2, then at 5, and each earlier insert already stands below the later one.
    void putBack() {
        model_.insertRowsAt(rows_);
        // Once back in the table the rows are held only there; takeOut fills rows_ again.
        rows_.clear();
    }
    // Positions are the rows' current places, which hold because the commands after this one have
    // all been undone.
    void takeOut() { rows_ = model_.takeRows(at_); }

    CollectionModel& model_;
    std::vector<std::pair<int, CollectionModel::Row>> rows_;  // while out of the table
    // For a deletion these come from deleteRows' sorted list; an addition has one.
    std::vector<int> at_;                                      // ascending
    bool added_;
};

}  // namespace

CollectionModel::CollectionModel(QUndoStack& undo, QObject* parent) : QAbstractTableModel(parent), undo_(undo) {
    // The name is field 0 and the sequence field 1, so there are no extra columns.
    reset({"name", "sequence"}, 0, 1, {});
}

void CollectionModel::reset(std::vector<std::string> header, std::size_t name, std::size_t sequence,
                            std::vector<Row> rows) {
    beginResetModel();
    header_ = std::move(header);
    name_ = name;
    sequence_ = sequence;
    extra_.clear();
    // The file's other fields keep their file order as the columns from FirstExtraColumn on:
    // header name,notes,sequence,author with name 0 and sequence 2 gives extra_ {1, 3}.
    for (std::size_t c = 0; c < header_.size(); ++c)
        if (c != name_ && c != sequence_) extra_.push_back(c);
    rows_ = std::move(rows);
    // Fresh ids mean find returns -1 for any background result begun before the reset.
    for (Row& r : rows_) r.id = nextId();
    endResetModel();
}

int CollectionModel::addRow(int at, const std::string& name, const std::string& sequence, const QString& what) {
    // A position past the end appends and a negative one inserts first; the clamped value is
    // returned.
    at = std::clamp(at, 0, rows());
    Row row;
    row.fields.assign(header_.size(), std::string());
    row.fields[name_] = name;
    row.fields[sequence_] = sequence;
    row.id = nextId();
    std::vector<std::pair<int, Row>> rows;
    rows.emplace_back(at, std::move(row));
    undo_.push(new RowsCommand(*this, std::move(rows), true, what));
    return at;
}

void CollectionModel::deleteRows(QList<int> rows) {
    if (rows.isEmpty()) return;
    // takeRows and insertRowsAt both work through positions in ascending order.
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, Row>> taken;
    // Copies, since the rows stay in the table until the command's first redo takes them out.
    for (int r : rows) taken.emplace_back(r, row(r));
    const QString what = rows.size() == 1 ? QStringLiteral("Delete \"%1\"").arg(name(rows.front()))
                                          : QStringLiteral("Delete %1 rows").arg(rows.size());
    undo_.push(new RowsCommand(*this, std::move(taken), false, what));
}

// Emits nothing and leaves the verdict alone; the caller reports a batch of rows with one
// analysisChanged.
void CollectionModel::setAnalysis(int row, CollectionAnalysis a) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    r.analysis = std::move(a);
}

void CollectionModel::analysisChanged(int first, int last) {
    // An empty range (first > last) emits nothing.
    if (first <= last) emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void CollectionModel::setVerdict(int row, const QString& verdict) {
    rows_[static_cast<std::size_t>(row)].verdict = verdict;
    const QModelIndex i = index(row, Col::VerdictColumn);
    emit dataChanged(i, i);
}

int CollectionModel::find(quint64 id, int hint) const {
    // The hint makes a lookup constant when the row has not moved; otherwise the whole table is
    // scanned.
    if (hint >= 0 && hint < rows() && row(hint).id == id) return hint;
    for (int r = 0; r < rows(); ++r)
        if (row(r).id == id) return r;
    return -1;
}

std::size_t CollectionModel::fieldOf(int column) const {
    if (column == Col::NameColumn) return name_;
    if (column == Col::SequenceColumn) return sequence_;
    const auto k = static_cast<std::size_t>(column - Col::FirstExtraColumn);
    // The range check comes first, so k is used only for extra columns: with extra_ {1, 3}, column
    // FirstExtraColumn + 1 gives field 3; analysis columns give npos.
    return column >= Col::FirstExtraColumn && k < extra_.size() ? extra_[k] : std::string::npos;
}

std::vector<std::vector<std::string>> CollectionModel::fieldRows() const {
    std::vector<std::vector<std::string>> out;
    out.reserve(rows_.size());
    for (const Row& r : rows_) out.push_back(r.fields);
    return out;
}

void CollectionModel::setField(int row, std::size_t field, const std::string& value) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    r.fields[field] = value;
    // A new sequence invalidates the analysis and the verdict, and the new id makes find drop
    // background results still running for the old sequence.
    if (field == sequence_) {
        r.analysis.reset();
        r.verdict.clear();
        r.id = nextId();
    }
    // The whole row changes because the analysis columns are emptied along with the edited cell.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    if (field == sequence_) emit analysisNeeded({row});
    if (field == name_) emit rowsEdited();
}

void CollectionModel::insertRowsAt(const std::vector<std::pair<int, Row>>& rows) {
    QList<int> unanalysed;
    for (const auto& [at, r] : rows) {
        // Each row gets its own begin/end, since the positions need not be contiguous.
        beginInsertRows({}, at, at);
        rows_.insert(rows_.begin() + at, r);
        endInsertRows();
        if (!r.analysis) unanalysed.push_back(at);
    }
    emit rowsEdited();
    // Reported after all inserts, so the indices are final; rows put back with their analysis are
    // not redone.
    if (!unanalysed.isEmpty()) emit analysisNeeded(unanalysed);
}

std::vector<std::pair<int, CollectionModel::Row>> CollectionModel::takeRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, Row>> taken(rows.size());
    // Going from the highest position down keeps the lower positions valid while rows are erased;
    // taken[k] still lists them in ascending order.
    for (std::size_t k = rows.size(); k-- > 0;) {
        const int at = rows[k];
        beginRemoveRows({}, at, at);
        taken[k] = {at, std::move(rows_[static_cast<std::size_t>(at)])};
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
    }
    emit rowsEdited();
    return taken;
}

// A flat table: a valid parent has no children.
int CollectionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }

int CollectionModel::columnCount(const QModelIndex& parent) const {
    // The fixed columns up to FirstExtraColumn, then one for each field besides name and sequence.
    return parent.isValid() ? 0 : Col::FirstExtraColumn + static_cast<int>(extra_.size());
}

QVariant CollectionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case Col::NameColumn: return QStringLiteral("Name");
        case Col::CheckColumn: return QStringLiteral("Check");
        case Col::CrossingsColumn: return QStringLiteral("Crossings");
        case Col::UnravelsColumn: return QStringLiteral("Unravels");
        case Col::VerdictColumn: return QStringLiteral("Verdict");
        case Col::DesignColumn: return QStringLiteral("Design code");
        case Col::ShapeColumn: return QStringLiteral("Shape code");
        case Col::SequenceColumn: return QStringLiteral("Sequence");
        default: {
            const std::size_t f = fieldOf(section);
            return f != std::string::npos ? QString::fromStdString(header_[f]) : QVariant();
        }
    }
}

QVariant CollectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows()) return {};
    const Row& r = row(index.row());
    const auto& a = r.analysis;
    const int column = index.column();
    if (role == Qt::ForegroundRole) {
        // Rows whose analysis rejected the sequence are drawn red in every column.
        if (a && !a->accepted) return QColor(Qt::red);
        return {};
    }
    if (role == Qt::ToolTipRole && column == Col::CheckColumn && a) return a->check;
    if (role == Qt::EditRole) {
        const std::size_t f = fieldOf(column);
        // The edit value is the raw field text; analysis columns have none, matching flags.
        return f != std::string::npos ? QVariant(QString::fromStdString(r.fields[f])) : QVariant();
    }
    if (role != Qt::DisplayRole && role != kSortRole) return {};
    const bool sort = role == kSortRole;
    switch (column) {
        // The dots stand while the row waits for its analysis.
        case Col::CheckColumn: return a ? a->check : QStringLiteral("...");
        case Col::CrossingsColumn:
            // For sorting, rows without an accepted analysis count as -1 so that they order before
            // every real count.
            if (!a || !a->accepted) return sort ? QVariant(-1) : QVariant(QString());
            return sort ? QVariant(a->crossings) : QVariant(QString::number(a->crossings));
        case Col::UnravelsColumn:
            if (!a || !a->accepted) return QString();
            return a->unravels ? QStringLiteral("yes") : QStringLiteral("no");
        case Col::VerdictColumn:
            if (!a || !a->accepted) return QString();
            // An accepted row with no verdict yet is still being worked on.
            return r.verdict.isEmpty() ? QStringLiteral("working...") : r.verdict;
        case Col::DesignColumn: return a ? a->design : QString();
        case Col::ShapeColumn: return a ? a->shape : QString();
        default: {
            const std::size_t f = fieldOf(column);
            return f != std::string::npos ? QVariant(QString::fromStdString(r.fields[f])) : QVariant();
        }
    }
}

Qt::ItemFlags CollectionModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only columns backed by a field of the file can be edited.
    if (index.isValid() && fieldOf(index.column()) != std::string::npos) f |= Qt::ItemIsEditable;
    return f;
}

bool CollectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows()) return false;
    const std::size_t f = fieldOf(index.column());
    if (f == std::string::npos) return false;
    const std::string after = value.toString().toStdString();
    const std::string& before = row(index.row()).fields[f];
    // An unchanged value reports success without pushing, so no empty step enters the undo stack.
    if (after == before) return true;
    const QString column = headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    // Pushing runs the command's redo, which stores the value through setField.
    undo_.push(new EditCellCommand(*this, index.row(), f, before, after,
                                   QStringLiteral("Edit %1 of \"%2\"").arg(column, name(index.row()))));
    return true;
}

}  // namespace cw
