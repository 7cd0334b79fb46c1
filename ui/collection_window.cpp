// The Collection window; see collection_window.h.
#include "ui/collection_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTimer>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <optional>

#include "core/csv.h"
#include "ui/ask_user.h"
#include "ui/catalogue.h"
#include "ui/collection_model.h"
#include "ui/collection_verdicts.h"
#include "ui/figure_record.h"
#include "ui/safe_save.h"

namespace cw {

// The columns shrink to this part of their widths before the table scrolls.
constexpr double kNarrowest = 0.75;

// Without given settings the window makes and owns its own QSettings, so settings_ is never null.
CollectionWindow::CollectionWindow(QWidget* parent, QSettings* settings) : QWidget(parent), settings_(settings) {
    setWindowFlag(Qt::Window);
    if (!settings_) {
        ownSettings_ = std::make_unique<QSettings>(QStringLiteral("Cradlewise"), QStringLiteral("Cradlewise"));
        settings_ = ownSettings_.get();
    }
    buildUi();
    // Runs after buildUi, since it needs the model, proxy and filter widgets.
    newCollection();
}

CollectionWindow::~CollectionWindow() {
    // Any batch or queued analysis that compares its captured generation finds a mismatch and
    // drops its result.
    ++generation_;  // results of batches still running are dropped
    // The helpers end (and are waited for) before the window goes.
    delete verdicts_;
    verdicts_ = nullptr;
    // Batches still running hold no pointer to this window: their watchers
    // go with it and their results are dropped.
}

void CollectionWindow::buildUi() {
    verdicts_ = new CollectionVerdicts(this);
    // The model looks the row up by id, with `hint` as the row it was in; when the figure is gone
    // (a negative row), the verdict is dropped.
    connect(verdicts_, &CollectionVerdicts::verdictReady, this, [this](quint64 id, int hint, const QString& text) {
        if (const int row = model_->find(id, hint); row >= 0) model_->setVerdict(row, text);
    });
    connect(verdicts_, &CollectionVerdicts::finished, this, &CollectionWindow::verdictDone);
    undo_ = new QUndoStack(this);
    model_ = new CollectionModel(*undo_, this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    // Sorting goes by the model's own sort value, not by the shown text.
    proxy_->setSortRole(CollectionModel::kSortRole);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // -1 filters on every column.
    proxy_->setFilterKeyColumn(-1);

    auto* newButton = new QPushButton(QStringLiteral("&New"), this);
    auto* openButton = new QPushButton(QStringLiteral("&Open…"), this);
    auto* saveButton = new QPushButton(QStringLiteral("&Save"), this);
    auto* saveAsButton = new QPushButton(QStringLiteral("Save &As…"), this);
    recentButton_ = new QToolButton(this);
    recentButton_->setText(QStringLiteral("&Recent"));
    recentButton_->setPopupMode(QToolButton::InstantPopup);
    recentMenu_ = new QMenu(recentButton_);
    recentButton_->setMenu(recentMenu_);
    addButton_ = new QPushButton(QStringLiteral("A&dd current figure"), this);
    // Hidden until setCurrentSequenceSource gives a source.
    addButton_->setVisible(false);
    auto* loadButton = new QPushButton(QStringLiteral("&Load into Input"), this);
    newButton->setObjectName(QStringLiteral("newButton"));
    openButton->setObjectName(QStringLiteral("openButton"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveAsButton->setObjectName(QStringLiteral("saveAsButton"));
    addButton_->setObjectName(QStringLiteral("addButton"));
    loadButton->setObjectName(QStringLiteral("loadButton"));
    new QShortcut(QKeySequence::New, this, this, [this] { newClicked(); });
    new QShortcut(QKeySequence::Open, this, this, [this] { openClicked(); });
    new QShortcut(QKeySequence::Save, this, this, [this] { saveClicked(); });
    // Save As on Ctrl+Shift+S, and on the platform's own key where it has one.
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    // Ctrl+Shift+S is added only when the platform's list lacks it, so the key is not bound twice.
    if (!saveAsKeys.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)))
        saveAsKeys.append(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    auto* saveAsShortcut = new QShortcut(this);
    saveAsShortcut->setKeys(saveAsKeys);
    connect(saveAsShortcut, &QShortcut::activated, this, [this] { saveAsClicked(); });

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{newButton, openButton, saveButton, saveAsButton, recentButton_})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(addButton_);
    buttons->addWidget(loadButton);

    filterEdit_ = new QLineEdit(this);
    filterEdit_->setObjectName(QStringLiteral("filterEdit"));
    filterEdit_->setPlaceholderText(QStringLiteral("Filter"));
    filterEdit_->setClearButtonEnabled(true);
    filterColumn_ = new QComboBox(this);
    filterColumn_->setObjectName(QStringLiteral("filterColumn"));
    groupBox_ = new QComboBox(this);
    groupBox_->setObjectName(QStringLiteral("groupBox"));
    groupBox_->addItems({QStringLiteral("No grouping"), QStringLiteral("Group by design"), QStringLiteral("Group by shape")});
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(filterEdit_);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filterEdit_, 1);
    filterRow->addWidget(new QLabel(QStringLiteral("in"), this));
    filterRow->addWidget(filterColumn_);
    filterRow->addSpacing(12);
    filterRow->addWidget(groupBox_);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("collectionTable"));
    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    // -1 keeps the rows in the model's order until a header is clicked.
    table_->sortByColumn(-1, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // F2, typing, or a double click on a cell of the file's columns edits
    // it; a double click elsewhere, or Enter, loads the row.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setDefaultSectionSize(110);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The viewport's resize events refit the columns (see eventFilter).
    table_->viewport()->installEventFilter(this);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // The user's width becomes the column's share.
        if (fitting_ || column >= static_cast<int>(columnShares_.size())) return;
        // The width is divided by the scale in use. With shares totalling 1000 and a viewport of
        // 1500 the scale is 1.5, so dragging to 300 stores 200. With a viewport of 600 the scale
        // is floored at 0.75, so 300 stores 400. fitting_ keeps fitColumns' own resizes from being
        // stored.
        const double total = std::accumulate(columnShares_.begin(), columnShares_.end(), 0.0);
        const double scale = total > 0 ? std::max(kNarrowest, table_->viewport()->width() / total) : 1.0;
        columnShares_[static_cast<std::size_t>(column)] = width / scale;
    });
    // A new file or collection refits every column.
    connect(model_, &QAbstractItemModel::modelReset, this, &CollectionWindow::fitColumns);

    // The table's own actions: its context menu, and keys while it has the focus.
    const auto action = [this](const QString& text, const QString& name, const QList<QKeySequence>& keys,
                               auto&& slot) {
        // WidgetShortcut: the keys act only while the table has the focus. Added to the table, the
        // action is also listed in its context menu.
        auto* a = new QAction(text, table_);
        a->setObjectName(name);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, slot);
        table_->addAction(a);
    };
    action(QStringLiteral("Load into Input"), QStringLiteral("loadAction"), {}, [this] { loadRow(table_->currentIndex()); });
    action(QStringLiteral("Edit cell"), QStringLiteral("editAction"), {QKeySequence(Qt::Key_F2)}, [this] {
        // F2 on a read-only cell does nothing.
        if (table_->currentIndex().flags() & Qt::ItemIsEditable) table_->edit(table_->currentIndex());
    });
    action(QStringLiteral("Add row"), QStringLiteral("addRowAction"), {QKeySequence(Qt::Key_Insert)}, [this] { addRow(); });
    action(QStringLiteral("Delete row"), QStringLiteral("deleteRowAction"), {QKeySequence(QKeySequence::Delete)},
           [this] { deleteSelectedRows(); });
    auto* separator = new QAction(table_);
    separator->setSeparator(true);
    table_->addAction(separator);
    // Undo and redo reach the whole window; an edit box takes its own.
    QAction* undoAction = undo_->createUndoAction(this, QStringLiteral("Undo"));
    QAction* redoAction = undo_->createRedoAction(this, QStringLiteral("Redo"));
    undoAction->setObjectName(QStringLiteral("undoAction"));
    redoAction->setObjectName(QStringLiteral("redoAction"));
    undoAction->setShortcut(QKeySequence::Undo);
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The window's shortcut context makes undo and redo work anywhere in the window. Adding them
    // to the table too lists them in its context menu.
    for (QAction* a : {undoAction, redoAction}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        table_->addAction(a);
    }
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The undo stack's clean state drives the modified mark, so undoing back to the saved state
    // clears it.
    connect(undo_, &QUndoStack::cleanChanged, this, [this](bool clean) { setModified(!clean); });
    // Rows that are added or edited ask for their analysis through this.
    connect(model_, &CollectionModel::analysisNeeded, this, [this](const QList<int>& rows) { startAnalysis(rows); });
    connect(model_, &CollectionModel::rowsEdited, this, &CollectionWindow::rebuildGroups);

    groups_ = new QTreeWidget(this);
    groups_->setObjectName(QStringLiteral("groupTree"));
    groups_->setColumnCount(2);
    groups_->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Figures")});
    groups_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    groups_->setVisible(false);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(table_);
    splitter->addWidget(groups_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusLine"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    format_ = new QLabel(this);
    format_->setObjectName(QStringLiteral("formatLabel"));
    format_->setToolTip(QStringLiteral("How the file was read. It is saved in UTF-8, with its own separator."));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(filterRow);
    layout->addWidget(splitter, 1);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(format_);
    layout->addLayout(statusRow);
    resize(1000, 560);

    connect(newButton, &QPushButton::clicked, this, [this] { newClicked(); });
    connect(openButton, &QPushButton::clicked, this, [this] { openClicked(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] { saveAsClicked(); });
    connect(addButton_, &QPushButton::clicked, this, [this] { addCurrentClicked(); });
    connect(loadButton, &QPushButton::clicked, this, [this] { loadRow(table_->currentIndex()); });
    connect(table_, &QTableView::activated, this, [this](const QModelIndex& i) { loadRow(i); });
    connect(filterEdit_, &QLineEdit::textChanged, this, [this] { setFilter(filterEdit_->text(), filterColumn_->currentIndex() - 1); });
    connect(filterColumn_, &QComboBox::currentIndexChanged, this,
            [this] { setFilter(filterEdit_->text(), filterColumn_->currentIndex() - 1); });
    // The combo box's items must stay in the order of Grouping's values.
    connect(groupBox_, &QComboBox::currentIndexChanged, this, [this](int i) { setGrouping(static_cast<Grouping>(i)); });
    connect(groups_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Only items that carry a source row in Qt::UserRole select anything; the others are
        // ignored.
        const QVariant row = item->data(0, Qt::UserRole);
        if (!row.isValid()) return;
        // Invalid when the filter hides the row; then the selection stays as it was.
        const QModelIndex at = proxy_->mapFromSource(model_->index(row.toInt(), 0));
        if (at.isValid()) table_->setCurrentIndex(at);
    });
    connect(groups_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QVariant row = item->data(0, Qt::UserRole);
        if (row.isValid()) emit loadSequence(model_->name(row.toInt()), model_->sequence(row.toInt()));
    });
    rebuildRecentMenu();
}

