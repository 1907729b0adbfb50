// The benchmark's fixed English text: plain prose with the capitals, digits,
// punctuation and line ends of ordinary PSK31 traffic. It never changes, so
// figures from different runs and versions can be compared.
#pragma once

#include <string_view>

namespace modemtool {

// The compiler joins the adjacent pieces into one literal, so the space that closes a piece in
// mid-sentence is part of the text; dropping it would run two words together. Paragraphs end in CR
// LF, and the escaped quotes are sent as ordinary characters. The text is plain ASCII, one byte
// per character, so its size in bytes is also its length in characters, which is what a CER
// divides by; a character outside ASCII would break that in a UTF-8 source. The view points at
// static storage and stays valid for the whole program.
inline constexpr std::string_view kBenchText
    = "Good evening and thanks for the call. Your signal is steady here in the valley, about "
      "579 with a little flutter on the peaks. The name is Margaret and the station is a small "
      "transceiver running 25 watts into an end-fed wire strung between the chimney and an old "
      "pear tree. The weather today was grey and mild, 11 degrees with a light westerly breeze, "
      "and the forecast promises rain by Thursday.\r\n"
      "I have been on the digital modes for about six years now. What I like about this one is "
      "how little room it needs: a whole conversation fits in the gap between two voice "
      "stations, and on a quiet night you can work across the ocean with the power of a "
      "bedside lamp. Last winter I made contact with a ship's operator near the Azores while "
      "the band sounded completely dead on the speaker.\r\n"
      "My first radio was a kit built with my father in 1987. It took us three weekends, two "
      "burnt fingers and one very patient neighbour who lent us his oscilloscope. When it "
      "finally worked, the first thing we heard was a weather bulletin from a coastal station, "
      "and I remember copying the pressure readings by hand as if they were treasure.\r\n"
      "These days the shack is a corner of the spare room. There is a desk, a laptop, a "
      "homemade interface with two transformers and an opto-coupler for the keying line, and "
      "a shelf of logbooks going back to the beginning. Each page has the date, the time in UTC, "
      "the frequency, the call, the report and a few words about the contact. Some entries are "
      "only \"tnx fer QSO\", others fill half a page.\r\n"
      "Propagation has been odd this week. On Monday the band opened to the south just after "
      "sunrise and closed again within forty minutes; on Tuesday nothing at all until 21:30, "
      "then a long, slow opening to the north-west that lasted past midnight. The solar flux "
      "is around 142 and the K index was 4 yesterday, so perhaps that explains the fading you "
      "may be seeing on my signal.\r\n"
      "If you have time, please tell me about your antenna and your location. I am always "
      "curious how other operators solve the problem of a small garden and a large wavelength. "
      "A friend of mine uses a vertical on the garage roof with twelve radials laid along the "
      "gutters; another hides a loop in the attic and swears it works better than anything he "
      "ever put outdoors.\r\n"
      "Before I forget: my QSL card goes out through the bureau, and I also confirm "
      "electronically. No need to send anything by post unless you like paper as much as I do. "
      "I will listen for you again on Saturday morning around 08:15 on this frequency, give or "
      "take 100 Hz, conditions permitting.\r\n"
      "So, back to you for your comments, and many thanks again for a very pleasant contact. "
      "Best regards to you and your family, 73 and good DX.\r\n";

}  // namespace modemtool
