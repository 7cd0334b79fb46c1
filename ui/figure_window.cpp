/*
 * Shows one figure's Scene on a canvas, with the zoom and pan kept in the window and a one-line
 * status above. Short sequences are laid out at once on the calling thread; longer ones run on a
 * worker thread watched by watcher_. Each request bumps ticket_, only the latest result is shown,
 * and while a layout runs only the newest further request is kept. present() installs every new
 * scene, resets the view and refreshes the status and buttons. Saving turns the dialog's answer
 * into a path and format with resolveSavePath, then sizes the picture from the canvas's shape.
 */
#include "ui/figure_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

// A one-line label that never asks for more width than it is given: a long
// text is elided, and shown whole in its tooltip.
class StatusLabel : public QLabel {
public:
    // The ignored horizontal policy and zero width hints let the layout give this label whatever
    // width is left, so a long status never widens the window.
    explicit StatusLabel(QWidget* parent) : QLabel(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        refresh();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    // Re-elides the full text to the current width; it runs on each new text and on each resize.
    void refresh() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))); }
    QString full_;
};

// All zoom and pan state lives in the owner; the canvas paints the owner's scene with its view and
// forwards wheel and drag input.
class Canvas : public QWidget {
public:
    explicit Canvas(FigureWindow* owner) : QWidget(owner), owner_(owner) {
        setMinimumSize(200, 200);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::OpenHandCursor);
        setToolTip("Wheel or Ctrl+plus/minus: zoom; drag: move the picture; Fit: the whole figure");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_->scene().paint(painter, QRectF(rect()), owner_->view());
    }
    void wheelEvent(QWheelEvent* event) override {
        // One wheel notch reports 120, so each notch zooms by 1.25, two notches by 1.5625 and a
        // half step by √1.25, always about the cursor.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0) owner_->zoomBy(std::pow(1.25, steps), event->position());
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Only the left button drags; other buttons go to the base class.
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        dragging_ = true;
        last_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) return QWidget::mouseMoveEvent(event);
        // Pans by the movement since the last event, so the picture follows the cursor.
        owner_->panBy(event->position() - last_);
        last_ = event->position();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }

private:
    FigureWindow* owner_;
    bool dragging_ = false;
    QPointF last_;
};

QString cannotDraw(const QString& reason) { return "Cannot draw this sequence: " + reason; }

}  // namespace

// An empty answer means the dialog was cancelled and returns the default result. A name is taken
// from the last path component; a path ending in a separator, or a name of "." or "..", is
// refused.
SavePath resolveSavePath(const QString& typed, const QString& selectedFilter) {
    SavePath out;
    if (typed.isEmpty()) return out;
    const QString name = QFileInfo(typed).fileName();
    if (name.isEmpty() || name == "." || name == "..") {
        out.error = QString("\"%1\" is not a file name: type a name for the picture.").arg(typed);
        return out;
    }
    // dot > 0 treats a name with only a leading dot as having no suffix: ".png" with the SVG
    // filter becomes ".png.svg". A known suffix overrides the chosen filter, so "a.PNG" is saved
    // as PNG; an unknown one such as "a.jpg" is refused.
    const qsizetype dot = name.lastIndexOf('.');
    const QString suffix = dot > 0 ? name.mid(dot + 1) : QString();
    if (!suffix.isEmpty()) {
        const std::optional<figure::Format> format = figure::formatForSuffix(suffix);
        if (!format) {
            out.error = QString("Cannot save the figure as \"%1\": .%2 is not a format it can be saved in. "
                                "Use .svg, .png or .pdf.")
                            .arg(name, suffix);
            return out;
        }
        out.path = typed;
        out.format = *format;
        return out;
    }
    // With no suffix the filter chooses the format, SVG by default. For example, "fig" or "fig."
    // with the PNG filter becomes "fig.png".
    if (selectedFilter.contains("*.png", Qt::CaseInsensitive)) out.format = figure::Format::Png;
    else if (selectedFilter.contains("*.pdf", Qt::CaseInsensitive)) out.format = figure::Format::Pdf;
    else out.format = figure::Format::Svg;
    // "x." takes the extension after its own dot.
    out.path = typed + (typed.endsWith('.') ? "" : ".") + figure::suffixFor(out.format);
    return out;
}

