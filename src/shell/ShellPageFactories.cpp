/*
 * Supplies the widgets for the page table that the shell builds from. Each factory unpacks its
 * argument bundle into a constructor call and returns the new widget, built under the given
 * parent. The memories page and its layer also need a MemoriesSheetState, which their factories
 * create first and then tie to the widget's lifetime.
 */
#include "shell/ShellPageFactories.h"

#include "core/UserDefaults.h"
#include "memories/CVMemoriesModalLayer.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoriesSheetState.h"
#include "pages/CVHistoryDetailSheet.h"
#include "pages/CVHistoryView.h"
#include "pages/CVHomeView.h"
#include "pages/CVInsightsView.h"
#include "pages/CVPromptEngineeringView.h"

namespace corvane {
namespace {

using Editing = std::optional<MemoriesClient::CustomMemory>;

// The memories page and its layer read and write the shell's own pair of
// sheet values: the shell is the one place that says which sheet is open.
MemoriesSheetState* shellSheets(const Binding<bool>& showAdd, const Binding<Editing>& editing, QObject* owner) {
    // Passes getters and setters, not current values, so the page's state and the layer's state
    // can work on the same two values.
    return new MemoriesSheetState({showAdd.get, showAdd.set, editing.get, editing.set}, owner);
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
        // The page's constructor already needs the state, so the page cannot own it yet. This
        // temporary owner holds the state and becomes the page's child afterwards; Qt then deletes
        // it with the page, after the page class's own destructor has run.
        auto* holder = new QObject;
        auto* page = new CVMemoriesView(a.store, *shellSheets(a.showAddSheet, a.editing, holder), a.maxInstructions,
                                        parent);
        holder->setParent(page);
        return page;
    };
    pages.memoriesLayer = [](const ShellPages::MemoriesLayerArgs& a, QWidget* parent) -> QWidget* {
        auto* holder = new QObject;
        auto* layer = new CVMemoriesModalLayer(a.store, *shellSheets(a.showAdd, a.editing, holder), parent);
        // Must come after the layer is built; without it nothing would delete the owner.
        holder->setParent(layer);
        return layer;
    };
    return pages;
}

}  // namespace corvane