QSettings& CollectionWindow::settings() { return *settings_; }

// A test may set ask_; otherwise the real dialogs are used.
AskUser& CollectionWindow::ask() const { return ask_ ? *ask_ : AskUser::dialogs(); }

void CollectionWindow::setCurrentSequenceSource(std::function<QString()> source) {
    currentSequence_ = std::move(source);
    addButton_->setVisible(static_cast<bool>(currentSequence_));
}

// Every message stays in the status line. A problem is shown in red and also in a modal warning
// through ask().
void CollectionWindow::showMessage(const QString& text, bool problem) {
    lastMessage_ = text;
    status_->setStyleSheet(problem ? QStringLiteral("color: red") : QString());
    status_->setText(text);
    if (problem) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Collection"), text, QMessageBox::Ok, this);
        ask().exec(box);
    }
}

void CollectionWindow::setModified(bool modified) {
    modified_ = modified;
    updateTitle();
}

void CollectionWindow::updateTitle() {
    const QString shown = fileName_.isEmpty() ? QStringLiteral("untitled") : QFileInfo(fileName_).fileName();
    // "[*]" is where Qt shows the modified mark that setWindowModified sets.
    setWindowTitle(QStringLiteral("Collection - %1[*]").arg(shown));
    setWindowModified(modified_);
}

