/*
 * Draws a label template in pixels and turns mouse input into changes of that template. Positions
 * stay in millimetres in the template; ToWidget and ToMm convert them at the current zoom and
 * margin for painting and hit testing. A press picks the element and notes where the drag began, a
 * move writes the new rectangle straight into the borrowed template, and a release ends the drag.
 * SelectionChanged and ElementChanged tell the owner when to refresh what it shows.
 */
#include "platform/report/widgets/LabelCanvas.h"

#include "platform/report/LabelRenderer.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kMargin = 10;      // pixels around the label
constexpr double kHandle = 6.0;  // size of the resize handle in pixels
constexpr double kMinSizeMm = 1.0;
// Hit tolerance for thin elements such as lines, in millimetres.
constexpr double kHitToleranceMm = 1.0;

}  // namespace

TvykLabelCanvas::TvykLabelCanvas(TvykLabelTemplate* label, const TvykLabelData* data,
                                 QWidget* parent)
    : QWidget(parent), m_label(label), m_data(data) {
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
}

void TvykLabelCanvas::SetSelected(int index) {
    // An index outside the list, -1 included, means no selection. Choosing the current index again
    // repaints but sends no signal.
    const int valid = index >= 0 && index < m_label->Elements.size() ? index : -1;
    if (valid == m_selected) {
        update();
        return;
    }
    m_selected = valid;
    update();
    emit SelectionChanged(m_selected);
}

void TvykLabelCanvas::SetZoom(double pixelsPerMm) {
    // The lower bound keeps the divisor in ToMm above zero.
    m_zoom = std::max(pixelsPerMm, 0.5);
    updateGeometry();
    update();
}

QSize TvykLabelCanvas::sizeHint() const {
    // The margin counts on both sides: a label 100 mm wide at zoom 4 needs 100 * 4 + 2 * 10 = 420
    // pixels.
    return QSize(static_cast<int>(m_label->PageSizeMm.width() * m_zoom) + 2 * kMargin,
                 static_cast<int>(m_label->PageSizeMm.height() * m_zoom) + 2 * kMargin);
}

QRectF TvykLabelCanvas::LabelRect() const {
    return QRectF(kMargin, kMargin, m_label->PageSizeMm.width() * m_zoom,
                  m_label->PageSizeMm.height() * m_zoom);
}

QPointF TvykLabelCanvas::ToWidget(const QPointF& mm) const {
    return LabelRect().topLeft() + mm * m_zoom;
}

QPointF TvykLabelCanvas::ToMm(const QPointF& widget) const {
    return (widget - LabelRect().topLeft()) / m_zoom;
}

// Takes millimetres but returns pixels, so the handle keeps its size at every zoom.
QRectF TvykLabelCanvas::HandleRect(const QRectF& elementMm) const {
    const QPointF corner = ToWidget(elementMm.bottomRight());
    return QRectF(corner.x() - kHandle / 2, corner.y() - kHandle / 2, kHandle, kHandle);
}

int TvykLabelCanvas::ElementAt(const QPointF& mm) const {
    // Runs backwards so that the later of two overlapping elements wins. The tolerance gives a
    // line of height 0 at y = 2 a hit area from 1 to 3 mm; without it QRectF would contain no
    // point at all.
    for (int i = static_cast<int>(m_label->Elements.size()) - 1; i >= 0; --i) {
        const QRectF area = m_label->Elements.at(i).RectMm.normalized().adjusted(
            -kHitToleranceMm, -kHitToleranceMm, kHitToleranceMm, kHitToleranceMm);
        if (area.contains(mm)) {
            return i;
        }
    }
    return -1;
}

void TvykLabelCanvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRectF page = LabelRect();
    painter.fillRect(page, Qt::white);
    // The designer shows what it can even while an element is not valid yet
    // (e.g. a barcode still without data); printing checks the outcome.
    TvykLabelRenderer::Render(painter, page, *m_label, *m_data);
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page);
    for (int i = 0; i < m_label->Elements.size(); ++i) {
        const QRectF mm = m_label->Elements.at(i).RectMm;
        const QRectF shown(ToWidget(mm.topLeft()), ToWidget(mm.bottomRight()));
        painter.setPen(QPen(i == m_selected ? Qt::blue : Qt::lightGray, 1, Qt::DotLine));
        painter.drawRect(shown);
        if (i == m_selected) {
            painter.fillRect(HandleRect(mm), Qt::blue);
        }
    }
}

void TvykLabelCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF mm = ToMm(event->position());
    // The handle is tested first because part of it lies outside the element, where ElementAt
    // could pick another one.
    if (m_selected >= 0 &&
        HandleRect(m_label->Elements.at(m_selected).RectMm).contains(event->position())) {
        m_drag = Drag::Resize;
    } else {
        SetSelected(ElementAt(mm));
        m_drag = m_selected >= 0 ? Drag::Move : Drag::None;
    }
    m_dragStartMm = mm;
    if (m_selected >= 0) {
        m_dragStartRect = m_label->Elements.at(m_selected).RectMm;
    }
}

void TvykLabelCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == Drag::None || m_selected < 0) {
        return;
    }
    // Measured from the press and not from the last move, so the minimum size does not stick: a
    // width of 10 mm dragged by -12 stops at 1, and back at -4 it is 6.
    const QPointF delta = ToMm(event->position()) - m_dragStartMm;
    QRectF& rect = m_label->Elements[m_selected].RectMm;
    if (m_drag == Drag::Move) {
        rect.moveTopLeft(m_dragStartRect.topLeft() + delta);
    } else {
        // A line may shrink to 0 in width or height, which is how an exactly vertical or
        // horizontal one is stored.
        const bool line = m_label->Elements.at(m_selected).Kind == TvykLabelElementKind::Line;
        const double minimum = line ? 0.0 : kMinSizeMm;
        rect.setWidth(std::max(m_dragStartRect.width() + delta.x(), minimum));
        rect.setHeight(std::max(m_dragStartRect.height() + delta.y(), minimum));
    }
    update();
    emit ElementChanged(m_selected);
}

void TvykLabelCanvas::mouseReleaseEvent(QMouseEvent* /*event*/) {
    m_drag = Drag::None;
}
