/*
 * Provides simple widgets for the shell's page table and fills the gaps in a partly set one. The
 * pages show only a header, while the two sheets also have a button that calls back to whoever
 * holds the open state. Factories that are already set are left alone.
 */
#include "shell/ShellPages.h"

#include <QVBoxLayout>

#include "design/CVButton.h"
#include "design/CVModalBackdrop.h"
#include "design/CVSolidModalSlabStyle.h"
#include "design/CVViewHeader.h"
#include "design/GlassStyle.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

QWidget* placeholderPage(const QString& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(u"placeholder:"_s + title);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 22, 28, 32);
    // The header is created without a parent; the layout is installed on the page and gives it
    // one.
    column->addWidget(new CVViewHeader(title, u"This page is not available yet."_s));
    column->addStretch(1);
    return page;
}

// A sheet with a title and a Close button that calls `onClose`.
QWidget* placeholderSheet(const QString& title, std::function<void()> onClose, QWidget* parent) {
    auto* sheet = new CVSolidModalSlabStyle(24, parent);
    sheet->setObjectName(u"placeholder:"_s + title);
    sheet->setFixedSize(480, 240);
    auto* column = sheet->contentLayout();
    column->setContentsMargins(28, 24, 28, 24);
    column->addWidget(new CVViewHeader(title, {}));
    column->addStretch(1);
    auto* close = new CVButton(glass::glassButtonStyle(), u"&Close"_s);
    // The callback is moved into the connection, which ends with the sheet or the button; an empty
    // one makes Close do nothing.
    QObject::connect(close, &CVButton::clicked, sheet, [onClose = std::move(onClose)] { if (onClose) onClose(); });
    column->addWidget(close, 0, Qt::AlignRight);
    return sheet;
}

}  // namespace

ShellPages ShellPages::placeholders() {
    ShellPages pages;
    pages.home = [](const HomeArgs&, QWidget* parent) { return placeholderPage(u"Home"_s, parent); };
    pages.memories = [](const MemoriesArgs&, QWidget* parent) { return placeholderPage(u"Memories"_s, parent); };
    pages.promptEngineering = [](const PromptEngineeringArgs&, QWidget* parent) {
        return placeholderPage(u"Prompt"_s, parent);
    };
    pages.history = [](const HistoryArgs&, QWidget* parent) { return placeholderPage(u"History"_s, parent); };
    pages.insights = [](const InsightsArgs&, QWidget* parent) { return placeholderPage(u"Insights"_s, parent); };
    pages.historyDetail = [](const HistoryDetailArgs& args, QWidget* parent) {
        return placeholderSheet(args.item.id, args.onDismiss, parent);
    };
    pages.memoriesLayer = [](const MemoriesLayerArgs& args, QWidget* parent) -> QWidget* {
        // Copies the arguments, because the reference is only good during the factory call while a
        // click may come much later. Clearing both values closes either sheet: with an edit open,
        // showAdd is already false and resetting editing is what closes it.
        const auto close = [args] {
            args.showAdd.set(false);
            args.editing.set(std::nullopt);
        };
        const QString title = args.showAdd() ? u"Add memory"_s : u"Edit memory"_s;
        return new CVModalBackdrop(close, placeholderSheet(title, close, nullptr), parent);
    };
    return pages;
}

ShellPages ShellPages::withPlaceholders() const {
    ShellPages filled = *this;
    const ShellPages defaults = placeholders();
    // A new factory needs a line here and one in placeholders(); left empty, it would throw
    // std::bad_function_call when called.
    if (!filled.home) filled.home = defaults.home;
    if (!filled.memories) filled.memories = defaults.memories;
    if (!filled.promptEngineering) filled.promptEngineering = defaults.promptEngineering;
    if (!filled.history) filled.history = defaults.history;
    if (!filled.insights) filled.insights = defaults.insights;
    if (!filled.historyDetail) filled.historyDetail = defaults.historyDetail;
    if (!filled.memoriesLayer) filled.memoriesLayer = defaults.memoriesLayer;
    return filled;
}

}  // namespace corvane
