/*
 * Drives an e-mail code sign-in form against a local fixture service and checks what the person
 * sees, what is sent and which stage the form ends in. The tests type into the form's own fields,
 * start a send or a verification by key, click or direct call, and then wait for the stage to
 * change. A stage change made by the trigger itself can be read on the next line; whatever depends
 * on a reply has to be waited for first. The two rule tests at the top call static functions and
 * need neither form nor service.
 */
#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "AccountTestSupport.h"
#include "OnboardingTestSupport.h"
#include "QtTestSupport.h"
#include "core/BuildConfig.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "onboarding/BusyButton.h"
#include "onboarding/MagicLinkForm.h"

using namespace corvane;
using Stage = MagicLinkForm::Stage;
using Reply = test::FixtureService::Reply;

namespace {

class MagicLinkFormTest : public ::testing::Test {
protected:
    test::SignInBackend backend;
    // Built from the client that backend owns, so it has to stay declared after backend: members
    // are created in order and destroyed in reverse, and the form is gone before its client.
    MagicLinkForm form{*backend.auth};

    // Put the result in ASSERT_TRUE: the lines after a wait read state that belongs to the stage,
    // and they mean nothing if it was not reached.
    bool waitForStage(Stage stage) {
        return test::waitUntil([&] { return form.stage() == stage; });
    }
    // Types an address and gets to the code view.
    void reachCodeStage(const QString& address = u"ada@example.com"_qs) {
        // The text goes in exactly as given, blanks and capitals included, so a caller can use
        // this to test how an address is tidied.
        form.emailField()->setText(address);
        form.sendCode(false);
        // A failed ASSERT here leaves this helper but not the test that called it, so the test
        // carries on and reports further failures.
        ASSERT_TRUE(waitForStage(Stage::code));
    }
    // The key event is sent straight to the field, so the form needs to be neither shown nor
    // focused.
    void pressReturn(QLineEdit* field) { QTest::keyClick(field, Qt::Key_Return); }
};

}  // namespace

// The rule trims first, then wants an "@", a "." and at least five characters, in any order.
// Fifteen characters in "ada.example.com" do not help without an "@". Length is counted in visible
// characters: "e", its combining accent, "@", "u" and "." are five code units but four characters,
// so that address is refused.
TEST(MagicLinkFormRulesTest, AddressCheck) {
    struct Case {
        QString email;
        bool valid;
    };
    const std::vector<Case> cases = {
        {u""_qs, false},
        {u"a@b."_qs, false},          // four characters
        {u"a@b.c"_qs, true},          // five, wherever "@" and "." stand
        {u".@abc"_qs, true},
        {u"  a@b.c \n"_qs, true},     // trimmed first
        {u" a@b. "_qs, false},
        {u"ada.example.com"_qs, false},
        {u"ada@examplecom"_qs, false},
        {u"é@ü.ñ"_qs, true},          // counted as the user sees them
        {u"e\u0301@u.c"_qs, true},
        {u"e\u0301@u."_qs, false},    // five code units, four characters
    };
    for (const auto& c : cases) EXPECT_EQ(MagicLinkForm::isEmailValid(c.email), c.valid) << c.email.toStdString();
}

