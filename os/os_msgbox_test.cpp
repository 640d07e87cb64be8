/*
 * Checks os_dialog_box against one fixed template: logging and scripted answers through the sink,
 * the fallback to the cancel button, and the stderr output when no display can be reached. The
 * tests expect the sink to be on, with an empty script and log, when they start. The last one
 * turns it off for a single call and then back on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/os_test.h"
#include "os/os_window.h"

namespace {

const OS_DIALOG_ITEM kTexts[] = {{101, "First line"}, {102, "Fish && chips"}};
const OS_DIALOG_ITEM kButtons[] = {{10, "&Go"}, {11, "&Stay"}, {2, "&Exit"}};
// Two texts and three buttons, with 10 as the default and 2 as the cancel button. They differ so
// that a test can tell which one was returned.
const OS_DIALOG_TEMPLATE kDialog = {"TestDialog", "Choose", kTexts, 2, kButtons, 3, 10, 2};

TEST(Dialog, TheSinkLogsTheTemplateAndAnswersFromTheScriptSharedWithBoxes) {
  os_msgbox_sink_answer(11);
  os_msgbox_sink_answer(OS_IDNO);
  os_msgbox_sink_answer(10);
  EXPECT_EQ(os_dialog_box(nullptr, &kDialog), 11);
  EXPECT_EQ(os_message_box(nullptr, "Sure?", "Ask", OS_MB_YESNO), OS_IDNO);
  EXPECT_EQ(os_dialog_box(nullptr, &kDialog), 10);
  const auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].dialog, "TestDialog");
  EXPECT_EQ(log[0].caption, "Choose");
  EXPECT_EQ(log[0].text, "First line\nFish & chips");  // as shown: marks dropped
  // The item lists keep the doubled '&' that the shown text reduces to one.
  const std::vector<std::pair<int, std::string>> texts = {{101, "First line"}, {102, "Fish && chips"}};
  const std::vector<std::pair<int, std::string>> buttons = {{10, "&Go"}, {11, "&Stay"}, {2, "&Exit"}};
  EXPECT_EQ(log[0].texts, texts);
  EXPECT_EQ(log[0].buttons, buttons);
  EXPECT_EQ(log[1].dialog, "");
  EXPECT_EQ(log[1].text, "Sure?");
  EXPECT_TRUE(log[1].buttons.empty());
}

TEST(Dialog, WithoutAnAnswerForOneOfItsButtonsADialogTakesItsCancelButton) {
  EXPECT_EQ(os_dialog_box(nullptr, &kDialog), 2);  // empty script: never the default
  os_msgbox_sink_answer(OS_IDOK);                  // no button of this dialog
  EXPECT_EQ(os_dialog_box(nullptr, &kDialog), 2);
  EXPECT_EQ(os_message_box(nullptr, "after", "Box", OS_MB_OKCANCEL), OS_IDOK);  // the answer was used up
  EXPECT_EQ(os_dialog_box(nullptr, nullptr), -1);
  OS_DIALOG_TEMPLATE none = kDialog;
  none.button_count = 0;
  EXPECT_EQ(os_dialog_box(nullptr, &none), -1);
  // Two dialogs and one box were logged.
  EXPECT_EQ(os_msgbox_sink_log().size(), 3u);  // refused templates log nothing
}

TEST(Dialog, WithNoDisplayADialogAnswersItsCancelButton) {
  // No display server to reach: the box cannot be shown, whatever SDL tries.
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  os_msgbox_sink_enable(0);
  testing::internal::CaptureStderr();
  const int answer = os_dialog_box(nullptr, &kDialog);
  const std::string said = testing::internal::GetCapturedStderr();
  // Turned back on before the checks below, so a failure there can't leave the sink off.
  os_msgbox_sink_enable(1);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  EXPECT_EQ(answer, 2);
  EXPECT_NE(said.find("Choose: First line\nFish & chips"), std::string::npos) << said;
}

}  // namespace
