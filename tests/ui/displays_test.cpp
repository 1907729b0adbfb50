// The waterfall, phase and quality displays fed by data notifications.
#include <QLabel>

#include "support/ProgramFixture.h"
#include "ui/PictureBox.h"

namespace {

const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBar = qRgb(192, 192, 0);

class DisplaysTest : public ProgramFixture {
protected:
    // Returns a loaded window in a known state: a signal counts from quality 25 up, and transmit
    // does not follow receive. The log is cleared last, so calls made during start-up don't show
    // up in a test's comparison.
    frmPSK& Started()
    {
        frmPSK& w = MakeWindow();
        w.lngSquelchLevel = 25;
        w.blnLockTx = false;
        modem->clear();
        return w;
    }
    void FillSpectrum(int32_t value) { modem->fft.fill(value); }
    // The array holds x and y alternately, so its 16 values make eight identical vectors.
    void SetAllVectors(int32_t x, int32_t y)
    {
        for (std::size_t k = 0; k < modem->vectors.size(); k += 2) {
            modem->vectors[k] = x;
            modem->vectors[k + 1] = y;
        }
    }
    // Sets the alpha byte, because qRgb colours are opaque and an image format without alpha could
    // otherwise make equal colours compare unequal.
    static QRgb Pixel(const PictureBox* box, int x, int y) { return box->image().pixel(x, y) | 0xff000000u; }
};

TEST_F(DisplaysTest, WaterfallFittedToExactly512Pixels)
{
    frmPSK& w = Started();
    EXPECT_EQ(w.picWFall->interiorWidth(), 512);
    EXPECT_EQ(w.picWFall->image().width(), 512);
    EXPECT_EQ(w.picWFall->interiorHeight(), 29);
}

TEST_F(DisplaysTest, FitWaterfallMovesTheImdLabelsByTheChange)
{
    frmPSK& w = Started();
    // The border takes 4 pixels of the outer width. At 514 the interior is 510, so the fit adds 2
    // and the labels move right by 2; at 520 it is 516 and they move left by 4; 516 already fits.
    // Each pass starts from the width the previous fit left.
    for (const auto& [outerWidth, d] : {std::pair{514, 2}, std::pair{520, -4}, std::pair{516, 0}}) {
        w.picWFall->resize(outerWidth, w.picWFall->height());
        const QPoint imd = w.labImd->pos();
        const QPoint caption = w.labImdCapn->pos();
        w.FitWaterfall();
        EXPECT_EQ(w.picWFall->interiorWidth(), 512) << outerWidth;
        EXPECT_EQ(w.labImd->pos(), imd + QPoint(d, 0)) << outerWidth;
        EXPECT_EQ(w.labImdCapn->pos(), caption + QPoint(d, 0)) << outerWidth;
    }
}

TEST_F(DisplaysTest, EachColumnShowsTheSpectrumValueAtOneAndAHalfTimesItsIndex)
{
    frmPSK& w = Started();
    for (std::size_t i = 0; i < modem->fft.size(); ++i)
        modem->fft[i] = static_cast<int32_t>(i % 256);  // red channel = index mod 256
    w.PskDataReady(0, 1000);
    // Halves round to the even index, which the odd columns show: 1 gives 1.5 and reads 2, 3 gives
    // 4.5 and reads 4, 5 gives 7.5 and reads 8, 511 gives 766.5 and reads 766. Plain rounding up
    // would fail at 3, 7 and 511.
    const std::pair<int, int> columns[]
        = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 8}, {6, 9}, {7, 10}, {511, 766}};
    for (const auto& [x, i] : columns)
        EXPECT_EQ(qRed(Pixel(w.picWFall, x, 0)), i % 256) << "x = " << x;
}

TEST_F(DisplaysTest, SpectrumValuesRunFromBlueThroughGreyToYellow)
{
    frmPSK& w = Started();
    // Red and green equal the value and blue is 255 minus it, so 128 gives (128, 128, 127). Values
    // outside 0 to 255 are held at the nearer end: 300 looks like 255 and -40 like 0.
    const std::pair<int32_t, QRgb> colours[] = {
        {0, kBlue}, {128, qRgb(128, 128, 127)}, {255, kYellow}, {300, kYellow}, {-40, kBlue},
    };
    for (const auto& [value, colour] : colours) {
        FillSpectrum(value);
        w.PskDataReady(0, 1000);
        EXPECT_EQ(Pixel(w.picWFall, 0, 0), colour) << value;
        EXPECT_EQ(Pixel(w.picWFall, 511, 0), colour) << value;
    }
}

