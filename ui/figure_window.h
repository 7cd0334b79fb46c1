// The Figure window: a drawing of the stored sequence, with the user's own
// crossing numbers, the direction of travel, the reversed crossings marked,
// zoom and pan, and Save as SVG, PNG or PDF.
#pragma once

#include "drawing/drawing.h"
#include "ui/figure_render.h"

#include <QFutureWatcher>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;

namespace cw {

// What Save as... makes of the name the user typed and the filter chosen:
// the path to write and its format, or why nothing is written.
struct SavePath {
    QString path;
    figure::Format format = figure::Format::Svg;
    QString error;  // empty when the path can be written
    bool ok() const { return error.isEmpty() && !path.isEmpty(); }
};

// The file dialog's filters, in the order offered.
inline constexpr const char* kSaveFilterSvg = "SVG drawing (*.svg)";
inline constexpr const char* kSaveFilterPng = "PNG image (*.png)";
inline constexpr const char* kSaveFilterPdf = "PDF document (*.pdf)";

// A name with a known extension (.svg, .png, .pdf, any case) keeps it and
// its format; a name without one gets the chosen filter's; any other
// extension is refused. An empty name is a cancelled dialog: empty path, no error.
SavePath resolveSavePath(const QString& typed, const QString& selectedFilter);

class FigureWindow : public QWidget {
    Q_OBJECT

public:
    // Figures with more crossings than this are laid out off the UI thread.
    static constexpr int kSyncCrossings = 40;
    static constexpr const char* kNoFigureText = "No figure stored: press Check Input";
    // Where the window's place is kept between runs.
    static constexpr const char* kGeometryKey = "FigureWindow/geometry";

    explicit FigureWindow(QWidget* parent = nullptr);
    ~FigureWindow() override;

    // Shows the given sequence (empty: the stored figure unravelled, a plain
    // loop). `reversedLabels` are the crossings whose weave was changed,
    // marked in the drawing; `movedTerms` the positions of the terms the
    // last Move 3 pass moved, highlighted along the strand.
    void setFigure(std::vector<int> terms, std::vector<int> reversedLabels, std::vector<int> movedTerms = {});
    // No figure is stored: says so, draws nothing, and Save as... is off.
    void clearFigure();
    // The stored sequence cannot be drawn, for the given reason: says so in
    // the words used for a sequence no plane figure has; Save as... is off.
    void setUndrawable(const QString& reason);
    // The name Save as... suggests (without extension); "figure" by default.
    void setSuggestedName(const QString& name);
    QString suggestedName() const { return suggestedName_; }

    // Whether a layout is still being computed.
    bool busy() const { return running_ || havePending_; }
    // The sequence drawn now, and the positions highlighted in it.
    const std::vector<int>& terms() const { return scene_.terms(); }
    const std::vector<int>& movedTerms() const { return scene_.moved(); }
    const drawing::Drawing& figure() const { return scene_.drawing(); }
    const figure::Scene& scene() const { return scene_; }
    // The status line's whole text (it is shown elided when it is long).
    QString statusText() const;
    bool canSave() const;
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* fitButton() const { return fitButton_; }
    QWidget* canvas() const { return canvas_; }

    // Zoom (1: the whole figure fits; at most kMaxZoom) and pan, in pixels.
    static constexpr double kMaxZoom = 40;
    const figure::View& view() const { return view_; }
    // Zooms by `factor` keeping the canvas point `at` where it is.
    void zoomBy(double factor, QPointF at);
    void zoomBy(double factor);  // about the canvas's centre
    void panBy(QPointF delta);
    void fitView();

    // Paints the figure into `target` (any painter: screen, image, SVG), as
    // the whole figure fits.
    void render(QPainter& painter, const QRectF& target) const { scene_.paint(painter, target); }
    // Where a point of the drawing lands in `target`, and the scale used.
    QPointF mapPoint(drawing::Point p, const QRectF& target) const { return scene_.map(p, target); }
    double scaleFor(const QRectF& target) const { return scene_.scaleFor(target); }
    double penWidth(const QRectF& target) const { return scene_.penWidth(target); }
    // Half the length of the cut in the under strand, in pixels.
    double gapHalfPixels(const drawing::Gap& gap, const QRectF& target) const {
        return scene_.gapHalfPixels(gap, target);
    }
    bool saveSvg(const QString& path) const;
    bool savePng(const QString& path, int width = 900, int height = 900) const;
    bool savePdf(const QString& path) const;
    // Writes the whole figure in the canvas's shape; false (and why) when it cannot.
    bool saveTo(const QString& path, figure::Format format, QString* error = nullptr) const;

signals:
    // A new drawing (or error, or "no figure") is shown.
    void drawn();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // A sequence to draw, with what is marked on it.
    struct Job {
        std::vector<int> terms, reversed, moved;
    };
    enum class Mode { NoFigure, Figure, Undrawable };
    void startLayout(Job job);
    void layoutFinished();
    void present(Mode mode, figure::Scene scene, const QString& status);
    void setStatus(const QString& text);
    void saveAs();
    void rememberGeometry() const;

    QWidget* canvas_ = nullptr;
    QLabel* status_ = nullptr;
    QString statusText_;
    QPushButton* fitButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QString suggestedName_ = "figure";

    // What is shown now.
    Mode mode_ = Mode::NoFigure;
    figure::Scene scene_;
    figure::View view_;

    QFutureWatcher<drawing::Drawing> watcher_;
    bool running_ = false;
    Job job_;  // the one being laid out
    bool havePending_ = false;
    Job pending_;  // the latest asked for while one was being laid out
    std::uint64_t ticket_ = 0;  // the sequence asked for last
    std::uint64_t jobTicket_ = 0;  // the one being laid out
};

}  // namespace cw
