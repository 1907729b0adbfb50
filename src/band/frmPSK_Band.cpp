// The main window's glue to the whole-band side: the band's settings and
// events, its lines to the clients through the station's checks, and the
// "Signals..." entry of the Options menu.
#include "band/BandReception.h"
#include "modem/MessageHook.h"
#include "modem/ModemFunctions.h"
#include "ui/frmPSK.h"

void frmPSK::BuildBand()
{
    BandReception::Glue glue;
    glue.rules = [this] { return ReceivedLineRules{blnCheckCrc(), blnOnlyMyMessages, strCallsign()}; };
    glue.dropped = [this](LineDrop reason) { m_receivedDrops.Add(reason, lngTick); };
    glue.heard = [this](const HeardPacket& packet) {
        // A client that digipeats will send it straight back.
        m_recentlyHeard.Remember(packet.line, lngTick);
        m_heardSinks.Deliver(packet);
    };
    glue.tune = [this](int32_t hz) { TuneRxTo(hz); };
    glue.configure = [](const BandProfile& band) {
        fnSetBand({band.decodeAll, band.lowHz, band.highHz, band.maxSignals});
    };
    m_band = std::make_unique<BandReception>(std::move(glue));
}

void frmPSK::LoadBand() { m_band->Load(strIniName()); }

void frmPSK::mnuSignals_Click()
{
    if (!m_closed)
        m_band->ShowWindow(this);
}
