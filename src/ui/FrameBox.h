// A frame around a group of controls, drawn as the design draws one: an
// etched border with the caption set into its top line. (Qt's group box puts
// the caption above the border, which then runs through controls placed at
// the design's positions inside the frame.)
#pragma once

#include <QString>
#include <QWidget>

class FrameBox : public QWidget {
    Q_OBJECT
public:
    FrameBox(const QString& caption, QWidget* parent);
    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};
