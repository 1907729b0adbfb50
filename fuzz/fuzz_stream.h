// How the session and framing targets read their input: as a client's byte
// stream, cut into reads the way TCP may deliver it, and sent over and over
// so a buffer that keeps what it should drop shows as memory that grows.
//
//   byte 0   the read size: 1, 2, 4, ... 65536 bytes (the server reads 64 KB)
//   byte 1   how many times the rest is sent: 1 to 16
//   rest     the stream
#pragma once

#include <sanitizer/allocator_interface.h>
#include <cstddef>
#include <cstdint>
#include <span>

struct ClientStream {
    std::size_t readSize = 1;
    int repeats = 1;
    std::span<const uint8_t> bytes;

    // Nothing when the input is too short to say how to send it.
    static bool From(const uint8_t* data, std::size_t size, ClientStream& stream)
    {
        if (size < 2)
            return false;
        stream.readSize = std::size_t{1} << (data[0] % 17);
        stream.repeats = 1 + data[1] % 16;
        stream.bytes = std::span(data + 2, size - 2);
        return true;
    }

    // Calls take(read) for every read of one sending of the stream.
    template <typename Take>
    void SendOnce(Take&& take) const
    {
        for (std::size_t at = 0; at < bytes.size(); at += readSize)
            take(bytes.subspan(at, std::min(readSize, bytes.size() - at)));
    }
};

// Heap bytes in use now (the sanitizer's count): a session that has handled
// everything it was sent holds no more than its bounded buffers.
inline std::size_t LiveHeapBytes() { return __sanitizer_get_current_allocated_bytes(); }
