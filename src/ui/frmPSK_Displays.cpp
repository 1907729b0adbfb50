// The displays refreshed by every data notification: the scrolling waterfall
// with its frequency marker, the phase-vector display and the signal-quality
// bar; also the overload warning and the TX = RX follow.
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "band/BandReception.h"
#include "modem/ModemFunctions.h"
#include "shell/FrequencyRange.h"
#include "ui/PictureBox.h"
#include "ui/frmPSK.h"

namespace {

constexpr double kSpectrumValuesPerPixel = 1.5;
constexpr int kSpectrumSize = 1024;
constexpr int kVectorValues = 16;
constexpr double kVectorFullScale = 1000.0;
constexpr double kQualityFullScale = 100.0;
const QColor kPhaseCircleFill(128, 128, 128);
const QColor kPhaseVector(0, 255, 0);
const QColor kQualityBar(192, 192, 0);

// Every conversion of a real number to a pixel rounds half to even.
int Round(double value) { return static_cast<int>(std::nearbyint(value)); }

// Blue for silence through grey to yellow for the strongest. The modem never
// reports negative magnitudes; should one arrive it draws as silence.
QRgb WaterfallColour(int32_t value)
{
    const int v = std::clamp<int32_t>(value, 0, 255);
    return qRgb(v, v, 255 - v);
}

// Shifts the waterfall down one row (the bottom row drops out) and writes the
// new spectrum as its top row. Returns false, with the row part-written, when
// the waterfall is wider than the spectrum can fill.
bool ScrollWaterfall(QImage& image, const std::array<int32_t, kSpectrumSize>& spectrum)
{
    if (image.isNull())
        return true;
    // One image-to-image copy: the persistent image is moved, never redrawn.
    const qsizetype rowBytes = image.bytesPerLine();
    uchar* bits = image.bits();
    std::memmove(bits + rowBytes, bits, static_cast<std::size_t>(rowBytes * (image.height() - 1)));

    auto* row = reinterpret_cast<QRgb*>(image.scanLine(0));
    for (int x = 0; x < image.width(); ++x) {
        const int i = Round(x * kSpectrumValuesPerPixel);
        if (i >= kSpectrumSize)
            return false;
        row[x] = WaterfallColour(spectrum[static_cast<std::size_t>(i)]);
    }
    return true;
}

// The circle and the last eight phase vectors, redrawn from nothing. Returns
// false when a vector component is too large to scale.
bool DrawPhase(PictureBox& box, const std::array<int32_t, kVectorValues>& vectors)
{
    box.Cls();
    QImage& image = box.image();
    if (image.isNull())
        return true;
    const int h = Round(image.width() / 2.0);
    const int s = h - 2;  // a full-scale vector stays inside the circle
    QPainter p(&image);
    p.setPen(box.palette().color(QPalette::WindowText));
    p.setBrush(kPhaseCircleFill);
    p.drawEllipse(QPoint(h, h), h - 1, h - 1);
    p.setPen(kPhaseVector);
    for (std::size_t k = 0; k < vectors.size(); k += 2) {
        const int64_t dx = int64_t{s} * vectors[k];
        const int64_t dy = int64_t{s} * vectors[k + 1];
        if (dx != static_cast<int32_t>(dx) || dy != static_cast<int32_t>(dy))
            return false;
        p.drawLine(QPointF(h, h), QPointF(h + dx / kVectorFullScale, h + dy / kVectorFullScale));
    }
    return true;
}

// The bar rises from the bottom. Its scale is the box's outer height, border
// included, so only a quality of 100 reaches the top of the interior.
void DrawQuality(PictureBox& box, int32_t quality)
{
    box.Cls();
    QImage& image = box.image();
    if (image.isNull())
        return;
    const int outerHeight = box.height();
    const int top = Round(outerHeight - outerHeight * (quality / kQualityFullScale));
    QPainter p(&image);
    p.fillRect(QRect(QPoint(0, top), QPoint(box.width(), outerHeight)), kQualityBar);
}

}  // namespace

void frmPSK::PskDataReady(int32_t lngSigQuality, int32_t lngRxFreq)
{
    // First, so the watchdog sees the notification even if drawing fails.
    lngLastDataTick = lngTick;

    const int32_t rxHz = std::min(lngRxFreq, kHighestTuningHz);
    band().SetMainFrequency(lngRxFreq);  // where the main receiver's lines come from

    std::array<int32_t, kSpectrumSize> spectrum{};
    labLoud->setVisible(fnGetFFTData(spectrum.data(), 0, kSpectrumSize - 1) != 0);

    const bool rowComplete = ScrollWaterfall(picWFall->image(), spectrum);
    picWFall->update();
    if (!rowComplete)
        return;  // the rest waits for the next notification

    std::array<int32_t, kVectorValues> vectors{};
    fnGetVectorData(vectors.data(), 0);
    const bool phaseDrawn = DrawPhase(*picPhase, vectors);
    picPhase->update();
    if (!phaseDrawn)
        return;

    if (lngSigQuality >= lngSquelchLevel)
        lngLastSignalTick = lngTick;  // holds back the scan and queued text

    DrawQuality(*picQuality, lngSigQuality);
    picQuality->update();

    const int x = Round(rxHz / kHzPerWaterfallPixel);
    const QString caption = QString::number(rxHz);
    if (labFreq->text() != caption) {
        labFreq->setText(caption);
        labFreq->adjustSize();
    }
    labFreq->move(picWFall->x() + x + picWFall->borderWidth() - Round(labFreq->width() / 2.0), labFreq->y());
    if (linFreq->x1() != x || linFreq->y2() != picWFall->interiorHeight())
        linFreq->setLine(x, 0, picWFall->interiorHeight());
    // A marker off the interior (3000 Hz is one column past it) is not seen.
    linFreq->setVisible(x >= 0 && x < picWFall->interiorWidth());

    if (blnLockTx) {
        // Follows every change, the modem's own AFC moves included.
        fnSetTXFrequency(rxHz);
        labTx->setText(QString::number(rxHz));
    }
}

void frmPSK::FitWaterfall()
{
    // One pixel must be exactly one frequency step, whatever the border and
    // style make of the design width.
    const int oldWidth = picWFall->width();
    const int newWidth = kWaterfallWidth + 2 * picWFall->borderWidth();
    picWFall->resize(newWidth, picWFall->height());
    const int d = newWidth - oldWidth;
    labImd->move(labImd->x() + d, labImd->y());
    labImdCapn->move(labImdCapn->x() + d, labImdCapn->y());
}
