// The real main window: the controls of the form main_window.ui (laid out by
// the form's layouts), bound to the window model so that TLOM01's handlers
// read and write them, and the links to what follows the stored figure (the
// verdict line, the Figure window) and to the other windows.
//
// One job a file: main_window.cpp builds the window, wires the controls and
// binds the window model; main_tips.cpp holds the tooltips, main_boxes.cpp
// the boxes and dialogs, main_suggest.cpp the weave-change search and
// main_links.cpp the other windows.
//
// Tests reach the controls by the object names the form gives them
// (findChild), answer the boxes through setAskUser, and wait for what the
// window tells through its signals.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "core/weave_suggest.h"
#include "core/window_model.h"
#include "ui/lom01.h"

class QCloseEvent;
class QMessageBox;

namespace Ui {
class LOM01;
}

namespace cw {

class AskUser;
class SuggestRunner;
class CollectionWindow;
class TipPlacer;
class TraceWindow;
class VerdictLine;
class FigureLink;
class LookalikesLink;

class MainWindow : public QWidget, public WindowModel {
    Q_OBJECT

public:
    // The designed size, and the smallest size at which every control still
    // shows; the window can be made larger, and its memos, verdict line and
    // message line grow with it.
    static constexpr QSize kDesignedSize{984, 451};
    static constexpr QSize kMinimumSize{794, 395};
    // The size the window opens with on a screen of `available` size: the
    // designed one, made smaller (not below the minimum) where the screen
    // is smaller than the window at its designed place.
    static QSize openingSize(const QSize& available);

    // Creates the controls from the form, fills the sample list, then runs
    // FormCreate; the window is not yet shown.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // WindowModel on the real controls.
    std::string text(Control c) const override;
    void setText(Control c, const std::string& text) override;
    int label8Color() const override;
    void setLabel8Color(int bgr) override;
    void setLabel8Background(int bgr) override;
    void setLabel8Bold(bool bold) override;
    void setLabel8FontSize(int points) override;
    int samplesItemIndex() const override;
    int samplesItemCount() const override;
    std::string samplesItem(int index) const override;
    void showMessageBox(const std::string& text) override;
    int messageDialog(const std::string& caption, const std::string& text) override;
    void closeWindow() override;
    void tracePaused() override;

    // Who is shown every box and dialog of this window (the plain box, the
    // trace pause, the Suggest result, the window's own information boxes)
    // and the questions of the windows it opens; null: the real boxes and
    // dialogs. The window does not own it; it must outlive the window or be
    // replaced first. Windows already open are told too.
    void setAskUser(AskUser* ask);

    // The weave-change search runs beside the window; these say whether one
    // runs and let tests shorten its time budget.
    bool suggestRunning() const;
    void setSuggestOptions(SuggestOptions options) { suggestOptions_ = std::move(options); }

    // The verdict line: what the stored figure is, from a helper process.
    // Off, the line stays empty and no helper is started.
    void setVerdictEnabled(bool enabled);
    bool verdictAvailable() const;
    // The helper program; empty: the one installed beside this program.
    void setVerdictHelper(const std::string& path);

    // The boxes exactly as they are shown, so that tests can look at them.
    // The plain box: `text` with an OK button, captioned "Help".
    std::unique_ptr<QMessageBox> createMessageBox(const QString& text);
    // The Help box: the plain box with an "Open documentation" button that
    // opens the user's guide, or says where it was looked for.
    std::unique_ptr<QMessageBox> createHelpBox(const QString& text);
    // Opens the user's guide; where it cannot, an information box says where
    // it was looked for.
    void openDocumentation();
    // The OK/Cancel dialog (the trace pause) opens below the Sequence display
    // it speaks of, or above it or beside the window where the screen has no
    // room there; never over it.
    std::unique_ptr<QMessageBox> createMessageDialog(const QString& caption, const QString& text);