// --- files -----------------------------------------------------------------

void CollectionWindow::newCollection() {
    // Bumping the generation drops the results of analyses still running for the old rows.
    ++generation_;
    pendingBatches_ = 0;
    analysisQueued_ = false;
    stopVerdicts();
    // An empty table with the two columns "name" and "sequence", at columns 0 and 1.
    model_->reset({"name", "sequence"}, 0, 1, {});
    undo_->clear();
    fileName_.clear();
    bom_ = false;
    // A new collection is saved as UTF-8, without a byte order mark, with commas.
    delimiter_ = ',';
    format_->setText(QStringLiteral("UTF-8, commas"));
    setModified(false);
    resetFilterColumns();
    rebuildGroups();
    showMessage(QStringLiteral("New collection"), false);
}

void CollectionWindow::resetFilterColumns() {
    // Signals are blocked so that clearing and refilling the list does not call setFilter with a
    // passing index.
    filterColumn_->blockSignals(true);
    filterColumn_->clear();
    filterColumn_->addItem(QStringLiteral("any column"));
    for (int c = 0; c < model_->columnCount(); ++c) filterColumn_->addItem(proxy_->headerData(c, Qt::Horizontal).toString());
    filterColumn_->blockSignals(false);
}

QString CollectionWindow::fileFormat() const { return format_->text(); }

