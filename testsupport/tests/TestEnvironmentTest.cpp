// The environment that every test runs in, here on an Xvfb display, where Qt's accessibility
// asks libdbus for the session bus: no test may start a bus. Given no address, libdbus forks
// and execs dbus-launch to start one.

#include <QAccessible>
#include <QDBusConnection>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

std::atomic<int> forks{0};

TEST(TestEnvironment, GivesASessionBusAddressThatCannotAutolaunch)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(address, nullptr);
    EXPECT_NE(std::string(address), "");
    EXPECT_EQ(std::string(address).find("autolaunch:"), std::string::npos) << address;
}

TEST(TestEnvironment, AccessibilityAsksForTheSessionBusWithoutStartingAProcess)
{
    ASSERT_EQ(pthread_atfork([] { ++forks; }, nullptr, nullptr), 0);
    static int argc = 1;
    static char name[] = "environment-test";
    static char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    EXPECT_FALSE(QAccessible::isActive());
    // The bridge asks on Qt's D-Bus thread; this asks too and waits for the answer.
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
    EXPECT_EQ(forks.load(), 0);
}

} // namespace
