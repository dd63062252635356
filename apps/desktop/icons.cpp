/*
 * Draws the button pictures with QPainter on a transparent square pixmap, one paint function for
 * each kind of image, and loads the program's own icon from an SVG resource. The paint functions
 * use fixed coordinates of that square and leave the painter's pen, brush and transform changed,
 * so button_icon gives each call a fresh painter.
 */
#include "apps/desktop/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace desktop {

namespace {

constexpr int kSize = 16;

void paint_print(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 8, 5);  // paper in
  p.setBrush(QColor(0x90, 0x90, 0x90));
  p.drawRect(1, 6, 14, 6);  // body
  p.setBrush(Qt::white);
  // This sheet begins at y 10, above the body's lower edge at 12, so it has to be drawn after the
  // body to lie over it.
  p.drawRect(4, 10, 8, 5);  // paper out
  p.setPen(QColor(0x20, 0x80, 0x20));
  p.drawPoint(13, 8);
}

void paint_magnifier(QPainter& p) {
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(0xD8, 0xEC, 0xFF));
  p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  p.setPen(QPen(QColor(0x60, 0x40, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
}

void paint_preview(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(1, 0, 10, 14);
  p.setPen(QColor(0x80, 0x80, 0x80));
  for (int y = 3; y < 12; y += 2) p.drawLine(3, y, 9, y);
  // The magnifier is shrunk into the lower right: its 16 units become 12, from 4 to 16. The
  // transform is not restored, so this must stay the last step.
  p.translate(4, 4);
  p.scale(0.75, 0.75);
  paint_magnifier(p);
}

void paint_save(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(0x30, 0x50, 0xA0));
  p.drawRect(1, 1, 14, 14);
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 8, 5);
  p.setBrush(QColor(0xC0, 0xC0, 0xC0));
  p.drawRect(4, 9, 8, 6);
}

void paint_edit(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(1, 0, 10, 14);
  QPainterPath pencil;
  pencil.moveTo(6, 14);
  pencil.lineTo(7, 11);
  pencil.lineTo(14, 4);
  pencil.lineTo(16, 6);
  pencil.lineTo(9, 13);
  pencil.closeSubpath();
  p.setBrush(QColor(0xF0, 0xC0, 0x30));
  p.drawPath(pencil);
}

void paint_calendar(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 14, 13);
  p.setBrush(QColor(0xC0, 0x30, 0x30));
  p.drawRect(1, 2, 14, 3);
  p.setPen(QColor(0x60, 0x60, 0x60));
  // Rows 7, 10 and 13 by columns 3, 6, 9 and 12 make twelve day dots.
  for (int y = 7; y <= 13; y += 3)
    for (int x = 3; x <= 12; x += 3) p.drawPoint(x, y);
}

}  // namespace

QIcon button_icon(ButtonImage image) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is copied into the icon; a pixmap should
    // not be copied while it is being painted on.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (image) {
      case ButtonImage::Print:
        paint_print(painter);
        break;
      case ButtonImage::Preview:
        paint_preview(painter);
        break;
      case ButtonImage::SaveAs:
        paint_save(painter);
        break;
      case ButtonImage::Edit:
        paint_edit(painter);
        break;
      case ButtonImage::Search:
        paint_magnifier(painter);
        break;
      case ButtonImage::Calendar:
        paint_calendar(painter);
        break;
    }
  }
  return QIcon(pixmap);
}

QIcon application_icon() { return QIcon(QStringLiteral(":/vmq35000.svg")); }

}  // namespace desktop
