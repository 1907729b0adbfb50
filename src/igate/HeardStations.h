// Which stations this gateway has heard, and how: directly on the air (no
// digipeater used), on the air at all (through a digipeater or another
// gateway's third-party packet), or as stations of the Internet (their
// header says TCPIP or TCPXX). A message from the network goes on the air
// only to a station heard directly and not on the Internet, from one not
// heard on the air. Time is in seconds on the gateway's clock.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

class HeardStations {
public:
    static constexpr int64_t kWindowSeconds = 30 * 60;
    // A busy channel holds a few dozen; past this, those gone quiet longest
    // are forgotten first, so a flood of made-up calls costs bounded memory.
    static constexpr qsizetype kMaxStations = 4096;

    void HeardDirect(const QString& call, int64_t now);
    void HeardOnAir(const QString& call, int64_t now);
    void HeardOnInternet(const QString& call, int64_t now);

    bool DirectlyHeard(const QString& call, int64_t now) const;
    bool HeardOnAirAtAll(const QString& call, int64_t now) const;
    bool OnInternet(const QString& call, int64_t now) const;
    qsizetype size() const { return m_stations.size(); }

private:
    struct Times {
        int64_t direct = INT64_MIN;
        int64_t onAir = INT64_MIN;
        int64_t internet = INT64_MIN;
        int64_t latest() const;
    };
    Times& Entry(const QString& call, int64_t now);
    static bool Recent(int64_t at, int64_t now) { return at != INT64_MIN && now - at <= kWindowSeconds; }

    QHash<QString, Times> m_stations;
};

// What a packet heard on the air tells of the stations in it.
void NoteHeardOnAir(HeardStations& heard, const QString& line, int64_t now);
