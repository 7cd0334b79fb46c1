// Tooltips kept clear of a strip of the window: where to ask Qt to show
// each one.
#include "ui/tip_placer.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

namespace cw {
namespace {

// Qt opens a tip a cursor's height below the point it is given (never
// more than this, for the cursors in use), or beside it for a huge cursor.
constexpr int kMaxDrop = 32;
// The room left between a tip and what it must not cover.
constexpr int kGap = 4;

}  // namespace

TipPlacer::TipPlacer(QWidget& strip, QObject* parent) : QObject(parent), strip_(strip) {}

void TipPlacer::watch(QWidget* control) { control->installEventFilter(this); }

QSize TipPlacer::tipSize(const QString& text, const QPoint& at) {
    // A label set up as Qt sets up its tooltip label: the tooltip font, a
    // margin of the style's tooltip frame plus one, an indent of one; plain
    // text wraps only where it is wider than the screen.
    QLabel probe(nullptr, Qt::ToolTip);
    probe.setFont(QToolTip::font());
    probe.ensurePolished();
    probe.setMargin(1 + probe.style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, &probe));
    probe.setFrameStyle(QFrame::NoFrame);
    probe.setAlignment(Qt::AlignLeft);
    probe.setIndent(1);
    probe.setText(text);
    probe.setWordWrap(Qt::mightBeRichText(text));
    QSize size = probe.sizeHint();
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!probe.wordWrap() && screen && size.width() > screen->geometry().width()) {
        probe.setWordWrap(true);
        size = probe.sizeHint();
    }
    return size + QSize(1, 1);  // Qt adds a pixel or so for the font's descent
}

bool TipPlacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->toolTip().isEmpty()) return QObject::eventFilter(watched, event);
    const QString text = control->toolTip();
    const QPoint pointer = static_cast<QHelpEvent*>(event)->globalPos();
    const QRect strip(strip_.mapToGlobal(QPoint(0, 0)), strip_.size());
    const int height = tipSize(text, pointer).height();
    // Where the tip may land when asked for at the pointer, and the rows the
    // strip takes with the gap round it.
    const int lowest = pointer.y() + kMaxDrop + height;
    const bool mayCover = strip.isValid() && lowest >= strip.top() - kGap && pointer.y() <= strip.bottom() + kGap;
    QPoint at = pointer;
    if (mayCover) {
        if (pointer.y() <= strip.bottom()) {
            // Above the strip and above the pointer, wherever Qt drops it.
            at.setY(std::min(strip.top(), pointer.y()) - kGap - kMaxDrop - height);
        } else {
            at.setY(strip.bottom() + kGap);
        }
    }
    QToolTip::showText(at, text, control);
    return true;
}

}  // namespace cw
