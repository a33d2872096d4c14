/*
 * Checks which adapter code detection gives for the simulated machines, and how long the Hercules
 * test takes to answer. The main cases go through the settings reader first, so the spellings of
 * PRANKS_ADAPTER are covered as well. Tests that need a machine build their own rig, and waiting
 * on its clock sets the moment at which the Hercules test starts.
 */
#include "picshow/program/detection.h"

#include <gtest/gtest.h>

#include <string>

#include "host/common/settings.h"
#include "pc/timer.h"
#include "tests/picshow/program/picshow_rig.h"

namespace {

using picshow::AdapterCode;
using picshow_test::PicshowRig;

struct DetectionCase {
  std::string setting;  // PRANKS_ADAPTER
  AdapterCode expected;
};

class DetectAdapter : public ::testing::TestWithParam<DetectionCase> {};

// Each value of the setting, read as a person gives it, makes the machine that takes its path.
TEST_P(DetectAdapter, FollowsTheRomTheBiosAndTheStatusPort) {
  std::string error;
  const auto settings = host::read_settings(
      [&](const char* name) -> const char* {
        // The lookup answers for one name and gives null for the rest, so the environment the
        // tests run in has no influence.
        return std::string(name) == "PRANKS_ADAPTER" ? GetParam().setting.c_str() : nullptr;
      },
      error);
  ASSERT_TRUE(settings) << error;
  ASSERT_TRUE(settings->adapter);
  PicshowRig rig(*settings->adapter);
  // A copy taken before detection, because detection must leave both the text memory and the video
  // mode as it found them.
  const pc::TextScreen before = rig.machine.screen;
  EXPECT_EQ(picshow::detect_adapter(rig.machine), GetParam().expected);
  EXPECT_EQ(rig.machine.screen.memory, before.memory);
  EXPECT_EQ(rig.machine.screen.video_mode, before.video_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, DetectAdapter,
    ::testing::Values(
        DetectionCase{"vga", AdapterCode::vga}, DetectionCase{"vga-mono", AdapterCode::none},
        DetectionCase{"vga-no-11h", AdapterCode::ega}, DetectionCase{"vga-no-10h-11h", AdapterCode::cga},
        DetectionCase{"ega", AdapterCode::ega}, DetectionCase{"ega-mono-hercules", AdapterCode::hercules},
        DetectionCase{"ega-mono", AdapterCode::none},
        // Without a video ROM every machine is taken for a Hercules card, a CGA too.
        DetectionCase{"cga", AdapterCode::hercules}, DetectionCase{"hercules", AdapterCode::hercules}),
    [](const auto& param_info) {
      // Test names may hold only letters, digits and underscores, so "vga-no-11h" becomes
      // "vga_no_11h".
      std::string name = param_info.param.setting;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST(DetectAdapter, AVgaSwitchedToMode7TakesTheHerculesTest) {
  PicshowRig rig(pc::video::Configuration::vga);
  // The same machine gives two answers, so the result follows the current mode and not the
  // configuration alone.
  rig.machine.set_video_mode(7);
  EXPECT_EQ(picshow::detect_adapter(rig.machine), AdapterCode::none);
  rig.machine.set_video_mode(3);
  EXPECT_EQ(picshow::detect_adapter(rig.machine), AdapterCode::vga);
}

TEST(DetectAdapter, AnUnknownSettingIsRefused) {
  std::string error;
  // Values are matched with their case: "vga" is accepted above, "VGA" is not. The message must
  // quote the refused value and list the valid ones.
  const auto settings = host::read_settings(
      [](const char* name) -> const char* { return std::string(name) == "PRANKS_ADAPTER" ? "VGA" : nullptr; },
      error);
  EXPECT_FALSE(settings);
  EXPECT_NE(error.find("PRANKS_ADAPTER=\"VGA\" is not valid"), std::string::npos) << error;
  EXPECT_NE(error.find("ega-mono-hercules"), std::string::npos) << error;
}

// Without the Hercules signal the test ends at the first tick between two readings, wherever in a tick
// it starts.
TEST(HerculesPresent, GivesUpAtTheNextTick) {
  // The starts are time zero, 1.5 microseconds before the first tick, and half the time to tick 7,
  // which falls between two ticks.
  for (const pc::Nanos start :
       {pc::Nanos(0), pc::Timer::tick_time(1) - pc::Nanos(1500), pc::Timer::tick_time(7) / 2}) {
    PicshowRig rig(pc::video::Configuration::ega_mono);
    rig.clock.wait_until(start);
    const std::uint32_t ticks = rig.machine.timer.tick_count();
    EXPECT_FALSE(picshow::hercules_present(rig.machine));
    // Exactly one tick passes, so a start just before a tick waits only for that tick and not for
    // a full one after it.
    EXPECT_EQ(rig.machine.timer.tick_count(), ticks + 1);
  }
}

TEST(HerculesPresent, AnswersAtOnceOutsideTheVerticalSyncAndWithinItsMillisecondInside) {
  // Both starts are held to the same limit of one millisecond, so beginning late, at 19.1 ms, may
  // cost no more than that.
  for (const pc::Nanos start : {pc::Nanos(0), pc::Nanos(std::chrono::microseconds(19'100))}) {
    PicshowRig rig(pc::video::Configuration::hercules);
    rig.clock.wait_until(start);
    EXPECT_TRUE(picshow::hercules_present(rig.machine));
    EXPECT_LE(rig.clock.now() - start, std::chrono::microseconds(1000));
  }
}

}  // namespace
