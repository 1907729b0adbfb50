// The carrier search over the AFC range split into bands of about 20 Hz,
// each searched on its own (CarrierSearch::setBand()), the most prominent
// line of all taken.
//
// QPSK31's fourth power multiplies the noise that goes into it many times
// over: filtered down to one band and the signal's own width, a weak
// signal's line stands far clearer than over the whole range (at -14 dB SNR
// the whole-range search could miss a station 40 Hz off for minutes). The
// bands are made once, so changing the limit allocates nothing.
#pragma once

#include <memory>
#include <vector>

#include "psk31/carrier_search.h"

namespace psk31 {

class BandedSearch {
public:
    static constexpr double kBandHz = 20.0;

    // `size` as for CarrierSearch; at most `maxBands` bands.
    BandedSearch(int size, int maxBands);
    void reset();
    void setOrder(int m);
    void setAveraging(int estimates);  // CarrierSearch::setAveraging()
    void setLimit(double hz);
    // Off: one search over the whole range, as a plain CarrierSearch.
    void setBanded(bool on);

    bool process(cf x, double tuning);
    double offset() const { return best().offset(); }
    float prominence() const { return best().prominence(); }
    // How strong a carrier at `offset` shows, as a share of the line found.
    float shareAt(double offset) const;

private:
    const CarrierSearch& best() const { return *bands_[best_]; }
    void arrange();

    std::vector<std::unique_ptr<CarrierSearch>> bands_;
    int count_ = 1;  // bands in use
    int best_ = 0;
    bool banded_ = false;
    double limit_ = 50;
};

}  // namespace psk31
