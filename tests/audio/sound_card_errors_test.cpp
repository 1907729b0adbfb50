// The sound-card failures the user is told about, one code per kind of fault.
#include <gtest/gtest.h>
#include <cerrno>

#include "audio/SoundCardErrors.h"

// Runs a table of PortAudio error codes, each with a host error number, through
// soundcard::ErrorCode and compares the result with the code expected for the user. The host
// number differs from zero only in the paUnanticipatedHostError rows, where it is a negated errno
// that decides the result: -EBUSY gives 23, as paDeviceUnavailable does, while -EIO gives 33.
TEST(SoundCardErrors, EachFailureGetsTheCodeThatExplainsIt)
{
    struct Case {
        PaError error;
        long host;
        int code;
    };
    const Case cases[] = {
        {paNoError, 0, 0},
        {paInvalidDevice, 0, 21},
        {paDeviceUnavailable, 0, 23},
        {paInvalidSampleRate, 0, 17},
        {paInvalidChannelCount, 0, 17},
        {paSampleFormatNotSupported, 0, 17},
        {paBadIODeviceCombination, 0, 17},
        {paHostApiNotFound, 0, 25},
        {paInvalidHostApi, 0, 25},
        {paNotInitialized, 0, 25},
        {paInsufficientMemory, 0, 10},
        {paUnanticipatedHostError, -EBUSY, 23},
        {paUnanticipatedHostError, -ENODEV, 21},
        {paUnanticipatedHostError, -ENOENT, 21},
        {paUnanticipatedHostError, -ECONNREFUSED, 21},
        {paUnanticipatedHostError, -EIO, 33},
        {paTimedOut, 0, 33},
        {paInternalError, 0, 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundcard::ErrorCode(c.error, c.host), c.code)
            << Pa_GetErrorText(c.error) << " host " << c.host;
}
