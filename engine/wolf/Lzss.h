#pragma once
// LZSS compressor of Wolf page images: a 4096-byte ring, matches of 3 to 18 bytes,
// one search tree per first byte, splayed when a new node lands deep.
//
// Stream: groups of one flag byte (bit 0 first; 1 = literal byte, 0 = pair) and up
// to eight codes. A pair is b0, b1: ring position b0 + 256 * (b1 >> 4), length
// (b1 & 15) + 3. The decoder's ring write position starts at 4078.
//
// Each TLzssEncoder keeps its own state, so encoders on different threads work at the
// same time; one encoder does one encoding at a time, and a callback must not start
// another on it. The two 262144-byte buffers and the dictionary are allocated once by
// Init and reused, so encoding allocates nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

inline constexpr int kLZSSBufferSize = 262144;

// Fills the buffer (kLZSSBufferSize bytes) from its start and returns how many bytes
// it placed; 0 means the input has ended, and it must go on returning 0 after that.
using TLZSSReadProc = std::function<int(uint8_t* buffer)>;
// Takes count bytes from the start of the buffer: kLZSSBufferSize for every full
// block, then the remainder (possibly 0) once at the end. The result is not used.
using TLZSSWriteProc = std::function<int(const uint8_t* buffer, int count)>;

class TLzssEncoder {
public:
    TLzssEncoder();
    ~TLzssEncoder();
    TLzssEncoder(TLzssEncoder&&) noexcept;
    TLzssEncoder& operator=(TLzssEncoder&&) noexcept;

    // Allocates the buffers unless that was done already; true when they exist.
    // An allocation failure is not thrown: it leaves the encoder uninitialised.
    bool Init();
    // Releases the buffers.
    void Done();
    bool Initialized() const;

    // Compresses everything the read callback delivers and hands every compressed byte
    // to the write callback. Does nothing at all (calls neither callback) unless
    // initialised. Exceptions of the callbacks pass through; the next call starts clean.
    void Encode(const TLZSSReadProc& readProc, const TLZSSWriteProc& writeProc);

    struct State; // defined where the encoder is

private:
    std::unique_ptr<State> g_;
};

// No stream of inputSize bytes is shorter: a code holds at most 18 bytes in two, and
// eight codes share a flag byte.
size_t LzssLeastSize(size_t inputSize);

// The program's own encoder, which the cover and single images go through on the
// GUI thread: started at program start-up and released at shut-down.
TLzssEncoder& ProgramLzssEncoder();
bool LZSSInit();
void LZSSDone();
bool LZSSInitialized();
void LZSSEncode(const TLZSSReadProc& readProc, const TLZSSWriteProc& writeProc);