// The whole file is read and parsed first. On any error the current collection is left as it was
// and false is returned.
bool CollectionWindow::openFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()), true);
        return false;
    }
    const QByteArray bytes = file.readAll();
    csv::Error error;
    const auto table = csv::read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
    std::optional<csv::CollectionColumns> cols;
    if (table) cols = csv::collectionColumns(*table, error);
    if (!table || !cols) {
        showMessage(QStringLiteral("Cannot open %1: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.text())),
                    true);
        return false;
    }
    ++generation_;
    pendingBatches_ = 0;
    stopVerdicts();
    std::vector<CollectionModel::Row> rows(table->rows.size());
    // Each row keeps every field of the file, so that saving writes its columns back.
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r].fields = table->rows[r];
    bom_ = table->byteOrderMark;
    delimiter_ = table->delimiter;
    model_->reset(table->header, cols->name, cols->sequence, std::move(rows));
    undo_->clear();
    fileName_ = path;
    setModified(false);
    resetFilterColumns();
    rememberRecent(path);
    // How it was read, and that it is saved in UTF-8.
    const bool utf8 = table->encoding == csv::Encoding::Utf8;
    // The encoding's name, the delimiter's name with an "s", and a note when the file was not
    // UTF-8 and will be saved as UTF-8.
    const QString reading = QStringLiteral("%1, %2s%3")
                                .arg(QString::fromStdString(csv::encodingName(table->encoding, table->byteOrderMark)),
                                     QString::fromStdString(csv::delimiterName(delimiter_)),
                                     utf8 ? QString() : QStringLiteral(" (saved as UTF-8)"));
    format_->setText(reading);
    // The status line repeats how the file was read only when that was not UTF-8 with commas.
    showMessage(QStringLiteral("%1: %2 figures%3")
                    .arg(QFileInfo(path).fileName())
                    .arg(model_->rows())
                    .arg(utf8 && delimiter_ == ',' ? QString() : QStringLiteral(", read as %1").arg(reading)),
                false);
    rebuildGroups();
    // The table is shown first; the analysis starts from the event loop.
    analysisQueued_ = true;
    // A later open or new collection changes generation_ before this runs, and then the analysis
    // is skipped.
    QTimer::singleShot(0, this, [this, generation = generation_] {
        if (generation != generation_) return;
        analysisQueued_ = false;
        // Every row of the file, 0 to rows()-1.
        QList<int> all(model_->rows());
        std::iota(all.begin(), all.end(), 0);
        startAnalysis(all);
    });
    return true;
}

