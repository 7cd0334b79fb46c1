#include "ui/collection_window.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTimer>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>
#include <optional>

#include "core/csv.h"
#include "ui/figure_record.h"
#include "ui/safe_save.h"

namespace cw {

// What the background analysis finds for one row.
struct CollectionAnalysis {
    bool accepted = false;
    QString check;  // "ok" or Check Input's message
    int crossings = 0;
    bool unravels = false;
    QString design;
    QString shape;
    QString remaining;  // what the moves leave (the verdict is asked of it)
};

namespace {

constexpr int kBatchRows = 250;
constexpr int kSortRole = Qt::UserRole;

CollectionAnalysis analyseRow(const std::string& sequence) {
    const FigureRecord r = analyseFigure(sequence);
    CollectionAnalysis a;
    a.accepted = r.accepted;
    a.check = QString::fromStdString(r.check);
    if (!r.accepted) return a;
    a.crossings = r.crossings;
    a.unravels = r.unravels;
    a.design = QString::fromStdString(r.design);
    a.shape = QString::fromStdString(r.shape);
    a.remaining = QString::fromStdString(r.remaining);
    return a;
}

}  // namespace

// The rows of the open collection and what is known of each.
class CollectionModel : public QAbstractTableModel {
public:
    struct Row {
        std::vector<std::string> fields;  // the file's columns, in its order
        std::optional<CollectionAnalysis> analysis;
        QString verdict;  // empty while unknown
    };

    explicit CollectionModel(QObject* parent) : QAbstractTableModel(parent) { reset({"name", "sequence"}, 0, 1, {}); }

    void reset(std::vector<std::string> header, std::size_t name, std::size_t sequence, std::vector<Row> rows) {
        beginResetModel();
        header_ = std::move(header);
        name_ = name;
        sequence_ = sequence;
        extra_.clear();
        for (std::size_t c = 0; c < header_.size(); ++c)
            if (c != name_ && c != sequence_) extra_.push_back(c);
        rows_ = std::move(rows);
        endResetModel();
    }

    int append(const std::string& name, const std::string& sequence) {
        Row row;
        row.fields.assign(header_.size(), std::string());
        row.fields[name_] = name;
        row.fields[sequence_] = sequence;
        const int at = static_cast<int>(rows_.size());
        beginInsertRows({}, at, at);
        rows_.push_back(std::move(row));
        endInsertRows();
        return at;
    }