TEST_F(DisplaysTest, EachUpdateShiftsTheWaterfallDownOneRow)
{
    frmPSK& w = Started();
    const int bottom = w.picWFall->interiorHeight() - 1;
    FillSpectrum(255);
    w.PskDataReady(0, 1000);
    // With 29 rows, bottom is 28. The yellow row starts at row 0 and these 27 blue updates push it
    // to row 27.
    for (int n = 0; n < bottom - 1; ++n) {
        FillSpectrum(0);
        w.PskDataReady(0, 1000);
    }
    // The yellow row has moved to the second-last row; one more update
    // takes it to the bottom, the next drops it.
    EXPECT_EQ(Pixel(w.picWFall, 300, bottom - 1), kYellow);
    EXPECT_EQ(Pixel(w.picWFall, 300, bottom), kBlue);
    w.PskDataReady(0, 1000);
    EXPECT_EQ(Pixel(w.picWFall, 300, bottom), kYellow);
    w.PskDataReady(0, 1000);
    for (int y = 0; y <= bottom; ++y)
        ASSERT_EQ(Pixel(w.picWFall, 300, y), kBlue) << y;
}

TEST_F(DisplaysTest, MarkerAndLabelSitAtTheReceiveFrequency)
{
    frmPSK& w = Started();
    struct Case {
        int32_t hz;
        int x;
        const char* label;
    };
    // The column is the frequency times 512 / 3000, rounded: 1000 gives 170.67, so 171.
    // Frequencies above 3000 are held there, so 3100 gives the same column and label as 3000.
    const Case cases[] = {{1500, 256, "1500"}, {1000, 171, "1000"}, {3100, 512, "3000"}, {3000, 512, "3000"}};
    for (const Case& c : cases) {
        w.PskDataReady(0, c.hz);
        EXPECT_EQ(w.linFreq->x1(), c.x) << c.hz;
        EXPECT_EQ(w.linFreq->y2(), w.picWFall->interiorHeight());
        // Column 512 lies beyond the interior: the marker is not seen.
        EXPECT_EQ(w.linFreq->isHidden(), c.x >= 512) << c.hz;
        EXPECT_EQ(w.labFreq->text(), QString::fromLatin1(c.label));
        // The marker's x counts from the picture's interior, so the picture's position and border
        // are added before comparing with the label. The label's centre may be off by a pixel,
        // since its position is a whole number.
        const int markerOnFrame = w.picWFall->x() + w.picWFall->borderWidth() + c.x;
        EXPECT_NEAR(w.labFreq->x() + w.labFreq->width() / 2.0, markerOnFrame, 1.0) << c.hz;
    }
}

TEST_F(DisplaysTest, TransmitFrequencyFollowsOnlyWhileLocked)
{
    frmPSK& w = Started();
    struct Case {
        bool locked;
        int32_t hz;
        std::vector<std::string> calls;
        const char* label;
    };
    // A label text that matches none of the frequencies used shows that an unlocked notification
    // leaves it alone.
    w.labTx->setText(QStringLiteral("2500"));
    const Case cases[] = {
        {false, 1234, {}, "2500"},
        {true, 1234, {"fnSetTXFrequency(1234)"}, "1234"},
        {true, 3100, {"fnSetTXFrequency(3000)"}, "3000"},
    };
    for (const Case& c : cases) {
        w.blnLockTx = c.locked;
        modem->clear();
        w.PskDataReady(0, c.hz);
        // Compares the whole log, so an unlocked update must log no modem call at all, and a
        // locked one just the frequency, held at 3000.
        EXPECT_EQ(modem->calls, c.calls) << c.hz;
        EXPECT_EQ(w.labTx->text(), QString::fromLatin1(c.label)) << c.hz;
    }
}

TEST_F(DisplaysTest, FullScaleVectorsEndTwoPixelsInsideTheCircle)
{
    frmPSK& w = Started();
    // The centre is at (20, 20) and a full-scale 1000 reaches 18 pixels, so the line to the right
    // ends at column 38 and the one upwards at row 2. The neighbours on either side are checked
    // too, to catch a line that starts early or runs on.
    ASSERT_EQ(w.picPhase->image().size(), QSize(40, 40));
    SetAllVectors(1000, 0);
    w.PskDataReady(0, 1000);
    for (int x = 20; x <= 38; ++x)
        EXPECT_EQ(Pixel(w.picPhase, x, 20), kGreen) << x;
    EXPECT_NE(Pixel(w.picPhase, 39, 20), kGreen);  // the circle's outline
    EXPECT_NE(Pixel(w.picPhase, 19, 20), kGreen);

    SetAllVectors(0, -1000);  // negative y points up
    w.PskDataReady(0, 1000);
    for (int y = 2; y <= 20; ++y)
        EXPECT_EQ(Pixel(w.picPhase, 20, y), kGreen) << y;
    EXPECT_NE(Pixel(w.picPhase, 20, 1), kGreen);
    EXPECT_NE(Pixel(w.picPhase, 30, 20), kGreen);  // the earlier vectors are gone
}