// The byte order mark and the delimiter are kept as read, so a file read with semicolons is saved
// with semicolons.
bool CollectionWindow::saveFile(const QString& path) {
    csv::Table table;
    table.header = model_->header();
    table.rows = model_->fieldRows();
    table.byteOrderMark = bom_;
    table.delimiter = delimiter_;
    const std::string text = csv::write(table);
    // Whole or not at all: a failed save leaves the file on the disk as it was.
    QString reason;
    if (!cw::saveFile(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), &reason)) {
        showMessage(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason), true);
        return false;
    }
    fileName_ = path;
    undo_->setClean();
    setModified(false);
    rememberRecent(path);
    showMessage(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), false);
    return true;
}

// True means the caller may go on. "Save" answers with the save's own result, so a failed or
// cancelled save keeps the collection open.
bool CollectionWindow::maybeSave() {
    if (!modified_) return true;
    switch (ask().unsavedWork(this, QStringLiteral("Collection"),
                              QStringLiteral("The collection has unsaved changes. Save them?"))) {
        case AskUser::Unsaved::Save: return saveClicked();
        case AskUser::Unsaved::Discard: return true;
        case AskUser::Unsaved::Cancel: break;
    }
    return false;
}

void CollectionWindow::newClicked() {
    if (maybeSave()) newCollection();
}

void CollectionWindow::openClicked() {
    if (!maybeSave()) return;
    const QString path =
        ask().openPath(this, QStringLiteral("Open collection"), QStringLiteral("Collections (*.csv);;All files (*)"));
    if (!path.isEmpty()) openFile(path);
}

bool CollectionWindow::saveClicked() {
    // A collection with no file yet goes through Save As.
    if (fileName_.isEmpty()) return saveAsClicked();
    return saveFile(fileName_);
}

bool CollectionWindow::saveAsClicked() {
    QString path = ask().savePath(this, QStringLiteral("Save collection"), fileName_, QStringLiteral("Collections (*.csv)"));
    if (path.isEmpty()) return false;
    // A name typed without an extension gets ".csv".
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    return saveFile(path);
}

void CollectionWindow::closeEvent(QCloseEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    // No helper works for a closed window; showing it again resumes.
    stopVerdicts();
    event->accept();
}

void CollectionWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Verdicts resume only once no analysis or verdict run is going on and verdicts are still
    // wanted.
    if (!analysisRunning() && !verdictsRunning() && verdictsWanted()) startVerdicts();
}

QStringList CollectionWindow::recentFiles() const { return settings_->value(QLatin1String(kRecentKey)).toStringList(); }

void CollectionWindow::rememberRecent(const QString& path) {
    // Stored as an absolute path. Opening it again moves it to the front instead of adding it
    // twice, and the list is cut to kMaxRecent.
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList list = recentFiles();
    list.removeAll(full);
    list.prepend(full);
    while (list.size() > kMaxRecent) list.removeLast();
    settings_->setValue(QLatin1String(kRecentKey), list);
    rebuildRecentMenu();
}

