// The verdict line on the verdict helper's client (topology/verdict_client).
#include "ui/verdict_line.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <QLineEdit>

#include "topology/verdict_client.h"
#include "ui/stored_terms.h"

namespace cw {

struct VerdictLine::Service {
    std::unique_ptr<topology::VerdictService> client;  // null while the line is off
    std::uint64_t ticket = 0;                          // the request the line waits for
    std::vector<int> terms;                            // the sequence the line speaks of
    bool movesTried = false;                           // the analysis has run on it and left terms
    std::optional<topology::Verdict> last;             // the verdict on `terms`, once come
};

namespace {

const QString kWorking = QStringLiteral("Verdict: working...");

}  // namespace

const QString VerdictLine::kStoredPrefix = QStringLiteral("Stored figure (not the one in Input): ");

bool VerdictLine::built() { return true; }

VerdictLine::VerdictLine(QLineEdit& line, const FigureState& state, QObject* parent)
    : QObject(parent), line_(line), state_(state), service_(std::make_unique<Service>()) {}

VerdictLine::~VerdictLine() = default;

void VerdictLine::setEnabled(bool enabled) {
    Service& s = *service_;
    if (enabled && !s.client) {
        topology::VerdictOptions options;
        options.helper = helper_;
        s.client = std::make_unique<topology::VerdictService>(topology::VerdictService::Callback{}, options);
        connect(s.client.get(), &topology::VerdictService::verdictReady, this,
                [this](quint64 ticket, const topology::Verdict& verdict) { show(ticket, verdict); });
    } else if (!enabled) {
        s.client.reset();
    }
    s.terms.clear();
    s.ticket = 0;
    s.last.reset();
    write({});
    follow(false, {});
}

void VerdictLine::setHelper(const std::string& path) {
    helper_ = path;
    if (service_->client) {
        setEnabled(false);
        setEnabled(true);
    }
}

bool VerdictLine::available() const {
    std::error_code ec;
    const std::filesystem::path helper =
        helper_.empty() ? topology::defaultHelperPath() : std::filesystem::path(helper_);
    return service_->client && std::filesystem::is_regular_file(helper, ec);
}

bool VerdictLine::notPlanar() const {
    return service_->last && service_->last->kind == topology::Verdict::NotPlanar;
}

void VerdictLine::follow(bool analysed, const std::vector<int>& before) {
    Service& s = *service_;
    unravelled_ = analysed && !before.empty() && state_.CSlen == 0;
    if (!s.client) return;
    if (unravelled_) {
        // The moves took the figure down to no crossings, which proves it an
        // unknot if it is a figure at all: the verdict on the sequence they
        // started from says whether it can be drawn in the plane.
        s.movesTried = true;
        if (before != s.terms) {
            s.terms = before;
            s.last.reset();
            s.ticket = s.client->request(before);
        }
        if (s.last) {
            display(text(*s.last));
        } else {
            write(kWorking);
        }
        return;
    }
    if (state_.CSlen == 0) {
        s.client->cancel();
        s.terms.clear();
        s.ticket = 0;
        s.last.reset();
        write({});
        return;
    }
    // After an analysis the verdict is the one on the sequence it started
    // from: the same knot when a plane figure has that sequence, and "not
    // planar" when none has, whatever the moves made of it.
    std::vector<int> terms = analysed && !before.empty() ? before : storedTerms(state_);
    if (terms == s.terms) {
        // Same figure: only the advice may change, with whether the moves
        // have just been tried on it.
        if (analysed != s.movesTried) {
            s.movesTried = analysed;
            if (s.last) display(text(*s.last), false);
        }
        return;
    }
    s.terms = terms;
    s.movesTried = analysed;
    s.last.reset();
    write(kWorking);
    s.ticket = s.client->request(std::move(terms));
}

VerdictLine::UnknotProof VerdictLine::unknotProof() const {
    if (!available()) return {};
    // One helper for all the reversals of a search, started in the search's
    // own thread at the first question and kept there.
    auto session = std::make_shared<std::unique_ptr<topology::VerdictSession>>();
    return [helper = helper_, session](const std::vector<int>& reversed) -> std::optional<bool> {
        if (!*session) {
            topology::VerdictOptions limit;
            limit.helper = helper;
            limit.timeLimit = std::chrono::milliseconds(2000);
            *session = std::make_unique<topology::VerdictSession>(limit);
        }
        const topology::Verdict v = (*session)->decide(reversed);
        if (v.kind == topology::Verdict::Unknot) return true;
        if (v.kind == topology::Verdict::Undecided) return std::nullopt;
        return false;
    };
}

QString VerdictLine::text(const topology::Verdict& verdict) const {
    if (unravelled_) {
        switch (verdict.kind) {
            case topology::Verdict::NotPlanar:
                // What the moves made of it describes no string figure either.
                return QString::fromStdString(topology::describe(verdict));
            case topology::Verdict::Undecided:
                return QString::fromStdString(
                    "Unknot if it can be drawn in the plane: the moves unravel it, but whether it can be drawn was "
                    "not decided (" + verdict.method + ").");
            case topology::Verdict::Unknot:
            case topology::Verdict::Knotted: break;
        }
        topology::Verdict proof;
        proof.kind = topology::Verdict::Unknot;
        proof.method = "the moves unravel it";
        return QString::fromStdString(topology::describe(proof, true));
    }
    // Until the moves have been tried and left crossings, nothing is said
    // about what they cannot do.
    return QString::fromStdString(topology::describe(verdict, !service_->movesTried));
}

void VerdictLine::show(std::uint64_t ticket, const topology::Verdict& verdict) {
    if (ticket != service_->ticket) return;  // a verdict on an earlier sequence
    service_->last = verdict;
    display(text(verdict));
}

void VerdictLine::display(const QString& text, bool fromStart) {
    const int at = line_.cursorPosition();
    write(text);
    if (!fromStart) line_.setCursorPosition(std::min(at, static_cast<int>(line_.text().size())));
    emit verdictShown(line_.text());
}

void VerdictLine::write(const QString& text) {
    text_ = text;
    line_.setText(text.isEmpty() || inputMatches_ ? text : kStoredPrefix + text);
    line_.setCursorPosition(0);
}

void VerdictLine::setInputMatches(bool matches) {
    if (matches == inputMatches_) return;
    inputMatches_ = matches;
    write(text_);
}

std::vector<int> VerdictLine::terms() const { return text_.isEmpty() ? std::vector<int>() : service_->terms; }

}  // namespace cw
