// A picture box that keeps a persistent image: drawing goes into the image,
// and painting only copies the image to the screen. The border is drawn by
// the widget around the interior, so the interior size is the image size.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <algorithm>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, int borderWidth, QColor background);

    // The image always has the interior's size, also before the window is
    // first shown (Qt delivers resize events of hidden widgets only at show).
    QImage& image()
    {
        SyncImage();
        return m_image;
    }
    const QImage& image() const
    {
        const_cast<PictureBox*>(this)->SyncImage();
        return m_image;
    }
    int borderWidth() const { return m_border; }
    int interiorWidth() const { return std::max(0, width() - 2 * m_border); }
    int interiorHeight() const { return std::max(0, height() - 2 * m_border); }
    QColor background() const { return m_background; }
    // Clears the image to the background colour.
    void Cls();

Q_SIGNALS:
    void mouseDown(int x, int y);  // interior coordinates, inside the interior

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Resizes the image to the interior, keeping what was drawn.
    void SyncImage();
    int m_border;
    QColor m_background;
    QImage m_image;
};

// A vertical dotted line inside a picture box: the receive-frequency marker.
class LineMarker : public QWidget {
    Q_OBJECT
public:
    explicit LineMarker(QWidget* parent);
    // Places the line at interior x from y1 to y2 of its picture box.
    void setLine(int x, int y1, int y2);
    int x1() const { return m_x; }
    int y2() const { return m_y2; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_x = 0, m_y1 = 0, m_y2 = 0;
};
