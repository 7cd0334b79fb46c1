// The verdicts of the Collection window's figures: the verdict helper
// (topology/verdict_client.h) asked on the window's thread, a few helpers
// side by side, one figure each at a time, so that the window never waits.
// The words are those of the command line's records
// (topology/figure_verdict.h): "unknot", "knotted (3_1)", "not planar",
// "undecided". The helpers run only while there are figures to decide: they
// are ended when the last verdict is in, on cancel() and with this object.
//
// Builds without the verdict compile collection_verdicts_null.cpp instead:
// no helper, and every figure the moves do not unravel is undecided.
#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

#include "ui/figure_record.h"

namespace cw {

class CollectionVerdicts : public QObject {
    Q_OBJECT

public:
    // What a figure's verdict cell says when it is known without the
    // helper: no plane figure has the sequence ("not planar"), that cannot
    // be found out ("undecided"), or the moves unravel it ("unknot"); empty
    // when the helper must decide record.remainingTerms. `record` is
    // analyseFigure's, accepted. Quick; safe on any thread.
    static QString settled(const std::vector<int>& terms, bool unravels);

    // Not running, no helper started.
    explicit CollectionVerdicts(QObject* parent = nullptr);
    // Ends every helper and waits for each; no signal comes after.
    ~CollectionVerdicts() override;

    // The helper to start; empty (the default) looks in the usual places
    // (topology::defaultHelperPath). Takes effect at the next run.
    void setHelper(const QString& path);
    // With the verdict off (or no helper found) every figure asked is
    // answered at once with "(no verdict program)".
    void setEnabled(bool on);

    // Asks the verdict of the figure `id` (the window's row id; `hint` its
    // row, handed back) on `remainingTerms`, after those asked before it.
    // The answer comes as verdictReady, from the event loop, unless the
    // helper is off or missing: then before this returns.
    void ask(quint64 id, int hint, std::vector<int> remainingTerms);
    // Drops every figure asked and not answered, and ends the helpers.
    void cancel();
    // Whether figures asked still await their verdicts.
    bool running() const;

signals:
    void verdictReady(quint64 id, int hint, const QString& text);
    // The last figure asked has its verdict (not after cancel()).
    void finished();

private:
    struct Run;
    void feed();

    QString helper_;
    bool enabled_ = true;
    std::unique_ptr<Run> run_;
};

}  // namespace cw
