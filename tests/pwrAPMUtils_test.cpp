#include "platform/kernel/recording_power.h"
#include "scheduler/pwrAPMUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class PwrAPMUtilsTest : public testing::Test {
protected:
    TScopedRecordingPower rec;
};

TEST_F(PwrAPMUtilsTest, EnablesThePrivilegeForTheRequestedStateFirst) {
    EXPECT_TRUE(SetSystemPowerStatePrivileged(true, true));
    EXPECT_TRUE(SetSystemPowerStatePrivileged(false, false));
    EXPECT_THAT(rec.power.Calls(),
                ElementsAre("EnableShutdownPrivilege", "SetSystemPowerState(suspend=1,force=1)",
                            "EnableShutdownPrivilege", "SetSystemPowerState(suspend=0,force=0)"));
    EXPECT_THAT(rec.power.PrivilegeActions(),
                ElementsAre(TPowerAction::Suspend, TPowerAction::Hibernate));
}

TEST_F(PwrAPMUtilsTest, FailedPrivilegeMakesNoRequest) {
    rec.power.SetPrivilegeResult(false);
    EXPECT_FALSE(SetSystemPowerStatePrivileged(true, true));
    EXPECT_THAT(rec.power.Calls(), ElementsAre("EnableShutdownPrivilege"));
}

TEST_F(PwrAPMUtilsTest, RefusedRequestIsFalse) {
    rec.power.SetPowerStateResult(false);
    EXPECT_FALSE(SetSystemPowerStatePrivileged(true, false));
    EXPECT_EQ(rec.power.Calls().size(), 2u);
}

TEST_F(PwrAPMUtilsTest, ConsumerFamilyAsksAtOnce) {
    rec.power.SetNtFamily(false);
    InitOsFamily();
    rec.power.SetPrivilegeResult(false);
    EXPECT_TRUE(SetSystemPowerStatePrivileged(true, true));
    EXPECT_THAT(rec.power.Calls(), ElementsAre("SetSystemPowerState(suspend=1,force=1)"));
}

TEST_F(PwrAPMUtilsTest, FamilyIsReadOnceAtStart) {
    rec.power.SetNtFamily(false);
    EXPECT_TRUE(IsNtFamily()); // as read when the back end was installed
    InitOsFamily();
    EXPECT_FALSE(IsNtFamily());
    rec.power.SetNtFamily(true);
    EXPECT_FALSE(IsNtFamily());
}

TEST_F(PwrAPMUtilsTest, EnableShutdownPrivilegeReportsTheBackEndsAnswerEveryTime) {
    EXPECT_TRUE(EnableShutdownPrivilege());
    EXPECT_TRUE(EnableShutdownPrivilege());
    rec.power.SetPrivilegeResult(false);
    EXPECT_FALSE(EnableShutdownPrivilege(TPowerAction::LogOff));
    EXPECT_THAT(rec.power.PrivilegeActions(),
                ElementsAre(TPowerAction::PowerOff, TPowerAction::PowerOff, TPowerAction::LogOff));
}

// The scheduler's worker and the main thread may ask at the same time.
TEST_F(PwrAPMUtilsTest, ConcurrentRequestsAreEachRecorded) {
    constexpr int perThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                SetSystemPowerStatePrivileged(t % 2 == 0, true);
        });
    ASSERT_TRUE(rec.power.WaitForCalls(4 * perThread * 2, 20000));
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(rec.power.Calls().size(), 4u * perThread * 2);
}

TEST(PowerBackendScopeTest, PutsBackTheBackEndAndFamilyItReplaced) {
    TRecordingPower outer, inner;
    inner.SetNtFamily(false);
    TPowerBackendScope outerScope(outer);
    {
        TPowerBackendScope innerScope(inner);
        EXPECT_EQ(&PowerBackend(), &inner);
        EXPECT_FALSE(IsNtFamily());
    }
    EXPECT_EQ(&PowerBackend(), &outer);
    EXPECT_TRUE(IsNtFamily());
    EXPECT_TRUE(SetSystemPowerStatePrivileged(true, true));
    EXPECT_THAT(inner.Calls(), IsEmpty());
}

TEST(ExitWindowsActionTest, DecodesTheFlags) {
    struct Case {
        unsigned flags;
        TPowerAction action;
    };
    for (const Case& c : {Case{0, TPowerAction::LogOff}, Case{4, TPowerAction::LogOff},
                          Case{1, TPowerAction::Shutdown}, Case{5, TPowerAction::Shutdown},
                          Case{2, TPowerAction::Reboot}, Case{6, TPowerAction::Reboot},
                          Case{8, TPowerAction::PowerOff}, Case{12, TPowerAction::PowerOff},
                          Case{9, TPowerAction::PowerOff}, Case{0x10, TPowerAction::LogOff}})
        EXPECT_EQ(ExitWindowsAction(c.flags), c.action) << "flags " << c.flags;
}

} // namespace
