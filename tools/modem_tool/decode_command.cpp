/*
 * Decodes one recording to standard output. Options are parsed and checked before the audio is
 * read, so a mistyped value is reported without waiting for a long file. The recording is then
 * brought to 8000 Hz mono, run through the receiver in one call, and the resulting text printed
 * either raw or made fit for a terminal. Errors leave as exceptions, which main() turns into an
 * exit status.
 */
#include <iostream>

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
      "  -h, --help                      this text\n";

int runDecode(const std::vector<std::string>& args)
{
    // The false marks raw as a switch without a value; the other options need one.
    const ParsedArgs parsed
        = parseArgs(args, {{"mode"}, {"freq"}, {"afc-limit"}, {"squelch"}, {"raw", false}});
    // Help comes before the argument count, so that asking for it works without naming a file.
    if (parsed.help) {
        std::cout << kDecodeHelp;
        return 0;
    }
    if (parsed.positional.size() != 1)
        throw UsageError("decode wants one IN.wav");

    // Options that are absent leave the defaults of RxSettings in place, so those have to agree
    // with the help text.
    sim::RxSettings rx;
    if (auto v = parsed.value("mode"))
        rx.mode = parseMode(*v);
    if (auto v = parsed.value("freq"))
        rx.frequencyHz = int(parseInteger("freq", *v, 100, 3900));
    if (auto v = parsed.value("afc-limit"))
        rx.afcLimitHz = int(parseInteger("afc-limit", *v, 0, 500));
    if (auto v = parsed.value("squelch"))
        rx.squelch = int(parseInteger("squelch", *v, 0, 100));

    const std::string text = sim::receive(readAudioAs8kMono(parsed.positional[0]), rx);
    // Raw output gets no added newline, so a redirected file holds just the received bytes.
    if (parsed.has("raw"))
        std::cout << text;
    else
        std::cout << textForTerminal(text) << '\n';
    return 0;
}

}  // namespace modemtool
