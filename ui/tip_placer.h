// Tooltips that leave one strip of a window in sight (the main window's
// message line): a watched control's tip opens below the pointer as usual,
// unless it could cover the strip; then it opens above the strip (or below
// it, for a pointer below it), wholly clear of both the strip and the
// pointer.
//
// The place is chosen where the tip is asked for, from the size the tip
// will have, so that it is shown once, where it stays.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QPoint;

namespace cw {

class TipPlacer : public QObject {
    Q_OBJECT

public:
    // Keeps tips off `strip`, which must outlive this object.
    explicit TipPlacer(QWidget& strip, QObject* parent = nullptr);

    // From now on `control`'s tooltip (its toolTip(), when not empty) is
    // shown by this object.
    void watch(QWidget* control);

    // The size Qt gives a tooltip of `text` shown at `at` (global).
    static QSize tipSize(const QString& text, const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& strip_;
};

}  // namespace cw
