#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <variant>

#include "capture/ImprovementError.h"
#include "capture/ImprovementResult.h"
#include "core/Log.h"

namespace corvane {

// The state of one overlay, from the capture until accept or cancel. The
// capture coordinator writes the stage; the views write the two typed texts
// and, for Back, the stage. Writing a value equal to the stored one is silent.
class OverlayViewModel : public QObject {
    Q_OBJECT
public:
    enum class LoadingKind { improving, submittingRefine };

    // One overlay stage: the case and its payload.
    class ImproveStage {
    public:
        enum class Case { loading, ready, refined, failed, rateLimited, refining };

        struct Loading { LoadingKind kind; };
        struct Ready { ImprovementResult result; bool cached = false; };
        struct Refined { QString text; std::optional<Explanation> explanation; };
        struct Failed { ImprovementError error; };
        struct RateLimited { QString message; std::optional<double> retryAfter; };
        struct Refining {};

        static ImproveStage loading(LoadingKind kind) { return ImproveStage(Loading{kind}); }
        static ImproveStage ready(ImprovementResult result, bool cached) { return ImproveStage(Ready{std::move(result), cached}); }
        static ImproveStage refined(QString text, std::optional<Explanation> explanation) {
            return ImproveStage(Refined{std::move(text), std::move(explanation)});
        }
        static ImproveStage failed(ImprovementError error) { return ImproveStage(Failed{std::move(error)}); }
        static ImproveStage rateLimited(QString message, std::optional<double> retryAfter) {
            return ImproveStage(RateLimited{std::move(message), retryAfter});
        }
        static ImproveStage refining() { return ImproveStage(Refining{}); }

        Case stageCase() const { return static_cast<Case>(value_.index()); }
        bool is(Case c) const { return stageCase() == c; }
        // The payload of the case; nullptr for another case.
        const Loading* asLoading() const { return std::get_if<Loading>(&value_); }
        const Ready* asReady() const { return std::get_if<Ready>(&value_); }
        const Refined* asRefined() const { return std::get_if<Refined>(&value_); }
        const Failed* asFailed() const { return std::get_if<Failed>(&value_); }
        const RateLimited* asRateLimited() const { return std::get_if<RateLimited>(&value_); }

        // The case's name ("loading", "ready", ...), for logs and test names.
        QString caseName() const;

        friend bool operator==(const ImproveStage& a, const ImproveStage& b);

    private:
        using Value = std::variant<Loading, Ready, Refined, Failed, RateLimited, Refining>;
        explicit ImproveStage(Value v) : value_(std::move(v)) {}
        Value value_;
    };

    struct ReadyPair {
        ImprovementResult result;
        bool cached = false;
    };

    explicit OverlayViewModel(QString input, QObject* parent = nullptr);

    const QString& input() const { return input_; }
    const std::optional<QString>& transformName() const { return transformName_; }
    const ImproveStage& improveStage() const { return improveStage_; }
    const QString& improveInstruction() const { return improveInstruction_; }
    const std::optional<ReadyPair>& lastReady() const { return lastReady_; }
    const QString& editedImprovedPrompt() const { return editedImprovedPrompt_; }
    // Why the text shown was not written back (the header says it in place
    // of the key hint); none normally.
    const std::optional<QString>& notice() const { return notice_; }
    const Log& log() const { return log_; }

    void setInput(const QString& value);
    void setTransformName(const std::optional<QString>& value);
    void setImproveStage(const ImproveStage& value);
    void setImproveInstruction(const QString& value);
    // No equality: every write notifies.
    void setLastReady(const std::optional<ReadyPair>& value);
    void setEditedImprovedPrompt(const QString& value);
    void setNotice(const std::optional<QString>& value);

Q_SIGNALS:
    void inputChanged();
    void transformNameChanged();
    void improveStageChanged();
    void improveInstructionChanged();
    void lastReadyChanged();
    void editedImprovedPromptChanged();
    void noticeChanged();

private:
    QString input_;
    std::optional<QString> transformName_;
    ImproveStage improveStage_ = ImproveStage::loading(LoadingKind::improving);
    QString improveInstruction_;
    std::optional<ReadyPair> lastReady_;
    QString editedImprovedPrompt_;
    std::optional<QString> notice_;
    Log log_{"overlay-vm"};
};

}  // namespace corvane
