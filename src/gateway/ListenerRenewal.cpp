/*
 * Builds a second listener on a duplicate of the old one's descriptor, so that closing the old one
 * leaves the socket listening.
 */
#include "gateway/ListenerRenewal.h"

#include <unistd.h>
#include <QTcpServer>

QTcpServer* FreshListenerOnSameSocket(const QTcpServer& old, QObject* parent)
{
    const int duplicate = ::dup(static_cast<int>(old.socketDescriptor()));
    if (duplicate < 0)
        return nullptr;
    auto* fresh = new QTcpServer(parent);
    // Until this succeeds the duplicate is still ours to close.
    if (!fresh->setSocketDescriptor(duplicate)) {
        ::close(duplicate);
        delete fresh;
        return nullptr;
    }
    return fresh;
}
