#include "shell/ShellPageFactories.h"

#include "core/UserDefaults.h"
#include "memories/CVMemoriesModalLayer.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoriesSheetState.h"
#include "pages/CVHistoryDetailSheet.h"
#include "pages/CVHistoryView.h"
#include "pages/CVHomeView.h"
#include "pages/CVInsightsView.h"
#include "prompt/CVPromptEngineeringView.h"

namespace corvane {
namespace {

using Editing = std::optional<MemoriesClient::CustomMemory>;

// The memories page and its layer keep the two sheet values in one shared
// object; the shell holds them as a getter/setter pair. This object starts
// from the shell's values and writes every change back.
MemoriesSheetState* mirroredSheets(const Binding<bool>& showAdd, const Binding<Editing>& editing, QObject* owner) {
    auto* sheets = new MemoriesSheetState(owner);
    sheets->setShowAdd(showAdd());
    sheets->setEditing(editing());
    QObject::connect(sheets, &MemoriesSheetState::changed, owner, [sheets, showAdd, editing] {
        if (showAdd() != sheets->showAdd()) showAdd.set(sheets->showAdd());
        if (editing() != sheets->editing()) editing.set(sheets->editing());
    });
    return sheets;
}

}  // namespace

ShellPages shellPages() {
    ShellPages pages;
    pages.home = [](const ShellPages::HomeArgs& a, QWidget* parent) -> QWidget* {
        return new CVHomeView(a.history, a.auth, a.goMemories, a.goPromptEngineering, a.goHistory,
                              a.goPromptEngineeringForHistory, a.binding, a.memories, parent);
    };
    pages.history = [](const ShellPages::HistoryArgs& a, QWidget* parent) -> QWidget* {
        return new CVHistoryView(a.model, a.onOpenHistory, parent);
    };
    pages.historyDetail = [](const ShellPages::HistoryDetailArgs& a, QWidget* parent) -> QWidget* {
        return new CVHistoryDetailSheet(a.item, a.onDismiss, parent);
    };
    pages.insights = [](const ShellPages::InsightsArgs& a, QWidget* parent) -> QWidget* {
        return new CVInsightsView(a.insights, QStringLiteral("This month"), a.periodKeys, parent);
    };
    // The page reads the saved shortcut and the smart-context preference itself.
    pages.promptEngineering = [](const ShellPages::PromptEngineeringArgs& a, QWidget* parent) -> QWidget* {
        return new CVPromptEngineeringView(a.account, UserDefaults::standard(), parent);
    };
    pages.memories = [](const ShellPages::MemoriesArgs& a, QWidget* parent) -> QWidget* {
        auto* holder = new QObject;
        auto* page = new CVMemoriesView(a.store, *mirroredSheets(a.showAddSheet, a.editing, holder), a.maxInstructions,
                                        parent);
        holder->setParent(page);
        return page;
    };
    pages.memoriesLayer = [](const ShellPages::MemoriesLayerArgs& a, QWidget* parent) -> QWidget* {
        auto* holder = new QObject;
        auto* layer = new CVMemoriesModalLayer(a.store, *mirroredSheets(a.showAdd, a.editing, holder), parent);
        holder->setParent(layer);
        return layer;
    };
    return pages;
}

}  // namespace corvane