TEST_F(DisplaysTest, QualityBarIsScaledToTheOuterHeight)
{
    frmPSK& w = Started();
    const PictureBox* bar = w.picQuality;
    // The image has 57 rows but the scale uses the outer height, 61. Quality 7 gives 56.73,
    // rounded to row 57, which is just past the image, so no bar shows; 8 gives 56.12 and paints
    // row 56 alone. Quality 50 gives 30.5, which goes to the even 30.
    ASSERT_EQ(bar->image().size(), QSize(13, 57));
    struct Case {
        int32_t quality;
        int firstBarRow;  // 57: no bar
    };
    // Top = 61 - 61 * q / 100, rounded half to even.
    const Case cases[] = {{100, 0}, {50, 30}, {7, 57}, {8, 56}, {0, 57}};
    for (const Case& c : cases) {
        w.PskDataReady(c.quality, 1000);
        for (int y = 0; y < 57; ++y)
            ASSERT_EQ(Pixel(bar, 6, y) == kBar, y >= c.firstBarRow) << "q " << c.quality << " y " << y;
        // The outermost columns show that the bar fills the full width of 13 pixels.
        EXPECT_EQ(Pixel(bar, 0, 56) == kBar, c.firstBarRow < 57);
        EXPECT_EQ(Pixel(bar, 12, 56) == kBar, c.firstBarRow < 57);
    }
}

TEST_F(DisplaysTest, StampsDataAlwaysAndSignalFromTheSquelchLevelUp)
{
    frmPSK& w = Started();
    const std::pair<int32_t, bool> cases[] = {{24, false}, {25, true}, {100, true}};
    for (const auto& [quality, stamped] : cases) {
        // Moving the clock on before each case makes a fresh stamp differ from the previous one.
        // Quality 25 equals the level set in Started, so the limit itself counts as a signal.
        w.lngTick += 10;
        const int32_t before = w.lngLastSignalTick;
        w.PskDataReady(quality, 1000);
        EXPECT_EQ(w.lngLastDataTick, w.lngTick);
        EXPECT_EQ(w.lngLastSignalTick, stamped ? w.lngTick : before) << quality;
    }
}

TEST_F(DisplaysTest, TooLoudShowsWhileTheInputIsOverloaded)
{
    frmPSK& w = Started();
    // isHidden reports the label's own hide state, whereas isVisible would also depend on the
    // window being on screen.
    EXPECT_TRUE(w.labLoud->isHidden());
    modem->fftResult = 1;
    w.PskDataReady(0, 1000);
    EXPECT_FALSE(w.labLoud->isHidden());
    EXPECT_EQ(w.labLoud->text(), QStringLiteral("Too loud!"));
    modem->fftResult = 0;
    w.PskDataReady(0, 1000);
    EXPECT_TRUE(w.labLoud->isHidden());
}

TEST_F(DisplaysTest, AFailedUpdateStopsSilentlyAfterTheDataStamp)
{
    frmPSK& w = Started();
    w.picWFall->resize(704, w.picWFall->height());  // 700 columns need spectrum values past 1023
    // Quality 100 would stamp the signal with tick 30 in a full update. The last of 700 columns
    // needs index 1048 or so, past the 1024 values, so the update ends before the stamp and the
    // frequency label keeps its old text.
    w.lngTick = 30;
    w.PskDataReady(100, 1500);
    EXPECT_EQ(w.lngLastDataTick, 30);
    EXPECT_NE(w.lngLastSignalTick, 30);
    EXPECT_EQ(w.labFreq->text(), QStringLiteral("1000"));

    SetAllVectors(2147483647, 0);  // too large to scale: the update ends at the phase display
    // Back at 512 columns the waterfall can be drawn again, so the failure now comes from the
    // vectors alone.
    w.FitWaterfall();
    w.PskDataReady(100, 1500);
    EXPECT_NE(w.lngLastSignalTick, 30);
    // Fails a second time in a row before good vectors return, to show that repeated failures
    // don't block later updates.
    w.PskDataReady(100, 1500);
    SetAllVectors(0, 0);
    w.PskDataReady(100, 1500);  // the next notification runs in full again
    EXPECT_EQ(w.lngLastSignalTick, 30);
    EXPECT_EQ(w.labFreq->text(), QStringLiteral("1500"));
}

}  // namespace
