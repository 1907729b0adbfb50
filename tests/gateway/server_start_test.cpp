// The client server inside the program: a start that fails is reported and
// the program goes on without it.
#include <QTcpServer>
#include <QTimer>

#include "GatewayWindow.h"

namespace {

using ServerStartTest = GatewayWindowTest;

TEST_F(ServerStartTest, FailedServerStartIsReportedAndTheProgramRunsOn)
{
    for (const char* port : {"40000", "in use"}) {
        SCOPED_TRACE(port);
        QTcpServer occupier;
        QString portText = QString::fromLatin1(port);
        if (portText == QLatin1String("in use")) {
            for (quint16 p = 21000; p < 32000 && !occupier.isListening(); ++p)
                occupier.listen(QHostAddress::LocalHost, p);
            ASSERT_TRUE(occupier.isListening());
            portText = QString::number(occupier.serverPort());
        }
        WriteProfile(QStringLiteral("[SERVER]\nPORT=") + portText + QLatin1Char('\n'));
        StderrCapture stderrText;
        frmPSK& w = MakeWindow();
        EXPECT_TRUE(stderrText.text().contains(QStringLiteral(
            "sonvale: An error occurred intialisation the local APRS server. The system error message is '")))
            << stderrText.text().toStdString();
        EXPECT_FALSE(w.server().blnListening());
        EXPECT_TRUE(w.Timer1->isActive());
        // Received lines have nowhere to go and say nothing.
        Receive(QStringLiteral("G4XYZ>APRS:>hi\r"));
        EXPECT_EQ(RxText(), "G4XYZ>APRS:>hi\r\n");
        CloseWindow();
    }
}

}  // namespace