// Other characters are dropped before the cut to six. Cutting first would turn "12 34 56" into "12
// 34 " and leave 1234. Digits of another script are kept as they are, not turned into ASCII ones.
TEST(MagicLinkFormRulesTest, CodeFilterKeepsTheFirstSixNumbers) {
    struct Case {
        QString typed;
        QString kept;
    };
    const std::vector<Case> cases = {
        {u"123456"_qs, u"123456"_qs},
        {u"123 456"_qs, u"123456"_qs},
        {u"12 34 56"_qs, u"123456"_qs},
        {u"12345678"_qs, u"123456"_qs},
        {u"1a2b-3c"_qs, u"123"_qs},
        {u"١٢٣٤٥٦٧"_qs, u"١٢٣٤٥٦"_qs},  // digits of other scripts count too
        {u"abc"_qs, u""_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(MagicLinkForm::filteredCode(c.typed), c.kept) << c.typed.toStdString();
}

TEST_F(MagicLinkFormTest, TypingInTheCodeFieldFiltersAtOnce) {
    reachCodeStage();
    // setText() emits textChanged but not textEdited, so this line also holds the filter to
    // changes made by code, not just by keys.
    form.codeField()->setText(u"12 34 56"_qs);
    EXPECT_EQ(form.code(), u"123456"_qs);
    QTest::keyClicks(form.codeField(), u"7x"_qs);  // a seventh digit and a letter vanish
    EXPECT_EQ(form.code(), u"123456"_qs);
    EXPECT_TRUE(form.verifyButton()->isEnabled());
}

TEST_F(MagicLinkFormTest, SendingTrimsTheAddressAndShowsItAsTyped) {
    form.emailField()->setText(u"  ada@example.com "_qs);
    EXPECT_TRUE(form.sendButton()->isEnabled());
    pressReturn(form.emailField());
    // No event has been processed since the key press, so the form must enter this stage, and lock
    // its button, inside the key handler. That is what keeps a second Return from sending twice.
    EXPECT_EQ(form.stage(), Stage::sendingCode);
    EXPECT_TRUE(form.sendButton()->isBusy());
    EXPECT_FALSE(form.sendButton()->isEnabled());
    EXPECT_EQ(form.sendButton()->title(), u"Sending…"_qs);
    ASSERT_TRUE(waitForStage(Stage::code));

    const auto requests = backend.fixture.requests("/api/auth/magic-link");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].json(), (QJsonObject{{"email", "ada@example.com"}, {"from", "app"}}));
    // The prompt repeats the field's text with its blanks, while the request above carried the
    // trimmed address.
    EXPECT_TRUE(form.codePrompt()->text().contains(u"  ada@example.com "_qs));
    EXPECT_FALSE(form.inlineError());
}

TEST_F(MagicLinkFormTest, AnAddressIsNeverReadAsMarkup) {
    // This text passes the address rule, since it has an "@", a "." and more than five characters,
    // so markup can get as far as the prompt.
    reachCodeStage(u"<i>x</i>@a.io"_qs);
    EXPECT_TRUE(form.codePrompt()->text().contains(u"&lt;i&gt;x&lt;/i&gt;@a.io"_qs));
    EXPECT_FALSE(form.codePrompt()->text().contains(u"<i>"_qs));
}

TEST_F(MagicLinkFormTest, AnInvalidAddressSendsNothing) {
    form.emailField()->setText(u"a@b."_qs);
    EXPECT_FALSE(form.sendButton()->isEnabled());
    // Return and a direct sendCode() both go around the disabled button, so the form has to check
    // the address itself.
    pressReturn(form.emailField());
    form.sendCode(false);
    // Lets queued work run first; a count taken straight away would be zero even if a request had
    // been queued.
    test::settle();
    EXPECT_EQ(form.stage(), Stage::email);
    EXPECT_EQ(backend.fixture.count("/api/auth/magic-link"), 0);
    QTest::keyClicks(form.emailField(), u"c"_qs);
    EXPECT_TRUE(form.sendButton()->isEnabled());
}

TEST_F(MagicLinkFormTest, RefusedCodeRequestsShowTheServiceText) {
    struct Case {
        int status;
        QString text;
    };
    const std::vector<Case> cases = {
        {400, u"That email address isn't valid."_qs},
        {429, u"Too many sign-in attempts. Try again in a minute."_qs},
        {503, u"The server couldn't send the link (status 503)."_qs},
    };
    form.emailField()->setText(u"ada@example.com"_qs);
    for (const auto& c : cases) {
        // The reply has to be in place before the send that is meant to receive it.
        backend.fixture.scriptOnce("POST", "/api/auth/magic-link", Reply{c.status, "{}"});
        form.sendCode(false);
        // A refused send leads back to the address stage. The texts differ from case to case, so a
        // line left over from the previous round would fail the comparison below.
        ASSERT_TRUE(test::waitUntil([&] { return form.stage() == Stage::email && form.inlineError(); }));
        EXPECT_EQ(form.inlineError(), c.text);
        // The form is never shown in this test, so isVisible() would be false whatever its state;
        // isVisibleTo() asks whether the line would show along with the form.
        EXPECT_TRUE(form.errorLine()->isVisibleTo(&form));
        EXPECT_EQ(form.email(), u"ada@example.com"_qs);  // nothing typed is lost
        // Typing does not clear the line; the next send does.
        QTest::keyClicks(form.emailField(), u" "_qs);
        EXPECT_EQ(form.inlineError(), c.text);
        // Takes away the blank typed above, which would break the exact address comparison in the
        // next round.
        form.emailField()->setText(u"ada@example.com"_qs);
    }
    EXPECT_EQ(MagicLinkForm::sendFallbackText(),
              u"We couldn't send the code. Try again, or email %1."_qs.arg(BuildConfig::supportEmail()));
}

