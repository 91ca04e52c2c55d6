#include "platform/framework/application.h"
#include "tests/support/app_fixture.h"

#include <gmock/gmock.h>

#include <stdexcept>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct FullStopCase {
    const char* message;
    const char* shown;
};

class ShowExceptionText : public AppTest, public testing::WithParamInterface<FullStopCase> {};

TEST_P(ShowExceptionText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    App().ShowException(Exception(GetParam().message));
    auto boxes = Desktop().ErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Зорник");
    EXPECT_EQ(boxes[0].Text, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ShowExceptionText,
    testing::Values(FullStopCase{"File not found", "File not found."},
                    FullStopCase{"I/O error 32", "I/O error 32."},
                    FullStopCase{"'' is not a valid time", "'' is not a valid time."},
                    FullStopCase{"Done.", "Done."}, FullStopCase{"Stop!", "Stop!"},
                    FullStopCase{"(see above)", "(see above)"}, FullStopCase{"a-", "a-"},
                    FullStopCase{"Ошибка", "Ошибка."}, FullStopCase{"", ""}));

TEST_F(AppTest, AbortIsSilentEverywhere) {
    App().ShowException(EAbort());
    bool reported = false;
    App().Dispatch(nullptr, [] { throw EAbort(); });
    App().OnException = [&](TObject*, const Exception&) { reported = true; };
    App().Dispatch(nullptr, [] { throw EAbort(); });
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());
    EXPECT_FALSE(reported);
}

TEST_F(AppTest, DispatchShowsAnEscapingExceptionAndSkipsTheRestOfTheHandler) {
    bool after = false;
    App().Dispatch(nullptr, [&] {
        throw EConvertError("'x' is not a valid time");
        after = true;
    });
    App().Dispatch(nullptr, [] { throw std::runtime_error("bad thing"); });
    EXPECT_FALSE(after);
    auto boxes = Desktop().ErrorBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "'x' is not a valid time.");
    EXPECT_EQ(boxes[1].Text, "bad thing.");
}

TEST_F(AppTest, OnExceptionReplacesTheErrorBoxAndGetsTheSender) {
    TObject sender;
    TObject* seen = nullptr;
    std::string message;
    App().OnException = [&](TObject* s, const Exception& E) {
        seen = s;
        message = E.Message();
    };
    App().Dispatch(&sender, [] { throw Exception("boom"); });
    EXPECT_EQ(seen, &sender);
    EXPECT_EQ(message, "boom");
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());
}

TEST_F(AppTest, TerminateEndsRunAlsoWhenCalledBeforeIt) {
    Loop().Post([&] { App().Terminate(); });
    App().Run();
    EXPECT_TRUE(App().Terminated());
    App().Run(); // returns at once
}

TEST(Application, FixtureSetsAndRestoresTheGlobalApplication) {
    EXPECT_EQ(Application, nullptr);
    {
        TAppFixture fixture;
        EXPECT_EQ(Application, &fixture.App());
    }
    EXPECT_EQ(Application, nullptr);
}

} // namespace
