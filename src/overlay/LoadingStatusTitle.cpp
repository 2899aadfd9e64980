/*
 * Paints a one-line loading title whose text grows and shrinks in frames, with one pending
 * scheduler callback driving the run. Showing the widget starts a run through startRun(). From
 * there step() stores a frame's text, which triggers a repaint, and books itself again after that
 * frame's delay. Hiding or destroying the widget cancels the pending callback. With reduce motion
 * on, a run clears the fragment and stops there, and the text comes straight from the first
 * phrase.
 */
#include "overlay/LoadingStatusTitle.h"

#include <QAccessible>
#include <QPainter>

#include "design/AccessibleRoles.h"
#include "overlay/OverlayStyle.h"

namespace corvane {

namespace {
QFont titleFont() {
    QFont f = overlay_style::brandFont(17, overlay_style::Weight::Semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    return f;
}
}  // namespace

LoadingStatusTitle::LoadingStatusTitle(OverlayViewModel::LoadingKind kind, std::optional<QString> transformName,
                                       bool reduceMotion, QWidget* parent)
    : QWidget(parent), kind_(kind), transformName_(std::move(transformName)), reduceMotion_(reduceMotion) {
    // Reads the members because the transformName parameter has been moved from by now. Later code
    // takes the first phrase without a check, so the list must not be empty.
    phrases_ = typewriter::typewriterPhrases(kind_, transformName_);
    setFont(titleFont());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    accessibility::setRole(this, QAccessible::StaticText);
    updateAccessibleName();
}

LoadingStatusTitle::~LoadingStatusTitle() { cancelRun(); }

QString LoadingStatusTitle::visibleText() const {
    const QString prefix = typewriter::typewriterPrefix(transformName_);
    return prefix + (reduceMotion_ ? phrases_.constFirst() : typedFragment_);
}

QSize LoadingStatusTitle::sizeHint() const {
    // Room for the longest phrase, so the title keeps its size while it types
    // (measured once per font: layouts ask often).
    const QString fontKey = font().key();
    // The kind and the transform name are fixed at construction, so a change of font is what makes
    // the cached size stale.
    if (sizeHintFont_ == fontKey) return sizeHint_;
    const QFontMetricsF fm(font());
    double w = 0;
    for (int i = 0; i < phrases_.size(); ++i)
        w = std::max(w, fm.horizontalAdvance(typewriter::typewriterPhrase(i, kind_, transformName_)));
    sizeHintFont_ = fontKey;
    // Rounds up and adds a pixel so the text isn't cut: a width of 120.3 gives 121 + 1 = 122.
    sizeHint_ = QSize(int(std::ceil(w)) + 1, int(std::ceil(fm.height())));
    return sizeHint_;
}

void LoadingStatusTitle::setReduceMotion(bool reduceMotion) {
    if (reduceMotion_ == reduceMotion) return;
    reduceMotion_ = reduceMotion;
    updateAccessibleName();
    // The flag is part of taskID(), so it has to change before the new run records its id. A
    // hidden title waits for showEvent() to start.
    if (isVisible()) startRun();  // a new identity: the old run ends
    // Needed even after startRun(): the fragment may already be empty, in which case setFragment()
    // asks for no repaint, yet visibleText() now reads from another source.
    update();
}

void LoadingStatusTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(overlay_style::primary());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, visibleText());
}

void LoadingStatusTitle::showEvent(QShowEvent*) {
    // Hiding zeroes the timer, so a title shown again starts over at the first phrase. A run still
    // in progress for the same task is left alone.
    if (activeTaskID_ != taskID() || !timer_) startRun();
}

void LoadingStatusTitle::hideEvent(QHideEvent*) { cancelRun(); }

void LoadingStatusTitle::cancelRun() {
    // A timer id means something just to the scheduler that issued it. The pointer is compared
    // before it is used, so a scheduler that has since been replaced isn't called.
    if (timer_ && scheduler_ == &Scheduler::current()) scheduler_->cancel(timer_);
    timer_ = 0;
    runID_.clear();
}

void LoadingStatusTitle::startRun() {
    cancelRun();
    runID_ = taskID();
    activeTaskID_ = runID_;
    setFragment(QString());
    if (reduceMotion_) return;
    phraseIndex_ = 0;
    frames_.clear();
    frameIndex_ = 0;
    // The first step runs at once, so the first frame doesn't wait for a timer.
    step();
}

void LoadingStatusTitle::step() {
    // The timer that led here is spent; clearing its id keeps cancelRun() from cancelling it
    // later.
    timer_ = 0;
    if (runID_.isEmpty() || activeTaskID_ != runID_) return;
    if (frameIndex_ >= frames_.size()) {
        // An empty frame list marks the start of a run, which keeps index 0. Later refills move on
        // and wrap: with three phrases, index 2 becomes (2 + 1) % 3 = 0.
        if (!frames_.isEmpty()) phraseIndex_ = (phraseIndex_ + 1) % int(phrases_.size());
        const QString phrase = phrases_[phraseIndex_];
        frames_ = typewriter::typingFrames(phrase, typewriter::typeDelay, typewriter::holdDelay) +
                  typewriter::erasingFrames(phrase, typewriter::eraseDelay, typewriter::blankDelay);
        frameIndex_ = 0;
    }
    const TypewriterFrame frame = frames_[frameIndex_++];
    setFragment(frame.text);
    if (frame.completesPhrase) Q_EMIT announced(typewriter::typewriterPrefix(transformName_) + frame.text);
    scheduler_ = &Scheduler::current();
    timer_ = scheduler_->schedule(frame.delay, this, [this] { step(); });
}

void LoadingStatusTitle::setFragment(const QString& text) {
    if (typedFragment_ == text) return;
    typedFragment_ = text;
    update();
    Q_EMIT fragmentChanged();
}

void LoadingStatusTitle::updateAccessibleName() {
    // The name doesn't follow the typing. A transform called "Polish" gives "Polish, working" for
    // the whole run, while reduce motion names exactly the text that stands on screen.
    if (reduceMotion_) setAccessibleName(typewriter::typewriterPrefix(transformName_) + phrases_.constFirst());
    else if (transformName_) setAccessibleName(*transformName_ + QStringLiteral(", working"));
    else setAccessibleName(QStringLiteral("Working"));
}

}  // namespace corvane
