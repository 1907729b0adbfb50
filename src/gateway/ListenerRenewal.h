// Qt's socket engine keeps the first error it meets for good: a listener
// resumed after a failed accept (out of file descriptors, say) would read
// every later "nothing waiting" as the old failure. A fresh engine on the
// same listening socket starts clean; the socket stays open throughout
// through a duplicate descriptor, so connections already waiting stay.
#pragma once

class QObject;
class QTcpServer;

// A new listener on the old one's socket, or nullptr when the system is still
// short of resources (try again later). The old listener is left as it is.
QTcpServer* FreshListenerOnSameSocket(const QTcpServer& old, QObject* parent);
