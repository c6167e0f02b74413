// What a new output takes from the file it replaces beyond its mode: its ACL and extended
// attributes, and never more readers than the old file had; and a commit that finds someone
// else's file under the name of the file written. Other users are child processes of the
// test, which runs as root.

#include "host/TemporaryOutput.h"

#include "TestImages.h"
#include "host/ImageFile.h"

#include <gtest/gtest.h>

#include <endian.h>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

using namespace Vemra::Host;
using namespace Vemra::Host::Testing;

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr uid_t reader = 65532; // named in an ACL
constexpr uid_t member = 65533; // of the team group alone
constexpr gid_t team = 65533;
constexpr const char* accessAcl = "system.posix_acl_access";
constexpr const char* defaultAcl = "system.posix_acl_default";

Document smallDocument()
{
    Document d(8, 6, ColorMode::RGB, SampleDepth::Bits8, false);
    fillPattern(d);
    return d;
}

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id = std::uint32_t(ACL_UNDEFINED_ID);
};

// As the kernel stores it in its extended attribute: an ACL that gives the owner rw-, the
// owning group `group`, others nothing, and `named`, a named user or group, what the mask
// (r--) lets through.
std::string aclValue(const AclEntry& named, std::uint16_t group)
{
    std::vector<AclEntry> entries = {
        {ACL_USER_OBJ, ACL_READ | ACL_WRITE}, named, {ACL_GROUP_OBJ, group}, {ACL_MASK, ACL_READ}, {ACL_OTHER, 0}};
    std::sort(entries.begin(), entries.end(), [](const AclEntry& a, const AclEntry& b) { return a.tag < b.tag; });
    const posix_acl_xattr_header header{htole32(POSIX_ACL_XATTR_VERSION)};
    std::string value(reinterpret_cast<const char*>(&header), sizeof header);
    for (const AclEntry& e : entries) {
        const posix_acl_xattr_entry entry{htole16(e.tag), htole16(e.permissions), htole32(e.id)};
        value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    return value;
}

void setAttribute(const fs::path& file, const char* name, const std::string& value)
{
    ASSERT_EQ(::setxattr(file.c_str(), name, value.data(), value.size(), 0), 0)
        << file << " " << name << ": " << std::strerror(errno);
}

// The attribute's value; none when the file has no such attribute.
std::optional<std::string> attribute(const fs::path& file, const char* name)
{
    char value[512];
    const ssize_t size = ::getxattr(file.c_str(), name, value, sizeof value);
    if (size < 0)
        return std::nullopt;
    return std::string(value, std::size_t(size));
}

bool mayRead(uid_t uid, gid_t gid, const fs::path& file)
{
    const int status = exitStatusAsUser(uid, gid, file.parent_path(), [&] {
        const int fd = ::open(file.filename().c_str(), O_RDONLY | O_CLOEXEC);
        return fd >= 0 ? 0 : errno == EACCES ? 1 : 2;
    });
    EXPECT_TRUE(status == 0 || status == 1) << file << ": " << status;
    return status == 0;
}

struct stat statusOf(const fs::path& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return status;
}

// The old output, made by root, and its folder.
class ReplacedOutput : public ::testing::Test {
protected:
    ReplacedOutput()
    {
        fs::create_directory(folder);
        writeBytes(output, {1, 2, 3});
        EXPECT_EQ(::chmod(output.c_str(), 0640), 0);
    }

    TempDir dir;
    const fs::path folder = dir.path / "outputs";
    const fs::path output = folder / "out.png";
};

TEST_F(ReplacedOutput, KeepsTheOldFilesAclAndExtendedAttributes)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test runs as root";
    ASSERT_EQ(::chown(output.c_str(), 0, team), 0);
    // The group may read by its mode bits; the ACL denies it and lets one other user read.
    setAttribute(output, accessAcl, aclValue({ACL_USER, ACL_READ, reader}, 0));
    setAttribute(output, "user.origin", "camera");
    setAttribute(output, "trusted.origin", "scanner");
    const auto acl = attribute(output, accessAcl);
    ASSERT_FALSE(mayRead(member, team, output));
    ASSERT_TRUE(mayRead(reader, nogroup, output));

    writeImageFile(smallDocument(), output);
    EXPECT_EQ(readImageFile(output).width(), 8);
    EXPECT_EQ(attribute(output, accessAcl), acl);
    EXPECT_EQ(attribute(output, "user.origin"), "camera");
    EXPECT_EQ(attribute(output, "trusted.origin"), "scanner");
    const struct stat status = statusOf(output);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_gid, team);
    EXPECT_FALSE(mayRead(member, team, output)) << "the group still may not read";
    EXPECT_TRUE(mayRead(reader, nogroup, output));
}