    void setAnalysis(int row, CollectionAnalysis a) {
        Row& r = rows_[static_cast<std::size_t>(row)];
        if (a.accepted && a.unravels) r.verdict = QStringLiteral("unknot");  // the moves prove it
        r.analysis = std::move(a);
    }
    void analysisChanged(int first, int last) {
        if (first <= last)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
    void setVerdict(int row, const QString& verdict) {
        rows_[static_cast<std::size_t>(row)].verdict = verdict;
        const QModelIndex i = index(row, CollectionWindow::VerdictColumn);
        emit dataChanged(i, i);
    }

    const Row& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    int rows() const { return static_cast<int>(rows_.size()); }
    QString name(int r) const { return QString::fromStdString(row(r).fields[name_]); }
    QString sequence(int r) const { return QString::fromStdString(row(r).fields[sequence_]); }
    const std::vector<std::string>& header() const { return header_; }

    csv::Table table(bool bom) const {
        csv::Table t;
        t.header = header_;
        t.byteOrderMark = bom;
        for (const Row& r : rows_) t.rows.push_back(r.fields);
        return t;
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows(); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : CollectionWindow::FirstExtraColumn + static_cast<int>(extra_.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
            case CollectionWindow::NameColumn: return QStringLiteral("Name");
            case CollectionWindow::CheckColumn: return QStringLiteral("Check");
            case CollectionWindow::CrossingsColumn: return QStringLiteral("Crossings");
            case CollectionWindow::UnravelsColumn: return QStringLiteral("Unravels");
            case CollectionWindow::VerdictColumn: return QStringLiteral("Verdict");
            case CollectionWindow::DesignColumn: return QStringLiteral("Design code");
            case CollectionWindow::ShapeColumn: return QStringLiteral("Shape code");
            case CollectionWindow::SequenceColumn: return QStringLiteral("Sequence");
            default: {
                const auto k = static_cast<std::size_t>(section - CollectionWindow::FirstExtraColumn);
                return k < extra_.size() ? QString::fromStdString(header_[extra_[k]]) : QVariant();
            }
        }
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows()) return {};
        const Row& r = row(index.row());
        const auto& a = r.analysis;
        const int column = index.column();
        if (role == Qt::ForegroundRole) {
            if (a && !a->accepted) return QColor(Qt::red);
            return {};
        }
        if (role == Qt::ToolTipRole && column == CollectionWindow::CheckColumn && a) return a->check;
        if (role != Qt::DisplayRole && role != kSortRole) return {};
        const bool sort = role == kSortRole;
        switch (column) {
            case CollectionWindow::NameColumn: return QString::fromStdString(r.fields[name_]);
            case CollectionWindow::SequenceColumn: return QString::fromStdString(r.fields[sequence_]);
            case CollectionWindow::CheckColumn: return a ? a->check : QStringLiteral("...");
            case CollectionWindow::CrossingsColumn:
                if (!a || !a->accepted) return sort ? QVariant(-1) : QVariant(QString());
                return sort ? QVariant(a->crossings) : QVariant(QString::number(a->crossings));
            case CollectionWindow::UnravelsColumn:
                if (!a || !a->accepted) return QString();
                return a->unravels ? QStringLiteral("yes") : QStringLiteral("no");
            case CollectionWindow::VerdictColumn:
                if (!a || !a->accepted) return QString();
                return r.verdict.isEmpty() ? QStringLiteral("working...") : r.verdict;
            case CollectionWindow::DesignColumn: return a ? a->design : QString();
            case CollectionWindow::ShapeColumn: return a ? a->shape : QString();
            default: {
                const auto k = static_cast<std::size_t>(column - CollectionWindow::FirstExtraColumn);
                return k < extra_.size() ? QString::fromStdString(r.fields[extra_[k]]) : QVariant();
            }
        }
    }

private:
    std::vector<std::string> header_;
    std::size_t name_ = 0;
    std::size_t sequence_ = 1;
    std::vector<std::size_t> extra_;
    std::vector<Row> rows_;
};

// ---------------------------------------------------------------------------

CollectionWindow::CollectionWindow(QWidget* parent, QSettings* settings) : QWidget(parent), settings_(settings) {
    setWindowFlag(Qt::Window);
    if (!settings_) {
        ownSettings_ = std::make_unique<QSettings>(QStringLiteral("Cradlewise"), QStringLiteral("Cradlewise"));
        settings_ = ownSettings_.get();
    }
    // The verdicts' program: beside this one, or in the build tree.
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/cradlewise-cli"), dir + QStringLiteral("/../tools/cli/cradlewise-cli")}) {
        if (QFileInfo(candidate).isExecutable()) {
            verdictProgram_ = QFileInfo(candidate).canonicalFilePath();
            break;
        }
    }
    askSave = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Collection"), text,
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    };
    warn = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("Collection"), text); };
    askName = [this]() {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Add current figure"),
                                                   QStringLiteral("Name of the figure:"), QLineEdit::Normal, {}, &ok);
        return ok ? name : QString();
    };
    askOpenPath = [this]() {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open collection"), {},
                                            QStringLiteral("Collections (*.csv);;All files (*)"));
    };
    askSavePath = [this]() {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save collection"), fileName_,
                                                    QStringLiteral("Collections (*.csv)"));
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
        return path;
    };
    buildUi();
    newCollection();
}

CollectionWindow::~CollectionWindow() {
    ++generation_;  // results of batches still running are dropped
    if (verdictProcess_) {
        verdictProcess_->disconnect(this);
        verdictProcess_->kill();
        verdictProcess_->waitForFinished(2000);
    }
    // Batches still running hold no pointer to this window: their watchers
    // go with it and their results are dropped.
}