FigureWindow::FigureWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Figure");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* status = new StatusLabel(this);
    status_ = status;
    fitButton_ = new QPushButton("F&it", this);
    fitButton_->setToolTip("Show the whole figure (Ctrl+0)");
    saveButton_ = new QPushButton("&Save as...", this);
    saveButton_->setToolTip("Save the picture as SVG, PNG or PDF (Ctrl+S or Ctrl+Shift+S)");
    row->addWidget(status_, 1);
    row->addWidget(fitButton_);
    row->addWidget(saveButton_);
    layout->addLayout(row);
    canvas_ = new Canvas(this);
    layout->addWidget(canvas_, 1);
    connect(fitButton_, &QPushButton::clicked, this, [this] { fitView(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveAs(); });
    // Ctrl+plus, also as Ctrl+= (plus without Shift), and the platform's own zoom keys; each once.
    auto addKeys = [this](QList<QKeySequence> keys, double factor) {
        QList<QKeySequence> unique;
        for (const QKeySequence& k : keys)
            if (!k.isEmpty() && !unique.contains(k)) unique.append(k);
        for (const QKeySequence& k : unique)
            connect(new QShortcut(k, this), &QShortcut::activated, this, [this, factor] { zoomBy(factor); });
    };
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
             QKeySequence(QKeySequence::ZoomIn)},
            1.25);
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)}, 1 / 1.25);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this), &QShortcut::activated, this,
            [this] { fitView(); });
    // The picture is only ever saved as a new file: Ctrl+S and Ctrl+Shift+S
    // (and the platform's own Save As key) both mean Save as....
    QList<QKeySequence> saveKeys = QKeySequence::keyBindings(QKeySequence::Save);
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::SaveAs) +
                                     QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)})
        if (!k.isEmpty() && !saveKeys.contains(k)) saveKeys.append(k);
    // One shortcut carries every save key, without repeats or empty bindings.
    auto* saveShortcut = new QShortcut(this);
    saveShortcut->setKeys(saveKeys);
    connect(saveShortcut, &QShortcut::activated, this, [this] { saveAs(); });
    connect(&watcher_, &QFutureWatcher<drawing::Drawing>::finished, this, [this] { layoutFinished(); });

    resize(620, 660);
    // The saved geometry overrides the default 620 × 660 when there is one.
    const QSettings settings("Cradlewise", "Cradlewise");
    const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    present(Mode::NoFigure, {}, kNoFigureText);
}

FigureWindow::~FigureWindow() {
    if (isVisible()) rememberGeometry();
    // The layout cannot be stopped half way; it is short.
    watcher_.waitForFinished();
}

void FigureWindow::rememberGeometry() const {
    QSettings settings("Cradlewise", "Cradlewise");
    settings.setValue(kGeometryKey, saveGeometry());
}

void FigureWindow::hideEvent(QHideEvent* event) {
    // Only hides made by the program store the geometry; hides the window system makes on its own
    // do not.
    if (!event->spontaneous()) rememberGeometry();
    QWidget::hideEvent(event);
}

// A request made while a layout runs replaces any pending one, so only the newest waits. Its
// ticket is already current, so the running result will be dropped.
void FigureWindow::setFigure(std::vector<int> terms, std::vector<int> reversedLabels, std::vector<int> movedTerms) {
    Job job{std::move(terms), std::move(reversedLabels), std::move(movedTerms)};
    ++ticket_;
    if (running_) {
        havePending_ = true;
        pending_ = std::move(job);
        return;
    }
    startLayout(std::move(job));
}

void FigureWindow::clearFigure() {
    // Also drops any pending request, so nothing laid out later replaces the empty view.
    ++ticket_;  // what is being laid out is not wanted any more
    havePending_ = false;
    present(Mode::NoFigure, {}, kNoFigureText);
    emit drawn();
}

void FigureWindow::setUndrawable(const QString& reason) {
    ++ticket_;
    havePending_ = false;
    present(Mode::Undrawable, {}, cannotDraw(reason));
    emit drawn();
}

void FigureWindow::setSuggestedName(const QString& name) {
    QString clean;
    // Characters that file names commonly forbid, and control characters, become '_': "a/b: c"
    // becomes "a_b_ c". An empty result falls back to "figure".
    for (QChar c : name.trimmed())
        clean += (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
                  c == '|' || c.category() == QChar::Other_Control)
                     ? QChar('_')
                     : c;
    suggestedName_ = clean.isEmpty() ? QString("figure") : clean;
}

void FigureWindow::startLayout(Job job) {
    job_ = std::move(job);
    jobTicket_ = ticket_;
    // Up to 2 × kSyncCrossings terms are laid out right away and shown with drawn() emitted. An
    // empty status makes present() show the crossing count.
    if (static_cast<int>(job_.terms.size()) <= 2 * kSyncCrossings) {
        drawing::Drawing d = drawing::layout(job_.terms);
        const Job done = std::move(job_);
        QString status;
        if (!d.ok) status = cannotDraw(QString::fromStdString(d.error));
        else if (d.plainLoop) status = "No crossings: a plain loop";
        figure::Scene scene(std::move(d), done.terms, done.reversed, done.moved);
        present(Mode::Figure, std::move(scene), status);
        emit drawn();
        return;
    }
    running_ = true;
    setStatus("Drawing...");
    // The terms are copied into the task so the worker never reads job_.
    watcher_.setFuture(QtConcurrent::run([terms = job_.terms] { return drawing::layout(terms); }));
}

void FigureWindow::layoutFinished() {
    running_ = false;
    // The result is collected before anything else. wanted compares the ticket taken at start with
    // the current one.
    drawing::Drawing d = watcher_.future().result();
    const bool wanted = jobTicket_ == ticket_;
    // A pending request is always newer, so it is started and this result is thrown away.
    if (havePending_) {
        havePending_ = false;
        startLayout(std::move(pending_));
        return;
    }
    if (!wanted) return;  // cleared meanwhile
    QString status;
    if (!d.ok) status = cannotDraw(QString::fromStdString(d.error));
    figure::Scene scene(std::move(d), job_.terms, job_.reversed, job_.moved);
    present(Mode::Figure, std::move(scene), status);
    emit drawn();
}

