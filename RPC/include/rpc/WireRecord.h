#pragma once
// A request or reply record given by its size and field offsets, as the host-call
// requests are laid out: offset 0 holds the size, every other field sits at a fixed
// byte offset in the machine's byte order. Bytes no field covers stay zero.
//
// A plain value type (trivially copyable), so it travels through the brokers'
// record forms of send_message and load like any other record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace Vemra::RPC {

template <uint32_t Size>
struct WireRecord {
    static_assert(Size >= 8 && Size % 4 == 0, "records are whole 32-bit words, size field included");

    uint32_t size = Size;
    std::byte body[Size - 4] = {};

    // Offsets count from the record's start; a field may not cover the size field or
    // reach past the end (std::out_of_range: a programming error of the caller).
    template <class T>
    void put(size_t offset, T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        check(offset, sizeof value);
        std::memcpy(body + (offset - 4), &value, sizeof value);
    }

    template <class T>
    T get(size_t offset) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        check(offset, sizeof(T));
        T value;
        std::memcpy(&value, body + (offset - 4), sizeof value);
        return value;
    }

    std::byte* at(size_t offset, size_t length)
    {
        check(offset, length);
        return body + (offset - 4);
    }

private:
    static void check(size_t offset, size_t length)
    {
        if (offset < 4 || offset > Size || length > Size - offset)
            throw std::out_of_range("WireRecord: field outside the record");
    }
};

} // namespace Vemra::RPC
