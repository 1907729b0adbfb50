// A monitor line cut into the fields the APRS-IS gateway looks at: source,
// destination, path and information field. Only the gateway splits lines;
// the client paths never do (they pass any payload through untouched).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct AprsPacket {
    QString source;
    QString destination;
    QStringList path;  // each via as written, "*" and all
    QString info;      // everything after the header's ":", as it came
};

// Split at the first ">" and the first ":" after it; nullopt without them.
std::optional<AprsPacket> SplitAprsPacket(const QString& line);

// The path holds one of the words (a via equal to it, with or without "*").
bool PathHolds(const QStringList& path, std::initializer_list<const char*> words);

// The path already holds a q construct (a via "qA" and one more letter).
bool PathHoldsQConstruct(const QStringList& path);
