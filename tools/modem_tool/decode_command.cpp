/*
 * Turns a recording into text, either with one receiver at a fixed frequency or with a receiver on
 * each signal found in a band. runDecode parses the arguments and fills one sim::RxSettings that
 * both ways use; with --band it hands over to decodeBand, which adds the band limits, lets
 * receiveBand collect the lines heard, then filters and prints them. Options are checked before
 * the audio is read, so a bad command line fails without loading the recording. Mistakes leave as
 * exceptions, so a normal return means success.
 */
#include <cstdio>
#include <iostream>

#include "band/LineCopies.h"
#include "modem_tool/band_lines.h"

#include "modem_tool/audio_file.h"
#include "modem_tool/commands.h"
#include "modem_tool/options.h"
#include "modem_tool/text_codec.h"
#include "simulation/modem_run.h"

namespace modemtool {

const char* const kDecodeHelp
    = "Usage: sonvale-modem decode [OPTIONS] IN.wav\n"
      "\n"
      "Run the modem's receiver over a recording as fast as the CPU allows and\n"
      "print the decoded text on standard output. Any file libsndfile reads\n"
      "will do: channels are mixed to mono and the audio resampled to 8000 Hz.\n"
      "\n"
      "Options:\n"
      "  --mode bpsk|qpsk-usb|qpsk-lsb   modulation (default bpsk)\n"
      "  --freq HZ                       receive frequency, 100..3900 (default 1000)\n"
      "  --afc-limit HZ                  how far the AFC may pull, 0..500 (default 50)\n"
      "  --squelch 0-100                 squelch level (default 0: always print)\n"
      "  --raw                           print the received bytes unchanged\n"
      "                                  (Latin-1, CR LF, control codes)\n"
      "  -h, --help                      this text\n"
      "The whole band (a skimmer):\n"
      "  --band                          a receiver on every signal found and\n"
      "                                  one line out per line heard: its\n"
      "                                  frequency, the receiver's number, the\n"
      "                                  text. A line heard by two receivers\n"
      "                                  within 100 Hz and 2 s prints once.\n"
      "                                  --squelch applies (25 at the least);\n"
      "                                  --freq adds the main receiver's lines\n"
      "                                  (number 0), --afc-limit is its own\n"
      "  --low HZ, --high HZ             the band searched (default 300, 2700)\n"
      "  --max-signals N                 receivers at once, 1..48 (default 24)\n"
      "  --packets                       only lines with a packet's header, what\n"
      "                                  came before the source callsign dropped\n";

namespace {

// Relies on runDecode having checked that there is exactly one positional argument, and on rx
// being filled in already.
int decodeBand(const ParsedArgs& parsed, const sim::RxSettings& rx)
{
    if (parsed.has("raw"))
        throw UsageError("--raw is for one receiver, not with --band");
    psk31::BandSettings band;
    if (auto v = parsed.value("low"))
        band.lowHz = int(parseInteger("low", *v, 100, 3900));
    if (auto v = parsed.value("high"))
        band.highHz = int(parseInteger("high", *v, 100, 3900));
    // Tested after both limits are settled, so one limit given alone is held against the default
    // of the other: --low 2800 without --high fails against 2700. Equal limits are refused too.
    if (band.highHz <= band.lowHz)
        throw UsageError("--high must be above --low");
    if (auto v = parsed.value("max-signals"))
        band.maxSignals = int(parseInteger("max-signals", *v, 1, psk31::kMaxBandSignals));
    const bool packetsOnly = parsed.has("packets");
    // rx.frequencyHz holds a value even when --freq was not given, so has("freq") goes along to
    // tell a requested main receiver from the default.
    const BandReception heard = receiveBand(readAudioAs8kMono(parsed.positional[0]), rx.mode, band,
                                            rx.squelch, parsed.has("freq"), rx.frequencyHz, rx.afcLimitHz);
    // One object for the whole loop, since a line can only be judged a repeat against the lines
    // that came before it.
    LineCopies copies;
    for (const HeardLine& line : heard.lines) {
        // The header test and the copy test both see the shortened text, so differing noise in
        // front of the source callsign does not make two copies of a packet look different.
        const std::string text = packetsOnly ? dropNoiseBeforeSource(line.text) : line.text;
        if (packetsOnly && !hasValidHeader(text))
            continue;
        // Also true for an empty string, so lines with nothing to show stop here.
        if (text.find_first_not_of(' ') == std::string::npos)
            continue;
        // Asked last, so lines that will not be printed are never offered to copies. The sample
        // position becomes milliseconds: 12000 at 8000 Hz gives 1500. It is widened first because
        // a 32-bit product would overflow beyond 2147483 samples, about 268 s of audio.
        if (!copies.IsNew(text, line.frequencyHz, int64_t(line.endSample) * 1000 / psk31::kSampleRate))
            continue;
        std::printf("%5d Hz #%-3u %s\n", line.frequencyHz, unsigned(line.receiver),
                    textForTerminal(text).c_str());
    }
    return 0;
}

}  // namespace

int runDecode(const std::vector<std::string>& args)
{
    // Entries marked false take no value, so the word after them stays free to be the file name,
    // as in --raw IN.wav.
    const ParsedArgs parsed = parseArgs(args, {{"mode"},
                                               {"freq"},
                                               {"afc-limit"},
                                               {"squelch"},
                                               {"raw", false},
                                               {"band", false},
                                               {"low"},
                                               {"high"},
                                               {"max-signals"},
                                               {"packets", false}});
    if (parsed.help) {
        std::cout << kDecodeHelp;
        return 0;
    }
    if (parsed.positional.size() != 1)
        throw UsageError("decode wants one IN.wav");

    sim::RxSettings rx;
    if (auto v = parsed.value("mode"))
        rx.mode = parseMode(*v);
    if (auto v = parsed.value("freq"))
        rx.frequencyHz = int(parseInteger("freq", *v, 100, 3900));
    if (auto v = parsed.value("afc-limit"))
        rx.afcLimitHz = int(parseInteger("afc-limit", *v, 0, 500));
    if (auto v = parsed.value("squelch"))
        rx.squelch = int(parseInteger("squelch", *v, 0, 100));

    if (parsed.has("band"))
        return decodeBand(parsed, rx);
    // Without --band nothing below reads these options, so they are refused instead of being
    // silently ignored.
    for (const char* bandOnly : {"low", "high", "max-signals", "packets"})
        if (parsed.has(bandOnly))
            throw UsageError(std::string("--") + bandOnly + " goes with --band");

    const std::string text = sim::receive(readAudioAs8kMono(parsed.positional[0]), rx);
    // Raw bytes go out with nothing added, so they can be piped or compared; the readable form
    // gets a closing line end.
    if (parsed.has("raw"))
        std::cout << text;
    else
        std::cout << textForTerminal(text) << '\n';
    return 0;
}

}  // namespace modemtool
