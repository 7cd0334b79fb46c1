// The verdict line of the main window: what the stored figure is, proven from
// its sequence by the verdict helper process, or "working..." meanwhile, or
// nothing when no sequence is stored. While Input holds another figure, the
// line says that it speaks of the stored one.
//
// Builds without the verdict compile verdict_line_null.cpp instead of
// verdict_line.cpp: the line then stays empty and no helper is ever started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QLineEdit;

namespace cw {

struct FigureState;
namespace topology {
struct Verdict;
}

class VerdictLine : public QObject {
    Q_OBJECT

public:
    // Answers whether reversing the given crossings gives a figure proven an
    // unknot (nullopt: not decided).
    using UnknotProof = std::function<std::optional<bool>(const std::vector<int>& reversed)>;

    // Whether this build has the verdict at all.
    static bool built();

    // `line` is the display written; `state` the figure it speaks of. Both
    // must outlive this object. The line starts off (see setEnabled).
    VerdictLine(QLineEdit& line, const FigureState& state, QObject* parent = nullptr);
    ~VerdictLine() override;  // no verdict arrives once this has returned

    // On, the line asks the helper for a verdict on the stored sequence now
    // and after every change; off, it stays empty and no helper runs.
    void setEnabled(bool enabled);
    // On, and the helper program is there to be started.
    bool available() const;
    // The helper program; empty: the one installed beside this program.
    // A running helper is stopped, and the line starts over.
    void setHelper(const std::string& path);

    // After a handler ran: `analysed` when it was the analysis, `before` the
    // stored sequence it started from. Asks for a verdict when the sequence
    // changed, changes only the advice when it did not, and empties the line
    // when no sequence is stored. An analysis that took the figure down to no
    // crossings proves it an unknot, if the sequence it started from is a
    // figure at all; after any analysis the verdict is that of the sequence
    // it started from, so that one no plane figure has stays "not planar".
    void follow(bool analysed, const std::vector<int>& before);

    // Whether Input holds the figure the line speaks of (see terms()). While
    // it does not, whatever the line shows starts with kStoredPrefix; the
    // prefix goes as soon as it does again. Starts true.
    void setInputMatches(bool matches);
    bool inputMatches() const { return inputMatches_; }
    // The sequence the line's verdict is on; empty when the line speaks of
    // none (off, or no sequence stored).
    std::vector<int> terms() const;
    static const QString kStoredPrefix;

    // The last analysis took the figure down to no crossings.
    bool unravelled() const { return unravelled_; }
    // The verdict shown says that no figure in the plane has the sequence.
    bool notPlanar() const;

    // For the weave-change search, run on another thread: one helper of its
    // own for all the questions of one search, each within 2 s. Empty when
    // the line is off or its helper is missing.
    UnknotProof unknotProof() const;

signals:
    // The line now shows this verdict (not "working...", not empty).
    void verdictShown(const QString& text);

private:
    // The line's text for `verdict` on the figure it speaks of.
    QString text(const topology::Verdict& verdict) const;
    // Takes a verdict from the helper's client; one on an earlier request
    // is dropped.
    void show(std::uint64_t ticket, const topology::Verdict& verdict);
    // Shows `text`, scrolled to its start unless `fromStart` is false.
    void display(const QString& text, bool fromStart = true);
    // Writes `text` into the line, after the prefix while Input holds
    // another figure; the empty text empties the line.
    void write(const QString& text);

    struct Service;  // the helper's client and what the line knows of it

    QLineEdit& line_;
    const FigureState& state_;
    std::unique_ptr<Service> service_;
    std::string helper_;
    bool unravelled_ = false;
    bool inputMatches_ = true;
    QString text_;  // what the line shows, without the prefix
};

}  // namespace cw