void CollectionWindow::buildUi() {
    model_ = new CollectionModel(this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(kSortRole);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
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
    new QShortcut(QKeySequence::SaveAs, this, this, [this] { saveAsClicked(); });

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
    table_->sortByColumn(-1, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setDefaultSectionSize(110);
    table_->horizontalHeader()->resizeSection(NameColumn, 170);
    table_->horizontalHeader()->resizeSection(CheckColumn, 60);
    table_->horizontalHeader()->resizeSection(CrossingsColumn, 75);
    table_->horizontalHeader()->resizeSection(UnravelsColumn, 70);
    table_->horizontalHeader()->resizeSection(VerdictColumn, 120);
    table_->horizontalHeader()->resizeSection(DesignColumn, 170);
    table_->horizontalHeader()->resizeSection(ShapeColumn, 170);
    table_->horizontalHeader()->resizeSection(SequenceColumn, 200);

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

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(filterRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(status_);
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
    connect(groupBox_, &QComboBox::currentIndexChanged, this, [this](int i) { setGrouping(static_cast<Grouping>(i)); });
    connect(groups_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant row = item->data(0, Qt::UserRole);
        if (!row.isValid()) return;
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

void CollectionWindow::setCurrentSequenceSource(std::function<QString()> source) {
    currentSequence_ = std::move(source);
    addButton_->setVisible(static_cast<bool>(currentSequence_));
}

void CollectionWindow::setVerdictProgram(const QString& path) { verdictProgram_ = path; }

void CollectionWindow::showMessage(const QString& text, bool problem) {
    lastMessage_ = text;
    status_->setStyleSheet(problem ? QStringLiteral("color: red") : QString());
    status_->setText(text);
    if (problem && warn) warn(text);
}

void CollectionWindow::setModified(bool modified) {
    modified_ = modified;
    updateTitle();
}

void CollectionWindow::updateTitle() {
    const QString shown = fileName_.isEmpty() ? QStringLiteral("untitled") : QFileInfo(fileName_).fileName();
    setWindowTitle(QStringLiteral("Collection - %1[*]").arg(shown));
    setWindowModified(modified_);
}

// --- files -----------------------------------------------------------------

void CollectionWindow::newCollection() {
    ++generation_;
    pendingBatches_ = 0;
    analysisQueued_ = false;
    if (verdictProcess_) verdictProcess_->kill();
    model_->reset({"name", "sequence"}, 0, 1, {});
    fileName_.clear();
    setModified(false);
    filterColumn_->blockSignals(true);
    filterColumn_->clear();
    filterColumn_->addItem(QStringLiteral("any column"));
    for (int c = 0; c < model_->columnCount(); ++c) filterColumn_->addItem(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    filterColumn_->blockSignals(false);
    rebuildGroups();
    showMessage(QStringLiteral("New collection"), false);
}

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
    if (verdictProcess_) verdictProcess_->kill();
    std::vector<CollectionModel::Row> rows(table->rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r].fields = table->rows[r];
    bom_ = table->byteOrderMark;
    model_->reset(table->header, cols->name, cols->sequence, std::move(rows));
    fileName_ = path;
    setModified(false);
    filterColumn_->blockSignals(true);
    filterColumn_->clear();
    filterColumn_->addItem(QStringLiteral("any column"));
    for (int c = 0; c < model_->columnCount(); ++c) filterColumn_->addItem(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    filterColumn_->blockSignals(false);
    rememberRecent(path);
    showMessage(QStringLiteral("%1: %2 figures").arg(QFileInfo(path).fileName()).arg(model_->rows()), false);
    rebuildGroups();
    // The table is shown first; the analysis starts from the event loop.
    analysisQueued_ = true;
    QTimer::singleShot(0, this, [this, generation = generation_] {
        if (generation != generation_) return;
        analysisQueued_ = false;
        startAnalysis(0);
    });
    return true;
}

bool CollectionWindow::saveFile(const QString& path) {
    const std::string text = csv::write(model_->table(bom_));
    // Whole or not at all: a failed save leaves the file on the disk as it was.
    QString reason;
    if (!cw::saveFile(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), &reason)) {
        showMessage(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason), true);
        return false;
    }
    fileName_ = path;
    setModified(false);
    rememberRecent(path);
    showMessage(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), false);
    return true;
}

bool CollectionWindow::maybeSave() {
    if (!modified_) return true;
    const int answer = askSave(QStringLiteral("The collection has unsaved changes. Save them?"));
    if (answer == QMessageBox::Save) return saveClicked();
    return answer == QMessageBox::Discard;
}

void CollectionWindow::newClicked() {
    if (maybeSave()) newCollection();
}

void CollectionWindow::openClicked() {
    if (!maybeSave()) return;
    const QString path = askOpenPath();
    if (!path.isEmpty()) openFile(path);
}

bool CollectionWindow::saveClicked() {
    if (fileName_.isEmpty()) return saveAsClicked();
    return saveFile(fileName_);
}

bool CollectionWindow::saveAsClicked() {
    const QString path = askSavePath();
    if (path.isEmpty()) return false;
    return saveFile(path);
}

void CollectionWindow::closeEvent(QCloseEvent* event) {
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

QStringList CollectionWindow::recentFiles() const { return settings_->value(QLatin1String(kRecentKey)).toStringList(); }

void CollectionWindow::rememberRecent(const QString& path) {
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
        recentMenu_->addAction(QDir::toNativeSeparators(path), this, [this, path] {
            if (maybeSave()) openFile(path);
        });
    }
    recentButton_->setEnabled(!list.isEmpty());
}

// --- rows ------------------------------------------------------------------

void CollectionWindow::addFigure(const QString& name, const QString& sequenceText) {
    const int row = model_->append(name.toStdString(), sequenceText.toStdString());
    setModified(true);
    showMessage(QStringLiteral("Added \"%1\"").arg(name), false);
    startAnalysis(row);
}

void CollectionWindow::addCurrentClicked() {
    if (!currentSequence_) return;
    const QString sequence = currentSequence_().trimmed();
    if (sequence.isEmpty()) {
        showMessage(QStringLiteral("No checked sequence to add: press Check Input first"), true);
        return;
    }
    const QString name = askName();
    if (name.trimmed().isEmpty()) return;
    addFigure(name.trimmed(), sequence);
}

void CollectionWindow::loadRow(const QModelIndex& proxyIndex) {
    if (!proxyIndex.isValid()) return;
    const int row = proxy_->mapToSource(proxyIndex).row();
    emit loadSequence(model_->name(row), model_->sequence(row));
}

int CollectionWindow::rowCount() const { return model_->rows(); }

QString CollectionWindow::field(int row, const QString& header) const {
    const auto& h = model_->header();
    for (std::size_t c = 0; c < h.size(); ++c)
        if (QString::fromStdString(h[c]) == header) return QString::fromStdString(model_->row(row).fields[c]);
    return {};
}

void CollectionWindow::setFilter(const QString& text, int column) {
    if (filterEdit_->text() != text) filterEdit_->setText(text);
    if (filterColumn_->currentIndex() != column + 1) filterColumn_->setCurrentIndex(column + 1);
    proxy_->setFilterKeyColumn(column);
    proxy_->setFilterFixedString(text);
}

// --- groups ----------------------------------------------------------------

void CollectionWindow::setGrouping(Grouping g) {
    grouping_ = g;
    if (groupBox_->currentIndex() != static_cast<int>(g)) groupBox_->setCurrentIndex(static_cast<int>(g));
    groups_->setVisible(g != Grouping::None);
    rebuildGroups();
}

void CollectionWindow::rebuildGroups() {
    groups_->clear();
    if (grouping_ == Grouping::None) return;
    std::map<QString, std::vector<int>> byCode;
    for (int r = 0; r < model_->rows(); ++r) {
        const auto& a = model_->row(r).analysis;
        if (!a || !a->accepted) continue;
        byCode[grouping_ == Grouping::Design ? a->design : a->shape].push_back(r);
    }
    std::vector<std::pair<QString, std::vector<int>>> sorted(byCode.begin(), byCode.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    int recurring = 0;
    for (const auto& [code, rows] : sorted) {
        auto* top = new QTreeWidgetItem(groups_, {code, QString::number(rows.size())});
        if (rows.size() > 1) ++recurring;
        for (int r : rows) {
            auto* child = new QTreeWidgetItem(top, {model_->name(r)});
            child->setData(0, Qt::UserRole, r);
        }
    }
    groups_->setHeaderLabels({grouping_ == Grouping::Design ? QStringLiteral("Design code") : QStringLiteral("Shape code"),
                              QStringLiteral("Figures")});
    Q_UNUSED(recurring);
}

// --- background work ---------------------------------------------------------

bool CollectionWindow::analysisRunning() const { return analysisQueued_ || pendingBatches_ > 0; }
bool CollectionWindow::verdictsRunning() const { return verdictProcess_ && verdictProcess_->state() != QProcess::NotRunning; }

void CollectionWindow::startAnalysis(int firstRow) {
    const int total = model_->rows();
    const quint64 generation = generation_;
    for (int begin = firstRow; begin < total; begin += kBatchRows) {
        const int end = std::min(total, begin + kBatchRows);
        std::vector<std::string> inputs;
        for (int r = begin; r < end; ++r) inputs.push_back(model_->sequence(r).toStdString());
        auto* watcher = new QFutureWatcher<std::vector<CollectionAnalysis>>(this);
        ++pendingBatches_;
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, begin, generation] {
            watcher->deleteLater();
            if (generation != generation_) return;
            const std::vector<CollectionAnalysis> results = watcher->result();
            for (std::size_t k = 0; k < results.size(); ++k) model_->setAnalysis(begin + static_cast<int>(k), results[k]);
            model_->analysisChanged(begin, begin + static_cast<int>(results.size()) - 1);
            if (--pendingBatches_ == 0) {
                rebuildGroups();
                emit analysisFinished();
                startVerdicts();
            }
        });
        watcher->setFuture(QtConcurrent::run([inputs = std::move(inputs)] {
            std::vector<CollectionAnalysis> out;
            out.reserve(inputs.size());
            for (const std::string& s : inputs) out.push_back(analyseRow(s));
            return out;
        }));
    }
    if (firstRow >= total && pendingBatches_ == 0) emit analysisFinished();
}

void CollectionWindow::startVerdicts() {
    if (verdictsRunning()) return;  // the rows left over are asked when it ends
    verdictRows_.clear();
    verdictNext_ = 0;
    verdictBuffer_.clear();
    QByteArray input;
    for (int r = 0; r < model_->rows(); ++r) {
        const auto& row = model_->row(r);
        if (!row.analysis || !row.analysis->accepted || !row.verdict.isEmpty()) continue;
        if (verdictProgram_.isEmpty()) {
            model_->setVerdict(r, QStringLiteral("(no verdict program)"));
            continue;
        }
        verdictRows_.push_back(r);
        input += row.analysis->remaining.toUtf8() + '\n';
    }
    if (verdictRows_.empty()) {
        emit verdictsFinished();
        return;
    }
    verdictGeneration_ = generation_;
    auto* process = new QProcess(this);
    verdictProcess_ = process;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == verdictProcess_) verdictOutput();
    });
    connect(process, &QProcess::finished, this, [this, process] {
        process->deleteLater();
        if (process == verdictProcess_) verdictDone();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && process == verdictProcess_) {
            process->deleteLater();
            verdictDone();
        }
    });
    process->start(verdictProgram_, {QStringLiteral("analyse"), QStringLiteral("-")});
    process->write(input);
    process->closeWriteChannel();
}

