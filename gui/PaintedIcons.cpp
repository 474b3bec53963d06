/*
 * Draws the program's small icons in code. Each icon is a lambda that draws on a 16 × 16 grid.
 * Painted wraps it in a TPaintedEngine, which scales it to whatever rectangle or pixmap size Qt
 * asks for. GroupIcon, SectionIcon and ProgressPicture each pick a drawing by their argument.
 * Within a drawing, Shape sets the outline pen and fill for the shapes that follow.
 */
#include "gui/PaintedIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>
#include <utility>

#include "settings/DownloadSections.h"

namespace tessaly::gui {
namespace {

// Draws a picture of 16 × 16 units into any rectangle.
using TDrawing = std::function<void(QPainter&)>;

// An icon engine that replays one drawing; QIcon owns it, and clone gives a copy its own engine
// holding the same drawing.
class TPaintedEngine : public QIconEngine {
public:
    explicit TPaintedEngine(TDrawing draw) : draw_(std::move(draw)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Save and restore keep the drawing's opacity, transform, pen and brush from leaking into
        // the caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A disabled icon is the same drawing at 40 % opacity; every other mode, and both states,
        // draw alike.
        if (mode == QIcon::Disabled) painter->setOpacity(0.4);
        painter->translate(rect.topLeft());
        // Scales each axis separately to map the 16-unit grid onto the rectangle. A 32 × 24
        // rectangle gives factors 2 and 1.5, so a non-square rectangle stretches the picture.
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        draw_(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // Fills with transparency first, because a new QPixmap's contents are undefined and would
        // show around the anti-aliased shapes.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new TPaintedEngine(draw_); }

private:
    TDrawing draw_;
};

QIcon Painted(TDrawing draw) {
    return QIcon(new TPaintedEngine(std::move(draw)));
}

void Shape(QPainter& p, QColor outline, QColor fill) {
    // The pen is one grid unit wide, so it scales with the icon; pen and brush hold until the next
    // Shape or pen change.
    p.setPen(QPen(outline, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
}

const QColor kInk(0x22, 0x22, 0x22);

}  // namespace

QIcon GroupIcon(bool favourite) {
    if (favourite) {
        return Painted([](QPainter& p) {
            QPainterPath star;
            // Ten points alternate between radius 7.5 and 3.2, 36° apart, starting straight up at
            // −90°, which traces a five-pointed star; centre y 8.5 lowers it half a unit.
            for (int i = 0; i < 10; ++i) {
                const double radius = i % 2 == 0 ? 7.5 : 3.2;
                const double angle = -M_PI / 2 + i * M_PI / 5;
                const QPointF point(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
                if (i == 0)
                    star.moveTo(point);
                else
                    star.lineTo(point);
            }
            star.closeSubpath();
            Shape(p, QColor(0x8A, 0x5A, 0x00), QColor(0xFF, 0xC8, 0x20));
            p.drawPath(star);
        });
    }
    return Painted([](QPainter& p) {
        Shape(p, QColor(0x1E, 0x4A, 0x86), QColor(0x8F, 0xB8, 0xE8));
        p.drawEllipse(QRectF(4.5, 1.5, 7, 7));
        p.drawRoundedRect(QRectF(2.5, 9.5, 11, 5.5), 2.5, 2.5);
    });
}

QIcon SectionIcon(TSection section) {
    // Any section other than Photos and Messages gets the folder drawing.
    switch (section) {
        case TSection::Photos:
            return Painted([](QPainter& p) {
                Shape(p, kInk, QColor(0xBF, 0xE3, 0xFF));
                p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
                Shape(p, QColor(0x1F, 0x6B, 0x2A), QColor(0x5C, 0xB8, 0x5C));
                QPainterPath hills;
                hills.moveTo(2, 13);
                hills.lineTo(6, 7.5);
                hills.lineTo(9, 11);
                hills.lineTo(11, 9);
                hills.lineTo(14, 13);
                hills.closeSubpath();
                p.drawPath(hills);
                Shape(p, QColor(0xA0, 0x6A, 0x00), QColor(0xFF, 0xD0, 0x30));
                p.drawEllipse(QRectF(9.5, 4, 3, 3));
            });
        case TSection::Messages:
            return Painted([](QPainter& p) {
                Shape(p, kInk, QColor(0xFF, 0xFF, 0xF2));
                p.drawRect(QRectF(1.5, 3.5, 13, 9));
                // Turns the brush off so the flap draws as an open V from the top corners to the
                // centre, not a filled triangle.
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
            });
        default:
            return Painted([](QPainter& p) {
                Shape(p, QColor(0x7A, 0x55, 0x00), QColor(0xF5, 0xC8, 0x4C));
                QPainterPath folder;
                folder.moveTo(1.5, 3.5);
                folder.lineTo(6, 3.5);
                folder.lineTo(7.5, 5);
                folder.lineTo(14.5, 5);
                folder.lineTo(14.5, 13.5);
                folder.lineTo(1.5, 13.5);
                folder.closeSubpath();
                p.drawPath(folder);
                p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
            });
    }
}

QIcon ProgressPicture(int picture) {
    // Picture numbers 1, 2 and 3 choose tick, cross and arrow; any other number, 0 or negative
    // included, draws the waiting clock.
    switch (picture) {
        case 1:  // done: a tick
            return Painted([](QPainter& p) {
                Shape(p, QColor(0x14, 0x5A, 0x1E), QColor(0x3C, 0xB0, 0x4A));
                p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                // The mark gets a new 2-unit white pen after the disc is drawn, so it lies over
                // the fill.
                p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF({{4.5, 8.5}, {7, 11}, {11.5, 5.5}}));
            });
        case 2:  // failed or skipped: a cross
            return Painted([](QPainter& p) {
                Shape(p, QColor(0x7A, 0x10, 0x10), QColor(0xE0, 0x3A, 0x3A));
                p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
                p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            });
        case 3:  // working: an arrow down
            return Painted([](QPainter& p) {
                Shape(p, QColor(0x10, 0x3C, 0x80), QColor(0x3A, 0x7F, 0xE0));
                p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawLine(QPointF(8, 4.5), QPointF(8, 11));
                p.drawPolyline(QPolygonF({{5, 8.5}, {8, 11.5}, {11, 8.5}}));
            });
        default:  // waiting: a clock
            return Painted([](QPainter& p) {
                Shape(p, QColor(0x44, 0x44, 0x44), QColor(0xD8, 0xD8, 0xD8));
                p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
                p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
            });
    }
}

}  // namespace tessaly::gui
