/*
 * Pins the behaviour of the tensor building blocks: the element type table, shapes and their
 * element counts, ownership and write access of tensors, the short name list and the blend ramp.
 * Byte sizes follow from the shape's element count and the type's element size, so the table and
 * shape tests come before those that allocate or wrap buffers. Failures are checked by their exact
 * text, which makes the messages part of what callers can rely on.
 */
#include "nn/Tensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace Vemra::NN;

namespace {

// Yields the text of a thrown exception, or a fixed string if f returns normally, so one string
// comparison checks both that it throws and what it says.
template <class F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace

TEST(DataTypeTable, NamesAndSizes)
{
    struct Row {
        std::uint32_t value;
        const char* name;
        std::uint64_t size;
    };
    // The numbers themselves are under test, not just the names. Values past 12 must give an empty
    // name and size 0 instead of failing.
    const Row rows[] = {{0, "Error", 0},    {1, "Int8", 1},     {2, "UInt8", 1},   {3, "Int16", 2},  {4, "UInt16", 2},
                        {5, "Int32", 4},    {6, "UInt32", 4},   {7, "Int64", 8},   {8, "UInt64", 8}, {9, "Float32", 4},
                        {10, "Float64", 8}, {11, "Float16", 2}, {12, "BFloat16", 2}, {13, "", 0},    {0xFFFFFFFFu, "", 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(typeName(static_cast<DataType>(row.value)), row.name) << row.value;
        EXPECT_EQ(elementSize(static_cast<DataType>(row.value)), row.size) << row.value;
    }
}

TEST(DataShape, EmptyListIsRankZeroWithOneElement)
{
    const DataShape shape({});
    EXPECT_EQ(shape.rank, 0);
    // The product over no dimensions is 1, so rank zero describes a single scalar and not an empty
    // tensor.
    EXPECT_EQ(shape.elementCount(), 1);
    EXPECT_EQ(shape.toString(), "[]");
}

TEST(DataShape, FiveDimensionsFitSixThrow)
{
    const DataShape five{1, 2, 3, 4, 5};
    EXPECT_EQ(five.rank, 5);
    EXPECT_EQ(five.elementCount(), 120);
    EXPECT_EQ(five.toString(), "[1, 2, 3, 4, 5]");
    EXPECT_EQ(errorOf([] { DataShape six{1, 2, 3, 4, 5, 6}; }), "DataShape: too many dimensions");
}

TEST(DataShape, UnusedSlotsAreZeroAndSignsSurvive)
{
    const DataShape shape{-1, 256};
    EXPECT_EQ(shape.dims[0], -1);
    EXPECT_EQ(shape.dims[1], 256);
    EXPECT_EQ(shape.dims[2], 0);
    EXPECT_EQ(shape.dims[4], 0);
    // Written as a subtraction because the literal 2147483648 does not fit in int.
    const DataShape widened{-2147483647 - 1};
    EXPECT_EQ(widened.dims[0], -2147483648LL);
}

TEST(DataShape, NonPositiveDimensionGivesNoElements)
{
    EXPECT_EQ((DataShape{0, 5}).elementCount(), 0);
    // One non-positive dimension makes the whole count 0. Plain multiplication would give -21
    // here, and two negatives would even look like a valid count.
    EXPECT_EQ((DataShape{3, -1, 7}).elementCount(), 0);
    Tensor tensor(TensorInfo{DataType::Float32, DataShape{2, 0, 3}});
    EXPECT_EQ(tensor.byteSize(), 0u);
    EXPECT_TRUE(tensor.owned());
}

TEST(DataShape, OverflowingCountThrows)
{
    // Two such factors come to about 2^62 and still fit in 64 bits. The third takes the product to
    // about 2^93.
    DataShape shape{2147483647, 2147483647, 2147483647};
    EXPECT_EQ(errorOf([&] { (void)shape.elementCount(); }), "DataShape: element count overflows");
}

TEST(Tensor, OwningTensorIsWritableAndSized)
{
    Tensor tensor(TensorInfo{DataType::Float32, DataShape{1, 256, 256, 3}});
    EXPECT_TRUE(tensor.owned());
    EXPECT_FALSE(tensor.readOnly());
    EXPECT_EQ(tensor.byteSize(), 256u * 256u * 3u * 4u);
    EXPECT_NE(tensor.data_rw(), nullptr);
    EXPECT_EQ(tensor.describe(), "Float32 [1, 256, 256, 3]");
}

TEST(Tensor, WrappedViewIsReadOnly)
{
    float pixels[6] = {};
    Tensor view = Tensor::wrapConst(TensorInfo{DataType::Float32, DataShape{2, 3}}, pixels);
    EXPECT_FALSE(view.owned());
    EXPECT_TRUE(view.readOnly());
    EXPECT_EQ(view.data(), pixels);
    EXPECT_EQ(errorOf([&] { view.data_rw(); }), "data_rw() called for read-only Tensor");
}

TEST(Tensor, MoveLeavesTheEmptyTensor)
{
    Tensor source(TensorInfo{DataType::UInt8, DataShape{4}});
    // Saved before the move, since afterwards source no longer knows the address. Equal pointers
    // then show that the buffer was handed over, not copied.
    const void* buffer = source.data();
    Tensor target(std::move(source));
    EXPECT_EQ(target.data(), buffer);
    EXPECT_TRUE(target.owned());
    EXPECT_EQ(source.describe(), "Error []");
    EXPECT_EQ(source.byteSize(), 0u);
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_FALSE(source.owned());
    EXPECT_FALSE(source.readOnly());

    Tensor assigned;
    assigned = std::move(target);
    EXPECT_EQ(assigned.data(), buffer);
    EXPECT_EQ(target.data(), nullptr);
}

TEST(Tensor, DescribeOfUnknownTypeHasEmptyName)
{
    // A null pointer goes with a byte size of 0 here: the unknown type has element size 0,
    // whatever the shape says.
    Tensor view = Tensor::wrapConst(TensorInfo{static_cast<DataType>(13), DataShape{2}}, nullptr);
    EXPECT_EQ(view.describe(), " [2]");
    EXPECT_EQ(view.byteSize(), 0u);
}

TEST(NamesList, HoldsUpToFourNames)
{
    const NamesList empty;
    EXPECT_EQ(empty.count, 0u);
    const NamesList four{"a", "b", "c", "d"};
    EXPECT_EQ(four.count, 4u);
    EXPECT_STREQ(four.names[3], "d");
    EXPECT_EQ(errorOf([] { NamesList five{"a", "b", "c", "d", "e"}; }), "NamesList: too many elements");
}

TEST(BlendRamp, KnownValuesAndSymmetry)
{
    EXPECT_TRUE(makeBlendRamp(0).empty());
    EXPECT_EQ(makeBlendRamp(1), std::vector<float>{0.5f});
    // These values equal 3t^2 - 2t^3 at t = 1/4, 1/2 and 3/4; for t = 1/4 that is 0.1875 - 0.03125
    // = 0.15625.
    EXPECT_EQ(makeBlendRamp(3), (std::vector<float>{0.15625f, 0.5f, 0.84375f}));
    const auto ramp = makeBlendRamp(31);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        EXPECT_GT(ramp[i], 0.0f);
        EXPECT_LT(ramp[i], 1.0f);
        // Mirrored entries add up to 1, so weights taken from the ramp and from its reverse keep a
        // blend's total unchanged.
        EXPECT_NEAR(ramp[i] + ramp[ramp.size() - 1 - i], 1.0f, 1e-6f);
        if (i > 0) {
            EXPECT_GT(ramp[i], ramp[i - 1]);
        }
    }
    EXPECT_THROW(makeBlendRamp(-1), std::length_error);
}