void CollectionWindow::verdictOutput() {
    verdictBuffer_ += verdictProcess_->readAllStandardOutput();
    int newline;
    while ((newline = verdictBuffer_.indexOf('\n')) >= 0) {
        const QByteArray line = verdictBuffer_.left(newline);
        verdictBuffer_.remove(0, newline + 1);
        if (verdictNext_ >= verdictRows_.size() || verdictGeneration_ != generation_) continue;
        const int row = verdictRows_[verdictNext_++];
        const QJsonObject rec = QJsonDocument::fromJson(line).object();
        QString verdict = rec.value(QStringLiteral("verdict")).toString();
        const QString knot = rec.value(QStringLiteral("knot")).toString();
        if (!knot.isEmpty()) verdict += QStringLiteral(" (%1)").arg(knot);
        model_->setVerdict(row, verdict.isEmpty() ? QStringLiteral("undecided") : verdict);
    }
}

void CollectionWindow::verdictDone() {
    const bool current = verdictGeneration_ == generation_;
    if (current) {
        // Rows the program did not answer (it failed) are left undecided.
        for (std::size_t k = verdictNext_; k < verdictRows_.size(); ++k)
            model_->setVerdict(verdictRows_[k], QStringLiteral("undecided"));
    }
    verdictRows_.clear();
    verdictProcess_ = nullptr;
    // Figures added while it ran, or a collection opened meanwhile.
    bool more = false;
    for (int r = 0; r < model_->rows() && !more; ++r) {
        const auto& row = model_->row(r);
        more = row.analysis && row.analysis->accepted && row.verdict.isEmpty();
    }
    if (more && !analysisRunning())
        startVerdicts();
    else if (!more)
        emit verdictsFinished();
}

}  // namespace cw
