// Start-up and close of the main window.
#include <QLockFile>
#include <QPlainTextEdit>

#include "support/ProgramFixture.h"

namespace {

class StartupTest : public ProgramFixture {};

TEST_F(StartupTest, CaptionNamesVersionAndMode)
{
    frmPSK& w = MakeWindow();
    EXPECT_EQ(w.windowTitle().toStdString(), "Sonvale V1.08   [BPSK]");
}

TEST_F(StartupTest, NearestFontSizePicksTheClosestBitmapSize)
{
    frmPSK& w = MakeWindow(false);
    EXPECT_FLOAT_EQ(w.NearestFontSize(12.0f, QStringLiteral("quennel")), 12.0f);  // 96 dpi: 16 px = 12 pt
    EXPECT_FLOAT_EQ(w.NearestFontSize(12.0f, QStringLiteral("Arial")), 12.0f);    // other faces unchanged
    window.reset();
    AppEnvironment env = Environment();
    env.twipsPerPixelX = env.twipsPerPixelY = 12.0;  // 120 dpi
    frmPSK big(env);
    EXPECT_FLOAT_EQ(big.NearestFontSize(12.0f, QStringLiteral("QUENNEL")), 13.2f);
}

}  // namespace