void FigureWindow::present(Mode mode, figure::Scene scene, const QString& status) {
    mode_ = mode;
    scene_ = std::move(scene);
    view_ = {};
    QString text = status;
    // With no given status, a paintable scene shows its crossing count and how many terms are
    // banded.
    if (text.isEmpty() && scene_.paintable()) {
        text = QString("%1 crossings").arg(scene_.drawing().crossings.size());
        if (!scene_.moved().empty())
            text += QString("; highlighted: the %1 terms the last Move 3 pass moved").arg(scene_.moved().size());
    }
    setStatus(text);
    saveButton_->setEnabled(canSave());
    fitButton_->setEnabled(scene_.paintable());
    canvas_->update();
}

void FigureWindow::setStatus(const QString& text) {
    statusText_ = text;
    static_cast<StatusLabel*>(status_)->setFullText(text);
}

QString FigureWindow::statusText() const { return statusText_; }

bool FigureWindow::canSave() const { return mode_ == Mode::Figure && scene_.paintable(); }

void FigureWindow::zoomBy(double factor, QPointF at) {
    // A zero, negative or NaN factor is ignored. The zoom stays between 1 (the whole figure) and
    // kMaxZoom.
    if (!scene_.paintable() || !(factor > 0)) return;
    const double zoom = std::clamp(view_.zoom * factor, 1.0, kMaxZoom);
    const QPointF centre = QRectF(canvas_->rect()).center();
    // The canvas point `at` shows the same point of the figure before and after.
    view_.pan = at - centre - (at - centre - view_.pan) * (zoom / view_.zoom);
    view_.zoom = zoom;
    // Back at zoom 1 the pan is dropped so the whole figure is centred again.
    if (zoom == 1) view_.pan = {};
    canvas_->update();
}

void FigureWindow::zoomBy(double factor) { zoomBy(factor, QRectF(canvas_->rect()).center()); }

void FigureWindow::panBy(QPointF delta) {
    if (!scene_.paintable()) return;
    view_.pan += delta;
    // Keep some of the picture in sight.
    const QSizeF size = canvas_->size();
    // The pan may reach the canvas size times (zoom − 0.5) each way, which is half the canvas at
    // zoom 1.
    const double reachX = size.width() * (view_.zoom - 0.5), reachY = size.height() * (view_.zoom - 0.5);
    view_.pan = {std::clamp(view_.pan.x(), -reachX, reachX), std::clamp(view_.pan.y(), -reachY, reachY)};
    canvas_->update();
}

void FigureWindow::fitView() {
    view_ = {};
    canvas_->update();
}

bool FigureWindow::saveSvg(const QString& path) const {
    // These fixed-size saves return false without a message when there is nothing to save.
    return canSave() && figure::writeFile(scene_, path, figure::Format::Svg, QSize(800, 800));
}

bool FigureWindow::savePng(const QString& path, int width, int height) const {
    return canSave() && figure::writeFile(scene_, path, figure::Format::Png, QSize(width, height));
}

bool FigureWindow::savePdf(const QString& path) const {
    return canSave() && figure::writeFile(scene_, path, figure::Format::Pdf, QSize(800, 800));
}

bool FigureWindow::saveTo(const QString& path, figure::Format format, QString* error) const {
    if (!canSave()) {
        if (error) *error = "there is no picture to save";
        return false;
    }
    // The canvas's shape, the long side 1000 pixels (2000 for PNG).
    const QSizeF shape = canvas_->size().isEmpty() ? QSizeF(1, 1) : QSizeF(canvas_->size());
    const double longSide = format == figure::Format::Png ? 2000 : 1000;
    const double k = longSide / std::max(shape.width(), shape.height());
    const QSize size(std::max(16, static_cast<int>(std::lround(shape.width() * k))),
                     std::max(16, static_cast<int>(std::lround(shape.height() * k))));
    return figure::writeFile(scene_, path, format, size, error);
}

void FigureWindow::saveAs() {
    if (!canSave()) return;
    const QString filters = QString("%1;;%2;;%3").arg(kSaveFilterSvg, kSaveFilterPng, kSaveFilterPdf);
    QString selected = kSaveFilterSvg;
    // The dialog opens on the suggested name with .svg and the SVG filter. A typing error is shown
    // as a warning, a cancel does nothing, and a successful save is reported in the status line.
    const QString typed = QFileDialog::getSaveFileName(this, "Save the figure", suggestedName_ + ".svg", filters,
                                                       &selected);
    const SavePath target = resolveSavePath(typed, selected);
    if (!target.error.isEmpty()) {
        QMessageBox::warning(this, "Save as", target.error);
        return;
    }
    if (!target.ok()) return;  // cancelled
    QString error;
    if (saveTo(target.path, target.format, &error)) {
        setStatus("Saved " + target.path);
    } else {
        QMessageBox::warning(this, "Save as", "The figure was not saved: " + error + ".");
    }
}

}  // namespace cw