    TLOM01& lom() { return lom_; }
    const TLOM01& lom() const { return lom_; }

signals:
    // A handler that may change the stored figure has run (Check Input, a
    // weave change, Clear Input, a sample or a collection's figure loaded,
    // the analysis), or the analysis paused in trace mode; the verdict line
    // and the Figure window have been told.
    void figureChanged();
    // Analyse Sequence has ended (after figureChanged).
    void analysisEnded();
    // The verdict line now shows this verdict (not "working...").
    void verdictShown(const QString& text);
    // Suggest's outcome has been dealt with: shown and any choice put into
    // the weave entry box, or the box saying the sequence changed was shown.
    void suggestFinished();

protected:
    // Quit, the close box and the window manager's close: each open window
    // with unsaved work asks first (Cancel in any keeps every window as it
    // was); then every other window closes with this one and the program
    // ends.
    void closeEvent(QCloseEvent* event) override;

private:
    // What a handler may have done to the stored figure, as the window is
    // told by the control that ran it.
    enum class Effect {
        None,      // Help, Quit: the figure stays as it is
        Changed,   // Check Input, a weave change, Clear Input, a sample
        Analysed,  // Analyse Sequence
    };

    // The settings the form cannot hold: sizes, fonts, colours, the list.
    void setUpControls();
    // Gives every control its tooltip, kept off the message line.
    void setUpToolTips();
    void connectEvents();
    // Runs one handler; nothing it throws gets past the event loop.
    void run(void (TLOM01::*handler)(), Effect effect);
    void run(const std::function<void()>& action, Effect effect);
    // The hint under the message line, after a Check Input or a load: what
    // was left unread, and for a refused text what to do about it; else
    // which figure Input holds (loadedFigureNote), else how to start.
    void showCutNotice();
    // "Input holds ..." naming the collection row or sample Input holds as
    // it was loaded; empty when it holds anything else.
    QString loadedFigureNote() const;
    // The notice beside the Sequence heading, shown while trace mode is on.
    void showTraceMode();
    // Tells the verdict line whether Input still holds the figure it speaks
    // of: the text last checked, or one that checks to the same terms.
    void followInput();
    // Sizes the message line to its text and font now, not at the next
    // layout pass.
    void fitMessageLine();
    // Puts `text` into Input as one edit that Ctrl+Z takes back.
    void replaceInput(const QString& text);
    // Who answers the boxes: the object set by setAskUser, else the real
    // boxes.
    AskUser& ask() const;
    // A box of the window's own (not one of the handlers'): `text` under
    // `caption`, with an OK button.
    void showInfoBox(const std::string& caption, const std::string& text);

    // Weave-change search: start it on a copy of the state, and take its
    // outcome back on the UI thread.
    void startSuggest();
    void finishSuggest(const SuggestResult& result, const std::vector<int>& searchedTerms);

    // Opens the Collection window; a row chosen there is loaded as a sample.
    void openCollection();
    void loadFromCollection(const QString& name, const QString& sequence);
    // Opens the Trace window; its sequence goes into Input as if typed.
    void openTrace();
    // The look-alikes of the stored figure, the crossings in the weave
    // entry box (or all) marked not known; or of a marked sequence.
    void lookalikesOfStoredFigure();
    void openLookalikes(const QString& sequenceWithMarks);

    // The name the Figure window offers when its picture is saved: the
    // figure loaded from a collection, while Input holds what was loaded;
    // otherwise the sample's.
    QString figureName() const;
    // Puts a sequence from another window into Input, as if typed.
    void takeSequence(const QString& sequence);

    std::unique_ptr<Ui::LOM01> ui_;
    TLOM01 lom_;
    AskUser* ask_ = nullptr;

    SuggestOptions suggestOptions_;
    SuggestRunner* suggest_ = nullptr;
    TipPlacer* tips_ = nullptr;

    std::unique_ptr<VerdictLine> verdict_;
    std::unique_ptr<FigureLink> figure_;
    std::unique_ptr<LookalikesLink> lookalikes_;
    QPointer<CollectionWindow> collection_;
    QPointer<TraceWindow> trace_;
    bool helpShown_ = false;  // the box being shown is the Help box
    bool undoableInput_ = false;  // a handler's writes to Input can be undone
    QString loadedName_;       // the name of a figure loaded from a collection
    std::string loadedInput_;  // and its sequence as loaded into Input
};

}  // namespace cw
