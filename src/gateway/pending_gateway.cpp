// Placeholders until the frame gateway lands. The helper building it deletes
// this file.
#include "gateway/ClientServer.h"
#include "ui/frmPSK.h"

// Stores the hooks by move and calls none of them in the bodies below.
ClientServer::ClientServer(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}
ClientServer::~ClientServer() = default;
// Reports failure without opening a socket, which agrees with boundPort giving 0 and
// SendToAllClients dropping its text.
bool ClientServer::StartServer() { return false; }
void ClientServer::StopServer() {}
void ClientServer::SendToAllClients(const QString&) {}
uint16_t ClientServer::boundPort() const { return 0; }

void frmPSK::SendLine(QString) {}
void frmPSK::PskCharReady(int32_t) {}
void frmPSK::SendToAllClients(const QString&) {}
void frmPSK::mnuOnlyMyMessages_Click() {}
void frmPSK::mnuClear_Click() {}
// All three tests answer false whatever the text, so no line counts as a message, as this
// station's own or as addressed to it.
bool frmPSK::IsMessage(const QString&) const { return false; }
bool frmPSK::IsFromThisStation(const QString&) const { return false; }
bool frmPSK::IsForThisStation(const QString&) const { return false; }
void frmPSK::AddToTxQueue(const QString&) {}
void frmPSK::AppendRx(const QString&) {}
void frmPSK::CheckReceivedLine(const QString&) {}
