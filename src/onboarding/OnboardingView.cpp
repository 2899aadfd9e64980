/*
 * Ties the step model, the session and the saved shortcut to the rail, the step's page and the
 * footer. Control runs one way: a footer click or a new sign-in changes the model's step, and the
 * model's stepChanged signal then updates the rail, page, footer, key capture and focus. Code that
 * wants to move on therefore only sets the model's step. Showing and hiding the window also start
 * and stop the accessibility polling and the practice key capture. While capturing_ is true the
 * main hotkey is suspended, and each suspension has to be matched by a resume.
 */
#include "onboarding/OnboardingView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QSystemTrayIcon>
#include <QLineEdit>

#include "account/AuthClient.h"
#include "capture/AccessibilityCapture.h"
#include "capture/MainHotkeyAccess.h"
#include "design/CVLogoMark.h"
#include "design/FocusRing.h"
#include "design/CVWindowBackground.h"
#include "platform/KeyTable.h"
#include "platform/KeyboardMap.h"
#include "onboarding/AccessibilityStepView.h"
#include "onboarding/DoneStepView.h"
#include "onboarding/LabelButton.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingStepRail.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/PracticeStepView.h"
#include "onboarding/SignInStepView.h"
#include "onboarding/WelcomeStepView.h"

namespace corvane {

using namespace onboarding;
using Step = OnboardingViewModel::Step;

namespace {

QWidget* brandHeader() {
    auto* header = new QWidget;
    auto* layout = row(header, 8);
    layout->setContentsMargins(0, 46, 0, 18);
    layout->addStretch(1);
    layout->addWidget(new CVLogoMark(18));
    layout->addWidget(text(QStringLiteral("Quillory"), brandFont(14, FontWeight::Semibold)));
    layout->addStretch(1);
    return header;
}

// The key a press stands for, as a stored key code: the physical key's
// unshifted symbol first (Shift+1 is still 1), then the delivered symbol,
// then Qt's key.
std::optional<quint32> storedKeyCode(const QKeyEvent& event) {
    using platform::KeyTable;
    // X keycodes fit in 8 bits and 0 means none was delivered, so other values skip this lookup. A
    // lookup that finds nothing falls through to the next one.
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode != 0 && scanCode < 256)
        if (auto code = KeyTable::keyCodeForKeysym(platform::KeyboardMap::baseKeysym(xcb_keycode_t(scanCode))))
            return code;
    if (event.nativeVirtualKey() != 0)
        if (auto code = KeyTable::keyCodeForKeysym(event.nativeVirtualKey())) return code;
    return KeyTable::keyCodeForQtKey(event.key());
}

}  // namespace

OnboardingView::OnboardingView(std::function<void()> onComplete, QWidget* parent)
    : OnboardingView(std::move(onComplete), Environment{}, parent) {}

