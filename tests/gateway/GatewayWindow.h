// A main window with its client server on a free loopback port, and the
// means to feed it received characters and read what its clients get.
#pragma once

#include <QPlainTextEdit>
#include <memory>

#include "GatewayTestSupport.h"
#include "gateway/ClientServer.h"
#include "gateway/FrameRules.h"
#include "gateway/RxWindow.h"
#include "support/ProgramFixture.h"

class GatewayWindowTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n"));
    }

    // A loaded window and one client connected to it.
    frmPSK& LoadedWithClient()
    {
        frmPSK& w = MakeWindow();
        client = std::make_unique<TestClient>(w.server().boundPort());
        EXPECT_TRUE(client->connected());
        EXPECT_TRUE(WaitFor([&] { return w.server().intClientState().size() == 2; }));
        return w;
    }

    // The modem reports these characters, one by one.
    void Receive(const QString& text)
    {
        for (const QChar c : text)
            window->PskCharReady(c.unicode());
    }

    // Everything the client receives up to and including a closing line that
    // is sure to pass every check, without that line.
    QByteArray ClientGetsBeforeEnd()
    {
        Receive(QStringLiteral("END>APRS:end") + FrameCheckSuffix(QStringLiteral("END>APRS:end"))
                + QLatin1Char('\r'));
        const QByteArray end = "END>APRS:end\r";
        if (!WaitFor([&] { return client->received.endsWith(end); }))
            return "(closing line never arrived) " + client->received;
        QByteArray before = client->received.chopped(end.size());
        client->received.clear();
        return before;
    }

    std::string RxText() const { return RxWindowText(*window->txtRx).toStdString(); }

    std::unique_ptr<TestClient> client;
};
