#include "platform/kernel/recording_power.h"
#include "platform/runtime/exceptions.h"
#include "shutdown/pwrComponents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

static_assert(sizeof(TpwrShutdownActionType) == 1);
static_assert(aatPowerOff == 0 && aatShutdown == 1 && aatReboot == 2 && aatLogOff == 3 &&
              aatSuspend == 4 && aatHibernate == 5);

namespace {

class PwrShutdownTest : public testing::Test {
protected:
    TScopedRecordingPower rec;
    TComponent owner{nullptr};
    TpwrShutdown* shutdown = new TpwrShutdown(&owner);

    std::vector<std::string> Calls() const { return rec.power.Calls(); }
};

TEST_F(PwrShutdownTest, StartsWithDefaultsAndBelongsToItsOwner) {
    EXPECT_EQ(shutdown->ActionType, aatPowerOff);
    EXPECT_FALSE(shutdown->Force);
    EXPECT_FALSE(shutdown->OnQueryShutdown);
    EXPECT_EQ(shutdown->About, "");
    EXPECT_EQ(shutdown->Owner(), &owner);
    EXPECT_THAT(owner.Components(), ElementsAre(shutdown));
}

TEST_F(PwrShutdownTest, WritingPropertiesActsOnNothing) {
    shutdown->ActionType = aatHibernate;
    shutdown->Force = true;
    shutdown->About = "x";
    shutdown->OnQueryShutdown = [](TObject*, bool&) {};
    EXPECT_THAT(Calls(), IsEmpty());
}

struct ActionCase {
    TpwrShutdownActionType type;
    bool force;
    const char* call;
    TPowerAction privilegeFor;
};

class PwrShutdownActionTest : public PwrShutdownTest,
                              public testing::WithParamInterface<ActionCase> {};

TEST_P(PwrShutdownActionTest, EnablesThePrivilegeThenMakesExactlyOneCall) {
    const ActionCase& c = GetParam();
    shutdown->ActionType = c.type;
    shutdown->Force = c.force;
    EXPECT_TRUE(shutdown->Execute());
    EXPECT_THAT(Calls(), ElementsAre("EnableShutdownPrivilege", c.call));
    EXPECT_THAT(rec.power.PrivilegeActions(), ElementsAre(c.privilegeFor));
    EXPECT_EQ(shutdown->ActionType, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, PwrShutdownActionTest,
    testing::Values(ActionCase{aatPowerOff, false, "ExitWindowsEx(8,0)", TPowerAction::PowerOff},
                    ActionCase{aatShutdown, false, "ExitWindowsEx(1,0)", TPowerAction::Shutdown},
                    ActionCase{aatReboot, false, "ExitWindowsEx(2,0)", TPowerAction::Reboot},
                    ActionCase{aatLogOff, false, "ExitWindowsEx(0,0)", TPowerAction::LogOff},
                    ActionCase{aatSuspend, false, "SetSystemPowerState(suspend=1,force=0)",
                               TPowerAction::Suspend},
                    ActionCase{aatHibernate, false, "SetSystemPowerState(suspend=0,force=0)",
                               TPowerAction::Hibernate},
                    ActionCase{aatPowerOff, true, "ExitWindowsEx(12,0)", TPowerAction::PowerOff},
                    ActionCase{aatShutdown, true, "ExitWindowsEx(5,0)", TPowerAction::Shutdown},
                    ActionCase{aatReboot, true, "ExitWindowsEx(6,0)", TPowerAction::Reboot},
                    ActionCase{aatLogOff, true, "ExitWindowsEx(4,0)", TPowerAction::LogOff},
                    ActionCase{aatSuspend, true, "SetSystemPowerState(suspend=1,force=1)",
                               TPowerAction::Suspend},
                    ActionCase{aatHibernate, true, "SetSystemPowerState(suspend=0,force=1)",
                               TPowerAction::Hibernate}));

TEST_F(PwrShutdownTest, QueryEventComesAfterThePrivilegeWithTheComponentAsSender) {
    std::vector<std::string> seenByHandler;
    TObject* sender = nullptr;
    bool offered = false;
    shutdown->OnQueryShutdown = [&](TObject* s, bool& CanShutdown) {
        sender = s;
        offered = CanShutdown;
        seenByHandler = Calls();
    };
    shutdown->ActionType = aatShutdown;
    shutdown->Force = true;
    EXPECT_TRUE(shutdown->Execute());
    EXPECT_EQ(sender, shutdown);
    EXPECT_TRUE(offered);
    EXPECT_THAT(seenByHandler, ElementsAre("EnableShutdownPrivilege"));
    EXPECT_THAT(Calls(), ElementsAre("EnableShutdownPrivilege", "ExitWindowsEx(5,0)"));
}

TEST_F(PwrShutdownTest, FailedPrivilegeStepEndsBeforeTheQueryEvent) {
    rec.power.SetPrivilegeResult(false);
    bool asked = false;
    shutdown->OnQueryShutdown = [&](TObject*, bool&) { asked = true; };
    EXPECT_FALSE(shutdown->Execute());
    EXPECT_FALSE(asked);
    EXPECT_THAT(Calls(), ElementsAre("EnableShutdownPrivilege"));
}

TEST_F(PwrShutdownTest, VetoMakesNoPowerCall) {
    shutdown->OnQueryShutdown = [](TObject*, bool& CanShutdown) { CanShutdown = false; };
    shutdown->ActionType = aatHibernate;
    EXPECT_FALSE(shutdown->Execute());
    EXPECT_THAT(Calls(), ElementsAre("EnableShutdownPrivilege"));
}

TEST_F(PwrShutdownTest, ExceptionFromTheQueryHandlerPassesOutUnchanged) {
    shutdown->OnQueryShutdown = [](TObject*, bool&) { throw EConvertError("no way"); };
    try {
        shutdown->Execute();
        FAIL() << "Execute returned";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "no way");
    }
    EXPECT_THAT(Calls(), ElementsAre("EnableShutdownPrivilege"));
}

TEST_F(PwrShutdownTest, ConsumerFamilyRaisesTheQueryEventFirstAndTakesNoPrivilegeStep) {
    rec.power.SetNtFamily(false);
    TPowerBackendScope consumer(rec.power); // re-reads the family
    rec.power.SetPrivilegeResult(false);    // would fail, but is never asked
    std::vector<std::string> seenByHandler{"not called"};
    shutdown->OnQueryShutdown = [&](TObject*, bool&) { seenByHandler = Calls(); };
    shutdown->ActionType = aatLogOff;
    EXPECT_TRUE(shutdown->Execute());
    EXPECT_THAT(seenByHandler, IsEmpty());
    EXPECT_THAT(Calls(), ElementsAre("ExitWindowsEx(0,0)"));
}

TEST_F(PwrShutdownTest, OutcomeIsThatOfThePowerCall) {
    shutdown->ActionType = aatReboot;
    rec.power.SetExitWindowsResult(false);
    EXPECT_FALSE(shutdown->Execute());
    rec.power.SetExitWindowsResult(true);
    EXPECT_TRUE(shutdown->Execute());

    shutdown->ActionType = aatSuspend;
    rec.power.SetPowerStateResult(false);
    EXPECT_FALSE(shutdown->Execute());
    rec.power.SetPowerStateResult(true);
    EXPECT_TRUE(shutdown->Execute());
}

TEST_F(PwrShutdownTest, RepeatedCallsEachActOnTheCurrentProperties) {
    shutdown->Force = true;
    shutdown->ActionType = aatHibernate;
    EXPECT_TRUE(shutdown->Execute());
    EXPECT_TRUE(shutdown->Execute());
    shutdown->ActionType = aatLogOff;
    EXPECT_TRUE(shutdown->Execute());
    EXPECT_THAT(Calls(),
                ElementsAre("EnableShutdownPrivilege", "SetSystemPowerState(suspend=0,force=1)",
                            "EnableShutdownPrivilege", "SetSystemPowerState(suspend=0,force=1)",
                            "EnableShutdownPrivilege", "ExitWindowsEx(4,0)"));
}

// Without an installed back end nothing can act: the default refuses.
TEST(PwrShutdownDefaultBackendTest, RefusesEveryAction) {
    TComponent owner(nullptr);
    auto* shutdown = new TpwrShutdown(&owner);
    bool asked = false;
    shutdown->OnQueryShutdown = [&](TObject*, bool&) { asked = true; };
    for (auto type : {aatPowerOff, aatShutdown, aatReboot, aatLogOff, aatSuspend, aatHibernate}) {
        shutdown->ActionType = type;
        shutdown->Force = true;
        EXPECT_FALSE(shutdown->Execute());
    }
    EXPECT_FALSE(asked);
    EXPECT_FALSE(PowerBackend().SetSystemPowerState(false, true));
    EXPECT_FALSE(PowerBackend().ExitWindowsEx(ewxForce | ewxShutdown, 0));
}

} // namespace
