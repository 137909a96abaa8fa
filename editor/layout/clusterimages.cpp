#include "clusterimages.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// The smallest rectangle of an image that holds every pixel not wholly
// transparent (empty for none).
QRect inkBounds(const QImage &image)
{
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

size_t qHash(const ClusterImages::Key &key, size_t seed)
{
    return qHashMulti(seed, key.cluster, key.color, key.ratio);
}

ClusterImages::ClusterImages(const QFont &font, qsizetype maxBytes) : m_font(font), m_pictures(maxBytes)
{
}

ClusterImages::Picture ClusterImages::picture(QStringView cluster, QColor color, qreal ratio)
{
    Key key{cluster.toString(), color.rgba(), ratio};
    if (const Picture *kept = m_pictures.object(key))
        return *kept;
    const Picture made = draw(key.cluster, color, ratio);
    // A picture larger than the whole cache is drawn each time.
    m_pictures.insert(key, new Picture(made), qMax<qsizetype>(1, made.image.sizeInBytes()));
    return made;
}

ClusterImages::Picture ClusterImages::draw(const QString &cluster, QColor color, qreal ratio) const
{
    QTextLayout layout(cluster, m_font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Drawn on a canvas around the line's box and the glyphs' boxes with a
    // line's height to spare on every side (Qt's boxes of marks and of
    // colour glyphs do not always hold their ink), on whole device pixels,
    // from the origin on the baseline; then cut down to the ink.
    QRectF around(0, 0, line.naturalTextWidth(), line.height());
    for (const QGlyphRun &run : layout.glyphRuns())
        around |= run.boundingRect();
    around.translate(0, -line.ascent());
    around.adjust(-line.height(), -line.height(), line.height(), line.height());
    const QPoint corner(int(std::floor(around.left() * ratio)), int(std::floor(around.top() * ratio)));
    QImage canvas(int(std::ceil(around.right() * ratio)) - corner.x(),
                  int(std::ceil(around.bottom() * ratio)) - corner.y(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setPen(color);
    // The origin on a whole device pixel, as where the picture is drawn: in
    // device pixels, not through a ratio (2/3 times 1.5 is a hair under 1).
    painter.translate(-corner);
    painter.scale(ratio, ratio);
    layout.draw(&painter, QPointF(0, -line.ascent()));
    painter.end();

    const QRect ink = inkBounds(canvas);
    if (ink.isEmpty())
        return {};
    QImage image = canvas.copy(ink);
    image.setDevicePixelRatio(ratio);
    return {image, QPointF(corner + ink.topLeft()) / ratio};
}
