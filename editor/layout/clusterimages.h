#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringView>

// Clusters drawn once into images and kept, to be copied onto a row at the
// x the layout gives them: for emoji (emoji.h), which a colour font draws
// the same wherever they stand, this spares laying out every row that holds
// one with Qt's text engine (decoding the colour font's bitmaps again each
// time).
//
// A cluster is drawn by Qt's text engine alone in the font, so fallback
// fonts are found as for any text, and its advance is that of
// CharWidths::clusterAdvance. The image holds all of its ink, also where a
// glyph reaches past the font's ascent or descent, and the glyphs fall on
// the device pixels they would fall on drawn as text at the picture's
// origin. GUI thread only.
class ClusterImages
{
public:
    struct Picture {
        // At the device pixel ratio asked for, cut to the cluster's ink
        // (null for a cluster with none).
        QImage image;
        // From the cluster's origin on the baseline to the image's top left,
        // in device-independent pixels.
        QPointF offset;
    };

    // About as many bytes of images as kept: more than a screen of emoji,
    // each different, at a large size and twice the pixels.
    static constexpr qsizetype DefaultBytes = 16 << 20;

    explicit ClusterImages(const QFont &font, qsizetype maxBytes = DefaultBytes);

    // The cluster in `color` (what glyphs without colours of their own are
    // drawn in) at `ratio` device pixels a pixel.
    Picture picture(QStringView cluster, QColor color, qreal ratio);

    const QFont &font() const { return m_font; }

    // What a picture is kept by.
    struct Key {
        QString cluster;
        QRgb color;
        qreal ratio;
        bool operator==(const Key &other) const
        {
            return color == other.color && ratio == other.ratio && cluster == other.cluster;
        }
    };

private:
    Picture draw(const QString &cluster, QColor color, qreal ratio) const;

    QFont m_font;
    QCache<Key, Picture> m_pictures;
};

size_t qHash(const ClusterImages::Key &key, size_t seed = 0);
