#include "audio/SoundCard.h"

#include <dlfcn.h>
#include <pa_linux_alsa.h>
#include <portaudio.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio/Resampler.h"
#include "audio/SoundCardErrors.h"
#include "audio/SoundDevices.h"

namespace {

// ALSA prints every failed probe of its configuration ("cannot find card
// '0'", "Unknown PCM cards.pcm.front", ...) and the JACK client library prints
// "jack server is not running" when PortAudio looks for a JACK server. None
// of it is an error of ours, and it would bury the program's own messages.
// Both libraries are already loaded with PortAudio; we look their hooks up
// at run time so the build needs neither's headers.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

void SilenceProbeNoise()
{
    // Never start a JACK server just to look for devices.
    ::setenv("JACK_NO_START_SERVER", "1", 0);
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(AlsaHandler)>(::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
        set(QuietAlsa);
    using JackHandler = void (*)(const char*);
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (auto set = reinterpret_cast<void (*)(JackHandler)>(::dlsym(RTLD_DEFAULT, name)))
            set(QuietJack);
    }
}

constexpr double kRates[] = {8000, 48000, 44100, 16000, 32000, 22050, 11025, 96000};
constexpr double kBlockSeconds = 0.032;
// A modem needs no low latency, but a gap in the audio corrupts characters:
// ask for a generous buffer so a busy machine does not starve the card.
constexpr double kLatencySeconds = 0.4;
// ALSA splits that buffer into periods and wakes the audio thread once a
// period. With PortAudio's default of 4, through the sound server's ALSA
// plugin, the thread woke only every 256 ms against a 416 ms buffer, and a
// short stall of a busy machine dropped a stretch of transmit audio
// mid-packet (measured on a null sink). With 8 periods it wakes every 64 ms
// with 350 ms to spare.
constexpr int kAlsaPeriods = 8;
constexpr double kModemRate = 8000;

std::string DeviceDescription(PaDeviceIndex device)
{
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
    return std::to_string(device) + " \"" + (info && info->name ? info->name : "") + "\" ("
           + (api && api->name ? api->name : "") + ")";
}

std::string StreamDescription(PaDeviceIndex inDevice, PaDeviceIndex outDevice, double rate, int channels)
{
    std::string text;
    if (inDevice != paNoDevice)
        text = DeviceDescription(inDevice) + (outDevice == paNoDevice ? " for receiving only" : "");
    if (outDevice != paNoDevice && outDevice != inDevice)
        text += (text.empty() ? "" : " with ") + DeviceDescription(outDevice)
                + (inDevice == paNoDevice ? " for transmitting only" : "");
    text += ", " + std::to_string(static_cast<long>(rate)) + " Hz, " + std::to_string(channels)
            + (channels == 1 ? " channel" : " channels");
    text += rate == kModemRate ? ", no rate conversion" : ", rates converted (the modem runs at 8000 Hz)";
    return text;
}

}  // namespace

PaError InitializePortAudioQuietly()
{
    SilenceProbeNoise();
    const PaError error = Pa_Initialize();
    if (error == paNoError)
        PaAlsa_SetNumPeriods(kAlsaPeriods);
    return error;
}

// Everything the callback touches, allocated before the stream starts.
struct SoundCard::Stream {
    AudioPath& path;
    PaStream* pa = nullptr;
    int inChannels = 0;
    int outChannels = 0;
    double rate = 0;
    std::size_t frames = 0;
    std::unique_ptr<InputResampler> in;
    std::unique_ptr<OutputResampler> out;
    std::vector<float> mono;
    std::vector<int16_t> outBlock;  // scratch for the output resampler's source
    std::size_t pulled = 0;         // 8000 Hz samples produced in this callback

    Stream(AudioPath& p, int inCh, int outCh, double r, std::size_t f)
        : path(p), inChannels(inCh), outChannels(outCh), rate(r), frames(f), mono(f)
    {
        if (inCh > 0)
            in = std::make_unique<InputResampler>(r, f);
        if (outCh > 0)
            out = std::make_unique<OutputResampler>(r, [this](int16_t* o, std::size_t n) {
                path.transmit(o, n);
                pulled += n;
            });
    }

    static int Callback(const void* input, void* output, unsigned long frameCount,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user)
    {
        auto* self = static_cast<Stream*>(user);
        // PortAudio keeps to the block size we asked for; should a host ever
        // hand over more, the excess is played as silence, never as garbage.
        const std::size_t n = std::min<std::size_t>(frameCount, self->frames);
        auto* out = static_cast<float*>(output);
        self->process(static_cast<const float*>(input), out, n);
        if (out && frameCount > n)
            std::fill(out + n * self->outChannels, out + frameCount * self->outChannels, 0.0f);
        return paContinue;
    }

    void process(const float* input, float* output, std::size_t n)
    {
        std::size_t received = 0;
        if (input) {
            for (std::size_t i = 0; i < n; ++i) {
                float sum = 0;
                for (int c = 0; c < inChannels; ++c)
                    sum += input[i * inChannels + c];
                mono[i] = sum / static_cast<float>(inChannels);
            }
            const auto samples = in->process(mono.data(), n);
            path.receive(samples.data(), samples.size());
            received = samples.size();
        }
        if (output) {
            pulled = 0;
            out->render(mono.data(), n);
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < outChannels; ++c)
                    output[i * outChannels + c] = mono[i];
            if (!input)
                path.receive(nullptr, pulled);  // the recording keeps pace with the card
        } else {
            path.transmit(nullptr, received);  // transmit audio goes to the file only
        }
    }
};

