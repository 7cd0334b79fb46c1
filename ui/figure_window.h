// The Figure window: a drawing of the stored sequence, with the user's own
// crossing numbers, the direction of travel, the reversed crossings marked,
// and Save as SVG or PNG.
#pragma once

#include "drawing/drawing.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;

namespace cw {

class FigureWindow : public QWidget {
    Q_OBJECT

public:
    // Figures with more crossings than this are laid out off the UI thread.
    static constexpr int kSyncCrossings = 40;

    explicit FigureWindow(QWidget* parent = nullptr);
    ~FigureWindow() override;

    // Shows the given sequence (empty: a plain loop). `reversedLabels` are
    // the crossings whose weave was changed, marked in the drawing;
    // `movedTerms` the positions of the terms the last Move 3 pass moved,
    // highlighted along the strand.
    void setFigure(std::vector<int> terms, std::vector<int> reversedLabels, std::vector<int> movedTerms = {});

    // Whether a layout is still being computed.
    bool busy() const { return running_; }
    // The sequence drawn now, and the positions highlighted in it.
    const std::vector<int>& terms() const { return shown_.terms; }
    const std::vector<int>& movedTerms() const { return shown_.moved; }
    const drawing::Drawing& figure() const { return drawing_; }

    // Paints the figure into `target` (any painter: screen, image, SVG).
    void render(QPainter& painter, const QRectF& target) const;
    // Where a point of the drawing lands in `target`, and the scale used.
    QPointF mapPoint(drawing::Point p, const QRectF& target) const;
    double scaleFor(const QRectF& target) const;
    double penWidth(const QRectF& target) const;
    // Half the length of the cut in the under strand, in pixels.
    double gapHalfPixels(const drawing::Gap& gap, const QRectF& target) const;
    bool saveSvg(const QString& path) const;
    bool savePng(const QString& path, int width = 900, int height = 900) const;

signals:
    // A new drawing (or error) is shown.
    void drawn();

private:
    // A sequence to draw, with what is marked on it.
    struct Job {
        std::vector<int> terms, reversed, moved;
    };
    void startLayout(Job job);
    void takeLayout(std::uint64_t ticket, const drawing::Drawing& d);
    void saveAs();

    QWidget* canvas_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* saveButton_ = nullptr;

    // What is drawn now: the drawing and the sequence it was made from.
    Job shown_;
    drawing::Drawing drawing_;

    std::thread worker_;
    bool running_ = false;
    Job job_;  // the one being laid out
    bool havePending_ = false;
    Job pending_;  // the latest asked for while one was being laid out
    std::uint64_t ticket_ = 0;
};

}  // namespace cw