// Members are initialised in the order the class declares them, so auth_ is bound before signedIn_
// reads it. The default settings opener needs its corvane:: prefix, because the plain name would
// find the member function.
OnboardingView::OnboardingView(std::function<void()> onComplete, Environment environment, QWidget* parent)
    : QWidget(parent),
      model_(new OnboardingViewModel(std::move(environment.trust), this)),
      auth_(environment.auth ? *environment.auth : AuthClient::shared()),
      onComplete_(std::move(onComplete)),
      openSettings_(environment.openSettings ? std::move(environment.openSettings)
                                             : std::function<void()>([] { corvane::openAccessibilitySettings(); })),
      binding_(HotkeyBinding::load()),
      signedIn_(auth_.isSignedIn()) {
    setMinimumSize(880, 620);
    auto* background = new CVWindowBackground(this);
    column(this, 0)->addWidget(background);
    auto* main = column(background, 0);
    main->setContentsMargins(40, 0, 40, 30);

    main->addWidget(brandHeader());
    rail_ = new OnboardingStepRail(background);
    auto* railRow = new QHBoxLayout;
    railRow->setContentsMargins(0, 0, 0, 10);
    railRow->addWidget(rail_, 0, Qt::AlignHCenter);
    main->addLayout(railRow);

    contentHolder_ = new QWidget(background);
    contentHolder_->setMaximumWidth(columnWidth);
    contentHolder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column(contentHolder_, 0);
    main->addWidget(contentHolder_, 1, Qt::AlignHCenter);
    // With the same minimum and maximum the column stays 580 wide however wide the window gets;
    // the smallest window, 880 less margins of 40 on each side, leaves 800 for it.
    contentHolder_->setMinimumWidth(columnWidth);

    footer_ = new OnboardingFooter(background);
    footer_->setMaximumWidth(columnWidth);
    footer_->setMinimumWidth(columnWidth);
    main->addWidget(footer_, 0, Qt::AlignHCenter);

    connect(footer_, &OnboardingFooter::backClicked, this, &OnboardingView::goBack);
    connect(footer_, &OnboardingFooter::forwardClicked, this, &OnboardingView::goForward);
    connect(footer_, &OnboardingFooter::skipClicked, model_, &OnboardingViewModel::skipPractice);
    connect(footer_, &OnboardingFooter::completeClicked, this, [this] {
        if (onComplete_) onComplete_();
    });
    connect(model_, &OnboardingViewModel::stepChanged, this, &OnboardingView::stepChanged);
    connect(model_, &OnboardingViewModel::axGrantedChanged, this, &OnboardingView::refreshFooter);
    connect(&auth_, &AuthClient::sessionChanged, this, &OnboardingView::sessionChanged);

    // The model's first step arrives without a signal, so it is applied by hand. Polling, key
    // capture and focus wait for showEvent.
    rail_->setCurrent(model_->step());
    showStepContent();
    refreshFooter();
}

OnboardingView::~OnboardingView() {
    // A window destroyed during practice still has to give the main hotkey back.
    if (capturing_) endPracticeKeyCapture();
}

void OnboardingView::goBack() {
    // Going back is one less than the current step's number; when no step has that number, nothing
    // changes.
    if (auto previous = OnboardingViewModel::stepFromRaw(static_cast<int>(model_->step()) - 1))
        model_->setStep(*previous);
}

void OnboardingView::goForward() {
    if (auto next = OnboardingViewModel::nextStep(model_->step())) model_->setStep(*next);
}

// Only accessibility and sign-in hold the person back; practice can be passed without a run. With
// no default case, the compiler can warn when a new step is not handled here, and the last return
// covers a value outside the enum.
bool OnboardingView::canContinue() const {
    switch (model_->step()) {
    case Step::accessibility: return model_->isAxGranted();
    case Step::signIn: return auth_.isSignedIn();
    case Step::welcome:
    case Step::practice:
    case Step::done: return true;
    }
    return true;
}

void OnboardingView::openAccessibilitySettings() {
    model_->setDidOpenSettings(true);
    if (openSettings_) openSettings_();
}

bool OnboardingView::matchesBinding(const QKeyEvent& event, const HotkeyBinding& binding) {
    const auto keyCode = storedKeyCode(event);
    // Both codes are cut to 16 bits before they are compared, and a press without a stored code
    // never matches.
    if (!keyCode || quint16(*keyCode) != quint16(binding.keyCode)) return false;
    const quint32 pressed = platform::KeyTable::modifierMask(event.modifiers());
    // The modifiers must be equal, not merely include the saved ones: with Ctrl+Alt+Space saved,
    // Ctrl+Alt+Shift+Space does not match.
    return (pressed & platform::KeyTable::allModifiers) == (binding.modifiers & platform::KeyTable::allModifiers);
}

bool OnboardingView::handlePracticeKey(const QKeyEvent& event) {
    // Once practice is no longer idle the shortcut is not consumed, and the press goes on as an
    // ordinary key.
    if (model_->practice() != OnboardingViewModel::Practice::idle) return false;
    if (!matchesBinding(event, binding_)) return false;
    model_->runPractice();
    return true;
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusNextAction();
    // A window shown again on this step gets no stepChanged, so polling has to be started here as
    // well.
    if (model_->step() == Step::accessibility) model_->startAccessibilityPolling();
    syncPracticeKeyCapture();
}

void OnboardingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_->cancelAccessibilityPolling();
    syncPracticeKeyCapture();
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested before the cast, which is valid for key events only. Returning true
    // stops the press before it reaches its widget.
    if (capturing_ && event->type() == QEvent::KeyPress && handlePracticeKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// The page and footer are renewed before the focus is chosen, because that choice depends on which
// page is there and whether Continue is enabled.
void OnboardingView::stepChanged() {
    rail_->setCurrent(model_->step());
    showStepContent();
    refreshFooter();
    if (model_->step() == Step::accessibility) model_->startAccessibilityPolling();
    syncPracticeKeyCapture();
    focusNextAction();
}

void OnboardingView::focusNextAction() {
    // A step's page shows on the next turn of the event loop: focus it after that.
    QMetaObject::invokeMethod(this, &OnboardingView::focusNextActionNow, Qt::QueuedConnection);
}

void OnboardingView::focusNextActionNow() {
    // The call was queued, so the window may have been hidden in the meantime. The step and page
    // are read now, not when the focus was asked for.
    if (!isVisible()) return;
    QWidget* target = nullptr;
    // Signed in already, the sign-in step shows no form: Continue is next.
    auto* signIn = qobject_cast<SignInStepView*>(content_.data());
    auto* access = qobject_cast<AccessibilityStepView*>(content_.data());
    if (signIn && signIn->form()) target = signIn->form()->emailField();
    else if (model_->step() == Step::done) target = footer_->completeButton();
    // Until access is granted Continue cannot be pressed: opening the
    // desktop's settings is what comes next.
    else if (access && !footer_->forwardButton()->isEnabled()) target = access->openSettingsButton();
    else target = footer_->forwardButton();
    if (target && target->isEnabled()) focusRing::focusWithRing(target);
}

void OnboardingView::sessionChanged() {
    const bool signedIn = auth_.isSignedIn();
    // Only a change from signed out to signed in moves on. Someone already signed in who goes back
    // to the sign-in step is not pushed forward by a later session signal.
    const bool becameSignedIn = signedIn && !signedIn_;
    signedIn_ = signedIn;
    refreshFooter();
    if (becameSignedIn && model_->step() == Step::signIn) model_->setStep(Step::practice);
}

void OnboardingView::showStepContent() {
    // The old page is hidden at once so that it never shows beside the new one, but deleted only
    // from the event loop, so a call still running inside it does not return into a deleted
    // object.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    // Each visit builds a new page, so anything that must outlast a step belongs in the model or
    // the session, not in the page.
    QWidget* step = nullptr;
    switch (model_->step()) {
    case Step::welcome: step = new WelcomeStepView(bindingKeyCaps(), QSystemTrayIcon::isSystemTrayAvailable()); break;
    case Step::accessibility:
        step = new AccessibilityStepView(*model_, [this] { openAccessibilitySettings(); });
        break;
    case Step::signIn: step = new SignInStepView(auth_); break;
    case Step::practice: step = new PracticeStepView(*model_, bindingKeyCaps()); break;
    case Step::done: step = new DoneStepView(QSystemTrayIcon::isSystemTrayAvailable()); break;
    }
    content_ = step;
    contentHolder_->layout()->addWidget(step);
    fadeIn(step, 220);
}

void OnboardingView::refreshFooter() { footer_->showStep(model_->step(), canContinue()); }

void OnboardingView::syncPracticeKeyCapture() {
    // Works out afresh whether capture is wanted, so it can be called after any change. Checking
    // capturing_ makes begin and end alternate, and repeated calls do nothing.
    const bool wanted = isVisible() && model_ && model_->step() == Step::practice;
    if (wanted && !capturing_) beginPracticeKeyCapture();
    else if (!wanted && capturing_) endPracticeKeyCapture();
}

// The main hotkey is suspended before the filter goes in, and the filter is removed before the
// hotkey resumes, so the two are never active for the same press.
void OnboardingView::beginPracticeKeyCapture() {
    capturing_ = true;
    MainHotkeyAccess::suspendMain();
    // Sees this application's key presses only, before any window does.
    qApp->installEventFilter(this);
}

void OnboardingView::endPracticeKeyCapture() {
    qApp->removeEventFilter(this);
    capturing_ = false;
    // Registers the saved shortcut again (read afresh, not this window's copy).
    MainHotkeyAccess::resumeMain();
}

}  // namespace corvane
