#pragma once

#include "platform/report/LabelData.h"
#include "platform/report/LabelTemplate.h"

#include <QWidget>

// The designer's canvas: the label at its size, drawn live with the sample
// data. A click selects the topmost element under the mouse, dragging moves it,
// dragging the handle at its bottom right corner resizes it.
class TvykLabelCanvas : public QWidget {
    Q_OBJECT

public:
    TvykLabelCanvas(TvykLabelTemplate* label, const TvykLabelData* data, QWidget* parent = nullptr);

    int Selected() const { return m_selected; }
    void SetSelected(int index);
    // Screen pixels per millimetre.
    double Zoom() const { return m_zoom; }
    void SetZoom(double pixelsPerMm);
    // Widget position of a point given in millimetres.
    QPointF ToWidget(const QPointF& mm) const;

    QSize sizeHint() const override;

signals:
    void SelectionChanged(int index);
    // The selected element was moved or resized.
    void ElementChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Move, Resize };

    QRectF LabelRect() const;
    QPointF ToMm(const QPointF& widget) const;
    QRectF HandleRect(const QRectF& elementMm) const;
    int ElementAt(const QPointF& mm) const;

    TvykLabelTemplate* m_label;   // borrowed from the designer
    const TvykLabelData* m_data;  // borrowed from the designer
    int m_selected = -1;
    double m_zoom = 4.0;
    Drag m_drag = Drag::None;
    QPointF m_dragStartMm;
    QRectF m_dragStartRect;
};