void CollectionWindow::rebuildRecentMenu() {
    recentMenu_->clear();
    const QStringList list = recentFiles();
    for (const QString& path : list) {
        // Each entry keeps its own path and offers to save the current collection before opening
        // it.
        recentMenu_->addAction(QDir::toNativeSeparators(path), this, [this, path] {
            if (maybeSave()) openFile(path);
        });
    }
    // Disabled while the list is empty.
    recentButton_->setEnabled(!list.isEmpty());
}

// --- rows ------------------------------------------------------------------

void CollectionWindow::addFigure(const QString& name, const QString& sequenceText) {
    // Appended at the end as one undo step, named after the figure.
    model_->addRow(model_->rows(), name.toStdString(), sequenceText.toStdString(),
                   QStringLiteral("Add \"%1\"").arg(name));
    showMessage(QStringLiteral("Added \"%1\"").arg(name), false);
}

void CollectionWindow::addRow() {
    // The new row goes after the current row in the model's order, or at the end when no row is
    // current.
    const QModelIndex current = proxy_->mapToSource(table_->currentIndex());
    const int at = model_->addRow(current.isValid() ? current.row() + 1 : model_->rows(), {}, {},
                                  QStringLiteral("Add row"));
    QModelIndex shown = proxy_->mapFromSource(model_->index(at, NameColumn));
    if (!shown.isValid()) {  // the filter hides an empty row
        setFilter(QString());
        shown = proxy_->mapFromSource(model_->index(at, NameColumn));
    }
    table_->setCurrentIndex(shown);
    // From the event loop: a context menu that is closing would take the
    // editor's focus and close it.
    QTimer::singleShot(0, table_, [this, at = QPersistentModelIndex(shown)] {
        // The persistent index stays valid if rows move before this runs, and the edit is skipped
        // if the row is gone.
        if (at.isValid()) table_->edit(at);
    });
    showMessage(QStringLiteral("Added a row: type its name, then its sequence"), false);
}

void CollectionWindow::deleteSelectedRows() {
    QList<int> rows;
    // Selected rows are mapped back to the model's rows; with no selection, the current row is
    // deleted.
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows << proxy_->mapToSource(i).row();
    if (rows.isEmpty() && table_->currentIndex().isValid()) rows << proxy_->mapToSource(table_->currentIndex()).row();
    if (rows.isEmpty()) return;
    // The current row's place in the shown table, clamped below after the deletion.
    const int place = table_->currentIndex().row();
    const QString what = rows.size() == 1 ? QStringLiteral("Deleted \"%1\"").arg(model_->name(rows.front()))
                                          : QStringLiteral("Deleted %1 rows").arg(rows.size());
    model_->deleteRows(rows);
    // The row that took the place of the current one becomes current.
    const int left = proxy_->rowCount();
    if (left > 0) table_->setCurrentIndex(proxy_->index(std::clamp(place, 0, left - 1), NameColumn));
    showMessage(what + QStringLiteral(" (Ctrl+Z brings it back)"), false);
}

QString CollectionWindow::suggestedName() const {
    // When the sequence is unchanged since loadRow, the loaded name is offered. Otherwise the
    // samples are searched for the same checked sequence, and the text of its name before the
    // first double space is offered.
    const QString current = currentSequence_ ? currentSequence_().trimmed() : QString();
    if (current.isEmpty()) return {};
    if (!loadedName_.isEmpty() && loadedSequence_ == current) return loadedName_;
    for (const SampleEntry& sample : kSampleCatalogue) {
        // Every sample is checked again on each call.
        const FigureRecord r = checkFigure(std::string(sample.sequence));
        if (r.accepted && QString::fromStdString(r.sequence).trimmed() == current)
            return QString::fromStdString(std::string(sample.name)).section(QStringLiteral("  "), 0, 0).trimmed();
    }
    return {};
}

std::unique_ptr<QInputDialog> CollectionWindow::createNameDialog() {
    auto box = std::make_unique<QInputDialog>(this);
    const QString title = QStringLiteral("Add current figure");
    box->setWindowTitle(title);
    box->setLabelText(QStringLiteral("Name of the figure:"));
    box->setInputMode(QInputDialog::TextInput);
    box->setTextValue(suggestedName());
    // Room for the whole title beside the title bar's buttons, and for a
    // long name (the box takes its size from its layout).
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setMinimumWidth(std::max(360, 2 * box->fontMetrics().horizontalAdvance(title) + 120));
    return box;
}