TEST_F(ReplacedOutput, AnAclFromTheFoldersDefaultGrantsNoMoreThanTheOldFileDid)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test runs as root";
    // New files in the folder let `reader` read them, as far as their mode lets the group; the
    // old file, made before, has no ACL.
    setAttribute(folder, defaultAcl, aclValue({ACL_USER, ACL_READ, reader}, ACL_READ));
    ASSERT_FALSE(mayRead(reader, nogroup, output));

    writeImageFile(smallDocument(), output);
    EXPECT_EQ(readImageFile(output).width(), 8);
    EXPECT_EQ(attribute(output, accessAcl), std::nullopt);
    EXPECT_EQ(statusOf(output).st_mode & 07777, 0640u);
    EXPECT_FALSE(mayRead(reader, nogroup, output));
}

TEST_F(ReplacedOutput, WhereTheOldFilesAclCannotBeReadOnlyTheOwnerMayReadTheNewOne)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test runs as root";
    // The folder is a user's own, the file root's, which that user may not read.
    ASSERT_EQ(::chown(folder.c_str(), nobody, nogroup), 0);
    setAttribute(output, accessAcl, aclValue({ACL_GROUP, ACL_READ, team}, 0));

    const int status = exitStatusAsUser(nobody, nogroup, folder, [] {
        try {
            TemporaryOutput replacing("out.png");
            replacing.commit();
            return 0;
        } catch (const ImageFileError&) {
            return 1;
        }
    });
    ASSERT_EQ(status, 0);
    const struct stat written = statusOf(output);
    EXPECT_EQ(written.st_uid, nobody);
    EXPECT_EQ(written.st_mode & 07777, 0600u) << "the group (nobody's own) may not read it";
}

TEST(OutputCommit, AnotherFileUnderTheNameOfTheFileWrittenReplacesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& written, const fs::path& victim)> swap;
    };
    const Case cases[] = {
        {"a link to another file", [](const fs::path& written,
                                      const fs::path& victim) { fs::create_symlink(victim, written); }},
        {"another file", [](const fs::path& written, const fs::path&) { writeBytes(written, {9}); }},
        {"nothing", [](const fs::path&, const fs::path&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path output = dir.file("out.png");
        const fs::path victim = dir.file("victim.txt");
        writeBytes(output, {1, 2, 3});
        writeBytes(victim, {'k', 'e', 'e', 'p'});
        TemporaryOutput replacing(output);
        const std::vector<std::string> names = dir.entries();
        const auto partial = std::find_if(names.begin(), names.end(),
                                          [](const std::string& n) { return n.starts_with(".grandisor-partial-"); });
        ASSERT_NE(partial, names.end());
        ASSERT_EQ(::write(replacing.descriptor(), "new", 3), 3);
        // Someone else who may write the folder moves the file away and puts this in its place.
        fs::rename(dir.path / *partial, dir.path / "moved away");
        c.swap(dir.path / *partial, victim);

        try {
            replacing.commit();
            ADD_FAILURE() << "committed";
        } catch (const ImageFileError& e) {
            EXPECT_EQ(std::string(e.what()), output.string()
                                                 + ": not replaced: someone else who may write the folder renamed or "
                                                   "replaced the file being written");
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
        EXPECT_EQ(readBytes(output), (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(readBytes(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    }
}

} // namespace
