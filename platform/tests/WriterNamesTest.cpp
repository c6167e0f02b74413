/*
 * Checks both directions of the writer names: what newWriterName makes must be read back by
 * writerOfName as this process's id and start time, and a string that strays from the form must
 * give no writer. A name is the form's prefix, the process id, the start time and 16 upper-case
 * hexadecimal digits, joined by hyphens, then the form's suffix. Both tests use one form, whose
 * prefix and suffix are repeated as literals in the expected names.
 */
#include "platform/WriterNames.h"

#include "platform/ProcessLiveness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <vector>

namespace {

using namespace Vemra::Platform;

constexpr WriterNameForm form{"left-", ".part"};

TEST(WriterNames, NewNamesGiveThisProcessAndDifferInTheirRandomPart)
{
    const std::string start = std::to_string(processStartTime(::getpid()));
    ASSERT_NE(start, "0");
    const std::string stem = "left-" + std::to_string(::getpid()) + "-" + start + "-";
    std::set<std::string> random;
    for (int i = 0; i < 100; ++i) {
        const std::string name = newWriterName(form);
        ASSERT_TRUE(name.starts_with(stem) && name.ends_with(".part")) << name;
        // The 5 is the length of ".part", so only the text between the stem and the suffix
        // remains.
        const std::string part = name.substr(stem.size(), name.size() - stem.size() - 5);
        EXPECT_EQ(part.size(), 16u) << name;
        EXPECT_EQ(part.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
        random.insert(part);
        const auto writer = writerOfName(form, name);
        ASSERT_TRUE(writer) << name;
        EXPECT_EQ(writer->pid, ::getpid());
        EXPECT_EQ(std::to_string(writer->start), start);
    }
    // A set drops duplicates: 100 entries mean that no two names shared a random part.
    EXPECT_EQ(random.size(), 100u);
}

TEST(WriterNames, OnlyNamesExactlyOfTheFormGiveAWriter)
{
    constexpr const char* random = "0123456789ABCDEF";
    const auto writer = writerOfName(form, std::string("left-12-0-") + random + ".part");
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->pid, 12);
    EXPECT_EQ(writer->start, 0u);
    // The largest numbers accepted, 2^31 - 1 for the id and 2^64 - 1 for the start; the list below
    // holds each of them plus one, which must be refused and not wrap around.
    EXPECT_EQ(writerOfName(form, std::string("left-2147483647-18446744073709551615-") + random + ".part")->start,
              18446744073709551615u);
    const std::string tail = std::string("-") + random + ".part";
    // Near misses: a piece missing or added, 15 or 17 random digits, lower-case digits, leading
    // zeros, a negative or zero id, a blank inside a number.
    const std::vector<std::string> others = {
        "left-12-34-5.part", // an earlier version's number instead of the random part
        "left-12-Ab12Cd",    // mkstemp's letters
        "left-12-34" + tail.substr(0, tail.size() - 5),
        "left-12-34" + tail + "~",
        "left-12-34-0123456789abcdef.part",
        "left-12-34-0123456789ABCDE.part",
        "left-12-34-0123456789ABCDEF0.part",
        "left-12" + tail,
        "left-012-34" + tail,
        "left-12-034" + tail,
        "left--12-34" + tail,
        "left-0-34" + tail,
        "left-2147483648-34" + tail,
        "left-12-18446744073709551616" + tail,
        "left-12-" + tail,
        "left-12-34-5" + tail,
        "left-1 2-34" + tail,
        "Left-12-34" + tail,
        "left-.part",
    };
    for (const std::string& name : others)
        EXPECT_FALSE(writerOfName(form, name)) << name;
}

} // namespace