void CollectionWindow::addCurrentClicked() {
    if (!currentSequence_) return;
    const QString sequence = currentSequence_().trimmed();
    if (sequence.isEmpty()) {
        showMessage(QStringLiteral("No checked sequence to add: press Check Input first"), true);
        return;
    }
    const auto box = createNameDialog();
    // A rejected dialog or a blank name adds nothing.
    if (ask().exec(*box) != QDialog::Accepted) return;
    const QString name = box->textValue();
    if (name.trimmed().isEmpty()) return;
    addFigure(name.trimmed(), sequence);
}

void CollectionWindow::loadRow(const QModelIndex& proxyIndex) {
    if (!proxyIndex.isValid()) return;
    const int row = proxy_->mapToSource(proxyIndex).row();
    // Remembered for the name "Add current figure" offers.
    const FigureRecord checked = checkFigure(model_->sequence(row).toStdString());
    loadedName_ = model_->name(row);
    loadedSequence_ = checked.accepted ? QString::fromStdString(checked.sequence).trimmed() : QString();
    emit loadSequence(model_->name(row), model_->sequence(row));
}

int CollectionWindow::rowCount() const { return model_->rows(); }

QString CollectionWindow::field(int row, const QString& header) const {
    // The first column whose header equals `header`; an empty string when there is none.
    const auto& h = model_->header();
    for (std::size_t c = 0; c < h.size(); ++c)
        if (QString::fromStdString(h[c]) == header) return QString::fromStdString(model_->row(row).fields[c]);
    return {};
}

void CollectionWindow::setFilter(const QString& text, int column) {
    // The widgets are set only when they differ, because their change signals call this method
    // again.
    if (filterEdit_->text() != text) filterEdit_->setText(text);
    if (filterColumn_->currentIndex() != column + 1) filterColumn_->setCurrentIndex(column + 1);
    // `column` -1 filters on every column and matches the combo box's "any column" entry at index
    // 0.
    proxy_->setFilterKeyColumn(column);
    proxy_->setFilterFixedString(text);
}

bool CollectionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, event);
}

// Each column keeps a share, and the shares are scaled together to fill the viewport. Only columns
// beyond the ones already known get a starting share, so the user's widths survive a refit.
void CollectionWindow::fitColumns() {
    // The designed widths of the analysis columns and the sequence; the
    // file's other columns start at the header's default.
    static constexpr int kDesigned[] = {170, 60, 75, 70, 120, 170, 170, 200};
    const auto n = static_cast<std::size_t>(model_->columnCount());
    const std::size_t had = columnShares_.size();
    columnShares_.resize(n);
    for (std::size_t c = had; c < n; ++c)
        columnShares_[c] = c < std::size(kDesigned) ? kDesigned[c] : table_->horizontalHeader()->defaultSectionSize();
    const double total = std::accumulate(columnShares_.begin(), columnShares_.end(), 0.0);
    const int width = table_->viewport()->width();
    // The designed shares total 1035. At a viewport of 828 the scale is 0.8, so the first column
    // gets 136. At a viewport of 600, 0.58 is raised to 0.75 and the table scrolls.
    const double scale = std::max(kNarrowest, width / total);
    // Set while resizing so that the sectionResized handler does not store these widths as the
    // user's shares.
    fitting_ = true;
    int used = 0;
    for (std::size_t c = 0; c < n; ++c) {
        int w = static_cast<int>(columnShares_[c] * scale);
        if (c + 1 == n) w = std::max(w, width - used);  // the last one takes what rounding left
        table_->horizontalHeader()->resizeSection(static_cast<int>(c), w);
        used += w;
    }
    fitting_ = false;
}

}  // namespace cw