SoundCard::SoundCard() = default;
SoundCard::~SoundCard() { close(); }

bool SoundCard::isOpen() const { return m_stream != nullptr; }

int SoundCard::fail(int code, const std::string& text)
{
    m_errorText = text;
    close();
    return code;
}

int SoundCard::open(int device, const std::string& deviceName, bool input, bool output, AudioPath& path)
{
    close();
    m_errorText.clear();
    m_deviceList.clear();
    m_description.clear();
    if (!input && !output)
        return soundcard::kUnknown;

    const PaError init = InitializePortAudioQuietly();
    if (init != paNoError)
        return fail(soundcard::kNoDriver, Pa_GetErrorText(init));
    m_initialized = true;
    if (Pa_GetHostApiCount() <= 0)
        return fail(soundcard::kNoDriver, "no audio host API");
    if (!deviceName.empty()) {
        const std::vector<SoundDevice> devices = ListSoundDevices();
        const std::vector<SoundDevice> named = DevicesNamed(devices, deviceName);
        if (named.size() != 1) {
            m_deviceList = devices.empty() ? "There are no sound devices.\n" : SoundDeviceTable(devices);
            if (named.empty())
                return fail(soundcard::kNoDevice, "no sound device is named \"" + deviceName + "\"");
            std::string matches;
            for (const SoundDevice& d : named)
                matches += (matches.empty() ? "" : ", ") + std::to_string(d.number) + " \"" + d.name + "\"";
            return fail(soundcard::kNoDevice, "several sound devices match \"" + deviceName + "\" (" + matches
                                                  + "); name one exactly");
        }
        device = named.front().number;
    }
    const int count = Pa_GetDeviceCount();
    if (count <= 0)
        return fail(soundcard::kNoDevice, "no sound devices");
    if (device < -1 || device >= count)
        return fail(soundcard::kNoDevice, "no sound device number " + std::to_string(device));

    const PaDeviceIndex inDevice = !input ? paNoDevice : device < 0 ? Pa_GetDefaultInputDevice() : device;
    const PaDeviceIndex outDevice = !output ? paNoDevice : device < 0 ? Pa_GetDefaultOutputDevice() : device;
    if ((input && inDevice == paNoDevice) || (output && outDevice == paNoDevice))
        return fail(soundcard::kNoDevice, "no default sound device");
    const PaDeviceInfo* inInfo = input ? Pa_GetDeviceInfo(inDevice) : nullptr;
    const PaDeviceInfo* outInfo = output ? Pa_GetDeviceInfo(outDevice) : nullptr;
    if ((input && (!inInfo || inInfo->maxInputChannels < 1))
        || (output && (!outInfo || outInfo->maxOutputChannels < 1)))
        return fail(soundcard::kFormat, "the device cannot record and play");

    PaError lastRefusal = paInvalidSampleRate;
    for (double rate : kRates) {
        for (int channels = 1; channels <= 2; ++channels) {
            if ((input && inInfo->maxInputChannels < channels)
                || (output && outInfo->maxOutputChannels < channels))
                continue;
            PaStreamParameters in{}, out{};
            in.device = inDevice;
            in.channelCount = channels;
            in.sampleFormat = paFloat32;
            in.suggestedLatency = input ? std::max(inInfo->defaultHighInputLatency, kLatencySeconds) : 0;
            out.device = outDevice;
            out.channelCount = channels;
            out.sampleFormat = paFloat32;
            out.suggestedLatency = output ? std::max(outInfo->defaultHighOutputLatency, kLatencySeconds) : 0;
            const PaStreamParameters* inParams = input ? &in : nullptr;
            const PaStreamParameters* outParams = output ? &out : nullptr;

            PaError error = Pa_IsFormatSupported(inParams, outParams, rate);
            if (error == paFormatIsSupported) {
                const auto frames = static_cast<std::size_t>(rate * kBlockSeconds);
                auto stream = std::make_unique<Stream>(path, input ? channels : 0, output ? channels : 0,
                                                       rate, frames);
                error = Pa_OpenStream(&stream->pa, inParams, outParams, rate, frames, paNoFlag,
                                      &Stream::Callback, stream.get());
                if (error == paNoError) {
                    error = Pa_StartStream(stream->pa);
                    if (error == paNoError) {
                        m_stream = std::move(stream);
                        m_description = StreamDescription(inDevice, outDevice, rate, channels);
                        return 0;
                    }
                    Pa_CloseStream(stream->pa);
                }
            }
            if (!soundcard::IsFormatRefusal(error)) {
                const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
                const long hostError = host ? host->errorCode : 0;
                std::string text = Pa_GetErrorText(error);
                if (error == paUnanticipatedHostError && host && host->errorText)
                    text += std::string(": ") + host->errorText;
                return fail(soundcard::ErrorCode(error, hostError), text);
            }
            lastRefusal = error;
        }
    }
    return fail(soundcard::kFormat, Pa_GetErrorText(lastRefusal));
}

void SoundCard::close()
{
    if (m_stream) {
        // Abort rather than drain: a restart drops whatever was on its way
        // out, and a vanished device has nothing to drain into.
        Pa_AbortStream(m_stream->pa);
        Pa_CloseStream(m_stream->pa);
        m_stream.reset();
    }
    if (m_initialized) {
        Pa_Terminate();
        m_initialized = false;
    }
}

double SoundCard::outputDelaySeconds() const
{
    if (!m_stream || !m_stream->out)
        return 0;
    const PaStreamInfo* info = Pa_GetStreamInfo(m_stream->pa);
    return (info ? info->outputLatency : 0) + kBlockSeconds;
}
