/*
 * Checks what showAlert writes to standard error and what it passes to a presenter. recordAlert
 * stores each message in two globals.
 */
#include "platform/Alert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vemra::Platform;

std::string seenTitle, seenText;

void recordAlert(std::string_view title, std::string_view text)
{
    seenTitle = title;
    seenText = text;
}

TEST(Alert, WritesTitleAndTextToStandardError)
{
    testing::internal::CaptureStderr();
    showAlert("RPC Error", "host is gone");
    showAlert("Note", "ends with a line end\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RPC Error: host is gone\nNote: ends with a line end\n");
}

TEST(Alert, PresenterSeesMessageAndCanBeRemoved)
{
    // The old presenter is returned, so null here also shows that none was set before.
    EXPECT_EQ(setAlertPresenter(&recordAlert), nullptr);
    testing::internal::CaptureStderr();
    showAlert("Title", "Text");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(seenTitle, "Title");
    EXPECT_EQ(seenText, "Text");

    EXPECT_EQ(setAlertPresenter(nullptr), &recordAlert);
    // Cleared so that a call to the removed presenter would show as a title again.
    seenTitle.clear();
    testing::internal::CaptureStderr();
    showAlert("Other", "Text");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(seenTitle.empty());
}

} // namespace
