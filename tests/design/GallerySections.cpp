/*
 * Builds two further gallery sheets, one with history list rows and one with flow layouts and
 * glass surfaces. Callers get them from moreSheets() as pairs of a name and a factory, so no
 * widget exists until a factory is called. Each call returns a new, parentless widget that the
 * caller has to own. The rows are fed with made-up history items, and their states are produced by
 * an event or a method call instead of user input.
 */
#include "GallerySections.h"

#include <QApplication>
#include <QEnterEvent>
#include <QVBoxLayout>

#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVIntentChip.h"
#include "pages/CVRewriteListRow.h"
#include "design/CVRowHoverModifier.h"
#include "design/CVText.h"
#include "design/FlowLayout.h"
#include "design/GlassActionContainer.h"
#include "design/GlassCardBackground.h"
#include "design/GlassStyle.h"

namespace corvane::gallery {
namespace {

CVText* caption(const QString& text) {
    auto* label = new CVText(text);
    label->setFont(brandFont(11, FontWeight::Medium));
    label->setColorRole(CVText::secondaryStyle());
    return label;
}

// Fills a history item with fixed values, so that the sample rows differ only in kind and texts.
HistoryClient::Item sampleItem(HistoryClient::Item::Kind kind, const QString& title, const QString& input,
                               const QString& output) {
    HistoryClient::Item item;
    item.id = QStringLiteral("gallery");
    item.kind = kind;
    item.model = QStringLiteral("standard");
    // A fixed moment instead of the current time, so that the item is the same on every run.
    item.created_at = QStringLiteral("2025-03-01T15:07:00Z");
    // Without a title the field is left as it was constructed instead of being set to an empty
    // text, so the row meets an item that has none. The idle and the copied sample take this path.
    if (!title.isEmpty()) item.title = title;
    item.input_text = input;
    item.output_text = output;
    return item;
}

QWidget* rowsSheet() {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setSpacing(6);
    column->addWidget(caption(QStringLiteral("CVRewriteListRow: idle, hovered, copied")));
    // Far longer than one line of a 520 wide row, to show how the row deals with text that does
    // not fit.
    const QString longOutput = QStringLiteral(
        "You are a senior support engineer. Write a short, friendly reply to the customer below that thanks them "
        "for the detailed report, confirms we reproduced the crash on version 2.3, explains that a fix ships next "
        "week, and offers a workaround in the meantime. Keep it under 120 words and avoid jargon.");
    auto* idle = new CVRewriteListRow(
        sampleItem(HistoryClient::Item::Kind::improve, QString(), QStringLiteral("reply to customer about the crash thing, say fix next week"),
                   longOutput),
        [] {});
    auto* hovered = new CVRewriteListRow(
        sampleItem(HistoryClient::Item::Kind::refine, QStringLiteral("Friendlier crash reply"), QStringLiteral("make it friendlier"),
                   QStringLiteral("Thanks so much for the detailed report! We reproduced the crash and a fix ships next week.")),
        [] {});
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The hover state belongs to the CVRowHoverModifier inside the row, so the event goes there
    // and not to the row itself. findChild() searches the whole subtree below the row.
    QApplication::sendEvent(hovered->findChild<CVRowHoverModifier*>(), &enter);
    auto* copied = new CVRewriteListRow(
        sampleItem(HistoryClient::Item::Kind::improve, QString(), QStringLiteral("summarise this meeting"),
                   QStringLiteral("Summarise the meeting notes below in five bullet points.")),
        [] {});
    // Reaches the copied look through the row's own copy method, so the sheet shows what that
    // method leaves behind.
    copied->copyImproved();
    for (auto* row : {idle, hovered, copied}) {
        // One width for all three, so that differences between them come from state and content
        // alone.
        row->setFixedWidth(520);
        column->addWidget(row);
    }
    return sheet;
}

QWidget* layoutSheet() {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setSpacing(10);
    const QStringList intents = {QStringLiteral("writing.email"), QStringLiteral("code.review"), QStringLiteral("summary"),
                                 QStringLiteral("writing.blog"),  QStringLiteral("translate"),   QStringLiteral("data.sql"),
                                 QStringLiteral("planning")};
    for (auto alignment : {FlowLayout::FlowRowAlignment::leading, FlowLayout::FlowRowAlignment::center,
                           FlowLayout::FlowRowAlignment::trailing}) {
        // Indexed by the numeric value of the enum, so these names must stay in the order of those
        // values; otherwise the captions would name the wrong alignment.
        const char* names[] = {"leading", "center", "trailing"};
        column->addWidget(caption(QStringLiteral("FlowLayout, %1, 300 wide").arg(QLatin1String(names[int(alignment)]))));
        auto* box = new QWidget;
        box->setFixedWidth(300);
        // Constructed on the box, the layout becomes the box's own and takes the chips in as its
        // children.
        auto* flow = new FlowLayout(box, 6, 6, alignment);
        for (const auto& intent : intents) flow->addWidget(new CVIntentChip(intent));
        // Must follow the loop that adds the chips, because the height depends on how many lines
        // they fill. The 300 has to match the fixed width above, or lines would be cut off or
        // space left over.
        box->setFixedHeight(flow->heightForWidth(300));
        column->addWidget(box);
    }
    column->addWidget(caption(QStringLiteral("GlassActionContainer with the glass button styles")));
    auto* actions = new GlassActionContainer(8);
    actions->contentLayout()->addWidget(new CVButton(glass::glassButtonStyle(), QStringLiteral("Cancel")));
    actions->contentLayout()->addWidget(new CVButton(glass::glassProminentButtonStyle(), QStringLiteral("Accept")));
    // The stretch takes the spare width, so the two buttons keep together instead of spreading
    // out.
    actions->contentLayout()->addStretch(1);
    column->addWidget(actions);

    column->addWidget(caption(QStringLiteral("GlassCardBackground: rounded, capsule")));
    auto* card = new GlassCardBackground(GlassCardBackground::Shape::RoundedRectangle, 16);
    card->setFixedSize(260, 90);
    auto* pill = new GlassCardBackground(GlassCardBackground::Shape::Capsule);
    pill->setFixedSize(220, 40);
    column->addWidget(card);
    column->addWidget(pill);
    return sheet;
}

}  // namespace

// The names end up in file names and the order is the drawing order. A new sheet only has to be
// added here to be drawn.
std::vector<std::pair<QString, std::function<QWidget*()>>> moreSheets() {
    return {{QStringLiteral("rows"), rowsSheet}, {QStringLiteral("layout"), layoutSheet}};
}

}  // namespace corvane::gallery
