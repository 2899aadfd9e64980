#include "memories/CVMemoriesModalLayer.h"

#include <QEvent>
#include <QPlainTextEdit>

#include "core/Task.h"
#include "data/MemoriesStore.h"
#include "core/TextClusters.h"
#include "design/CVModalBackdrop.h"
#include "memories/MemoriesSheetState.h"
#include "memories/MemoryEditorSheet.h"

namespace corvane {

CVMemoriesModalLayer::CVMemoriesModalLayer(MemoriesStore& store, MemoriesSheetState& sheets, QWidget* parent)
    : QWidget(parent), store_(&store), sheets_(sheets) {
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    hide();
    connect(&sheets_, &MemoriesSheetState::changed, this, &CVMemoriesModalLayer::sync);
    sync();
}

CVMemoriesModalLayer::~CVMemoriesModalLayer() {
    // The backdrops are children and die in QWidget's destructor, after this
    // object's members: nothing of theirs may call back into this object then.
    for (CVModalBackdrop* backdrop : findChildren<CVModalBackdrop*>(Qt::FindDirectChildrenOnly))
        disconnect(backdrop, nullptr, this, nullptr);
}

bool CVMemoriesModalLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QString CVMemoriesModalLayer::labelFromInstruction(const QString& text) {
    const QString trimmed = text.trimmed();
    // Split at whole characters: a carriage return and line feed pair is one
    // character and does not split.
    QString first;
    QString piece;
    for (const QString& character : TextClusters::split(trimmed)) {
        if (character == QStringLiteral(".") || character == QStringLiteral("\n")) {
            if (!piece.isEmpty()) {
                first = piece;
                break;
            }
            continue;
        }
        piece += character;
    }
    if (first.isEmpty()) first = piece;
    if (first.isEmpty()) first = trimmed;
    return TextClusters::left(first, labelLimit);
}

void CVMemoriesModalLayer::sync() {
    Showing wanted = Showing::none;
    QString wantedId;
    if (sheets_.showAdd()) {
        wanted = Showing::add;
    } else if (sheets_.editing()) {
        wanted = Showing::edit;
        wantedId = sheets_.editing()->id;
    }
    if (wanted == showing_ && wantedId == editingId_ && (wanted == Showing::none || backdrop_)) return;

    if (backdrop_) {
        CVModalBackdrop* leaving = backdrop_;
        backdrop_ = nullptr;
        sheet_ = nullptr;
        QPointer<CVMemoriesModalLayer> self(this);
        connect(leaving, &QObject::destroyed, this, [self] {
            if (self && self->showing_ == Showing::none && !self->backdrop_) self->hide();
        });
        leaving->fadeOut();
    }
    showing_ = wanted;
    editingId_ = wantedId;
    if (wanted == Showing::none) return;

    MemoryEditorSheet* sheet = wanted == Showing::add ? makeAddSheet() : makeEditSheet(*sheets_.editing());
    MemoriesSheetState* sheets = &sheets_;
    auto dismiss = wanted == Showing::add ? std::function<void()>([sheets] { sheets->setShowAdd(false); })
                                          : std::function<void()>([sheets] { sheets->setEditing(std::nullopt); });
    sheet_ = sheet;
    backdrop_ = new CVModalBackdrop(std::move(dismiss), sheet, this);
    // The sheet opens where the memory is typed. (Not as the sheet's focus
    // proxy: a screen reader would then find the sheet focused as well.)
    backdrop_->setFocusStart(sheet->editor());
    setGeometry(parentWidget() ? parentWidget()->rect() : geometry());
    show();
    raise();
    backdrop_->show();
}

MemoryEditorSheet* CVMemoriesModalLayer::makeAddSheet() {
    MemoryEditorSheet::Config config;
    config.title = QStringLiteral("Add Memory");
    config.subtitle = QStringLiteral("Write a short preference included in every rewrite.");
    config.initialEnabled = true;
    config.maxChars = maxChars;
    MemoriesSheetState* sheets = &sheets_;
    config.onDismiss = [sheets] { sheets->setShowAdd(false); };
    QPointer<MemoriesStore> store = store_;
    config.onSave = [store](const QString& text, bool enabled) {
        const QString label = labelFromInstruction(text);
        // The new memory reaches the page while the sheet is still up, so the
        // page knows it came from here and gives its row the focus; the sheet
        // closes right after, taking its add button's place in the focus.
        startTaskNow([store, label, text, enabled]() -> QCoro::Task<> {
            if (store) co_await store->add(label, text, enabled);
        });
    };
    return new MemoryEditorSheet(std::move(config));
}

MemoryEditorSheet* CVMemoriesModalLayer::makeEditSheet(const CustomMemory& memory) {
    MemoryEditorSheet::Config config;
    config.title = QStringLiteral("Edit Memory");
    config.subtitle = QStringLiteral("Update this standing instruction.");
    config.initialContent = memory.instruction;
    config.initialEnabled = memory.enabled;
    config.maxChars = maxChars;
    MemoriesSheetState* sheets = &sheets_;
    config.onDismiss = [sheets] { sheets->setEditing(std::nullopt); };
    QPointer<MemoriesStore> store = store_;
    const QString id = memory.id;
    config.onDelete = [store, id] {
        startTask([store, id]() -> QCoro::Task<> {
            if (store) co_await store->remove(id);
        });
    };
    config.onSave = [store, memory](const QString& text, bool enabled) {
        CustomMemory updated = memory;
        updated.label = labelFromInstruction(text);
        updated.instruction = TextClusters::left(text, maxChars);
        updated.enabled = enabled;
        startTask([store, updated]() -> QCoro::Task<> {
            if (store) co_await store->update(updated);
        });
    };
    return new MemoryEditorSheet(std::move(config));
}

}  // namespace corvane
