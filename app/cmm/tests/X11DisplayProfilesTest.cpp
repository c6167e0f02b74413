// The X11 display-profile provider against a private Xvfb server whose root window carries
// "_ICC_PROFILE" and "_ICC_PROFILE_1" as colour-managed desktops set them.

#include "ManagerTestSupport.h"

#include "cmm/DisplayProfiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb_connect returns an object even when it fails, and that too has to be disconnected, so failed
// attempts are released in the same way.
struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A private X server for the life of the object; Running() is false when Xvfb is missing or
// does not come up.
class PrivateXServer {
public:
    // The display number lies between 200 and 899 and depends on the process: process 12345 gives
    // 200 + 445, so ":645".
    PrivateXServer() : name(QStringLiteral(":%1").arg(200 + getpid() % 700))
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return;
        server.start(program, {name, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("64x64x24")});
        if (!server.waitForStarted(5000))
            return;
        // A started process may not accept connections yet, so connecting is retried up to 100
        // times with 50 ms pauses, about 5 seconds in all.
        for (int attempt = 0; attempt < 100 && !connection; ++attempt) {
            Connection c(xcb_connect(name.toLatin1().constData(), nullptr));
            if (xcb_connection_has_error(c.get()) == 0)
                connection = std::move(c);
            else
                QThread::msleep(50);
        }
    }
    ~PrivateXServer()
    {
        // Closes the client side while the server still runs; the server is then killed and waited
        // for.
        connection.reset();
        server.kill();
        server.waitForFinished(5000);
    }

    bool Running() const { return connection != nullptr; }
    const QString& Name() const { return name; }

    // Needs Running(), as it uses the connection unchecked. The ASSERT leaves only this function,
    // not the calling test.
    void SetRootProperty(const QByteArray& property, const QByteArray& value)
    {
        xcb_connection_t* c = connection.get();
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(property.size()), property.constData()), nullptr);
        ASSERT_NE(atom, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8, uint32_t(value.size()),
                            value.constData());
        std::free(atom);
        // xcb buffers requests, and the provider reads through another connection, so the property
        // must have reached the server before this returns.
        Sync(c);
    }

private:
    // A round trip: the server has applied every request sent before it.
    static void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    QString name;
    QProcess server;
    Connection connection;
};

class EnvironmentValue {
public:
    // A null value unsets the variable, while an empty one that is not null sets it to empty. The
    // name is kept as a pointer and must outlive the object.
    EnvironmentValue(const char* name, const QByteArray& value)
        : name(name), had(qEnvironmentVariableIsSet(name)), saved(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (had)
            qputenv(name, saved);
        else
            qunsetenv(name);
    }

private:
    const char* name;
    // Tells a variable that was unset from one that was empty, so the destructor restores the
    // right state.
    bool had;
    QByteArray saved;
};

} // namespace

TEST(X11DisplayProfiles, NoDisplayMeansNoDisplayProfiles)
{
    const EnvironmentValue display("DISPLAY", QByteArray());
    // Two screens are reported, yet the list is empty: without a server there are not even entries
    // with empty profiles.
    EXPECT_TRUE(Vemra::CMM::CreateX11DisplayProfileProvider([] { return 2; })->DisplayProfiles().empty());
}

TEST(X11DisplayProfiles, ReadsTheRootWindowProfiles)
{
    PrivateXServer server;
    if (!server.Running())
        GTEST_SKIP() << "Xvfb is not available";
    const QByteArray first = ManagerTest::RgbProfileBytes("First Screen", 1.8);
    const QByteArray third = ManagerTest::RgbProfileBytes("Third Screen", 2.4);
    server.SetRootProperty("_ICC_PROFILE", first);
    server.SetRootProperty("_ICC_PROFILE_2", third);
    // Declared after the server, so DISPLAY is restored before the server goes away.
    const EnvironmentValue display("DISPLAY", server.Name().toLatin1());

    // Screen 0 reads the property without a suffix and screen n the one ending in _n. Screen 1 has
    // none here but keeps its place, so indices still match screens.
    const auto displays = Vemra::CMM::CreateX11DisplayProfileProvider([] { return 3; })->DisplayProfiles();
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[0].icc, first);
    EXPECT_TRUE(displays[1].icc.isEmpty()) << "screen 1 has no profile";
    EXPECT_EQ(displays[2].icc, third);
    EXPECT_TRUE(displays[2].source.startsWith(QStringLiteral("_ICC_PROFILE_2"))) << displays[2].source.toStdString();

    EXPECT_EQ(Vemra::CMM::CreateX11DisplayProfileProvider()->DisplayProfiles().size(), 1u)
        << "without a screen count, one display per X screen";
}
