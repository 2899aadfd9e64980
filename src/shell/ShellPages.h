#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "capture/HotkeyBinding.h"
#include "data/HistoryClient.h"
#include "data/MemoriesClient.h"
#include "shell/widgets/Binding.h"

namespace corvane {

class AccountStore;
class AuthClient;
class HistoryViewModel;
class InsightsStore;
class MemoriesStore;

// How the shell builds the pages and sheets that live in other folders: one
// factory per page, each given what the shell hands over and the parent to
// build into. The defaults build plain placeholders.
struct ShellPages {
    struct HomeArgs {
        HistoryViewModel& history;
        AuthClient& auth;
        std::function<void()> goMemories;
        std::function<void()> goPromptEngineering;
        std::function<void()> goHistory;
        std::function<void()> goPromptEngineeringForHistory;
        HotkeyBinding binding;  // as saved when the page is built
        MemoriesStore& memories;
    };
    struct HistoryArgs {
        HistoryViewModel& model;
        std::function<void(const HistoryClient::Item&)> onOpenHistory;
    };
    struct HistoryDetailArgs {
        HistoryClient::Item item;
        std::function<void()> onDismiss;
    };
    struct InsightsArgs {
        InsightsStore& insights;
        QStringList periodKeys;  // "This week", "This month", "All time"; the page starts on "This month"
    };
    struct PromptEngineeringArgs {
        AccountStore& account;
        Binding<bool> smartContext;  // the "Corvane.smartContextEnabled" preference
        HotkeyBinding binding;       // the page's own copy starts from this
    };
    struct MemoriesArgs {
        MemoriesStore& store;
        Binding<bool> showAddSheet;
        Binding<std::optional<MemoriesClient::CustomMemory>> editing;
        int maxInstructions = 10;
    };
    // The layer draws its own backdrop and sheet; it closes by setting
    // showAdd back to false or editing back to none.
    struct MemoriesLayerArgs {
        MemoriesStore& store;
        Binding<bool> showAdd;
        Binding<std::optional<MemoriesClient::CustomMemory>> editing;
    };

    std::function<QWidget*(const HomeArgs&, QWidget* parent)> home;
    std::function<QWidget*(const MemoriesArgs&, QWidget* parent)> memories;
    std::function<QWidget*(const PromptEngineeringArgs&, QWidget* parent)> promptEngineering;
    std::function<QWidget*(const HistoryArgs&, QWidget* parent)> history;
    std::function<QWidget*(const InsightsArgs&, QWidget* parent)> insights;
    // The detail sheet of one stored rewrite; the shell puts it on a backdrop.
    std::function<QWidget*(const HistoryDetailArgs&, QWidget* parent)> historyDetail;
    std::function<QWidget*(const MemoriesLayerArgs&, QWidget* parent)> memoriesLayer;

    // Placeholder pages and sheets for every factory.
    static ShellPages placeholders();
    // Fills the factories left empty with placeholders.
    ShellPages withPlaceholders() const;
};

}  // namespace corvane