TEST_F(MagicLinkFormTest, AnUnreachableServiceShowsTheFormsOwnWordsNotTheNetworkLibrarys) {
    // The code stage has to be reached while the service still answers. The address is switched
    // afterwards, so the test relies on later requests reading the variable again.
    reachCodeStage();
    // Every request is refused without an answer.
    qputenv("QUILLORY_SERVICE_URL", test::refusingServiceUrl().toUtf8());

    form.codeField()->setText(u"123456"_qs);
    form.verifyCode();
    ASSERT_TRUE(test::waitUntil([&] { return form.stage() == Stage::code && form.inlineError(); }));
    EXPECT_EQ(form.inlineError(), MagicLinkForm::verifyFallbackText());

    // A failed verification stays on the code view, but a failed resend goes back to the address
    // view, hence the different stage in the next wait.
    form.resendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return form.stage() == Stage::email && form.inlineError(); }));
    EXPECT_EQ(form.inlineError(), MagicLinkForm::sendFallbackText());
    // The variable belongs to the whole process, so the fixture's address is put back for whatever
    // runs next.
    qputenv("QUILLORY_SERVICE_URL", backend.fixture.baseUrl().toUtf8());
}

TEST_F(MagicLinkFormTest, AFailedSignInKeepsTheCodeAndOffersVerifyAgain) {
    reachCodeStage();
    form.codeField()->setText(u"12345"_qs);
    EXPECT_FALSE(form.verifyButton()->isEnabled());
    pressReturn(form.codeField());  // five characters: nothing happens
    test::settle();
    EXPECT_EQ(form.stage(), Stage::code);
    EXPECT_EQ(backend.fixture.count("/api/auth/verify-otp"), 0);

    form.codeField()->setText(u"000000"_qs);
    pressReturn(form.codeField());
    EXPECT_EQ(form.stage(), Stage::verifyingCode);
    EXPECT_FALSE(form.differentEmailButton()->isEnabled());
    EXPECT_FALSE(form.resendButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return form.stage() == Stage::code && form.inlineError(); }));
    EXPECT_EQ(form.inlineError(), u"That code didn't match. Try the latest email."_qs);
    EXPECT_EQ(form.code(), u"000000"_qs);
    EXPECT_TRUE(form.verifyButton()->isEnabled());
    EXPECT_FALSE(backend.auth->isSignedIn());
    // One request in total shows that the five-character attempt sent nothing. The code travels
    // under "token".
    const auto sent = backend.fixture.requests("/api/auth/verify-otp");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), (QJsonObject{{"email", "ada@example.com"}, {"token", "000000"}}));
}

TEST_F(MagicLinkFormTest, ASignInPublishesTheSessionAndTheFormStaysBusy) {
    // The blank and the capitals are there on purpose: the session below has to carry the address
    // trimmed and in lower case.
    reachCodeStage(u" Ada@Example.com"_qs);
    form.codeField()->setText(QString::fromLatin1(test::routes::validEmailCode));
    form.verifyButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return backend.auth->isSignedIn(); }));
    // Gives a late return to the code stage the chance to happen before the stage is checked.
    test::settle();
    EXPECT_EQ(backend.auth->session()->email, u"ada@example.com"_qs);
    // Success does not reset the form; it stays locked until its owner replaces it, so no second
    // code can be sent meanwhile.
    EXPECT_EQ(form.stage(), Stage::verifyingCode);
    EXPECT_EQ(form.verifyButton()->title(), u"Verifying…"_qs);
    EXPECT_FALSE(form.differentEmailButton()->isEnabled());
    EXPECT_FALSE(form.resendButton()->isEnabled());
}

TEST_F(MagicLinkFormTest, ResendKeepsTheTypedCodeAndAnotherAddressClearsIt) {
    reachCodeStage();
    form.codeField()->setText(u"123"_qs);
    form.resendButton()->click();
    EXPECT_EQ(form.stage(), Stage::sendingCode);
    EXPECT_TRUE(form.emailView()->isVisibleTo(&form));
    EXPECT_FALSE(form.codeView()->isVisibleTo(&form));
    ASSERT_TRUE(waitForStage(Stage::code));
    EXPECT_EQ(form.code(), u"123"_qs);
    // One request from reachCodeStage() and one from the resend.
    EXPECT_EQ(backend.fixture.count("/api/auth/magic-link"), 2);

    // A failed resend stays on the address view with the error.
    backend.fixture.scriptOnce("POST", "/api/auth/magic-link", Reply{500, "{}"});
    form.resendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return form.stage() == Stage::email && form.inlineError(); }));
    EXPECT_EQ(form.inlineError(), u"The server couldn't send the link (status 500)."_qs);

    // The argument tells a first send from a resend: with false the typed code is thrown away,
    // while the resend button above kept "123".
    form.sendCode(false);
    ASSERT_TRUE(waitForStage(Stage::code));
    EXPECT_EQ(form.code(), u""_qs);  // a first send empties the code field
    form.codeField()->setText(u"99"_qs);
    backend.fixture.scriptOnce("POST", "/api/auth/verify-otp", Reply{429, "{}"});
    form.codeField()->setText(u"999999"_qs);
    form.verifyCode();
    // The successful send has removed the earlier error, so a text appearing now comes from the
    // verification.
    ASSERT_TRUE(test::waitUntil([&] { return form.inlineError().has_value(); }));
    EXPECT_EQ(form.inlineError(), u"Too many attempts. Try again in a minute."_qs);
    // Going back for another address drops the code and the error, which belonged to the old
    // request, but leaves the address to be edited.
    form.differentEmailButton()->click();
    EXPECT_EQ(form.stage(), Stage::email);
    EXPECT_EQ(form.code(), u""_qs);
    EXPECT_FALSE(form.inlineError());
    EXPECT_EQ(form.email(), u"ada@example.com"_qs);
}

// The e-mail the form asks for carries a sign-in link too: opening it answers
// the form's request and signs in without a question; a link for another
// address still needs one.
TEST_F(MagicLinkFormTest, TheLinkOfTheRequestedEmailSignsInWithoutAQuestion) {
    int questions = 0;
    // Answers no and counts, so a link that needs the question fails and one that skips it can
    // still succeed.
    backend.auth->setUnrequestedLinkConfirmation([&questions](std::optional<QString>) -> QCoro::Task<bool> {
        ++questions;
        co_return false;
    });
    // Leaves a request open for this address; the later link has to match it despite the blanks
    // and capitals.
    reachCodeStage(u" Ada@Example.com "_qs);
    const double expires = double(QDateTime::currentSecsSinceEpoch()) + 3600;
    // The link holds two tokens and no address, so whose link it is has to be worked out from the
    // tokens.
    auto link = [](const StoredSession& s) {
        return QUrl(u"quillory://auth-callback#access_token=%1&refresh_token=%2"_qs.arg(s.accessToken, s.refreshToken));
    };
    // Refusing the link for another address must not use up the open request, or the next link
    // would raise a second question.
    EXPECT_FALSE(test::await(backend.auth->handleDeepLink(link(test::fixtureSession(u"bob@example.com"_qs, expires)))));
    EXPECT_EQ(questions, 1);
    ASSERT_TRUE(test::await(backend.auth->handleDeepLink(link(test::fixtureSession(u"ada@example.com"_qs, expires)))));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(backend.auth->session()->email, u"ada@example.com"_qs);
}
